# Rewrites the scale points of enumerated parameters in an LV2 dsp.ttl from
# normalised 0..1 values to plain values within the port's own range.
#
# Debian's JUCE 7.0.5 writes a choice parameter's range in plain units
# (minimum 0, maximum 4 for five choices) but its scale points at
# 0, 0.25 .. 1, so a host's menu entry would set the wrong choice. Every
# enumeration of this plug-in holds whole numbers, so values are rounded.
#
# A block whose values already exceed 1 was rewritten before and is left as
# it is, so running this twice changes nothing.

function flush_points(   i, n, fixed, v) {
    fixed = 0
    for (i = 1; i <= count; ++i)
        if (value[i] > 1.0)
            fixed = 1
    for (i = 1; i <= count; ++i) {
        if (isValue[i] && ! fixed && maximum > 1.0) {
            v = minimum + value[i] * (maximum - minimum)
            n = int(v >= 0 ? v + 0.5 : v - 0.5)
            printf "%s%d ;\n", prefix[i], n
        } else {
            print line[i]
        }
    }
    count = 0
}

BEGIN { count = 0; inPoints = 0 }

{
    if ($1 == "lv2:minimum") minimum = $2 + 0
    if ($1 == "lv2:maximum") maximum = $2 + 0

    if ($0 ~ /lv2:scalePoint/) inPoints = 1

    if (inPoints) {
        ++count
        line[count] = $0
        isValue[count] = ($1 == "rdf:value")
        if (isValue[count]) {
            value[count] = $2 + 0
            prefix[count] = substr($0, 1, index($0, "rdf:value") + length("rdf:value"))
        } else {
            value[count] = 0
        }
        if ($0 ~ /\] \.$/ || $0 ~ /^[ \t]*\][ \t]*\.[ \t]*$/) {
            flush_points()
            inPoints = 0
        }
        next
    }
    print
}

END { if (count > 0) flush_points() }
