varnel_fuzzer(psd SOURCE "${CMAKE_CURRENT_LIST_DIR}/psd_fuzz.cpp" DEPS foreign_psd)
