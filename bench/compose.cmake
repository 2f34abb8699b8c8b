# pixman (Debian's libpixman-1-dev) is a baseline of this benchmark only; nothing else links it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
varnel_bench(compose SOURCES compose_bench.cpp DEPS varnel_render varnel_core PkgConfig::PIXMAN)
