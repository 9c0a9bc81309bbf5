# `format` rewrites every C and C++ source of the project with .clang-format;
# `format-check` fails on the first file that differs (as CI does).
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)

set(STOLVEX_FORMAT_DIRS app submodules tools tests bench)
set(STOLVEX_FORMAT_GLOBS)
foreach(dir ${STOLVEX_FORMAT_DIRS})
  foreach(ext c cc cpp h hpp)
    list(APPEND STOLVEX_FORMAT_GLOBS ${CMAKE_SOURCE_DIR}/${dir}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE STOLVEX_FORMAT_SOURCES CONFIGURE_DEPENDS ${STOLVEX_FORMAT_GLOBS})

add_custom_target(format
  COMMAND ${CLANG_FORMAT} -i ${STOLVEX_FORMAT_SOURCES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "clang-format over the project's sources"
  VERBATIM)
add_custom_target(format-check
  COMMAND ${CLANG_FORMAT} --dry-run --Werror ${STOLVEX_FORMAT_SOURCES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Checking the project's sources against .clang-format"
  VERBATIM)
