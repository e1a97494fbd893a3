# Sourced by the stand-alone tests: ends a process they started.
#
# stop_process PID [TENTHS]: asks PID to end (TERM), waits up to TENTHS tenths
# of a second (default 20), then ends it (KILL) and reaps it. A PID written as
# -PID names the whole process group it leads.
stop_process() {
    local target="$1" tenths="${2:-20}"
    [ -n "$target" ] || return 0
    kill -TERM -- "$target" 2>/dev/null || return 0
    for _ in $(seq "$tenths"); do
        kill -0 -- "$target" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "$target" 2>/dev/null
    wait "${target#-}" 2>/dev/null
}
