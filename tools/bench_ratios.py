#!/usr/bin/env python3
"""Prints the field-layer benchmark ratios from Google Benchmark JSON output.

Usage:
  bench_gf --benchmark_format=json --benchmark_repetitions=5 > gf.json
  python3 tools/bench_ratios.py gf.json [--portable gf_portable.json]

For each benchmark the "cycles" counter (time-stamp counter ticks per operation) is used, else
real_time; with repetitions the minimum over the runs is taken (the least disturbed run). Each
line gives the measured ratio, the target and whether it is met. --portable compares the same
operations from a second run on the portable backend.
"""

import argparse
import json
import sys


def load(path):
    with open(path) as f:
        data = json.load(f)
    best = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        v = b.get("cycles", b.get("real_time"))
        if v is None:
            continue
        best[name] = min(best.get(name, float("inf")), float(v))
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("json")
    ap.add_argument("--portable", help="JSON of the same binary built with ISO254_BACKEND=portable")
    args = ap.parse_args()
    m = load(args.json)

    rows = []  # (label, value, target, ok)

    def have(*names):
        return all(n in m for n in names)

    def ratio(label, num, den, op, target, scale=1.0):
        if not have(num, den):
            rows.append((label, None, f"{op} {target}", None))
            return
        r = m[num] / (m[den] * scale)
        ok = r <= target if op == "<=" else r >= target
        rows.append((label, r, f"{op} {target}", ok))

    def info(label, num, den):
        if have(num, den):
            rows.append((label, m[num] / m[den], "none, for information", True))

    if have("BM_mulx_throughput"):
        limit = 24 * m["BM_mulx_throughput"]
        print(f"multiplier limit: 24 x {m['BM_mulx_throughput']:.3f} = {limit:.1f} cycles")
    ratio("fp_mul / multiplier limit (latency)", "BM_fp_mul", "BM_mulx_throughput", "<=", 1.4, 24)
    ratio("fp_mul / multiplier limit (throughput)", "BM_fp_mul_tput", "BM_mulx_throughput", "<=", 1.4, 24)
    ratio("textbook Montgomery / fp_mul", "BM_textbook_mont_mul", "BM_fp_mul", ">=", 1.7)
    ratio("OpenSSL BN_mod_mul_montgomery / fp_mul", "BM_openssl_mont_mul", "BM_fp_mul", ">=", 2.5)
    ratio("GMP mpn_mul_n+mpn_tdiv_qr / fp_mul", "BM_gmp_mpn_mulmod", "BM_fp_mul", ">=", 4.0)
    ratio("fp_sqr / fp_mul", "BM_fp_sqr", "BM_fp_mul", "<=", 0.8)
    ratio("fp_sqr / fp_mul (throughput)", "BM_fp_sqr_tput", "BM_fp_mul_tput", "<=", 0.8)
    ratio("fp_add / fp_mul", "BM_fp_add", "BM_fp_mul", "<=", 0.3)
    ratio("fp_sub / fp_mul", "BM_fp_sub", "BM_fp_mul", "<=", 0.3)
    ratio("fp2_mul / fp_mul", "BM_fp2_mul", "BM_fp_mul", "<=", 2.7)
    ratio("fp2_mul / fp_mul (throughput)", "BM_fp2_mul_tput", "BM_fp_mul_tput", "<=", 2.7)
    ratio("fp2_sqr / fp_mul", "BM_fp2_sqr", "BM_fp_mul", "<=", 2.1)
    ratio("fp2_sqr / fp_mul (throughput)", "BM_fp2_sqr_tput", "BM_fp_mul_tput", "<=", 2.1)
    ratio("FLINT fq_mul / fp2_mul", "BM_flint_fq_mul", "BM_fp2_mul", ">=", 8.0)
    ratio("mpn_sec_invert / fp_inv", "BM_gmp_mpn_sec_invert", "BM_fp_inv", ">=", 3.0)
    ratio("mpz_powm_sec(p-2) / fp_inv", "BM_gmp_mpz_powm_sec_inv", "BM_fp_inv", ">=", 3.0)
    ratio("mpz_powm_sec((p+1)/4) / fp_sqrt", "BM_gmp_mpz_powm_sec_sqrt", "BM_fp_sqrt", ">=", 3.0)
    info("mpz_powm((p-1)/2) / fp_is_square", "BM_gmp_mpz_powm_is_square", "BM_fp_is_square")
    info("mpz_powm(p-2) / fp_inv", "BM_gmp_mpz_powm_inv", "BM_fp_inv")
    info("FLINT fq_sqr / fp2_sqr", "BM_flint_fq_sqr", "BM_fp2_sqr")
    info("FLINT fq_inv / fp2_inv", "BM_flint_fq_inv", "BM_fp2_inv")
    info("FLINT fq_sqrt / fp2_sqrt", "BM_flint_fq_sqrt", "BM_fp2_sqrt")

    if args.portable:
        q = load(args.portable)
        for op in ["BM_fp_add", "BM_fp_sub", "BM_fp_mul", "BM_fp_sqr", "BM_fp_inv", "BM_fp2_mul", "BM_fp2_sqr"]:
            if op in m and op in q:
                r = q[op] / m[op]
                rows.append((f"portable / bmi2: {op[3:]}", r, "<= 1.5", r <= 1.5))

    width = max(len(r[0]) for r in rows)
    missed = 0
    for label, value, target, ok in rows:
        if value is None:
            print(f"{label:<{width}}  {'n/a':>8}  (target {target}; benchmark missing)")
            continue
        status = ("ok" if ok else "MISSED") if not target.startswith("none") else ""
        missed += 0 if ok else 1
        print(f"{label:<{width}}  {value:8.2f}  (target {target})  {status}".rstrip())
    print(f"{missed} target(s) missed" if missed else "all targets met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
