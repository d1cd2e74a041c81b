#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them for
# a bounded time in all, a third each: fuzz_graphmlreader, seeded with
# tests/viewer/fixtures/ and its XML dictionary, fuzz_graphmlsave, which
# builds graphs through the API, saves and reads them back, and fuzz_gexf,
# seeded with tests/viewer/fixtures/gexf/, which saves what the GEXF reader
# reads as GraphML and as GEXF and reads it back. Exits non-zero on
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
cmake --build "$build" --parallel "$jobs" --target fuzz_graphmlreader fuzz_graphmlsave fuzz_gexf

# The corpora grow from run to run; the fixtures are read, never written.
findings="$build/fuzz-findings"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-corpus-save" "$build/fuzz-corpus-gexf" "$findings"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
reader_seconds=$((seconds / 3))
gexf_seconds=$((seconds / 3))
save_seconds=$((seconds - reader_seconds - gexf_seconds))
status=0
"$build/bin/fuzz_graphmlreader" -max_total_time="$reader_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=8192 -dict="$root/tests/fuzz/graphml.dict" -artifact_prefix="$findings/reader-" \
  -print_final_stats=1 "$@" "$build/fuzz-corpus" "$root/tests/viewer/fixtures" || status=1
"$build/bin/fuzz_graphmlsave" -max_total_time="$save_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$findings/save-" -print_final_stats=1 "$@" \
  "$build/fuzz-corpus-save" || status=1
# The GEXF reader, seeded with its fixtures: read, saved as GraphML and as
# GEXF, read again.
"$build/bin/fuzz_gexf" -max_total_time="$gexf_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=8192 -dict="$root/tests/fuzz/gexf.dict" -artifact_prefix="$findings/gexf-" \
  -print_final_stats=1 "$@" "$build/fuzz-corpus-gexf" "$root/tests/viewer/fixtures/gexf" || status=1
exit "$status"
