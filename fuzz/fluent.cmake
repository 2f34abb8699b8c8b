varnel_fuzzer(fluent SOURCE "${CMAKE_CURRENT_LIST_DIR}/fluent_fuzz.cpp" DEPS fluent)
