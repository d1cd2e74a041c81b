#!/usr/bin/env bash
# Builds the project and runs every test; exits non-zero when any fails.
#   ./test.sh             into build/
#   ./test.sh --sanitize  into build-asan/, every target built with
#                         AddressSanitizer and UndefinedBehaviorSanitizer; any
#                         report, a leak included, fails the test that made it
# ORMEL_JOBS overrides the number of parallel jobs (default: every processor).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="${ORMEL_JOBS:-$(nproc)}"

sanitize=0
for argument in "$@"; do
  case "$argument" in
    --sanitize) sanitize=1 ;;
    *)
      echo "usage: $0 [--sanitize]" >&2
      exit 2
      ;;
  esac
done

bash "$root/scripts/ensure-deps.sh"

if ((sanitize == 0)); then
  bash "$root/scripts/build.sh"
  ctest --test-dir "$root/build" --output-on-failure -j"$jobs"
  exit 0
fi

build="$root/build-asan"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  # The benchmarks measure speed, which a sanitizer build says nothing about.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_SANITIZE=ON \
    -DORMEL_BUILD_BENCHMARKS=OFF
elif ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt" ||
     ! grep -qx 'ORMEL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "error: $build was configured otherwise than with Ninja and -DORMEL_SANITIZE=ON;" \
       "remove that folder and run this command again." >&2
  exit 1
fi
cmake --build "$build" --parallel "$jobs"

# fast_unwind_on_malloc=0: Qt's libraries have no frame pointers, and only a
# full stack lets the suppressions recognise a leak inside the system's code.
# UndefinedBehaviorSanitizer's abort_on_error: its report ends the program
# with SIGABRT, which a test can catch to say what it was doing (the
# random-sequence test prints how to replay the sequence).
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
