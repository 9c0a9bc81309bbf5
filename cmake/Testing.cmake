# Helpers for the test tree: one GoogleTest executable per area.
find_package(GTest REQUIRED)
include(GoogleTest)

set(STOLVEX_WITH_PCSCD ${CMAKE_SOURCE_DIR}/tests/support/with-pcscd)

# Every test program of a sanitizer build carries the project's leak
# suppressions, also while its cases are discovered at build time.
add_library(stolvex_sanitizer_defaults OBJECT ${CMAKE_SOURCE_DIR}/tests/support/src/SanitizerDefaults.cpp)
function(stolvex_test_defaults target)
  if(SANITIZE)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:stolvex_sanitizer_defaults>)
  endif()
endfunction()

# stolvex_add_gtest(NAME name LABELS l1 l2 SOURCES ... LIBS ... [WRAPPER program])
# Every test case becomes its own ctest entry carrying the given labels.
# WRAPPER runs the executable (discovery and every case) under that program.
function(stolvex_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;WRAPPER" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  stolvex_test_defaults(${T_NAME})
  if(T_WRAPPER)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${T_WRAPPER})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
endfunction()

# stolvex_add_pcsc_gtest(NAME name LABELS ... SOURCES ... LIBS ... [WRAPPER_ARGS --reader NAME ...])
# The whole executable runs as one ctest entry inside a private pcscd with
# virtual readers (see tests/support/with-pcscd). PC/SC tests also share one
# resource lock so two of them never race for the same daemon ports.
function(stolvex_add_pcsc_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS;WRAPPER_ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  stolvex_test_defaults(${T_NAME})
  add_test(NAME ${T_NAME}
    COMMAND ${STOLVEX_WITH_PCSCD} ${T_WRAPPER_ARGS} -- $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS};pcsc" TIMEOUT ${T_TIMEOUT} RESOURCE_LOCK pcscd)
endfunction()
