// The matrix of three points on a torsion basis, by discrete logarithms.
#include <iso254/ec/matrix.hpp>

#include <iso254/ec/dlog.hpp>

namespace iso254 {

namespace {

__extension__ typedef unsigned __int128 u128;

using dlog_fn = bool (*)(std::uint64_t[4], std::uint64_t[4], const ec_basis_t&, const ec_point_t&,
                         const ec_curve_t&);

u128 load(const std::uint64_t w[4]) { return (static_cast<u128>(w[1]) << 64) | w[0]; }

void store(std::uint64_t w[4], u128 x) {
  w[0] = static_cast<std::uint64_t>(x);
  w[1] = static_cast<std::uint64_t>(x >> 64);
  w[2] = w[3] = 0;
}

// The columns are the logarithms (u0, u1) of U and (v0, v1) of V, each up to sign; the second is
// negated when [u0 - v0]P + [u1 - v1]Q is not above x(U - V), and then must be.
bool basis_matrix(ec_matrix_t& M, const ec_basis_t& image, const ec_basis_t& B,
                  const ec_curve_t& E, dlog_fn dlog, u128 N) {
  std::uint64_t w[4][4];
  if (!dlog(w[0], w[1], B, image.P, E) || !dlog(w[2], w[3], B, image.Q, E)) return false;  // vartime
  const u128 u0 = load(w[0]), u1 = load(w[1]);
  u128 v0 = load(w[2]), v1 = load(w[3]);
  for (int sign = 0; sign < 2; sign++) {
    std::uint64_t d0[4], d1[4];
    store(d0, (u0 + N - v0) % N);
    store(d1, (u1 + N - v1) % N);
    ec_point_t D;
    ec_biscalar_mul(D, E, d0, d1, B);
    if (ec_is_equal(D, image.PQ)) {  // vartime: public points
      store(M.m[0][0], u0);
      store(M.m[1][0], u1);
      store(M.m[0][1], v0);
      store(M.m[1][1], v1);
      return true;
    }
    v0 = (N - v0) % N;
    v1 = (N - v1) % N;
  }
  return false;
}

}  // namespace

bool ec_basis_matrix_2_vartime(ec_matrix_t& M, const ec_basis_t& image, const ec_basis_t& B,
                               const ec_curve_t& E) {
  return basis_matrix(M, image, B, E, ec_dlog_2, static_cast<u128>(1) << 126);
}

bool ec_basis_matrix_3_vartime(ec_matrix_t& M, const ec_basis_t& image, const ec_basis_t& B,
                               const ec_curve_t& E) {
  return basis_matrix(M, image, B, E, ec_dlog_3, load(THREEpF));
}

}  // namespace iso254
