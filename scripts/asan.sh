#!/usr/bin/env bash
# Address and undefined-behaviour sanitizer run: builds build-asan and runs the whole suite there.
# -O1 with line tables only compiles in about a third less time than -O2 -g, and reports still name
# the line. Undefined behaviour fails its test instead of only printing, and every program's leaks
# are checked at its exit (scripts/sanitizer-env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${VELTO_JOBS:-$(nproc)}
source scripts/sanitizer-env.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DBUILD_TESTING=ON -DVELTO_SANITIZE=address \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    ${VELTO_CMAKE_ARGS:-}
source scripts/sanitizer-suite.sh
exit "$status"
