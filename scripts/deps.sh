#!/usr/bin/env bash
# Installs the Debian packages Velkor's build, tests and benchmarks need.
# Installs only what is missing, and nothing (not even a package-list
# update) when everything is already there. Uses sudo when not run as root.
set -euo pipefail

packages=(
    # compilers and build tools
    build-essential cmake ccache pkg-config
    # JUCE 7 (modules, CMake support, juceaide) and the libraries it builds against
    juce-modules-source lv2-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libgl-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    # tests and benchmarks, and the formatting check
    libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format
    # clang, to compile-check the 64-bit ARM code paths with its cross target
    clang
    # velkor-render parses its options with CLI11
    libcli11-dev
    # a virtual X server for the host and stand-alone tests; LV2 tools
    xvfb xauth lilv-utils
    # JACK: the headers JUCE's JACK support builds against (libjack itself is
    # loaded when the application starts); a JACK server with its tools, a
    # window driver and a sound meter for the stand-alone test on JACK
    libjack-jackd2-dev jackd2 xdotool sox
    # the icons drawn from their SVG; the Debian package and its checks
    librsvg2-bin dpkg-dev file lintian desktop-file-utils
)

# With --comparison: the dedicated synthesisers velkor_bench_hosted measures
# Velkor against (Calf Monosynth, synthv1), as LV2 plug-ins. Only that
# benchmark needs them.
if [ "${1:-}" = "--comparison" ]; then
    packages+=(calf-plugins synthv1-lv2)
fi

is_installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for p in "${packages[@]}"; do
    is_installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages are installed; nothing to do"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "deps: missing packages: ${missing[*]}" >&2
    echo "deps: run this script as root, or install sudo" >&2
    exit 1
fi

echo "deps: installing ${#missing[@]} missing packages: ${missing[*]}"
echo "deps: apt-get update"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
echo "deps: apt-get install"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"

still_missing=()
for p in "${missing[@]}"; do
    is_installed "$p" || still_missing+=("$p")
done
if [ "${#still_missing[@]}" -ne 0 ]; then
    echo "deps: still missing after install: ${still_missing[*]}" >&2
    exit 1
fi
echo "deps: done"
