# Inserts and removals in a 10 MB text, against std::string doing the same edits.
varnel_bench(rope SOURCES "${CMAKE_CURRENT_LIST_DIR}/rope_bench.cpp" DEPS rope)
