varnel_fuzzer(app_bus SOURCE "${CMAKE_CURRENT_LIST_DIR}/app_bus_fuzz.cpp" DEPS app_bus)
