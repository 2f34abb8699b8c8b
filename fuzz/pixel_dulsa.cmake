varnel_fuzzer(pixel_dulsa SOURCE "${CMAKE_CURRENT_LIST_DIR}/pixel_dulsa_fuzz.cpp" DEPS pixel_dulsa_daemon)
