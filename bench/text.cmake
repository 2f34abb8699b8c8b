# Text engine and typesetter: shaping and line breaking of a long paragraph, and
# the same layout served from the typesetter's cache, against HarfBuzz shaping the
# same text alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TEXT_HB REQUIRED IMPORTED_TARGET harfbuzz)
varnel_bench(text SOURCES text_bench.cpp DEPS text brisole_text PkgConfig::BENCH_TEXT_HB)
