varnel_bench(views SOURCES views_bench.cpp DEPS brisole_compositor)
