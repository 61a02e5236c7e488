#!/usr/bin/env bash
# Builds the player and the golf game's bundle writer, writes the game's bundle and starts the game:
#   ./run.sh [--window | --headless] [frames] [player arguments...]
# In an SDL2 window (mouse for touches) when a display is present, headless otherwise or with
# --headless (or VELTO_HEADLESS=1). A headless run replays the recorded round of
# Tools/GameData/RecordedRound.input (VELTO_INPUT_SCRIPT names another, empty for none) for a number of
# frames (default 1100) and writes the last frame to build/game/frames/frame.png; a windowed run
# goes on until the window is closed unless a frame count is given. Unless XDG_CONFIG_HOME /
# XDG_DATA_HOME are set, the windowed game keeps its preferences and saved tables in
# build/game/config and build/game/data and continues that save; a headless run keeps its own in
# build/game/replay/config and build/game/replay/data, never touching the windowed save, and a
# replay starts there from a new save holding only the first-play marker (a first launch goes to
# the tutorial).
#   ./run.sh --minimal [frames] [player arguments...]
# runs the engine's minimal bundle (a first scene, no game) headless for a number of frames (default
# 120), writing the last frame to build/frames/frame.png.
# Run as root, it first installs the build dependencies, as ./test.sh does (VELTO_SKIP_DEPS=1 skips that).
set -euo pipefail
cd "$(dirname "$0")"
MODE=auto
case "${1:-}" in
    --minimal) MODE=minimal; shift ;;
    --headless) MODE=headless; shift ;;
    --window) MODE=window; shift ;;
esac
if [ "$(id -u)" = 0 ] && [ "${VELTO_SKIP_DEPS:-0}" != 1 ]; then
    ./scripts/install-deps.sh
fi
BUILD_DIR=${BUILD_DIR:-build}
FRAMES=
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    FRAMES=$1
    shift
fi
cmake -S . -B "$BUILD_DIR" -G Ninja ${VELTO_CMAKE_ARGS:-} >/dev/null

if [ "$MODE" = minimal ]; then
    cmake --build "$BUILD_DIR" --parallel "${VELTO_JOBS:-$(nproc)}" --target velto_player_program velto_write_data_folder
    BUNDLE=${VELTO_BUNDLE:-$PWD/$BUILD_DIR/bundle}
    "$BUILD_DIR/bin/velto_write_data_folder" "$BUNDLE"
    FRAMES_DIR=${VELTO_FRAMES_DIR:-$PWD/$BUILD_DIR/frames}
    exec "$BUILD_DIR/bin/velto-player" -bundlePath "$BUNDLE" -headless -frames "${FRAMES:-120}" -writeFrames "$FRAMES_DIR" "$@"
fi

cmake --build "$BUILD_DIR" --parallel "${VELTO_JOBS:-$(nproc)}" --target velto_player_program velto_write_game_data
GAME_DIR=${VELTO_GAME_DIR:-$PWD/$BUILD_DIR/game}
BUNDLE=${VELTO_BUNDLE:-$GAME_DIR/bundle}
rm -rf "$BUNDLE"
"$BUILD_DIR/bin/velto_write_game_data" "$BUNDLE"
if [ "$MODE" = auto ]; then
    MODE=headless
    if [ "${VELTO_HEADLESS:-0}" != 1 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
        MODE=window
    fi
fi
OWN_SAVE=0
if [ -z "${XDG_CONFIG_HOME:-}" ] && [ -z "${XDG_DATA_HOME:-}" ]; then
    OWN_SAVE=1
fi
# The windowed game's save is the player's own; a headless run never reads or writes it.
SAVE_DIR=$GAME_DIR
if [ "$MODE" != window ]; then
    SAVE_DIR=$GAME_DIR/replay
fi
export XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$SAVE_DIR/config}
export XDG_DATA_HOME=${XDG_DATA_HOME:-$SAVE_DIR/data}
ARGS=(-bundlePath "$BUNDLE")
if [ "$MODE" = window ]; then
    if [ -n "$FRAMES" ]; then
        ARGS+=(-frames "$FRAMES")
    fi
else
    ARGS+=(-headless -frames "${FRAMES:-1100}" -writeFrames "${VELTO_FRAMES_DIR:-$GAME_DIR/frames}")
    INPUT=${VELTO_INPUT_SCRIPT-$PWD/Tools/GameData/RecordedRound.input}
    if [ -n "$INPUT" ]; then
        ARGS+=(-inputScript "$INPUT")
        # A replay starts from a new save of its own each time, so it shows the same frames.
        if [ "$OWN_SAVE" = 1 ]; then
            echo "Headless replay: a new save in $SAVE_DIR (the windowed game's save is left as it is)"
            rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
        fi
        # The recorded round plays the play scene: a new save gets the first-play marker, so the
        # title goes on to it rather than to a first launch's tutorial.
        PREFS=$XDG_CONFIG_HOME/velto3d/com.velto.golf.prefs
        if [ ! -e "$PREFS" ]; then
            mkdir -p "$(dirname "$PREFS")"
            printf 'q\tFirstPlay\t1\n' > "$PREFS"
        fi
    fi
fi
exec "$BUILD_DIR/bin/velto-player" "${ARGS[@]}" "$@"
