#!/usr/bin/env python3
"""Every case of every GoogleTest program has a ctest entry.

Takes the programs that configure registered (one a line: the executor's
arguments and the program, tab-separated), reads the entries ctest would run
(ctest --show-only=json-v1), lists each program's cases as GoogleTest prints
them, and fails when a case, and so its suite, is in no entry's filter (a
case per entry in the normal build, a suite per entry under the sanitizers;
cmake/Testing.cmake), when a program has no entry at all, or when an entry
hands a program that is not registered a filter.

    check_suite_entries.py CTEST BUILD_DIR PROGRAMS_FILE
"""
import json
import os
import re
import subprocess
import sys

FILTER = "--gtest_filter="
REPEATED_CASE_LABEL = "display-loss"


def entries(ctest, build_dir):
    out = subprocess.run([ctest, "--test-dir", build_dir, "--show-only=json-v1"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["tests"]


def listed_cases(command, workdir, env):
    """The cases a program prints for --gtest_list_tests, as Suite.Case."""
    result = subprocess.run(command + ["--gtest_list_tests"], cwd=workdir, env=env,
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} --gtest_list_tests failed ({result.returncode}):\n"
                           f"{result.stdout}{result.stderr}")
    cases = []
    suite = None
    for line in result.stdout.splitlines():
        line = line.split("  #", 1)[0]
        heading = re.fullmatch(r"([A-Za-z0-9_/]+)\.", line)
        case = re.fullmatch(r"  ([A-Za-z0-9_/]+)", line)
        if heading:
            suite = heading.group(1)
        elif case and suite:
            cases.append(f"{suite}.{case.group(1)}")
    return cases


def pattern_regex(patterns):
    """GoogleTest's ':'-separated patterns ('*' and '?' wild) as one expression."""
    alternatives = [re.escape(p).replace(r"\*", ".*").replace(r"\?", ".") for p in patterns.split(":") if p]
    return re.compile("(?:" + "|".join(alternatives) + ")\\Z") if alternatives else None


def takes(gtest_filter):
    """Whether a case is in a --gtest_filter value: a positive pattern and no negative one."""
    positive, _, negative = gtest_filter.partition("-")
    yes = pattern_regex(positive or "*")
    no = pattern_regex(negative)
    return lambda case: bool(yes.match(case)) and not (no and no.match(case))


def programs_of_configure(path):
    """The programs configure registered: executable -> its executor and itself."""
    programs = {}
    with open(path, encoding="utf-8") as listing:
        for line in listing.read().splitlines():
            if line:
                command = line.split("\t")
                programs[command[-1]] = command
    return programs


def main():
    ctest, build_dir, programs_file = sys.argv[1:4]
    programs = programs_of_configure(programs_file)
    covered = {exe: [] for exe in programs}  # executable -> what each of its entries takes
    workdirs = {}
    failures = []
    for test in entries(ctest, build_dir):
        command = test.get("command", [])
        if test["name"].endswith("_NOT_BUILT"):
            failures.append(f"{test['name']}: its program was not built, so its suites have no entries")
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        # The display-loss entries repeat one chosen case of a program whose
        # every case has its own entry in the normal build.
        if REPEATED_CASE_LABEL in props.get("LABELS", []):
            continue
        filters = [arg for arg in command if arg.startswith(FILTER)]
        runs = [arg for arg in command if arg in programs]
        if not runs:
            if filters:
                failures.append(f"{test['name']}: hands a program that configure did not register a --gtest_filter")
            continue
        exe = runs[-1]
        workdirs.setdefault(exe, props.get("WORKING_DIRECTORY", build_dir))
        covered[exe].append(takes(filters[-1][len(FILTER):] if filters else "*"))

    if not programs:
        failures.append("configure registered no GoogleTest program: nothing was checked")
    for exe, command in sorted(programs.items()):
        if not covered[exe]:
            failures.append(f"{exe}: no entry runs it")
            continue
        try:
            cases = listed_cases(command, workdirs[exe], dict(os.environ))
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
            failures.append(str(error))
            continue
        missing = [c for c in cases if not any(entry(c) for entry in covered[exe])]
        suites = sorted({c.split(".", 1)[0] for c in missing})
        if missing:
            failures.append(f"{exe}: {len(missing)} case(s) in no entry, of the suites {', '.join(suites)}")
    for failure in failures:
        print(failure)
    print(f"{len(programs)} programs checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
