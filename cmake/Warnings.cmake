# Project-wide compile flags: warnings, hardening and the optional sanitizer build.
add_compile_options(
  -Wall -Wextra -Wformat=2 -Wshadow
  -fstack-protector-strong
)
if(WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_BUILD_TYPE MATCHES "Rel")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()

if(SANITIZE)
  # Debug keeps assertions; -O1 keeps the dialog flows (dozens of key
  # exchanges each) within their time under the sanitizers. GCC's
  # maybe-uninitialized analysis misfires on libstdc++'s <regex> under ASan
  # at -O1; the normal build keeps the warning.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    $<$<CONFIG:Debug>:-O1>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  else()
    add_compile_options(-fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/cmake/sanitizer-ignore.txt)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()
