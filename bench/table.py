#!/usr/bin/env python3
"""Turns the JSON files of a benchmark run (one per program, Google Benchmark's --benchmark_out)
into the table of hot paths against their peers that bench/rows.tsv lists: hot path, peer, goal,
ratio, met. Usage: bench/table.py RESULTS_FOLDER [ROWS_FILE] > table.md"""
import json
import os
import re
import sys

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load_runs(folder):
    """Every program's runs, by program name, then run name: the median where the run repeated."""
    programs = {}
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".json"):
            continue
        with open(os.path.join(folder, file)) as stream:
            data = json.load(stream)
        runs = {}
        for entry in data.get("benchmarks", []):
            name = entry.get("run_name", entry["name"])
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    runs[name] = entry
            elif name not in runs or runs[name].get("run_type") != "aggregate":
                runs[name] = entry
        programs[file[: -len(".json")]] = runs
    return programs


def find(runs, name):
    if name in runs:
        return runs[name]
    pattern = re.compile(name)
    matches = [run for key, run in runs.items() if pattern.fullmatch(key)]
    return matches[0] if len(matches) == 1 else None


def time_of(run):
    # Real time where the benchmark asked for it (its name says so), else CPU time.
    key = "real_time" if "/real_time" in run["name"] or "/manual_time" in run["name"] else "cpu_time"
    return run[key] * UNIT_MS[run.get("time_unit", "ns")]


def measure(runs, engine_name, peer):
    engine = find(runs, engine_name)
    if engine is None:
        return None, "no run " + engine_name
    if peer == "-":
        return time_of(engine), None
    if peer.startswith("counter:"):
        counter = peer[len("counter:"):]
        if counter not in engine:
            return None, "no counter " + counter
        return float(engine[counter]), None
    scale = 1.0
    if "*" in peer:
        peer, factor = peer.rsplit("*", 1)
        scale = float(factor)
    other = find(runs, peer)
    if other is None:
        return None, "no run " + peer
    return time_of(engine) / (time_of(other) * scale), None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    rows_file = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "rows.tsv")
    programs = load_runs(folder)
    print("| hot path | peer | goal | measured | met |")
    print("|---|---|---|---|---|")
    missing = 0
    with open(rows_file) as stream:
        for line in stream:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            path, goal, program, engine, peer = line.split("\t")
            runs = programs.get(program)
            if runs is None:
                value, problem = None, "no results of " + program
            else:
                value, problem = measure(runs, engine, peer)
            limit = float(goal.lstrip("<=").rstrip("ms"))
            absolute = goal.endswith("ms")
            if value is None:
                missing += 1
                print(f"| {path} | {peer} | {goal} | {problem} | - |")
                continue
            if absolute:
                # Per-call figures are far below a millisecond.
                shown = f"{value * 1e6:.2f} ns" if value < 1e-3 else f"{value:.3f} ms"
            else:
                shown = f"{value:.2f}x"
            print(f"| {path} | {'-' if absolute else peer} | {goal} | {shown} | {'yes' if value <= limit else 'no'} |")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
