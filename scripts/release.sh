#!/bin/sh
# Builds the release archives into dist/:
#   mexplugins-<version>-glnxa64.zip   the Linux toolbox folder
#   mexplugins-<version>-win64.zip     the Windows toolbox folder (MinGW-w64 cross build)
#   mexplugins-<version>.tar.gz        the Octave package
# Each zip holds the folder mexplugins/ as `cmake --install` lays it out.
# The version is the project's, in CMakeLists.txt; builds go to build-release/.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh base windows octave
jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^project(mexplugins VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "release: no project version in CMakeLists.txt" >&2
  exit 1
fi
out=build-release
common="-DCMAKE_BUILD_TYPE=Release -DMEXPLUGINS_WERROR=ON -DMEXPLUGINS_TESTS=OFF"

# shellcheck disable=SC2086
cmake -S . -B $out/glnxa64 $common
cmake --build $out/glnxa64 --target mexplugins_toolbox -j "$jobs"
# shellcheck disable=SC2086
cmake -S . -B $out/win64 $common -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
cmake --build $out/win64 --target mexplugins_toolbox -j "$jobs"
# shellcheck disable=SC2086
cmake -S . -B $out/octave $common -DMEXPLUGINS_OCTAVE=ON
cmake --build $out/octave --target mexplugins_octave_package -j "$jobs"

rm -rf dist
mkdir -p dist
for platform in glnxa64 win64; do
  stage=$out/stage-$platform
  rm -rf "$stage"
  cmake --install $out/$platform --prefix "$stage"
  archive=$PWD/dist/mexplugins-$version-$platform.zip
  (cd "$stage" && cmake -E tar cf "$archive" --format=zip mexplugins)
done
cp "$out/octave/mexplugins-$version.tar.gz" dist/
echo "release $version:"
ls -l dist
