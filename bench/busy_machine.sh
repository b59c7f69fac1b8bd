#!/bin/sh
# The busy-machine tables of bench/README.md: summed-area planes in tiles
# and stacks a worker per plane against the calling thread alone, quiet,
# beside 30 busy threads, and so on 2 CPUs and on 1 (taskset), then callers
# at once from 1 to every CPU; on four CPUs (MASK) quiet against every other
# CPU busy in one run, and with those four busy too; and under a CPU quota
# of one CPU with every CPU in the mask, where a cgroup can be made. Busy
# threads run SETTLE seconds before the calls, so that they are all running
# when the calls begin.
#   bench/busy_machine.sh BUILD_DIR [REPEATS [SETTLE]]
# BUILD_DIR is a build with -DMEXPLUGINS_BENCH=ON; MASK (default 0-3) is a
# CPU list for taskset.
set -eu
program=$1/bench/busy_machine_bench
repeat=${2:-3}
settle=${3:-2}
mask=${MASK:-0-3}
shapes=4000x6000,1080x1920,1080x1920x3
echo "load before: $(cat /proc/loadavg); uptime: $(uptime)"
"$program" latency --repeat "$repeat"
"$program" latency --busy 30 --settle "$settle" --repeat "$repeat"
taskset -c 0,1 "$program" latency --busy 30 --settle "$settle" --repeat "$repeat"
taskset -c 0 "$program" latency --busy 30 --settle "$settle" --repeat "$repeat"
taskset -c "$mask" "$program" latency --shapes "$shapes" --pinned outside --against-quiet --settle "$settle" \
        --repeat "$repeat"
taskset -c "$mask" "$program" latency --shapes "$shapes" --pinned everywhere --settle "$settle" --repeat "$repeat"

# A quota of one CPU: a cgroup of its own (v2, or v1's cpu controller),
# which needs root; the program runs in it, and the cgroup goes after.
quota_dir=
if [ -w /sys/fs/cgroup/cgroup.subtree_control ] && grep -qw cpu /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
  quota_dir=/sys/fs/cgroup/busy-machine-$$
  mkdir "$quota_dir" && echo "100000 100000" >"$quota_dir/cpu.max" || quota_dir=
elif [ -w /sys/fs/cgroup/cpu ]; then
  quota_dir=/sys/fs/cgroup/cpu/busy-machine-$$
  mkdir "$quota_dir" && echo 100000 >"$quota_dir/cpu.cfs_period_us" &&
    echo 100000 >"$quota_dir/cpu.cfs_quota_us" || quota_dir=
fi
if [ -n "$quota_dir" ]; then
  echo "a quota of one CPU: $quota_dir"
  sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' quota "$quota_dir" \
     "$program" latency --shapes "$shapes" --repeat "$repeat" || true
  rmdir "$quota_dir"
else
  echo "a quota of one CPU: no cgroup can be made here (root and a cpu controller are needed)"
fi

"$program" throughput --repeat "$repeat"
cpus=$(nproc)
"$program" throughput --callers "$cpus" --settle "$settle" --repeat 2
echo "load after: $(cat /proc/loadavg); uptime: $(uptime)"
