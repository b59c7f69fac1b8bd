#!/bin/sh
# The Linux plug-ins and their tests through the stand-in host, a smoke run
# of every benchmark program, and the sources compiled in MSVC mode.
set -eu
cd "$(dirname "$0")/../.."
scripts/setup.sh base bench msvc
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DMEXPLUGINS_WERROR=ON -DMEXPLUGINS_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
