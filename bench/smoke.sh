#!/bin/sh
# A benchmark program's smoke run, for CTest:
#   bench/smoke.sh SUMMARY PROGRAM [ARGS...]
# runs PROGRAM ARGS... and fails when it fails, when a benchmark reports an
# error, or when no line of its output matches SUMMARY (an extended regular
# expression for a line that its summary prints only from measured times).
set -u
summary=$1
shift
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -ne 0 ]; then
  echo "smoke: $1 ended with status $status" >&2
  exit 1
fi
if printf '%s\n' "$out" | grep -q 'ERROR OCCURRED'; then
  echo "smoke: a benchmark of $1 reported an error" >&2
  exit 1
fi
if ! printf '%s\n' "$out" | grep -Eq "$summary"; then
  echo "smoke: the summary of $1 is empty: no line matches '$summary'" >&2
  exit 1
fi
