#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them for
# a bounded time in all, an even share each: fuzz_graphmlreader, seeded with
# tests/viewer/fixtures/ and its XML dictionary; fuzz_graphmlsave, which
# builds graphs through the API, saves and reads them back; and one per other
# format (fuzz_gexf, fuzz_gml, fuzz_dot, fuzz_pajek, fuzz_csv for edge
# tables, fuzz_json), seeded with its fixtures, which saves what it reads and
# reads that back. Exits non-zero on
# a crash, a sanitizer report, a leak, a refusal without a message, a saved
# graph that reads back otherwise, or an input that takes longer than 5 s.
# Findings go to build-fuzz/fuzz-findings/.
#   scripts/fuzz.sh [SECONDS] [libFuzzer flags...]   (default 60 s in all;
#   0 builds the targets and runs none, for running one by hand)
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
# Each other format's target and the fixtures folder that seeds it.
format_targets=(fuzz_gexf:gexf fuzz_gml:gml fuzz_dot:dot fuzz_pajek:pajek fuzz_csv:tables fuzz_json:json)
cmake --build "$build" --parallel "$jobs" --target fuzz_graphmlreader fuzz_graphmlsave "${format_targets[@]%%:*}"
if ((seconds == 0)); then
  echo "The fuzz targets are built in $build/bin; none was run (a time of 0 s)."
  exit 0
fi

# The corpora grow from run to run; the fixtures are read, never written.
findings="$build/fuzz-findings"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-corpus-save" "$findings"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The time is shared evenly: the GraphML reader, the save, each other format.
# libFuzzer reads a time of 0 as no limit: every target gets at least a second.
share=$((seconds / (2 + ${#format_targets[@]})))
if ((share < 1)); then
  share=1
fi
reader_seconds=$share
save_seconds=$((seconds - share * (1 + ${#format_targets[@]})))
if ((save_seconds < 1)); then
  save_seconds=1
fi
status=0
"$build/bin/fuzz_graphmlreader" -max_total_time="$reader_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=8192 -dict="$root/tests/fuzz/graphml.dict" -artifact_prefix="$findings/reader-" \
  -print_final_stats=1 "$@" "$build/fuzz-corpus" "$root/tests/viewer/fixtures" || status=1
"$build/bin/fuzz_graphmlsave" -max_total_time="$save_seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$findings/save-" -print_final_stats=1 "$@" \
  "$build/fuzz-corpus-save" || status=1
# Each other format's reader, seeded with its own fixtures and, where it has
# one, its dictionary; the round trip is inside.
for entry in "${format_targets[@]}"; do
  target="${entry%%:*}"
  fixtures="${entry#*:}"
  format="${target#fuzz_}"
  dict=()
  if [[ -f "$root/tests/fuzz/$format.dict" ]]; then
    dict=(-dict="$root/tests/fuzz/$format.dict")
  fi
  mkdir -p "$build/fuzz-corpus-$format"
  "$build/bin/$target" -max_total_time="$share" -timeout=5 -rss_limit_mb=2048 -max_len=8192 "${dict[@]}" \
    -artifact_prefix="$findings/$format-" -print_final_stats=1 "$@" \
    "$build/fuzz-corpus-$format" "$root/tests/viewer/fixtures/$fixtures" || status=1
done
exit "$status"
