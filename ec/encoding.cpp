#include <iso254/ec/encoding.hpp>

#include "ec/shared/xonly.hpp"
#include "gf/shared/ct.hpp"

namespace iso254 {

using ec_detail::point_select;
using gf_detail::ct_mask;
using gf_detail::fp2_select;
using gf_detail::fp2_zero_mask;

namespace {

// out = X/Z, fp2_encode'd (Z = 0 encodes 0).
void encode_quotient(std::uint8_t out[FP2_ENCODED_BYTES], const fp2_t& X, const fp2_t& Z) {
  fp2_t q = Z;
  fp2_inv(q);
  fp2_mul(q, X, q);
  fp2_encode(out, q);
}

// out[i] |= the low byte of mask, for the n bytes of out: 0xFF everywhere under an all-ones mask.
void fill_under_mask(std::uint8_t* out, std::size_t n, std::uint64_t mask) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(out[i] | mask);
}

}  // namespace

bool ec_curve_encode(std::uint8_t out[EC_CURVE_ENCODED_BYTES], const ec_curve_t& E) {
  encode_quotient(out, E.A, E.C);
  const std::uint64_t no_curve = fp2_zero_mask(E.C);
  fill_under_mask(out, EC_CURVE_ENCODED_BYTES, no_curve);
  return static_cast<bool>(~no_curve & 1);
}

bool ec_curve_decode(ec_curve_t& E, const std::uint8_t in[EC_CURVE_ENCODED_BYTES]) {
  const bool ok = fp2_decode(E.A, in);  // E.A = 0 on failure
  const fp2_t zero{};
  fp2_t one;
  fp2_set_one(one);
  fp2_select(E.C, zero, one, ct_mask(static_cast<std::uint64_t>(ok)));
  return ok;
}

void ec_point_encode(std::uint8_t out[EC_POINT_ENCODED_BYTES], const ec_point_t& P) {
  encode_quotient(out, P.x, P.z);
  fill_under_mask(out, EC_POINT_ENCODED_BYTES, ct_mask(static_cast<std::uint64_t>(ec_is_zero(P))));
}

bool ec_point_decode(ec_point_t& P, const std::uint8_t in[EC_POINT_ENCODED_BYTES]) {
  std::uint64_t all = 0xff;  // stays 0xff iff every byte is 0xff
  for (std::size_t i = 0; i < EC_POINT_ENCODED_BYTES; ++i) all &= in[i];
  const std::uint64_t infinity = ct_mask(((all ^ 0xff) - 1) >> 63);
  ec_point_t R;
  const std::uint64_t finite = ct_mask(static_cast<std::uint64_t>(fp2_decode(R.x, in)));
  fp2_set_one(R.z);
  ec_point_t inf;
  ec_init(inf);
  point_select(R, R, inf, infinity);
  // The cases exclude each other.
  const ec_point_t none{};
  point_select(P, none, R, infinity | finite);
  return static_cast<bool>((infinity | finite) & 1);
}

}  // namespace iso254
