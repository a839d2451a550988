// SPDX-License-Identifier: LicenseRef-Velvane
// RFC 1321 message digest used by the XMP toolkit (packet digests, extended
// JPEG packets). Independent of the DNG layer's digest on purpose: the
// toolkit links no DNG code.

#ifndef VV_XMP_MD5_H
#define VV_XMP_MD5_H

#include <cstdint>

/// State of one running digest. Plain data; copy it to fork a computation.
struct MD5_CTX {
  std::uint32_t state[4];
  std::uint64_t bitCount;
  std::uint8_t buffer[64];
};

/// Starts a digest: bit count zero and the four initial chaining words.
/// Never fails. A context is not shared between threads.
void MD5Init(MD5_CTX* context);

/// Feeds `length` bytes. Any length, any number of calls; a null `input` is
/// allowed only with length 0. Never fails.
void MD5Update(MD5_CTX* context, const void* input, std::uint32_t length);

/// Pads, appends the bit length and writes the 16-byte digest. The context
/// is wiped afterwards; call MD5Init before reusing it. Never fails.
void MD5Final(std::uint8_t digest[16], MD5_CTX* context);

#endif  // VV_XMP_MD5_H
