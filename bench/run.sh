#!/usr/bin/env bash
# Builds the benchmarks in Release (build-release) and runs each program, writing one JSON file per
# program into the results folder, then the table of hot paths against their peers (bench/rows.tsv)
# as table.md beside them. Usage: bench/run.sh [RESULTS_FOLDER] [PROGRAM ...]
# VELTO_BENCH_REPETITIONS (default 5) sets the repetitions; VELTO_BENCH_CPUS (for example "0-2")
# pins every program to those cores, so that engine and peer run on the same ones.
set -euo pipefail
cd "$(dirname "$0")/.."
results=${1:-build-release/bench-results}
shift || true
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
if [ $# -gt 0 ]; then
    cmake --build build-release --target "$@"
    programs=("$@")
else
    cmake --build build-release
    programs=()
    for f in bench/bench_*.cpp; do programs+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$results"
pin=()
[ -n "${VELTO_BENCH_CPUS:-}" ] && pin=(taskset -c "$VELTO_BENCH_CPUS")
for p in "${programs[@]}"; do
    echo "== $p"
    "${pin[@]}" "build-release/bench/$p" --benchmark_repetitions="${VELTO_BENCH_REPETITIONS:-5}" \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$results/$p.json" --benchmark_out_format=json
done
python3 bench/table.py "$results" > "$results/table.md" || true
cat "$results/table.md"
