#!/usr/bin/env bash
# Builds the Release configuration and runs the benchmarks: scripts/bench.sh [name-filter] [benchmark flags]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
filter="${1:-}"
shift || true
for exe in "$root"/build/release/bench/bench_*; do
  [[ -x "$exe" && "$(basename "$exe")" == *"$filter"* ]] || continue
  echo "== $(basename "$exe")"
  "$exe" "$@"
done
