#!/usr/bin/env bash
# Builds the project and runs the whole test suite.
#   scripts/test.sh             build/ : every test (unit and end-to-end)
#   scripts/test.sh --sanitize  build-asan/ : the unit tests under address and
#                               undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON -DVM_BUILD_ASSETS=OFF -DVM_BUILD_BENCH=OFF
  cmake --build build-asan -j "$jobs" --target vm_tests vm_rules_tests vm_rules_only
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir build-asan -L unit --output-on-failure -j "$jobs"
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
  ctest --test-dir build --output-on-failure -j "$jobs"
fi
