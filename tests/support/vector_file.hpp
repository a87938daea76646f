// tests/support/vector_file.hpp: reading the known-answer files under tests/vectors.
//
// A file is a sequence of blocks of "key = value" lines separated by blank lines; a line starting
// with '#' is a comment. Integers are plain (not Montgomery) hexadecimal below 2^256, with or
// without "0x"; a GF(p^2) element is "<re> <im>". Malformed input fails the calling test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <iso254/gf/fp2.hpp>

namespace iso254::test {

using vector_block = std::map<std::string, std::string>;

// The blocks of the file at path, in file order (none if it cannot be read, which fails the test).
inline std::vector<vector_block> read_blocks(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::vector<vector_block> blocks;
  vector_block cur;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      if (!cur.empty()) blocks.push_back(cur);
      cur.clear();
      continue;
    }
    const auto eq = line.find(" = ");
    EXPECT_NE(eq, std::string::npos) << line;
    if (eq == std::string::npos) continue;
    cur[line.substr(0, eq)] = line.substr(eq + 3);
  }
  if (!cur.empty()) blocks.push_back(cur);
  return blocks;
}

// The blocks of blocks whose "kind" is kind, in order.
inline std::vector<vector_block> blocks_of_kind(const std::vector<vector_block>& blocks,
                                                const std::string& kind) {
  std::vector<vector_block> out;
  for (const vector_block& b : blocks)
    if (b.at("kind") == kind) out.push_back(b);
  return out;
}

// The four words of a hexadecimal integer, least significant first.
inline void hex_words(const std::string& text, std::uint64_t w[4]) {
  std::string h = text;
  if (h.rfind("0x", 0) == 0) h = h.substr(2);
  for (int i = 0; i < 4; i++) w[i] = 0;
  ASSERT_LE(h.size(), 64u) << text;
  for (std::size_t i = 0; i < h.size(); i++) {
    const std::size_t pos = h.size() - 1 - i;  // digit i from the right
    const std::uint64_t d = std::stoull(h.substr(pos, 1), nullptr, 16);
    w[i / 16] |= d << (4 * (i % 16));
  }
}

// The element "<re> <im>" in Montgomery form.
inline fp2_t parse_fp2(const std::string& text) {
  std::istringstream s(text);
  std::string re, im;
  s >> re >> im;
  fp2_t x;
  hex_words(re, x.re.limb);
  hex_words(im, x.im.limb);
  fp2_tomont(x, x);
  return x;
}

}  // namespace iso254::test
