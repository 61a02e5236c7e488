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
