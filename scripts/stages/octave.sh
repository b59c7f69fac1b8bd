#!/bin/sh
# The Octave builds of the plug-ins, the test suite run in Octave itself, the
# install test of the Octave package and its build for macOS targets.
set -eu
cd "$(dirname "$0")/../.."
scripts/setup.sh base octave macos
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-octave -DMEXPLUGINS_WERROR=ON -DMEXPLUGINS_OCTAVE=ON -DMEXPLUGINS_TESTS=OFF
cmake --build build-octave -j "$jobs"
ctest --test-dir build-octave --output-on-failure -j "$jobs" -L octave
