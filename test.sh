#!/usr/bin/env bash
# Installs the build dependencies (when run as root), builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
if [ "$(id -u)" = 0 ] && [ "${VELTO_SKIP_DEPS:-0}" != 1 ]; then
    ./scripts/install-deps.sh
fi
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${VELTO_JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DBUILD_TESTING=ON ${VELTO_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" --parallel "$JOBS"
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" ${VELTO_CTEST_ARGS:-} || status=$?
if [ "$status" != 0 ]; then
    # The failures' output scrolls far above the summary: run them once more, alone, so it ends the log.
    echo "Once more, alone, the tests that failed:"
    ctest --test-dir "$BUILD_DIR" --rerun-failed --output-on-failure || true
fi
exit "$status"
