#!/usr/bin/env bash
# Checks that every C++ file this branch changed follows .clang-format as a
# whole: files changed against the merge base with main, or against the
# previous commit when there is none. The whole tree is kept in the house
# style, so a changed file is checked from top to bottom. Exits non-zero and
# prints the needed changes when a file is off; `clang-format -i FILE`
# applies them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "format: not a git checkout; nothing to compare with"
    exit 0
fi
if ! command -v clang-format >/dev/null 2>&1; then
    echo "format: clang-format is missing (Debian package clang-format; scripts/deps.sh installs it)" >&2
    exit 1
fi

base=""
for ref in main origin/main; do
    if git rev-parse --verify -q "$ref" >/dev/null; then
        base="$(git merge-base HEAD "$ref" || true)"
        [ -n "$base" ] && break
    fi
done
if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base="$(git rev-parse -q --verify HEAD~ || true)"
fi
if [ -z "$base" ]; then
    echo "format: a single commit; nothing to compare with"
    exit 0
fi

mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- source tests bench tools \
    | grep -E '\.(cpp|h)$' || true)
if [ "${#files[@]}" -eq 0 ]; then
    echo "format: no C++ file changed since $(git rev-parse --short "$base")"
    exit 0
fi

off=()
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        off+=("$file")
        clang-format "$file" | diff -u --label "$file" --label "$file (house style)" "$file" - || true
    fi
done
if [ "${#off[@]}" -gt 0 ]; then
    echo "format: ${#off[@]} of ${#files[@]} files changed since $(git rev-parse --short "$base") are not in the house style:" >&2
    printf 'format:   %s\n' "${off[@]}" >&2
    echo "format: run  clang-format -i FILE  to apply it" >&2
    exit 1
fi
echo "format: all ${#files[@]} C++ files changed since $(git rev-parse --short "$base") follow .clang-format"
