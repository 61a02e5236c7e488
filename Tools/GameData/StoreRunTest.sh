#!/bin/sh
# Writes the golf bundle, launches it once headless after the tutorial (the first-play marker set:
# the play scene saves the tables of a first game), then, owning costumes 0 and 1 with three games
# played, launches it again (which wears the saved costume 0), opens the store, drags its list one
# page, shares the costume the centre area then holds and wears it: the share names costume 1, the
# colour set of costume 1 is applied and the user table's worn costume becomes 1, without a script
# error.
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
run 420 -inputScript "$input"
if grep -q "Exception" "$work/log420.txt"; then grep -A3 "Exception" "$work/log420.txt" | head -20; echo "a script error"; exit 1; fi
grep -q "Costume colour set: 0" "$work/log420.txt" || { echo "the saved costume was not worn at the start"; exit 1; }
grep -q "Store: share" "$work/log420.txt" || { echo "SHARE was not pressed"; exit 1; }
shared="$work/data/velto3d/SharedPictures/shared-1.txt"
test -s "$shared" || { echo "nothing was shared"; exit 1; }
grep -q "Meadow" "$shared" || { cat "$shared"; echo "the share does not name costume 1, the one dragged to the centre"; exit 1; }
grep -q "Costume colour set: 1" "$work/log420.txt" || { echo "WEAR applied no colour set"; exit 1; }
grep -q "^costume	Worn	1$" "$user" || { cat "$user"; echo "the dragged-to costume was not worn"; exit 1; }
echo "store dragged, costume 1 shared and worn"
