# The SVG importer. The fuzzing compiler (clang 14 on libstdc++ 12) cannot build
# std::expected, so the fuzzer compiles the reader's sources, which avoid it, and
# enters through the internal importar_a; the test build replays through the library.
set(svg_dir "${PROJECT_SOURCE_DIR}/shared/foreign-svg")
if(VARNEL_FUZZ)
  find_package(pugixml REQUIRED)
  add_library(foreign_svg_lector STATIC
    "${svg_dir}/src/normalizar.cpp" "${svg_dir}/src/recorrer.cpp" "${svg_dir}/src/exportar.cpp")
  target_include_directories(foreign_svg_lector PUBLIC
    "${svg_dir}/include" "${svg_dir}/src"
    "${PROJECT_SOURCE_DIR}/varnel/varnel-core/include" "${PROJECT_SOURCE_DIR}/platform/base/include")
  target_compile_options(foreign_svg_lector PRIVATE -fsanitize=fuzzer-no-link,address)
  target_link_libraries(foreign_svg_lector PUBLIC pugixml::pugixml)
  varnel_fuzzer(svg SOURCE "${CMAKE_CURRENT_LIST_DIR}/svg_fuzz.cpp" DEPS foreign_svg_lector)
else()
  varnel_fuzzer(svg SOURCE "${CMAKE_CURRENT_LIST_DIR}/svg_fuzz.cpp" DEPS foreign_svg)
  if(TARGET fuzz_svg_replay)
    target_include_directories(fuzz_svg_replay PRIVATE "${svg_dir}/src")
  endif()
endif()
