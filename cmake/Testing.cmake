# Helpers for the test tree: one GoogleTest executable per area.
find_package(GTest REQUIRED)
include(GoogleTest)

set(STOLVEX_WITH_PCSCD ${CMAKE_SOURCE_DIR}/tests/support/with-pcscd)
# The wrapper of test programs that make files of another user.
set(STOLVEX_OWN_USER_NS ${CMAKE_SOURCE_DIR}/tests/support/own-user-ns)

# Every test program of a sanitizer build carries the project's leak
# suppressions, also while its cases are discovered at build time.
add_library(stolvex_sanitizer_defaults OBJECT ${CMAKE_SOURCE_DIR}/tests/support/src/SanitizerDefaults.cpp)
# Every test program runs with a new home of its own under build/test-homes,
# and the programs it starts with it (tests/support/src/PrivateHome.cpp).
add_library(stolvex_private_home OBJECT ${CMAKE_SOURCE_DIR}/tests/support/src/PrivateHome.cpp)
target_compile_definitions(stolvex_private_home PRIVATE STOLVEX_TEST_HOMES_DIR="${CMAKE_BINARY_DIR}/test-homes")
# stolvex_test_defaults(<target>): what every test program carries. Each test
# executable goes through it (the stolvex_add_* helpers call it).
function(stolvex_test_defaults target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:stolvex_private_home>)
  if(SANITIZE)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:stolvex_sanitizer_defaults>)
  endif()
endfunction()

# stolvex_wrapper_home(<test>...): for tests whose wrappers start programs
# before the test program makes its home (openbox under with-xvfb writes its
# log under $HOME), a home under the build tree for those too. Called in the
# folder that adds the tests.
function(stolvex_wrapper_home)
  set(home ${CMAKE_BINARY_DIR}/test-homes/wrappers)
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION
    "HOME=set:${home};XDG_CACHE_HOME=unset:;XDG_CONFIG_HOME=unset:;XDG_DATA_HOME=unset:;XDG_STATE_HOME=unset:")
endfunction()

# The sanitizers make every case slower; a case's time limit grows with them.
set(STOLVEX_SANITIZE_TIMEOUT_SCALE 3)
function(stolvex_test_timeout out_var seconds)
  if(SANITIZE)
    math(EXPR seconds "${seconds} * ${STOLVEX_SANITIZE_TIMEOUT_SCALE}")
  endif()
  set(${out_var} ${seconds} PARENT_SCOPE)
endfunction()

# Under the sanitizers a test program's start and end (its shadow memory,
# the leak check at exit) take more CPU than most of its cases, about half a
# second each: there each suite runs as one process, one ctest entry named
# <prefix><suite><suffix>, while the normal build gives every case a process
# of its own (and so still catches a case that leans on the one before it).
set(STOLVEX_TESTS_BY_SUITE ${SANITIZE})

# stolvex_gtest_suites(<target> ...): stolvex_discover_gtests' arguments, one
# ctest entry per suite. The suites are listed after each build
# (cmake/GTestSuites.cmake); the entries are read from that list when ctest
# runs.
function(stolvex_gtest_suites target)
  cmake_parse_arguments(S "" "FILTER;TIMEOUT;TEST_SUFFIX;TEST_PREFIX;DISCOVERY_TIMEOUT" "FLOW;LABELS;PROPERTIES"
    ${ARGN})
  if(NOT S_DISCOVERY_TIMEOUT)
    set(S_DISCOVERY_TIMEOUT 60)
  endif()
  string(MAKE_C_IDENTIFIER "${target}_${S_TEST_PREFIX}_${S_TEST_SUFFIX}" id)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${id}_suites.txt)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${id}_suites.cmake)
  get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEXECUTABLE=$<TARGET_FILE:${target}>" "-DEXECUTOR=${executor}"
      "-DFILTER=${S_FILTER}" "-DWORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" "-DTIMEOUT=${S_DISCOVERY_TIMEOUT}"
      "-DOUTPUT=${list_file}" -P ${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  # Written as gtest_discover_tests writes its properties: each list element
  # one argument.
  set(properties "")
  foreach(element IN LISTS S_PROPERTIES)
    string(APPEND properties " [==[${element}]==]")
  endforeach()
  set(flows "")
  foreach(suite IN LISTS S_FLOW)
    string(APPEND flows " [==[${suite}]==]")
  endforeach()
  set(command "[==[$<TARGET_FILE:${target}>]==]")
  if(executor)
    set(command "[==[${executor}]==] ${command}")
  endif()
  file(GENERATE OUTPUT ${ctest_file} CONTENT "\
set(flows${flows})
function(stolvex_suite suite filter count)
  set(name \"${S_TEST_PREFIX}\${suite}${S_TEST_SUFFIX}\")
  set(labels ${S_LABELS})
  set(cost \${count})
  list(FIND flows \"\${suite}\" flow)
  if(flow GREATER -1)
    list(APPEND labels flow)
    set(cost 100)
  endif()
  add_test(\"\${name}\" ${command} \"--gtest_filter=\${filter}\")
  set_tests_properties(\"\${name}\" PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    LABELS \"\${labels}\" TIMEOUT ${S_TIMEOUT} COST \${cost}${properties})
endfunction()
if(EXISTS [==[${list_file}]==])
  include([==[${list_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()

# stolvex_discover_gtests(<target> [FILTER pattern] [FLOW suite...] LABELS ... TIMEOUT s
#   [TEST_SUFFIX s] [TEST_PREFIX p] [DISCOVERY_TIMEOUT s] [PROPERTIES name value...])
# gtest_discover_tests with the cases of the FLOW suites (whole dialog flows
# over the emulated chip, minutes long under the sanitizers) split off into
# entries that also carry the label "flow". FILTER is a positive gtest
# pattern; the other options are gtest_discover_tests' own. Flow cases start
# first in a parallel run (COST), so that none of them is left to run alone
# at the end. Under STOLVEX_TESTS_BY_SUITE one entry per suite instead.
function(stolvex_discover_gtests target)
  cmake_parse_arguments(D "" "FILTER;TIMEOUT;TEST_SUFFIX;TEST_PREFIX;DISCOVERY_TIMEOUT" "FLOW;LABELS;PROPERTIES"
    ${ARGN})
  if(D_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "stolvex_discover_gtests: unknown arguments ${D_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT D_FILTER)
    set(D_FILTER "*")
  endif()
  if(D_FILTER MATCHES "-")
    message(FATAL_ERROR "stolvex_discover_gtests: FILTER takes positive patterns only")
  endif()
  list(LENGTH D_LABELS label_count)
  if(NOT label_count EQUAL 1)
    # gtest_discover_tests cannot hand a list on as one property value.
    message(FATAL_ERROR "stolvex_discover_gtests: give one label (the rest through set_tests_properties)")
  endif()
  set(options)
  foreach(option TEST_SUFFIX TEST_PREFIX DISCOVERY_TIMEOUT)
    if(DEFINED D_${option})
      list(APPEND options ${option} ${D_${option}})
    endif()
  endforeach()
  stolvex_test_timeout(timeout ${D_TIMEOUT})
  if(STOLVEX_TESTS_BY_SUITE)
    stolvex_gtest_suites(${target} FILTER "${D_FILTER}" FLOW ${D_FLOW} LABELS ${D_LABELS} TIMEOUT ${timeout}
      ${options} PROPERTIES ${D_PROPERTIES})
    return()
  endif()

  # The flow suites this filter takes.
  string(REPLACE "." "\\." filter_regex "${D_FILTER}")
  string(REPLACE "*" ".*" filter_regex "${filter_regex}")
  string(REPLACE "?" "." filter_regex "${filter_regex}")
  string(REPLACE ":" "|" filter_regex "${filter_regex}")
  set(flows)
  foreach(suite ${D_FLOW})
    if("${suite}.x" MATCHES "^(${filter_regex})$")
      list(APPEND flows "${suite}.*")
    endif()
  endforeach()
  set(rest "${D_FILTER}")
  if(D_FLOW)
    list(TRANSFORM D_FLOW APPEND ".*" OUTPUT_VARIABLE all_flows)
    string(REPLACE ";" ":" all_flows "${all_flows}")
    set(rest "${D_FILTER}-${all_flows}")
  endif()

  gtest_discover_tests(${target} ${options}
    TEST_FILTER "${rest}"
    PROPERTIES LABELS ${D_LABELS} TIMEOUT ${timeout} ${D_PROPERTIES})
  if(flows)
    string(REPLACE ";" ":" flows "${flows}")
    string(MAKE_C_IDENTIFIER "${target}${D_TEST_PREFIX}${D_TEST_SUFFIX}_flow" list_var)
    gtest_discover_tests(${target} ${options}
      TEST_FILTER "${flows}"
      TEST_LIST ${list_var}
      PROPERTIES LABELS ${D_LABELS} TIMEOUT ${timeout} COST 100 ${D_PROPERTIES})
    # ctest reads this after the discovered cases and adds the second label.
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${list_var}_labels.cmake)
    file(WRITE ${label_file}
      "foreach(t IN LISTS ${list_var})\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${D_LABELS};flow\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()

# stolvex_add_gtest(NAME name LABELS l1 l2 SOURCES ... LIBS ... [WRAPPER program] [FLOW suite...])
# Every test case becomes its own ctest entry carrying the given labels.
# WRAPPER runs the executable (discovery and every case) under that program.
function(stolvex_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;WRAPPER" "LABELS;SOURCES;LIBS;FLOW" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  stolvex_test_defaults(${T_NAME})
  if(T_WRAPPER)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${T_WRAPPER})
  endif()
  stolvex_discover_gtests(${T_NAME} FLOW ${T_FLOW}
    DISCOVERY_TIMEOUT 60
    LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT})
endfunction()

# stolvex_add_pcsc_gtest(NAME name LABELS ... SOURCES ... LIBS ... [WRAPPER_ARGS --reader NAME ...])
# The whole executable runs as one ctest entry inside a private pcscd with
# virtual readers (see tests/support/with-pcscd). Each daemon has a mount
# namespace of its own and free ports picked at random, so PC/SC tests run
# side by side. A whole executable runs long, so it starts early in a parallel
# run (COST 150; the whole-program tests 200, the flow cases 100).
function(stolvex_add_pcsc_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS;WRAPPER_ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  stolvex_test_timeout(T_TIMEOUT ${T_TIMEOUT})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  stolvex_test_defaults(${T_NAME})
  add_test(NAME ${T_NAME}
    COMMAND ${STOLVEX_WITH_PCSCD} ${T_WRAPPER_ARGS} -- $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS};pcsc" TIMEOUT ${T_TIMEOUT} COST 150)
endfunction()
