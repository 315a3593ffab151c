# One interface target carries the project's compile flags; every target links it.
add_library(oravik_flags INTERFACE)
# Includes are written from the repository root: "desk/db/Database.h".
target_include_directories(oravik_flags INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(oravik_flags INTERFACE -Wall -Wextra -Wpedantic)
if(ORAVIK_WERROR)
  target_compile_options(oravik_flags INTERFACE -Werror)
endif()
if(ORAVIK_SANITIZE)
  target_compile_options(oravik_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(oravik_flags INTERFACE -fsanitize=address,undefined)
endif()

if(ORAVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORAVIK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Every library is instrumented for coverage and checked by the sanitizers; only the fuzz programs
  # link libFuzzer's main.
  target_compile_options(oravik_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(oravik_flags INTERFACE -fsanitize=address,undefined)
endif()
