"""Tests of the quaternion classes of iso254: Quaternion against a schoolbook product in Python
fractions, the O0 coordinates, LeftIdeal's norm, equivalence, reduction and encodings, and the
ValueErrors of refused input."""
import random
from fractions import Fraction

import pytest

import iso254
from iso254 import LeftIdeal, Quaternion

P = iso254.p


def school_mul(x, y):
    """(a0 + a1 i + a2 j + a3 k)(b0 + ...) with i^2 = -1, j^2 = -p, k = ij."""
    a0, a1, a2, a3 = x
    b0, b1, b2, b3 = y
    return (a0 * b0 - a1 * b1 - P * a2 * b2 - P * a3 * b3,
            a0 * b1 + a1 * b0 + P * a2 * b3 - P * a3 * b2,
            a0 * b2 + a2 * b0 - a1 * b3 + a3 * b1,
            a0 * b3 + a3 * b0 + a1 * b2 - a2 * b1)


def as_fractions(q):
    return tuple(Fraction(c, q.denom) for c in q.coords)


def test_products_norms_and_traces_match_schoolbook():
    rng = random.Random(27)
    for _ in range(20):
        x = Quaternion(*(rng.randrange(-2**200, 2**200) for _ in range(4)), denom=rng.randrange(1, 2**40))
        y = Quaternion(*(rng.randrange(-2**200, 2**200) for _ in range(4)), denom=rng.randrange(1, 2**40))
        assert as_fractions(x * y) == school_mul(as_fractions(x), as_fractions(y))
        a = as_fractions(x)
        assert x.norm() == a[0] ** 2 + a[1] ** 2 + P * (a[2] ** 2 + a[3] ** 2)
        assert x.trace() == 2 * a[0]
        assert x * x.inverse() == Quaternion(1)
        assert (x + y) - y == x and -x + x == Quaternion()
        assert x.conj().coords == (x.coords[0], -x.coords[1], -x.coords[2], -x.coords[3])


def test_normal_form_equality_and_hash():
    x, y = Quaternion(2, 4, 6, 8, denom=-4), Quaternion(-1, -2, -3, -4, denom=2)
    assert x == y and hash(x) == hash(y)
    assert x.denom == 2 and x.coords == (-1, -2, -3, -4)


def test_O0_coordinates():
    x = Quaternion.from_O0(3, -5, 7, 11)  # 3 - 5i + 7(i + j)/2 + 11(1 + k)/2
    assert as_fractions(x) == (Fraction(3 + Fraction(11, 2)), Fraction(-5 + Fraction(7, 2)),
                               Fraction(7, 2), Fraction(11, 2))
    assert x.in_O0() and x.to_O0() == (3, -5, 7, 11)
    assert not Quaternion(1, 0, 1, 0, denom=2).in_O0()
    with pytest.raises(ValueError):
        Quaternion(1, 0, 1, 0, denom=2).to_O0()


def test_ideals_of_norm_two_and_their_classes():
    # O0 (1 + i) + 2 O0 is principal (kernel (0, 0), j = 1728); O0 alpha + 2 O0 for
    # alpha = (-1 - 3i - j - k)/2 is one of the other two (j = 287496).
    principal = LeftIdeal(Quaternion(1, 1), 2)
    assert principal.norm == 2
    assert Quaternion(1, 1) in principal
    x, q = principal.least_norm()
    assert q == 1 and x.norm() == 2
    O0 = LeftIdeal(Quaternion(1), 1)
    beta = O0.equivalent(principal)
    assert beta is not None and O0 * beta == principal
    other = LeftIdeal(Quaternion(-1, -3, -1, -1, denom=2), 2)
    assert other.norm == 2 and other != principal
    assert O0.equivalent(other) is None


def test_reduction_spans_and_shortens():
    N = 2**126
    x0, y0 = 6 * 12345678901234567 + 1, 2 * 98765432109876543
    alpha = Quaternion(x0, y0, x0 + 7 * N, y0 - 3 * N)
    I = LeftIdeal(alpha, N)
    assert I.norm == N and alpha in I
    basis = I.reduced_basis()
    assert all(b in I for b in basis)
    x, q = I.least_norm()
    assert x in I and q == x.norm() / N and q >= 1
    assert q <= basis[0].norm() / N


def test_encodings_round_trip_and_refuse():
    x = Quaternion(-1, 2, 256, -3, denom=5)
    data = x.to_bytes()
    assert len(data) == 320 and Quaternion.from_bytes(data) == x
    I = LeftIdeal(Quaternion(1, 1), 2)
    assert LeftIdeal.from_bytes(I.to_bytes()) == I
    with pytest.raises(ValueError):
        Quaternion.from_bytes(bytes(320))  # zero denominator
    with pytest.raises(ValueError):
        Quaternion.from_bytes(data[:-1])
    with pytest.raises(ValueError):
        LeftIdeal.from_bytes(bytes(704))
    with pytest.raises(ValueError):
        Quaternion(2**511).to_bytes()


@pytest.mark.parametrize("alpha, N", [
    (Quaternion(1, 0, 1, 0, denom=2), 2),  # outside O0
    (Quaternion(1, 1), 0),
    (Quaternion(1, 1), -2),
    (Quaternion(), 4),                      # alpha = 0
    (Quaternion(2, 2), 4),                  # 2 (1 + i): norm 8, not gcd(8, 4)
])
def test_refused_ideals(alpha, N):
    with pytest.raises(ValueError):
        LeftIdeal(alpha, N)


def test_refused_elements():
    with pytest.raises(ValueError):
        Quaternion(1, denom=0)
    with pytest.raises(ValueError):
        Quaternion().inverse()
    with pytest.raises(ValueError):
        LeftIdeal(Quaternion(1, 1), 2) * Quaternion()
