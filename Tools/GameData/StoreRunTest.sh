#!/bin/sh
# Writes the golf bundle, launches it once headless after the tutorial (the first-play marker set:
# the play scene saves the tables of a first game), then, owning costumes 0 and 1 with three games
# played, launches it again, opens the store, drags its list one page and shares the costume the
# centre area then holds: the share names costume 1, without a script error.
# StoreRunTest.sh WRITER PLAYER INPUT_SCRIPT WORK_FOLDER
set -eu
writer=$1 player=$2 input=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
"$writer" "$work/bundle" > "$work/writer.log" 2>&1 || { cat "$work/writer.log"; exit 1; }
run() {
    frames=$1
    shift
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work" \
        "$player" -bundlePath "$work/bundle" -headless -frames "$frames" -writeFrames "$work/frames$frames" "$@" \
        > "$work/log$frames.txt" 2>&1 || { tail -40 "$work/log$frames.txt"; echo "run of $frames frames failed"; exit 1; }
}
mkdir -p "$work/config/velto3d"
printf 'q\tFirstPlay\t1\n' > "$work/config/velto3d/com.velto.golf.prefs"
run 320
user="$work/data/velto3d/GolfSaveData/UserData.tsv"
test -s "$user" || { echo "the first launch saved no user table"; exit 1; }
grep -q "^costume	Worn	0$" "$user" || { cat "$user"; echo "a first game does not wear costume 0"; exit 1; }
sed -i 's/^owned\tOwned\t.*/owned\tOwned\t0,1/' "$user"
printf 'q\tPlayCount\t3\n' >> "$work/config/velto3d/com.velto.golf.prefs"
run 380 -inputScript "$input"
if grep -q "Exception" "$work/log380.txt"; then grep -A3 "Exception" "$work/log380.txt" | head -20; echo "a script error"; exit 1; fi
grep -q "Store: share" "$work/log380.txt" || { echo "SHARE was not pressed"; exit 1; }
shared="$work/data/velto3d/SharedPictures/shared-1.txt"
test -s "$shared" || { echo "nothing was shared"; exit 1; }
grep -q "Meadow" "$shared" || { cat "$shared"; echo "the share does not name costume 1, the one dragged to the centre"; exit 1; }
echo "store dragged and costume 1 shared"
