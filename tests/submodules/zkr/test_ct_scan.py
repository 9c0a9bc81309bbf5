"""The object-code check on small disassemblies whose faults are known."""

import unittest

import ct_scan


def problems(text):
    return ct_scan.check_function(ct_scan.parse(text.strip().splitlines()))


class CtScanTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("vector work on loaded data, a loop on the public count", """
   0:	mov    (%rsi),%eax
   2:	bswap  %eax
   4:	vmovd  %eax,%xmm0
   8:	xor    %ecx,%ecx
   a:	vpaddd (%rdi,%rcx,4),%zmm0,%zmm0
  10:	vpermb %zmm1,%zmm0,%zmm0
  16:	add    $0x1,%rcx
  1a:	cmp    %rdx,%rcx
  1d:	jne    a <f+0xa>
  1f:	vmovd  %xmm0,(%rsi)
  23:	ret
""", []),
            ("a table look-up by a lane of a vector", """
   0:	vmovd  %xmm0,%eax
   4:	and    $0xff,%eax
   9:	mov    0x0(%rip),%r8
  10:	vmovd  0x200(%r8,%rax,4),%xmm1
  16:	ret
""", ["address from a secret register (%rax)"]),
            ("a branch on a loaded byte's carry", """
   0:	movzbl 0x7(%rdi),%eax
   4:	add    %edx,%eax
   6:	cmp    $0xff,%eax
   b:	ja     10 <f+0x10>
   d:	ret
  10:	addb   $0x1,0x6(%rdi)
  14:	ret
""", ["conditional jump on secret flags"]),
            ("a secret spilled to the stack and used as an index later", """
   0:	mov    (%rsi),%eax
   2:	mov    %rax,0x10(%rsp)
   7:	mov    $0x0,%eax
   c:	mov    0x10(%rsp),%rcx
  11:	mov    (%rdi,%rcx,1),%edx
  14:	ret
""", ["address from a secret register (%rcx)"]),
            ("the secret overwritten by a public value before use", """
   0:	mov    (%rsi),%ecx
   2:	mov    %rdx,%rcx
   5:	mov    (%rdi,%rcx,1),%eax
   8:	ret
""", []),
            ("a secret taken only on one path, merged before its use", """
   0:	test   %rdx,%rdx
   3:	je     9 <f+0x9>
   5:	mov    (%rsi),%rcx
   8:	nop
   9:	mov    (%rdi,%rcx,1),%eax
   c:	ret
""", ["address from a secret register (%rcx)"]),
            ("a call into code the check cannot see", """
   0:	call   5 <f+0x5>
			1: R_X86_64_PLT32	lookup-0x4
   5:	ret
""", ["call to lookup inside a constant-time form"]),
            ("a wipe of a buffer by public pointer and length", """
   0:	mov    $0x100,%esi
   5:	lea    0x20(%rsp),%rdi
   a:	call   f <f+0xf>
			b: R_X86_64_PLT32	zkr_explicit_zeromem-0x4
   f:	ret
""", []),
            ("a wipe whose length is secret", """
   0:	mov    (%rdx),%esi
   2:	lea    0x20(%rsp),%rdi
   7:	call   c <f+0xc>
			8: R_X86_64_PLT32	zkr_explicit_zeromem-0x4
   c:	ret
""", ["call with a secret pointer or length (%rsi)"]),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                found = problems(text)
                self.assertEqual(len(found), len(expected), found)
                for p, e in zip(found, expected):
                    self.assertIn(e, p)


if __name__ == "__main__":
    unittest.main()
