# Run once after a test program's build (cmake -P): lists its cases and
# writes one stolvex_case(<suite> <case> <entry name> <disabled>) line per
# case to OUTPUT, which each of the program's ctest files reads
# (cmake/GTestEntries.cmake). The entry name is the one gtest_discover_tests
# gives: a parameter's printed value after its index's place, a type
# parameter's after the case, no DISABLED_.
#   -D EXECUTABLE=... -D EXECUTOR=... -D WORKING_DIR=... -D TIMEOUT=... -D OUTPUT=...
execute_process(COMMAND ${EXECUTOR} "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${TIMEOUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
endif()

# A printed value may hold any character: the names are written as bracket
# arguments whose closing bracket the listing does not hold, and the lines
# are cut without a list, which a bracket or a separator would split.
set(close "]=]")
set(equals "=")
while(output MATCHES "${close}")
  string(APPEND equals "=")
  set(close "]${equals}]")
endwhile()
set(open "[${equals}[")

set(content "")
set(suite "")
while(NOT output STREQUAL "")
  string(FIND "${output}" "\n" end)
  if(end EQUAL -1)
    set(line "${output}")
    set(output "")
  else()
    string(SUBSTRING "${output}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${output}" ${end} -1 output)
  endif()
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(pretty_suite "${suite}")
    set(type_parameter "")
    if(line MATCHES "#")
      string(REGEX REPLACE "/.*" "" pretty_suite "${line}")
      string(REGEX REPLACE ".*/[0-9]+[ .#]+TypeParam = (.*)" "\\1" type_parameter "${line}")
      set(type_parameter "<${type_parameter}>")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" pretty_suite "${pretty_suite}")
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$")
    set(case "${CMAKE_MATCH_1}")
    string(STRIP "${line}" pretty_case)
    string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty_case "${pretty_case}")
    string(REGEX REPLACE "^DISABLED_" "" pretty_case "${pretty_case}")
    set(disabled 0)
    if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
      set(disabled 1)
    endif()
    string(APPEND content "stolvex_case(${open}${suite}${close} ${open}${case}${close} "
      "${open}${pretty_suite}.${pretty_case}${type_parameter}${close} ${disabled})\n")
  endif()
endwhile()
file(WRITE "${OUTPUT}" "${content}")
