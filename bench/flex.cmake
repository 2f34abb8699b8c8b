varnel_bench(flex SOURCES "${CMAKE_CURRENT_LIST_DIR}/flex_bench.cpp" DEPS flex)
