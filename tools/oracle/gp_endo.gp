\\ E0's endomorphisms on PARI points, and logarithms on the shipped bases (read by the generators of
\\ tools/oracle/ after gp_common.gp and gp_bases.gp).
\\
\\ iota(x, y) = (-x, i y), frob(x, y) = (x^p, y^p); the quaternion units are i = iota, j = frob and
\\ k = ij = iota o frob (frob first). O0 = <1, i, (i + j)/2, (1 + k)/2>.
\\
\\ The lift of an x-only basis (x(P), x(Q), x(P - Q)): P = liftE0(x(P)) (the root csqrt), Q the
\\ point above x(Q) with x(P - Q) the shipped value. The other lift (-P, -Q) gives the same matrices
\\ (they are linear), so only the relative sign matters, and x(P - Q) fixes it.
\\
\\ Halves: an element (a + b i + c j + d k)/2 of O0 is evaluated at R as (a + b i + c j + d k)(H)
\\ for any H with [2]H = R (the choice of H does not matter: a + b i + c j + d k kills E[2] when
\\ the element lies in O0). In E0[3^78], H = [(3^78 + 1)/2]R. In E0[2^126] no half lies in
\\ E0(GF(p^2)), but E0[2^127] lies in E0(GF(p^4)) (E0(GF(p^4)) = E0[p^2 - 1] and 2^127 divides
\\ p^2 - 1): H is a root of x(2H) = x(R) over GF(p^4), and the image is mapped back to GF(p^2).

iota(R) = if (#R == 1, R, [-R[1], gi * R[2]]);
frob(R) = if (#R == 1, R, [R[1]^p, R[2]^p]);

\\ The lifted bases [P, Q] of E0[2^126] and E0[3^78] (as make_bases gives them, signs as above).
lift_basis(B) = {
  my(P = liftE0(B[1][1]), Q = if (P == B[1], B[2], ellneg(E0, B[2])));
  check(P == B[1] || P == ellneg(E0, B[1]), "lift of P");
  [P, Q];
}

\\ [a, b] with R = [a]P + [b]Q in E0[N]: b from the Weil pairing (PARI's fflog), a by elllog of
\\ R - [b]Q on P; checked by recombination.
log2d(P, Q, N, R) = {
  my(fa = [N, factor(N)], w = ellweilpairing(E0, P, Q, N), b, a);
  b = fflog(ellweilpairing(E0, P, R, N), w, fa);
  a = elllog(E0, ellsub(E0, R, ellmul(E0, Q, b)), P, fa);
  check(elladd(E0, ellmul(E0, P, a), ellmul(E0, Q, b)) == R, "logarithm");
  [a, b];
}

\\ GF(p^4) = GF(p)[v] / (PARI's defining polynomial), with GF(p^2) embedded by i -> I4.
g4 = ffgen([p, 4], 'v);
I4 = sqrt(-g4^0);
E4 = ellinit([0, 0, 0, 1, 0], g4);
emb(z) = fre(z) * g4^0 + fim(z) * I4;
\\ An element of the embedded GF(p^2) back: re = (z + z^p)/2, im = (z - z^p)/(2 I4), both in GF(p).
ff4int(z) = { my(q = z.pol); check(poldegree(q) <= 0, "not in GF(p)"); lift(Mod(polcoef(q, 0), p)); }
unemb(z) = fp2(ff4int((z + z^p) / 2), ff4int((z - z^p) / (2 * I4)));
emb_pt(R) = if (#R == 1, R, [emb(R[1]), emb(R[2])]);
unemb_pt(R) = if (#R == 1, R, [unemb(R[1]), unemb(R[2])]);
iota4(R) = if (#R == 1, R, [-R[1], I4 * R[2]]);

\\ A point H of E0 over GF(p^4) with [2]H = R (R a point of E0(GF(p^2)), not O). x(2H) = x(R) = x0
\\ reads (t - 1/t)^2 = 4 x0 (t + 1/t) for t = x(H): s = t + 1/t = 2 x0 + 2 sqrt(x0^2 + 1), then t is
\\ a root of t^2 - s t + 1.
half4(R) = {
  my(R4 = emb_pt(R), x0 = R4[1], s = 2 * x0 + 2 * sqrt(x0^2 + 1), t = (s + sqrt(s^2 - 4)) / 2, H);
  H = [t, sqrt(t^3 + t)];
  if (ellmul(E4, H, 2) != R4, H = ellneg(E4, H));
  check(ellmul(E4, H, 2) == R4, "half");
  H;
}

\\ (a + b i + c j + d k)(H) on E4, k = iota o frob.
combo4(a, b, c, d, H) = {
  my(T = ellmul(E4, H, a));
  T = elladd(E4, T, ellmul(E4, iota4(H), b));
  T = elladd(E4, T, ellmul(E4, frob(H), c));
  elladd(E4, T, ellmul(E4, iota4(frob(H)), d));
}
combo(a, b, c, d, R) = {
  my(T = ellmul(E0, R, a));
  T = elladd(E0, T, ellmul(E0, iota(R), b));
  T = elladd(E0, T, ellmul(E0, frob(R), c));
  elladd(E0, T, ellmul(E0, iota(frob(R)), d));
}

\\ alpha(R) for alpha = (a + b i + c j + d k)/2 in O0 (a = d, b = c mod 2) and R in E0[N], N = 2^126
\\ or 3^78.
alpha_eval(a, b, c, d, R, N) = {
  check((a - d) % 2 == 0 && (b - c) % 2 == 0, "not in O0");
  if (#R == 1, return(R));
  if (N % 2 == 1, return(combo(a, b, c, d, ellmul(E0, R, (N + 1) / 2))));
  my(T = unemb_pt(combo4(a, b, c, d, half4(R))));
  check(ellisoncurve(E0, T), "image off E0");
  check(ellmul(E0, T, 2) == combo(a, b, c, d, R), "2 alpha(R) = (a + b i + c j + d k)(R)");
  T;
}

\\ The matrix [[m00, m01], [m10, m11]] of alpha on the basis: alpha(P) = [m00]P + [m10]Q,
\\ alpha(Q) = [m01]P + [m11]Q.
alpha_matrix(a, b, c, d, B, N) = {
  my(P = B[1], Q = B[2], u = log2d(P, Q, N, alpha_eval(a, b, c, d, P, N)),
     v = log2d(P, Q, N, alpha_eval(a, b, c, d, Q, N)));
  [u[1], v[1]; u[2], v[2]];
}
