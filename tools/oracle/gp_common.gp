\\ Shared definitions of the PARI/GP data generators (read by tools/oracle/*.gp; run them from the
\\ repository root). Everything here is PARI's own arithmetic: nothing is taken from the C++ library.
\\
\\ Field:  GF(p^2) = GF(p)[i]/(i^2 + 1), p = 2^126 * 3^78 * 13 - 1; an element is written re + i*im with
\\         re, im plain integers in [0, p) (never Montgomery form).
\\ Curve:  E0: y^2 = x^3 + x (the Montgomery curve with A = 0).
\\ Twist:  x-coordinates with x^3 + x a non-square in GF(p^2) belong to the quadratic twist
\\         d*y^2 = x^3 + x (d a fixed non-square); PARI handles it as Et: Y^2 = X^3 + d^2*X, with
\\         X = d*x, Y = d^2*y. The x-line of E0 is the same for both, so x = X/d is what the x-only code
\\         sees.

setrand(1);

p = 2^126 * 3^78 * 13 - 1;
gi = ffgen(Mod(1, p) * 'w^2 + Mod(1, p), 'w);    \\ the element i, i^2 = -1
g1 = gi^0;
E0 = ellinit([0, 0, 0, 1, 0], gi);

\\ The fixed non-square of the twist: the first d = n + i (n = 1, 2, ...) with d not a square.
twist_d() = {
  for (n = 1, oo, my(d = n * g1 + gi); if (!issquare(d), return(d)));
}
tw_d = twist_d();
Et = ellinit([0, 0, 0, tw_d^2, 0], gi);

\\ Real and imaginary part of a field element, as integers in [0, p).
fre(e) = lift(Mod(polcoef((e * g1).pol, 0), p));
fim(e) = lift(Mod(polcoef((e * g1).pol, 1), p));
fp2(re, im) = re * g1 + im * gi;

\\ A square root with a sign fixed independently of PARI's algorithm: of r and -r the one whose
\\ (re, im) is lexicographically smaller.
csqrt(v) = {
  my(r = sqrt(v), s = -r);
  if (lex([fre(s), fim(s)], [fre(r), fim(r)]) < 0, s, r);
}

\\ Points of E0 and of Et from an x-coordinate of the x-line of E0 (the caller knows which side).
onE0(x) = issquare(x^3 + x);
liftE0(x) = [x, csqrt(x^3 + x)];
liftEt(x) = [tw_d * x, tw_d^2 * csqrt((x^3 + x) / tw_d)];
\\ x-line coordinate of a point of E0 or Et (0 for the point at infinity is never asked for).
xE0(P) = P[1];
xEt(P) = P[1] / tw_d;

\\ The deterministic candidate x-coordinates: x_n = (5^n mod p) + (7^n mod p) * i, n = 1, 2, ...
\\ (a fixed formula, free of the structure of small values: every x = n + i has x - i a square, so
\\ such points all lie in one class of E0 / 2E0 and never make a 2^126 basis).
cand(n) = lift(Mod(5, p)^n) * g1 + lift(Mod(7, p)^n) * gi;

\\ Exact order check against a known multiple N of the order.
has_order(E, P, N) = ellorder(E, P, [N, factor(N)]) == N;
\\ A root of unity of exact order N.
full_root(z, N) = {
  if (z^N != 1, return(0));
  my(f = factor(N)[, 1]);
  for (j = 1, #f, if (z^(N / f[j]) == 1, return(0)));
  1;
}

\\ Formatting. Words are 64-bit, least significant first, written 0x%016x.
words(n, k) = vector(k, j, (n >> (64 * (j - 1))) % 2^64);
hexw(v) = {
  my(s = "");
  for (j = 1, #v, s = Str(s, if (j > 1, ", ", ""), Strprintf("0x%016x", v[j])));
  s;
}
\\ The eight words of a field element: re words 0..3, then im words 0..3.
fp2words(e) = concat(words(fre(e), 4), words(fim(e), 4));
\\ Plain hexadecimal of an integer (lower case, no leading zeros, 0x prefix).
hexint(n) = Strprintf("0x%x", n);
\\ A field element as "re_hex im_hex" for the key = value files.
hexfp2(e) = Str(hexint(fre(e)), " ", hexint(fim(e)));

\\ Output: the path of the environment variable ISO254_OUT if set, else the given default. The whole
\\ file is written at once.
out_path(default_path) = {
  my(s = getenv("ISO254_OUT"));
  if (s == 0 || s == "", default_path, s);
}
write_file(path, lines) = {
  my(f = fileopen(path, "w"));
  for (j = 1, #lines, filewrite1(f, lines[j]));
  fileclose(f);
}
check(cond, msg) = if (!cond, error(msg));

\\ A fixed pseudo-random generator (SplitMix64), so that the "random" scalars do not depend on PARI's
\\ own generator or its version. State: the global rng_state.
rng_state = 0;
rng_seed(s) = rng_state = s % 2^64;
rng64() = {
  my(z);
  rng_state = (rng_state + 0x9e3779b97f4a7c15) % 2^64;
  z = rng_state;
  z = (bitxor(z, z >> 30) * 0xbf58476d1ce4e5b9) % 2^64;
  z = (bitxor(z, z >> 27) * 0x94d049bb133111eb) % 2^64;
  bitxor(z, z >> 31);
}
\\ A uniform integer of the given number of bits (whole 64-bit words drawn, the top truncated).
rngbits(b) = {
  my(n = 0, w = (b + 63) \ 64);
  for (j = 0, w - 1, n += rng64() << (64 * j));
  n % 2^b;
}
\\ x-coordinate of a point of E (or "inf" for the point at infinity) as text.
hexpt(P, xf) = if (#P == 1, "inf", hexfp2(xf(P)));
\\ One key = value block (a vector of [key, text] pairs), closed by a blank line.
block(kv) = {
  my(s = "");
  for (j = 1, #kv, s = Str(s, kv[j][1], " = ", kv[j][2], "\n"));
  Str(s, "\n");
}
