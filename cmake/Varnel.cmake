# Helpers that give every library, test, benchmark and fuzz target the same shape.

# Adds every immediate sub-folder of the given folders that has a CMakeLists.txt.
function(varnel_add_library_folders)
  foreach(parent IN LISTS ARGN)
    file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*")
    list(SORT children)
    foreach(child IN LISTS children)
      if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
        add_subdirectory("${child}")
      endif()
    endforeach()
  endforeach()
endfunction()

# varnel_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public headers live in include/.
function(varnel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                     PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# varnel_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
# One GoogleTest executable per library, registered as one CTest test. Tests
# write images and other artefacts into $VARNEL_TEST_ARTIFACTS.
function(varnel_test name)
  if(NOT VARNEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name}_test ${ARG_SOURCES})
  target_link_libraries(${name}_test PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_test PRIVATE
    VARNEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name}_test)
  # A hang fails the test that hangs, named, instead of the whole run: far beyond what the slowest
  # test executable takes on a busy 2-core machine.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "VARNEL_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts/${name}"
    LABELS "${ARG_LABELS}" TIMEOUT 900)
  # Screen tests share one X server: windows of two of them at once overlap in screenshots.
  if("xvfb" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x_server)
  endif()
endfunction()

# varnel_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark executable.
function(varnel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# varnel_fuzzer(<name> SOURCE <file> [DEPS ...])
# With VARNEL_FUZZ the file is a libFuzzer target. Otherwise it is linked with
# a small driver that replays every input kept in fuzz/corpus/<name>/ (every
# input that ever crashed it stays there) as a regression test.
function(varnel_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  set(corpus "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  if(VARNEL_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  elseif(VARNEL_TESTS)
    # The driver is the same for every target: compiled once.
    if(NOT TARGET fuzz_replay_main)
      add_library(fuzz_replay_main STATIC "${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp")
    endif()
    add_executable(fuzz_${name}_replay ${ARG_SOURCE})
    target_link_libraries(fuzz_${name}_replay PRIVATE fuzz_replay_main ${ARG_DEPS})
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay "${corpus}")
    set_tests_properties(fuzz_${name}_replay PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# varnel_embed(<target> <symbol> <file>)
# Links the bytes of <file> into <target>; read them with base::embedded().
function(varnel_embed target symbol file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${asm}.in"
"    .section .rodata
    .global ${symbol}_begin
    .global ${symbol}_end
    .balign 16
${symbol}_begin:
    .incbin \"${file}\"
${symbol}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()

# varnel_sanitizer_defaults(): in the sanitizer build, links cmake/sanitizer_defaults.cpp into every
# executable made so far, so that a test, the editor and every program a test starts run with the
# same sanitizer flags however they are started. Called once, after every folder has been added.
function(varnel_sanitizer_defaults)
  if(NOT VARNEL_SANITIZE)
    return()
  endif()
  add_library(varnel_sanitizer_defaults OBJECT "${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp")
  set(folders "${PROJECT_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:varnel_sanitizer_defaults>)
      endif()
    endforeach()
    get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
  endwhile()
endfunction()
