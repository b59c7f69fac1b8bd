#!/bin/sh
# The batch on a real Slurm cluster, started here from Debian's packages:
# munged, slurmctld and slurmd run as processes of this stage, with their own
# key, socket, ports, spool and state in a temporary folder, no systemd,
# and each is stopped by its PID when the stage ends, failed or not. Two
# shapes: one node on the loopback address, and three nodes, each slurmd in
# a network namespace of its own on a bridge the stage makes, with private
# addresses inside those namespaces only (where namespaces are refused,
# three slurmd on the loopback address, a port each). A fresh account
# without root submits the job script that doc/batches.md shows
# (examples/descriptors_job.sh, taken from the document) over a folder of
# generated images, as the document says, and every image's result, read
# back with collect_descriptors, must be the bits of one plain process. A
# result with one bit changed must fail the check, a task cancelled before
# it runs must make collect_descriptors name its images, and the same
# array submitted again must finish the batch; an array of listed indices
# must be refused by its tasks. A third shape, one node of every CPU that
# binds tasks to their CPUs: a 4-CPU task beside a job that keeps the
# other CPUs busy must get its threads.
#   scripts/stages/cluster.sh             the checks (about a minute)
#   scripts/stages/cluster.sh --measure   images per second on one node and
#                                         on three, and the scheduler's cost
#                                         per task (bench/README.md)
# CLUSTER_LOOPBACK=1 makes the three nodes those of the fallback.
set -eu
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ]; then
  echo "cluster: run as root: the stage makes an account and network namespaces, and starts Slurm's daemons" >&2
  exit 1
fi
scripts/setup.sh base octave cluster
measure=0
[ "${1:-}" != "--measure" ] || measure=1
repo=$PWD

# The Octave build of the octave stage, made here when missing.
if [ ! -f build-octave/CMakeCache.txt ]; then
  cmake -S . -B build-octave -DMEXPLUGINS_WERROR=ON -DMEXPLUGINS_OCTAVE=ON -DMEXPLUGINS_TESTS=OFF
fi
cmake --build build-octave -j "$(nproc 2>/dev/null || echo 2)"
oct=$(sed -n 's/^MEXPLUGINS_OCTAVE_OCT_DIR:INTERNAL=//p' build-octave/CMakeCache.txt)

tmp=$(mktemp -d /tmp/mexplugins-cluster.XXXXXX)
chmod 755 "$tmp"  # the account's home and munged's socket are inside
tag=mxp$$
user=mexbatch$$
pids=""
namespaces=""

# A job's step daemon can outlive its slurmd and slurmctld, retrying its
# report to them: ours are those that log into our folder.
end_step_daemons() {
  for pid in $(pgrep -x slurmstepd); do
    if ls -l "/proc/$pid/fd" 2> /dev/null | grep -q "$tmp/"; then
      kill -9 "$pid" 2> /dev/null || true
    fi
  done
}

# end_daemons PID...: asks each to end, gives each 10 s, then kills it;
# then the step daemons they leave.
end_daemons() {
  for pid in "$@"; do
    kill "$pid" 2> /dev/null || true
  done
  for pid in "$@"; do
    for _ in $(seq 100); do
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2> /dev/null || true
  done
  end_step_daemons
}

stop_all() {
  status=$?
  set +e  # every step of the clean-up runs, whatever one of them returns
  # shellcheck disable=SC2086
  end_daemons $pids
  for ns in $namespaces; do
    ip netns delete "$ns" 2>/dev/null || true
  done
  if id "$user" > /dev/null 2>&1; then
    # A job's process that left its process group outlives scancel.
    pkill -KILL -u "$user" 2>/dev/null && sleep 0.2
    userdel "$user" 2>/dev/null || echo "cluster: the account $user is left: it has processes" >&2
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "cluster: $*" >&2
  for log in "$tmp"/log/*.log "$tmp"/home/*.out; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}

started() {  # name: records the last background process's PID
  pids="$pids $!"
  echo "cluster: $1 started, pid $!"
}

# The account: a home in the temporary folder, no password, no root.
useradd --home-dir "$tmp/home" --create-home --shell /bin/sh --user-group "$user"
home=$tmp/home
chmod 755 "$home"
as_user() {  # runs a command as the account, from its home, in the namespace of the clients
  # shellcheck disable=SC2086
  $client_net runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin SLURM_CONF="$tmp/slurm.conf" sh -c "cd \"\$HOME\" && $1"
}

# munged: its own key and socket; the socket's folder must be 0755.
mkdir -p "$tmp/munge" "$tmp/log" "$tmp/state"
chmod 700 "$tmp/munge"
dd if=/dev/urandom of="$tmp/munge/key" bs=1024 count=1 2> /dev/null
chmod 400 "$tmp/munge/key"
mkdir -m 755 "$tmp/socket"
munged -F --key-file="$tmp/munge/key" --socket="$tmp/socket/munge" --pid-file="$tmp/munge/pid" \
  --seed-file="$tmp/munge/seed" --log-file="$tmp/log/munged.log" > /dev/null 2>&1 &
started munged
for _ in $(seq 50); do
  [ -S "$tmp/socket/munge" ] && break
  sleep 0.1
done
[ -S "$tmp/socket/munge" ] || fail "munged made no socket"

# Ports that nothing listens on.
port=$((20000 + $$ % 20000))
while ss -Htan | awk '{print $4}' | grep -qE ":($port|$((port + 1))|$((port + 2))|$((port + 3)))\$"; do
  port=$((port + 4))
done

cpus=4  # per node, as the job script asks for each task
controller_addr=127.0.0.1
client_net=""

# slurm.conf for the nodes of the shape: "name address port" lines on stdin.
# task/none: with task/affinity, nodes that share a host would all pin
# their tasks to its first CPUs; the busy node alone binds its tasks.
node_cpus=$cpus
task_plugin=task/none
write_conf() {
  cat > "$tmp/slurm.conf" <<EOF
ClusterName=mexplugins
SlurmctldHost=$(hostname -s)($controller_addr)
SlurmctldPort=$port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/socket/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool/%n
SlurmctldPidFile=$tmp/state/slurmctld.pid
SlurmdPidFile=$tmp/spool/%n/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd-%n.log
MailProg=/bin/true
ProctrackType=proctrack/pgid
TaskPlugin=$task_plugin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
EOF
  while read -r name addr nodeport; do
    mkdir -p "$tmp/spool/$name"
    echo "NodeName=$name NodeAddr=$addr Port=$nodeport CPUs=$node_cpus State=UNKNOWN" >> "$tmp/slurm.conf"
  done
  echo "PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP" >> "$tmp/slurm.conf"
  chmod 644 "$tmp/slurm.conf"
}

# Three namespaces for the nodes and one for the controller, whose bridge
# joins them; the clients run in the controller's namespace too.
make_namespaces() {
  ctl=${tag}c
  [ -z "${CLUSTER_LOOPBACK:-}" ] || return 1
  ip netns add "$ctl" 2> /dev/null || return 1
  namespaces="$ctl"
  ip -n "$ctl" link set lo up &&
  ip -n "$ctl" link add br0 type bridge &&
  ip -n "$ctl" addr add 10.29.0.1/24 dev br0 &&
  ip -n "$ctl" link set br0 up || return 1
  for i in 1 2 3; do
    ns=$tag$i
    ip netns add "$ns" || return 1
    namespaces="$namespaces $ns"
    ip link add "${tag}h$i" netns "$ctl" type veth peer name eth0 netns "$ns" &&
    ip -n "$ctl" link set "${tag}h$i" master br0 up &&
    ip -n "$ns" link set lo up &&
    ip -n "$ns" addr add "10.29.0.1$i/24" dev eth0 &&
    ip -n "$ns" link set eth0 up || return 1
  done
}

# start_cluster shape: one (a node on the loopback address) or three.
start_cluster() {
  rm -rf "$tmp/state" "$tmp/spool" "$tmp"/log/slurm*.log
  mkdir -p "$tmp/state" "$tmp/spool"
  node_net=""
  node_cpus=$cpus
  task_plugin=task/none
  if [ "$1" = one ] || [ "$1" = busy ]; then
    controller_addr=127.0.0.1
    client_net=""
    if [ "$1" = busy ]; then
      node_cpus=$(nproc)
      task_plugin=task/affinity
    fi
    echo "n1 127.0.0.1 $((port + 1))" | write_conf
  elif make_namespaces; then
    controller_addr=10.29.0.1
    client_net="nsenter --net=/run/netns/${tag}c"
    node_net="nsenter --net=/run/netns/$tag"
    printf 'n%d 10.29.0.1%d %d\n' 1 1 $((port + 1)) 2 2 $((port + 1)) 3 3 $((port + 1)) | write_conf
  else
    echo "cluster: no network namespaces here: three slurmd on the loopback address, a port each"
    for ns in $namespaces; do ip netns delete "$ns" 2>/dev/null || true; done
    namespaces=""
    controller_addr=127.0.0.1
    client_net=""
    printf 'n%d 127.0.0.1 %d\n' 1 $((port + 1)) 2 $((port + 2)) 3 $((port + 3)) | write_conf
  fi
  # nsenter without --fork runs the daemon itself: $! is its PID.
  # ip netns exec would remount /sys, where slurmd then misses its cgroups.
  $client_net slurmctld -D -f "$tmp/slurm.conf" > /dev/null 2>&1 &
  started slurmctld
  controller=$!
  nodes=""
  for name in $(sed -n 's/^NodeName=\([^ ]*\).*/\1/p' "$tmp/slurm.conf"); do
    net=""
    [ -z "$node_net" ] || net="$node_net${name#n}"
    $net slurmd -D -f "$tmp/slurm.conf" -N "$name" > /dev/null 2>&1 &
    started "slurmd $name"
    nodes="$nodes $!"
  done
  count=$(echo $nodes | wc -w)
  for _ in $(seq 100); do
    idle=$(as_user "sinfo -h -N -t idle -o %N" 2> /dev/null | wc -l)
    [ "$idle" -ne "$count" ] || return 0
    sleep 0.2
  done
  fail "the $1-node cluster has $idle of $count nodes idle"
}

stop_cluster() {
  as_user "scancel -u $user" 2> /dev/null || true
  # shellcheck disable=SC2086
  end_daemons $nodes $controller
  for ns in $namespaces; do ip netns delete "$ns"; done
  namespaces=""
}

# wait_array job: until every task has ended; prints "state count" lines.
wait_array() {
  for _ in $(seq 1200); do
    states=$(as_user "scontrol -o show job $1" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
    if ! echo "$states" | grep -qE '^(PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUED|RESIZING)$'; then
      echo "$states" | sort | uniq -c | awk '{print $2, $1}'
      return 0
    fi
    sleep 0.1
  done
  fail "job $1 did not end in 120 s"
}

now() { date +%s.%N; }
seconds() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }
ratio() { awk "BEGIN { printf \"%.${3:-1}f\", $1 / $2 }"; }

# The account's copy of what a node needs: the compiled functions, the
# examples and the job script, which is the one the document shows.
mkdir -p "$home/mexplugins/examples"
cp "$oct"/*.oct "$home/mexplugins/"
cp examples/*.m "$home/mexplugins/examples/"
awk '/^```sh$/ { block = ""; inside = 1; next }
     /^```$/ && inside { if (block ~ /^#!\/bin\/sh\n# A Slurm job array/) printf "%s", block; inside = 0; next }
     inside { block = block $0 "\n" }' doc/batches.md > "$home/descriptors_job.sh"
cmp -s "$home/descriptors_job.sh" examples/descriptors_job.sh ||
  fail "doc/batches.md does not show examples/descriptors_job.sh as it is"
cp octave/tests/array_results.m "$home/"
chown -R "$user:" "$home"
functions="MEXPLUGINS_PATH=\$HOME/mexplugins:\$HOME/mexplugins/examples"
octave_user() { as_user "OMP_NUM_THREADS=1 octave-cli --no-history --path mexplugins --path mexplugins/examples --eval \"$1\""; }

# submit "sbatch options" output: the job script over photos/ into the
# folder output; prints the job's number.
submit() {
  as_user "mkdir -p $2 && $functions sbatch --parsable --output=$2-%a.out $1 descriptors_job.sh photos $2" |
    cut -d';' -f1
}

# run_array shape "sbatch options" output: submits, waits, checks that
# every task completed, and prints the seconds from submission to the end.
run_array() {
  start=$(now)
  job=$(submit "$2" "$3")
  ended=$(wait_array "$job")
  end=$(now)
  echo "$ended" | grep -qvE '^COMPLETED ' && fail "$1 nodes, sbatch $2: tasks ended $(echo $ended)"
  grep -l 'error' "$home/$3"-*.out > /dev/null 2>&1 && fail "$1 nodes: a task printed an error"
  seconds "$start" "$end"
}

# The checks of each shape's array: every image's result the bits of one
# plain process's (octave/tests/array_results.m).
check_results() {
  octave_user "array_results ('check', 'photos', '$1', 'reference.mat')" || fail "$2: the results differ"
}

# A task of 4 CPUs on a node of every CPU here, bound to its CPUs, beside
# another job whose busy loops, two per CPU, fill every other CPU: from
# its second large call on (the first has no earlier reading of its
# CPUs), each call starts a thread for each of the task's other CPUs.
# tests/threads_started, of the linux stage's build, counts them.
busy_node_threads() {
  all=$(nproc)
  if [ "$all" -le "$cpus" ]; then
    echo "cluster: $all CPUs leave none beside a task of $cpus: the threads check is skipped"
    return 0
  fi
  if [ ! -x build/tests/threads_started ]; then
    cmake -S . -B build -DMEXPLUGINS_WERROR=ON > /dev/null
    cmake --build build -j "$all" --target mexplugins_threads_started mexplugins_summed_area_stack > /dev/null
  fi
  mkdir -p "$home/probe"
  cp build/tests/threads_started build/standin/libmx.so build/standin/libmex.so \
     build/summed_area_stack.mexa64 "$home/probe/"
  chown -R "$user:" "$home/probe"
  start_cluster busy
  others=$((all - cpus))
  busy=$(as_user "sbatch --parsable --output=/dev/null --time=3 --cpus-per-task=$others \
    --wrap 'for i in \$(seq $((2 * others))); do timeout --foreground 120 sh -c \"while :; do :; done\" & done; wait'" |
    cut -d';' -f1)
  for _ in $(seq 100); do
    [ "$(as_user "squeue -h -j $busy -o %T")" != RUNNING ] || break
    sleep 0.1
  done
  [ "$(as_user "squeue -h -j $busy -o %T")" = RUNNING ] || fail "the busy job did not start"
  probe=$(as_user "sbatch --parsable --output=probe.out --cpus-per-task=$cpus --wrap \
    'grep Cpus_allowed_list /proc/self/status; LD_LIBRARY_PATH=\$HOME/probe MEXPLUGINS_PLUGIN_DIR=\$HOME/probe probe/threads_started 4000 6000 1 4'" |
    cut -d';' -f1)
  ended=$(wait_array "$probe")
  # The busy job ends wholly, its step reported, before the cluster stops.
  as_user "scancel $busy"
  wait_array "$busy" > /dev/null
  sed 's/^/cluster: busy node: /' "$home/probe.out"
  [ "$ended" = "COMPLETED 1" ] || fail "the task beside the busy job: ended $(echo $ended)"
  mask=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' "$home/probe.out")
  [ "$(echo "$mask" | tr ',' '\n' | awk -F- '{ n += NF == 2 ? $2 - $1 + 1 : 1 } END { print n }')" = "$cpus" ] ||
    fail "the task beside the busy job runs on CPUs $mask, not on $cpus of its own"
  # Each call from the second on starts threads, and one of them all 3 (a
  # moment's other work on the task's CPUs may take one).
  started=$(sed -n 's/.*call [2-9]: \([0-9]*\) worker threads started/\1/p' "$home/probe.out")
  [ "$(echo "$started" | wc -l)" -eq 3 ] && ! echo "$started" | grep -qx 0 && echo "$started" | grep -qx 3 ||
    fail "beside the busy job, the calls of a task of $cpus CPUs after the first started $(echo $started) threads, not 3"
  echo "cluster: a task of $cpus CPUs beside a busy job: its calls after the first start their threads"
  stop_cluster
}

if [ "$measure" -eq 0 ]; then
  images=32 size=96x128
else
  images=96 size=480x640
fi
echo "--- $images generated images of $size, and one plain process's results"
octave_user "array_results ('images', 'photos', $images, [$(echo $size | tr x ' ')])" || fail "the images"
start=$(now)
octave_user "array_results ('reference', 'photos', 'reference.mat')" || fail "the reference"
t=$(seconds "$start" "$(now)")
[ "$measure" -eq 0 ] || echo "cluster: one process, no scheduler: $images images in $t s: $(ratio "$images" "$t") images/s"
if [ "$measure" -ne 0 ]; then
  start=$(now)
  octave_user "batch_descriptors ('photos', 'processes', $cpus);" > /dev/null
  t=$(seconds "$start" "$(now)")
  echo "cluster: $cpus processes, no scheduler: $images images in $t s: $(ratio "$images" "$t") images/s"
fi

if [ "$measure" -eq 0 ]; then
  echo "--- one node on 127.0.0.1: the array 0-7, counted from 0"
  start_cluster one
  run_array 1 "--array=0-7" one > /dev/null
  check_results one "one node"
  echo "cluster: one node: all $images images, the bits of one process"
  stop_cluster

  echo "--- one node of every CPU: a task of $cpus CPUs beside a job that keeps the others busy"
  busy_node_threads

  echo "--- three nodes: the job script's own array"
  start_cluster three
  run_array 3 "" three > /dev/null
  check_results three "three nodes"
  echo "cluster: three nodes: all $images images, the bits of one process"
  as_user "cp -r three altered"
  octave_user "array_results ('alter', 'altered')" || fail "altering a result"
  if octave_user "array_results ('check', 'photos', 'altered', 'reference.mat')" 2> /dev/null; then
    fail "the check passed with one bit of a result changed"
  fi
  echo "cluster: one bit changed in a result fails the check"

  echo "--- a lost task: collect_descriptors names its images; the same array again finishes"
  job=$(submit "--array=1-4 --hold" lost)
  as_user "scancel ${job}_3 && scontrol release $job"
  ended=$(wait_array "$job")
  # The cancelled task may be gone from the list already.
  [ "$(echo "$ended" | grep -v '^CANCELLED ')" = "COMPLETED 3" ] ||
    fail "a task cancelled before it ran: tasks ended $(echo $ended)"
  # The 3rd of 4 shards: images 3, 7, 11, ... in name order.
  octave_user "array_results ('lost', 'photos', 'lost', 3, 4)" || fail "collect_descriptors missed the lost shard"
  if octave_user "array_results ('check', 'photos', 'lost', 'reference.mat')" 2> /dev/null; then
    fail "the check passed with a shard lost"
  fi
  rm -f "$home"/lost-*.out
  # A list of indices, whose gaps would lose images, is refused by every task.
  job=$(submit "--array=1,2,5" listed)
  ended=$(wait_array "$job")
  [ "$ended" = "FAILED 3" ] || fail "the array 1,2,5: tasks ended $(echo $ended)"
  [ "$(grep -l 'must be one range' "$home"/listed-*.out | wc -l)" -eq 3 ] ||
    fail "the array 1,2,5: not every task said why it refused"
  echo "cluster: the array 1,2,5: refused by each of its tasks"
  run_array 3 "--array=1-4" lost > /dev/null
  grep -h 'not computed again' "$home"/lost-*.out | sed 's/^/cluster: /'
  [ "$(grep -l 'not computed again' "$home"/lost-*.out | wc -l)" -eq 3 ] ||
    fail "the array again: not 3 tasks that skipped their shard's files"
  check_results lost "the array again"
  echo "cluster: the array again: all $images images, the bits of one process"
  stop_cluster
  echo "cluster: all checks passed"
else
  for shape in one three; do
    start_cluster $shape
    count=$(echo $nodes | wc -w)
    for tasks in 16 "$count"; do
      for r in 1 2; do
        as_user "rm -rf out-$shape out-$shape-*.out"
        t=$(run_array "$count" "--array=1-$tasks" "out-$shape")
        check_results "out-$shape" "$shape"
        echo "cluster: $count nodes, $tasks tasks: $images images in $t s: $(ratio "$images" "$t") images/s"
      done
    done
    if [ "$shape" = one ]; then
      # Empty tasks that take a whole node each, so one after another.
      printf '#!/bin/sh\n#SBATCH --cpus-per-task=%d\ntrue\n' "$cpus" > "$home/empty.sh"
      chown "$user:" "$home/empty.sh"
      start=$(now)
      job=$(as_user "sbatch --parsable --output=/dev/null --array=1-16 empty.sh" | cut -d';' -f1)
      wait_array "$job" > /dev/null
      t=$(seconds "$start" "$(now)")
      echo "cluster: 16 empty tasks one after another: $t s, $(ratio "$t" 16 2) s per task"
    fi
    stop_cluster
  done
fi
