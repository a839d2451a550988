// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <string>

#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"

namespace {

std::string Hex(const std::uint8_t d[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += kDigits[d[i] >> 4];
    s += kDigits[d[i] & 15];
  }
  return s;
}

std::string Digest(const std::string& text) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, text.data(), std::uint32_t(text.size()));
  std::uint8_t d[16];
  MD5Final(d, &ctx);
  return Hex(d);
}

// The test suite published with the algorithm.
TEST(XmpMd5, ReferenceVectors) {
  struct Case {
    const char* input;
    const char* digest;
  } const cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Digest(c.input), c.digest) << '"' << c.input << '"';
}

// Feeding in pieces that straddle block boundaries must give the one-shot result.
TEST(XmpMd5, PiecewiseEqualsWhole) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += char('A' + (i * 7) % 26);
  const std::string whole = Digest(text);
  EXPECT_EQ(whole, "4b9066c4e9a00dc39146e035941e6397");  // computed independently
  for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 129u}) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    for (std::size_t pos = 0; pos < text.size(); pos += piece) {
      const std::size_t n = std::min(piece, text.size() - pos);
      MD5Update(&ctx, text.data() + pos, std::uint32_t(n));
    }
    std::uint8_t d[16];
    MD5Final(d, &ctx);
    EXPECT_EQ(Hex(d), whole) << "piece " << piece;
  }
}

}  // namespace
