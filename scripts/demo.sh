#!/bin/sh
# Installs what is missing, builds the plug-ins and runs the demo.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh base
cmake -S . -B build
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
build/examples/pack_roundtrip build
