#!/bin/sh
# A Slurm job array of batch_descriptors: each task computes one shard of
# the images of PHOTOS into DESCRIPTORS, folders every node sees.
#   sbatch descriptors_job.sh PHOTOS DESCRIPTORS
# The shards are the array's tasks, as many as --array gives, here or on
# the sbatch line (0-15 as well as 1-16); each task takes the images of
# its shard whose files are not in DESCRIPTORS yet, so the same array
# submitted again finishes what a failed task left. Octave finds the
# functions in the folders MEXPLUGINS_PATH names (separated by colons:
# the compiled functions' folder and examples/), or else in the
# installed package. collect_descriptors (PHOTOS, DESCRIPTORS) reads
# the results back, or names the images without one.
#SBATCH --array=1-16
#SBATCH --cpus-per-task=4
set -eu
if [ $# -ne 2 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch [--array=1-16] descriptors_job.sh PHOTOS DESCRIPTORS" >&2
  exit 2
fi
# The task's shard, 1 to the array's size, whatever its first index and
# step; a list of indices, which leaves gaps, would lose images.
step=${SLURM_ARRAY_TASK_STEP:-1}
shards=$SLURM_ARRAY_TASK_COUNT
shard=$(((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) / step + 1))
if [ $(((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN) / step + 1)) -ne "$shards" ] ||
   [ $(((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) % step)) -ne 0 ]; then
  echo "descriptors_job.sh: --array must be one range (1-16, 0-15, 1-31:2), not a list" >&2
  exit 2
fi
if [ -n "${MEXPLUGINS_PATH:-}" ]; then
  functions="addpath (getenv ('MEXPLUGINS_PATH'));"
else
  functions="pkg load mexplugins; addpath (fullfile (pkg ('list', 'mexplugins'){1}.dir, 'examples'));"
fi
# One imread thread per process (its OpenMP threads would spin), and no
# history file, whose missing folder on a new account ends Octave with
# an error message.
export OMP_NUM_THREADS=1 PHOTOS="$1" DESCRIPTORS="$2"
exec octave-cli --no-history --eval "$functions batch_descriptors (getenv ('PHOTOS'), \
'shard', [$shard $shards], 'output', getenv ('DESCRIPTORS'), 'processes', ${SLURM_CPUS_PER_TASK:-1});"
