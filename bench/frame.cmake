varnel_bench(frame SOURCES frame_bench.cpp DEPS brisole_ui)
