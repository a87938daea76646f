// Linked into a copy of velu-test with -Wl,--wrap on xisog_t: for the prime 13 (index 1) the
// wrapper returns the domain curve instead of the codomain, so that the program's mismatch report
// can be tested (the image of PB no longer has order 11 on the curve the program moves to).
#include <iso254/isogeny/xisog.hpp>

using iso254::ec_curve_a24_t;

extern "C" {
void __real__ZN6iso2547xisog_tERNS_14ec_curve_a24_tEiS0_(ec_curve_a24_t& B, int i, ec_curve_a24_t E);

void __wrap__ZN6iso2547xisog_tERNS_14ec_curve_a24_tEiS0_(ec_curve_a24_t& B, int i, ec_curve_a24_t E) {
  __real__ZN6iso2547xisog_tERNS_14ec_curve_a24_tEiS0_(B, i, E);
  if (i == 1) B = E;
}
}
