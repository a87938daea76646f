\\ The torsion bases of E0 as full points (read by the generators of tools/oracle/ after gp_common.gp).
\\ The C++ data file ec/torsion_bases.cpp holds their x-coordinates (written by torsion_bases.gp).
\\
\\ Construction (deterministic): the candidates x_n of gp_common.gp in order; a candidate on the
\\ required side (E0: x^3 + x a square; twist: a non-square) is lifted to a full point (csqrt) and
\\ multiplied by the cofactor (group exponent / N), where the group exponent is p + 1 on E0 and p - 1
\\ on the twist (E0(GF(p^2)) = E0[p + 1], the twist's group is E[p - 1]). P is the first image of exact
\\ order N; Q is the next one of exact order N whose Weil pairing e_N(P, Q) has exact order N. The
\\ third value of a triple is x(P - Q) of those full points.
\\
\\ Basis of E0[2^126]: from (P, Q) as found, Q2 is the one of P, Q, P + Q with [2^125]Q2 = (0, 0),
\\ and P2 is the first other one (P, or Q when Q2 = P). So [2^125]P2 is (i, 0) or (-i, 0), never
\\ (0, 0): [2^124]P2 does not have x = +-1, so a 4-isogeny chain down P2 starts with a non-singular
\\ kernel, while [2^124]Q2 has x = +-1 (a singular 4-isogeny kernel). The discrete logarithms need
\\ nothing more of their bases than being bases with the true x(P - Q).
\\
\\ Checks (error otherwise): exact orders of P, Q and P - Q, the Weil pairing of exact order N,
\\ x(P - Q) a root of the x-only difference relation of the Montgomery curve A = 0, every x on the
\\ announced side, the (0, 0) rule above.

\\ The x-only relation: x(P + Q) and x(P - Q) are the two roots of
\\   (xP - xQ)^2 X^2 - 2((xP xQ + 1)(xP + xQ)) X + (xP xQ - 1)^2   (Montgomery, A = 0, any twist).
xrel(xp, xq, xpq) = (xp - xq)^2 * xpq^2 - 2 * (xp * xq + 1) * (xp + xq) * xpq + (xp * xq - 1)^2 == 0;

\\ side = 0: E0, side = 1: twist (points of Et).
find_basis(side, N) = {
  my(E = if (side, Et, E0), ex = if (side, p - 1, p + 1), c = ex / N, P = 0, Q, n = 0, x, R);
  check(ex % N == 0, "bad torsion");
  while (1,
    n++;
    check(n <= 1000, "no basis found");
    x = cand(n);
    if (onE0(x) == side, next);
    R = ellmul(E, if (side, liftEt(x), liftE0(x)), c);
    if (!has_order(E, R, N), next);
    if (P === 0, P = R; next);
    if (full_root(ellweilpairing(E, P, R, N), N), Q = R; break));
  [P, Q];
}

verify_basis(side, P, Q, N) = {
  my(E = if (side, Et, E0), xf = if (side, xEt, xE0), D = ellsub(E, P, Q));
  check(ellisoncurve(E, P) && ellisoncurve(E, Q), "not on the curve");
  check(has_order(E, P, N) && has_order(E, Q, N) && has_order(E, D, N), "wrong order");
  check(full_root(ellweilpairing(E, P, Q, N), N), "not independent");
  check(xrel(xf(P), xf(Q), xf(D)), "x(P - Q) relation");
  check(onE0(xf(P)) == !side && onE0(xf(Q)) == !side && onE0(xf(D)) == !side, "wrong side");
  [xf(P), xf(Q), xf(D)];
}

NA = 3^78 * 13; NB = 11; N2 = 2^126; N3 = 3^78;

\\ Returns [BA, BB, B2, B3], each [P, Q] as full points (BB on Et), all verified.
make_bases() = {
  my(BA = find_basis(0, NA), BB = find_basis(1, NB), B3 = find_basis(0, N3), B2 = find_basis(0, N2));
  my(P = B2[1], Q = B2[2], h = 2^125, z = [0, 0] * g1);
  if (ellmul(E0, Q, h) == z, B2 = [P, Q],
      ellmul(E0, P, h) == z, B2 = [Q, P],
      B2 = [P, elladd(E0, P, Q)]);
  check(ellmul(E0, B2[2], h) == z && ellmul(E0, B2[1], h) != z, "(0, 0) rule");
  check(ellmul(E0, B2[1], h / 2)[1]^2 != 1 && ellmul(E0, B2[2], h / 2)[1]^2 == 1, "x = +-1 rule");
  verify_basis(0, BA[1], BA[2], NA);
  verify_basis(1, BB[1], BB[2], NB);
  verify_basis(0, B2[1], B2[2], N2);
  verify_basis(0, B3[1], B3[2], N3);
  [BA, BB, B2, B3];
}
