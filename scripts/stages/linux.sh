#!/bin/sh
# The Linux plug-ins and their tests through the stand-in host.
set -eu
cd "$(dirname "$0")/../.."
scripts/setup.sh base
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DMEXPLUGINS_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
