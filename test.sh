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
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" ${VELTO_CTEST_ARGS:-}
