\\ Montgomery curves and their models (read by the generators of tools/oracle/ after gp_common.gp).
\\
\\ A model of E: y^2 = x^3 + a2 x^2 + a4 x + a6 is y^2 = X^3 + A X^2 + X with x = e + s X, e a root of
\\ the cubic and s^2 = 3e^2 + 2 a2 e + a4, s itself a square so that y scales by s^(3/2) = u^3
\\ (u^2 = s) and the map is an isomorphism over GF(p^2): PARI's ellchangecurve with [u, e, 0, 0].

mont(A) = ellinit([0, A, 0, 1, 0], gi);
lexcmp(u, v) = lex([fre(u), fim(u)], [fre(v), fim(v)]);
\\ [A, e, s] before [A', e', s'] (each compared by lexcmp, in that order).
lexkey3(v) = [fre(v[1]), fim(v[1]), fre(v[2]), fim(v[2]), fre(v[3]), fim(v[3])];
lexcmp3(v, w) = lex(lexkey3(v), lexkey3(w));

\\ The roots of a polynomial over GF(p^2), from the linear factors of factor() (polrootsmod fails with
\\ an internal error on some of these cubics).
roots(f) = {
  my(F = factor(f)[, 1]);
  Vec(apply(g -> -polcoef(g, 0) / polcoef(g, 1), select(g -> poldegree(g) == 1, F)));
}

\\ Every model of E as [A, e, s, u], sorted by lexcmp3; each checked by ellchangecurve (a Montgomery
\\ curve with coefficient A and E's j-invariant).
models(E) = {
  my(L = List());
  check(E.a1 == 0 && E.a3 == 0, "models needs a1 = a3 = 0");
  foreach(roots('x^3 + E.a2 * 'x^2 + E.a4 * 'x + E.a6), e,
    my(b = 3 * e^2 + 2 * E.a2 * e + E.a4, t);
    if (!issquare(b), next);
    t = sqrt(b);  \\ once: PARI's sign of a square root is not fixed between calls
    foreach([t, -t], s,
      if (!issquare(s), next);
      my(u = sqrt(s), F = ellchangecurve(E, [u, e, 0, 0]));
      check(F.a1 == 0 && F.a3 == 0 && F.a4 == 1 && F.a6 == 0, "not a Montgomery model");
      check(F.a2 == (3 * e + E.a2) / s && F.j == E.j, "model coefficient, j");
      listput(L, [F.a2, e, s, u])));
  vecsort(Vec(L), lexcmp3);
}

\\ The codomain of the l^e-isogeny of E with kernel <K>, one ellisogeny step of degree l at a time.
walk(E, K, l, e) = {
  for (j = 1, e,
    my(r = ellisogeny(E, ellmul(E, K, l^(e - j))));
    if (j < e, K = ellisogenyapply(r[2], K));
    E = ellinit(r[1], gi));
  E;
}
