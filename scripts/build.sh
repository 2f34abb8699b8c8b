#!/usr/bin/env bash
# Installs what is missing and builds the Release configuration: scripts/build.sh [target...]
# Without a target it builds everything the configuration has (the editor and the benchmarks);
# scripts/run.sh asks for the editor alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$root"
# The editor's targets use precompiled headers, which ccache caches only when told to.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build/release "${targets[@]}"
