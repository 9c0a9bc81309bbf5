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
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
