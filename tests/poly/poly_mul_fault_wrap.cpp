// Linked into a copy of poly-mul-test with -Wl,--wrap on poly_mul_middle: the wrapper corrupts
// the first coefficient of every middle product of length 5, so that the program's first
// mismatch report can be tested.
#include <iso254/poly/poly-mul.hpp>

using iso254::fp2_t;

extern "C" {
void __real__ZN6iso25415poly_mul_middleEPNS_5fp2_tEPKS0_iS3_i(fp2_t* h, const fp2_t* g, int leng,
                                                               const fp2_t* f, int lenf);

void __wrap__ZN6iso25415poly_mul_middleEPNS_5fp2_tEPKS0_iS3_i(fp2_t* h, const fp2_t* g, int leng,
                                                               const fp2_t* f, int lenf) {
  __real__ZN6iso25415poly_mul_middleEPNS_5fp2_tEPKS0_iS3_i(h, g, leng, f, lenf);
  if (leng == 5) iso254::fp2_add(h[0], h[0], h[1]);
}
}
