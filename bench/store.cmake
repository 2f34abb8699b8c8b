varnel_bench(store SOURCES store_bench.cpp DEPS varnel_render varnel_tiles varnel_core)
