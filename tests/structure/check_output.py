#!/usr/bin/env python3
"""Fails when the program writes to standard output or error beside its log.

    check_output.py SOURCE_DIR

Every line the program writes goes through the one sink, the device
library's logger (WriteLog, SX_LOG, APP_LOG), which drops a line that the
output cannot take at once; a direct write (std::cout, printf, fputs to
stderr, ...) would hold its thread while nobody reads the output. The
toolkit's own messages (qDebug, qWarning) reach the sink through the
program's message handler and are allowed.

Comments and string literals are left out before the sources of app/ and
submodules/ are searched. ALLOWED names the few uses that stay, with how
many each file holds; the list can only shrink.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SEARCHED = ("app", "submodules")

# The standard streams by name: whatever names them writes to them, or
# hands them to something that does.
STREAM_NAMES = re.compile(
    r"\b(stdout|stderr|STDOUT_FILENO|STDERR_FILENO|cout|cerr|clog|wcout|wcerr|wclog)\b")
# Calls that write to a standard stream without naming it, or to
# descriptor 1 or 2 by number.
IMPLICIT_WRITES = re.compile(
    r"\b(printf|vprintf|wprintf|vwprintf|puts|putchar|putwchar|perror)\s*\("
    r"|\b(write|dprintf|vdprintf)\s*\(\s*[12]\s*,")
# Another handler for the toolkit's messages would take them off the sink.
HANDLERS = re.compile(r"\bqInstallMessageHandler\b")

# file -> {what: how many times, why}
ALLOWED = {
    "submodules/libstolvex/src/Logger.cpp": {
        "STDOUT_FILENO": (2, "the sink itself: poll and write, dropping what the output cannot take"),
        "stdout": (1, "the sink itself: no console line without standard output"),
    },
    "app/main.cpp": {
        "qInstallMessageHandler": (1, "a filter in front of the sink's handler, passing on what it keeps"),
    },
    "app/core/application_manager.cpp": {
        "stderr": (1, "the refused start's line (\"Application already running\", or what holds the guard)"),
    },
    "app/ui/framework/app_log.cpp": {
        "qInstallMessageHandler": (1, "the toolkit's messages into the sink"),
    },
    "app/core/program_quit.cpp": {
        "stdout": (1, "the end's flush of the C library's buffers, only when the output takes it at once"),
        "stderr": (1, "the end's flush of the C library's buffers, only when the output takes it at once"),
        "STDOUT_FILENO": (1, "the end's flush of the C library's buffers, only when the output takes it at once"),
        "STDERR_FILENO": (2, "the end's flush of the C library's buffers, only when the output takes it at once;"
                             " /dev/null on the standard descriptors, closed ones at the start, all at the end"),
    },
}

_TOKENS = re.compile(
    r'//[^\n]*'                      # line comment
    r'|/\*.*?\*/'                    # block comment
    r'|R"([^(\s]{0,16})\(.*?\)\1"'   # raw string
    r'|"(?:\\.|[^"\\\n])*"'          # string
    r"|'(?:\\.|[^'\\\n])*'",         # character
    re.S)


def code_only(text):
    """The text with comments and literals blanked, line breaks kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return _TOKENS.sub(blank, text)


def uses(text):
    """(line, what) for every direct use of a standard stream in the code."""
    code = code_only(text)
    found = []
    for pattern in (STREAM_NAMES, IMPLICIT_WRITES, HANDLERS):
        for m in pattern.finditer(code):
            what = next(g for g in m.groups() if g) if m.groups() else m.group(0)
            found.append((code.count("\n", 0, m.start()) + 1, what))
    return sorted(found)


def sources(root):
    for top in SEARCHED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/"), path


def check(root, allowed=ALLOWED):
    """Messages for every use that ALLOWED does not hold, and for every
    allowance no longer used in full (so the list shrinks with the code)."""
    problems = []
    for rel, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            found = uses(f.read())
        permits = allowed.get(rel, {})
        counts = {}
        for line, what in found:
            counts[what] = counts.get(what, 0) + 1
            limit = permits.get(what, (0, ""))[0]
            if counts[what] > limit:
                problems.append(f"{rel}:{line}: writes to standard output or error with {what}, beside the log; "
                                f"log it with SX_LOG or APP_LOG")
        for what, (limit, _) in permits.items():
            if counts.get(what, 0) < limit:
                problems.append(f"{rel}: allows {limit} use(s) of {what} but has {counts.get(what, 0)}; "
                                f"lower the allowance in check_output.py")
    for rel in allowed:
        if not os.path.exists(os.path.join(root, rel)):
            problems.append(f"{rel}: allowed in check_output.py but no longer exists")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
