#!/usr/bin/env bash
# Builds and runs the benchmarks, then plots them.
#   ./bench.sh         results in build/bench/: results.json (Google Benchmark's
#                      JSON, every repetition and the aggregates), results.md
#                      (the table of medians) and performance.png (the plot)
#   ./bench.sh --docs  the same, and the plot copied to docs/performance.png
# Exits non-zero when a build or run fails, or when a figure misses its target.
# Extra Google Benchmark flags can be given in ORMEL_BENCH_FLAGS, for example
# ORMEL_BENCH_FLAGS=--benchmark_filter=MetricStep.
# ORMEL_JOBS overrides the number of parallel build jobs (default: every processor);
# ORMEL_BUILD_DIR the build folder (default: build/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${ORMEL_BUILD_DIR:-$root/build}"
jobs="${ORMEL_JOBS:-$(nproc)}"

docs=0
for argument in "$@"; do
  case "$argument" in
    --docs) docs=1 ;;
    *)
      echo "usage: $0 [--docs]" >&2
      exit 2
      ;;
  esac
done

bash "$root/scripts/ensure-deps.sh" plot

# A folder configured with the benchmarks switched off gets them back.
if [[ -f "$build/CMakeCache.txt" ]] && grep -qx 'ORMEL_BUILD_BENCHMARKS:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DORMEL_BUILD_BENCHMARKS=ON
fi
# The same configuration as run.sh and test.sh; only the benchmark program is built.
ORMEL_BUILD_DIR="$build" ORMEL_JOBS="$jobs" bash "$root/scripts/build.sh" --target ormel-bench
if ! grep -qE '^CMAKE_BUILD_TYPE:STRING=(RelWithDebInfo|Release)$' "$build/CMakeCache.txt"; then
  echo "warning: $build is not an optimised build: the figures will not be representative." >&2
fi

out="$build/bench"
mkdir -p "$out"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  # Qt wants a private runtime folder and warns when there is none, as under CI.
  export XDG_RUNTIME_DIR="$build/xdg-runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

# Five repetitions of every case: the table and the targets use their medians.
# The console shows the aggregates; the JSON file holds every run as well.
# shellcheck disable=SC2086  # ORMEL_BENCH_FLAGS is a list of flags
QT_QPA_PLATFORM=offscreen "$build/bin/ormel-bench" \
  --benchmark_repetitions=5 \
  --benchmark_display_aggregates_only=true \
  --benchmark_out_format=json \
  --benchmark_out="$out/results.json" \
  ${ORMEL_BENCH_FLAGS:-}

# Debian's Python, which python3-matplotlib belongs to, even when another
# python3 comes first in PATH.
python=python3
if [[ -x /usr/bin/python3 ]]; then
  python=/usr/bin/python3
fi
status=0
"$python" "$root/bench/plot_results.py" "$out/results.json" "$out/performance.png" "$out/results.md" || status=$?
if ((status == 2)); then
  exit 2
fi
if ((docs == 1)); then
  cp "$out/performance.png" "$root/docs/performance.png"
  echo "docs/performance.png updated"
fi
exit "$status"
