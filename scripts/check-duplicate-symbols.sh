#!/usr/bin/env bash
# Checks of the built tree that the compiler and linker let through:
# - no function or variable is defined in two of the engine's static libraries (or twice in one):
#   a program links whichever archive comes first and silently gets that body. Only strong
#   definitions count (nm types T, D, B, R); inline functions, template instantiations and
#   other weak or COMDAT symbols are one body by construction.
# - no dynamic_cast in engine code outside tests: engine objects are cast through the class
#   registry (ObjectCast), other classes through their own kind query.
# Usage: scripts/check-duplicate-symbols.sh [build folder] (default: build). The libraries are the
# ones the build's configure listed in <build folder>/static-libraries.txt (test-support libraries
# left out: their stand-ins replace real definitions in the test programs, which link no other).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

# Engine sources: every library folder; tests (*Tests.cpp, test mains, test support, Tests/
# folders) may cast as they like.
casts=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.mm' '\bdynamic_cast[[:space:]]*<' \
            Runtime Classes ScriptApi UI Game PathTerrain ImageEffects Platform |
        grep -vE '^[^:]*(Tests\.cpp|TestMain\.cpp|TestSupport\.(h|cpp)|/Tests/[^:]*):' || true)
if [ -n "$casts" ]; then
    echo "dynamic_cast in engine code (use ObjectCast<T> or the class's kind query):"
    echo "$casts"
    status=1
fi

source scripts/built-file-list.sh
read_built_files "$build/static-libraries.txt" "is not built"
libraries=("${built_files[@]}")

# One line per strong definition: symbol, then "library(member)".
duplicates=$(for library in "${libraries[@]}"; do
                 nm -A --defined-only "$library" 2>/dev/null |
                     awk -v lib="$(basename "$library")" '
                         NF >= 3 && $(NF - 1) ~ /^[TDBR]$/ {
                             where = $1
                             sub(/:$/, "", where)
                             n = split(where, parts, ":")
                             print $NF "\t" lib "(" parts[n - 1] ")"
                         }'
             done | sort | awk -F'\t' '
                 $1 == last { places = places " " $2; ++count; next }
                 { if (count > 1) print last "\t" places; last = $1; places = $2; count = 1 }
                 END { if (count > 1) print last "\t" places }')
if [ -n "$duplicates" ]; then
    echo "Symbols defined more than once in the static libraries:"
    # A constructor or destructor has two mangled names of one demangled name: shown once.
    while IFS=$'\t' read -r symbol places; do
        echo "  $(echo "$symbol" | c++filt): $places"
    done <<< "$duplicates" | sort -u
    status=1
fi

[ "$status" = 0 ] && echo "One definition per symbol in ${#libraries[@]} static libraries; no dynamic_cast in engine code"
exit "$status"
