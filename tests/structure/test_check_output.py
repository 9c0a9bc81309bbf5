"""The check for writes beside the log, against small source trees of its own."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_output  # noqa: E402

# (code in app/core/unit.cpp, a write beside the log?)
CASES = (
    ('std::cout << "Quality = " << q << "\\n";', True),
    ('std::cerr << e.what() << std::endl;', True),
    ("using std::cout; cout << 1;", True),
    ('std::printf("DATA size:%zu\\n", n);', True),
    ('printf ("x");', True),
    ('std::fputs("Need a mode", stderr);', True),
    ('fprintf(stdout, "Start udev monitor\\n");', True),
    ("std::fflush(stdout);", True),
    ('perror("select error");', True),
    ('puts("x");', True),
    ("::write(2, buf, n);", True),
    ("write(STDOUT_FILENO, buf, n);", True),
    ("QTextStream(stdout) << text;", True),
    ("qInstallMessageHandler(mine);", True),
    # What the log and the files need stays allowed.
    ('SX_LOG(SX_LOG_DEBUG, "Parsed %zu events.", n);', False),
    ('APP_LOG(APP_LOG_ERROR, "Fail accept new symbol %s", name);', False),
    ('qDebug() << "run_loop"; qWarning("no users");', False),
    ('std::fprintf(file, "%s\\n", row); std::fputs(line, csv); std::fflush(csv);', False),
    ("::write(fd, buf, n); write(m_fd, buf, n); snprintf(buf, sizeof buf, \"%d\", 1);", False),
    ('int printfCount = 0; const char* coutText = "std::cout << x";', False),
    ("// std::cout << x; printf(\"y\");", False),
    ("/* std::cerr << x;\n   fputs(s, stderr); */", False),
    ("const char* s = R\"(std::cout << x)\";", False),
    ("char c = '\"'; int n = 0; // printf(\"%d\", n);", False),
)


def tree(files):
    root = tempfile.TemporaryDirectory()
    for rel, text in files.items():
        path = os.path.join(root.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return root


class CheckOutputTest(unittest.TestCase):
    def test_cases(self):
        for code, bypass in CASES:
            with self.subTest(code=code):
                with tree({"app/core/unit.cpp": "void f()\n{\n" + code + "\n}\n"}) as root:
                    problems = check_output.check(root, allowed={})
                self.assertEqual(bool(problems), bypass, problems)
                if bypass:
                    self.assertTrue(all(p.startswith("app/core/unit.cpp:3") for p in problems), problems)

    def test_the_libraries_are_searched_and_tests_and_tools_are_not(self):
        write = 'std::cerr << "x";\n'
        with tree({"submodules/tokenmonitor/qt/Monitor.cpp": write, "tests/app/Test.cpp": write,
                   "tools/gen.cpp": write}) as root:
            problems = check_output.check(root, allowed={})
        self.assertEqual([p.split(":")[0] for p in problems], ["submodules/tokenmonitor/qt/Monitor.cpp"])

    def test_an_allowance_holds_its_count_and_shrinks_with_the_code(self):
        allowed = {"app/main.cpp": {"stderr": (1, "the refused second start")}}
        once = 'std::fputs("Application already running\\n", stderr);\n'
        with tree({"app/main.cpp": once}) as root:
            self.assertEqual(check_output.check(root, allowed), [])
        with tree({"app/main.cpp": once + "fputs(\"again\", stderr);\n"}) as root:
            problems = check_output.check(root, allowed)
        self.assertEqual(len(problems), 1)
        self.assertTrue(problems[0].startswith("app/main.cpp:2:"), problems)
        with tree({"app/main.cpp": "int main() { return 1; }\n"}) as root:
            problems = check_output.check(root, allowed)
        self.assertEqual(len(problems), 1)
        self.assertIn("lower the allowance", problems[0])
        with tree({"app/other.cpp": ""}) as root:
            self.assertIn("no longer exists", check_output.check(root, allowed)[0])


if __name__ == "__main__":
    unittest.main()
