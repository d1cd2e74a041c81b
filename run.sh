#!/usr/bin/env bash
# Builds the project and starts the viewer on its embedded sample graph, with
# the animator plug-in active. Without a display (no DISPLAY / WAYLAND_DISPLAY,
# or under CI) the viewer runs off-screen, plays the animation and records two
# seconds of it as PNG frames under build/frames/ instead of opening a window.
# Extra arguments are passed to the viewer.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/ensure-deps.sh"
bash "$root/scripts/build.sh"

viewer="$root/build/bin/ormel-viewer"
if [[ -n "${CI:-}" || ( -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ) ]]; then
  frames="$root/build/frames"
  if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    # Qt wants a private runtime folder and warns when there is none, as under CI.
    export XDG_RUNTIME_DIR="$root/build/xdg-runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
  echo "No display: running the viewer off-screen."
  QT_QPA_PLATFORM=offscreen "$viewer" "$@" --record "$frames" --frames 50
else
  exec "$viewer" --play "$@"
fi
