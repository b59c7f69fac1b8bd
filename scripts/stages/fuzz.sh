#!/bin/sh
# Each gateway's libFuzzer harness for a bounded time, from the seeds in
# fuzz/corpus/<plug-in>, and the threaded harness (fuzz_threaded, seeds in
# fuzz/corpus/threaded), whose calls reach the fan-out's threads. A crash, a
# sanitizer report, a call that ends other than documented or an output
# other than the row-order reference's fails; the input is kept in
# build-fuzz/crashes/. The threaded harness must have reached each of its
# paths: tiles computed, thread starts asked for by every threaded path.
# The threaded harness runs three times as long (90 s by default): a
# one-ulp error planted in the last cell of a plane's last tile took it 1 to
# 31 s to find (CONTRIBUTING.md).
#   FUZZ_SECONDS=600 scripts/stages/fuzz.sh    runs each one longer
set -eu
cd "$(dirname "$0")/../.."
scripts/setup.sh base fuzz
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${FUZZ_SECONDS:-30}

cmake -S . -B build-fuzz -DMEXPLUGINS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DMEXPLUGINS_FUZZ=ON -DMEXPLUGINS_TESTS=OFF
cmake --build build-fuzz -j "$jobs"

# Shows why a harness's run in log $2 failed, then fails.
failed() {
  grep -E "ERROR|SUMMARY|^$1:|^call:|^  class" "$2" || true
  tail -n 40 "$2"
  exit 1
}

mkdir -p build-fuzz/crashes
for harness in build-fuzz/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name=${harness##*/fuzz_}
  # New inputs go to the build folder; the seeds in the repository stay as
  # they are. Seeds named threads_* reach the thread path, at a second
  # or more a run in this build: they run once here, and mutating them would
  # take up most of the timed run, so it starts from the others.
  mkdir -p "build-fuzz/corpus/$name"
  rm -rf "build-fuzz/seeds/$name"
  mkdir -p "build-fuzz/seeds/$name"
  set --
  for seed in fuzz/corpus/"$name"/*; do
    [ -f "$seed" ] || continue
    case ${seed##*/} in
      threads_*) set -- "$@" "$seed" ;;
      *) cp "$seed" "build-fuzz/seeds/$name/" ;;
    esac
  done
  if [ $# -gt 0 ]; then
    echo "--- $name: the seeds large enough for threads"
    "$harness" -timeout=30 -rss_limit_mb=2048 -artifact_prefix="build-fuzz/crashes/$name-" "$@" \
               2>"build-fuzz/$name-threads.log" || failed "$name" "build-fuzz/$name-threads.log"
  fi
  run_for=$seconds
  [ "$name" = threaded ] && run_for=$((seconds * 3))
  echo "--- $name: ${run_for}s"
  "$harness" -max_total_time="$run_for" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
             -artifact_prefix="build-fuzz/crashes/$name-" "build-fuzz/corpus/$name" "build-fuzz/seeds/$name" \
             2>"build-fuzz/$name.log" || failed "$name" "build-fuzz/$name.log"
  grep -E '^stat::(number_of_executed_units|new_units_added)' "build-fuzz/$name.log"
done

# The threaded harness's count of the calls on each path, printed at its
# exit: "threaded path <name>: N calls, T tiles, A thread starts asked, R refused".
grep -E '^threaded path ' build-fuzz/threaded.log || true
count() {  # path, field: calls, tiles or thread starts asked
  grep -F "threaded path $1: " build-fuzz/threaded.log |
    sed -n "s/.*: \([0-9]*\) calls, \([0-9]*\) tiles, \([0-9]*\) thread starts asked.*/\\$2/p"
}
for check in "tiled:2" "tiled:3" "a worker per plane (2-3):3" "planes dealt out (4-5):3" \
             "channel_products split:3" "tiles on forced threads:2"; do
  path=${check%:*}
  field=${check##*:}
  value=$(count "$path" "$field")
  if [ -z "$value" ] || [ "$value" -eq 0 ]; then
    echo "fuzz: the threaded harness did not reach the path '$path' (its count $field: ${value:-none})" >&2
    exit 1
  fi
done
echo "fuzz: the threaded harness reached every path"
