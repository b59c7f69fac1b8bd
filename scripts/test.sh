#!/bin/sh
# Installs what is missing, builds everything with warnings as errors and
# runs every test: one stage per platform or tool, each its own script.
set -eu
cd "$(dirname "$0")/.."
for stage in linux windows release sanitizers octave cluster fuzz; do
  echo "=== stage: $stage"
  start=$(date +%s)
  scripts/stages/$stage.sh
  echo "=== stage $stage passed in $(($(date +%s) - start)) s"
done
echo "=== all stages passed"
