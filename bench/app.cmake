varnel_bench(app SOURCES app_bench.cpp DEPS varnel_app brisole_ui foreign_psd)
# The start-up benchmark times the real program too.
target_compile_definitions(bench_app PRIVATE VARNEL_EXE="$<TARGET_FILE:varnel>")
add_dependencies(bench_app varnel)
