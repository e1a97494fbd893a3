#!/usr/bin/env bash
# Installs the stand-alone application for the current user the way the
# Debian package installs it for everyone: the application as
# ~/.local/bin/velkor, its desktop entry (starting that copy) in
# ~/.local/share/applications, its icons under ~/.local/share/icons/hicolor
# and the manual pages of velkor and velkor-render under
# ~/.local/share/man/man1. run.sh calls it after a build.
#
# Usage: install-desktop.sh <built stand-alone application> <build folder>
set -euo pipefail

app="${1:-}" build="${2:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -x "$app" ] || [ ! -d "$build" ]; then
    echo "usage: $0 <built stand-alone application> <build folder>" >&2
    exit 2
fi

bin="$HOME/.local/bin"
data="${XDG_DATA_HOME:-$HOME/.local/share}"

# Replaces a file only once its new copy is complete.
put() { # mode source target
    mkdir -p "$(dirname "$3")"
    install -m "$1" "$2" "$3.new"
    mv -f "$3.new" "$3"
    echo "installed $3"
}

put 755 "$app" "$bin/velkor"

# The desktop entry starts the copy just installed, by its full path: a
# desktop session's PATH need not hold ~/.local/bin. A path the entry's
# quoting cannot carry as it is falls back to the name.
exec_value="velkor"
case "$bin/velkor" in
    *[\"\`\$\\%]* | *$'\n'*) echo "note: $bin holds characters a desktop entry cannot quote; the entry runs 'velkor' from PATH" ;;
    *) exec_value="\"$bin/velkor\"" ;;
esac
entry="$(mktemp)"
trap 'rm -f "$entry"' EXIT
awk -v exec_value="$exec_value" '/^Exec=/ { print "Exec=" exec_value; next } { print }' \
    "$root/resources/linux/velkor.desktop" >"$entry"
put 644 "$entry" "$data/applications/velkor.desktop"

put 644 "$root/resources/linux/velkor.svg" "$data/icons/hicolor/scalable/apps/velkor.svg"
for size in 48 128 256; do
    png="$build/icons/${size}x${size}/velkor.png"
    if [ -f "$png" ]; then
        put 644 "$png" "$data/icons/hicolor/${size}x${size}/apps/velkor.png"
    else
        echo "note: no $size px icon in $build/icons (is librsvg2-bin installed?)"
    fi
done

for man_page in "$root"/resources/man/*.1; do
    put 644 "$man_page" "$data/man/man1/$(basename "$man_page")"
done

# Menus pick the entry up by themselves; the caches only make it quicker.
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$data/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q "$data/icons/hicolor" || true
fi
case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "note: $bin is not on your PATH" ;;
esac
