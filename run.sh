#!/usr/bin/env bash
# Builds the player and the data-folder writer, writes the minimal bundle and starts the player on
# it headless for a number of frames (default 120), writing the last frame to build/frames/frame.png:
# ./run.sh [frames] [player arguments...]
# Run as root, it first installs the build dependencies, as ./test.sh does (VELTO_SKIP_DEPS=1 skips that).
set -euo pipefail
cd "$(dirname "$0")"
if [ "$(id -u)" = 0 ] && [ "${VELTO_SKIP_DEPS:-0}" != 1 ]; then
    ./scripts/install-deps.sh
fi
BUILD_DIR=${BUILD_DIR:-build}
FRAMES=${1:-120}
shift || true
cmake -S . -B "$BUILD_DIR" -G Ninja ${VELTO_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" --parallel "${VELTO_JOBS:-$(nproc)}" --target velto_player_program velto_write_data_folder
BUNDLE=${VELTO_BUNDLE:-$PWD/$BUILD_DIR/bundle}
"$BUILD_DIR/bin/velto_write_data_folder" "$BUNDLE"
FRAMES_DIR=${VELTO_FRAMES_DIR:-$PWD/$BUILD_DIR/frames}
exec "$BUILD_DIR/bin/velto-player" -bundlePath "$BUNDLE" -headless -frames "$FRAMES" -writeFrames "$FRAMES_DIR" "$@"
