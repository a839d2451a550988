// A 16-byte digest identifying settings, tables, profiles, images and cache
// entries. All zero is the null fingerprint: the default, meaning none.

#pragma once

#include <cstddef>

#include "dng/dng_types.h"

class dng_string;

class dng_fingerprint
{
  public:
    static constexpr uint32 kDNGFingerprintSize = 16;

    uint8 data[kDNGFingerprintSize] = {};

    constexpr dng_fingerprint() = default;
    dng_fingerprint(const dng_fingerprint&) = default;
    dng_fingerprint& operator=(const dng_fingerprint&) = default;

    /// True when all 16 bytes are 0.
    bool IsNull() const;
    bool IsValid() const { return !IsNull(); }
    void Clear();

    /// Copies the 16 bytes (self-assignment is harmless).
    void Assign(const dng_fingerprint& other) { *this = other; }

    /// Byte-wise equality.
    bool operator==(const dng_fingerprint& other) const;
    bool operator!=(const dng_fingerprint& other) const { return !(*this == other); }
    /// Byte-by-byte unsigned order; the first differing byte decides.
    bool operator<(const dng_fingerprint& other) const;

    /// 32-bit hash: the four native little-endian words XORed, then
    /// byte-swapped.
    uint32 Collapse32() const;

    /// 32 upper-case hex digits, byte 0 first, high nibble first, plus a NUL.
    void ToUtf8HexString(char resultStr[2 * kDNGFingerprintSize + 1]) const;
    /// The same 32 digits as a dng_string.
    dng_string ToHexString() const;

    /// Sets the bytes from exactly 32 hex digits of either case; any other
    /// text (null, wrong length, a non-hex character) makes the fingerprint
    /// null.
    void FromUtf8HexString(const char* inputStr);

    /// Fails at once (fingerprint untouched) when the string is shorter than
    /// 16 characters; otherwise parses the first 32 characters as digit
    /// pairs and answers true when all were hex. Bytes before a bad pair are
    /// already replaced on failure: treat the value as unusable then.
    bool FromHexString(const dng_string& str);

    /// As FromHexString for a text the caller has checked to hold 32
    /// characters.
    bool FromHexDigits(const char* digits);
};

/// Hash function object for unordered containers keyed by fingerprints.
struct dng_fingerprint_hash
{
    std::size_t operator()(const dng_fingerprint& digest) const { return digest.Collapse32(); }
};
