#!/usr/bin/env bash
# Fuzzes each target with the clang fuzz build (build-fuzz, -DVELTO_FUZZ=ON).
# usage: scripts/fuzz.sh [seconds per target, default 180] [target names...]
# 0 seconds builds the targets and runs each once over its seed corpus and crash inputs, mutating
# nothing (what CI does). VELTO_FUZZ_JOBS=N fuzzes N targets at a time (default 1); each target is
# one process, so a long session over every target fits in the time of a few.
# Inputs that find new paths go to build-fuzz/fuzz/work/<name>; a crash, a hang (over 10 s) or an
# out-of-memory input is written into the target's crash folder, which the replay test then runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-fuzz}
# clang and its sanitizer and libFuzzer runtimes are needed only here, not by the normal build.
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y --no-install-recommends clang libclang-rt-14-dev
    else
        echo "fuzzing needs clang and libclang-rt-14-dev" >&2
        exit 1
    fi
fi
EACH=${1:-180}
shift || true
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$BUILD_DIR" -G Ninja -DVELTO_FUZZ=ON -DBUILD_TESTING=OFF \
    ${VELTO_CMAKE_ARGS:-} >/dev/null
# Named targets build alone; without names, every target.
build_targets=(fuzz_targets)
if [ $# -gt 0 ]; then
    build_targets=()
    for name in "$@"; do build_targets+=("fuzz_$name"); done
fi
cmake --build "$BUILD_DIR" --target "${build_targets[@]}" --parallel "${VELTO_JOBS:-$(nproc)}"
# The suite's sanitizer settings: leaks at each program's exit, the same suppressions, a code of its own.
source scripts/sanitizer-env.sh
# One target: its log, and its report in <name>.report, which the loop below prints whole, so
# that targets run at once do not mix their lines.
fuzz_one() {
    local name=$1 program=$2 corpus=$3 crashes=$4
    local work="$BUILD_DIR/fuzz/work/$name"
    local artifacts="$BUILD_DIR/fuzz/artifacts/$name"
    local log="$BUILD_DIR/fuzz/$name.log"
    local failed=0
    mkdir -p "$work" "$artifacts"
    local inputs=("$work" "$corpus")
    [ -d "$crashes" ] && inputs+=("$crashes")
    local length=(-max_total_time="$EACH")
    if [ "$EACH" = 0 ]; then length=(-runs=0); fi
    # The engine's allocators keep freed blocks, so libFuzzer's per-input leak scan finds nothing
    # and costs most of the time: it is off, and leaks are checked once at the program's exit.
    "$program" "${length[@]}" -timeout=10 -detect_leaks=0 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "${inputs[@]}" </dev/null >"$log" 2>&1 || failed=1
    {
        echo "== $name: ${EACH}s"
        if [ $failed = 1 ]; then
            grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|.*runtime error)" "$log" | head -5 || true
        fi
        grep -E "^stat::number_of_executed_units|^Done " "$log" || true
        # Only an input that shows something goes into the checkout: a report at exit (a leak, a
        # fault in the shutdown) leaves an empty one behind, which would replay as nothing.
        for artifact in "$artifacts"/*; do
            [ -s "$artifact" ] || continue
            mkdir -p "$crashes"
            mv "$artifact" "$crashes/"
            echo "kept $crashes/$(basename "$artifact")"
        done
    } >"$BUILD_DIR/fuzz/$name.report"
    rm -rf "$artifacts"
    return $failed
}
JOBS=${VELTO_FUZZ_JOBS:-1}
status=0
declare -A running=()
# Waits for one running target and prints its report.
finish_one() {
    local pid=
    wait -n -p pid || status=1
    cat "$BUILD_DIR/fuzz/${running[$pid]}.report"
    unset "running[$pid]"
}
while read -r name program corpus crashes; do
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
        continue
    fi
    while [ ${#running[@]} -ge "$JOBS" ]; do finish_one; done
    fuzz_one "$name" "$program" "$corpus" "$crashes" &
    running[$!]=$name
done <"$BUILD_DIR/fuzz/targets.txt"
while [ ${#running[@]} -gt 0 ]; do finish_one; done
exit $status
