varnel_bench(app SOURCES app_bench.cpp DEPS varnel_app brisole_ui foreign_psd)
