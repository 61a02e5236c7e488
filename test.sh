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
    # The failures' output scrolls far above the summary: the end of each one's output (where a
    # crash report stands) is repeated, and they run once more, alone, so that both end the log.
    log="$BUILD_DIR/Testing/Temporary/LastTest.log"
    if [ -f "$log" ]; then
        echo "The end of the output of each test that failed:"
        awk '
            /^[0-9]+\/[0-9]+ Test: / { name = $3; n = 0; inside = 0; next }
            /^<end of output>$/ { inside = 0; next }
            inside { lines[n++] = $0; next }
            /^Output:$/ { getline; inside = 1; next }
            /^Test Failed/ {
                if (name == "") next
                print "---- " name
                for (i = (n > 60 ? n - 60 : 0); i < n; ++i) print lines[i]
                name = ""
            }
            /^Test Passed/ { name = "" }' "$log" || true
    fi
    echo "Once more, alone, the tests that failed:"
    ctest --test-dir "$BUILD_DIR" --rerun-failed --output-on-failure || true
fi
exit "$status"
