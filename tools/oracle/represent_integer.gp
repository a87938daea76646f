\\ quat_represent_integer (include/iso254/quaternion/norm_equation.hpp) in GP, step for step: the
\\ SplitMix64 stream of the seed (rng64 of tools/oracle/gp_common.gp), c uniform on [-Rc, Rc], d of
\\ the other parity on [-Rd, Rd], M = 4N - p (c^2 + d^2) kept when it is a probable prime
\\ (ispseudoprime), x^2 + y^2 = M by Cornacchia (qfbcornacchia). For the same (N, seed, max_tries)
\\ it returns the same gamma = (a + b i + c j + d k)/2 as [a, b, c, d, tries], or 0. Read after
\\ gp_common.gp; the oracle generator represent_integer_vectors.gp and the benchmark bench_deuring
\\ (its PARI peer) call it.

\\ r uniform in [0, R] by rejection on bitsize(R)-bit strings (bitsize(0) = 1, as GMP counts).
ri_draw(R) = {
  my(b = if (R == 0, 1, logint(R, 2) + 1), r);
  until (r <= R, r = rngbits(b));
  r;
}
ri_draw_signed(R) = ri_draw(2 * R) - R;

represent_integer(N, seed, max_tries) = {
  if (max_tries < 1 || N < 2^10 * p || N >= 2^4000 || N % p == 0, return(0));
  my(bound = (4 * N - 1) \ p, c, d, Rd, t, M, s, a, b);
  rng_seed(seed);
  for (n = 1, max_tries,
    c = ri_draw_signed(sqrtint(bound));
    Rd = sqrtint(bound - c^2);
    if (c % 2,
      d = 2 * ri_draw_signed(Rd \ 2),
      if (Rd == 0, next);
      t = 2 * ((Rd - 1) \ 2) + 1;
      d = 2 * ri_draw(t) - t);
    M = 4 * N - p * (c^2 + d^2);
    if (!ispseudoprime(M), next);
    s = qfbcornacchia(1, M);
    if (s == [], next);
    [a, b] = s;
    if ((a - d) % 2, [a, b] = [b, a]);
    return([a, b, c, d, n]));
  0;
}
