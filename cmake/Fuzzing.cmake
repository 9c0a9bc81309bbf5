# Fuzzing targets. With FUZZ=ON (clang only) every target is a libFuzzer
# program and the whole build carries coverage instrumentation; scripts/fuzz
# runs them. Without it each target is built with a small driver that runs its
# committed seeds (and any reproducer saved beside them) once, as a ctest.
option(FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang: libFuzzer is clang's")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzz)
  # One line per target for scripts/fuzz: name, program, seed corpus.
  set(STOLVEX_FUZZERS_FILE ${CMAKE_BINARY_DIR}/fuzzers.txt)
  file(WRITE ${STOLVEX_FUZZERS_FILE} "")
endif()

# stolvex_add_fuzzer(NAME name SOURCES ... [LIBS ...] [INCLUDES ...] CORPUS dir)
# The program defines LLVMFuzzerTestOneInput; CORPUS is its committed seed
# folder (small inputs, one file each).
function(stolvex_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT IS_DIRECTORY ${F_CORPUS})
    message(FATAL_ERROR "fuzzer ${F_NAME}: no seed corpus at ${F_CORPUS}")
  endif()
  if(FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz ${F_NAME})
    file(APPEND ${STOLVEX_FUZZERS_FILE} "${F_NAME} ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME} ${F_CORPUS}\n")
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME ${F_NAME}_seeds COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_seeds PROPERTIES LABELS "fuzz" TIMEOUT 120)
  endif()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz ${F_INCLUDES})
endfunction()
