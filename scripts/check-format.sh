#!/usr/bin/env bash
# Checks that the C++ lines this branch changed follow .clang-format: against
# the merge base with main, or against the previous commit when there is none.
# Only changed lines are looked at, so a small edit in a shared file never asks
# for the whole file to be reformatted. Exits non-zero and prints the needed
# changes when a line is off; `git clang-format <base>` applies them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "format: not a git checkout; nothing to compare with"
    exit 0
fi
if ! command -v git-clang-format >/dev/null 2>&1; then
    echo "format: git-clang-format is missing (Debian package clang-format; scripts/deps.sh installs it)" >&2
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

changes="$(git clang-format --diff --extensions cpp,h "$base" -- source tests bench tools || true)"
if printf '%s\n' "$changes" | grep -q '^diff --git'; then
    printf '%s\n' "$changes"
    echo "format: the lines above, changed since $(git rev-parse --short "$base"), are not in the house style;" >&2
    echo "format: run  git clang-format $(git rev-parse --short "$base")  to apply it" >&2
    exit 1
fi
echo "format: every C++ line changed since $(git rev-parse --short "$base") follows .clang-format"
