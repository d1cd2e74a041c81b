#!/usr/bin/env bash
# Builds the Debian packages from the normal build (build/) with CPack, checks
# them with lintian, installs them, runs what they installed, and removes them
# again.
#   scripts/package.sh          all of that
#   scripts/package.sh --keep   leave the packages installed
# ORMEL_BUILD_DIR overrides the build folder, ORMEL_JOBS the parallel jobs.
# The packages are left in <build>/packages.
#
# The build is configured for the prefix /usr while the packages are made
# (that is where GNUInstallDirs gives Debian's multiarch library folder), and
# set back to its own prefix afterwards.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORMEL_BUILD_DIR:-$root/build}"
jobs="${ORMEL_JOBS:-$(nproc)}"
output="$build/packages"
# The packages that a build can make, the viewer's first: what depends on it
# is removed before it.
known_packages=(ormel-viewer libormel-dev python3-ormel)
# The lintian warnings that the packages are known to have, each explained in
# the README ("Install the package").
known_warnings=(maintscript-calls-ldconfig package-name-doesnt-match-sonames)

keep=0
for argument in "$@"; do
  case "$argument" in
    --keep) keep=1 ;;
    *)
      echo "usage: $0 [--keep]" >&2
      exit 2
      ;;
  esac
done

say() { echo "package.sh: $*"; }
fail() {
  echo "package.sh: error: $*" >&2
  exit 1
}

if [[ "$(id -u)" -ne 0 ]]; then
  fail "installing the packages for the trial needs root (dpkg -i); run it as root"
fi

installed_packages() {
  local package
  for package in "${known_packages[@]}"; do
    if dpkg-query -W -f '${Status}\n' "$package" 2>/dev/null | grep -qv '^unknown ok not-installed$\|^deinstall ok config-files$'; then
      echo "$package"
    fi
  done
}
already="$(installed_packages | tr '\n' ' ')"
already="${already% }"
if [[ -n "$already" ]]; then
  fail "already installed on this machine: $already (from an earlier trial, or someone else's);" \
       "remove them first (dpkg --purge $already) so that this trial does not replace them"
fi

bash "$root/scripts/ensure-deps.sh" package

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  ORMEL_BUILD_DIR="$build" ORMEL_JOBS="$jobs" bash "$root/scripts/build.sh"
fi
if grep -qx 'ORMEL_SANITIZE:BOOL=ON\|ORMEL_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  fail "$build is a sanitizer or fuzz build; the packages are made from the normal build (build/)"
fi
own_prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
[[ -n "$own_prefix" ]] || fail "$build/CMakeCache.txt names no CMAKE_INSTALL_PREFIX"

scratch="$(mktemp -d /tmp/ormel-package.XXXXXX)"
installed=()

remove_installed() {
  local index
  # Those that depend on the viewer's package go first.
  for ((index = ${#installed[@]} - 1; index >= 0; index--)); do
    if ! dpkg_locked --purge "${installed[index]}" >"$scratch/purge.log" 2>&1; then
      cat "$scratch/purge.log" >&2
      echo "package.sh: error: could not remove ${installed[index]}: remove it with dpkg --purge ${installed[index]}" >&2
    fi
  done
  installed=()
}

finish() {
  local status=$?
  if ((keep == 0)) && ((${#installed[@]} > 0)); then
    say "removing the packages again: ${installed[*]}"
    remove_installed
  fi
  if [[ "$own_prefix" != /usr ]]; then
    cmake -DCMAKE_INSTALL_PREFIX="$own_prefix" "$build" >"$scratch/reconfigure.log" 2>&1 ||
      { cat "$scratch/reconfigure.log" >&2; echo "package.sh: error: could not set $build back to the prefix $own_prefix" >&2; status=1; }
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT

# dpkg with its arguments, waiting up to two minutes while another dpkg or
# apt run holds the lock on this shared machine.
dpkg_locked() {
  local attempt
  for ((attempt = 0; attempt < 24; attempt++)); do
    if dpkg "$@" 2>"$scratch/dpkg.err"; then
      return 0
    fi
    if ! grep -q 'is locked\|was locked' "$scratch/dpkg.err"; then
      cat "$scratch/dpkg.err" >&2
      return 1
    fi
    sleep 5
  done
  cat "$scratch/dpkg.err" >&2
  return 1
}

say "configuring $build for /usr and building"
cmake -DCMAKE_INSTALL_PREFIX=/usr "$build" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "configuring $build for /usr failed"; }
grep -q '^ORMEL_HELP2MAN:FILEPATH=/' "$build/CMakeCache.txt" ||
  fail "the build found no help2man, so the package would have no manual page"
cmake --build "$build" --parallel "$jobs" || fail "building $build failed"

say "making the packages in $output"
rm -rf "$output"
(cd "$build" && cpack -G DEB -B "$output") || fail "cpack could not make the packages (its messages above)"
shopt -s nullglob
debs=("$output"/*.deb)
shopt -u nullglob
((${#debs[@]} > 0)) || fail "cpack made no package in $output"
have_package() { compgen -G "$output/${1}_*.deb" >/dev/null; }
for package in ormel-viewer libormel-dev; do
  have_package "$package" || fail "cpack made no $package package"
done

# The viewer's package as a desktop's software centre reads it: the
# AppStream data beside the desktop entry it names, and the icon at each size.
tree="$scratch/ormel-viewer-tree"
dpkg-deb -x "$output"/ormel-viewer_*.deb "$tree" || fail "dpkg-deb could not unpack the ormel-viewer package"
appstreamcli validate-tree --no-net "$tree" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "the ormel-viewer package's AppStream data does not validate with its tree"; }
for icon in scalable/apps/org.ormel.Viewer.svg 48x48/apps/org.ormel.Viewer.png \
            128x128/apps/org.ormel.Viewer.png 256x256/apps/org.ormel.Viewer.png; do
  [[ -s "$tree/usr/share/icons/hicolor/$icon" ]] || fail "the ormel-viewer package has no icon $icon"
done

say "checking the packages with lintian"
# Errors fail; warnings are printed, and named when they are not among the
# known ones.
lintian_log="$scratch/lintian.log"
if ! lintian --fail-on error "${debs[@]}" >"$lintian_log" 2>&1; then
  grep -v '^running with root privileges' "$lintian_log" >&2 || true
  fail "lintian found errors in the packages (the E: lines above)"
fi
grep -v '^running with root privileges' "$lintian_log" || true
while read -r _ _ tag _; do
  known=0
  for warning in "${known_warnings[@]}"; do
    [[ "$tag" == "$warning" ]] && known=1
  done
  if ((known == 0)); then
    say "note: lintian warning $tag is not among those the README explains"
  fi
done < <(grep '^W: ' "$lintian_log")

say "installing the packages"
ordered=()
ordered_debs=()
for package in "${known_packages[@]}"; do
  if have_package "$package"; then
    ordered+=("$package")
    ordered_debs+=("$output/${package}_"*.deb)
  fi
done
if ! dpkg_locked -i "${ordered_debs[@]}"; then
  # Whatever dpkg unpacked before it stopped goes again.
  installed=("${ordered[@]}")
  fail "dpkg -i could not install the packages (its messages above)"
fi
installed=("${ordered[@]}")

viewer=/usr/bin/ormel-viewer
[[ -x "$viewer" ]] || fail "the package installed no $viewer"
version="$(cd "$scratch" && "$viewer" --version 2>&1)" || fail "$viewer --version failed: $version"
expected_version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[[ "$version" == "ormel-viewer $expected_version" ]] ||
  fail "$viewer --version printed '$version', not 'ormel-viewer $expected_version'"
say "$viewer --version: $version"

# The embedded sample, exported off-screen by the installed viewer with the
# installed plug-in and textures.
gif="$scratch/sample.gif"
if ! (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
        XDG_RUNTIME_DIR="$scratch" HOME="$scratch" \
        "$viewer" --export "$gif" --seconds 1 --size 320x240 >"$scratch/export.log" 2>&1); then
  cat "$scratch/export.log" >&2
  fail "the installed viewer could not export the sample to $gif"
fi
[[ "$(head -c 6 "$gif" 2>/dev/null)" == GIF89a ]] || fail "the installed viewer's export $gif is not a GIF"
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
grep -q "Loaded 1 plug-in library from /usr/$libdir/ormel/plugins" "$scratch/export.log" ||
  { cat "$scratch/export.log" >&2; fail "the installed viewer did not load the installed animator plug-in"; }
say "the installed viewer exported the sample: $(stat -c %s "$gif") bytes of GIF"

# What the desktop's triggers made of the desktop entry, the MIME types and
# the manual page.
grep -qx 'application/graphml+xml' /usr/share/mime/types ||
  fail "the MIME database knows no application/graphml+xml after installing /usr/share/mime/packages/ormel-viewer.xml"
grep -q '^application/graphml+xml=.*org\.ormel\.Viewer\.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not offer org.ormel.Viewer.desktop for GraphML files"
[[ -f /usr/share/man/man1/ormel-viewer.1.gz ]] || fail "the package installed no manual page"
say "the desktop knows the viewer for GraphML files; man ormel-viewer has its page"

# The development package: the outside example plug-in builds against it,
# found in /usr only.
if ! { cmake -S "$root/examples/external-plugin" -B "$scratch/example" -G Ninja \
         -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF &&
       cmake --build "$scratch/example"; } >"$scratch/example.log" 2>&1; then
  cat "$scratch/example.log" >&2
  fail "the example plug-in did not build against the installed libormel-dev"
fi
found="$(sed -n 's/^Ormel_DIR:PATH=//p' "$scratch/example/CMakeCache.txt")"
[[ "$found" == "/usr/$libdir/cmake/Ormel" ]] ||
  fail "the example plug-in found the Ormel package in $found, not in /usr/$libdir/cmake/Ormel"
(cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
   "$scratch/example/check-plugin" "$scratch/example/libfitondoubleclickinteractor.so" >"$scratch/check.log" 2>&1) ||
  { cat "$scratch/check.log" >&2; fail "the example plug-in built against libormel-dev does not register"; }
say "the example plug-in builds against the installed libormel-dev and registers"

# Debian's own python3, which the package is for, whatever python3 comes
# first on the path.
if [[ " ${installed[*]} " == *" python3-ormel "* ]]; then
  [[ -x /usr/bin/python3 ]] || fail "python3-ormel is installed but /usr/bin/python3 is not"
  module="$(cd "$scratch" && /usr/bin/python3 -c 'import ormel; print(ormel.__file__)' 2>&1)" ||
    fail "/usr/bin/python3 -c 'import ormel' failed with the installed python3-ormel: $module"
  [[ "$module" == /usr/* ]] || fail "python3 imported ormel from $module, not from the installed package"
  say "python3 imports the installed module: $module"
else
  say "no python3-ormel package in this build (it has no Python module): not tried"
fi

if ((keep == 1)); then
  say "done; the packages stay installed (--keep): ${installed[*]}"
  installed=()
else
  say "done"
fi
