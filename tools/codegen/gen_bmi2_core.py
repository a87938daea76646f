#!/usr/bin/env python3
"""Generates the x86-64 BMI2/ADX inline-assembly bodies of iso254/gf/fp_lumo256_bmi2.inc.

Usage: python3 tools/codegen/gen_bmi2_core.py > include/iso254/gf/fp_lumo256_bmi2.inc

p = -1 (mod 2^64), so each Montgomery step takes the quotient digit q = the low accumulator word
and adds q*p = q*(p + 1) - q: the low word cancels, and q*(p + 1) / 2^64 has the words
(q << 62, (q >> 2) + lo(q*P2), hi(q*P2) + lo(q*P3), hi(q*P3)): two MULX per step.
"""

import re
import textwrap

COMMAND = "python3 tools/codegen/gen_bmi2_core.py > include/iso254/gf/fp_lumo256_bmi2.inc"
NBSP = "\u00a0"


def unbroken(text):
    """text as one word for textwrap (its spaces do not break)."""
    return text.replace(" ", NBSP)


def banner(code):
    """The file's opening comment: how to regenerate it, p, what it defines and why most asm
    bodies appear twice. The function names are read off the generated code."""
    words = [(P >> (64 * i)) & (2**64 - 1) for i in reversed(range(4))]
    functions = re.findall(r"^inline void (\w+)\((.*?)^}", code, re.M | re.S)
    twice = [name for name, body in functions if "#else" in body]
    once = [name for name, body in functions if "#else" not in body]
    paragraphs = [
        ["iso254/gf/fp_lumo256_bmi2.inc: the BMI2/ADX core of GF(p), generated; do not edit.",
         "Regenerate it from the repository root with", f"  {COMMAND}",
         "(the test gf.bmi2_core_current fails while the file differs from that output)."],
        ["p = 2^126 * 3^78 * 13 - 1", "  = 0x" + "_".join(f"{w:016x}" for w in words)],
        "Included by iso254/gf/fp_lumo256.hpp inside namespace iso254::lumo_bmi2, it defines the "
        "constants kAsmP (the limbs of p) and kAsmP2e254 (p * 2^254) and the functions "
        + ", ".join(name for name, _ in functions) + ", each with its contract in the comment above "
        "it; all but fp2_mul (the whole GF(p^2) product) are also in the portable core. "
        "Operands: a, b pointers; p1, p2, p3 the limbs of p in memory.",
        "Why the asm bodies appear twice: " + ", ".join(twice) + " each hold the same instructions "
        "in two asm statements, one under " + unbroken("#if defined(__OPTIMIZE__) && !defined(__clang__)") + ", one "
        "under #else. Optimising GCC takes the first, which declares the arrays it reads as \"m\" "
        "operands, so the optimiser knows exactly which memory the block touches. Clang and GCC "
        "without optimisation spend a register on every memory operand, and the blocks use nearly "
        "all of them: they take the second, volatile, without those operands and with a \"memory\" "
        "clobber instead. " + " and ".join(once) + " have one body only: they reach memory through "
        "pointers with a \"memory\" clobber under every compiler.",
    ]
    lines = []
    for paragraph in paragraphs:
        if lines:
            lines.append("")
        lines += paragraph if isinstance(paragraph, list) else textwrap.wrap(paragraph, 97)
    return "".join(f"// {line}".rstrip().replace(NBSP, " ") + "\n" for line in lines)


def emit(lines):
    return "\n".join('    "%s\\n\\t"' % l for l in lines)


def reduce_step(acc, lo, hi, t):
    """One step on the 5-word window acc[0..4]: q = acc[0]; adds q*(p+1)/2^64 into acc[1..4].
    The window sum stays below 2^319, so no carry leaves acc[4]. acc[0] is free afterwards."""
    q = acc[0]
    return [
        f"movq %[{q}], %%rdx",
        f"mulxq %[p2], %[{lo}], %[{hi}]",      # q*P2
        f"movq %%rdx, %[{t}]",
        f"shrq $2, %[{t}]",                    # q >> 2
        f"shlq $62, %[{q}]",                   # q << 62
        f"testq %%rdx, %%rdx",                 # clears CF and OF
        f"adcxq %[{q}], %[{acc[1]}]",
        f"adoxq %[{t}], %[{acc[2]}]",
        f"adcxq %[{lo}], %[{acc[2]}]",
        f"mulxq %[p3], %[{lo}], %[{t}]",       # q*P3 (MULX leaves the flags alone)
        f"adoxq %[{lo}], %[{acc[3]}]",
        f"adcxq %[{hi}], %[{acc[3]}]",
        f"movl $0, %k[{q}]",
        f"adoxq %[{q}], %[{acc[4]}]",
        f"adcxq %[{t}], %[{acc[4]}]",
    ]


def final_sub(src, dst):
    """dst = src - p unless that borrows, then dst = src (src < 2p)."""
    out = [f"movq %[{s}], %[{d}]" for s, d in zip(src, dst)]
    out += [
        f"subq $-1, %[{dst[0]}]",
        f"sbbq %[p1], %[{dst[1]}]",
        f"sbbq %[p2], %[{dst[2]}]",
        f"sbbq %[p3], %[{dst[3]}]",
    ]
    out += [f"cmovcq %[{s}], %[{d}]" for s, d in zip(src, dst)]
    return out


def gen_mul(lazy=False):
    # Interleaved: acc += a_i * b, then one reduction step, four times. Registers: w0..w4 rotate.
    w = ["w0", "w1", "w2", "w3", "w4"]
    L = []
    # Row 0.
    L += [
        "movq 0(%[a]), %%rdx",
        f"mulxq 0(%[b]), %[{w[0]}], %[{w[1]}]",
        f"mulxq 8(%[b]), %[lo], %[{w[2]}]",
        f"addq %[lo], %[{w[1]}]",
        f"mulxq 16(%[b]), %[lo], %[{w[3]}]",
        f"adcq %[lo], %[{w[2]}]",
        f"mulxq 24(%[b]), %[lo], %[{w[4]}]",
        f"adcq %[lo], %[{w[3]}]",
        f"adcq $0, %[{w[4]}]",
    ]
    L += reduce_step(w, "lo", "hi", "t")
    w = w[1:] + w[:1]  # window now acc[1..4], free register last
    for i in range(1, 4):
        L += [
            f"movq {8 * i}(%[a]), %%rdx",
            f"xorl %k[{w[4]}], %k[{w[4]}]",   # new top word = 0, flags cleared
            f"mulxq 0(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{w[0]}]",
            f"adoxq %[hi], %[{w[1]}]",
            f"mulxq 8(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{w[1]}]",
            f"adoxq %[hi], %[{w[2]}]",
            f"mulxq 16(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{w[2]}]",
            f"adoxq %[hi], %[{w[3]}]",
            f"mulxq 24(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{w[3]}]",
            f"adoxq %[hi], %[{w[4]}]",
            f"movl $0, %k[lo]",
            f"adcxq %[lo], %[{w[4]}]",
        ]
        L += reduce_step(w, "lo", "hi", "t")
        w = w[1:] + w[:1]
    if not lazy:
        L += final_sub(w[:4], ["r0", "r1", "r2", "r3"])
    return L, w


def gen_sqr_wide(t):
    """t[0..7] = a^2 (6 + 4 MULX). Uses lo, hi. The cross products a_i*a_j (i < j) go to t1..t6;
    then one pass doubles them on the CF chain (ADCX t, t) while the OF chain (ADOX) adds the
    squares a_i^2 at words 2i, 2i + 1, so the doubling and the squares run side by side rather
    than as two carry chains one after the other."""
    L = [
        "movq 0(%[a]), %%rdx",
        f"mulxq 8(%[a]), %[{t[1]}], %[{t[2]}]",
        f"mulxq 16(%[a]), %[lo], %[{t[3]}]",
        f"addq %[lo], %[{t[2]}]",
        f"mulxq 24(%[a]), %[lo], %[{t[4]}]",
        f"adcq %[lo], %[{t[3]}]",
        f"adcq $0, %[{t[4]}]",
        "movq 8(%[a]), %%rdx",
        f"mulxq 16(%[a]), %[lo], %[hi]",
        f"mulxq 24(%[a]), %[{t[0]}], %[{t[5]}]",
        f"addq %[lo], %[{t[3]}]",
        f"adcq %[hi], %[{t[4]}]",
        f"adcq $0, %[{t[5]}]",
        f"addq %[{t[0]}], %[{t[4]}]",
        f"adcq $0, %[{t[5]}]",
        "movq 16(%[a]), %%rdx",
        f"mulxq 24(%[a]), %[lo], %[{t[6]}]",
        f"addq %[lo], %[{t[5]}]",
        f"adcq $0, %[{t[6]}]",
        # t7 = 0 and CF = OF = 0; then word by word: t_k = 2 t_k + carry (CF), + square word (OF)
        f"xorl %k[{t[7]}], %k[{t[7]}]",
        "movq 0(%[a]), %%rdx",
        f"mulxq %%rdx, %[{t[0]}], %[hi]",
        f"adcxq %[{t[1]}], %[{t[1]}]",
        f"adoxq %[hi], %[{t[1]}]",
    ]
    for i in range(1, 4):
        L += [
            f"movq {8 * i}(%[a]), %%rdx",
            "mulxq %%rdx, %[lo], %[hi]",
            f"adcxq %[{t[2 * i]}], %[{t[2 * i]}]",
            f"adoxq %[lo], %[{t[2 * i]}]",
            f"adcxq %[{t[2 * i + 1]}], %[{t[2 * i + 1]}]",
            f"adoxq %[hi], %[{t[2 * i + 1]}]",
        ]
    # Nothing leaves t7 (a^2 < 2^512): t7 = CF + hi(a3^2) + OF.
    return L


def gen_redc8(t, tmp):
    """Reduces t[0..7] (< 2^256 * p) to t[4..7] < 2p. Carries out of word i+4 are held in the
    register of t[i] and added at the next step. Uses lo, hi, tmp."""
    L = []
    carry = None
    for i in range(4):
        q = t[i]
        L += [
            f"movq %[{q}], %%rdx",
            f"mulxq %[p2], %[lo], %[hi]",
            f"movq %%rdx, %[{tmp}]",
            f"shrq $2, %[{tmp}]",
            f"shlq $62, %[{q}]",
            "testq %%rdx, %%rdx",
            f"adcxq %[{q}], %[{t[i + 1]}]",
            f"adoxq %[{tmp}], %[{t[i + 2]}]",
            f"adcxq %[lo], %[{t[i + 2]}]",
            f"mulxq %[p3], %[lo], %[{tmp}]",
            f"adoxq %[lo], %[{t[i + 3]}]",
            f"adcxq %[hi], %[{t[i + 3]}]",
            f"movl $0, %k[{q}]",
        ]
        if carry is None:
            L += [f"adoxq %[{q}], %[{t[i + 4]}]"]
        else:
            L += [f"adoxq %[{carry}], %[{t[i + 4]}]"]
        L += [f"adcxq %[{tmp}], %[{t[i + 4]}]"]
        if i < 3:
            # carry into t[i+5]: CF + OF
            L += [
                f"adcxq %[{q}], %[{q}]",   # q = 0 + 0 + CF
                f"movl $0, %k[lo]",
                f"adoxq %[lo], %[{q}]",    # + OF
            ]
            carry = q
    return L


def gen_redc_low_fold(t, scratch):
    """Montgomery-reduces the low half of t[0..7] alone: M = (L + Q*p) / 2^256 with L = t[0..3]
    (M <= p), then adds the high half H = t[4..7] (H < p for t below 2^256 * p, e.g. the square
    of a value below 2p): M + H < 2p, in the four returned registers, for the final subtraction.
    Each step's top word is fresh (the high word of q*P3 itself, plus the two chains' carries;
    below 2^62 + 2), so no carry runs into the high half and the steps need only the low half.
    scratch: three free names (lo, hi, t). Returns the lines, the result names, a free name."""
    lo, hi, tt = scratch
    w = list(t[:4])
    L = []
    for i in range(4):
        q = w[0]
        L += [
            f"movq %[{q}], %%rdx",
            f"mulxq %[p2], %[{lo}], %[{hi}]",
            f"movq %%rdx, %[{tt}]",
            f"shrq $2, %[{tt}]",
            f"shlq $62, %[{q}]",
            "testq %%rdx, %%rdx",
            f"adcxq %[{q}], %[{w[1]}]",
            f"adoxq %[{tt}], %[{w[2]}]",
            f"adcxq %[{lo}], %[{w[2]}]",
            f"mulxq %[p3], %[{lo}], %[{tt}]",   # tt: the fresh top word
            f"adoxq %[{lo}], %[{w[3]}]",
            f"adcxq %[{hi}], %[{w[3]}]",
            f"movl $0, %k[{q}]",
            f"adcxq %[{q}], %[{tt}]",
            f"adoxq %[{q}], %[{tt}]",
        ]
        w = w[1:] + [tt]
        tt = q
    L += [f"{'addq' if k == 0 else 'adcq'} %[{t[4 + k]}], %[{w[k]}]" for k in range(4)]
    return L, w, tt


def gen_sqr():
    t = [f"t{i}" for i in range(8)]
    L = gen_sqr_wide(t)
    L += gen_redc8(t, "tmp")
    L += final_sub(t[4:], ["r0", "r1", "r2", "r3"])
    return L


def gen_redc_mem():
    t = [f"t{i}" for i in range(8)]
    L = [f"movq {8 * i}(%[a]), %[{t[i]}]" for i in range(8)]
    L += gen_redc8(t, "tmp")
    L += final_sub(t[4:], ["r0", "r1", "r2", "r3"])
    return L


def gen_mul_wide_mem():
    """out[0..7] = a*b, row by row with two carry chains."""
    t = [f"t{i}" for i in range(8)]
    L = [
        "movq 0(%[a]), %%rdx",
        f"mulxq 0(%[b]), %[{t[0]}], %[{t[1]}]",
        f"mulxq 8(%[b]), %[lo], %[{t[2]}]",
        f"addq %[lo], %[{t[1]}]",
        f"mulxq 16(%[b]), %[lo], %[{t[3]}]",
        f"adcq %[lo], %[{t[2]}]",
        f"mulxq 24(%[b]), %[lo], %[{t[4]}]",
        f"adcq %[lo], %[{t[3]}]",
        f"adcq $0, %[{t[4]}]",
    ]
    for i in range(1, 4):
        L += [
            f"movq {8 * i}(%[a]), %%rdx",
            f"xorl %k[{t[i + 4]}], %k[{t[i + 4]}]",
            f"mulxq 0(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{t[i]}]",
            f"adoxq %[hi], %[{t[i + 1]}]",
            f"mulxq 8(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{t[i + 1]}]",
            f"adoxq %[hi], %[{t[i + 2]}]",
            f"mulxq 16(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{t[i + 2]}]",
            f"adoxq %[hi], %[{t[i + 3]}]",
            f"mulxq 24(%[b]), %[lo], %[hi]",
            f"adcxq %[lo], %[{t[i + 3]}]",
            f"adoxq %[hi], %[{t[i + 4]}]",
            f"movl $0, %k[lo]",
            f"adcxq %[lo], %[{t[i + 4]}]",
        ]
    return L


def asm_block(lines, outs, ins, clobbers, mem_ins=()):
    """An asm statement. mem_ins are "m" operands that tell the optimiser which memory the block
    reads; unoptimised builds and Clang get a "memory" clobber instead (GCC -O0 and Clang spend
    a register on every memory operand, and these blocks use nearly all of them)."""
    body = "\n".join('      "%s\\n\\t"' % l for l in lines)
    def stmt(kw, ins_, clob):
        return ("  " + kw + "\n" + body + "\n      : " + ", ".join(outs) + "\n      : " +
                ", ".join(ins_) + "\n      : " + ", ".join(clob) + ");\n")
    if not mem_ins:
        return stmt("__asm__(", ins, clobbers)
    return ("#if defined(__OPTIMIZE__) && !defined(__clang__)\n" + stmt("__asm__(", list(ins) + list(mem_ins), clobbers) +
            "#else\n" + stmt("__asm__ volatile(", ins, list(clobbers) + ['"memory"']) + "#endif\n")


def mem4(ptr, n=4):
    return f'"m"(*reinterpret_cast<const std::uint64_t(*)[{n}]>({ptr}))'


CONSTS = ['[p1] "m"(kAsmP[1])', '[p2] "m"(kAsmP[2])', '[p3] "m"(kAsmP[3])']


def regs(names):
    return ", ".join(f"{n}" for n in names)


def fn_mul(lazy=False):
    L, w = gen_mul(lazy)
    if lazy:
        res = w[:4]
    else:
        # The result window is w[0..3]; final_sub wrote into r0..r3: map those onto free registers.
        res = [w[4], "lo", "hi", "t"]
        text = "\n".join(L)
        for k, name in enumerate(["r0", "r1", "r2", "r3"]):
            text = text.replace(f"%[{name}]", f"%[{res[k]}]")
        L = text.split("\n")
    names = ["w0", "w1", "w2", "w3", "w4", "lo", "hi", "t"]
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)', '[b] "r"(b)'] + CONSTS
    if lazy:
        doc = ("// out = a*b*2^-256 mod p + (0 or p), below 2p (a, b below 2p; 4p < 2^256 bounds the window\n"
               "// before the final subtraction by 2p): mul without that subtraction, 24 MULX.\n")
    else:
        doc = ("// out = a*b*2^-256 mod p (a, b below 2p; result below p): interleaved product and\n"
               "// reduction, 24 MULX.\n")
    name = "mul_lazy" if lazy else "mul"
    return (doc + f"inline void {name}(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {{\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"rdx"', '"cc"'], [mem4("a"), mem4("b")]) +
            "".join(f"  out[{k}] = {res[k]};\n" for k in range(4)) + "}\n")


def fn_sqr(lazy=False):
    t = [f"t{i}" for i in range(8)]
    L = gen_sqr_wide(t)
    R, w, free = gen_redc_low_fold(t, ["lo", "hi", "tmp"])
    if lazy:
        r = w
        L += R
        doc = ("// out = a^2*2^-256 mod p + (0 or p), below 2p (a below 2p): square without the final\n"
               "// subtraction. M + H < 2p as in gen_redc_low_fold's bound (H < 4p^2 / 2^256 < p).\n")
    else:
        r = [t[4], t[5], t[6], free]
        L += R + final_sub(w, r)
        doc = ("// out = a^2*2^-256 mod p (a below 2p; result below p): 10 MULX for the square, 8 for reducing\n"
               "// its low half alone (the high half is added afterwards, before the final subtraction).\n")
    names = t + ["lo", "hi", "tmp"]
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)'] + CONSTS
    return (doc + f"inline void {'square_lazy' if lazy else 'square'}(std::uint64_t out[4], const std::uint64_t a[4]) {{\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"rdx"', '"cc"'], [mem4("a")]) +
            "".join(f"  out[{k}] = {r[k]};\n" for k in range(4)) + "}\n")


def parallel_moves(src, dst):
    """movq lines that copy src[k] into dst[k] for all k at once (no cycles: asserted)."""
    pending = [(a, b) for a, b in zip(src, dst) if a != b]
    L = []
    while pending:
        ready = [m for m in pending if not any(m[1] == a for a, _ in pending)]
        assert ready, "cyclic register move"
        for a, b in ready:
            L.append(f"movq %[{a}], %[{b}]")
        pending = [m for m in pending if m not in ready]
    return L


def fn_square_n_lazy():
    """x = x^(2^n) for n >= 1 squarings on a value held in four registers from one square to the
    next: the same square as square_lazy, but taking its input from registers (x0..x3, in and
    out), so that a run of squarings never goes through memory between two of them. a0..a3 are
    also written to a stack scratch for their last uses (the squares a_i^2), and the count lives
    in memory, which keeps the block at 14 registers (rdx and the scratch pointer included)."""
    x = ["x0", "x1", "x2", "x3"]
    # t0 = x0 (free once rdx = a0), t7 = x1 (free once rdx = a1), tmp = x2 (free after row 2).
    t = ["x0", "t1", "t2", "t3", "t4", "t5", "t6", "x1"]
    L = [f"movq %[{x[i]}], %[s{i}]" for i in range(4)]
    L += [
        "movq %[x0], %%rdx",
        "mulxq %[x1], %[t1], %[t2]",
        "mulxq %[x2], %[lo], %[t3]",
        "addq %[lo], %[t2]",
        "mulxq %[x3], %[lo], %[t4]",
        "adcq %[lo], %[t3]",
        "adcq $0, %[t4]",
        "movq %[x1], %%rdx",
        "mulxq %[x2], %[lo], %[hi]",
        "mulxq %[x3], %[x0], %[t5]",
        "addq %[lo], %[t3]",
        "adcq %[hi], %[t4]",
        "adcq $0, %[t5]",
        "addq %[x0], %[t4]",
        "adcq $0, %[t5]",
        "movq %[x2], %%rdx",
        "mulxq %[x3], %[lo], %[t6]",
        "addq %[lo], %[t5]",
        "adcq $0, %[t6]",
        "xorl %k[x1], %k[x1]",
        "movq %[s0], %%rdx",
        "mulxq %%rdx, %[x0], %[hi]",
        "adcxq %[t1], %[t1]",
        "adoxq %[hi], %[t1]",
    ]
    for i in range(1, 4):
        L += [
            f"movq %[s{i}], %%rdx",
            "mulxq %%rdx, %[lo], %[hi]",
            f"adcxq %[{t[2 * i]}], %[{t[2 * i]}]",
            f"adoxq %[lo], %[{t[2 * i]}]",
            f"adcxq %[{t[2 * i + 1]}], %[{t[2 * i + 1]}]",
            f"adoxq %[hi], %[{t[2 * i + 1]}]",
        ]
    R, w, _ = gen_redc_low_fold(t, ["lo", "hi", "x2"])
    L += R + parallel_moves(w, x)
    L = ["1:"] + L + ["decq 32(%[m])", "jnz 1b"]
    # Scratch, count and the limbs of p the reduction reads, all through one pointer: memory
    # operands would each cost a register with Clang, and the block needs 13 already.
    text = "\n".join(L)
    for k in range(4):
        text = text.replace(f"%[s{k}]", f"{8 * k}(%[m])")
    text = text.replace("%[p2]", "40(%[m])").replace("%[p3]", "48(%[m])")
    L = text.split("\n")
    outs = [f'[{n}] "+r"(x[{k}])' for k, n in enumerate(x)]
    outs += [f'[{n}] "=&r"({n})' for n in ["t1", "t2", "t3", "t4", "t5", "t6", "lo", "hi"]]
    ins = ['[m] "r"(m)']
    return ("// x = x^(2^n) * 2^-(256 (2^n - 1)) mod p + (0 or p), below 2p (x below 2p, n >= 1): n\n"
            "// lazy Montgomery squarings in one block, the value staying in registers between them (no\n"
            "// store and reload per squaring). Each squaring is the square_lazy one, bit for bit.\n"
            "inline void square_n_lazy(std::uint64_t x[4], unsigned n) {\n"
            "  std::uint64_t t1, t2, t3, t4, t5, t6, lo, hi;\n"
            "  // a0..a3 of the current squaring, the count, P2, P3.\n"
            "  std::uint64_t m[7] = {0, 0, 0, 0, n, gf_detail::P2, gf_detail::P3};\n" +
            asm_block(L, outs, ins, ['"rdx"', '"cc"', '"memory"']) + "}\n")


def fn_redc():
    t = [f"t{i}" for i in range(8)]
    L = [f"movq {8 * i}(%[a]), %[{t[i]}]" for i in range(8)] + gen_redc8(t, "tmp") + final_sub(t[4:], t[:4])
    names = t + ["lo", "hi", "tmp"]
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)'] + CONSTS
    return ("// out = a*2^-256 mod p for a (eight words) below 2^256 * p.\n"
            "inline void redc(std::uint64_t out[4], const std::uint64_t a[8]) {\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"rdx"', '"cc"'], [mem4("a", 8)]) +
            "  out[0] = t0;\n  out[1] = t1;\n  out[2] = t2;\n  out[3] = t3;\n}\n")


def fn_mul_wide():
    t = [f"t{i}" for i in range(8)]
    L = gen_mul_wide_mem()
    names = t + ["lo", "hi"]
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)', '[b] "r"(b)']
    stores = "".join(f"  out[{i}] = t{i};\n" for i in range(8))
    return ("// out[0..7] = a*b (16 MULX, two carry chains).\n"
            "inline void mul_wide(std::uint64_t out[8], const std::uint64_t a[4], const std::uint64_t b[4]) {\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"rdx"', '"cc"'], [mem4("a"), mem4("b")]) +
            stores + "}\n")


def fn_sqr_wide():
    t = [f"t{i}" for i in range(8)]
    L = gen_sqr_wide(t)
    names = t + ["lo", "hi"]
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)']
    stores = "".join(f"  out[{i}] = t{i};\n" for i in range(8))
    return ("// out[0..7] = a^2 (10 MULX).\n"
            "inline void sqr_wide(std::uint64_t out[8], const std::uint64_t a[4]) {\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"rdx"', '"cc"'], [mem4("a")]) + stores + "}\n")


# ---- GF(p^2): whole products in one block, on fixed registers --------------------------------
#
# These blocks name their registers themselves (the compiler only supplies the pointer operands),
# so that no compiler needs more than three free registers to place them. They read and write
# memory through pointers and declare a "memory" clobber.

FIXED_REGS = {"t0": "r8", "t1": "r9", "t2": "r10", "t3": "r11", "t4": "r12", "t5": "r13",
              "t6": "r14", "t7": "r15", "lo": "rax", "hi": "rcx"}
LOW32 = {"rax": "eax", "rcx": "ecx", "rbx": "ebx"}


def fix_regs(lines, names):
    """Replaces %[name] / %k[name] of the names in `names` by their fixed registers."""
    out = []
    for l in lines:
        for n, r in names.items():
            l = l.replace(f"%k[{n}]", "%%" + LOW32.get(r, r + "d")).replace(f"%[{n}]", "%%" + r)
        out.append(l)
    return out


def gen_product(t, x, y):
    """t[0..7] = x*y, row by row with two carry chains; x(i), y(j) give the memory operands of
    the words. Uses lo, hi, rdx."""
    L = [
        f"movq {x(0)}, %%rdx",
        f"mulxq {y(0)}, %[{t[0]}], %[{t[1]}]",
        f"mulxq {y(1)}, %[lo], %[{t[2]}]",
        f"addq %[lo], %[{t[1]}]",
        f"mulxq {y(2)}, %[lo], %[{t[3]}]",
        f"adcq %[lo], %[{t[2]}]",
        f"mulxq {y(3)}, %[lo], %[{t[4]}]",
        f"adcq %[lo], %[{t[3]}]",
        f"adcq $0, %[{t[4]}]",
    ]
    for i in range(1, 4):
        L += [f"movq {x(i)}, %%rdx", f"xorl %k[{t[i + 4]}], %k[{t[i + 4]}]"]
        for j in range(4):
            L += [
                f"mulxq {y(j)}, %[lo], %[hi]",
                f"adcxq %[lo], %[{t[i + j]}]",
                f"adoxq %[hi], %[{t[i + j + 1]}]",
            ]
        L += ["movl $0, %k[lo]", f"adcxq %[lo], %[{t[i + 4]}]"]
    return L


def gen_redc8_lohi(t):
    """Reduces t[0..7] (< 2^256 * p) to t[4..7] < 2p with two scratch registers (lo, hi). Step i:
    q = t[i]; CF chain adds q << 62, lo(q*P2), lo(q*P3) at words i+1..i+3, OF chain adds q >> 2,
    hi(q*P2), hi(q*P3) at words i+2..i+4; the CF carry into word i+4 rides with the carry kept
    from the previous step, and CF + OF out of word i+4 is kept in t[i] for the next step."""
    L = []
    carry = None
    for i in range(4):
        q = t[i]
        L += [
            f"movq %[{q}], %%rdx",
            f"movq %[{q}], %[lo]",
            "shrq $2, %[lo]",
            f"shlq $62, %[{q}]",
            "xorl %k[hi], %k[hi]",              # clears CF and OF
            f"adcxq %[{q}], %[{t[i + 1]}]",
            f"adoxq %[lo], %[{t[i + 2]}]",
            "mulxq %[p2], %[lo], %[hi]",
            f"adcxq %[lo], %[{t[i + 2]}]",
            f"adoxq %[hi], %[{t[i + 3]}]",
            "mulxq %[p3], %[lo], %[hi]",
            f"adcxq %[lo], %[{t[i + 3]}]",
            f"adoxq %[hi], %[{t[i + 4]}]",
        ]
        if carry is None:
            L += ["movl $0, %k[lo]", f"adcxq %[lo], %[{t[i + 4]}]"]
        else:
            L += [f"adcxq %[{carry}], %[{t[i + 4]}]"]
        if i < 3:
            L += [
                f"movl $0, %k[{q}]",
                f"adcxq %[{q}], %[{q}]",          # q = CF
                "movl $0, %k[lo]",
                f"adoxq %[lo], %[{q}]",           # + OF
            ]
            carry = q
        # i = 3: nothing leaves t[7] (t + Q*p is below 2^512).
    return L


def final_sub_lohi(t):
    """t[0..3] = t[4..7] - p unless that borrows, else t[4..7]."""
    return final_sub(t[4:], t[:4])


P = 2**126 * 3**78 * 13 - 1


def p_times_2_254():
    """p * 2^254 as eight words (words 0..2 are zero): a multiple of p above every product of
    two reduced values; added to a0*b0 - a1*b1 it keeps the value non-negative and below
    p * 2^255."""
    m = P << 254
    return [(m >> (64 * i)) & (2**64 - 1) for i in range(8)]


def fn_fp2_mul():
    t = [f"t{i}" for i in range(8)]
    a = lambda off: (lambda i: f"{off + 8 * i}(%[a])")
    b = lambda off: (lambda i: f"{off + 8 * i}(%[b])")
    s = lambda off: (lambda i: f"{off + 8 * i}(%[s])")
    # Scratch: s[0..3] = a0 + a1, s[4..7] = b0 + b1, s[8..15] = a1*b1, s[16..23] = a0*b0,
    # s[24] = the output pointer.
    L = []
    for src, dst in (("a", 0), ("b", 32)):
        for i in range(4):
            r = "lo" if i % 2 == 0 else "hi"
            L += [f"movq {8 * i}(%[{src}]), %[{r}]",
                  f"{'addq' if i == 0 else 'adcq'} {32 + 8 * i}(%[{src}]), %[{r}]",
                  f"movq %[{r}], {dst + 8 * i}(%[s])"]
    # a1*b1 -> s[8..15].
    L += gen_product(t, a(32), b(32))
    L += [f"movq %[{t[i]}], {64 + 8 * i}(%[s])" for i in range(8)]
    # a0*b0 -> s[16..23]; re = a0*b0 - a1*b1 + p*2^254 (in [0, p*2^255)).
    L += gen_product(t, a(0), b(0))
    L += [f"movq %[{t[i]}], {128 + 8 * i}(%[s])" for i in range(8)]
    L += [f"{'subq' if i == 0 else 'sbbq'} {64 + 8 * i}(%[s]), %[{t[i]}]" for i in range(8)]
    L += [f"{'addq' if i == 3 else 'adcq'} %[m{i}], %[{t[i]}]" for i in range(3, 8)]
    L += gen_redc8_lohi(t) + final_sub_lohi(t)
    # a and b are read completely: the output may overwrite them now.
    L += ["movq 192(%[s]), %%rdx"] + [f"movq %[{t[i]}], {8 * i}(%%rdx)" for i in range(4)]
    # im = (a0 + a1)(b0 + b1) - a0*b0 - a1*b1 (in [0, 2p^2)).
    L += gen_product(t, s(0), s(32))
    L += [f"{'subq' if i == 0 else 'sbbq'} {128 + 8 * i}(%[s]), %[{t[i]}]" for i in range(8)]
    L += [f"{'subq' if i == 0 else 'sbbq'} {64 + 8 * i}(%[s]), %[{t[i]}]" for i in range(8)]
    L += gen_redc8_lohi(t) + final_sub_lohi(t)
    L += ["movq 192(%[s]), %%rdx"] + [f"movq %[{t[i]}], {32 + 8 * i}(%%rdx)" for i in range(4)]
    L = fix_regs(L, FIXED_REGS)
    m = p_times_2_254()
    consts = CONSTS + [f'[m{i}] "m"(kAsmP2e254[{i}])' for i in range(3, 8)]
    clob = ['"rax"', '"rcx"', '"rdx"'] + [f'"r{i}"' for i in range(8, 16)] + ['"cc"', '"memory"']
    body = "\n".join('      "%s\\n\\t"' % l for l in L)
    return ("// p * 2^254, the offset that keeps a0*b0 - a1*b1 non-negative before its reduction.\n"
            "constexpr std::uint64_t kAsmP2e254[8] = {\n    " +
            ",\n    ".join(", ".join(f"0x{w:016x}ULL" for w in m[k:k + 4]) for k in (0, 4)) + "};\n\n"
            "// GF(p^2) product: out = a*b with a = (a[0..3], a[4..7]) = re + i*im, likewise b and out,\n"
            "// in Montgomery form. Three double-width products (a1*b1, a0*b0, (a0 + a1)(b0 + b1)), the\n"
            "// combinations re = a0*b0 - a1*b1 + p*2^254 and im = (a0 + a1)(b0 + b1) - a0*b0 - a1*b1,\n"
            "// both below p*2^256, and one reduction each: 64 MULX. out may be a or b (it is written\n"
            "// only after the last read of them).\n"
            "inline void fp2_mul(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b) {\n"
            "  std::uint64_t s[25];\n"
            "  s[24] = reinterpret_cast<std::uintptr_t>(out);\n"
            "  __asm__ volatile(\n" + body + "\n      :\n      : [a] \"r\"(a), [b] \"r\"(b), [s] \"r\"(s), " +
            ", ".join(consts) + "\n      : " + ", ".join(clob) + ");\n}\n")


def fn_add():
    s = [f"s{i}" for i in range(4)]
    d = [f"d{i}" for i in range(4)]
    L = []
    for i in range(4):
        L += [f"movq {8 * i}(%[a]), %[{s[i]}]", f"{'addq' if i == 0 else 'adcq'} {8 * i}(%[b]), %[{s[i]}]"]
    L += final_sub(s, d)
    names = s + d
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)', '[b] "r"(b)'] + CONSTS
    return ("// out = a + b mod p (a, b below p): the sum (below 2p < 2^255, no carry out of the top word),\n"
            "// then sum - p unless that borrows, chosen by CMOV.\n"
            "inline void add(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"cc"'], [mem4("a"), mem4("b")]) +
            "".join(f"  out[{k}] = {d[k]};\n" for k in range(4)) + "}\n")


def fn_sub():
    s = [f"s{i}" for i in range(4)]
    m = [f"m{i}" for i in range(4)]
    # m0 is cleared first so that the SBB below reads a defined register (memcheck follows it).
    L = [f"xorl %k[{m[0]}], %k[{m[0]}]"]
    for i in range(4):
        L += [f"movq {8 * i}(%[a]), %[{s[i]}]", f"{'subq' if i == 0 else 'sbbq'} {8 * i}(%[b]), %[{s[i]}]"]
    L += [
        f"sbbq %[{m[0]}], %[{m[0]}]",
        f"movq %[{m[0]}], %[{m[1]}]",
        f"shrq $2, %[{m[1]}]",
        f"movq %[p2], %[{m[2]}]",
        f"andq %[{m[0]}], %[{m[2]}]",
        f"movq %[p3], %[{m[3]}]",
        f"andq %[{m[0]}], %[{m[3]}]",
    ]
    L += [f"{'addq' if i == 0 else 'adcq'} %[{m[i]}], %[{s[i]}]" for i in range(4)]
    names = s + m
    outs = [f'[{n}] "=&r"({n})' for n in names]
    ins = ['[a] "r"(a)', '[b] "r"(b)'] + CONSTS[1:]
    return ("// out = a - b mod p (a, b below p): the difference, then p added under the borrow mask m (all\n"
            "// ones or zero, from SBB): p & m is (m, m >> 2, P2 & m, P3 & m) because P0 = 2^64 - 1 and\n"
            "// P1 = 2^62 - 1. One carry chain each way, where the C form splits the second one.\n"
            "inline void sub(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {\n"
            f"  std::uint64_t {regs(names)};\n" + asm_block(L, outs, ins, ['"cc"'], [mem4("a"), mem4("b")]) +
            "".join(f"  out[{k}] = {s[k]};\n" for k in range(4)) + "}\n")


def main():
    parts = [
        "// Limbs of p for memory operands (internal linkage: addressed RIP-relative in every unit).\n"
        "constexpr std::uint64_t kAsmP[4] = {gf_detail::P0, gf_detail::P1, gf_detail::P2, gf_detail::P3};\n"
    ]
    parts += [f() for f in (fn_mul, fn_sqr, fn_redc, fn_mul_wide, fn_sqr_wide, fn_add, fn_sub, fn_fp2_mul)]
    # The lazy forms of the exponentiation chains: outputs below 2p, no final subtraction.
    parts += [fn_mul(lazy=True), fn_sqr(lazy=True), fn_square_n_lazy()]
    print(banner("\n".join(parts)))
    for part in parts:
        print(part)


if __name__ == "__main__":
    main()
