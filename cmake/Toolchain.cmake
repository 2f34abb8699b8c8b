# Compiler flags shared by every target, and the fast-build helpers when present.

# A launcher given on the command line (a timing wrapper, say) is kept.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Compile jobs of the units that need the most memory (the editor's application and its tests,
# up to about 1 GB each in the sanitizer build) share a pool sized to the machine's memory at
# 1.5 GB a job, so a machine with many cores and little memory never runs out.
cmake_host_system_information(RESULT VARNEL_MEMORIA_MIB QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR VARNEL_TRABAJOS_PESADOS "${VARNEL_MEMORIA_MIB} / 1536")
if(VARNEL_TRABAJOS_PESADOS LESS 1)
  set(VARNEL_TRABAJOS_PESADOS 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS pesados=${VARNEL_TRABAJOS_PESADOS})

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM AND NOT VARNEL_FUZZ)
  add_link_options(-fuse-ld=mold)
endif()

# CPU pixel arithmetic must give the same bits as the GPU path: no fused multiply-add.
add_compile_options(-Wall -Wextra -ffp-contract=off)

# clang before 19 reports concepts below the C++20 level, which hides libstdc++ 12's
# <expected>; clang 16's concepts support is enough for what <expected> and <variant> use.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-macro-redefined> $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>)
endif()

# Fuzzing instruments every library for coverage; only the targets link the fuzzer's main.
if(VARNEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

if(VARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release)
endif()
# The test build: the line tables a sanitizer report needs to name file and line, and -Og, which
# compiles the project in about the time -O0 does with them and runs its tests faster. CMake has
# made the cache entries, empty, by the time this file runs, so an empty one is filled; a value
# given on the command line stays.
foreach(lang C CXX)
  if(NOT CMAKE_${lang}_FLAGS_TEST)
    set(CMAKE_${lang}_FLAGS_TEST "-Og -g1" CACHE STRING "Flags of the Test build" FORCE)
  endif()
endforeach()

# Thin static archives: a library's archive names its objects instead of copying them, which
# halves the disk a debug build takes (the editor's objects alone are several gigabytes).
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
