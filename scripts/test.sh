#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C++ files this branch
# changed, builds Velkor with its tests and benchmarks (Release, in build/),
# runs every test -- including the host test that loads
# the built VST3 and LV2 binaries, the stand-alone smoke test and the
# stand-alone application on a JACK server -- builds the Debian package and
# checks it (scripts/package.sh), then
# builds the engine, plug-in and editor tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-sanitize/) and runs them, and last
# builds the processor tests with ThreadSanitizer (in build-tsan/) and runs
# those that put threads against each other. A failed build stops the run;
# failed tests are reported at the end. The exit status is non-zero on any
# failure. Running it again only rebuilds what changed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
start=$SECONDS
current="starting"
failed_runs=()

elapsed() { printf '%dm%02ds' "$(((SECONDS - start) / 60))" "$(((SECONDS - start) % 60))"; }
stage() {
    current="$*"
    printf '\n==> [%s] %s\n' "$(elapsed)" "$*"
}
finish() {
    local status=$?
    if [ "$status" -eq 0 ]; then
        printf '\n==> all tests passed; total time %s\n' "$(elapsed)"
    elif [ "${#failed_runs[@]}" -gt 0 ]; then
        printf '\n==> FAILED: %s; total time %s\n' "${failed_runs[*]}" "$(elapsed)"
    else
        printf '\n==> FAILED during: %s (exit status %d); total time %s\n' "$current" "$status" "$(elapsed)"
    fi
}
trap finish EXIT

# Runs one test suite; a failure is remembered and the run goes on.
run_tests() {
    local label="$1"
    shift
    if ! "$@"; then
        failed_runs+=("$label")
    fi
}

stage "Checking system packages"
"$root/scripts/deps.sh"

export CCACHE_BASEDIR="$root"

# ---- the house style, on the C++ lines this branch changed --------------------
stage "Checking the formatting of changed files"
run_tests "formatting" "$root/scripts/check-format.sh"

# ---- Release: every test, the built plug-in binaries included -------------
stage "Configuring Release with tests and benchmarks in build/"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release \
    -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_BENCH=ON -DVELKOR_SANITIZE=OFF -DVELKOR_ENGINE_ONLY=OFF

stage "Building build/ with $jobs jobs"
cmake --build "$root/build" --parallel "$jobs"

# One test at a time: the host and stand-alone tests each start a virtual X
# server of their own.
stage "Running the tests in build/"
run_tests "tests in build/" ctest --test-dir "$root/build" --output-on-failure

# ---- the Debian package, from the Release build just made ------------------
stage "Building and checking the Debian package"
run_tests "Debian package" "$root/scripts/package.sh"

# ---- AddressSanitizer + UndefinedBehaviorSanitizer -------------------------
stage "Configuring the sanitizer build in build-sanitize/"
# Light optimisation and line tables only: the instrumented JUCE modules
# compile much faster, and reports still carry file and line.
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVELKOR_SANITIZE=ON -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_BENCH=OFF -DVELKOR_ENGINE_ONLY=OFF

stage "Building build-sanitize/ with $jobs jobs"
# Only the test executables: the stand-alone wrapper adds nothing to test here.
sanitize_targets=(vlk_engine_tests velkor_plugin_tests)
# The window's tests, where the tree has them: ctest runs every test it registered.
[ -f "$root/tests/editor/CMakeLists.txt" ] && sanitize_targets+=(velkor_editor_tests)
cmake --build "$root/build-sanitize" --parallel "$jobs" --target "${sanitize_targets[@]}"

# Any report fails the run: ASan stops at its first error, UBSan errors are
# built non-recoverable and halt too, and LeakSanitizer (it works on this
# platform) reports leaks at exit with a failing status. The suppressions
# cover allocations the JUCE runtime keeps, nothing of ours.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"

stage "Running the tests in build-sanitize/"
run_tests "tests in build-sanitize/" ctest --test-dir "$root/build-sanitize" --output-on-failure

# ---- ThreadSanitizer -------------------------------------------------------
stage "Configuring the ThreadSanitizer build in build-tsan/"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVELKOR_SANITIZE=OFF -DVELKOR_SANITIZE_THREAD=ON -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_BENCH=OFF \
    -DVELKOR_ENGINE_ONLY=OFF

stage "Building build-tsan/ with $jobs jobs"
# Only the processor tests: they hold the audio thread against the message
# thread, the timers and a host's other threads.
cmake --build "$root/build-tsan" --parallel "$jobs" --target velkor_plugin_tests

# Any race report fails the run (exit code 66 from the sanitizer). The
# suppressions name races inside JUCE's own code, each with its reason.
# Left out: the long single-threaded renders (every program, every control,
# the loop, block-size and export renders, the loops of groove codes), which
# put no second thread against the audio and only take time under this
# sanitizer.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$root/tests/sanitizer/tsan.supp"
stage "Running the processor tests in build-tsan/"
run_tests "processor tests in build-tsan/" "$root/build-tsan/tests/velkor_plugin_tests" \
    --gtest_filter='-ProgramAudio.*:EveryControl.*:Loops/HostLoopScenario.*:HostBlockSizes.*:Wav*:Midi*:DrumLanes.*:ExportNames.*:GrooveCodeGolden.*:GrooveCodePaste.AGroove*'

[ "${#failed_runs[@]}" -eq 0 ]
