#!/bin/sh
# The Octave package (build-octave/mexplugins-<version>.tar.gz, built here)
# in the Octave of each Debian release: 6.2 (bullseye), 7.3 (bookworm), 9.4
# (trixie) and the newest (sid). Each root, made once with debootstrap in
# build-octave-versions/<codename>/, gets a user without privileges who
# installs the package as pkg install does by default, loads it, runs
# pkg test and the demo with it, then builds the MEX flavour from the
# sources with mexplugins_build, runs mexplugins_test.m on each flavour and
# one table of calls through each flavour, which must give the same
# outcomes. Needs root (chroot) and the mirror apt
# uses, so it is not one of scripts/test.sh's stages.
#   scripts/stages/octave_versions.sh [codename...]    default: bullseye bookworm trixie sid
#   DEBIAN_MIRROR=URL scripts/stages/octave_versions.sh    takes another mirror
set -eu
cd "$(dirname "$0")/../.."
scripts/setup.sh base octave oldhost
[ $# -gt 0 ] || set -- bullseye bookworm trixie sid

if [ ! -f build-octave/CMakeCache.txt ]; then
  cmake -S . -B build-octave -DMEXPLUGINS_WERROR=ON -DMEXPLUGINS_OCTAVE=ON -DMEXPLUGINS_TESTS=OFF
fi
cmake --build build-octave --target mexplugins_octave_package
version=$(sed -n 's/^project(mexplugins VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package=mexplugins-$version.tar.gz
dir=$PWD/build-octave-versions
mkdir -p "$dir"

# Octave's development files: liboctave-dev up to Debian 11, octave-dev since.
dev_package() {
  case "$1" in buster | bullseye) echo liboctave-dev ;; *) echo octave-dev ;; esac
}

# The demo draws its picture with gnuplot, in Octave's own fonts.
demo_packages=gnuplot-nox,fonts-freefont-otf

# The roots that are missing, side by side: each takes minutes, mostly
# waiting for the mirror.
pids=""
for codename; do
  (scripts/debian_root.sh "$dir/$codename" "$codename" "octave,$(dev_package "$codename"),make,g++,$demo_packages" \
     > "$dir/$codename.debootstrap.log" 2>&1 ||
   { tail -n 20 "$dir/$codename.debootstrap.log"; echo "octave_versions: $codename: no root" >&2; exit 1; }) &
  pids="$pids $!"
done
made=1
for pid in $pids; do wait "$pid" || made=0; done
[ "$made" -eq 1 ] || exit 1

# Octave and the libraries it loads read /proc (processors, boot id).
mounted=""
trap '[ -z "$mounted" ] || umount "$mounted/proc"' EXIT

status=0
for codename; do
  root=$dir/$codename
  if ! mountpoint -q "$root/proc"; then
    mount -t proc proc "$root/proc"
    mounted=$root
  fi
  # Roots made before the demo drew its picture lack its packages. A
  # mirror's copy of unstable may carry a Release file past its date.
  chroot "$root" /bin/sh -c "dpkg -s $(echo $demo_packages | tr , ' ') > /dev/null 2>&1 ||
    { apt-get -o Acquire::Check-Valid-Until=false update -q && apt-get install -y -q --no-install-recommends $(echo $demo_packages | tr , ' '); }"
  # The package and the demo, read-only for the user; the user's home is
  # new each run, so every run installs into an empty package list.
  rm -rf "$root/mexplugins-test"
  mkdir -p "$root/mexplugins-test"
  cp "build-octave/$package" octave/tests/run_demo.m examples/region_covariance.m examples/pixel_features.m \
     examples/rectangle_sums.m "$root/mexplugins-test/"
  mkdir "$root/mexplugins-test/src"
  git ls-files -z | tar --null -T - -cf - | tar -C "$root/mexplugins-test/src" -xf -
  chroot "$root" /bin/sh -c 'id -u tester > /dev/null 2>&1 || useradd --shell /bin/sh tester
    rm -rf /home/tester && mkdir -p /home/tester && chown tester:tester /home/tester'

  start=$(date +%s)
  log=$dir/$codename.log
  if env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/home/tester PACKAGE="/mexplugins-test/$package" \
       chroot --userspec=tester:tester "$root" /bin/sh -c '
    set -eu
    cd
    octave="octave-cli --no-history --no-init-file"
    $octave --eval "printf (\"Octave %s\\n\", OCTAVE_VERSION)"
    $octave --eval "pkg install $PACKAGE; pkg load mexplugins; pkg test mexplugins"
    echo "built: $(find "$HOME" -name "*.mex" -o -name "*.oct" | sed "s|.*/||" | sort | tr "\n" " ")"
    $octave --eval "pkg load mexplugins; addpath /mexplugins-test;
                    run_demo (\"/mexplugins-test/region_covariance.m\", \"$HOME/region_covariance.png\")"
    tests=/mexplugins-test/src/octave/tests
    $octave --path $tests --path /mexplugins-test/src --eval "test_mex_build (\"$HOME/mex\", \"mex\")"
    $octave --path "$HOME/mex" --eval "source (\"/mexplugins-test/src/mexplugins_test.m\")"
    $octave --eval "pkg load mexplugins; source (\"/mexplugins-test/src/mexplugins_test.m\")"
    (ulimit -v 4000000
     $octave --path $tests --path "$HOME/mex" --eval "flavour_outcomes (\"$HOME/mex.bin\")"
     $octave --path $tests --eval "pkg load mexplugins; flavour_outcomes (\"$HOME/oct.bin\")")
    $octave --path $tests --eval "compare_flavours (\"$HOME/mex.bin\", \"$HOME/oct.bin\")"' \
       > "$log" 2>&1; then
    ran=1
  else
    ran=0
  fi
  if [ -n "$mounted" ]; then
    umount "$mounted/proc"
    mounted=""
  fi

  # pkg test ends well whatever its tests do: its summary tells.
  octave_version=$(sed -n 's/^Octave \([0-9.]*\)$/\1/p' "$log" | head -n 1)
  passed=$(sed -n 's/^ *PASS *\([0-9][0-9]*\)$/\1/p' "$log" | head -n 1)
  failed=$(sed -n 's/^ *FAIL *\([0-9][0-9]*\)$/\1/p' "$log" | head -n 1)
  built=$(sed -n 's/^built: //p' "$log")
  seconds=$(($(date +%s) - start))
  if [ "$ran" -eq 1 ] && [ "${passed:-0}" -gt 0 ] && [ "${failed:-1}" -eq 0 ]; then
    result="passed: pkg test $passed passed, 0 failed; demo passed; built $built; $(sed -n 's/^compare_flavours: //p' "$log") ($seconds s)"
  else
    tail -n 40 "$log"
    result="FAILED: pkg test ${passed:-?} passed, ${failed:-?} failed, see $log ($seconds s)"
    status=1
  fi
  echo "octave_versions: $codename, Octave ${octave_version:-?}: $result"
done
exit $status
