"""Tests of the norm equations and of the ideals <-> isogenies of the Python module iso254: the
PARI/GP vectors of tests/vectors (represent_integer.txt, ideal_isogeny.txt), the norm identity
with Python's integers, round trips and refusals."""
import os
import pathlib

import pytest

import iso254
from iso254 import Fp2, LeftIdeal, Point, Quaternion

P = iso254.p
SOURCE = pathlib.Path(os.environ.get("ISO254_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
VECTORS = SOURCE / "tests" / "vectors"


def read_blocks(name, kind):
    blocks, cur = [], {}
    for line in (VECTORS / name).read_text().splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if cur.get("kind") == kind:
                blocks.append(cur)
            cur = {}
            continue
        key, value = line.split("=", 1)
        cur[key.strip()] = value.strip()
    return blocks


def fp2_of(text):
    re, im = text.split()
    return Fp2(int(re, 16), int(im, 16))


@pytest.mark.parametrize("block", read_blocks("represent_integer.txt", "represent"))
def test_represent_integer_matches_gp(block):
    N, seed, max_tries = int(block["N"], 16), int(block["seed"], 16), int(block["max_tries"])
    if block["found"] == "0":
        with pytest.raises(ValueError):
            iso254.represent_integer(N, seed, max_tries)
        return
    gamma, tries = iso254.represent_integer(N, seed, max_tries)
    a, b, c, d = (int(block[k], 16) for k in "abcd")
    assert gamma == Quaternion(a, b, c, d, 2)
    assert tries == int(block["tries"])
    assert gamma.norm() == N
    assert gamma.in_O0()


@pytest.mark.parametrize("N, seed, max_tries", [
    (P * P, 1, 100),            # a multiple of p
    (2**10 * P - 1, 1, 100),    # below the bound
    (2**4000, 1, 100),          # too large
    (P * P + 2, 1, 0),          # no tries
    (P * P + 2, -1, 100),       # seed out of range
    (P * P + 2, 2**64, 100),
])
def test_represent_integer_refuses(N, seed, max_tries):
    with pytest.raises(ValueError):
        iso254.represent_integer(N, seed, max_tries)


@pytest.mark.parametrize("block", read_blocks("ideal_isogeny.txt", "ideal"))
def test_ideal_kernel_and_codomain_match_pari(block):
    ell, e = int(block["torsion"]), int(block["e"])
    ka, kb = int(block["ka"], 16), int(block["kb"], 16)
    ideal = iso254.ideal_from_kernel(ka, kb, ell, e)
    assert ideal.norm == ell**e
    assert iso254.ideal_kernel(ideal) == (ka, kb, ell, e)
    assert iso254.ideal_kernel(LeftIdeal.from_bytes(ideal.to_bytes())) == (ka, kb, ell, e)
    E, K, images = iso254.ideal_isogeny(ideal)
    assert E.j_invariant() == fp2_of(block["j"])
    assert K == Point(fp2_of(block["K"]))
    assert images == []


def test_ideal_isogeny_pushes_points_as_the_chain():
    ideal = iso254.ideal_from_kernel(1, 0x1234567, 2, 126)
    _, K, _ = iso254.ideal_isogeny(ideal)
    pts = [iso254.BASIS_3.P, iso254.BASIS_3.Q]
    E, _, images = iso254.ideal_isogeny(ideal, pts)
    F, chained = iso254.isogeny_chain_2(iso254.E0, K, 126, pts)
    assert E.j_invariant() == F.j_invariant()
    assert images == chained


def ideal_O0():
    """O0 itself, the ideal O0 * 1 + O0 * 1 of norm 1: no kernel of norm 2^e or 3^e."""
    return LeftIdeal(Quaternion(1), 1)


def ideal_of_norm_5():
    """O0 (2 + i) + O0 5, integral and cyclic but of norm 5."""
    return LeftIdeal(Quaternion(2, 1), 5)


@pytest.mark.parametrize("call", [
    lambda: iso254.ideal_from_kernel(1, 0, 5, 1),
    lambda: iso254.ideal_from_kernel(1, 0, 2, 127),
    lambda: iso254.ideal_from_kernel(1, 0, 3, 0),
    lambda: iso254.ideal_from_kernel(2, 4, 2, 5),
    lambda: iso254.ideal_kernel(ideal_O0()),
    lambda: iso254.ideal_kernel(ideal_of_norm_5()),
    lambda: iso254.ideal_isogeny(ideal_O0()),
    lambda: iso254.ideal_isogeny(ideal_of_norm_5()),
])
def test_ideal_refusals(call):
    with pytest.raises(ValueError):
        call()


def test_ideals_are_no_bytes():
    """The ideals are LeftIdeal objects; their encodings pass only through from_bytes."""
    ideal = iso254.ideal_from_kernel(1, 0, 2, 5)
    with pytest.raises(TypeError):
        iso254.ideal_kernel(ideal.to_bytes())
