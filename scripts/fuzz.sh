#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them for
# a bounded time in all: fuzz_graphmlreader, seeded with tests/viewer/fixtures/
# and its XML dictionary, and fuzz_graphmlsave, which builds graphs through
# the API, saves and reads them back, a third each; fuzz_csv and fuzz_json,
# the table and JSON readers seeded with their fixtures (each with the round
# trip through a GraphML save), a sixth each. Exits non-zero on
# a crash, a sanitizer report, a leak, a refusal without a message, a saved
# graph that reads back otherwise, or an input that takes longer than 5 s.
# Findings go to build-fuzz/fuzz-findings/.
#   scripts/fuzz.sh [SECONDS] [libFuzzer flags...]   (default 60 s in all)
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
cmake --build "$build" --parallel "$jobs" --target fuzz_graphmlreader fuzz_graphmlsave fuzz_csv \
  fuzz_json

# The corpora grow from run to run; the fixtures are read, never written.
findings="$build/fuzz-findings"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-corpus-save" "$build/fuzz-corpus-csv" "$build/fuzz-corpus-json" \
  "$findings"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
reader_seconds=$((seconds / 3))
csv_seconds=$((seconds / 6))
json_seconds=$((seconds / 6))
save_seconds=$((seconds - reader_seconds - csv_seconds - json_seconds))
status=0
"$build/bin/fuzz_graphmlreader" -max_total_time="$reader_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=8192 -dict="$root/tests/fuzz/graphml.dict" -artifact_prefix="$findings/reader-" \
  -print_final_stats=1 "$@" "$build/fuzz-corpus" "$root/tests/viewer/fixtures" || status=1
"$build/bin/fuzz_graphmlsave" -max_total_time="$save_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$findings/save-" -print_final_stats=1 "$@" \
  "$build/fuzz-corpus-save" || status=1
"$build/bin/fuzz_csv" -max_total_time="$csv_seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$findings/csv-" -print_final_stats=1 "$@" "$build/fuzz-corpus-csv" \
  "$root/tests/viewer/fixtures/tables" || status=1
"$build/bin/fuzz_json" -max_total_time="$json_seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$findings/json-" -print_final_stats=1 "$@" "$build/fuzz-corpus-json" \
  "$root/tests/viewer/fixtures/json" || status=1
exit "$status"
