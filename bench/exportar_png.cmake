# PNG export with the fast setting against libpng's defaults on a 4096×4096 photo-like image.
find_package(PNG REQUIRED)
varnel_bench(exportar_png SOURCES exportar_png_bench.cpp DEPS varnel_render PNG::PNG)
