# Adds a GoogleTest executable and registers it with CTest (offscreen Qt platform).
function(oravik_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE oravik_flags GTest::gtest GTest::gtest_main ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()

# Adds a libFuzzer program when ORAVIK_FUZZ is on (clang). SEEDS names the folder of seed inputs under
# tests/data/fuzz; scripts/fuzz runs every program listed in fuzz-targets.txt of the build folder.
function(oravik_fuzz name)
  if(NOT ORAVIK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE oravik_flags ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ORAVIK_FUZZ_TARGETS ${name})
endfunction()

# Writes the list of fuzz programs (name and path, one per line) once every folder has been read.
function(oravik_write_fuzz_list)
  get_property(targets GLOBAL PROPERTY ORAVIK_FUZZ_TARGETS)
  set(lines "")
  foreach(t IN LISTS targets)
    string(APPEND lines "${t} $<TARGET_FILE:${t}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${lines}")
  if(targets)
    add_custom_target(fuzz_all DEPENDS ${targets})
  endif()
endfunction()
