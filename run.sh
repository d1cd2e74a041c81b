#!/usr/bin/env bash
# Builds the viewer and the plug-ins (only those: ./test.sh builds the rest)
# and starts the viewer on its embedded sample graph, the animator playing.
# Arguments go to the viewer unchanged. Without a display (no DISPLAY /
# WAYLAND_DISPLAY, or under CI) the viewer runs off-screen; when the arguments
# ask for no output of their own (--screenshot, --record, --export, --save),
# it then records two seconds of the animation as PNG frames under
# build/frames/ instead of opening a window, and says where they are.
# ORMEL_BUILD_DIR builds into another folder than build/; ORMEL_VIEWER runs
# another program in place of the viewer, without building (the tests of this
# script use it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${ORMEL_BUILD_DIR:-$root/build}"
viewer="${ORMEL_VIEWER:-}"
if [[ -z "$viewer" ]]; then
  bash "$root/scripts/ensure-deps.sh"
  bash "$root/scripts/build.sh" --target ormel-viewer nodesandedgesanimatorinteractor
  viewer="$build/bin/ormel-viewer"
fi

# True when the arguments choose what the viewer writes, or ask it something
# (--help, --version) that it answers without drawing.
gives_output() {
  local argument
  for argument in "$@"; do
    case "$argument" in
      --screenshot | --screenshot=* | --record | --record=* | --export | --export=* | \
        --save | --save=* | -h | --help | --help-all | -v | --version)
        return 0
        ;;
    esac
  done
  return 1
}

if [[ -z "${CI:-}" && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
  exec "$viewer" --play "$@"
fi

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  # Qt wants a private runtime folder and warns when there is none, as under CI.
  export XDG_RUNTIME_DIR="$build/xdg-runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
export QT_QPA_PLATFORM=offscreen
if gives_output "$@"; then
  echo "No display: running the viewer off-screen."
  exec "$viewer" "$@"
fi
frames="$build/frames"
# The viewer prints where the frames went; --frames of the user's own counts.
count=(--frames 50)
for argument in "$@"; do
  [[ "$argument" == --frames || "$argument" == --frames=* ]] && count=()
done
echo "No display: running the viewer off-screen and recording the animation into $frames/."
exec "$viewer" "$@" --record "$frames" "${count[@]}"
