#!/usr/bin/env bash
# Fuzzes the settings file reader with libFuzzer for MINUTES minutes (default
# 30), starting from the seed corpus; new inputs collect in build-fuzz/corpus.
# Usage: scripts/fuzz.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-30}"

scripts/deps.sh clang-14 libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTEMBRISK_FUZZ=ON >/dev/null
cmake --build build-fuzz --target settings_fuzzer

mkdir -p build-fuzz/corpus build-fuzz/findings
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build-fuzz/tests/settings_fuzzer build-fuzz/corpus tests/fuzz/corpus \
  -max_total_time=$((minutes * 60)) -max_len=16384 -timeout=10 \
  -artifact_prefix=build-fuzz/findings/ -print_final_stats=1
