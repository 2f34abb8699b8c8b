varnel_bench(ops SOURCES ops_bench.cpp DEPS varnel_ops varnel_render varnel_paint)
