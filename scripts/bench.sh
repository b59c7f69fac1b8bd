#!/bin/sh
# Installs what is missing, builds the benchmarks and runs them.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh base bench
cmake -S . -B build-bench -DMEXPLUGINS_BENCH=ON -DMEXPLUGINS_TESTS=OFF
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)"
for b in build-bench/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "=== $b"
  "$b" "$@"
done
