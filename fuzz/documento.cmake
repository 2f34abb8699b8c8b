varnel_fuzzer(documento SOURCE "${CMAKE_CURRENT_LIST_DIR}/documento.cpp" DEPS varnel_core)
