# SVG path data (clip paths of the view tree) through the parser, flattening,
# containment and the scene rasterizer.
varnel_fuzzer(svg_path SOURCE ${CMAKE_CURRENT_LIST_DIR}/svg_path_fuzz.cpp DEPS geometry scene)
