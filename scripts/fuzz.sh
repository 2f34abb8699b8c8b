#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one: scripts/fuzz.sh <name> [seconds]
# New crashers are written into fuzz/corpus/<name>/, where the test build replays them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
name="${1:?usage: scripts/fuzz.sh <name> [seconds]}"
seconds="${2:-60}"
bash scripts/install-deps.sh
# clang 16 (from install-deps.sh) is the oldest Debian clang that compiles libstdc++ 12's
# <expected> and <variant> together; only fuzzing needs its runtime, so that is installed here.
p=libclang-rt-16-dev
if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
  apt-get install -y -qq --no-install-recommends "$p" >/dev/null || { apt-get update -qq; apt-get install -y -qq --no-install-recommends "$p" >/dev/null; }
fi
CC=clang-16 CXX=clang++-16 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_FUZZ=ON -DVARNEL_TESTS=OFF >/dev/null
cmake --build build/fuzz --target "fuzz_$name"
corpus="fuzz/corpus/$name"
work="build/fuzz/work-$name"
mkdir -p "$corpus" "$work"
"build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="$corpus/crash-" "$work" "$corpus"
