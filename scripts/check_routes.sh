#!/bin/sh
# The routes the README and doc/ give to the functions in Octave, followed
# as a user without root on a fresh account (made for the run and removed
# after it when run as root, with a fresh HOME either way), each in a
# fresh Octave, all at once:
#   the unzipped folder as the current one, native and MEX flavour;
#   from another folder, with the unzipped folder added to the path;
#   a clone's root (a copy of the sources' tracked files), after
#   scripts/octave_package.sh, which must build the package the release
#   archive is;
#   the package archive, installed per user (octave/package/test_package.m);
#   doc/batches.md's batch in the clone, after its Octave build.
# Each calls every function where it starts and from another folder
# (octave/tests/toolbox_routes.m).
#   scripts/check_routes.sh <glnxa64 zip> <package archive> <functions, comma-separated>
set -eu
cd "$(dirname "$0")/.."
zip=$1
package=$2
functions=$3
version=$(sed -n 's/^project(mexplugins VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
home=$(mktemp -d /tmp/mexplugins-routes.XXXXXX)
made_user=""
# shellcheck disable=SC2317
leave() {
  rm -rf "$home"
  if [ -n "$made_user" ]; then
    userdel "$made_user"
  fi
}
trap leave EXIT
mkdir "$home/tests" "$home/tmp" "$home/clone"
cp "$zip" "$package" "$home/"
cp octave/tests/toolbox_routes.m octave/package/test_package.m "$home/tests/"
git ls-files -z | tar --null -T - -cf - | tar xf - -C "$home/clone"
if [ "$(id -u)" -eq 0 ]; then
  # A fresh account each run, removed again at the end.
  user=mexplugins-user
  if id -u "$user" > /dev/null 2>&1; then
    userdel "$user"
  fi
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  made_user=$user
  chown -R "$user:$user" "$home"
  as_user() { setpriv --reuid="$user" --regid="$user" --init-groups "$@"; }
else
  as_user() { "$@"; }
fi
# shellcheck disable=SC2016
run() {  # log folder command...: runs the command as the user in the folder
  log=$1
  folder=$2
  shift 2
  as_user env -i HOME="$home" PATH="$PATH" LANG=C.UTF-8 TMPDIR="$home/tmp" \
    sh -c 'cd "$0" && exec "$@"' "$folder" "$@" > "$home/$log.log" 2>&1
}
octave_in() {  # log folder code: a fresh Octave, the test files on its path
  run "$1" "$2" octave-cli --no-history --no-init-file --path "$home/tests" --eval "$3"
}
for route in folder-oct folder-mex elsewhere; do
  run "unzip-$route" "$home" sh -c "mkdir $route away-$route && cd $route && cmake -E tar xf ../$(basename "$zip")"
done
octave_in folder-oct "$home/folder-oct/mexplugins" "toolbox_routes('folder', '$home/away-folder-oct', 'oct')" &
oct=$!
octave_in folder-mex "$home/folder-mex/mexplugins" "toolbox_routes('folder', '$home/away-folder-mex', 'mex')" &
mex=$!
octave_in elsewhere "$home/away-elsewhere" "toolbox_routes('elsewhere', '$home/elsewhere/mexplugins', 'oct')" &
elsewhere=$!
# doc/batches.md's batch from a clone, as it shows it (less the install of
# the parallel package, which needs root), over a folder of images.
awk '/^```sh$/ { block = ""; inside = 1; next }
     /^```$/ && inside { if (block ~ /batch_descriptors \(.photos., .output., .descriptors.\)/) printf "%s", block; inside = 0; next }
     inside && !/^apt-get / { block = block $0 "\n" }' doc/batches.md > "$home/batch.sh"
[ -s "$home/batch.sh" ] || { echo "routes: doc/batches.md shows no batch over photos/" >&2; exit 1; }
(run clone-package "$home/clone" scripts/octave_package.sh &&
  octave_in clone "$home/clone" "toolbox_routes('clone', '$home', 'oct')" &&
  run clone-batch "$home/clone" sh -c "cmake --build build-octave > /dev/null && \
    octave-cli --no-history --no-init-file --eval \"mkdir photos; for k = 1:3, \
      imwrite (uint8 (255 * rand (64, 80, 3)), sprintf ('photos/p%d.png', k)); end\" && \
    sh $home/batch.sh && ls descriptors/p1.png.mat descriptors/p2.png.mat descriptors/p3.png.mat") &
clone=$!
octave_in package "$home" "test_package('$home/$(basename "$package")', 'mexplugins', '$functions', 'user')" &
installed=$!
failed=0
for job in "folder-oct:$oct" "folder-mex:$mex" "elsewhere:$elsewhere" "clone-package clone clone-batch:$clone" \
           "package:$installed"; do
  if ! wait "${job#*:}"; then
    failed=1
  fi
  for log in ${job%:*}; do
    if [ -f "$home/$log.log" ]; then
      echo "--- route $log"
      cat "$home/$log.log"
    fi
  done
done
built=$home/clone/build-octave/mexplugins-$version.tar.gz
if [ $failed -eq 0 ] && [ "$(tar tzf "$built" | sort)" != "$(tar tzf "$package" | sort)" ]; then
  echo "routes: scripts/octave_package.sh built $built, whose files are not those of $package" >&2
  failed=1
fi
if [ $failed -ne 0 ]; then
  echo "routes: a route failed (logs above)" >&2
  exit 1
fi
echo "routes: every route works for $(as_user id -un)"
