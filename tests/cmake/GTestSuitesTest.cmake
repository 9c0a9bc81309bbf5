# cmake/GTestSuites.cmake over a stand-in test program (cmake -P):
#   -D SCRIPT=<GTestSuites.cmake> -D FIXTURE=<list-fixture.sh> -D WORK=<folder>
set(out "${WORK}/suites.txt")
file(REMOVE "${out}")

function(list_suites filter expect_ok)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DEXECUTABLE=${FIXTURE}" "-DFILTER=${filter}"
    "-DWORKING_DIR=${WORK}" -DTIMEOUT=30 "-DOUTPUT=${out}" -P "${SCRIPT}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "listing with ${filter} failed: ${result}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "a program that failed its listing gave a list")
  endif()
endfunction()

# Each suite with its cases, whole, in order, the listing's last one too; a
# parameter's printed value does not split or swallow a case; a suite without
# cases gives no entry.
list_suites("*ByLanguage.*" TRUE)
set(seen "")
function(stolvex_suite suite filter count)
  set(seen "${seen}${suite}|${filter}|${count}\n" PARENT_SCOPE)
endfunction()
include("${out}")
set(expected "SigninByLanguage|SigninByLanguage.RefusalNamesTheDrive:SigninByLanguage.LockedAccountSaysSo|2
Forms/TextsByLanguage|Forms/TextsByLanguage.Fit/0:Forms/TextsByLanguage.Fit/1|2
")
if(NOT seen STREQUAL expected)
  message(FATAL_ERROR "suites read:\n${seen}expected:\n${expected}")
endif()

# A program that cannot list its cases fails the build and leaves no list
# behind, so no stale entries run.
list_suites("*" FALSE)
if(EXISTS "${out}")
  message(FATAL_ERROR "a failed listing left ${out}")
endif()
