#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets (run once; the files are committed). The text
# targets' seeds are written here; the serialization targets' seeds by the engine's own writers,
# through the fuzz_serialize_seeds program of a build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}

seed() { mkdir -p "$(dirname "$1")"; printf "$2" > "$1"; }

c=Runtime/Foundation/fuzz/corpus/commandline
seed $c/batchmode-logfile 'velto\0-batchmode\0-logFile\0out.log'
seed $c/values-until-switch 'velto\0-runUnitTests\0-automated\0-filter\0first\0second\0-x'
seed $c/case-and-empty 'velto\0-BATCHMODE\0value\0\0-\0--\0-logfile'

p=Runtime/Foundation/fuzz/corpus/pathname
seed $p/dot-segments 'Assets/../Data/./level1.bin'
seed $p/unc-long '//?/UNC/server/share/dir/file.txt'
seed $p/drive-backslashes 'C:\\Games\\velto\\Data\\mainData'
seed $p/climbing '/a//b/../../../c/'
seed $p/mounted 'mem:/bundle/x.y.z'
seed $p/device '//./pipe/name\0tail'

u=Platform/Managed/fuzz/corpus/utf8
seed $u/ascii 'plain ascii text'
seed $u/multibyte 'Gr\xc3\xbc\xc3\x9fe, \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e, \xf0\x9f\x98\x80'
seed $u/ill-formed '\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82 \xff'
seed $u/utf16-surrogates '\x01A\x00\x00\xd8\x00\xdc\x00\xd8'

# UTF text both ways (the foundations' conversions): valid, refused, truncated, and UTF-16 units.
f=Runtime/Foundation/fuzz/corpus/utf
seed $f/above-max '\x61\x62\xf4\x90\x80\x80'
seed $f/ascii '\x61\x62\x63'
seed $f/encoded-surrogate '\xed\xa0\x80'
seed $f/mixed '\x63\x61\x66\xc3\xa9\x20\xe2\x82\xac\x35\x20\xf0\x9f\x8f\x8c\x20\x67\x6f\x6c\x66'
seed $f/truncated '\x61\x62\xe2\x82'
seed $f/utf16-lone-and-pair '\x00\xd8\x41\x00\x3c\xd8\xcc\xdf'

# The network state stream: flags, string length, previous state, value kinds, then the peer's bits.
n=Runtime/Network/fuzz/corpus/networkstatestream
seed $n/delta-changed-and-not '\x01\x00\x1a\x00\x00\x80\x3f\x00\x00\x80\x3f\x0a\x00\x00\x00\x01\x63\x02\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x06\x08\x08\x01\x02\x03\x06\x40\x3f\x80\x0d\x1b\x71\xff\x00\x40'
seed $n/delta-empty-previous '\x01\x00\x00\x06\x00\x01\x03\x04\x05\x06\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff'
seed $n/delta-ends-early '\x01\x00\x1a\x00\x00\x80\x3f\x00\x00\x80\x3f\x0a\x00\x00\x00\x01\x63\x02\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x04\x01\x01\x01\x01\x80\x00\x00'
seed $n/plain-all-kinds '\x00\x04\x00\x08\x01\x00\x02\x03\x04\x05\x06\x07\x00\x00\x00\x01\x3f\x00\x00\x00\x76\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20\x21\x22\x23\x24\x25\x26\x27\x67\x6f\x6c\x66'
seed $n/plain-string-too-long '\x00\x64\x00\x02\x07\x01\x78\x78\x78\x78\x78\x78\x78\x78\x78\x78\x78\x78'

# Sound data for the kit's readers, made by sox and oggenc.
a=Platform/AudioKit/fuzz/corpus/audiodecoders
mkdir -p $a
sox -n -r 8000 -c 1 -b 16 $a/mono16.wav synth 0.05 sine 440
sox -n -r 22050 -c 2 -b 8 $a/stereo8.wav synth 0.01 square 300
sox -n -r 11025 -c 1 -e floating-point -b 32 $a/float32.wav synth 0.01 sine 200
sox -n -r 8000 -c 3 -b 24 $a/three24.wav synth 0.01 sine 100
sox -n -r 8000 -c 2 -b 16 "$a/.stereo.wav" synth 0.1 sine 300
oggenc -Q -q 0 -o $a/stereo.ogg "$a/.stereo.wav"
# A chain of a stereo, a mono and a stereo link.
sox -n -r 8000 -c 1 -b 16 "$a/.mono.wav" synth 0.05 sine 500
oggenc -Q -q 0 -s 1 -o "$a/.link1.ogg" "$a/.stereo.wav"
oggenc -Q -q 0 -s 2 -o "$a/.link2.ogg" "$a/.mono.wav"
oggenc -Q -q 0 -s 3 -o "$a/.link3.ogg" "$a/.stereo.wav"
cat "$a/.link1.ogg" "$a/.link2.ogg" "$a/.link3.ogg" > $a/chained.ogg
# A chain of two shapes: a mono 22,050 Hz link, then a stereo 44,100 Hz one.
sox -n -r 22050 -c 1 -b 16 "$a/.mono22.wav" synth 0.05 sine 550
sox -n -r 44100 -c 2 -b 16 "$a/.stereo44.wav" synth 0.05 sine 440
oggenc -Q -q 0 -s 4 -o "$a/.link4.ogg" "$a/.mono22.wav"
oggenc -Q -q 0 -s 5 -o "$a/.link5.ogg" "$a/.stereo44.wav"
cat "$a/.link4.ogg" "$a/.link5.ogg" > $a/chained-shapes.ogg
rm -f "$a/.stereo.wav" "$a/.mono.wav" "$a/.mono22.wav" "$a/.stereo44.wav" "$a"/.link?.ogg
seed $a/raw-bytes '\x85\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0'
seed $a/riff-truncated 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00'

if [ -x "$BUILD_DIR/fuzz/fuzz_serialize_seeds" ]; then
    "$BUILD_DIR/fuzz/fuzz_serialize_seeds" Runtime/Serialize/fuzz
else
    echo "build fuzz_serialize_seeds in $BUILD_DIR for the serialization seeds" >&2
fi
if [ -x "$BUILD_DIR/fuzz/fuzz_serializedfile_seeds" ]; then
    "$BUILD_DIR/fuzz/fuzz_serializedfile_seeds" Runtime/Serialize/fuzz
else
    echo "build fuzz_serializedfile_seeds in $BUILD_DIR for the serialized-file seeds" >&2
fi

# The player settings with a default cursor (playerassetmanagers), the cameras, lights and settings
# managers with a changed GI record (storedcameras) and a level carrying it (scenefile).
if [ -x "$BUILD_DIR/fuzz/fuzz_player_seeds" ] && [ -x "$BUILD_DIR/fuzz/fuzz_camera_seeds" ]; then
    "$BUILD_DIR/fuzz/fuzz_player_seeds" Runtime/Player/fuzz/corpus/playerassetmanagers
    "$BUILD_DIR/fuzz/fuzz_camera_seeds" Runtime/Camera/fuzz/corpus/storedcameras Runtime/Player/fuzz/corpus/scenefile
else
    echo "build fuzz_player_seeds and fuzz_camera_seeds in $BUILD_DIR for the settings seeds" >&2
fi

# The written bundle's shared assets (committed as a scenefile seed) with one byte of its type
# trees changed: levels whose objects the player must refuse, or whose file it must refuse, with
# an error naming it; the SceneDamage tests replay them from the crash folder. Each typetree seed
# is the changed class's tree after a mode byte of 0 (a blob of format version 15, little-endian):
# bytes [57, 1981) hold class 21's tree, [9261, 9829) class 48's and [10363, 11786) class 213's.
s=Runtime/Player/fuzz/corpus/scenefile
t=Runtime/Serialize/fuzz/corpus/typetree
for change in 1704:00:57:1981 1704:01:57:1981 9271:01:9261:9829 10712:01:10363:11786 10712:04:10363:11786 \
              11481:01:10363:11786; do
    IFS=: read -r offset value first end <<< "$change"
    name=sharedassets-byte-$offset-$value
    cp $s/written-sharedassets0.assets $s/$name
    printf "\\x$value" | dd of=$s/$name bs=1 seek=$offset conv=notrunc status=none
    cp $s/$name Runtime/Player/fuzz/crashes/scenefile/$name
    { printf '\x00'; dd if=$s/$name bs=1 skip=$first count=$((end - first)) status=none; } > $t/$name
done

# Stored curves, inline and with their keys in a resource image (byte 0: the read).
k=Runtime/Audio/fuzz/corpus/storedcurves
seed $k/three-keys '\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\xbf\x00\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x80\x40\x00\x00\x00\xc0\x00\x00\x80\x3f\x00\x00\x00\x00\x01\x00\x00\x00'
seed $k/empty '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'
seed $k/three-keys-swapped '\x01\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x3f\x80\x00\x00\x3f\x80\x00\x00\xbf\x80\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x00\x40\x80\x00\x00\xc0\x00\x00\x00\x3f\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01'
seed $k/three-keys-converted '\x02\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\xbf\x00\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x80\x40\x00\x00\x00\xc0\x00\x00\x80\x3f\x00\x00\x00\x00\x01\x00\x00\x00'
seed $k/image-three-keys '\x03\x40\x00\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\xbf\x00\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x80\x40\x00\x00\x00\xc0\x00\x00\x80\x3f\x03\x00\x00\x00\x10\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00'
seed $k/image-count-past-end '\x03\x40\x00\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\xbf\x00\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x80\x40\x00\x00\x00\xc0\x00\x00\x80\x3f\x04\x00\x00\x00\x10\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00'
seed $k/image-negative-count '\x03\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\xbf\x00\x00\x00\x3f\xff\xff\xff\xff\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00'
seed $k/image-unaligned-offset '\x03\x22\x00\xee\xee\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\xbf\x00\x00\x00\x3f\x02\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00'
seed $k/image-swapped '\x04\x40\x00\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\xee\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x3f\x80\x00\x00\x3f\x80\x00\x00\xbf\x80\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x00\x40\x80\x00\x00\xc0\x00\x00\x00\x3f\x80\x00\x00\x00\x00\x00\x03\x00\x00\x00\x10\x00\x00\x00\x02\x00\x00\x00\x00'

# Built courses of the path terrain kit, written by its fuzz program from the components' fields.
if [ -x "$BUILD_DIR/fuzz/fuzz_pathterrain" ]; then
    mkdir -p PathTerrain/fuzz/corpus/pathterrain
    VELTO_PATHTERRAIN_SEEDS=PathTerrain/fuzz/corpus/pathterrain "$BUILD_DIR/fuzz/fuzz_pathterrain"
else
    echo "build fuzz_pathterrain in $BUILD_DIR for the path terrain seeds" >&2
fi
# Video frame files of the synthetic frame source, with and without an audio track.
w="$BUILD_DIR/Tools/WriteVideoFrames/velto_write_video_frames"
if [ -x "$w" ]; then
    "$w" Platform/Shell/fuzz/corpus/videoframes/pattern-4x2x3 4 2 3 30
    "$w" --tone 440 --audio-rate 8000 --channels 2 Platform/Shell/fuzz/corpus/videoframes/pattern-tone-2x2x3 2 2 3 30
else
    echo "build velto_write_video_frames in $BUILD_DIR for the video frame seeds" >&2
fi
