#!/usr/bin/env bash
# Thread-sanitizer run: builds build-tsan with -DVELTO_SANITIZE=thread and runs the whole suite.
# Run it for every change that touches threads (locks, atomics, jobs, the read and loading threads).
set -euo pipefail
cd "$(dirname "$0")/.."
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
BUILD_DIR=${BUILD_DIR:-build-tsan} VELTO_SKIP_DEPS=1 \
    VELTO_CMAKE_ARGS="-DVELTO_SANITIZE=thread ${VELTO_CMAKE_ARGS:-}" exec ./test.sh
