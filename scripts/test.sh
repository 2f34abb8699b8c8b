#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (sanitizers on) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

export CCACHE_BASEDIR="$root"
# The editor's targets use precompiled headers, which ccache caches only when told to.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
build="$root/build/test"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Test -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=ON >/dev/null
# The fuzz build is clang's and CI does not run it: the sources where GCC and clang may part
# ways (intrinsics, builtins, attributes) are compiled with clang first, in seconds.
python3 scripts/clang_check.py "$build"
cmake --build "$build"

# A private runtime folder for the socket and GPU tests, and the software GPU allowed.
if [[ -z "${XDG_RUNTIME_DIR:-}" || ! -d "${XDG_RUNTIME_DIR}" ]]; then
  export XDG_RUNTIME_DIR="$build/runtime"
fi
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export BRISOLE_GPU_SOFTWARE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

run_ctest=(ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@")
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  # Screen tests need an X server; give the whole run one.
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run_ctest[@]}"
else
  "${run_ctest[@]}"
fi
