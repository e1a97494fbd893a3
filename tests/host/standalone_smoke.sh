#!/usr/bin/env bash
# Starts the stand-alone application on a virtual X display and checks that
# it is still running after a few seconds (no audio device is needed).
#
# Usage: standalone_smoke.sh <path/to/Velkor> [seconds]
set -u

app="${1:-}"
seconds="${2:-5}"

if [ -z "$app" ] || [ ! -x "$app" ]; then
    echo "FAIL: no stand-alone application at '${app}'"
    exit 1
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "FAIL: xvfb-run is missing (apt-get install xvfb xauth)"
    exit 1
fi

# shellcheck source=stop_process.sh
. "$(dirname "${BASH_SOURCE[0]}")/stop_process.sh"

# A private HOME and temporary folder: the application's settings files and
# xvfb-run's authority file stay out of the user's folders and go with the test.
work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-standalone-XXXXXX")"
log="$work/output.log"
trap 'rm -rf "$work"' EXIT

# setsid gives the application, xvfb-run and Xvfb a process group of their
# own, so the test can end exactly what it started.
HOME="$work" TMPDIR="$work" setsid xvfb-run -a "$app" >"$log" 2>&1 </dev/null &
pid=$!

sleep "$seconds"

if kill -0 "$pid" 2>/dev/null; then
    echo "PASS: the stand-alone application is still running after ${seconds} s"
    status=0
    stop_process "-$pid" 50
else
    wait "$pid"
    rc=$?
    echo "FAIL: the stand-alone application ended within ${seconds} s (exit status ${rc})"
    status=1
fi

if [ -s "$log" ]; then
    echo "--- application output (last 40 lines) ---"
    tail -n 40 "$log"
fi
exit "$status"
