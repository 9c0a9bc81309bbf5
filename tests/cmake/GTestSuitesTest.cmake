# cmake/GTestSuites.cmake and cmake/GTestEntries.cmake over a stand-in test
# program (cmake -P):
#   -D SCRIPT=<GTestSuites.cmake> -D ENTRIES=<GTestEntries.cmake>
#   -D FIXTURE=<list-fixture.sh> -D WORK=<folder>
set(out "${WORK}/cases.txt")
file(REMOVE "${out}")

function(list_cases executor expect_ok)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DEXECUTABLE=${FIXTURE}" "-DEXECUTOR=${executor}"
    "-DWORKING_DIR=${WORK}" -DTIMEOUT=30 "-DOUTPUT=${out}" -P "${SCRIPT}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "listing failed: ${result}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "a program that failed its listing gave a list")
  endif()
endfunction()

function(expect what seen expected)
  if(NOT seen STREQUAL expected)
    message(FATAL_ERROR "${what}:\n${seen}expected:\n${expected}")
  endif()
endfunction()

# Every case whole, in order, the listing's last one too, named as
# gtest_discover_tests names it; a parameter's printed value does not split
# or swallow a case; a suite without cases gives nothing.
list_cases("" TRUE)
set(seen "")
function(stolvex_case suite case name disabled)
  set(seen "${seen}${suite}|${case}|${name}|${disabled}\n" PARENT_SCOPE)
endfunction()
include("${out}")
expect("cases read" "${seen}" [[SigninByLanguage|RefusalNamesTheDrive|SigninByLanguage.RefusalNamesTheDrive|0
SigninByLanguage|DISABLED_LockedAccountSaysSo|SigninByLanguage.LockedAccountSaysSo|1
Signin|Refuses|Signin.Refuses|0
Forms/TextsByLanguage|Fit/0|Forms/TextsByLanguage.Fit/64-byte object <01 02; [3] "x]=]">|0
Forms/TextsByLanguage|Fit/1|Forms/TextsByLanguage.Fit/"a;b]"|0
]])

# The entries a registration reads from that list, with ctest's commands
# written down instead of run.
function(add_test name)
  list(JOIN ARGN " " command)
  set_property(GLOBAL APPEND_STRING PROPERTY added "${name}: ${command}\n")
endfunction()
function(set_tests_properties name)
  cmake_parse_arguments(P "" "" "PROPERTIES" ${ARGN})
  set_property(GLOBAL APPEND_STRING PROPERTY added "  ${P_PROPERTIES}\n")
endfunction()
function(entries by_suite list)
  set_property(GLOBAL PROPERTY added "")
  set(stolvex_list "${list}")
  set(stolvex_command wrap prog)
  set(stolvex_filter "^(.*ByLanguage\\..*)$")
  set(stolvex_flows Forms/TextsByLanguage)
  set(stolvex_labels app)
  set(stolvex_properties ENVIRONMENT LANG=ru_RU.UTF-8)
  set(stolvex_prefix "")
  set(stolvex_suffix .ru)
  set(stolvex_timeout 120)
  set(stolvex_dir /w)
  set(stolvex_by_suite ${by_suite})
  set(stolvex_missing prog_NOT_BUILT)
  include("${ENTRIES}")
  get_property(added GLOBAL PROPERTY added)
  set(added "${added}" PARENT_SCOPE)
endfunction()

# A process per case: only the cases the filter takes, a flow's with its
# label and cost, a disabled case disabled.
entries(FALSE "${out}")
expect("entries per case" "${added}" [[SigninByLanguage.RefusalNamesTheDrive.ru: wrap prog --gtest_filter=SigninByLanguage.RefusalNamesTheDrive --gtest_also_run_disabled_tests
  WORKING_DIRECTORY;/w;LABELS;app;TIMEOUT;120;ENVIRONMENT;LANG=ru_RU.UTF-8
  SKIP_REGULAR_EXPRESSION;\[  SKIPPED \]
SigninByLanguage.LockedAccountSaysSo.ru: wrap prog --gtest_filter=SigninByLanguage.DISABLED_LockedAccountSaysSo --gtest_also_run_disabled_tests
  WORKING_DIRECTORY;/w;LABELS;app;TIMEOUT;120;ENVIRONMENT;LANG=ru_RU.UTF-8
  SKIP_REGULAR_EXPRESSION;\[  SKIPPED \]
  DISABLED;TRUE
Forms/TextsByLanguage.Fit/64-byte object <01 02; [3] "x]=]">.ru: wrap prog --gtest_filter=Forms/TextsByLanguage.Fit/0 --gtest_also_run_disabled_tests
  WORKING_DIRECTORY;/w;LABELS;app;flow;TIMEOUT;120;ENVIRONMENT;LANG=ru_RU.UTF-8
  SKIP_REGULAR_EXPRESSION;\[  SKIPPED \]
  COST;100
Forms/TextsByLanguage.Fit/"a;b]".ru: wrap prog --gtest_filter=Forms/TextsByLanguage.Fit/1 --gtest_also_run_disabled_tests
  WORKING_DIRECTORY;/w;LABELS;app;flow;TIMEOUT;120;ENVIRONMENT;LANG=ru_RU.UTF-8
  SKIP_REGULAR_EXPRESSION;\[  SKIPPED \]
  COST;100
]])

# A process per suite: each suite the filter takes, the last one too, its
# cases whole in one filter, costing as many as its cases (a flow 100).
entries(TRUE "${out}")
expect("entries per suite" "${added}" [[SigninByLanguage.ru: wrap prog --gtest_filter=SigninByLanguage.RefusalNamesTheDrive:SigninByLanguage.DISABLED_LockedAccountSaysSo
  WORKING_DIRECTORY;/w;LABELS;app;TIMEOUT;120;ENVIRONMENT;LANG=ru_RU.UTF-8
  COST;2
Forms/TextsByLanguage.ru: wrap prog --gtest_filter=Forms/TextsByLanguage.Fit/0:Forms/TextsByLanguage.Fit/1
  WORKING_DIRECTORY;/w;LABELS;app;flow;TIMEOUT;120;ENVIRONMENT;LANG=ru_RU.UTF-8
  COST;100
]])

# A program that cannot list its cases fails the build and leaves no list
# behind, so no stale entries run; without a list, one entry says so.
list_cases(false FALSE)
if(EXISTS "${out}")
  message(FATAL_ERROR "a failed listing left ${out}")
endif()
entries(FALSE "${out}")
expect("entries without a list" "${added}" "prog_NOT_BUILT: prog_NOT_BUILT\n")
