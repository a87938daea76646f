// fuzz/fuzz_util.hpp: what the fuzz targets share: reading the fuzzer's input as fields, and the
// check that turns a wrong result into a crash libFuzzer reports (and keeps the input of).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace iso254::fuzz {

// Reads the input front to back; past its end every byte reads as 0, so any input is complete.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void bytes(void* out, std::size_t n) {
    auto* o = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; i++) o[i] = byte();
  }
  std::uint64_t word() {
    std::uint64_t w = 0;
    for (int i = 0; i < 8; i++) w |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return w;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Stops the run with the failed check named: libFuzzer reports the crash and saves the input.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace iso254::fuzz
