#!/bin/sh
# Builds the Octave package alone, with only what Octave needs (CMake, a
# C++17 compiler, make, Octave and mkoctfile; scripts/setup.sh base octave):
# build-octave/mexplugins-<version>.tar.gz, for pkg install.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh base octave
cmake -S . -B build-octave -DMEXPLUGINS_OCTAVE=ON -DMEXPLUGINS_TESTS=OFF > /dev/null
cmake --build build-octave --target mexplugins_octave_package
version=$(sed -n 's/^project(mexplugins VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
echo "octave_package: $PWD/build-octave/mexplugins-$version.tar.gz"
