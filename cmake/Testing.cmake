# Helpers for the test tree: one GoogleTest executable per area.
find_package(GTest REQUIRED)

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

# stolvex_list_gtests(<target> <discovery timeout>): the program lists its
# cases once after each build (cmake/GTestSuites.cmake), however many
# registrations read the list. Returns the list's path in stolvex_list.
function(stolvex_list_gtests target timeout)
  get_property(list_file TARGET ${target} PROPERTY STOLVEX_LIST)
  if(list_file)
    set(stolvex_list ${list_file} PARENT_SCOPE)
    return()
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.txt)
  set(stolvex_list ${list_file} PARENT_SCOPE)
  set_property(TARGET ${target} PROPERTY STOLVEX_LIST ${list_file})
  # The programs whose every case must have an entry (cmake.suite_entries).
  set_property(GLOBAL APPEND PROPERTY STOLVEX_GTEST_PROGRAMS ${target})
  get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEXECUTABLE=$<TARGET_FILE:${target}>" "-DEXECUTOR=${executor}"
      "-DWORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" "-DTIMEOUT=${timeout}" "-DOUTPUT=${list_file}"
      -P ${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
endfunction()

# stolvex_discover_gtests(<target> [FILTER pattern] [FLOW suite...] LABELS ... TIMEOUT s
#   [TEST_SUFFIX s] [TEST_PREFIX p] [DISCOVERY_TIMEOUT s] [PROPERTIES name value...])
# A ctest entry per case of the program, named as gtest_discover_tests names
# it (<prefix>Suite.Case<suffix>); under STOLVEX_TESTS_BY_SUITE one entry per
# suite instead (<prefix>Suite<suffix>). The cases of the FLOW suites (whole
# dialog flows over the emulated chip, minutes long under the sanitizers)
# also carry the label "flow" and start first in a parallel run. FILTER is a
# positive gtest pattern. The entries are read from the program's listing
# when ctest runs (cmake/GTestEntries.cmake).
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
  if(NOT D_DISCOVERY_TIMEOUT)
    set(D_DISCOVERY_TIMEOUT 60)
  endif()
  stolvex_test_timeout(timeout ${D_TIMEOUT})
  stolvex_list_gtests(${target} ${D_DISCOVERY_TIMEOUT})

  # GoogleTest's pattern as a regular expression over Suite.Case.
  string(REGEX REPLACE "([][+.^$()|\\])" "\\\\\\1" filter "${D_FILTER}")
  string(REPLACE "*" ".*" filter "${filter}")
  string(REPLACE "?" "." filter "${filter}")
  string(REPLACE ":" "|" filter "${filter}")
  set(filter "^(${filter})$")

  string(MAKE_C_IDENTIFIER "${target}_${D_TEST_PREFIX}_${D_TEST_SUFFIX}" id)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${id}_entries.cmake)
  get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(command "")
  foreach(element IN LISTS executor)
    string(APPEND command " [==[${element}]==]")
  endforeach()
  string(APPEND command " [==[$<TARGET_FILE:${target}>]==]")
  # Each list element one argument, as gtest_discover_tests hands them on.
  set(lists "")
  foreach(pair flows:FLOW labels:LABELS properties:PROPERTIES)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 name)
    list(GET pair 1 var)
    string(APPEND lists "set(stolvex_${name}")
    foreach(element IN LISTS D_${var})
      string(APPEND lists " [==[${element}]==]")
    endforeach()
    string(APPEND lists ")\n")
  endforeach()
  if(STOLVEX_TESTS_BY_SUITE)
    set(by_suite TRUE)
  else()
    set(by_suite FALSE)
  endif()
  file(GENERATE OUTPUT ${ctest_file} CONTENT "\
set(stolvex_list [==[${stolvex_list}]==])
set(stolvex_command${command})
set(stolvex_filter [==[${filter}]==])
${lists}set(stolvex_prefix [==[${D_TEST_PREFIX}]==])
set(stolvex_suffix [==[${D_TEST_SUFFIX}]==])
set(stolvex_timeout ${timeout})
set(stolvex_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(stolvex_by_suite ${by_suite})
set(stolvex_missing ${id}_NOT_BUILT)
include([==[${CMAKE_SOURCE_DIR}/cmake/GTestEntries.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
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
