varnel_bench(ops SOURCES ops_bench.cpp DEPS varnel_ops varnel_render varnel_paint)
varnel_bench(ops_trazo SOURCES ops_trazo_bench.cpp DEPS varnel_render varnel_paint varnel_tiles)
