#!/usr/bin/env bash
# Builds Velkor's Debian package, build/package/velkor_<VERSION>_amd64.deb,
# with CPack from the Release build in build/ (what is already built there is
# reused), then checks it with tests/package/check_deb.sh: its contents,
# lintian, and the host test on the plug-ins taken out of it.
#
# Usage: scripts/package.sh [--no-check]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs="${JOBS:-$(nproc)}"
check=true
case "${1:-}" in
    "") ;;
    --no-check) check=false ;;
    *)
        echo "usage: $0 [--no-check]" >&2
        exit 2
        ;;
esac
start=$SECONDS
stage() { printf '\n==> [%3ds] %s\n' "$((SECONDS - start))" "$*"; }

stage "Checking system packages"
"$root/scripts/deps.sh"

export CCACHE_BASEDIR="$root"

stage "Configuring Release in $build"
# Only the build type is set: the other options stay as build/ has them.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null

# What the package holds: every plug-in bundle, the application,
# velkor-render, the icons, the manual page and the package's documents; and
# the host test, where the build has tests, to check the plug-ins with.
known_targets="$(cmake --build "$build" --target help)"
targets=()
while read -r target; do
    targets+=("$target")
done < <(sed -n 's/^\.\.\. \([A-Za-z0-9_]*_\(VST3\|LV2\)\)$/\1/p' <<<"$known_targets")
for target in Velkor_Standalone velkor-render velkor_icons velkor_man velkor_package_docs velkor_host_test; do
    if grep -qx "\.\.\. $target" <<<"$known_targets"; then
        targets+=("$target")
    fi
done
stage "Building ${targets[*]} with $jobs jobs"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

version="$(head -n 1 "$root/VERSION")"
deb="$build/package/velkor_${version}_amd64.deb"
stage "Packaging $deb"
rm -f "$deb"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build/package" >"$build/package/cpack.log" 2>&1) || {
    tail -n 40 "$build/package/cpack.log"
    exit 1
}
if [ ! -f "$deb" ]; then
    echo "package: CPack made no $deb" >&2
    tail -n 40 "$build/package/cpack.log"
    exit 1
fi
echo "built $deb ($(du -h "$deb" | cut -f1))"

if [ "$check" = true ]; then
    stage "Checking the package"
    host_test="$(find "$build/tests/host" -type f -name velkor_host_test -perm -u+x 2>/dev/null | head -n 1 || true)"
    "$root/tests/package/check_deb.sh" "$deb" "$build" "$host_test"
fi
stage "Done"
