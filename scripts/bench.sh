#!/bin/sh
# Installs what is missing, builds the benchmarks and runs them, then times
# each plug-in in Octave against plain Octave code and the image package
# (bench/host_comparison.m), and the batch example over 1 to nproc
# processes (bench/batch_images.m). Arguments go to the C++ benchmarks.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh base bench octave
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -DMEXPLUGINS_BENCH=ON -DMEXPLUGINS_TESTS=OFF
cmake --build build-bench -j "$jobs"
for b in build-bench/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "=== $b"
  "$b" "$@"
done
cmake -S . -B build-octave -DMEXPLUGINS_OCTAVE=ON -DMEXPLUGINS_TESTS=OFF
cmake --build build-octave -j "$jobs"
echo "=== bench/host_comparison.m"
octave-cli --no-history --no-init-file --path build-octave/octave/oct bench/host_comparison.m
echo "=== bench/batch_images.m"
OMP_NUM_THREADS=1 octave-cli --no-history --no-init-file --path build-octave/octave/oct --path examples \
  bench/batch_images.m
