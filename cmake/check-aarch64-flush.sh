#!/bin/sh
# Compiles the flush-to-zero guard for 64-bit ARM with clang's cross target
# (freestanding: no ARM system headers are needed) and checks that the code
# reads and writes FPCR. Usage: check-aarch64-flush.sh CLANGXX SOURCE_DIR PROBE OUT
set -eu
clangxx="$1"
source_dir="$2"
probe="$3"
out="$4"
"$clangxx" --target=aarch64-linux-gnu -ffreestanding -std=c++17 -O2 -Wall -Werror \
    -I"$source_dir" -S "$probe" -o "$out"
grep -qiE 'mrs[[:space:]]+x[0-9]+,[[:space:]]*fpcr' "$out" || { echo "no FPCR read in $out" >&2; exit 1; }
grep -qiE 'msr[[:space:]]+fpcr,' "$out" || { echo "no FPCR write in $out" >&2; exit 1; }
echo "flush-to-zero on aarch64: FPCR read and written"
