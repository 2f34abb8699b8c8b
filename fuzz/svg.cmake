# The SVG importer, entered through its internal importar_a (src/recorrer.h).
varnel_fuzzer(svg SOURCE "${CMAKE_CURRENT_LIST_DIR}/svg_fuzz.cpp" DEPS foreign_svg)
foreach(target fuzz_svg fuzz_svg_replay)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/shared/foreign-svg/src")
  endif()
endforeach()
