#!/bin/sh
# The Linux plug-ins of build/ (the linux stage's) in hosts built on an older
# system: a Debian 11 root (glibc 2.31, GCC 10 and its C++ runtime), made once
# with debootstrap in build-oldhost/, builds the stand-in host and the whole
# suite with its own compiler and GoogleTest and runs them against the
# plug-ins built here. Needs root (chroot) and the mirror apt uses, so it is
# not one of scripts/test.sh's stages.
#   OLDHOST_MIRROR=URL scripts/stages/oldhost.sh    takes another mirror (as DEBIAN_MIRROR does)
set -eu
cd "$(dirname "$0")/../.."
. scripts/stages/needs_build.sh
scripts/setup.sh base oldhost
jobs=$(nproc 2>/dev/null || echo 2)
needs_build oldhost build scripts/stages/linux.sh
cmake --build build -j "$jobs"

root=$PWD/build-oldhost/bullseye
DEBIAN_MIRROR=${OLDHOST_MIRROR:-${DEBIAN_MIRROR:-}} scripts/debian_root.sh "$root" bullseye g++,libc6-dev,make,cmake,libgtest-dev

# The tests read the process's threads and files from /proc.
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT

# The sources as they are now, built with Debian 11's CMake, 3.18.
rm -rf "$root/src" "$root/plugins"
mkdir -p "$root/src" "$root/plugins"
tar --exclude='./build*' --exclude=./.git -cf - . | tar -C "$root/src" -xf -
cp build/*.mexa64 build/*.m "$root/plugins/"

# The build's own test abi would check the plug-ins built in the root; the
# check runs on the ones under test instead, with Debian 11's tools. The
# tests that build trees of their own are the linux stage's.
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root JOBS="$jobs" chroot "$root" /bin/sh -c '
  set -eu
  echo "oldhost: $(. /etc/os-release && echo "$PRETTY_NAME"), $(ldd --version | head -n 1)," \
       "$(g++ --version | head -n 1), libstdc++6 $(dpkg-query -W -f="\${Version}" libstdc++6)," \
       "GoogleTest $(dpkg-query -W -f="\${Version}" libgtest-dev)"
  cmake -S /src -B /build -DMEXPLUGINS_WERROR=ON
  cmake --build /build -j "$JOBS"
  sh /src/tests/check_abi.sh --baseline /plugins/*.mexa64
  cd /build
  MEXPLUGINS_PLUGIN_DIR=/plugins ctest --output-on-failure -j "$JOBS" -E "^(abi|scratch_plugin|add_subdirectory)\$" --no-tests=error'
