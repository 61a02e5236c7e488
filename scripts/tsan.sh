#!/usr/bin/env bash
# Thread-sanitizer run: builds build-tsan with -DVELTO_SANITIZE=thread and runs the whole suite.
# Run it for every change that touches threads (locks, atomics, jobs, the read and loading threads).
# As in asan.sh, -O1 with line tables only compiles in about a third less time than -O2 -g, and
# reports still name the line.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-tsan}
JOBS=${VELTO_JOBS:-$(nproc)}
# The suppressions file is the run's only silencer, and it covers the GL driver alone.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-second_deadlock_stack=1}"
# llvmpipe rasterises on worker threads of its own by default. The sanitizer cannot see how they
# synchronise, and the tests draw a few small frames, so drawing on the calling thread loses nothing
# and leaves only the engine's threads for the sanitizer to judge.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
cmake -S . -B "$BUILD_DIR" -G Ninja -DBUILD_TESTING=ON -DVELTO_SANITIZE=thread \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    ${VELTO_CMAKE_ARGS:-}
source scripts/sanitizer-suite.sh
exit "$status"
