#!/usr/bin/env bash
# Builds the GraphML reader's libFuzzer target with clang into build-fuzz/ and
# runs it for a bounded time, seeded with tests/viewer/fixtures/ and its XML
# dictionary; exits non-zero on a crash, a sanitizer report, a leak, a refusal
# without a message, a saved graph that reads back otherwise, or an input
# that takes longer than 5 s. Findings go to build-fuzz/fuzz-findings/.
#   scripts/fuzz.sh [SECONDS] [libFuzzer flags...]   (default 60 s)
# for example: scripts/fuzz.sh 3600 -workers=4 -jobs=4
# ORMEL_JOBS overrides the number of parallel build jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ORMEL_JOBS:-$(nproc)}"
seconds="${1:-60}"
if (($# > 0)); then
  shift
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [SECONDS] [libFuzzer flags...]" >&2
  exit 2
fi

bash "$root/scripts/ensure-deps.sh" fuzz

build="$root/build-fuzz"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORMEL_FUZZ=ON -DORMEL_BUILD_TESTS=OFF -DORMEL_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --parallel "$jobs" --target fuzz_graphmlreader

# The corpus grows from run to run; the fixtures are read, never written.
corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
exec "$build/bin/fuzz_graphmlreader" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=8192 -dict="$root/tests/fuzz/graphml.dict" -artifact_prefix="$findings/" \
  -print_final_stats=1 "$@" "$corpus" "$root/tests/viewer/fixtures"
