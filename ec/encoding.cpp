#include <iso254/ec/encoding.hpp>

#include "ec/ct_mask.hpp"

namespace iso254 {

using ec_detail::ct_mask;
using ec_detail::point_select;
using ec_detail::select_words4;

namespace {

// out = X/Z, fp2_encode'd (Z = 0 encodes 0).
void encode_quotient(std::uint8_t out[FP2_ENCODED_BYTES], const fp2_t& X, const fp2_t& Z) {
  fp2_t q = Z;
  fp2_inv(q);
  fp2_mul(q, X, q);
  fp2_encode(out, q);
}

}  // namespace

void ec_curve_encode(std::uint8_t out[EC_CURVE_ENCODED_BYTES], const ec_curve_t& E) {
  encode_quotient(out, E.A, E.C);
}

bool ec_curve_decode(ec_curve_t& E, const std::uint8_t in[EC_CURVE_ENCODED_BYTES]) {
  const bool ok = fp2_decode(E.A, in);  // E.A stays as it was on failure
  fp2_t one;
  fp2_set_one(one);
  const std::uint64_t mask = ct_mask(static_cast<std::uint64_t>(ok));
  select_words4(E.C.re.limb, E.C.re.limb, one.re.limb, mask);
  select_words4(E.C.im.limb, E.C.im.limb, one.im.limb, mask);
  return ok;
}

void ec_point_encode(std::uint8_t out[EC_POINT_ENCODED_BYTES], const ec_point_t& P) {
  encode_quotient(out, P.x, P.z);
  const std::uint64_t infinity = ct_mask(static_cast<std::uint64_t>(ec_is_zero(P)));
  for (std::size_t i = 0; i < EC_POINT_ENCODED_BYTES; ++i)
    out[i] = static_cast<std::uint8_t>(out[i] | infinity);
}

bool ec_point_decode(ec_point_t& P, const std::uint8_t in[EC_POINT_ENCODED_BYTES]) {
  std::uint64_t all = 0xff;  // stays 0xff iff every byte is 0xff
  for (std::size_t i = 0; i < EC_POINT_ENCODED_BYTES; ++i) all &= in[i];
  const std::uint64_t infinity = ct_mask(((all ^ 0xff) - 1) >> 63);
  ec_point_t R = P;
  const std::uint64_t finite = ct_mask(static_cast<std::uint64_t>(fp2_decode(R.x, in)));
  fp2_set_one(R.z);
  ec_point_t inf;
  ec_init(inf);
  point_select(R, R, inf, infinity);
  // The cases exclude each other. The combined mask passes the barrier again: the optimiser may
  // otherwise turn a selection by an OR of masks into a branch on it.
  point_select(P, P, R, ec_detail::ct_barrier(infinity | finite));
  return static_cast<bool>((infinity | finite) & 1);
}

}  // namespace iso254
