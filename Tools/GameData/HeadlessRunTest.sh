#!/bin/sh
# Writes the golf bundle and plays it headless twice, from the title to the recorded shot (the
# second time from a copy in another folder), each run from a save holding only the first-play
# marker (a first launch goes to the tutorial instead): both start and stop
# cleanly, load the play scene by name, load every sound, write their last frame, save the seven
# tables, and leave the same preferences and the same user table.
# HeadlessRunTest.sh WRITER PLAYER INPUT_SCRIPT WORK_FOLDER
set -eu
writer=$1 player=$2 input=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
"$writer" "$work/bundle" > "$work/writer.log" 2>&1 || { cat "$work/writer.log"; exit 1; }
# The second run plays a copy elsewhere: a bundle names its files relative to itself.
cp -r "$work/bundle" "$work/moved"
for run in 1 2; do
    dir="$work/run$run"
    bundle="$work/bundle"
    [ "$run" = 2 ] && bundle="$work/moved"
    mkdir -p "$dir/config/velto3d"
    # A save that has seen the play scene (the first-play marker), so the title goes on to it.
    printf 'q\tFirstPlay\t1\n' > "$dir/config/velto3d/com.velto.golf.prefs"
    XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" HOME="$dir" \
        "$player" -bundlePath "$bundle" -headless -frames 520 -writeFrames "$dir/frames" -inputScript "$input" \
        > "$dir/log.txt" 2>&1 || { tail -40 "$dir/log.txt"; echo "run $run failed"; exit 1; }
    test -s "$dir/frames/frame.png" || { echo "run $run wrote no frame"; exit 1; }
    # Script fields that reference objects later in the scene's file resolve without a nested read.
    if grep -q "Recursive Serialization" "$dir/log.txt"; then echo "run $run: a nested read while loading"; exit 1; fi
    # The title loads the play scene by name.
    if grep -q "couldn't be loaded" "$dir/log.txt"; then grep "couldn't be loaded" "$dir/log.txt"; echo "run $run: a level did not load"; exit 1; fi
    if grep -q "Cannot create" "$dir/log.txt"; then grep "Cannot create" "$dir/log.txt" | head -3; echo "run $run: a sound did not load"; exit 1; fi
    for table in UserData BeginnerStage Stage Ground Gift Costume Condition; do
        test -s "$dir/data/velto3d/GolfSaveData/$table.tsv" || { echo "run $run did not save $table"; exit 1; }
    done
done
# The enciphered stage resource is saved as plain text.
head -c 9 "$work/run1/data/velto3d/GolfSaveData/Stage.tsv" | grep -q "^LastStage" || { echo "stage table saved enciphered"; exit 1; }
cmp "$work/run1/data/velto3d/GolfSaveData/UserData.tsv" "$work/run2/data/velto3d/GolfSaveData/UserData.tsv"
# The preferences file, once the round writes one (the rest of the folder is the sound server's).
if [ -d "$work/run1/config/velto3d" ] || [ -d "$work/run2/config/velto3d" ]; then
    diff -r "$work/run1/config/velto3d" "$work/run2/config/velto3d"
fi
echo "two runs alike"
