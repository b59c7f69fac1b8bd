#!/bin/sh
# The busy-machine table of bench/README.md: a full-HD summed-area plane in
# tiles against the calling thread alone, quiet, beside 30 busy threads,
# and so on 2 CPUs and on 1 (taskset), then callers at once from 1 to every
# CPU. Busy threads run SETTLE seconds before the calls, so that they are
# all running when the calls begin.
#   bench/busy_machine.sh BUILD_DIR [REPEATS [SETTLE]]
# BUILD_DIR is a build with -DMEXPLUGINS_BENCH=ON.
set -eu
program=$1/bench/busy_machine_bench
repeat=${2:-3}
settle=${3:-2}
echo "load before: $(cat /proc/loadavg)"
"$program" latency --repeat "$repeat"
"$program" latency --busy 30 --settle "$settle" --repeat "$repeat"
taskset -c 0,1 "$program" latency --busy 30 --settle "$settle" --repeat "$repeat"
taskset -c 0 "$program" latency --busy 30 --settle "$settle" --repeat "$repeat"
"$program" throughput --repeat "$repeat"
cpus=$(nproc)
"$program" throughput --callers "$cpus" --settle "$settle" --repeat 2
echo "load after: $(cat /proc/loadavg)"
