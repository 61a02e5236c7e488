#!/bin/sh
# Writes the golf bundle, launches it once headless after the tutorial (the first-play marker set:
# the title goes on to the play scene, which saves the tables of a first game),
# then, with 600 coins and three games played, launches it again and taps the prize machine, its
# draw and its back button: the draw takes 500 coins and records one more owned costume, and the
# run returns to the play scene without a script error.
# PrizeRunTest.sh WRITER PLAYER INPUT_SCRIPT WORK_FOLDER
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
sed -i 's/^coins\tCoins\t.*/coins\tCoins\t600/' "$user"
printf 'q\tPlayCount\t3\n' >> "$work/config/velto3d/com.velto.golf.prefs"
run 420 -inputScript "$input"
if grep -q "Exception" "$work/log420.txt"; then grep -A3 "Exception" "$work/log420.txt" | head -20; echo "a script error"; exit 1; fi
grep -q "^coins	Coins	100$" "$user" || { cat "$user"; echo "the draw did not take 500 coins"; exit 1; }
grep -q "^owned	Owned	0,[0-9]*$" "$user" || { cat "$user"; echo "the draw recorded no costume"; exit 1; }
test -s "$work/frames420/frame.png" || { echo "no frame written"; exit 1; }
echo "prize machine drawn and left"
