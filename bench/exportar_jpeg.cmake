# JPEG export against libjpeg-turbo's own encoder on the same 4096×4096 pixels.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
varnel_bench(exportar_jpeg SOURCES exportar_jpeg_bench.cpp DEPS varnel_render varnel_core PkgConfig::TURBOJPEG)
