#!/usr/bin/env python3
"""Turns bench_poly's JSON output into the table of ratios for the polynomial products.

usage: bench_poly --benchmark_out=poly.json --benchmark_out_format=json
       python3 bench/poly_bench_ratios.py poly.json

For each length: our time in fp2_mul units, the ratio to the table's multiplication count (where
it has the length), and how many times faster poly_mul is than the fastest FLINT variant
(fq_poly_mul, _KS, _univariate) and than NTL's ZZ_pEX mul. Then the same for product trees.
With repetitions, the median aggregate is used.
"""
import collections
import json
import re
import sys


def load(path):
    data = json.load(open(path))
    times, counters = collections.defaultdict(dict), {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        m = re.match(r"(BM_\w+)/(\d+)(_median)?$", b["name"])
        if not m:
            continue
        key = (m.group(1), int(m.group(2)))
        times[m.group(1)][key[1]] = b["real_time"]
        counters[key] = (b.get("fp2_mul"), b.get("vs_table"))
    return data["context"], times, counters


def main():
    ctx, t, c = load(sys.argv[1])
    print(f"fp2_mul: {float(ctx.get('fp2_mul_ns', 'nan')):.1f} ns")
    flint = [k for k in ("BM_flint_fq_poly_mul", "BM_flint_fq_poly_mul_KS", "BM_flint_fq_poly_mul_univariate") if k in t]
    print("len | poly_mul [fp2_mul] | vs table | x faster than FLINT best | x faster than NTL | low | middle | selfrec [fp2_mul]")
    for n in sorted(t.get("BM_poly_mul", {})):
        ours = t["BM_poly_mul"][n]
        units, vs = c[("BM_poly_mul", n)]
        fl = min(t[k][n] for k in flint) / ours if flint else float("nan")
        ntl = t["BM_ntl_ZZ_pEX_mul"][n] / ours if "BM_ntl_ZZ_pEX_mul" in t else float("nan")
        vs_s = f"{vs:.2f}" if vs else "-"
        others = " | ".join(f"{c[(k, n)][0]:.1f}" for k in ("BM_poly_mul_low", "BM_poly_mul_middle", "BM_poly_mul_selfreciprocal"))
        print(f"{n:3d} | {units:8.1f} | {vs_s} | {fl:.2f} | {ntl:.2f} | {others}")
    print("leaves | tree [fp2_mul] | x faster than FLINT | x faster than NTL")
    for n in sorted(t.get("BM_product_tree_LENFeq2", {})):
        ours = t["BM_product_tree_LENFeq2"][n]
        fl = t["BM_flint_product_tree_LENFeq2"][n] / ours if "BM_flint_product_tree_LENFeq2" in t else float("nan")
        ntl = t["BM_ntl_product_tree_LENFeq2"][n] / ours if "BM_ntl_product_tree_LENFeq2" in t else float("nan")
        print(f"{n:4d} | {c[('BM_product_tree_LENFeq2', n)][0]:8.1f} | {fl:.2f} | {ntl:.2f}")


if __name__ == "__main__":
    main()
