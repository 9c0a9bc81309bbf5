#!/usr/bin/env python3
"""The translation sources match the code: lupdate, run over app/ as
resources/CMakeLists.txt documents, neither finds a text the .ts files lack
nor leaves an entry of theirs unfound. An unfound entry is a text the code
builds from a variable without a QT_TRANSLATE_NOOP marker (its window then
falls back to the source text) or a text the code no longer has."""

import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

LANGS = ["en", "ru", "ja", "zh_CN"]


def entries(path):
    out = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            out[(name, message.findtext("source"))] = message.find("translation").get("type")
    return out


def main():
    lupdate, source_dir = sys.argv[1], Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        copies = []
        for lang in LANGS:
            copy = Path(tmp) / f"stolvex_{lang}.ts"
            shutil.copy(source_dir / "resources" / "translations" / copy.name, copy)
            copies.append(copy)
        subprocess.run([lupdate, "-silent", "-locations", "none", "-disable-heuristic", "sametext",
                        "-disable-heuristic", "similartext", str(source_dir / "app"), "-ts"]
                       + [str(c) for c in copies], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for lang, copy in zip(LANGS, copies):
            before = entries(source_dir / "resources" / "translations" / copy.name)
            after = entries(copy)
            for key, kind in sorted(after.items(), key=str):
                if kind in ("vanished", "obsolete"):
                    failures.append(f"{copy.name}: not found in the code: {key[0]} / {key[1]!r}")
                elif key not in before:
                    failures.append(f"{copy.name}: missing from the translation source: {key[0]} / {key[1]!r}")
            # lupdate drops an untranslated entry it no longer finds.
            for key in sorted(before.keys() - after.keys(), key=str):
                failures.append(f"{copy.name}: not found in the code: {key[0]} / {key[1]!r}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
