# Run after a test program's build (cmake -P): lists its cases by suite and
# writes one stolvex_suite(<suite> <gtest filter> <case count>) line per
# suite to OUTPUT, which the program's ctest file reads.
#   -D EXECUTABLE=... -D EXECUTOR=... -D FILTER=... -D WORKING_DIR=...
#   -D TIMEOUT=... -D OUTPUT=...
execute_process(COMMAND ${EXECUTOR} "${EXECUTABLE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${TIMEOUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
endif()

# A parameter's printed value follows "  # " and may hold any character;
# names themselves are identifiers with '/' and digits.
string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
string(REGEX REPLACE "[][;\\\"]" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(content "")
set(suite "")
macro(flush)
  if(suite AND cases)
    list(LENGTH cases count)
    list(JOIN cases ":" filter)
    string(APPEND content "stolvex_suite([==[${suite}]==] [==[${filter}]==] ${count})\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    flush()
    set(suite "${CMAKE_MATCH_1}")
    set(cases "")
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
    list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
flush()
file(WRITE "${OUTPUT}" "${content}")
