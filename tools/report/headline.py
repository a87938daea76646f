#!/usr/bin/env python3
"""Prints the headline figures of the main job: cycles of fp_mul, fp2_mul, xMUL, xDBLMUL, ec_dlog_2,
ec_dlog_3, a 13-isogeny and the 2^126 and 3^78 isogeny chains (three points pushed), and the route
of the batched GF(p^2) routines.

usage: tools/report/headline.py <build dir> <log dir>

xMUL, xDBLMUL, ec_dlog_2 and ec_dlog_3 come from the `ec-test bench` output that the main job saved
in <log dir> (any *.out file holding it): averages of time-stamp-counter ticks over its runs. The
others come from a short filtered run of bench_gf and bench_isogeny (three repetitions, medians):
bench_gf reports TSC ticks per operation directly; bench_isogeny reports time, converted at the TSC
rate measured by bench_gf in the same script (its ticks over its time for fp_mul and fp2_mul).
Exits with status 1 if any figure cannot be obtained.
"""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile

TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# Label in ec-test's output -> headline name.
EC_TEST_LINES = [
    ("xMUL", r"x-only scalar multiplication runs in \.*\s*(\d+) cycles"),
    ("xDBLMUL", r"x-only double-scalar multiplication runs in \.*\s*(\d+) cycles"),
    ("ec_dlog_2", r"dlog2 runs in \.*\s*(\d+) cycles"),
    ("ec_dlog_3", r"dlog3 runs in \.*\s*(\d+) cycles"),
]


def from_ec_test(log_dir):
    found = {}
    for path in sorted(glob.glob(os.path.join(log_dir, "*.out"))):
        with open(path, errors="replace") as f:
            text = f.read()
        for name, pattern in EC_TEST_LINES:
            m = re.search(pattern, text)
            if m and name not in found:
                found[name] = float(m.group(1))
    return found


def run_bench(exe, pattern):
    """Medians per benchmark name, {name: (ns, counters)}, and the run's context block; raises
    RuntimeError on failure."""
    if not os.access(exe, os.X_OK):
        raise RuntimeError(f"{exe} not built")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        r = subprocess.run([exe, f"--benchmark_filter={pattern}", "--benchmark_repetitions=3",
                            "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2",
                            f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=120)
        if r.returncode != 0:
            raise RuntimeError(f"{os.path.basename(exe)} failed: {r.stderr.strip()[:200]}")
        data = json.load(open(out.name))
    res = {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        ns = float(b["real_time"]) * TIME_UNITS.get(b.get("time_unit", "ns"), 1.0)
        res[name] = (ns, b)
    return res, data.get("context", {})


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build, log_dir = sys.argv[1], sys.argv[2]
    figures, sources, problems = {}, {}, []

    ec = from_ec_test(log_dir)
    for name, _ in EC_TEST_LINES:
        if name in ec:
            figures[name] = ec[name]
            sources[name] = "ec-test bench"
        else:
            problems.append(f"{name}: no 'ec-test bench' line in {log_dir}")

    rate, route = None, None
    try:
        gf, gf_context = run_bench(os.path.join(build, "bench", "bench_gf"), "^BM_(fp_mul|fp2_mul)$")
        rates = []
        for op, bm in (("fp_mul", "BM_fp_mul"), ("fp2_mul", "BM_fp2_mul")):
            if bm in gf and "cycles" in gf[bm][1]:
                figures[op] = float(gf[bm][1]["cycles"])
                sources[op] = "bench_gf"
                rates.append(figures[op] / gf[bm][0])
            else:
                problems.append(f"{op}: bench_gf did not report {bm} with a cycles counter")
        if rates:
            rate = sum(rates) / len(rates)
        route = gf_context.get("fp2_batch_route")
        if route is None:
            problems.append("batched GF(p^2) route: bench_gf did not name it in its context")
    except (RuntimeError, OSError, ValueError, subprocess.SubprocessError) as e:
        problems.append(f"fp_mul, fp2_mul: {e}")

    try:
        iso, _ = run_bench(os.path.join(build, "bench", "bench_isogeny"),
                           "^BM_(velu/1|chain_strategy/[23])$")
        for key, bm in (("13-isogeny", "BM_velu/1"), ("2^126 chain", "BM_chain_strategy/2"),
                        ("3^78 chain", "BM_chain_strategy/3")):
            if bm not in iso:
                problems.append(f"{key}: bench_isogeny did not report {bm}")
            elif rate is None:
                problems.append(f"{key}: no TSC rate to convert its time (bench_gf figures missing)")
            else:
                figures[key] = iso[bm][0] * rate
                sources[key] = "bench_isogeny (time x TSC rate)"
    except (RuntimeError, OSError, ValueError, subprocess.SubprocessError) as e:
        problems.append(f"isogenies: {e}")

    rows = [
        ("fp_mul", "GF(p) multiplication"),
        ("fp2_mul", "GF(p^2) multiplication"),
        ("xMUL", "x-only ladder, 256-bit scalar"),
        ("xDBLMUL", "double-scalar ladder, 2 x 256 bits"),
        ("ec_dlog_2", "logarithm in the 2^126-torsion"),
        ("ec_dlog_3", "logarithm in the 3^78-torsion"),
        ("13-isogeny", "Velu: kernel, codomain, one point"),
        ("2^126 chain", "strategy, 3 points pushed"),
        ("3^78 chain", "strategy, 3 points pushed"),
    ]
    print(f"  {'operation':<11} {'cycles':>11} {'fp2_mul':>8}  {'what':<35} source")
    for key, what in rows:
        v = figures.get(key)
        if v is None:
            print(f"  {key:<11} {'-':>11} {'-':>8}  {what:<35} (not obtained)")
            continue
        units = f"{v / figures['fp2_mul']:.1f}" if figures.get("fp2_mul") else "-"
        print(f"  {key:<11} {v:>11,.0f} {units:>8}  {what:<35} {sources[key]}")
    print("  cycles: time-stamp-counter ticks; ec-test: average over its runs; bench_*: median of 3")
    if route is not None:
        print(f"  batched GF(p^2) routines (fp2_*_batch) take the {route} route here (bench_gf)")
    if "13-isogeny" in sources:
        print(f"  bench_isogeny reports time: converted at {rate:.3f} ticks/ns, measured by bench_gf here")
    for p in problems:
        print(f"  headline: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
