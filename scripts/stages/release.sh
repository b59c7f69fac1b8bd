#!/bin/sh
# The release archives as a user gets them: scripts/release.sh writes them,
# then each is unpacked and checked. The two toolbox folders must hold each
# function's plug-in and help file, Contents.m, LICENSE, NEWS, README.md,
# the test mexplugins_test.m, the examples and the sources with
# mexplugins_build.m, and nothing else (scripts/check_toolbox.sh); every
# file the texts of an archive name must be in it
# (scripts/check_references.sh); the Linux folder's own sources must build
# with its mexplugins_build in Octave and pass their tests; every route of
# the README and doc/ to the functions in Octave (the unzipped folder, in it
# and from elsewhere, in both flavours; a clone, with
# scripts/octave_package.sh; the package, per user) must work for a user
# without root on a fresh account (scripts/check_routes.sh); the plug-ins go
# through the stand-in host suite of the linux and windows stages' builds
# (build/, build-windows/; the Windows ones under Wine), their exports are
# checked, and fixed inputs through both must give the same bytes. The
# Octave package is also installed and tested into separate fresh prefixes.
set -eu
cd "$(dirname "$0")/../.."
. scripts/stages/needs_build.sh
needs_build release build scripts/stages/linux.sh
needs_build release build-windows scripts/stages/windows.sh
scripts/release.sh
jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^project(mexplugins VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
check=$PWD/build-release/check
rm -rf "$check"
mkdir -p "$check"

unpack() {  # platform -> folder of the unpacked toolbox
  mkdir -p "$check/$1"
  (cd "$check/$1" && cmake -E tar xf "$OLDPWD/dist/mexplugins-$version-$1.zip")
  echo "$check/$1/mexplugins"
}

# The functions are the ones Contents.m lists.
linux=$(unpack glnxa64)
windows=$(unpack win64)
functions=$(scripts/check_toolbox.sh "$linux" .mexa64)
echo "release: $linux: $functions"
windows_functions=$(scripts/check_toolbox.sh "$windows" .mexw64)
echo "release: $windows: $windows_functions"
if [ "$functions" != "$windows_functions" ]; then
  echo "release: the two archives list different functions" >&2
  exit 1
fi

echo "--- every file the archives' texts name is in them"
mkdir -p "$check/octave"
(cd "$check/octave" && cmake -E tar xf "$OLDPWD/dist/mexplugins-$version.tar.gz")
for folder in "$linux" "$windows" "$check/octave/mexplugins-$version"; do
  scripts/check_references.sh "$folder"
done

echo "--- glnxa64: mexplugins_build from the archive alone, in Octave"
# From a folder of neither the tree nor the archive: the current folder
# comes first, and the tree's root holds a mexplugins_build.m too.
tests=$PWD/octave/tests
(cd "$check" && octave-cli --no-history --no-init-file --path "$tests" --path "$linux" \
  --eval "test_mex_build('$check/mexplugins_build', 'oct')")

echo "--- the documents' routes in Octave, as a user without root on a fresh account"
# shellcheck disable=SC2086
scripts/check_routes.sh "$PWD/dist/mexplugins-$version-glnxa64.zip" "$PWD/dist/mexplugins-$version.tar.gz" \
  "$(echo $functions | tr ' ' ',')"

# The suite's own checks of the build folders' plug-in files are replaced by
# the same checks on the unpacked ones, the Linux ones against the portable
# baseline; the tests that build trees of their own ran in the linux stage.
skip='^(abi|outputs_here|outputs_linux|same_bits_as_linux|scratch_plugin|add_subdirectory)$'
echo "--- glnxa64: stand-in host suite"
MEXPLUGINS_PLUGIN_DIR=$linux ctest --test-dir build --output-on-failure -j "$jobs" -E "$skip"
# shellcheck disable=SC2086
tests/check_abi.sh --baseline "$linux"/*.mexa64

echo "--- win64: stand-in host suite under Wine"
trap 'build-windows/wine-run --stop' EXIT
# A Wine program's rare empty start gets one more try, as in the windows stage.
MEXPLUGINS_PLUGIN_DIR=$windows ctest --test-dir build-windows --output-on-failure -j "$jobs" -E "$skip" \
  --repeat until-pass:2
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' build-windows/CMakeCache.txt)
# shellcheck disable=SC2086
sh tests/check_abi_windows.sh "$objdump" frame/link/libmx.def frame/link/libmex.def \
  build-windows/bin/libmx.dll build-windows/bin/libmex.dll "$windows"/*.mexw64

echo "--- the same bytes from both archives"
# shellcheck disable=SC2086
MEXPLUGINS_PLUGIN_DIR=$linux build/tests/plugin_dump "$check/outputs-glnxa64.txt" $functions
# shellcheck disable=SC2086
MEXPLUGINS_PLUGIN_DIR=$windows build-windows/wine-run build-windows/bin/plugin_dump.exe \
  "$check/outputs-win64.txt" $functions
diff -u "$check/outputs-glnxa64.txt" "$check/outputs-win64.txt"
echo "release: outputs of both archives agree ($(wc -l <"$check/outputs-glnxa64.txt") lines)"

# The per-user layout ran as a user without root among the routes.
echo "--- Octave package, split layout"
# shellcheck disable=SC2086
octave-cli --no-history --no-init-file --path "$PWD/octave/package" \
  --eval "test_package('$PWD/dist/mexplugins-$version.tar.gz', 'mexplugins', '$(echo $functions | tr ' ' ',')', 'split')"
