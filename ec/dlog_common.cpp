// Helpers shared by the logarithms and their chunk solvers: target comparisons, four-word
// scalars, the canonical forms.
#include "ec/dlog_internal.hpp"

#include <iso254/ec/dlog.hpp>
#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::ec_detail {

int match_target_vartime(const affine_targets_t& t, const jac_point_t& C) {
  fp2_t z2, z3, u;
  fp2_sqr(z2, C.z);
  fp2_mul(z3, z2, C.z);
  for (int k = 0; k < t.count; ++k) {
    fp2_mul(u, t.x[k], z2);
    if (!fp2_is_equal(u, C.x)) continue;  // vartime: public point data
    fp2_mul(u, t.y[k], z3);
    if (fp2_is_equal(u, C.y)) return k;   // vartime: public point data
  }
  return -1;
}

int mp_cmp4_vartime(const std::uint64_t a[4], const std::uint64_t b[4]) {
  for (int i = 3; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;  // vartime: public scalars
  }
  return 0;
}

void mp_sub4(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t ai = a[i], bi = b[i];
    const std::uint64_t r = ai - bi - borrow;
    borrow = (ai < bi) | ((ai == bi) & borrow);
    c[i] = r;
  }
}

bool mp_is_zero4(const std::uint64_t a[4]) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

void canonical_pair_2(std::uint64_t a[4], std::uint64_t b[4]) {
  // Keep a <= 2^125, and b <= 2^125 when a is its own negative (0 or 2^125).
  const bool a_le = mp_cmp4_vartime(a, TWOpFm1) <= 0;
  const bool b_le = mp_cmp4_vartime(b, TWOpFm1) <= 0;
  const bool a_self_neg = mp_is_zero4(a) || mp_cmp4_vartime(a, TWOpFm1) == 0;
  if (a_le && (b_le || !a_self_neg)) return;  // vartime: public scalars
  std::uint64_t t[4] = {TWOpFm1[0], TWOpFm1[1], TWOpFm1[2], TWOpFm1[3]};
  mp_shiftl(t, 1, 4);  // 2^126
  if (!mp_is_zero4(a)) mp_sub4(a, t, a);
  if (!mp_is_zero4(b)) mp_sub4(b, t, b);
}

void canonical_pair_3(std::uint64_t a[4], std::uint64_t b[4]) {
  // Keep a <= (3^78 - 1)/2, and b <= (3^78 - 1)/2 if a = 0.
  if (mp_cmp4_vartime(a, THREEpFdiv2) > 0) {  // vartime: public scalars
    mp_sub4(a, THREEpF, a);
    if (!mp_is_zero4(b)) mp_sub4(b, THREEpF, b);
  } else if (mp_is_zero4(a) && mp_cmp4_vartime(b, THREEpFdiv2) > 0) {
    mp_sub4(b, THREEpF, b);
  }
}

}  // namespace iso254::ec_detail
