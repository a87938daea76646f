#include <cstdint>
#include <cstdio>

#include <iso254/iso254.hpp>

using namespace iso254;

int main() {
  ec_curve_t E;
  ec_curve_set_start(E);  // E0: y^2 = x^3 + x
  ec_basis_t B;
  ec_basis_load_2_torsion(B);  // x(P), x(Q), x(P - Q) with E0[2^126] = <P, Q>
  const std::uint64_t k[4] = {0x1234567, 0, 0, 0}, l[4] = {42, 0, 0, 0};
  ec_point_t R, S;
  ec_biscalar_mul(R, E, k, l, B);  // R = x([k]P + [l]Q), constant time
  std::uint64_t a[4], b[4];
  if (!ec_dlog_2(a, b, B, R, E)) return 1;  // R = +-([a]P + [b]Q), variable time
  ec_biscalar_mul(S, E, a, b, B);
  std::uint8_t bytes[EC_POINT_ENCODED_BYTES];
  ec_point_encode(bytes, R);  // 64 bytes: the affine x, little-endian
  std::printf("iso254 %s (%s core): log %s, x(R) starts %02x%02x\n", iso254_version(),
              iso254_backend(), ec_is_equal(R, S) ? "checked" : "WRONG", bytes[0], bytes[1]);
  return ec_is_equal(R, S) ? 0 : 1;
}
