# Text engine: shaping and line breaking of a long paragraph, against HarfBuzz
# shaping the same text alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TEXT_HB REQUIRED IMPORTED_TARGET harfbuzz)
varnel_bench(text SOURCES text_bench.cpp DEPS text PkgConfig::BENCH_TEXT_HB)
