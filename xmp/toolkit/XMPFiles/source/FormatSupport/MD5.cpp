// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"

#include <cstring>

namespace {

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-round shift amounts and sine-derived constants of the RFC.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = std::uint32_t(block[4 * i]) | (std::uint32_t(block[4 * i + 1]) << 8) |
           (std::uint32_t(block[4 * i + 2]) << 16) | (std::uint32_t(block[4 * i + 3]) << 24);
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    const std::uint32_t tmp = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = tmp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->bitCount = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD5Update(MD5_CTX* context, const void* input, std::uint32_t length) {
  if (length == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(input);
  std::size_t used = std::size_t((context->bitCount >> 3) & 63);
  context->bitCount += std::uint64_t(length) << 3;
  std::size_t pos = 0;
  if (used != 0) {
    const std::size_t room = 64 - used;
    if (length < room) {
      std::memcpy(context->buffer + used, bytes, length);
      return;
    }
    std::memcpy(context->buffer + used, bytes, room);
    Transform(context->state, context->buffer);
    pos = room;
  }
  for (; pos + 64 <= length; pos += 64) Transform(context->state, bytes + pos);
  if (pos < length) std::memcpy(context->buffer, bytes + pos, length - pos);
}

void MD5Final(std::uint8_t digest[16], MD5_CTX* context) {
  std::uint8_t lengthBytes[8];
  const std::uint64_t bits = context->bitCount;
  for (int i = 0; i < 8; ++i) lengthBytes[i] = std::uint8_t(bits >> (8 * i));
  static const std::uint8_t kPadding[64] = {0x80};
  const std::uint32_t used = std::uint32_t((bits >> 3) & 63);
  const std::uint32_t padLen = (used < 56) ? (56 - used) : (120 - used);
  MD5Update(context, kPadding, padLen);
  MD5Update(context, lengthBytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = std::uint8_t(context->state[i] >> (8 * j));
  }
  std::memset(context, 0, sizeof *context);
}
