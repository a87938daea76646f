#!/usr/bin/env python3
"""What a call through the Python module costs, against the same work in C++.

Prints, per operation, the time of one call from Python, the C++ figure of the same routine from
the Google Benchmark binaries of the build (when found) and their ratio, then what batching gains:
the images of 100 points under one 13-isogeny in one evaluate() call against 100 calls.

  PYTHONPATH=build/release/python python3 examples/python/timing.py [build/release/bench]
"""
import json
import pathlib
import subprocess
import sys
import tempfile
import timeit

import iso254


def per_call(stmt, number, **names):
    """The best of five runs of number calls, in nanoseconds per call."""
    return min(timeit.repeat(stmt, globals=names, number=number, repeat=5)) / number * 1e9


def cpp_ns(bench_dir, binary, name):
    """The C++ time (ns) of the Google Benchmark name of binary, or None without the binary."""
    exe = pathlib.Path(bench_dir) / binary
    if not exe.exists():
        return None
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([str(exe), f"--benchmark_filter=^{name}$", "--benchmark_min_time=0.2",
                        f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        result = json.load(open(out.name))["benchmarks"][0]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6}[result["time_unit"]]
    return result["real_time"] * scale


def main():
    bench_dir = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench"
    E0, BA = iso254.E0, iso254.BASIS_PLUS_ODD
    x, y = iso254.Fp2(3, 7), iso254.Fp2(5, 11)
    K = E0.mul(3**78, BA.P)  # order 13
    T = iso254.BASIS_2.P
    points = [E0.mul(k, T) for k in range(1, 101)]
    phi = iso254.Isogeny(E0, K, 13)

    rows = [
        ("Fp2 multiplication (x * y)", per_call("x * y", 200000, x=x, y=y),
         cpp_ns(bench_dir, "bench_gf", "BM_fp2_mul")),
        ("13-isogeny: kernel, codomain, 1 image", per_call("Isogeny(E, K, 13)(T)", 2000, Isogeny=iso254.Isogeny,
                                                            E=E0, K=K, T=T),
         cpp_ns(bench_dir, "bench_isogeny", "BM_velu/1")),
    ]
    print(f"iso254 {iso254.__version__} ({iso254.BACKEND} core), C++ figures from {bench_dir}")
    print(f"{'operation':<40} {'Python':>10} {'C++':>10} {'ratio':>7}")
    for name, py_ns, c_ns in rows:
        cpp = f"{c_ns:8.0f}ns" if c_ns else "       n/a"
        ratio = f"{py_ns / c_ns:6.1f}x" if c_ns else "    n/a"
        print(f"{name:<40} {py_ns:8.0f}ns {cpp} {ratio}")

    one_call = per_call("phi.evaluate(points)", 200, phi=phi, points=points)
    many_calls = per_call("[phi(P) for P in points]", 200, phi=phi, points=points)
    print(f"100 images under one 13-isogeny: one evaluate() call {one_call / 1e3:.1f} us, "
          f"100 calls {many_calls / 1e3:.1f} us ({many_calls / one_call:.1f}x)")


if __name__ == "__main__":
    main()
