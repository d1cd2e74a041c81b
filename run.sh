#!/usr/bin/env bash
# Builds the project and starts the viewer on its embedded sample graph.
# Without a display (no DISPLAY / WAYLAND_DISPLAY, or under CI) the viewer runs
# off-screen and writes a screenshot under build/ instead of opening a window.
# Extra arguments are passed to the viewer.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/ensure-deps.sh"
bash "$root/scripts/build.sh"

viewer="$root/build/bin/ormel-viewer"
if [[ -n "${CI:-}" || ( -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ) ]]; then
  screenshot="$root/build/screenshots/ormel-viewer.png"
  mkdir -p "$(dirname "$screenshot")"
  if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    # Qt wants a private runtime folder and warns when there is none, as under CI.
    export XDG_RUNTIME_DIR="$root/build/xdg-runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
  echo "No display: running the viewer off-screen."
  QT_QPA_PLATFORM=offscreen "$viewer" "$@" --screenshot "$screenshot"
else
  exec "$viewer" "$@"
fi
