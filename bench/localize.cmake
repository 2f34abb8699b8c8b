varnel_bench(localize SOURCES "${CMAKE_CURRENT_LIST_DIR}/localize_bench.cpp" DEPS lonte_localize fluent)
