"""Tests of the Python module iso254: the field arithmetic against Python's own integers, the
encodings, the curve and ladder identities, the logarithms, isogenies against the PARI/GP vectors
of tests/vectors, and the polynomial routines against schoolbook formulas."""
import importlib.metadata
import os
import pathlib
import pickle
import re
import sys
import threading
import time

import pytest
from hypothesis import given, settings, strategies as st

import iso254
from iso254 import Basis, Curve, Fp, Fp2, Isogeny, Point

P = iso254.p
SOURCE = pathlib.Path(os.environ.get("ISO254_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
VECTORS = SOURCE / "tests" / "vectors"

settings.register_profile("iso254", max_examples=25, deadline=None, database=None)
settings.load_profile("iso254")

ints = st.integers(min_value=0, max_value=P - 1)
elements = st.builds(Fp2, ints, ints)
scalars = st.integers(min_value=0, max_value=2**126 - 1)


def read_blocks(name):
    """The 'key = value' blocks of a vector file."""
    blocks, cur = [], {}
    for line in (VECTORS / name).read_text().splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            if cur:
                blocks.append(cur)
            cur = {}
            continue
        key, value = line.split("=", 1)
        cur[key.strip()] = value.strip()
    if cur:
        blocks.append(cur)
    return blocks


def fp2_of_vector(text):
    re, im = text.split()
    return Fp2(int(re, 16), int(im, 16))


def mul_mod_p(a, b):
    """(a.re + i a.im)(b.re + i b.im) with Python ints."""
    return ((a[0] * b[0] - a[1] * b[1]) % P, (a[0] * b[1] + a[1] * b[0]) % P)


def parts(x):
    return (int(x.re), int(x.im))


# --- fields ---------------------------------------------------------------------------------------

@given(ints, ints, ints, ints)
def test_fp2_arithmetic_matches_python_integers(a0, a1, b0, b1):
    a, b = Fp2(a0, a1), Fp2(b0, b1)
    assert parts(a + b) == ((a0 + b0) % P, (a1 + b1) % P)
    assert parts(a - b) == ((a0 - b0) % P, (a1 - b1) % P)
    assert parts(a * b) == mul_mod_p((a0, a1), (b0, b1))
    assert parts(-a) == ((-a0) % P, (-a1) % P)
    assert a.square() == a * a
    if b:
        assert (a / b) * b == a
        assert b * b**-1 == 1


@given(elements, elements, elements)
def test_fp2_field_axioms(a, b, c):
    assert (a + b) + c == a + (b + c)
    assert (a * b) * c == a * (b * c)
    assert a * (b + c) == a * b + a * c
    assert a * b == b * a
    assert a + 0 == a and a * 1 == a and a - a == 0


@given(ints, ints, st.integers(min_value=-(2**300), max_value=2**300))
def test_fp_arithmetic_and_powers(a, b, e):
    x, y = Fp(a), Fp(b)
    assert int(x * y) == a * b % P
    assert int(x + y) == (a + b) % P
    if a:
        assert int(x**e) == pow(a, e, P)
        assert int(x.inverse()) == pow(a, -1, P)


def test_fp2_powers_and_inverses():
    x = Fp2(3, 7)
    assert x**0 == 1 and x**1 == x and x**5 == x * x * x * x * x
    assert x ** (P * P - 1) == 1
    assert x**-3 * x**3 == 1
    assert x**P == x.conjugate()  # the Frobenius
    zero = Fp2(0)
    assert zero**0 == 1 and zero**5 == 0
    for fails in (lambda: zero**-1, lambda: x / 0, lambda: zero.inverse(), lambda: Fp(0).inverse()):
        with pytest.raises(ZeroDivisionError):
            fails()


@given(elements)
def test_square_roots(x):
    s = (x * x).sqrt()
    assert s is not None and s * s == x * x
    assert (x * x).is_square()
    n = x * x * Fp2(2, 1)  # 2 + i is not a square
    assert (n.sqrt() is None) == bool(x)


def test_square_root_edge_cases():
    assert Fp2(0).sqrt() == 0 and Fp2(0).is_square()
    assert Fp(-1).sqrt() is None  # p = 3 mod 4
    assert Fp(4).sqrt() ** 2 == 4
    assert Fp2(-1).sqrt() ** 2 == -1  # i


def test_construction_reduces_ints():
    assert Fp(-1) == Fp(P - 1) and int(Fp(P + 5)) == 5
    assert Fp2(P, -1) == Fp2(0, P - 1)
    assert Fp2(Fp(2), Fp(3)) == Fp2(2, 3) and Fp2(Fp(2)) == 2
    assert 1 + Fp2(1) == 2 and 3 - Fp2(1) == 2 and 2 * Fp2(0, 1) == Fp2(0, 2) and 1 / Fp2(2) * 2 == 1
    assert int(Fp2(9)) == 9
    with pytest.raises(ValueError):
        int(Fp2(1, 1))
    with pytest.raises(TypeError):
        Fp2("1")


@given(elements)
def test_encodings_round_trip(x):
    b = x.to_bytes()
    assert b == int(x.re).to_bytes(32, "little") + int(x.im).to_bytes(32, "little")
    assert Fp2.from_bytes(b) == x
    assert x.hex() == f"{int(x.re):064x},{int(x.im):064x}"
    assert Fp2.from_hex(x.hex()) == x and Fp2.from_hex(x.hex().upper()) == x
    assert Fp.from_bytes(x.re.to_bytes()) == x.re and Fp.from_hex(x.re.hex()) == x.re
    assert eval(repr(x), {"iso254": iso254}) == x
    assert hash(x) == hash(Fp2.from_bytes(b))


@given(ints, st.integers(min_value=1, max_value=P - 1))
def test_equal_values_hash_equal(a, b):
    x = Fp2(a, b)
    assert hash(Fp(a)) == hash(a) == hash(Fp2(a)) == hash(Fp2(Fp(a)))
    assert hash(x) == hash(Fp2.from_bytes(x.to_bytes())) == hash((a, b))
    table = {a: "int", x: "pair"}
    assert table[Fp(a)] == table[Fp2(a, 0)] == "int" and table[Fp2(a, b)] == "pair"
    assert len({a, Fp(a), Fp2(a), x, Fp2(a, b)}) == 2


def test_decoders_refuse_non_canonical_input():
    p_bytes = P.to_bytes(32, "little")
    zero = bytes(32)
    for bad in (p_bytes + zero, zero + p_bytes, bytes(63), bytes(65), b"\xff" * 64):
        with pytest.raises(ValueError):
            Fp2.from_bytes(bad)
    with pytest.raises(ValueError):
        Fp.from_bytes(p_bytes)
    for bad in (f"{P:064x},{0:064x}", "0" * 64, "0" * 64 + "," + "g" * 64, "0x" + "0" * 62 + ",0"):
        with pytest.raises(ValueError):
            Fp2.from_hex(bad)
    with pytest.raises(ValueError):
        Fp.from_hex(f"{P:064x}")


# --- curves and points ----------------------------------------------------------------------------

def test_start_curve_and_curve_forms():
    E0 = iso254.E0
    assert E0.j_invariant() == 1728 and E0.A == 0
    assert Curve.from_a24(*E0.a24) == E0 and Curve.from_a24(2, 4) == E0
    E = Curve(Fp2(6), Fp2(2))  # A/C = 3
    assert E == Curve(3) and E.A == 3 and hash(E) == hash(Curve(3))
    assert eval(repr(E), {"iso254": iso254}) == E
    for A, C in ((2, 1), (-2, 1), (4, 2), (1, 0)):
        with pytest.raises(ValueError):
            Curve(A, C)


def test_curve_validation_against_the_vectors():
    curves = [b for b in read_blocks("validation.txt") if b.get("kind") == "curve"]
    assert curves
    for block in curves:
        data = fp2_of_vector(block["A"]).to_bytes()
        for seed in (None, 7):  # None: a fresh random seed
            if block["class"] == "start":
                E = Curve.from_bytes(data, seed=seed)
                assert E.is_in_start_class() and E.is_in_start_class(seed=seed)
            else:
                with pytest.raises(ValueError):
                    Curve.from_bytes(data, seed=seed)
    with pytest.raises(ValueError):
        Curve.from_bytes(b"\xff" * 64, check_class=False)
    for seed in (-1, 2**64):
        with pytest.raises(TypeError):
            iso254.E0.is_in_start_class(seed=seed)


def test_points_bases_and_validation():
    E0 = iso254.E0
    B2, B3, BA, BB = iso254.BASIS_2, iso254.BASIS_3, iso254.BASIS_PLUS_ODD, iso254.BASIS_MINUS_ODD
    for B, order in ((B2, {2: 126}), (B3, {3: 78}), (BA, {3: 78, 13: 1}), (BB, {11: 1})):
        for T in (B.P, B.Q, B.PQ):
            assert E0.has_order(T, order)
    assert not E0.has_order(B2.P, {2: 125}) and not E0.has_order(BB.P, {2: 1, 11: 1})
    assert E0.is_on_curve(B2.P) and E0.is_on_twist(BB.P) and not E0.is_on_curve(BB.P)
    inf = Point.infinity()
    assert inf.is_infinity() and inf.x is None and inf == Point(5, 0)
    assert Point.from_bytes(inf.to_bytes()) == inf and inf.to_bytes() == b"\xff" * 64
    P2 = B2.P
    assert Point(P2.x * 3, 3) == P2 and P2 != B2.Q
    assert Point.from_bytes(P2.to_bytes()) == P2 and eval(repr(P2), {"iso254": iso254}) == P2
    assert eval(repr(B2), {"iso254": iso254}).PQ == B2.PQ
    for obj in (P2, inf, Fp2(3, 4), Fp(7), Curve(6)):
        assert pickle.loads(pickle.dumps(obj)) == obj
    with pytest.raises(ValueError):
        Point(0, 0)
    with pytest.raises(ValueError):
        Point.from_bytes(b"\xfe" * 64)


@given(scalars, scalars)
def test_ladder_linearity(a, b):
    E0, T = iso254.E0, iso254.BASIS_2.P
    assert E0.mul(a, E0.mul(b, T)) == E0.mul(a * b, T)
    assert E0.mul(2**126 - a, T) == E0.mul(a, T)  # x-only: [-a]P = [a]P


@given(scalars)
def test_three_point_ladder_and_biscalar_agree(m):
    E0, B = iso254.E0, iso254.BASIS_2
    assert E0.ladder3pt(m, B.P, B.Q, B.PQ) == E0.biscalar_mul(1, m, B)
    assert E0.add(B.P, B.Q, B.PQ) == E0.biscalar_mul(1, 1, B)
    assert E0.double(B.P, 3) == E0.mul(8, B.P)


def test_scalars_out_of_range():
    for k in (-1, 2**256):
        with pytest.raises(ValueError):
            iso254.E0.mul(k, iso254.BASIS_2.P)


@pytest.mark.parametrize("order", [
    {2: 2**32 - 1}, {2: 127}, {3: 79}, {13: 2}, {11: 2}, {2: -1},  # beyond p + 1 and p - 1
    {2: 2, 11: 1}, {3: 1, 11: 1},  # an order of the curve side times one of the twist
    {5: 1}, {1: 1}, {0: 0}, {2**64 + 2: 1},  # not a prime of p + 1 or p - 1
])
def test_orders_beyond_the_curve_are_refused(order):
    with pytest.raises(ValueError):
        iso254.E0.has_order(iso254.BASIS_2.P, order)


def test_doubling_counts():
    E0, T = iso254.E0, iso254.BASIS_2.P  # order 2^126
    assert E0.double(T, 0) == T and E0.double(T, 126).is_infinity() and not E0.double(T, 125).is_infinity()
    for times in (-1, 127, 2**31 - 1):
        with pytest.raises(ValueError):
            E0.double(T, times)


def plus_minus(pair, n):
    a, b = pair
    return {(a % n, b % n), (-a % n, -b % n)}


@settings(max_examples=4)
@given(scalars, scalars)
def test_logarithm_round_trips(a, b):
    E0 = iso254.E0
    for B, n in ((iso254.BASIS_2, 2**126), (iso254.BASIS_3, 3**78)):
        a, b = a % n or 1, b % n or 1  # biscalar_mul reads a zero scalar as 2^256
        R = E0.biscalar_mul(a, b, B)
        log = E0.dlog_2(B, R) if n == 2**126 else E0.dlog_3(B, R)
        assert (a, b) in plus_minus(log, n)
        assert E0.biscalar_mul(*log, B) == R


def test_logarithm_outside_the_span_raises():
    E0, B2, B3 = iso254.E0, iso254.BASIS_2, iso254.BASIS_3
    assert E0.dlog_2(B2, Point.infinity()) == (0, 0)
    assert E0.dlog_3(B3, Point.infinity()) == (0, 0)
    for dlog, B, R in ((E0.dlog_2, B2, B3.P), (E0.dlog_3, B3, B2.P),
                       (E0.dlog_2, Basis(B2.P, B2.P, Point.infinity()), B2.P),
                       (E0.dlog_3, Basis(B3.P, B3.Q, B3.P), B3.Q)):
        with pytest.raises(ValueError):
            dlog(B, R)


def test_canonical_bases_match_the_pari_vectors():
    blocks = read_blocks("bases.txt")
    assert any(b["class"] == "ordinary" for b in blocks)
    for block in blocks:
        E = Curve(fp2_of_vector(block["A"]) * 5, 5)  # any scaling gives the same basis
        if block["class"] != "start":
            for search in (E.basis_2, E.basis_3, lambda: E.basis_3_from_hint((0, 1))):
                with pytest.raises(ValueError):
                    search()
            continue
        for t, dlog in (("2", E.dlog_2), ("3", E.dlog_3)):
            B, hint = getattr(E, f"basis_{t}_with_hint")()
            assert [B.P.x, B.Q.x, B.PQ.x] == [fp2_of_vector(block[k + t]) for k in ("P", "Q", "PQ")]
            assert hint == tuple(int(h) for h in block["hint" + t].split())
            assert getattr(E, f"basis_{t}")().PQ == getattr(E, f"basis_{t}_from_hint")(hint).PQ == B.PQ
            R = E.biscalar_mul(3, 5, B)
            assert E.biscalar_mul(*dlog(B, R), B) == R
        bad, q = block["cand2P"].index("0"), int(block["hint2"].split()[1])  # bad: unfit for P
        for hint in ((bad, q), (-1, q), (0, 256)):
            with pytest.raises(ValueError):
                E.basis_2_from_hint(hint)

# --- compression ----------------------------------------------------------------------------------

def test_compression_round_trips_and_refusals():
    E = iso254.E0
    for t, n in (("2", 2**126), ("3", 3**78)):
        B, hint = getattr(E, f"basis_{t}_with_hint")()
        R = E.biscalar_mul(12345, 678, B)
        a, b, h = getattr(E, f"compress_point_{t}")(R)
        assert h == hint and (a, b) == getattr(E, f"dlog_{t}")(B, R)
        assert getattr(E, f"decompress_point_{t}")(a, b, h) == R
        data = getattr(iso254, f"point_coeffs_to_bytes_{t}")(a, b, h)
        assert len(data) == 34 and getattr(iso254, f"point_coeffs_from_bytes_{t}")(data) == (a, b, h)
        X = Basis(E.biscalar_mul(1, 2, B), E.biscalar_mul(3, 5, B), E.biscalar_mul(n - 2, n - 3, B))
        rows = getattr(E, f"compress_basis_{t}")(X)
        assert rows[0] in ((1, 2), (n - 1, n - 2)) and rows[2] == hint
        Y = getattr(E, f"decompress_basis_{t}")(*rows)
        assert (Y.P, Y.Q, Y.PQ) == (X.P, X.Q, X.PQ)
        data = getattr(iso254, f"basis_coeffs_to_bytes_{t}")(*rows)
        assert len(data) == 66 and getattr(iso254, f"basis_coeffs_from_bytes_{t}")(data) == rows
        refused = [
            lambda: getattr(E, f"decompress_point_{t}")(n, 0, hint),
            lambda: getattr(E, f"decompress_point_{t}")(-1, 0, hint),
            lambda: getattr(E, f"decompress_basis_{t}")((1, 1), (int(t), int(t)), hint),  # singular
            lambda: getattr(iso254, f"point_coeffs_to_bytes_{t}")(0, n, hint),
            lambda: getattr(iso254, f"point_coeffs_from_bytes_{t}")(b"\xff" * 34),
            lambda: getattr(iso254, f"point_coeffs_from_bytes_{t}")(b"\x00" * 33),
        ]
        for call in refused:
            with pytest.raises(ValueError):
                call()
    with pytest.raises(ValueError):
        E.compress_point_2(E.basis_3().P)  # a point of the other torsion
    with pytest.raises(ValueError):
        E.compress_point_3(E.basis_2().P)


# --- pairings -------------------------------------------------------------------------------------

def test_pairings_match_the_pari_vectors():
    for b in read_blocks("pairings.txt"):
        E = Curve(fp2_of_vector(b["A"]))
        P_, Q_, PQ_ = (Point.infinity() if b[k] == "inf" else Point(fp2_of_vector(b[k])) for k in ("P", "Q", "PQ"))
        n = (2 if b["op"].endswith("2") else 3) ** int(b["e"])
        pairing = E.weil_pairing if b["op"].startswith("weil") else E.tate_pairing
        assert pairing(P_, Q_, PQ_, n) == fp2_of_vector(b["value"]), b["note"]


@settings(max_examples=4)
@given(scalars)
def test_pairings_bilinear_and_shared(k):
    E0 = iso254.E0
    for B, n in ((iso254.BASIS_2, 2**126), (iso254.BASIS_3, 3**78)):
        k = k % n
        kP, kPQ = E0.mul(k, B.P), E0.ladder3pt(n - k, B.Q, B.P, B.PQ)  # x([k]P), x([k]P - Q)
        w, t = E0.weil_pairing(B.P, B.Q, B.PQ, n), E0.tate_pairing(B.P, B.Q, B.PQ, n)
        assert w ** n == 1 and w ** (n // (2 if n % 2 == 0 else 3)) != 1
        assert E0.weil_pairing(kP, B.Q, kPQ, n) == w ** k
        assert E0.weil_pairing(B.Q, B.P, B.PQ, n) == w.conjugate()  # e(Q, P) = e(P, Q)^-1, norm 1
        assert t * w ** ((P + 1) // n) == 1
        Qs, PQs = [B.Q, kP, B.P], [B.PQ, E0.mul(n - k + 1, B.P), Point.infinity()]
        assert E0.tate_pairing_multi(B.P, Qs, PQs, n) == [E0.tate_pairing(B.P, Q, D, n) for Q, D in zip(Qs, PQs)]


def test_pairings_refuse_what_they_cannot_pair():
    E0, B2, B3 = iso254.E0, iso254.BASIS_2, iso254.BASIS_3
    for n in (1, 6, 2**127, 3**79, -2, 13):
        with pytest.raises(ValueError):
            E0.tate_pairing(B2.P, B2.Q, B2.PQ, n)
    with pytest.raises(ValueError):
        E0.weil_pairing(B2.P, B2.Q, B2.PQ, 2**125)  # P and Q of order 2^126
    with pytest.raises(ValueError):
        E0.tate_pairing(B3.P, B2.Q, B2.PQ, 2**126)
    with pytest.raises(ValueError):
        E0.tate_pairing_multi(B2.P, [B2.Q], [], 2**126)


# --- isogenies ------------------------------------------------------------------------------------

def test_isogenies_match_the_pari_vectors():
    blocks = [b for b in read_blocks("isogeny.txt") if b.get("op") == "isogeny"]
    degrees = set()
    for block in blocks:
        kernel = Point(fp2_of_vector(block["kernel"]))
        degree = int(block["degree"])
        if degree == 2 and kernel.x == 0:
            with pytest.raises(ValueError):
                Isogeny(iso254.E0, kernel, 2)
            continue
        phi = Isogeny(iso254.E0, kernel, degree)
        assert phi.codomain.j_invariant() == fp2_of_vector(block["j"]), block["kernel_is"]
        assert phi(kernel).is_infinity()
        assert phi.codomain.is_in_start_class()
        degrees.add(degree)
    assert {3, 13} <= degrees


def test_isogeny_images_keep_their_orders():
    E0, BA = iso254.E0, iso254.BASIS_PLUS_ODD
    K = E0.mul(3**78, BA.P)  # order 13
    phi = Isogeny(E0, K, 13)
    images = phi.evaluate([BA.P, BA.Q, iso254.BASIS_2.P])
    assert images[0].is_infinity() is False
    assert phi.codomain.has_order(images[0], {3: 78})  # the 13-part of P is killed
    assert phi.codomain.has_order(images[1], {3: 78, 13: 1})
    assert phi.codomain.has_order(images[2], {2: 126})
    assert [phi(T) for T in (BA.P, BA.Q)] == images[:2]


def test_isogeny_refuses_wrong_kernels():
    E0, B2 = iso254.E0, iso254.BASIS_2
    with pytest.raises(ValueError):
        Isogeny(E0, B2.P, 4)  # order 2^126
    with pytest.raises(ValueError):
        Isogeny(E0, E0.double(B2.P, 124), 6)
    with pytest.raises(ValueError):
        Isogeny(E0, E0.double(B2.P, 124), 3)


def test_isogenies_in_threads():
    E0, BA = iso254.E0, iso254.BASIS_PLUS_ODD
    K = E0.mul(3**78, BA.Q)
    want = Isogeny(E0, K, 13).codomain.j_invariant()
    results = []

    def work():
        for _ in range(20):
            phi = Isogeny(E0, K, 13)
            results.append((phi.codomain.j_invariant(), phi.evaluate([K])[0].is_infinity()))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [(want, True)] * 80


def steps_of(E, K, q, e, points):
    """The chain as single isogenies of degree 4 (or 3), and a last 2 for odd e, each kernel by
    multiplying the image of K down."""
    while e > 0:
        step = 4 if q == 2 and e >= 2 else q
        e -= 2 if step == 4 else 1
        kernel = E.double(K, e) if q == 2 else E.mul(3**e, K)
        phi = Isogeny(E, kernel, step)
        K, *points = phi.evaluate([K] + points)
        E = phi.codomain
    return E, [K] + points


@pytest.mark.parametrize("q, e, k", [(2, 126, 0x1234567), (2, 5, 3), (3, 78, 2**100 + 7), (3, 1, 5)])
def test_chains_agree_with_single_steps(q, e, k):
    E0 = iso254.E0
    B, full = (iso254.BASIS_2, 126) if q == 2 else (iso254.BASIS_3, 78)
    # A basis of E0[q^e]; K = P + [k]Q of it has exact order q^e.
    basis = Basis(*(E0.mul(q ** (full - e), T) for T in (B.P, B.Q, B.PQ)))
    K = iso254.kernel_from_basis(E0, basis, k)
    assert K == E0.ladder3pt(k, basis.P, basis.Q, basis.PQ) and E0.has_order(K, {q: e})
    chain = iso254.isogeny_chain_2 if q == 2 else iso254.isogeny_chain_3
    E, images = chain(E0, K, e, [K, B.Q])
    F, steps = steps_of(E0, K, q, e, [B.Q])
    assert E.j_invariant() == F.j_invariant() and E.is_in_start_class()
    assert images[0].is_infinity() and steps[0].is_infinity()
    # No multiple of Q but O lies in <K>, so its image keeps the order q^full.
    assert E.has_order(images[1], {q: full})


def test_chains_refuse_wrong_kernels():
    E0, B2 = iso254.E0, iso254.BASIS_2
    for args in ((E0, B2.P, 125), (E0, B2.P, 127), (E0, B2.P, 0), (E0, Point(0), 1)):
        with pytest.raises(ValueError):
            iso254.isogeny_chain_2(*args)
    with pytest.raises(ValueError):
        iso254.isogeny_chain_3(E0, iso254.BASIS_3.P, 77)


# --- polynomials ----------------------------------------------------------------------------------

def schoolbook(f, g):
    h = [Fp2(0)] * (len(f) + len(g) - 1)
    for i, a in enumerate(f):
        for j, b in enumerate(g):
            h[i + j] += a * b
    return h


def horner(g, x):
    acc = Fp2(0)
    for c in reversed(g):
        acc = acc * x + c
    return acc


@given(st.lists(elements, min_size=1, max_size=40), st.lists(elements, min_size=1, max_size=40))
def test_poly_mul_matches_schoolbook(f, g):
    h = schoolbook(f, g)
    assert iso254.poly_mul(f, g) == h
    assert iso254.poly_mul_low(f, g, 7) == (h + [Fp2(0)] * 7)[:7]


@given(st.lists(elements, min_size=1, max_size=33), st.lists(elements, min_size=0, max_size=50))
def test_product_tree_and_multipoint_evaluation(roots, g):
    tree = iso254.ProductTree(roots)
    root = [Fp2(1)]
    for r in roots:
        root = schoolbook(root, [-r, Fp2(1)])
    assert len(tree) == len(roots) and tree.root == root == tree.node(0)
    assert tree.evaluate(g) == [horner(g, r) for r in roots]
    assert iso254.multipoint_evaluate(g, roots) == [horner(g, r) for r in roots]


def test_polynomial_edge_cases():
    xs = [Fp2(5), Fp2(5), Fp2(0)]  # a repeated root and zero
    assert iso254.multipoint_evaluate([1, 2, 3], xs) == [Fp2(86), Fp2(86), Fp2(1)]
    assert iso254.multipoint_evaluate([1], []) == []
    assert iso254.poly_mul([], [Fp2(1)]) == []
    assert iso254.product([Fp2(2), Fp2(3), 4]) == 24 and iso254.product([]) == 1
    tree = iso254.ProductTree([Fp2(1), Fp2(2), Fp2(3)])
    assert tree.node(1) == iso254.poly_mul([-1, 1], [-2, 1])
    with pytest.raises(IndexError):
        tree.node(5)
    with pytest.raises(ValueError):
        iso254.ProductTree([])


# --- threads ---------------------------------------------------------------------------------------

def main_thread_span_during(call):
    """How long the main thread kept running Python while call() ran in another thread: about the
    length of the call when it releases the GIL, at most a switch interval or two when it holds it."""
    window, stamps = [], []

    def work():
        start = time.perf_counter()
        call()
        window.extend((start, time.perf_counter()))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while worker.is_alive():
            stamps.append(time.perf_counter())
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    inside = [t for t in stamps if window[0] < t < window[1]]
    return max(inside) - min(inside) if inside else 0.0


def long_calls():
    """Single calls of some 50 ms, most of it in the library, with their arguments ready."""
    E0, B2 = iso254.E0, iso254.BASIS_2
    K2 = iso254.kernel_from_basis(E0, B2, 12345)
    phi = Isogeny(E0, E0.mul(3**78, iso254.BASIS_PLUS_ODD.P), 13)
    points = [B2.Q] * 8000
    f = [Fp2(i, 1) for i in range(1 << 14)]
    tree = iso254.ProductTree(f[:2048])
    return {
        "isogeny_chain_2": lambda: iso254.isogeny_chain_2(E0, K2, 126, points),
        "Isogeny.evaluate": lambda: phi.evaluate(points * 8),
        "poly_mul": lambda: iso254.poly_mul(f, f),
        "ProductTree.evaluate": lambda: tree.evaluate(f[:2048]),
    }


@pytest.mark.parametrize("name", ["isogeny_chain_2", "Isogeny.evaluate", "poly_mul", "ProductTree.evaluate"])
def test_long_calls_release_the_gil(name):
    assert main_thread_span_during(long_calls()[name]) > 0.01


def test_threads_compute_what_one_thread_does():
    E0, B = iso254.E0, iso254.BASIS_2
    jobs = [(k, lambda k=k: (E0.mul(k, B.P), iso254.kernel_from_basis(E0, B, k),
                             E0.has_order(E0.double(B.P, k % 126), {2: 126 - k % 126}), Fp2(k, 1) ** (P + k)))
            for k in range(1, 200)]
    want = [job() for _, job in jobs]
    results = [None] * len(jobs)

    def work(offset):
        for i in range(offset, len(jobs), 4):
            results[i] = jobs[i][1]()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == want


# --- endomorphisms of E0, Montgomery models, dual chains ------------------------------------------

def signed_hex(text):
    return -int(text[1:], 16) if text.startswith("-") else int(text, 16)


def endomorphism_of(block):
    return iso254.Endomorphism(*(signed_hex(block[k]) for k in "abcd"))


def test_endomorphisms_match_the_pari_vectors():
    basis = {"2": iso254.BASIS_2, "3": iso254.BASIS_3}
    for b in read_blocks("endomorphisms.txt"):
        torsion = int(b["torsion"])
        if b["kind"] == "alpha" and b["in_O0"] == "0":
            with pytest.raises(ValueError):
                endomorphism_of(b)
        elif b["kind"] == "alpha":
            alpha = endomorphism_of(b)
            m = alpha.matrix(torsion)
            assert m == ((int(b["m00"], 16), int(b["m01"], 16)), (int(b["m10"], 16), int(b["m11"], 16)))
            image = alpha.image_basis(torsion)
            assert (image.P, image.Q, image.PQ) == tuple(Point(fp2_of_vector(b[k])) for k in ("P", "Q", "PQ"))
            x, y = int(b["x"], 16), int(b["y"], 16)
            assert alpha.evaluate(x, y, torsion) == Point(fp2_of_vector(b["R"]))
            u, v = alpha.apply(x, y, torsion)
            assert iso254.E0.biscalar_mul(u, v, basis[b["torsion"]]) == Point(fp2_of_vector(b["R"]))
            S = iso254.E0.biscalar_mul(x, y, basis[b["torsion"]])
            assert iso254.iota(S) == Point(fp2_of_vector(b["iotaR"]))
            assert iso254.frob(S) == Point(fp2_of_vector(b["frobR"]))
        elif b["cyclic"] == "1":
            assert endomorphism_of(b).kernel(int(b["e"]), torsion) == Point(fp2_of_vector(b["K"]))
        else:
            with pytest.raises(ValueError):
                endomorphism_of(b).kernel(int(b["e"]), torsion)


def test_endomorphism_arguments_are_checked():
    alpha = iso254.Endomorphism(1, 0, 0, 1)
    for torsion in (0, 1, 5):
        with pytest.raises(ValueError):
            alpha.matrix(torsion)
    with pytest.raises(ValueError):
        alpha.kernel(127, 2)
    with pytest.raises(ValueError):
        alpha.evaluate(-1, 0, 2)
    # Coordinates of any size, shifted by multiples of 2^128 3^78, give the same matrices.
    L = 2**128 * 3**78
    big = iso254.Endomorphism(1 + (5 * L << 600), 3 - L, -7 + L, 1 - (L << 700))
    small = iso254.Endomorphism(1, 3, -7, 1)
    assert big.matrix(3) == small.matrix(3) and big.matrix(2) == small.matrix(2)


def test_models_and_isomorphisms_match_the_pari_vectors():
    for b in read_blocks("isomorphisms.txt"):
        if b["kind"] == "curve":
            E = Curve(fp2_of_vector(b["A"]))
            A, r, s = (Fp2(int(t[0], 16), int(t[1], 16)) for t in zip(*[iter(b["canonical"].split())] * 2))
            C, iso = E.canonical()
            assert (C.A, iso.r, iso.s) == (A, r, s)
            assert iso(Point(fp2_of_vector(b["P"]))) == Point(fp2_of_vector(b["image0"]))
            for n in range(int(b["models"])):
                M = Curve(fp2_of_vector(" ".join(b[f"model{n}"].split()[:2])))
                assert M.j_invariant() == fp2_of_vector(b["j"])
                iso = E.isomorphism_to(M)
                assert iso(Point(fp2_of_vector(b["P"]))) == Point(fp2_of_vector(b[f"image{n}"]))
                assert iso.inverse()(Point(fp2_of_vector(b[f"image{n}"]))) == Point(fp2_of_vector(b["P"]))
        elif b["isomorphic"] == "1":
            Curve(fp2_of_vector(b["A1"])).isomorphism_to(Curve(fp2_of_vector(b["A2"])))
        else:
            with pytest.raises(ValueError):
                Curve(fp2_of_vector(b["A1"])).isomorphism_to(Curve(fp2_of_vector(b["A2"])))


@pytest.mark.parametrize("q,e", [(2, 126), (2, 7), (3, 78), (3, 5)])
def test_dual_chain_composes_to_multiplication(q, e):
    E = Curve(6)
    B = E.basis_2() if q == 2 else E.basis_3()
    R = E.biscalar_mul(1234567, 7654321, B)
    dual = iso254.isogeny_chain_2_dual if q == 2 else iso254.isogeny_chain_3_dual
    chain = iso254.isogeny_chain_2 if q == 2 else iso254.isogeny_chain_3
    C, image, K, (S,) = dual(E, B, 0xabcdef, e, [R])
    assert C.has_order(K, {q: e}) and C.has_order(image.Q, {q: 126 if q == 2 else 78})
    D, (T,) = chain(C, K, e, [S])
    assert D.isomorphism_to(E)(T) == E.mul(q**e, R)


def test_full_push_and_its_matrix():
    E0, B2, B3 = iso254.E0, iso254.BASIS_2, iso254.BASIS_3
    R = E0.biscalar_mul(99, 1001, B2)
    C, _, _, images = iso254.isogeny_chain_3_dual(E0, B3, 777, 78, [B2.P, B2.Q, B2.PQ, R])
    canonical = C.basis_2()
    (m00, m01), (m10, m11) = iso254.basis_matrix_2(C, Basis(*images[:3]), canonical)
    N = 2**126
    assert C.biscalar_mul((m00 * 99 + m01 * 1001) % N, (m10 * 99 + m11 * 1001) % N, canonical) == images[3]
    with pytest.raises(ValueError):
        iso254.basis_matrix_2(C, Basis(*images[:3]), C.basis_3())
    with pytest.raises(ValueError):
        iso254.isogeny_chain_2_dual(E0, B3, 1, 10)
    with pytest.raises(ValueError):
        iso254.isogeny_chain_2_dual(E0, B2, 1, 10, [B2.P] * 17)


# --- the module ------------------------------------------------------------------------------------

def test_version_is_the_librarys():
    project = re.search(r"^project\(iso254 VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text(), re.M)
    assert iso254.__version__ == project.group(1)
    try:
        installed = importlib.metadata.version("iso254")  # installed by pip
    except importlib.metadata.PackageNotFoundError:
        return  # the build tree's module
    assert installed == iso254.__version__

def test_stubs_and_docstrings_cover_the_module():
    stub = (pathlib.Path(iso254.__file__).parent / "iso254.pyi").read_text()
    public = [n for n in dir(iso254) if not n.startswith("_")]
    for name in public:
        assert name in stub, f"iso254.pyi lacks {name}"
        obj = getattr(iso254, name)
        if callable(obj):
            assert obj.__doc__, f"iso254.{name} has no docstring"
    for cls in (Fp, Fp2, Curve, Point, Basis, Isogeny, iso254.ProductTree, iso254.Endomorphism,
                iso254.Isomorphism):
        for attr, value in vars(cls).items():
            if not attr.startswith("_"):
                assert f"def {attr}" in stub or f"{attr}:" in stub, f"iso254.pyi lacks {cls.__name__}.{attr}"
                assert value.__doc__, f"{cls.__name__}.{attr} has no docstring"
