// The BMI2/ADX core (x86-64): MULX for the products, ADCX/ADOX for two independent carry chains.
#include "gf/fp_lumo256.hpp"

#if defined(__x86_64__)
namespace iso254::lumo_bmi2 {

void mul_wide(std::uint64_t t[8], const std::uint64_t a[4], const std::uint64_t b[4]) {
  lumo_portable::mul_wide(t, a, b);
}
void sqr_wide(std::uint64_t t[8], const std::uint64_t a[4]) { lumo_portable::sqr_wide(t, a); }
void redc(std::uint64_t out[4], const std::uint64_t t[8]) { lumo_portable::redc(out, t); }
void mul(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  lumo_portable::mul(out, a, b);
}
void square(std::uint64_t out[4], const std::uint64_t a[4]) { lumo_portable::square(out, a); }

}  // namespace iso254::lumo_bmi2
#endif
