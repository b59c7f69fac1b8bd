#!/bin/sh
# The Windows plug-ins, cross-built with MinGW-w64 and tested under Wine,
# and the same fixed inputs through the Windows and the Linux builds,
# compared byte for byte (the Linux build is the linux stage's, in build/).
set -eu
cd "$(dirname "$0")/../.."
. scripts/stages/needs_build.sh
scripts/setup.sh base windows
jobs=$(nproc 2>/dev/null || echo 2)
needs_build windows build scripts/stages/linux.sh
cmake --build build --target mexplugins_plugin_dump -j "$jobs"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
      -DMEXPLUGINS_WERROR=ON -DMEXPLUGINS_LINUX_BUILD="$PWD/build"
cmake --build build-windows -j "$jobs"
# Wine's server would otherwise linger a while after the last test.
trap 'build-windows/wine-run --stop' EXIT
# Under heavy load a Wine program has once ended at start, in 0.04 s with no
# output; such a start gets one more try, a real failure fails twice.
ctest --test-dir build-windows --output-on-failure -j "$jobs" --repeat until-pass:2
