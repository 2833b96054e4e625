#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole
# test suite through CTest.
# Usage: scripts/test.sh [--sanitize | --tsan]
#   --sanitize  build in build-sanitize/ with AddressSanitizer (leak checking
#               on) and UndefinedBehaviorSanitizer, and run the suite there
#   --tsan      build in build-tsan/ with ThreadSanitizer and run the suite,
#               plus a planted race between two of our threads that it
#               must report (tests/tsan.supp says what is suppressed)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-test
sanitize=OFF
tsan=OFF
for arg in "$@"; do
  case "$arg" in
    --sanitize) build=build-sanitize; sanitize=ON ;;
    --tsan) build=build-tsan; tsan=ON ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

# The end-to-end test drives the program in Xvfb with these.
scripts/deps.sh xdotool imagemagick python3

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTEMBRISK_WERROR=ON -DTEMBRISK_SANITIZE="$sanitize" -DTEMBRISK_TSAN="$tsan" >/dev/null
cmake --build "$build"

if [ "$sanitize" = ON ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi
if [ "$tsan" = ON ]; then
  # die_after_fork=0: tests start programs (QProcess) while threads of ours
  # run; the child only executes the program, but ThreadSanitizer would end
  # it for starting its own thread there. Races are reported as before.
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1:die_after_fork=0"
  # Qt's event loop then runs without GLib, whose allocator and locks are not
  # instrumented: memory that GLib hands from one thread to another, ordered
  # by its own futexes, was reported as a race. Our code is checked the same.
  export QT_NO_GLIB=1
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# Whatever a test starts keeps its caches (thumbnails) and settings here, not
# in the user's home. (Each test program also makes folders of its own.)
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export XDG_CACHE_HOME="$test_home/cache" XDG_CONFIG_HOME="$test_home/config"
cd "$build"
exclude=()
if [ "$tsan" = ON ]; then
  # Debian's X11 stack (libX11, libxcb, GLib) is not instrumented and takes and
  # releases its locks across library boundaries, which ThreadSanitizer
  # misreads with or without suppressions. The end-to-end test in Xvfb runs
  # in the other two passes; every other test runs here.
  exclude=(-E '^end_to_end_x11$')
fi
ctest --output-on-failure "${exclude[@]}"
