#!/usr/bin/env bash
# Two clean builds of this checkout write the same bytes: configures two new build folders, builds
# in each the writers and the data made at build time (the game's sounds, the test sounds and
# movies), runs every writer into both, and compares every file written by its sha256. Prints the
# files that differ and fails on any.
#   scripts/check-repeatable.sh [NAME]      (default build-repeatable: folders NAME-a, NAME-b, emptied first)
# The builds go through ccache when it is set up, so after a build of the same commit they
# compile little: ccache's base folder makes paths relative to the build folder, so the two
# folders sit beside build/, at its depth, where those relative paths are the same.
# VELTO_CMAKE_ARGS is passed to both configures.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build-repeatable}
JOBS=${VELTO_JOBS:-$(nproc)}
targets=(velto_write_game_data velto_write_data_folder velto_write_serialized_file velto_write_webstream
         velto_write_video_frames velto_game_sounds velto_audiokit_test_sounds velto_shell_test_movies)
scenes=(vertex-lit realtime-gi shadowed probe-lit flares-halos deferred-lighting deferred-shading
        reflection-box image-effects image-effects-lens skinned-bar procedural)
case "$root" in */*) echo "check-repeatable.sh: give a folder name beside build/, not a path" >&2; exit 2 ;; esac
rm -rf "$root-a" "$root-b"
for side in a b; do
    build=$root-$side
    out=$build/written
    echo "== build $side"
    cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=OFF ${VELTO_CMAKE_ARGS:-} >/dev/null
    if ! cmake --build "$build" --parallel "$JOBS" --target "${targets[@]}" > "$build/build.log" 2>&1; then
        tail -n 60 "$build/build.log"
        exit 1
    fi
    mkdir -p "$out"
    # What the build wrote for the writers and the tests.
    cp -r "$build/Tools/GameData/sounds" "$out/game-sounds"
    cp -r "$build/Platform/AudioKit/testsounds" "$out/test-sounds"
    cp -r "$build/Platform/Shell/testmovies" "$out/test-movies"
    # Every writer's output.
    "$build/bin/velto_write_game_data" "$out/game" >/dev/null
    "$build/bin/velto_write_data_folder" "$out/minimal" >/dev/null
    "$build/bin/velto_write_data_folder" --gui-sample "$out/gui-sample" >/dev/null
    "$build/bin/velto_write_data_folder" --falling-bodies "$out/falling-bodies" >/dev/null
    for scene in "${scenes[@]}"; do
        "$build/bin/velto_write_data_folder" --scene "$scene" "$out/scene-$scene" >/dev/null
    done
    "$build/bin/velto_write_serialized_file" --objects 4 "$out/objects.assets" >/dev/null
    "$build/bin/velto_write_serialized_file" --class GameObject --class Transform "$out/classes.assets" >/dev/null
    "$build/Tools/WriteWebStream/velto_write_webstream" "$out/web.stream" mainData="$out/minimal/Data/mainData" >/dev/null
    "$build/Tools/WriteVideoFrames/velto_write_video_frames" "$out/pattern.frames" 32 24 10 10 >/dev/null
    (cd "$out" && find . -type f -print0 | sort -z | xargs -0 sha256sum) > "$build/written.sha256"
done
if ! diff "$root-a/written.sha256" "$root-b/written.sha256" > "$root-b/differences.txt"; then
    echo "Two builds wrote different bytes ($root-a/written and $root-b/written):"
    grep '^<' "$root-b/differences.txt" | awk '{print "  " $3}'
    exit 1
fi
echo "Two builds wrote the same $(wc -l < "$root-a/written.sha256") files."
