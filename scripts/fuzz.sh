#!/usr/bin/env bash
# Fuzzes the settings file reader or the image decoder with libFuzzer for
# MINUTES minutes (default 30), starting from its seed corpus; new inputs
# collect in build-fuzz/corpus-TARGET; a finding ends the run and is kept in
# build-fuzz/findings-TARGET (each becomes a fixture and a fix).
# Usage: scripts/fuzz.sh settings|decoder [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
minutes="${2:-30}"
case "$target" in
  settings) seeds=tests/fuzz/corpus; max_len=4096 ;;
  decoder) seeds=tests/fuzz/decoder-corpus; max_len=65536 ;;
  *) echo "usage: scripts/fuzz.sh settings|decoder [MINUTES]" >&2; exit 2 ;;
esac

scripts/deps.sh clang-14 libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTEMBRISK_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "${target}_fuzzer"

corpus="build-fuzz/corpus-$target"
findings="build-fuzz/findings-$target"
mkdir -p "$corpus" "$findings"
# A small quarantine and short allocation stacks keep AddressSanitizer's
# bookkeeping from costing more than the code under test; both only shorten
# what a report shows, not what is detected.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=16:malloc_context_size=8"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The same leaks inside libraries are left aside as in the sanitizer pass.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# The image budget allows 1 GB of pixels; ASan's shadow comes on top.
# close_fd_mask=2 silences what the image libraries print on stderr;
# libFuzzer and the sanitizers still report on a copy of it.
build-fuzz/tests/"${target}_fuzzer" "$corpus" "$seeds" \
  -max_total_time=$((minutes * 60)) -max_len="$max_len" -timeout=10 \
  -rss_limit_mb=4096 -malloc_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1 -close_fd_mask=2
