#!/usr/bin/env python3
"""Every case of every GoogleTest program has a ctest entry.

Reads the entries ctest would run (ctest --show-only=json-v1), takes those
that hand a program a --gtest_filter, lists each such program's cases as
GoogleTest prints them, and fails when a case, and so its suite, is in no
entry's filter: a case per entry in the normal build, a suite per entry
(cmake/Testing.cmake, cmake/GTestSuites.cmake) under the sanitizers.

    check_suite_entries.py CTEST BUILD_DIR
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


def main():
    ctest, build_dir = sys.argv[1:3]
    programs = {}  # program command -> (working dir, environment, cases in entries)
    failures = []
    for test in entries(ctest, build_dir):
        command = test.get("command", [])
        if test["name"].endswith("_NOT_BUILT"):
            failures.append(f"{test['name']}: its program was not built, so its suites have no entries")
            continue
        filters = [arg for arg in command if arg.startswith(FILTER)]
        if not filters:
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        # The display-loss entries repeat one chosen case of a program whose
        # every case has its own entry in the normal build.
        if REPEATED_CASE_LABEL in props.get("LABELS", []):
            continue
        program = tuple(arg for arg in command if not arg.startswith(FILTER))
        env = dict(os.environ)
        for assignment in props.get("ENVIRONMENT", []):
            key, _, value = assignment.partition("=")
            env[key] = value
        workdir = props.get("WORKING_DIRECTORY", build_dir)
        _, _, covered = programs.setdefault(program, (workdir, env, set()))
        for f in filters:
            covered.update(f[len(FILTER):].split(":"))

    if not programs and not failures:
        failures.append("no entry hands a program a --gtest_filter: nothing was checked")
    for program, (workdir, env, covered) in sorted(programs.items()):
        try:
            cases = listed_cases(list(program), workdir, env)
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
            failures.append(str(error))
            continue
        missing = [c for c in cases if c not in covered]
        suites = sorted({c.split(".", 1)[0] for c in missing})
        if missing:
            failures.append(f"{program[-1]}: {len(missing)} case(s) in no entry, of the suites {', '.join(suites)}")
    for failure in failures:
        print(failure)
    print(f"{len(programs)} programs checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
