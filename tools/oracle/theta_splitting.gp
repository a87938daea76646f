\\ Finds the changes of level-2 theta coordinates that theta/theta.cpp applies in the splitting
\\ step: for each of the ten even theta constants U_{chi,i} = sum_t (-1)^{chi . t} th_t th_{t + i}
\\ (chi . i = 0), a word in five symplectic generators that moves a product theta-null (whose
\\ U_{(1,1),(1,1)} vanishes) to one where U_{chi,i} vanishes instead. The splitting applies the
\\ inverse word (generators inverted, in reverse order) to move the zero back.
\\
\\   tools/oracle/gp.sh tools/oracle/theta_splitting.gp
\\
\\ Generators, on (th_00, th_10, th_01, th_11) (index i1 + 2 i2): 1 = Hadamard, 2 = Hadamard on
\\ the first index, 3 = diag(i^{i1}), 4 = diag(i^{i2}), 5 = diag((-1)^{i1 i2}). A breadth-first
\\ search prints the shortest word for each vanishing constant; words read left to right, the first
\\ generator applied first. Any odd prime with -1 a non-square works: the words do not depend on it.

p = 1000003;
w = ffgen(Mod(1, p) * (x^2 + 1), 'w);
Hm = matrix(4, 4, r, c, (-1)^hammingweight(bitand(r - 1, c - 1)));
H1m = matrix(4, 4, r, c, if(bitand(r - 1, 2) == bitand(c - 1, 2), (-1)^(bitand(r - 1, 1) * bitand(c - 1, 1)), 0));
D1m = matdiagonal(vector(4, k, w^bitand(k - 1, 1)));
D2m = matdiagonal(vector(4, k, w^(bitand(k - 1, 2) / 2)));
Cm = matdiagonal(vector(4, k, (-1)^(bitand(k - 1, 1) * bitand(k - 1, 2) / 2)));
gens = [Hm, H1m, D1m, D2m, Cm];
\\ The even characteristics in the order of theta_vanishing_even_constant_vartime.
even = [[0,0], [0,1], [0,2], [0,3], [1,0], [1,2], [2,0], [2,1], [3,0], [3,3]];
U(v, chi, i) = sum(t = 0, 3, (-1)^hammingweight(bitand(chi, t)) * v[t + 1] * v[bitxor(t, i) + 1]);
zeros(v) = select(e -> U(v, e[1], e[2]) == 0, even);
\\ A product null (a1 a2, b1 a2, a1 b2, b1 b2) with generic a, b.
null = [3 + 2*w, (5 + w)*(3 + 2*w), 7 + w, (7 + w)*(5 + w)] * w^0;
if(zeros(null) != [[3,3]], error("the product null does not vanish at (3,3) alone"));
found = Map(); mapput(found, [3,3], []);
frontier = [[matid(4), []]];
{
  for(len = 1, 5,
    my(next = List());
    for(j = 1, #frontier, for(g = 1, #gens,
      my(M = gens[g] * frontier[j][1], word = concat(frontier[j][2], [g]), z = zeros((M * null~)~));
      if(#z == 1 && !mapisdefined(found, z[1]), mapput(found, z[1], word); listput(next, [M, word]))));
    frontier = Vec(next));
  for(e = 1, #even,
    if(!mapisdefined(found, even[e]), error("no word for ", even[e]));
    print(even[e], " word ", mapget(found, even[e])));
}
