#!/usr/bin/env bash
# Builds the project and runs every test; exits non-zero when any fails.
# ORMEL_JOBS overrides the number of parallel jobs (default: every processor).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/ensure-deps.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j"${ORMEL_JOBS:-$(nproc)}"
