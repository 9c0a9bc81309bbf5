#!/usr/bin/env python3
"""app/ui is the layer below app/core: none of its files includes a core header."""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](?:app/)?core/[^">]+[">]', re.MULTILINE)


def main():
    found = []
    for path in sorted(Path(sys.argv[1]).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".ui"):
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            found.append(f"{path}:{line}: {match.group(0).strip()}")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
