#!/bin/sh
# Checks that every include in source/ points down the layers:
#   core -> sound -> engine -> plugin -> export, editor -> standalone
# and that core, sound and engine include no JUCE header. Prints each
# offending line and exits 1 when there is one.
src="${1:?usage: check-layers.sh SOURCE_DIR}"
status=0
failures="$(mktemp)"
trap 'rm -f "$failures"' EXIT

allowed() {
    case "$1" in
        core) echo "core" ;;
        sound) echo "core sound" ;;
        engine) echo "core sound engine" ;;
        plugin) echo "core sound engine plugin" ;;
        export) echo "core sound engine plugin export" ;;
        editor) echo "core sound engine plugin export editor" ;;
        standalone) echo "core sound engine plugin export editor standalone" ;;
    esac
}

for layer in core sound engine plugin export editor standalone; do
    [ -d "$src/$layer" ] || continue
    ok="$(allowed "$layer")"
    # Quoted includes must name their layer folder: "layer/File.h".
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$layer" --include='*.h' --include='*.cpp' |
    while IFS= read -r line; do
        target="$(printf '%s\n' "$line" | sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/')"
        case "$target" in
            BinaryData.h | ManualData.h) [ "$layer" = editor ] && continue ;;
        esac
        top="${target%%/*}"
        if [ "$top" = "$target" ]; then
            echo "not written from source/: $line"
            echo x >>"$failures"
            continue
        fi
        found=no
        for a in $ok; do [ "$a" = "$top" ] && found=yes; done
        if [ "$found" = no ]; then
            echo "points up or sideways ($layer may use: $ok): $line"
            echo x >>"$failures"
        fi
    done
    case "$layer" in
        core | sound | engine)
            if grep -rnE '#[[:space:]]*include[[:space:]]*[<"]juce' "$src/$layer" --include='*.h' --include='*.cpp'; then
                echo "JUCE header in the plain C++ layer $layer"
                echo x >>"$failures"
            fi
            ;;
    esac
done

if [ -s "$failures" ]; then
    status=1
else
    echo "layers: every include points down"
fi
exit $status
