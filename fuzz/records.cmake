varnel_fuzzer(records SOURCE "${CMAKE_CURRENT_LIST_DIR}/records.cpp" DEPS format)
