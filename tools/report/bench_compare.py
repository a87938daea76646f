#!/usr/bin/env python3
"""Prints base/head timing ratios from the JSON runs of tools/bench-compare.sh.

Reads <dir>/<binary>.<base|head>.<round>.json, takes per benchmark the median CPU time over the
rounds of each side, and prints one line per benchmark present on both sides, then the geometric
mean of the ratios. A ratio above 1 means the head (the working tree) is faster.
"""
import json
import math
import pathlib
import statistics
import sys
from collections import defaultdict


def load(directory):
    times = defaultdict(lambda: defaultdict(list))  # (binary, name) -> side -> [cpu time]
    for path in sorted(pathlib.Path(directory).glob("*.json")):
        binary, side, _round, _ext = path.name.rsplit(".", 3)
        text = path.read_text()
        if not text.strip():
            continue
        for bench in json.loads(text).get("benchmarks", []):
            if bench.get("run_type", "iteration") == "iteration" and "error_occurred" not in bench:
                times[(binary, bench["name"])][side].append(bench["cpu_time"])
    return times


def main(directory):
    rows = []
    for (binary, name), sides in sorted(load(directory).items()):
        if sides["base"] and sides["head"]:
            base, head = statistics.median(sides["base"]), statistics.median(sides["head"])
            if head > 0:
                rows.append((binary, name, base, head, base / head))
    if not rows:
        print("no benchmark ran on both sides")
        return 1
    width = max(len(f"{b}/{n}") for b, n, *_ in rows)
    print(f"{'benchmark':<{width}}  {'base ns':>12}  {'head ns':>12}  base/head")
    for binary, name, base, head, ratio in rows:
        print(f"{binary + '/' + name:<{width}}  {base:12.1f}  {head:12.1f}  {ratio:9.3f}")
    geomean = math.exp(sum(math.log(r[4]) for r in rows) / len(rows))
    print(f"geometric mean of base/head over {len(rows)} benchmarks: {geomean:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
