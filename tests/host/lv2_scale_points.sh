#!/usr/bin/env bash
# Checks the built LV2 bundle's dsp.ttl: every enumerated parameter's scale
# points must be whole numbers that run 0, 1, 2 ... up to the parameter's
# maximum, so a host's menu entry sets the choice it names.
set -euo pipefail
ttl="$1/dsp.ttl"
[ -f "$ttl" ] || { echo "FAIL: no $ttl"; exit 1; }

awk '
    $1 == "lv2:maximum" { maximum = $2 + 0 }
    /lv2:scalePoint/ { inPoints = 1; expect = 0; enumerations++ }
    inPoints && $1 == "rdf:value" {
        v = $2 + 0
        if (v != expect) { printf "FAIL: line %d: scale point %s, expected %d\n", NR, $2, expect; bad = 1 }
        expect++
    }
    inPoints && /\][ \t]*\.[ \t]*$/ {
        if (expect - 1 != maximum) { printf "FAIL: line %d: last scale point %d, maximum %s\n", NR, expect - 1, maximum; bad = 1 }
        inPoints = 0
    }
    END {
        if (enumerations < 10) { printf "FAIL: only %d enumerated parameters found\n", enumerations; bad = 1 }
        if (! bad) printf "PASS: %d enumerated parameters with plain scale points\n", enumerations
        exit bad
    }
' "$ttl"
