#!/usr/bin/env python3
"""The engine's constant-time forms, checked in their object code.

Valgrind cannot run the AVX-512 forms, so this reads what the compiler made
of every constant-time form (objdump's disassembly of the library) and
follows secret values through the general-purpose registers: every value
loaded from memory other than the form's own constants and stack, and every
value taken out of a vector or mask register, is secret, and so is whatever
is computed from one. A memory operand whose address uses a secret register
(a table look-up by key or data) or a conditional jump on flags computed
from one fails the check. Vector registers hold secrets by design; what they
compute never forms an address or a branch unless it passes through a
general-purpose register or the flags.

Usage: ct_scan.py OBJDUMP LIBRARY FUNCTION...  (each FUNCTION a demangled
name, all of which must be found).
"""

import re
import subprocess
import sys

GPR64 = ["rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp",
         "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"]


def _aliases():
    names = {}
    legacy = {"rax": ("eax", "ax", "al", "ah"), "rbx": ("ebx", "bx", "bl", "bh"),
              "rcx": ("ecx", "cx", "cl", "ch"), "rdx": ("edx", "dx", "dl", "dh"),
              "rsi": ("esi", "si", "sil"), "rdi": ("edi", "di", "dil"),
              "rbp": ("ebp", "bp", "bpl"), "rsp": ("esp", "sp", "spl")}
    for full, small in legacy.items():
        names[full] = full
        for s in small:
            names[s] = full
    for i in range(8, 16):
        for suffix in ("", "d", "w", "b"):
            names["r%d%s" % (i, suffix)] = "r%d" % i
    return names


ALIASES = _aliases()
REG = re.compile(r"%([a-z0-9]+)")
MEM = re.compile(r"(?:%[a-z]s:)?(-?0x[0-9a-f]+|-?\d+)?\(([^)]*)\)")
# Instructions whose last operand is only written, with no flags read.
MOVES = ("mov", "movz", "movs", "lea", "bswap", "vmov", "kmov", "vpextr", "pextr",
         "vpmovmsk", "pmovmsk", "vmovmsk", "movmsk", "set", "cmov", "popcnt",
         "lzcnt", "tzcnt", "andn", "rorx", "shlx", "shrx", "sarx", "bzhi", "pdep", "pext")
NO_FLAGS = ("mov", "lea", "bswap", "vmov", "kmov", "vpextr", "pextr", "vpmovmsk",
            "pmovmsk", "vmovmsk", "movmsk", "cmov", "set", "nop", "push", "pop",
            "rorx", "shlx", "shrx", "sarx")


# The calls a form may make, with the registers of their pointer and length
# arguments.
CALLS_ALLOWED = {"memcpy": ("rdi", "rsi", "rdx"), "memmove": ("rdi", "rsi", "rdx"), "memset": ("rdi", "rdx"),
                 "zkr_explicit_zeromem": ("rdi", "rsi"), "__stack_chk_fail": ()}
STRING_OPS = ("stos", "lods", "movsb", "movsw", "movsl", "movsq", "scas", "cmps")


def gpr(name):
    return ALIASES.get(name)


class Insn:
    def __init__(self, address, mnemonic, operands):
        self.address = address
        self.mnemonic = mnemonic
        self.operands = operands  # AT&T order: sources first, destination last
        self.target = None  # a call's symbol, from its relocation

    def memory(self):
        """(text, base, index) of each memory operand."""
        found = []
        for op in self.operands:
            m = MEM.search(op)
            if m and not op.startswith("$"):
                parts = [p.strip() for p in m.group(2).split(",")]
                base = gpr(parts[0][1:]) if parts and parts[0].startswith("%") else None
                index = gpr(parts[1][1:]) if len(parts) > 1 and parts[1].startswith("%") else None
                found.append((op, base, index, "%rip" in op))
        return found

    def __str__(self):
        return "%x: %s %s" % (self.address, self.mnemonic, ",".join(self.operands))


def split_operands(text):
    ops, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            ops.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        ops.append(cur.strip())
    return ops


LINE = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$")
RELOC = re.compile(r"^\s*[0-9a-f]+:\s+R_X86_64_\w+\s+([^\s+-]+)")


def parse(lines):
    """Instructions of one function's disassembly (objdump -r --no-show-raw-insn)."""
    out = []
    for line in lines:
        r = RELOC.match(line)
        if r:
            if out and out[-1].mnemonic.startswith("call"):
                out[-1].target = r.group(1)
            continue
        m = LINE.match(line)
        if not m:
            continue
        mnemonic, rest = m.group(2), m.group(3).split("#")[0].strip()
        if mnemonic in ("rep", "repz", "repnz", "lock", "notrack", "bnd", "data16", "cs", "ds"):
            parts = rest.split(None, 1)
            if not parts:
                continue
            mnemonic, rest = parts[0], parts[1] if len(parts) > 1 else ""
        out.append(Insn(int(m.group(1), 16), mnemonic, split_operands(rest)))
    return out


def is_jump(insn):
    return insn.mnemonic.startswith("j")


def jump_target(insn):
    if insn.operands:
        m = re.match(r"^([0-9a-f]+)", insn.operands[0])
        if m:
            return int(m.group(1), 16)
    return None


class State:
    """Secret general-purpose registers, flags and stack slots."""

    def __init__(self, regs=(), flags=False, slots=()):
        self.regs = frozenset(regs)
        self.flags = flags
        self.slots = frozenset(slots)

    def union(self, other):
        return State(self.regs | other.regs, self.flags or other.flags, self.slots | other.slots)

    def __eq__(self, other):
        return self.regs == other.regs and self.flags == other.flags and self.slots == other.slots


def stack_slot(op, base):
    return op if base in ("rsp", "rbp") else None


def step(insn, state, problems):
    """The state after INSN; problems receives what it does with secrets."""
    regs, flags, slots = set(state.regs), state.flags, set(state.slots)
    m = insn.mnemonic
    ops = insn.operands
    if m.startswith("nop") or m in ("endbr64", "ret", "leave", "vzeroupper", "ud2", "int3"):
        if m == "leave":
            regs.discard("rsp")
            regs.discard("rbp")
        return State(regs, flags, slots)
    # Addresses first: a secret base or index is a look-up by secret.
    for op, base, index, _ in insn.memory():
        if m.startswith("lea"):
            continue
        for r in (base, index):
            if r in regs:
                problems.append("address from a secret register (%%%s): %s" % (r, insn))
    if is_jump(insn):
        if m != "jmp" and flags:
            problems.append("conditional jump on secret flags: %s" % insn)
        if m == "jmp" and ops and ops[0].startswith("*"):
            for r in REG.findall(ops[0]):
                if gpr(r) in regs:
                    problems.append("jump to a secret address: %s" % insn)
        return State(regs, flags, slots)
    if m.startswith("call"):
        # Only the copies and wipes of whole buffers, whose pointers and
        # lengths must be public; anything else is code this check cannot see.
        if insn.target not in CALLS_ALLOWED:
            problems.append("call to %s inside a constant-time form: %s" % (insn.target or "unknown code", insn))
        for r in CALLS_ALLOWED.get(insn.target, ()):
            if r in regs:
                problems.append("call with a secret pointer or length (%%%s): %s" % (r, insn))
        for r in ("rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11"):
            regs.discard(r)
        return State(regs, False, slots)
    if m.startswith(STRING_OPS):
        # rep movs/stos/lods: addresses in rsi and rdi, the count in rcx.
        for r in ("rsi", "rdi", "rcx"):
            if r in regs:
                problems.append("string operation on a secret address or count (%%%s): %s" % (r, insn))
        if m.startswith("lods"):
            regs.add("rax")
        return State(regs, flags, slots)

    def operand_secret(op):
        if op.startswith("$"):
            return False
        mem = MEM.search(op)
        if mem:
            parts = [p.strip() for p in mem.group(2).split(",")]
            base = gpr(parts[0][1:]) if parts and parts[0].startswith("%") else None
            if m.startswith("lea"):
                # An address computed, not loaded: as secret as its registers.
                return any(gpr(p[1:]) in regs for p in parts if p.startswith("%"))
            if "%rip" in op:
                return False  # the form's own constants
            slot = stack_slot(op, base)
            if slot is not None:
                return slot in slots
            if op.startswith("%fs:"):
                return False  # the stack guard
            return True  # key or data
        if op.startswith(("%fs:", "%gs:")):
            return False  # the stack guard
        names = REG.findall(op)
        if not names:
            return False
        r = gpr(names[0])
        if r is None:
            return True  # a vector or mask register
        return r in regs

    dest = ops[-1] if ops else None
    sources = ops[:-1] if len(ops) > 1 else []
    reads_dest = not m.startswith(MOVES)
    # Zeroing idioms.
    zeroing = (m.startswith(("xor", "sub")) and len(ops) == 2 and ops[0] == ops[1]
               and gpr(REG.findall(ops[0])[0] if REG.findall(ops[0]) else "") is not None)
    if m in ("cmp", "test") or m.startswith(("cmp", "test", "bt")) and not m.startswith("cmov"):
        if not m.startswith("cmpxchg"):
            flags = any(operand_secret(o) for o in ops)
            return State(regs, flags, slots)
    if m.startswith(("push",)):
        return State(regs, flags, slots)
    if m.startswith(("pop",)):
        if dest and gpr(REG.findall(dest)[0]) is not None:
            regs.discard(gpr(REG.findall(dest)[0]))
        return State(regs, flags, slots)
    secret = any(operand_secret(o) for o in sources)
    if reads_dest and dest is not None:
        secret = secret or operand_secret(dest)
    if m.startswith(("cmov", "adc", "sbb", "rcl", "rcr")) or m.startswith("set"):
        secret = secret or flags
    if not sources and dest is not None and m.startswith(("inc", "dec", "neg", "not", "bswap")):
        secret = operand_secret(dest)
    if zeroing:
        secret = False
    if dest is not None:
        mem = MEM.search(dest)
        names = REG.findall(dest)
        if mem and not dest.startswith("$"):
            parts = [p.strip() for p in mem.group(2).split(",")]
            base = gpr(parts[0][1:]) if parts and parts[0].startswith("%") else None
            slot = stack_slot(dest, base)
            if slot is not None:
                # A vector store to the stack spills secrets too.
                src_vector = any((gpr(n) is None) for o in sources for n in REG.findall(o)
                                 if not MEM.search(o))
                if secret or src_vector:
                    slots.add(slot)
                else:
                    slots.discard(slot)
        elif names and gpr(names[0]) is not None:
            r = gpr(names[0])
            if secret:
                regs.add(r)
            else:
                regs.discard(r)
    if not m.startswith(NO_FLAGS) and not m.startswith(("v", "k")):
        flags = secret
    return State(regs, flags, slots)


def check_function(insns):
    """Problems found in one function, following every path to a fixed point."""
    if not insns:
        return ["no instructions"]
    index = {insn.address: i for i, insn in enumerate(insns)}
    states = [None] * len(insns)
    states[0] = State()
    work = [0]
    problems = set()
    while work:
        i = work.pop()
        found = []
        after = step(insns[i], states[i], found)
        problems.update(found)
        succ = []
        if is_jump(insns[i]):
            t = jump_target(insns[i])
            if t in index:
                succ.append(index[t])
            if insns[i].mnemonic != "jmp" and i + 1 < len(insns):
                succ.append(i + 1)
        elif not insns[i].mnemonic.startswith("ret") and i + 1 < len(insns):
            succ.append(i + 1)
        for j in succ:
            merged = after if states[j] is None else states[j].union(after)
            if states[j] is None or not merged == states[j]:
                states[j] = merged
                work.append(j)
    return sorted(problems)


def functions(disassembly):
    """Demangled name -> lines of each function in objdump -dC output."""
    out, name = {}, None
    for line in disassembly.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            name = m.group(1)
            out.setdefault(name, [])
        elif name is not None:
            out[name].append(line)
    return out


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    objdump, library, wanted = argv[1], argv[2], argv[3:]
    text = subprocess.run([objdump, "-d", "-r", "-C", "--no-show-raw-insn", "-M", "att", library],
                          check=True, capture_output=True, text=True).stdout
    found = functions(text)
    failures = 0
    for name in wanted:
        # Match the demangled name without its parameter list.
        bodies = [lines for full, lines in found.items() if full.split("(")[0] == name]
        if not bodies:
            print("MISSING: %s is not in %s" % (name, library))
            failures += 1
            continue
        for lines in bodies:
            insns = parse(lines)
            problems = check_function(insns)
            for p in problems:
                print("FAILED: %s: %s" % (name, p))
            failures += len(problems)
            print("%s: %d instructions, %s" % (name, len(insns), "clean" if not problems else "NOT constant time"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
