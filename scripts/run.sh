#!/usr/bin/env bash
# Installs what is missing, builds Velkor (Release), installs the VST3 and
# LV2 plug-ins of both editions (Velkor and Velkor MIDI) into ~/.vst3 and
# ~/.lv2, the stand-alone application and
# velkor-render into ~/.local/bin, and Velkor's desktop entry, icons and
# manual pages under ~/.local/share (so it appears in the application menu),
# then starts the stand-alone application. Running it again only rebuilds
# what changed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
config=Release
artefacts="$build/Velkor_artefacts/$config"
jobs="${JOBS:-$(nproc)}"
start=$SECONDS

stage() { printf '\n==> [%3ds] %s\n' "$((SECONDS - start))" "$*"; }

stage "Checking system packages"
"$root/scripts/deps.sh"

export CCACHE_BASEDIR="$root"

stage "Configuring ($config) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$config"

targets=(Velkor_VST3 Velkor_LV2 Velkor_Standalone VelkorMidi_VST3 VelkorMidi_LV2)
known_targets="$(cmake --build "$build" --target help 2>/dev/null || true)"
has_render=false
if grep -qw 'velkor-render' <<<"$known_targets"; then
    has_render=true
    targets+=(velkor-render)
fi
# The PNG icons, drawn from the SVG.
if grep -qw 'velkor_icons' <<<"$known_targets"; then
    targets+=(velkor_icons)
fi
stage "Building ${targets[*]} with $jobs jobs"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# Copies a bundle into place, replacing an older copy only once the new one
# is complete.
install_bundle() {
    local source="$1" target="$2"
    mkdir -p "$(dirname "$target")"
    rm -rf "$target.new"
    cp -R "$source" "$target.new"
    rm -rf "$target"
    mv "$target.new" "$target"
    echo "installed $target"
}

stage "Installing the plug-ins"
install_bundle "$artefacts/VST3/Velkor.vst3" "$HOME/.vst3/Velkor.vst3"
install_bundle "$artefacts/LV2/Velkor.lv2" "$HOME/.lv2/Velkor.lv2"
midi_artefacts="$build/VelkorMidi_artefacts/$config"
install_bundle "$midi_artefacts/VST3/VelkorMIDI.vst3" "$HOME/.vst3/VelkorMIDI.vst3"
install_bundle "$midi_artefacts/LV2/VelkorMIDI.lv2" "$HOME/.lv2/VelkorMIDI.lv2"

render=""
if [ "$has_render" = true ]; then
    render="$(find "$build/tools" -type f -name velkor-render -perm -u+x 2>/dev/null | head -n 1 || true)"
fi
if [ -n "$render" ]; then
    mkdir -p "$HOME/.local/bin"
    install -m 755 "$render" "$HOME/.local/bin/velkor-render"
    echo "installed $HOME/.local/bin/velkor-render"
    case ":$PATH:" in
        *":$HOME/.local/bin:"*) ;;
        *) echo "note: $HOME/.local/bin is not on your PATH" ;;
    esac
fi

app="$artefacts/Standalone/Velkor"
stage "Installing the application, its menu entry, icons and manual pages"
"$root/scripts/install-desktop.sh" "$app" "$build"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    stage "Starting the stand-alone application (close its window to quit)"
    exec "$app"
else
    stage "No display: not starting the stand-alone application"
    echo "Neither DISPLAY nor WAYLAND_DISPLAY is set. To start Velkor:"
    echo "  on a desktop:            $app"
    echo "  on a virtual X display:  xvfb-run -a $app"
fi
