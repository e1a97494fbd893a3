#!/usr/bin/env bash
# Instructions per sample, unit by unit, for one benchmark case under
# callgrind: what each voice and effect costs while that case plays.
#
#   bench/count_units.sh [build folder] CASE
#
# CASE is a velkor_bench_plugin case (acidFromKeysEffectsOff,
# eightHeldLeadVoices, playingAt64SampleBlocksCounted: one second of audio)
# or a velkor_count_engine case (program:N, worst, silent, lead:S, bass:S: one second).
set -euo pipefail

build=build
if [ $# -eq 2 ]; then
    build=$1
    shift
fi
[ $# -eq 1 ] || { echo "usage: $0 [build folder] CASE" >&2; exit 2; }
case_name=$1

out=$(mktemp /tmp/velkor-count-units.XXXXXX)
trap 'rm -f "$out"' EXIT

if [[ "$case_name" == *:* || "$case_name" == worst || "$case_name" == silent ]]; then
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect='*measured*' \
        "$build/bench/velkor_count_engine" "$case_name" 1 >/dev/null 2>&1
else
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect='*measured*' \
        "$build/bench/velkor_bench_plugin" --benchmark_filter="^${case_name}\$" --benchmark_min_time=0.001 \
        >/dev/null 2>&1
fi

# One second at 48 kHz was counted; every function is put in the first unit
# whose pattern its name matches.
callgrind_annotate --inclusive=no --threshold=100 "$out" 2>/dev/null | awk -v name="$case_name" '
    BEGIN {
        n = split("drums|DrumVoice::;lead|LeadSynth::|LeadVoice::|renderSound<|Lanes::|Lanes<|controlsAt<|aimControls<|renderLeadLanes;acid|AcidVoice::|AcidFrame::;" \
                  "bass|BassVoice::|BassFrame::|renderAny<|renderBass;tape echo|TapeEcho::;reverb|Reverb::;stutter|Stutter::;" \
                  "mix bus and its other effects|MixBus::|vlk::fx::", rows, ";")
        for (i = 1; i <= n; ++i) {
            k = index(rows[i], "|")
            unit[i] = substr(rows[i], 1, k - 1)
            pattern[i] = substr(rows[i], k + 1)
        }
        unit[n + 1] = "engine, processor and the rest"
    }
    /^ *[0-9,]+ +\(/ && $0 !~ /PROGRAM TOTALS/ {
        count = $1; gsub(",", "", count)
        at = n + 1
        for (i = 1; i <= n; ++i) if ($0 ~ pattern[i]) { at = i; break }
        sum[at] += count; total += count
    }
    END {
        printf "%s: instructions per sample (one second at 48 kHz)\n", name
        for (i = 1; i <= n + 1; ++i) printf "  %-32s %8.1f\n", unit[i], sum[i] / 48000
        printf "  %-32s %8.1f\n", "all", total / 48000
    }'
