#!/usr/bin/env bash
# Builds the player and the golf game's bundle writer, writes the game's bundle and plays it
# headless for a number of frames (default 1100) from the title scene with the recorded round of
# Tools/GameData/RecordedRound.input, writing the last frame to build/play/frames/frame.png:
# ./play.sh [frames] [player arguments...]
# VELTO_INPUT_SCRIPT names another input script (empty: none). The game's preferences and saved
# tables go to build/play/config and build/play/data unless XDG_CONFIG_HOME / XDG_DATA_HOME are set.
# Run as root, it first installs the build dependencies, as ./test.sh does (VELTO_SKIP_DEPS=1 skips that).
set -euo pipefail
cd "$(dirname "$0")"
if [ "$(id -u)" = 0 ] && [ "${VELTO_SKIP_DEPS:-0}" != 1 ]; then
    ./scripts/install-deps.sh
fi
BUILD_DIR=${BUILD_DIR:-build}
FRAMES=${1:-1100}
shift || true
cmake -S . -B "$BUILD_DIR" -G Ninja ${VELTO_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" --parallel "${VELTO_JOBS:-$(nproc)}" --target velto_player_program velto_write_game_data
PLAY_DIR=${VELTO_PLAY_DIR:-$PWD/$BUILD_DIR/play}
BUNDLE=${VELTO_BUNDLE:-$PLAY_DIR/bundle}
rm -rf "$BUNDLE"
"$BUILD_DIR/bin/velto_write_game_data" "$BUNDLE"
export XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$PLAY_DIR/config}
export XDG_DATA_HOME=${XDG_DATA_HOME:-$PLAY_DIR/data}
INPUT=${VELTO_INPUT_SCRIPT-$PWD/Tools/GameData/RecordedRound.input}
ARGS=(-bundlePath "$BUNDLE" -headless -frames "$FRAMES" -writeFrames "${VELTO_FRAMES_DIR:-$PLAY_DIR/frames}")
if [ -n "$INPUT" ]; then
    ARGS+=(-inputScript "$INPUT")
    # The recorded round plays the play scene: a new save gets the first-play marker, so the title
    # goes on to it rather than to a first launch's tutorial.
    PREFS=$XDG_CONFIG_HOME/velto3d/com.velto.golf.prefs
    if [ ! -e "$PREFS" ]; then
        mkdir -p "$(dirname "$PREFS")"
        printf 'q\tFirstPlay\t1\n' > "$PREFS"
    fi
fi
exec "$BUILD_DIR/bin/velto-player" "${ARGS[@]}" "$@"
