# Rasterizing a full window-sized UI scene: the frame budget of the CPU scene path.
varnel_bench(scene SOURCES scene_bench.cpp DEPS scene brisole_raster geometry)
