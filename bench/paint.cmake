varnel_bench(paint SOURCES paint_bench.cpp DEPS varnel_paint)
