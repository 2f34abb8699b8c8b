varnel_bench(compose SOURCES compose_bench.cpp DEPS varnel_render varnel_core)
