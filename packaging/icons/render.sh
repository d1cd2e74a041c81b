#!/usr/bin/env bash
# Redraws the committed PNG icons from the SVG one, at the sizes the hicolor
# theme is given: run after changing org.ormel.Viewer.svg.
# Needs rsvg-convert (Debian: librsvg2-bin, in `scripts/ensure-deps.sh package`).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 48 128 256; do
  rsvg-convert --width "$size" --height "$size" org.ormel.Viewer.svg --output "org.ormel.Viewer-$size.png"
done
