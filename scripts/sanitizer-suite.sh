#!/usr/bin/env bash
# Sourced by asan.sh and tsan.sh once they have configured $BUILD_DIR: builds the suite and runs it
# in a bounded amount of disk. A sanitized program is large (about 200 MB under address and
# undefined), so the test programs run first and are then deleted, and the fuzz replays are built,
# run and deleted a few targets at a time. Every test of the suite runs; the exit status is the
# first failure's.
status=0
cmake --build "$BUILD_DIR" --parallel "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" -LE '^fuzz$' ${VELTO_CTEST_ARGS:-} || status=$?
if [ "${VELTO_SANITIZER_KEEP_PROGRAMS:-0}" != 1 ]; then
    find "$BUILD_DIR" -type f -name 'velto_*_tests' -delete
fi
mapfile -t fuzz_names < <(awk '{print $1}' "$BUILD_DIR/fuzz/targets.txt" | sort -u)
batch=${VELTO_SANITIZER_FUZZ_BATCH:-12}
for ((i = 0; i < ${#fuzz_names[@]}; i += batch)); do
    names=("${fuzz_names[@]:i:batch}")
    targets=()
    for name in "${names[@]}"; do targets+=("fuzz_$name"); done
    cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "${targets[@]}" || { status=1; continue; }
    pattern=$(IFS='|'; echo "${targets[*]}")
    # Each fuzz test carries its program's name as a label (cmake/Velto.cmake).
    ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" -L "^($pattern)\$" || { [ "$status" != 0 ] || status=1; }
    if [ "${VELTO_SANITIZER_KEEP_PROGRAMS:-0}" != 1 ]; then
        for target in "${targets[@]}"; do rm -f "$BUILD_DIR/fuzz/$target"; done
    fi
done
