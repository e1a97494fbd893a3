#!/bin/sh
# The eight-lane lead (LeadLanesEight.cpp) is compiled for AVX2 and FMA. An
# inline or template function it emitted with external (weak) linkage could be
# the copy the linker keeps for every other file's calls, and would then run
# AVX2 code on processors without it. Only its two entry points may be visible.
# usage: check-eight-lanes-isolated.sh libvlk_sound.a
lib="$1"
member=LeadLanesEight.cpp.o
symbols=$(nm -C --defined-only "$lib" | awk -v m="$member:" '
    $0 == m { on = 1; next }
    /\.o:$/ { on = 0 }
    on && NF >= 3 { $1 = ""; sub(/^ /, ""); print }')
if ! printf '%s\n' "$symbols" | grep -q '^T vlk::renderLeadLanesEight('; then
    echo "$member or its entry point is missing from $lib" >&2
    exit 1
fi
# visible: upper-case types; the personality routine's reference is data, not code
visible=$(printf '%s\n' "$symbols" | grep '^[A-Z] ' | grep -v -e '^T vlk::renderLeadLanesEight(' \
    -e '^T vlk::leadEightLanesBuilt()' -e '^V DW.ref.__gxx_personality_v0$')
if [ -n "$visible" ]; then
    echo "$member makes these visible to the rest of the program:" >&2
    printf '%s\n' "$visible" >&2
    exit 1
fi
echo "$member shows only its entry points"
