#!/usr/bin/env bash
# Checks Velkor's Debian package:
#  - its control fields, and run-time dependencies found from the binaries;
#  - its contents: the application, velkor-render, every plug-in bundle the
#    build made (VST3 under /usr/lib/vst3, LV2 under /usr/lib/lv2), the
#    desktop entry, the icons at their sizes, the manual pages, the documents,
#    and nothing outside /usr;
#  - lintian reports no error;
#  - the plug-ins taken out of the package pass the host test, and the
#    application taken out of it starts.
#
# Usage: check_deb.sh <velkor_VERSION_amd64.deb> <build folder> [velkor_host_test]
set -u

deb="${1:-}" build="${2:-}" host_test="${3:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ ! -f "$deb" ] || [ ! -d "$build" ]; then
    echo "usage: $0 <package.deb> <build folder> [velkor_host_test]" >&2
    exit 2
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-deb-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# ---- control fields --------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
version="$(head -n 1 "$root/VERSION")"
[ "$(field Package)" = velkor ] && pass "package name velkor" || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] && pass "version $version" || fail "version is '$(field Version)', not $version"
[ "$(field Architecture)" = amd64 ] && pass "architecture amd64" || fail "architecture is '$(field Architecture)'"
depends="$(field Depends)"
# The libraries the binaries link, as dpkg-shlibdeps names their packages.
depends_names="$(tr ',|' '\n\n' <<<"$depends" | awk 'NF { print $1 }')"
missing_depends=()
for library_package in libc6 libstdc++6 libfreetype6 libasound2; do
    grep -qxF "$library_package" <<<"$depends_names" || missing_depends+=("$library_package")
done
if [ "${#missing_depends[@]}" -eq 0 ]; then
    pass "run-time dependencies from the binaries: $depends"
else
    fail "Depends lacks ${missing_depends[*]}: '$depends'"
fi

# ---- contents --------------------------------------------------------------------
dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | sort >"$work/contents"
echo "--- contents"
grep -v '/$' "$work/contents" | sed 's/^/    /'

expect_file() { # path [description]
    if grep -qx "$1" "$work/contents"; then
        pass "${2:-$1}"
    else
        fail "missing ${2:-$1} ($1)"
    fi
}
expect_file /usr/bin/velkor "the application as /usr/bin/velkor"
expect_file /usr/bin/velkor-render
expect_file /usr/share/applications/velkor.desktop "the desktop entry"
expect_file /usr/share/icons/hicolor/scalable/apps/velkor.svg "the SVG icon"
for size in 48 128 256; do
    expect_file "/usr/share/icons/hicolor/${size}x${size}/apps/velkor.png" "the ${size} px icon"
done
for command in velkor velkor-render; do
    expect_file "/usr/share/man/man1/$command.1.gz" "the manual page of $command"
done
expect_file /usr/share/doc/velkor/copyright
expect_file /usr/share/doc/velkor/changelog.gz

# Every bundle the build made, of every edition.
bundles=0
while read -r bundle; do
    name="$(basename "$bundle")"
    case "$name" in
        *.vst3) expect_file "/usr/lib/vst3/$name/Contents/x86_64-linux/${name%.vst3}.so" "the VST3 bundle $name"
            ;;
        *.lv2)
            expect_file "/usr/lib/lv2/$name/manifest.ttl" "the LV2 bundle $name"
            binary="$(sed -n 's/.*lv2:binary <\([^>]*\.so\)>.*/\1/p' "$bundle/manifest.ttl" | head -n 1)"
            expect_file "/usr/lib/lv2/$name/${binary:-?}" "the binary of $name${binary:+, $binary}"
            ;;
    esac
    bundles=$((bundles + 1))
done < <(find "$build" -path '*_artefacts/Release/*' \( -name '*.vst3' -o -name '*.lv2' \) -prune -type d | sort)
[ "$bundles" -ge 2 ] || fail "the build made only $bundles plug-in bundle(s)"

outside="$(grep -vE '^/usr(/|$)|^/?$' "$work/contents")"
[ -z "$outside" ] && pass "everything is under /usr" || fail "files outside /usr: $outside"

# ---- what the files hold --------------------------------------------------------
dpkg-deb --extract "$deb" "$work/root"
for size in 48 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/velkor.png"
    if file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size,"; then
        pass "the ${size} px icon is a $size x $size PNG"
    else
        fail "the ${size} px icon is $(file -b "$png" 2>/dev/null)"
    fi
done
if desktop-file-validate "$work/root/usr/share/applications/velkor.desktop"; then
    pass "the desktop entry is valid"
else
    fail "desktop-file-validate rejects the desktop entry"
fi
exec_line="$(grep '^Exec=' "$work/root/usr/share/applications/velkor.desktop")"
[ "$exec_line" = "Exec=velkor" ] && pass "the desktop entry starts velkor" || fail "desktop entry: $exec_line"

# ---- lintian ---------------------------------------------------------------------
echo "--- lintian"
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
sed 's/^/    /' "$work/lintian.log"
[ "$lintian_status" -eq 0 ] && pass "lintian reports no error" || fail "lintian reports errors (exit $lintian_status)"
# Every command the package installs has its manual page.
if grep -qE 'no-manual-page|binary-without-manpage' "$work/lintian.log"; then
    fail "lintian finds commands without a manual page"
else
    pass "every command has a manual page"
fi

# ---- the binaries taken out of the package ---------------------------------------
echo "--- the plug-ins out of the package, in the host test"
if [ -n "$host_test" ]; then
    # Velkor MIDI, when the package has it, is checked beside the instrument.
    midi_edition=()
    for bundle in "$work/root/usr/lib/vst3/VelkorMIDI.vst3" "$work/root/usr/lib/lv2/VelkorMIDI.lv2"; do
        [ -d "$bundle" ] && midi_edition+=("$bundle")
    done
    if xvfb-run -a "$host_test" "$work/root/usr/lib/vst3/Velkor.vst3" "$work/root/usr/lib/lv2/Velkor.lv2" \
        "${midi_edition[@]}" >"$work/host.log" 2>&1; then
        pass "the packaged VST3 and LV2 pass the host test ($(tail -n 1 "$work/host.log"))"
    else
        sed 's/^/    /' "$work/host.log" | tail -n 40
        fail "the packaged plug-ins fail the host test"
    fi
else
    fail "no host test to run (configure build/ with VELKOR_BUILD_TESTS=ON)"
fi
if "$root/tests/host/standalone_smoke.sh" "$work/root/usr/bin/velkor" 3 >"$work/app.log" 2>&1; then
    pass "the packaged application starts"
else
    sed 's/^/    /' "$work/app.log" | tail -n 20
    fail "the packaged application does not start"
fi
if "$work/root/usr/bin/velkor-render" --help >/dev/null 2>&1; then
    pass "the packaged velkor-render runs"
else
    fail "the packaged velkor-render does not run"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the package failed"
    exit 1
fi
echo "all checks of the package passed"
