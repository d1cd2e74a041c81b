#!/usr/bin/env bash
# Makes sure the Debian packages that building and testing need are installed.
# As root it installs the missing ones; otherwise it prints the command to run
# and fails, since nothing can be built without them.
#   ensure-deps.sh        what building and testing need
#   ensure-deps.sh plot   that, and what bench.sh's plot needs
#   ensure-deps.sh fuzz   that, and what fuzz.sh needs (clang and its libFuzzer)
#   ensure-deps.sh package  that, and what package.sh needs: CPack's DEB
#                           generator's dpkg-shlibdeps and file, lintian, the
#                           desktop entry's and AppStream data's validators,
#                           shared-mime-info, help2man for the manual page,
#                           rsvg-convert to redraw the icons
set -euo pipefail

packages=(
  cmake
  ninja-build
  g++
  qtbase5-dev
  qtbase5-dev-tools
  libbenchmark-dev
  libgtest-dev
  pkg-config
  # The viewer lays out graphs without positions with igraph; the layout
  # comparison in bench/ also runs Graphviz's sfdp.
  libigraph-dev
  libgraphviz-dev
  # Video export (and its tests' decoding) through FFmpeg's libraries.
  libavcodec-dev
  libavfilter-dev
  libavformat-dev
  libavutil-dev
  libswscale-dev
  # The viewer sizes nodes by their nearest neighbours, found with
  # nanoflann's k-d tree (headers only).
  libnanoflann-dev
  # The GraphML reader inflates gzip-compressed files.
  zlib1g-dev
  # The JSON graph reader (node-link JSON, Cytoscape's .cyjs) parses with simdjson.
  libsimdjson-dev
  # The off-screen platform draws text (the viewer's status bar) and warns
  # when it finds no font at all.
  fonts-dejavu-core
  # The GraphML round-trip test reads the fixtures and the viewer's saves with
  # the tools that wrote them.
  python3-networkx
  python3-igraph
  # NetworkX reads DOT files through pygraphviz in the text formats' round trip.
  python3-pygraphviz
  # The Python module ormel (python/): built with pybind11 against Debian's
  # interpreter, tested with pytest; its example notebook runs under
  # jupyter nbconvert with the Python kernel.
  pybind11-dev
  python3-dev
  python3-pytest
  jupyter-nbconvert
  python3-ipykernel
  # The GPU renderer's tests draw with OpenGL on an X server of their own
  # (xvfb-run, which needs xauth), on Mesa's software renderer.
  xvfb
  xauth
  libgl1-mesa-dri
)

for group in "$@"; do
  case "$group" in
    plot) packages+=(python3-matplotlib) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    package)
      packages+=(dpkg-dev file lintian desktop-file-utils appstream shared-mime-info help2man
                 librsvg2-bin)
      ;;
    *)
      echo "error: unknown package group '$group' (known: plot, fuzz, package)" >&2
      exit 2
      ;;
  esac
done

if ! command -v dpkg >/dev/null 2>&1; then
  echo "error: dpkg not found; this project's scripts expect a Debian system." >&2
  echo "Install by other means: ${packages[*]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  # A removed package can leave a status entry ("deinstall ok config-files"),
  # so only "install ok installed" counts.
  if ! dpkg -s "$package" 2>/dev/null | grep -qx 'Status: install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

install_command=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ "$(id -u)" -ne 0 ]]; then
  {
    echo "error: missing Debian packages: ${missing[*]}"
    echo "Install them as root, then run this command again:"
    echo "  sudo apt-get update && sudo env DEBIAN_FRONTEND=noninteractive ${install_command[*]}"
  } >&2
  exit 1
fi

echo "Installing missing Debian packages: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive "${install_command[@]}"
