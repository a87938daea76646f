// Chains from a kernel on a basis, with the pushed basis and the kernel of the dual.
#include <iso254/isogeny/dual.hpp>

#include <iso254/isogeny/chain.hpp>

#include "ec/shared/xonly.hpp"

namespace iso254 {

namespace {

using ec_detail::multiply_by_ell_power;

// dst = src if mask is all ones; for any record of words.
template <class T>
void select_into(T& dst, const T& src, std::uint64_t mask) {
  static_assert(sizeof(T) % 8 == 0);
  select_ct(reinterpret_cast<std::uint64_t*>(&dst), reinterpret_cast<const std::uint64_t*>(&dst),
            reinterpret_cast<const std::uint64_t*>(&src), mask, sizeof(T) / 8);
}

using chain_fn = bool (*)(ec_curve_a24_t&, ec_point_t*, int, const ec_curve_a24_t&,
                          const ec_point_t&, int);

// The chain pushes B and the caller's points in one array; the outputs are written under the mask
// of its flag, so a refusal writes nothing and costs the same.
bool chain_dual(ec_curve_a24_t& codomain, ec_basis_t& image, ec_point_t& K_dual, ec_point_t* pts,
                int n, const ec_curve_a24_t& A24, const ec_basis_t& B, const std::uint64_t k[4],
                int e, int ell, int max_e, chain_fn chain) {
  if (e < 1 || e > max_e || n < 0 || n > ISOGENY_DUAL_MAX_POINTS) return false;  // vartime
  ec_point_t K, L[3 + ISOGENY_DUAL_MAX_POINTS];
  isogeny_kernel_from_basis(K, B, k, A24);
  multiply_by_ell_power(K, ell, max_e - e, A24);
  L[0] = B.P;
  L[1] = B.Q;
  L[2] = B.PQ;
  for (int m = 0; m < n; m++) L[3 + m] = pts[m];
  ec_curve_a24_t C = A24;
  const bool ok = chain(C, L, 3 + n, A24, K, e);
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(ok);
  ec_point_t D = L[1];
  multiply_by_ell_power(D, ell, max_e - e, C);
  const ec_basis_t pushed = {L[0], L[1], L[2]};
  select_into(codomain, C, mask);
  select_into(image, pushed, mask);
  select_into(K_dual, D, mask);
  for (int m = 0; m < n; m++) select_into(pts[m], L[3 + m], mask);
  return ok;
}

}  // namespace

bool isogeny_chain_2_dual(ec_curve_a24_t& codomain, ec_basis_t& image, ec_point_t& K_dual,
                          ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_basis_t& B,
                          const std::uint64_t k[4], int e) {
  return chain_dual(codomain, image, K_dual, pts, n, A24, B, k, e, 2, ISOGENY_CHAIN_2_MAX_E,
                    isogeny_chain_2);
}

bool isogeny_chain_3_dual(ec_curve_a24_t& codomain, ec_basis_t& image, ec_point_t& K_dual,
                          ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_basis_t& B,
                          const std::uint64_t k[4], int e) {
  return chain_dual(codomain, image, K_dual, pts, n, A24, B, k, e, 3, ISOGENY_CHAIN_3_MAX_E,
                    isogeny_chain_3);
}

}  // namespace iso254
