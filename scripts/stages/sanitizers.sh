#!/bin/sh
# The host-level suite once under AddressSanitizer and UndefinedBehavior-
# Sanitizer (every target: stand-in host, plug-in files, tests), and the
# threaded plug-ins' tests once under ThreadSanitizer. Any report fails.
set -eu
cd "$(dirname "$0")/../.."
scripts/setup.sh base
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build-asan -DMEXPLUGINS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMEXPLUGINS_SANITIZE="address;undefined"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build-tsan -DMEXPLUGINS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMEXPLUGINS_SANITIZE=thread
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded --no-tests=error
