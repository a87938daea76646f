"""Tests of the norm equations and of the ideals <-> isogenies of the Python module iso254: the
PARI/GP vectors of tests/vectors (represent_integer.txt, ideal_isogeny.txt), the norm identity
with Python's integers, round trips and refusals."""
import os
import pathlib

import pytest

import iso254
from iso254 import Fp2, Point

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
    (a, b, c, d), tries = iso254.represent_integer(N, seed, max_tries)
    assert (a, b, c, d) == tuple(int(block[k], 16) for k in "abcd")
    assert tries == int(block["tries"])
    assert a * a + b * b + P * (c * c + d * d) == 4 * N
    assert (a - d) % 2 == 0 and (b - c) % 2 == 0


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
    assert iso254.ideal_kernel(ideal) == (ka, kb, ell, e)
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


def ideal_O0_bytes():
    """The encoding of O0 = <1, i, (i + j)/2, (1 + k)/2>: denominator 2, the upper triangle of its
    Hermite basis row by row, 64-byte little-endian fields."""
    fields = [2, 2, 0, 0, 1, 2, 1, 0, 1, 0, 1]
    return b"".join(v.to_bytes(64, "little") for v in fields)


@pytest.mark.parametrize("call", [
    lambda: iso254.ideal_from_kernel(1, 0, 5, 1),
    lambda: iso254.ideal_from_kernel(1, 0, 2, 127),
    lambda: iso254.ideal_from_kernel(1, 0, 3, 0),
    lambda: iso254.ideal_from_kernel(2, 4, 2, 5),
    lambda: iso254.ideal_kernel(b"\0" * 703),
    lambda: iso254.ideal_kernel(b"\0" * 704),
    lambda: iso254.ideal_kernel(ideal_O0_bytes()),
    lambda: iso254.ideal_isogeny(ideal_O0_bytes()),
])
def test_ideal_refusals(call):
    with pytest.raises(ValueError):
        call()
