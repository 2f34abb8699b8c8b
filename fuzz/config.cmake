varnel_fuzzer(config SOURCE "${CMAKE_CURRENT_LIST_DIR}/config_fuzz.cpp" DEPS fesk_config)
