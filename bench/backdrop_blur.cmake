varnel_bench(backdrop_blur SOURCES backdrop_blur_bench.cpp DEPS brisole_hal)
