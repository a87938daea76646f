#!/usr/bin/env python3
"""Writes the benchmark report (Markdown) and its chart from Google Benchmark JSON results.

usage: tools/report/bench_report.py --results DIR --build DIR [--pairs FILE] [--out FILE] [--chart FILE]

DIR holds bench_<name>.json, one per benchmark binary, written in one session by
tools/bench-report.sh (--benchmark_out, with repetitions: the medians are used). What is compared
with what, the targets and the per-length tables are all listed in bench_pairs.tsv (beside this
script); it only evaluates them. The chart is drawn by gnuplot (bench_chart.gp, also beside it)
when gnuplot is installed. Python standard library only.
"""

import argparse
import ast
import json
import operator
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# Keys of a Google Benchmark run that are not user counters.
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message",
    "items_per_second", "bytes_per_second",
}


# ---- results -------------------------------------------------------------------------------------

class Results:
    """Medians per benchmark of every binary, in TSC cycles (or ns when no rate is known)."""

    def __init__(self, directory):
        self.runs = {}      # (binary, run name) -> {"ns": float, "counters": {..}, "label": str}
        self.context = {}   # binary -> context block
        self.errors = []    # (binary, run name, message)
        for fname in sorted(os.listdir(directory)):
            m = re.fullmatch(r"bench_(\w+)\.json", fname)
            if not m:
                continue
            with open(os.path.join(directory, fname)) as f:
                try:
                    data = json.load(f)
                except json.JSONDecodeError as e:
                    self.errors.append((m.group(1), "-", f"unreadable JSON: {e}"))
                    continue
            self._load(m.group(1), data)
        self.rate = None    # TSC ticks per ns
        self.rate_from = []

    def _load(self, binary, data):
        self.context[binary] = data.get("context", {})
        seen_median = set()
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            if b.get("error_occurred"):
                self.errors.append((binary, name, b.get("error_message", "error")))
                continue
            is_agg = b.get("run_type") == "aggregate"
            if is_agg and b.get("aggregate_name") != "median":
                continue
            if not is_agg and (binary, name) in seen_median:
                continue
            ns = float(b["real_time"]) * TIME_UNITS.get(b.get("time_unit", "ns"), 1.0)
            counters = {k: float(v) for k, v in b.items()
                        if k not in STANDARD_KEYS and isinstance(v, (int, float))}
            entry = {"ns": ns, "counters": counters, "label": b.get("label", "")}
            if is_agg:
                seen_median.add((binary, name))
                self.runs[(binary, name)] = entry
            else:
                # Without repetitions there is no median: keep the (first) plain run.
                self.runs.setdefault((binary, name), entry)

    def set_rate(self, refs):
        rates = []
        for ref in refs:
            binary, name, _ = parse_ref(ref)
            r = self.runs.get((binary, name))
            if r and "cycles" in r["counters"] and r["ns"] > 0:
                rates.append(r["counters"]["cycles"] / r["ns"])
                self.rate_from.append(name)
        if rates:
            rates.sort()
            self.rate = rates[len(rates) // 2]

    @property
    def unit(self):
        return "cycles" if self.rate else "ns"

    def value(self, ref):
        """The reference's figure, or None if the benchmark did not run."""
        binary, name, counter = parse_ref(ref)
        r = self.runs.get((binary, name))
        if r is None:
            return None
        if counter:
            return r["counters"].get(counter)
        if self.rate:
            if "cycles" in r["counters"]:
                return r["counters"]["cycles"]
            return r["ns"] * self.rate
        return r["ns"]

    def names(self, binary):
        return [n for (b, n) in self.runs if b == binary]


def parse_ref(ref):
    m = re.fullmatch(r"\s*(\w+):([^#\s]+)(?:#(\w+))?\s*", ref)
    if not m:
        raise ValueError(f"bad reference '{ref}'")
    return m.group(1), m.group(2), m.group(3)


# ---- expressions ---------------------------------------------------------------------------------

_OPS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul, ast.Div: operator.truediv}
_FUNCS = {"min": min, "max": max}


class Missing(Exception):
    pass


def evaluate(expr, results, n=None):
    """Evaluates an expression of {references}; raises Missing if one did not run."""
    if n is not None:
        expr = expr.replace("$n", str(n))
    if "{" not in expr:
        expr = "{" + expr + "}"
    values = []

    def sub(m):
        v = results.value(m.group(1))
        if v is None:
            raise Missing(m.group(1))
        values.append(v)
        return f"_v{len(values) - 1}"

    tree = ast.parse(re.sub(r"\{([^}]*)\}", sub, expr), mode="eval")

    def ev(node):
        if isinstance(node, ast.Expression):
            return ev(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return float(node.value)
        if isinstance(node, ast.Name) and node.id.startswith("_v"):
            return values[int(node.id[2:])]
        if isinstance(node, ast.BinOp) and type(node.op) in _OPS:
            return _OPS[type(node.op)](ev(node.left), ev(node.right))
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -ev(node.operand)
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id in _FUNCS:
            return _FUNCS[node.func.id](*[ev(a) for a in node.args])
        raise ValueError(f"unsupported expression: {expr}")

    return ev(tree)


def is_single_ref(expr):
    return re.fullmatch(r"\s*\{?\s*\w+:[^{}\s]+\s*\}?\s*", expr) is not None


def parse_range(text):
    if text in ("", "-"):
        return None
    m = re.fullmatch(r"n=((\d+(\.\.\d+)?)(,\d+(\.\.\d+)?)*)", text)
    if not m:
        raise ValueError(f"bad range '{text}'")
    values = []
    for part in m.group(1).split(","):
        lo, _, hi = part.partition("..")
        values += list(range(int(lo), int(hi or lo) + 1))
    return values


# ---- the pairing table ---------------------------------------------------------------------------

class Pairs:
    def __init__(self, path):
        self.units, self.ops, self.targets, self.series, self.tsc = {}, [], [], [], []
        self.chart_ops, self.chart = [], []
        self.needs = []     # (cpu flag, reference prefix)
        with open(path, encoding="utf-8") as f:
            for lineno, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                fields = line.split("\t")
                kind = fields[0]
                try:
                    if kind == "unit":
                        self.units[fields[1]] = fields[2]
                    elif kind == "op":
                        _, section, op, ours, peer, peer_ref = fields
                        self.ops.append({"section": section, "op": op, "ours": ours, "peer": peer,
                                         "peer_ref": peer_ref})
                    elif kind == "target":
                        _, section, label, expr, req, rng, *why = fields
                        if len(why) > 1:
                            raise ValueError("too many fields")
                        cmp_, val = req.split()
                        self.targets.append({"section": section, "label": label, "expr": expr,
                                             "cmp": cmp_, "value": float(val), "range": parse_range(rng),
                                             "range_text": rng, "why": why[0] if why else ""})
                    elif kind == "series":
                        _, table, column, expr = fields
                        self.series.append({"table": table, "column": column, "expr": expr})
                    elif kind == "tsc":
                        self.tsc.extend(fields[1:])
                    elif kind == "needs":
                        _, flag, prefixes = fields
                        self.needs.extend((flag, p) for p in prefixes.split())
                    elif kind == "chart":
                        if fields[1] == "ops":
                            self.chart_ops.append(fields[2])
                        else:
                            _, panel, label, ref = fields
                            self.chart.append({"panel": panel, "label": label, "ref": ref})
                    else:
                        raise ValueError(f"unknown kind '{kind}'")
                except ValueError as e:
                    raise SystemExit(f"{path}:{lineno}: {e}")


# ---- formatting ----------------------------------------------------------------------------------

def fmt_value(v):
    if v is None:
        return "—"
    if v >= 1000:
        return f"{v:,.0f}"
    if v >= 100:
        return f"{v:.0f}"
    if v >= 10:
        return f"{v:.1f}"
    return f"{v:.2f}"


def fmt_ratio(r):
    if r is None:
        return "—"
    if r >= 100:
        return f"{r:.0f}×"
    if r >= 10:
        return f"{r:.1f}×"
    return f"{r:.2f}×"


def md_table(header, rows, align=None):
    align = align or ["l"] + ["r"] * (len(header) - 1)
    sep = ["---:" if a == "r" else ":---" for a in align]
    out = ["| " + " | ".join(header) + " |", "| " + " | ".join(sep) + " |"]
    out += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(out)


# ---- evaluation ----------------------------------------------------------------------------------

def evaluate_target(t, results):
    """(value, where, missing): the headline figure, worst over the range."""
    points = t["range"] or [None]
    worst, where, missing = None, None, []
    for n in points:
        try:
            v = evaluate(t["expr"], results, n)
        except Missing as e:
            missing.append(str(e))
            continue
        if worst is None or (v < worst if t["cmp"] == ">=" else v > worst):
            worst, where = v, n
    return worst, where, missing


def passes(t, v):
    return v >= t["value"] if t["cmp"] == ">=" else v <= t["value"]


def series_rows(table, pairs, results):
    cols = [s for s in pairs.series if s["table"] == table]
    ns = set()
    for s in cols:
        m = re.search(r"\{?(\w+):([^{}#\s]*)\$n", s["expr"])
        if not m:
            continue
        prefix = m.group(2)
        for name in results.names(m.group(1)):
            if name.startswith(prefix) and re.fullmatch(r"\d+", name[len(prefix):]):
                ns.add(int(name[len(prefix):]))
    rows = []
    for n in sorted(ns):
        row = [str(n)]
        for s in cols:
            try:
                v = evaluate(s["expr"], results, n)
            except Missing:
                v = None
            if "#" in s["expr"]:
                row.append(fmt_value(v) if v is not None else "—")
            elif is_single_ref(s["expr"]):
                row.append(fmt_value(v))
            else:
                row.append(fmt_ratio(v))
        rows.append(row)
    return [c["column"] for c in cols], rows


def crossover(results, slow_expr, fast_expr, ns):
    """Smallest n from which fast_expr stays below slow_expr over the measured ns."""
    found = None
    for n in ns:
        try:
            faster = evaluate(fast_expr, results, n) < evaluate(slow_expr, results, n)
        except Missing:
            continue
        if faster and found is None:
            found = n
        elif not faster:
            found = None
    return found


# ---- machine and versions ------------------------------------------------------------------------

def run(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def cpu_info():
    model, physical = platform.processor() or "unknown", set()
    flags, family, number = "", "", ""
    try:
        with open("/proc/cpuinfo") as f:
            phys_id = core_id = None
            for line in f:
                k, _, v = line.partition(":")
                k, v = k.strip(), v.strip()
                if k == "model name":
                    model = v
                elif k == "cpu family" and not family:
                    family = v
                elif k == "model" and not number:
                    number = v
                elif k == "flags" and not flags:
                    flags = v
                elif k == "physical id":
                    phys_id = v
                elif k == "core id":
                    core_id = v
                    physical.add((phys_id, core_id))
    except OSError:
        pass
    logical = os.cpu_count() or 0
    features = [x for x in ("bmi2", "adx", "avx2", "avx512f", "avx512ifma") if x in flags.split()]
    if family and number:  # names the microarchitecture where the model name does not (AMD EPYC)
        model = f"{model}, family {family} model {number}"
    return model, len(physical) or logical, logical, features


def cpu_flags():
    """The flags of the first processor in /proc/cpuinfo (empty if unreadable)."""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                k, _, v = line.partition(":")
                if k.strip() == "flags":
                    return set(v.split())
    except OSError:
        pass
    return set()


def flags_lacking(pairs, missing, flags):
    """The CPU flags, absent from flags, that the missing references need (per pairs.needs); empty
    unless every missing reference needs one."""
    lacking = set()
    for ref in missing:
        need = {flag for flag, prefix in pairs.needs if ref.strip().startswith(prefix) and flag not in flags}
        if not need:
            return set()
        lacking |= need
    return lacking


def cmake_cache(build):
    cache = {}
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                m = re.match(r"([\w.-]+):\w+=(.*)", line)
                if m:
                    cache[m.group(1)] = m.group(2)
    except OSError:
        pass
    return cache


def header_define(paths, pattern):
    for p in paths:
        try:
            with open(p, errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        m = re.search(pattern, text, re.M)
        if m:
            return ".".join(g for g in m.groups() if g is not None)
    return ""


def dpkg_version(pkg):
    out = run(["dpkg-query", "-W", "-f=${Status}\t${Version}", pkg])
    status, _, version = out.partition("\t")
    return version if "install ok installed" in status else ""


def library_versions():
    inc = ["/usr/include", "/usr/include/x86_64-linux-gnu", "/usr/local/include"]

    def hdr(rel):
        return [os.path.join(d, rel) for d in inc]

    gmp = header_define(hdr("gmp.h") + hdr("x86_64-linux-gnu/gmp.h"),
                        r"#define __GNU_MP_VERSION\s+(\d+)\s*\n#define __GNU_MP_VERSION_MINOR\s+(\d+)\s*\n"
                        r"#define __GNU_MP_VERSION_PATCHLEVEL\s+(\d+)")
    return [
        ("GMP", gmp, "libgmp-dev"),
        ("OpenSSL", header_define(hdr("openssl/opensslv.h"), r'OPENSSL_FULL_VERSION_STR\s+"([^"]+)"')
         or header_define(hdr("openssl/opensslv.h"), r'OPENSSL_VERSION_TEXT\s+"([^"]+)"'), "libssl-dev"),
        ("FLINT", header_define(hdr("flint/flint.h"), r'#define FLINT_VERSION\s+"([^"]+)"')
         or header_define(hdr("flint/flint.h"), r'#define __FLINT_VERSION\s+(\d+)\s*\n#define __FLINT_VERSION_MINOR\s+(\d+)\s*\n'
                          r'#define __FLINT_VERSION_PATCHLEVEL\s+(\d+)'), "libflint-dev"),
        ("NTL", header_define(hdr("NTL/version.h"), r'#define NTL_VERSION\s+"([^"]+)"'), "libntl-dev"),
        ("PARI", header_define(hdr("pari/paricfg.h"), r'#define PARIVERSION\s+"[^"]*Version ([\d.]+)'), "libpari-dev"),
        ("Google Benchmark", run(["pkg-config", "--modversion", "benchmark"]), "libbenchmark-dev"),
    ]


def load_text(results):
    loads = [c["load_avg"][0] for c in results.context.values() if c.get("load_avg")]
    if not loads:
        return "unknown"
    return (f"1-minute load average {min(loads):.2f} to {max(loads):.2f} at the start of the binaries "
            "(figures are steadier on an idle machine)")


def batch_route(results):
    """The fp2_*_batch route the binaries report in their context ("fp2_batch_route")."""
    routes = sorted({c["fp2_batch_route"] for c in results.context.values() if c.get("fp2_batch_route")})
    return ", ".join(routes) or "not reported"


def backend(build):
    try:
        with open(os.path.join(build, "build.ninja")) as f:
            text = f.read()
    except OSError:
        return cmake_cache(build).get("ISO254_GF_BACKEND", "unknown")
    if "ISO254_GF_BMI2=1" in text:
        return "bmi2"
    if "ISO254_GF_BMI2=0" in text:
        return "portable"
    return cmake_cache(build).get("ISO254_GF_BACKEND", "unknown")


# ---- history -------------------------------------------------------------------------------------

# Routes the library ran before, with the gain of the route that replaced each one: both measured in
# one run of this report (2026-12-21, AMD EPYC, bmi2 core), before the old route left the tree.
# A change is now measured against the landed commit before it (tools/bench-compare.sh).
HISTORY_RUN = "2026-12-21 (AMD EPYC, bmi2 core)"
HISTORY = [
    # (layer, operation, the route before -> the route after, cycles before, cycles after, gain as
    # that run reported it, commit)
    ("GF(p)", "fp_sub", "C form on two carry chains -> one carry chain in the bmi2 core",
     10.2, 7.61, 1.35, "f8a90ed"),
    ("GF(p)", "fp_inv", "exponentiation a^(p - 2) -> 10 batches of 59 division steps",
     12684, 4874, 2.60, "22e8bec"),
    ("GF(p)", "fp_inv", "59-step batches on two-entry words -> 60-step batches, runs of 15 on "
     "one-word rows", 4874, 4486, 1.09, "cd709c5"),
    ("GF(p)", "fp_sqrt", "chain on fully reduced products -> lazy products below 2p",
     14555, 12796, 1.14, "cd709c5"),
    ("GF(p)", "fp_is_square", "chain on fully reduced products -> lazy products below 2p",
     14401, 13014, 1.11, "cd709c5"),
    ("GF(p^2)", "fp2_sqrt", "separate test and root chains, two inversions -> one chain per "
     "candidate root", 52561, 30679, 1.71, "cd709c5"),
    ("logarithms", "ec_dlog_2", "Montgomery-form DBL / ADD, projective tables -> "
     "short-Weierstrass formulas, affine tables, optimal strategies",
     3065077, 1727471, 1.77, "bfc3220, 4f294d2"),
    ("logarithms", "ec_dlog_3", "Montgomery-form formulas, projective tables -> "
     "short-Weierstrass formulas, balanced-trit tables, optimal strategies",
     3549040, 1621904, 2.19, "bfc3220, 4f294d2"),
    ("polynomials", "poly_mul, length 16", "4 x 4 leaf as a loop -> straight-line leaf, "
     "scratch frames by size", 19938, 20226, 0.99, "bfc3220"),
    ("polynomials", "poly_mul, length 54", "4 x 4 leaf as a loop -> straight-line leaf, "
     "scratch frames by size", 163697, 153972, 1.06, "bfc3220"),
    ("polynomials", "poly_mul, length 64", "4 x 4 leaf as a loop -> straight-line leaf, "
     "scratch frames by size", 181810, 139850, 1.30, "bfc3220"),
]


def history_section(add):
    add("## History")
    add("")
    add(f"Routes the library no longer runs, against the route that replaced each, measured in one run "
        f"of this report on {HISTORY_RUN} before the old route left the tree; cycles per operation. "
        "A change is now measured against the commit before it (`tools/bench-compare.sh BASE`).")
    add("")
    add(md_table(["layer", "operation", "before -> after", "before", "after", "gain", "commit"],
                 [[layer, op, what, fmt_value(before), fmt_value(after), fmt_ratio(gain), commit]
                  for layer, op, what, before, after, gain, commit in HISTORY],
                 ["l", "l", "l", "r", "r", "r", "l"]))
    add("")


# ---- the report ----------------------------------------------------------------------------------

def write_report(args, pairs, results):
    lines = []
    add = lines.append
    date = next((c.get("date") for c in results.context.values() if c.get("date")), "")
    model, cores, logical, features = cpu_info()
    cache = cmake_cache(args.build)
    cxx = cache.get("CMAKE_CXX_COMPILER", "c++")
    compiler = run([cxx, "--version"]).splitlines()[:1]
    build_type = cache.get("CMAKE_BUILD_TYPE", "")
    flags = (cache.get("CMAKE_CXX_FLAGS", "") + " " + cache.get(f"CMAKE_CXX_FLAGS_{build_type.upper()}", "")).strip()
    unit = results.unit

    add("# Benchmarks")
    add("")
    add(f"Generated by `tools/bench-report.sh` (this file and `docs/benchmarks.png`); run {date}.")
    add("Every figure is the median of the repetitions of one Google Benchmark run, and every ratio "
        "compares two figures of the same run (ours and the peer's, same inputs where the benchmark "
        "says so). Ratios are written so that larger means that we are faster, except where a "
        "target is an upper bound (`<=`).")
    add("")
    if results.rate:
        add(f"Unit: time-stamp-counter cycles per operation. bench_gf reports TSC ticks directly; the "
            f"other binaries report time, converted at the TSC rate measured in the same run: "
            f"{results.rate:.3f} ticks/ns (median of cycles / time of {len(results.rate_from)} bench_gf "
            f"benchmarks).")
    else:
        add("Unit: nanoseconds per operation (no TSC counter was found in the results).")
    add("")
    add("## Machine")
    add("")
    add(md_table(["", ""], [
        ["CPU", f"{model} ({', '.join(features) or 'no BMI2/ADX'})"],
        ["cores", f"{cores} physical, {logical} logical"],
        ["compiler", compiler[0] if compiler else cxx],
        ["build", f"{build_type} `{flags}`, GF(p) backend {backend(args.build)}"],
        ["batched GF(p^2) route", batch_route(results)],
        ["system", f"{platform.system()} {platform.release()}"],
        ["load", load_text(results)],
    ], ["l", "l"]))
    add("")
    add(md_table(["library", "version (header)", "Debian package"],
                 [[name, v or "not found", f"{pkg} {dpkg_version(pkg) or '(not installed)'}"]
                  for name, v, pkg in library_versions()], ["l", "l", "l"]))
    add("")

    # Headline targets.
    add("## Targets")
    add("")
    rows, missed, unavailable = [], 0, 0
    flags = cpu_flags()
    for t in pairs.targets:
        v, where, missing = evaluate_target(t, results)
        over = t["range_text"] if t["range"] else ""
        if v is None:
            unavailable += 1
            names = sorted(set(missing))
            more = f" and {len(names) - 1} more" if len(names) > 1 else ""
            lacking = flags_lacking(pairs, names, flags)
            why = (f"not measured here (needs {', '.join(sorted(lacking))})" if lacking
                   else f"not measured: {names[0]}{more}")
            rows.append([t["section"], t["label"], over, "—", f"{t['cmp']} {t['value']:g}", why])
            continue
        ok = passes(t, v)
        missed += 0 if ok else 1
        at = f" (n = {where})" if where is not None and len(t["range"] or []) > 1 else ""
        note = "pass" if ok else "**miss**" + (f": {t['why']}" if t["why"] else "")
        if missing:
            note += f"; {len(missing)} point(s) not measured"
        rows.append([t["section"], t["label"], over, f"{v:.2f}{at}", f"{t['cmp']} {t['value']:g}", note])
    add(md_table(["layer", "ratio", "over", "measured (worst)", "target", "result"], rows,
                 ["l", "l", "l", "r", "r", "l"]))
    add("")
    add(f"{len(pairs.targets) - missed - unavailable} of {len(pairs.targets)} targets met"
        + (f", {missed} missed" if missed else "") + (f", {unavailable} not measured" if unavailable else "") + ".")
    add("")

    # Per-operation table.
    add("## Operations and peers")
    add("")
    add(f"Ours and each peer in {unit}; \"in fp2_mul\" is ours over the fp2_mul of the same binary; the "
        "ratio is peer / ours.")
    add("")
    rows = []
    for o in pairs.ops:
        try:
            ours = evaluate(o["ours"], results)
        except Missing as e:
            ours = None
            lacking = flags_lacking(pairs, [str(e)], flags)
            if lacking:
                rows.append([o["section"], o["op"], f"not measured here (needs {', '.join(sorted(lacking))})",
                             "—", o["peer"] if o["peer"] != "-" else "", "", ""])
                continue
        binary = parse_ref(o["ours"].strip("{}"))[0] if "{" not in o["ours"] else None
        units = None
        if ours is not None and binary in pairs.units:
            try:
                units = ours / evaluate(pairs.units[binary], results)
            except Missing:
                pass
        if o["peer"] == "-":
            peer = ratio = None
            peer_name = ""
        else:
            peer_name = o["peer"]
            try:
                peer = evaluate(o["peer_ref"], results)
            except Missing:
                peer = None
                peer_name += " (not measured)"
            ratio = peer / ours if peer is not None and ours else None
        rows.append([o["section"], o["op"], fmt_value(ours), f"{units:.1f}" if units is not None else "—",
                     peer_name, fmt_value(peer) if o["peer"] != "-" else "", fmt_ratio(ratio) if ratio else ""])
    add(md_table(["layer", "operation", f"ours ({unit})", "in fp2_mul", "peer", f"peer ({unit})", "peer / ours"],
                 rows, ["l", "l", "r", "r", "l", "r", "r"]))
    add("")

    # Per-length tables.
    sections = [
        ("products", "Polynomial products per length",
         f"Products of two polynomials of length n over GF(p²), in {unit}; \"in fp2_mul\" is the benchmark's "
         "own counter (time over an fp2_mul of independent operands measured before the run)."),
        ("trees", "Product trees", f"Product trees of n linear leaves, in {unit}."),
        ("multieval", "Multipoint evaluation",
         f"A polynomial of degree n at n points (n linear leaves), in {unit}: the scaled remainder tree with its "
         "tree setup (product tree and root reciprocal) shown separately, the unscaled one, Horner's rule, and "
         "FLINT's fast multipoint evaluation (with and without building its tree)."),
        ("reduction", "Reciprocals and reduction", f"By precision / size n, in {unit}."),
        ("velu", "Vélu and square-root Vélu per degree",
         f"Kernel set, codomain and one evaluation for a point of large order, degree n, in {unit}."),
    ]
    for table, title, text in sections:
        header, rows = series_rows(table, pairs, results)
        if not rows:
            continue
        add(f"## {title}")
        add("")
        add(text)
        add("")
        add(md_table(["n"] + header, rows))
        add("")
        if table == "multieval":
            ns = [int(r[0]) for r in rows]
            c = crossover(results, "{poly:BM_multieval_horner/$n}", "{poly:BM_multieval_scaled_total/$n}", ns)
            add(f"The scaled tree (setup included) is faster than Horner from n = {c} on." if c else
                "The scaled tree (setup included) is not faster than Horner at the largest n measured.")
            c = crossover(results, "{poly:BM_multieval_horner/$n}", "{poly:BM_multieval_scaled_eval/$n}", ns)
            if c:
                add(f"With the tree already built (as the isogeny layer reuses it), from n = {c} on.")
            add("")
        if table == "velu":
            ns = [int(r[0]) for r in rows]
            c = crossover(results, "{isogeny:BM_velu_sized/$n}", "{isogeny:BM_sqrt_velu_sized/$n}", ns)
            add(f"Measured crossover: the square-root method is faster from degree {c} on "
                "(the library switches at 84)." if c else
                "The square-root method is not faster at the largest degree measured.")
            add("")

    history_section(add)

    if results.errors:
        add("## Benchmarks that reported an error")
        add("")
        add(md_table(["binary", "benchmark", "message"], [[b, n, m] for b, n, m in results.errors], ["l", "l", "l"]))
        add("")
    if args.chart:
        add("## Chart")
        add("")
        add(f"![benchmark chart]({os.path.basename(args.chart)})")
        add("")

    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return missed, unavailable


# ---- the chart -----------------------------------------------------------------------------------

def write_chart(args, pairs, results):
    gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        print("bench_report: gnuplot not found, no chart", file=sys.stderr)
        return False
    tmp = tempfile.mkdtemp(prefix="iso254-chart-")
    try:
        # Panel 1: grouped bars, one cluster per operation: ours first, then each peer.
        bars, tics, x, top = [], [], 0.0, 1.0
        for op in pairs.chart_ops:
            rows = [o for o in pairs.ops if o["op"] == op and o["peer"] != "-" and "{" not in o["peer_ref"]]
            if not rows:
                continue
            try:
                ours = evaluate(rows[0]["ours"], results)
            except Missing:
                continue
            entries = [("ours", ours, 0)]
            for i, o in enumerate(rows):
                try:
                    entries.append((short_peer(o["peer"]), evaluate(o["peer_ref"], results), 1 + i % 3))
                except Missing:
                    pass
            if len(entries) < 2:
                continue
            start = x
            for name, v, color in entries:
                bars.append(f"{x:.2f}\t{v:.6g}\t{color}\t\"{name}\"")
                top = max(top, v)
                x += 1
            tics.append(f"\"{short_op(op)}\" {(start + x - 1) / 2:.2f}")
            x += 0.8
        with open(os.path.join(tmp, "ops.dat"), "w") as f:
            f.write("\n".join(bars) + "\n")
        # Panels 2-4: cycles against n.
        curves = {}
        for c in pairs.chart:
            binary, pattern, _ = parse_ref(c["ref"])
            prefix = pattern.split("$n")[0]
            pts = []
            for name in results.names(binary):
                if name.startswith(prefix) and re.fullmatch(r"\d+", name[len(prefix):]):
                    n = int(name[len(prefix):])
                    pts.append((n, results.value(f"{binary}:{name}")))
            pts.sort()
            if pts:
                fname = f"{c['panel']}_{len(curves.get(c['panel'], []))}.dat"
                with open(os.path.join(tmp, fname), "w") as f:
                    f.write("".join(f"{n}\t{v:.6g}\n" for n, v in pts))
                curves.setdefault(c["panel"], []).append((fname, c["label"]))
        env_lines = [f"datadir = '{tmp}'", f"ops_n = {len(bars)}", f"out = '{args.chart}'", f"unit = '{results.unit}'", f"ops_ymax = {top * 40:.6g}",
                     "optics = '" + ", ".join(tics).replace("'", "") + "'"]
        for panel in ("poly", "multieval", "velu"):
            lst = curves.get(panel, [])
            env_lines.append(f"{panel}_n = {len(lst)}")
            env_lines.append(f"{panel}_files = '" + " ".join(f for f, _ in lst) + "'")
            for i, (_, label) in enumerate(lst):
                env_lines.append(f"{panel}_label{i} = '{label}'")
        with open(os.path.join(tmp, "vars.gp"), "w", encoding="utf-8") as f:
            f.write("\n".join(env_lines) + "\n")
        r = subprocess.run([gnuplot, "-e", f"load '{os.path.join(tmp, 'vars.gp')}'",
                            os.path.join(HERE, "bench_chart.gp")], capture_output=True, text=True)
        if r.returncode != 0:
            print("bench_report: gnuplot failed:\n" + r.stderr, file=sys.stderr)
            return False
        return True
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def short_peer(name):
    for key in ("textbook", "OpenSSL", "GMP", "FLINT", "NTL", "PARI", "Horner"):
        if key in name:
            if key == "GMP":
                m = re.search(r"(mpn_sec_invert|mpz_powm_sec|mpz_powm|mpn)", name)
                return "GMP " + (m.group(1) if m else "")
            return key
    return name.split()[0]


def short_op(op):
    op = op.replace(" (256-bit scalar)", "").replace(" (kernel + codomain + one evaluation)", "")
    return op.replace("poly_mul, length ", "poly_mul ")


# ---- main ----------------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--results", required=True, help="directory of bench_<name>.json files")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="the build directory")
    ap.add_argument("--pairs", default=os.path.join(HERE, "bench_pairs.tsv"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "benchmarks.md"))
    ap.add_argument("--chart", default=os.path.join(ROOT, "docs", "benchmarks.png"),
                    help="PNG to draw ('' for none)")
    args = ap.parse_args()

    pairs = Pairs(args.pairs)
    results = Results(args.results)
    if not results.runs:
        raise SystemExit(f"bench_report: no results in {args.results}")
    results.set_rate(pairs.tsc)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    if args.chart and not write_chart(args, pairs, results):
        args.chart = ""
    missed, unavailable = write_report(args, pairs, results)
    print(f"bench_report: wrote {args.out}" + (f" and {args.chart}" if args.chart else ""))
    # Print the targets on the terminal as well.
    with open(args.out, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"## Targets\n\n(.*?)\n\n(.*?)\n", text, re.S)
    if m:
        print(m.group(1))
        print(m.group(2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
