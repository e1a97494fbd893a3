#!/usr/bin/env bash
# The stand-alone application end to end, on a JACK server of its own:
#
#  1. With no audio device (no JACK server answers, and the machine's sound
#     cards are hidden) the application opens, says that no audio device is
#     available, and quits from its window's close button.
#  2. Started again with the settings the first run left, as a user would
#     after starting JACK, on a JACK server (dummy backend, with a name of its
#     own so that it cannot meet another server on this machine): the
#     application opens on JACK by itself, its two outputs are connected to a
#     recorder, and the recording is silent until PLAY is clicked in the
#     window (found from the window's layout, scaled to the window's size);
#     after the click it is not silent and its peak stays at or below the
#     output limiter's ceiling. Quitting from the close button saves the
#     settings, closes the JACK client and leaves no process behind.
#
# Everything runs on this machine: a private X display (xvfb-run -a), a
# private HOME and a private JACK server, all ended by this script.
#
# Usage: standalone_jack.sh <path/to/Velkor>
set -u

app="${1:-}"
if [ -z "$app" ] || [ ! -x "$app" ]; then
    echo "FAIL: no stand-alone application at '${app}'"
    exit 1
fi
app="$(cd "$(dirname "$app")" && pwd)/$(basename "$app")"

# Under a virtual X display of our own; xvfb-run ends it when we return.
if [ -z "${VELKOR_JACK_TEST_DISPLAY:-}" ]; then
    for tool in xvfb-run jackd jack_lsp jack_rec jack_wait xdotool sox; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is missing (scripts/deps.sh installs it)"
            exit 1
        fi
    done
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
        env VELKOR_JACK_TEST_DISPLAY=1 "$0" "$@"
fi

# The editor's layout in content units (the window scales it as a whole).
readonly kContentWidth=1200
readonly kPlayX=1004 kPlayY=37 # centre of PLAY: (966, 22, 76, 30)
# JUCE's own title bar of the stand-alone window, above the editor.
readonly kTitleBarHeight=26
# The master limiter never lets a sample past this peak.
readonly kOutputBound=0.89
readonly kRate=48000

work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-jack-XXXXXX")"
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
# A server name nobody else uses: every JACK client below finds it through
# this variable, and no other server on the machine is ever touched.
export JACK_DEFAULT_SERVER="velkor-test-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1

app_pid="" jack_pid="" rec_pid=""
# shellcheck source=stop_process.sh
. "$(dirname "${BASH_SOURCE[0]}")/stop_process.sh"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }
# judge PASS-TEXT FAIL-TEXT COMMAND...: one check, passed when COMMAND succeeds.
judge() {
    local passed="$1" failed="$2"
    shift 2
    if "$@"; then pass "$passed"; else fail "$failed"; fi
}
# holds EXPRESSION NAME=VALUE...: whether the awk expression holds for the values.
holds() {
    local expression="$1" assignments=()
    shift
    for assignment in "$@"; do assignments+=(-v "$assignment"); done
    awk "${assignments[@]}" "BEGIN { exit !($expression) }"
}

# The application leads a session of its own (see start_app): end it all.
cleanup() {
    stop_process "$rec_pid"
    [ -n "$app_pid" ] && stop_process "-$app_pid"
    stop_process "$jack_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds="$1"
    shift
    local tries=$((seconds * 10))
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Whether a process we started still runs (a child that has ended but is not
# yet waited for counts as ended).
running() {
    local state
    state="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1
    [[ $state != Z* ]]
}

# ---- the application ---------------------------------------------------------

start_app() { # log file
    # setsid: the application leads a session of its own, so the test can
    # tell whether anything it started is left after it quits.
    setsid "$app" >"$1" 2>&1 </dev/null &
    app_pid=$!
}

# The application's window (JUCE's stand-alone window, titled "Velkor").
app_window() {
    xdotool search --onlyvisible --name '^Velkor$' 2>/dev/null | head -n 1
}
has_window() { [ -n "$(app_window)" ]; }

# The window's geometry and where the editor sits in it: sets win_w, win_h,
# frame (the border JUCE draws around the window) and scale.
measure_window() {
    local wid="$1" WIDTH="" HEIGHT=""
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(WIDTH|HEIGHT)=')"
    win_w="$WIDTH" win_h="$HEIGHT"
    # width = 2 frame + 1200 s, height = 2 frame + title bar + 760 s
    read -r scale frame < <(awk -v w="$win_w" -v h="$win_h" -v t="$kTitleBarHeight" -v cw="$kContentWidth" \
        'BEGIN { s = (w - h + t) / (cw - 760); printf "%.6f %.3f\n", s, (w - cw * s) / 2 }')
    awk -v f="$frame" -v s="$scale" 'BEGIN { exit !(f >= 0 && f <= 8 && s > 0.3 && s < 4) }'
}

# Clicks at window coordinates.
click_at() { # wid x y
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1
}

# Clicks PLAY: its centre in content units, scaled, below the title bar.
click_play() {
    local wid="$1" x y
    read -r x y < <(awk -v f="$frame" -v s="$scale" -v t="$kTitleBarHeight" -v px="$kPlayX" -v py="$kPlayY" \
        'BEGIN { printf "%d %d\n", f + px * s + 0.5, f + t + py * s + 0.5 }')
    click_at "$wid" "$x" "$y"
}

# Quits through the window's close button (the right end of the title bar)
# and checks that the application ends by itself, leaving nothing behind.
quit_app() { # wid label
    local wid="$1" label="$2" x y status
    read -r x y < <(awk -v w="$win_w" -v f="$frame" -v t="$kTitleBarHeight" \
        'BEGIN { printf "%d %d\n", w - f - 0.6 * t, f + t / 2 }')
    click_at "$wid" "$x" "$y"
    if wait_for 10 eval '! running "$app_pid"'; then
        wait "$app_pid"
        status=$?
        if [ "$status" -eq 0 ]; then
            pass "$label: the close button quits the application (exit status 0)"
        else
            fail "$label: the application quit with exit status $status"
        fi
    else
        fail "$label: the application is still running 10 s after its close button was clicked"
        return
    fi
    local left
    left="$(ps -o pid=,args= -s "$app_pid" 2>/dev/null)"
    if [ -z "$left" ]; then
        pass "$label: no process of the application is left"
    else
        fail "$label: processes left behind: $left"
    fi
    app_pid=""
}

# ---- 1. no audio device --------------------------------------------------------

echo "--- no audio device (no JACK server named $JACK_DEFAULT_SERVER)"
log1="$work/no-device.log"
# An empty ALSA configuration hides the machine's sound cards, if it has any.
: >"$work/no-alsa.conf"
ALSA_CONFIG_PATH="$work/no-alsa.conf" start_app "$log1"
wid=""
if wait_for 20 has_window; then
    wid="$(app_window)"
    pass "the application opens its window without an audio device"
else
    fail "no window within 20 s"
fi
if wait_for 10 grep -q "Velkor: no audio device is available" "$log1"; then
    pass "it says that no audio device is available"
else
    fail "it does not say that no audio device is available"
fi
if [ -n "$wid" ] && measure_window "$wid"; then
    quit_app "$wid" "no device"
else
    fail "no device: the window's layout could not be measured (${win_w:-?} x ${win_h:-?})"
fi

# ---- 2. on a JACK server --------------------------------------------------------

echo "--- on the JACK server $JACK_DEFAULT_SERVER (dummy backend)"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$kRate" -p 512 -C 0 -P 2 \
    >"$work/jackd.log" 2>&1 </dev/null &
jack_pid=$!
if ! jack_wait -w -t 10 >/dev/null 2>&1; then
    fail "the JACK server did not start"
    tail -n 20 "$work/jackd.log"
    exit 1
fi

log2="$work/jack.log"
start_app "$log2"
ports_up() { [ "$(jack_lsp 2>/dev/null | grep -c '^Velkor:out_')" -eq 2 ]; }
if wait_for 20 ports_up; then
    pass "the application is a JACK client with two outputs: $(jack_lsp | grep '^Velkor:out_' | tr '\n' ' ')"
else
    fail "no Velkor:out_1 and Velkor:out_2 ports within 20 s"
    jack_lsp
fi
if grep -q "Velkor: audio device: JACK" "$log2"; then
    pass "on its first start it chose the running JACK server by itself"
else
    fail "it did not report the JACK device"
fi

wid=""
wait_for 20 has_window && wid="$(app_window)"
if [ -z "$wid" ] || ! measure_window "$wid"; then
    fail "JACK: no window to click in"
    tail -n 40 "$log2"
    exit 1
fi
echo "window ${win_w} x ${win_h}, editor scale ${scale}, frame ${frame}"

# Records both outputs; jack_rec connects them to its inputs itself.
record() { # file seconds
    jack_rec -f "$1" -d "$2" -b 24 Velkor:out_1 Velkor:out_2 >"$work/rec.log" 2>&1 </dev/null &
    rec_pid=$!
    if ! wait_for $(($2 + 10)) eval '! running "$rec_pid"'; then
        fail "jack_rec did not finish"
    fi
    wait "$rec_pid" 2>/dev/null
    rec_pid=""
}
# Prints the peak and RMS of a recording.
measure() {
    sox "$1" -n stat 2>&1 | awk -F: '
        /^Maximum amplitude/ { max = $2 + 0 }
        /^Minimum amplitude/ { min = $2 + 0 }
        /^RMS +amplitude/ { rms = $2 + 0 }
        END { peak = (-min > max) ? -min : max; printf "%.6f %.6f\n", peak, rms }'
}

record "$work/before.wav" 1
read -r peak rms < <(measure "$work/before.wav")
judge "before PLAY the outputs are silent (peak $peak)" "before PLAY the outputs are not silent (peak $peak)" \
    holds 'p < 0.0001' p="$peak"

click_play "$wid"
sleep 0.5
record "$work/playing.wav" 3
read -r peak rms < <(measure "$work/playing.wav")
judge "after PLAY the recording is not silent (RMS $rms, peak $peak)" \
    "after PLAY the recording is silent (RMS $rms, peak $peak)" holds 'r > 0.003' r="$rms"
# 24-bit samples: one step above the bound is rounding, not a louder sample.
judge "the peak $peak stays within the output bound $kOutputBound" \
    "the peak $peak passes the output bound $kOutputBound" holds 'p <= b + 1e-6' p="$peak" b="$kOutputBound"

quit_app "$wid" "JACK"
if wait_for 5 sh -c '! jack_lsp 2>/dev/null | grep -q "^Velkor:"'; then
    pass "the JACK client is gone"
else
    fail "JACK ports of Velkor are left: $(jack_lsp | grep '^Velkor:' | tr '\n' ' ')"
fi
if grep -q 'name="filterState"' "$HOME/.config/Velkor.settings" 2>/dev/null; then
    pass "quitting saved the session in ~/.config/Velkor.settings"
else
    fail "no saved session in ~/.config/Velkor.settings"
fi

if [ "$failures" -ne 0 ]; then
    echo "--- application output (last 30 lines)"
    tail -n 30 "$log2"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
