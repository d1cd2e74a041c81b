#!/usr/bin/env bash
# Configures (once) and builds the project into build/ with Ninja, RelWithDebInfo;
# arguments go to `cmake --build` (for example --target NAME).
# ORMEL_BUILD_DIR overrides the build folder.
# ORMEL_JOBS overrides the number of parallel jobs (default: every processor).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORMEL_BUILD_DIR:-$root/build}"
jobs="${ORMEL_JOBS:-$(nproc)}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
elif ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  echo "error: $build was configured with another generator than Ninja;" \
       "remove that folder and run this command again." >&2
  exit 1
fi

cmake --build "$build" --parallel "$jobs" "$@"
