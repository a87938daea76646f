"""Tests of the theta layer in the Python module: Kani's embedding of a 3^e-isogeny of E0 against
isogeny_chain_3 (codomain up to isomorphism, phi through F at points outside the chains' torsion),
and the refusals."""
import pytest

import iso254
from iso254 import KaniChain


@pytest.mark.parametrize("e", [1, 5, 21])
def test_kani_chain_evaluates_phi(e):
    n, a, b = iso254.kani_params(3**e)
    assert 3**e + a * a + b * b == 2**n
    k = 0x243F6A8885A308D3
    F = KaniChain(k, e, a, b, n)
    Ep, E0s = F.codomain
    kernel = iso254.E0.mul(3 ** (78 - e), iso254.kernel_from_basis(iso254.E0, iso254.BASIS_3, k))
    R = [iso254.BASIS_2.Q, iso254.BASIS_PLUS_ODD.P]
    codomain, images = iso254.isogeny_chain_3(iso254.E0, kernel, e, R)
    assert Ep.j_invariant() == codomain.j_invariant()
    assert E0s.j_invariant() == iso254.E0.j_invariant()
    iso = Ep.isomorphism_to(codomain)
    for (phi, _), expected in zip(F.evaluate(R), images):
        assert iso(phi) == expected


def test_refusals():
    with pytest.raises(ValueError):
        iso254.kani_params(13)  # 2^n - 13 = 3 mod 4
    with pytest.raises(ValueError):
        KaniChain(1, 5, 3, 2, 9)  # 243 + 13 != 512
    F = KaniChain(1, 5, 3, 2, 8)
    with pytest.raises(ValueError):
        iso254.theta_chain(iso254.E0, F.C, iso254.BASIS_2, iso254.BASIS_2, 1)
