# Read by ctest (no policies set: no IN_LIST) from each file that stolvex_discover_gtests writes
# (cmake/Testing.cmake): the ctest entries of one registration, taken from
# the program's one listing (cmake/GTestSuites.cmake). The file sets first:
#   stolvex_list      the listing, or none if the program was not built
#   stolvex_command   the executor and the program
#   stolvex_filter    a regular expression over Suite.Case
#   stolvex_flows     the suites that also carry the label "flow"
#   stolvex_prefix, stolvex_suffix, stolvex_labels, stolvex_timeout, stolvex_dir
#   stolvex_properties  further property names and values
#   stolvex_by_suite  one entry per suite rather than one per case
#   stolvex_missing   the entry that tells the program was not built
set(stolvex_suites "")

function(stolvex_entry name filter labels)
  add_test("${name}" ${stolvex_command} "${filter}" ${ARGN})
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${stolvex_dir}" LABELS "${labels}"
    TIMEOUT ${stolvex_timeout} ${stolvex_properties})
endfunction()

# Flow cases start first in a parallel run (COST), so that none of them is
# left to run alone at the end; a suite's entry costs as many as its cases.
function(stolvex_case suite case name disabled)
  if(NOT "${suite}.${case}" MATCHES "${stolvex_filter}")
    return()
  endif()
  set(labels ${stolvex_labels})
  set(cost "")
  list(FIND stolvex_flows "${suite}" flow)
  if(flow GREATER -1)
    list(APPEND labels flow)
    set(cost 100)
  endif()
  if(stolvex_by_suite)
    list(FIND stolvex_suites "${suite}" known)
    if(known EQUAL -1)
      set(stolvex_suites ${stolvex_suites} "${suite}" PARENT_SCOPE)
    endif()
    set("stolvex_cases_${suite}" ${stolvex_cases_${suite}} "${suite}.${case}" PARENT_SCOPE)
    return()
  endif()
  set(name "${stolvex_prefix}${name}${stolvex_suffix}")
  stolvex_entry("${name}" "--gtest_filter=${suite}.${case}" "${labels}" --gtest_also_run_disabled_tests)
  set_tests_properties("${name}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(cost)
    set_tests_properties("${name}" PROPERTIES COST ${cost})
  endif()
  if(disabled)
    set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
  endif()
endfunction()

if(NOT EXISTS "${stolvex_list}")
  add_test("${stolvex_missing}" "${stolvex_missing}")
  return()
endif()
include("${stolvex_list}")
foreach(suite IN LISTS stolvex_suites)
  set(labels ${stolvex_labels})
  list(LENGTH stolvex_cases_${suite} cost)
  list(FIND stolvex_flows "${suite}" flow)
  if(flow GREATER -1)
    list(APPEND labels flow)
    set(cost 100)
  endif()
  list(JOIN stolvex_cases_${suite} ":" filter)
  set(name "${stolvex_prefix}${suite}${stolvex_suffix}")
  stolvex_entry("${name}" "--gtest_filter=${filter}" "${labels}")
  set_tests_properties("${name}" PROPERTIES COST ${cost})
  unset(stolvex_cases_${suite})
endforeach()
