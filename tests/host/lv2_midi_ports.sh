#!/usr/bin/env bash
# Checks what the LV2 bundles tell a host about MIDI: both editions take MIDI
# in and send MIDI out on their atom ports; the instrument is an instrument
# with audio outputs, Velkor MIDI is a MIDI plug-in without any audio port.
# Usage: lv2_midi_ports.sh <Velkor.lv2> <VelkorMIDI.lv2>
set -euo pipefail
bad=0
check() { # bundle, description, extended regular expression that must match (or "!" to forbid)
    local ttl="$1/dsp.ttl" what="$2" pattern="$3" negate="${4:-}"
    [ -f "$ttl" ] || { echo "FAIL: no $ttl"; bad=1; return; }
    if grep -Eq "$pattern" "$ttl"; then found=1; else found=0; fi
    if [ "$negate" = "!" ]; then found=$((1 - found)); fi
    if [ "$found" = 1 ]; then echo "PASS: $(basename "$1"): $what"; else echo "FAIL: $(basename "$1"): $what"; bad=1; fi
}
# The MIDI event type listed under an atom port of the given direction.
midi_on() { # bundle, InputPort|OutputPort
    awk -v dir="lv2:$2" '
        index($0, dir) && /atom:AtomPort/ { inPort = 1 }
        inPort && /midi:MidiEvent/ { found = 1 }
        inPort && /lv2:symbol/ { inPort = 0 }
        END { exit found ? 0 : 1 }' "$1/dsp.ttl"
}
for bundle in "$1" "$2"; do
    for dir in InputPort OutputPort; do
        if midi_on "$bundle" "$dir"; then echo "PASS: $(basename "$bundle"): MIDI on the atom $dir"
        else echo "FAIL: $(basename "$bundle"): no MIDI on the atom $dir"; bad=1; fi
    done
done
check "$1" "an instrument" 'a lv2:InstrumentPlugin ;'
check "$1" "audio outputs" 'lv2:OutputPort , lv2:AudioPort'
check "$2" "a MIDI plug-in" 'a lv2:MIDIPlugin ;'
check "$2" "no audio port" 'lv2:AudioPort' '!'
exit $bad
