// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/UnicodeConversions.hpp"

#include <algorithm>
#include <bit>

namespace {

constexpr bool kHostBigEndian = (std::endian::native == std::endian::big);

inline UTF16Unit Swap16(UTF16Unit u) { return static_cast<UTF16Unit>((u << 8) | (u >> 8)); }
inline UTF32Unit Swap32(UTF32Unit u) { return __builtin_bswap32(u); }

template <bool kSwap>
inline UTF16Unit Get16(const UTF16Unit* p) {
    return kSwap ? Swap16(*p) : *p;
}
template <bool kSwap>
inline void Put16(UTF16Unit* p, UTF16Unit u) {
    *p = kSwap ? Swap16(u) : u;
}
template <bool kSwap>
inline UTF32Unit Get32(const UTF32Unit* p) {
    return kSwap ? Swap32(*p) : *p;
}
template <bool kSwap>
inline void Put32(UTF32Unit* p, UTF32Unit u) {
    *p = kSwap ? Swap32(u) : u;
}

inline bool IsHighSurrogate(UTF32Unit u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(UTF32Unit u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSurrogate(UTF32Unit u) { return u >= 0xD800 && u <= 0xDFFF; }

inline UTF32Unit CombineSurrogates(UTF32Unit high, UTF32Unit low) {
    return 0x10000 + (((high & 0x3FF) << 10) | (low & 0x3FF));
}

// ---- Single code points to and from UTF-16.

template <bool kSwap>
void CodePointToUTF16(UTF32Unit cp, UTF16Unit* out, size_t capacity, size_t* written) {
    *written = 0;
    if (capacity == 0) return;
    if (IsSurrogate(cp)) XMP_Throw("Bad UTF-32 - surrogate code point", kXMPErr_BadParam);
    if (cp > 0x10FFFF) XMP_Throw("Bad UTF-32 - out of range", kXMPErr_BadParam);
    if (cp < 0x10000) {
        Put16<kSwap>(out, static_cast<UTF16Unit>(cp));
        *written = 1;
        return;
    }
    if (capacity < 2) return;
    const UTF32Unit v = cp - 0x10000;
    Put16<kSwap>(out, static_cast<UTF16Unit>(0xD800 | (v >> 10)));
    Put16<kSwap>(out + 1, static_cast<UTF16Unit>(0xDC00 | (v & 0x3FF)));
    *written = 2;
}

template <bool kSwap>
void CodePointFromUTF16(const UTF16Unit* in, size_t count, UTF32Unit* cp, size_t* read) {
    *read = 0;
    if (count == 0) return;
    const UTF32Unit first = Get16<kSwap>(in);
    if (!IsSurrogate(first)) {
        *cp = first;
        *read = 1;
        return;
    }
    if (IsLowSurrogate(first)) XMP_Throw("Bad UTF-16 - leading low surrogate", kXMPErr_BadParam);
    if (count < 2) return;
    const UTF32Unit second = Get16<kSwap>(in + 1);
    if (!IsLowSurrogate(second)) XMP_Throw("Bad UTF-16 - missing low surrogate", kXMPErr_BadParam);
    *cp = CombineSurrogates(first, second);
    *read = 2;
}

// ---- Text converters.

template <bool kSwap>
void UTF8ToUTF16(const UTF8Unit* in, size_t inLen, UTF16Unit* out, size_t outCap, size_t* inRead, size_t* outWritten) {
    size_t i = 0;
    size_t o = 0;
    while (i < inLen && o < outCap) {
        if (in[i] < 0x80) {
            const size_t limit = std::min(inLen - i, outCap - o);
            size_t k = 0;
            while (k < limit && in[i + k] < 0x80) {
                Put16<kSwap>(out + o + k, in[i + k]);
                ++k;
            }
            i += k;
            o += k;
            continue;
        }
        UTF32Unit cp = 0;
        size_t used = 0;
        CodePointFromUTF8(in + i, inLen - i, &cp, &used);
        if (used == 0) break;
        size_t put = 0;
        CodePointToUTF16<kSwap>(cp, out + o, outCap - o, &put);
        if (put == 0) break;
        i += used;
        o += put;
    }
    *inRead = i;
    *outWritten = o;
}

template <bool kSwap>
void UTF8ToUTF32(const UTF8Unit* in, size_t inLen, UTF32Unit* out, size_t outCap, size_t* inRead, size_t* outWritten) {
    size_t i = 0;
    size_t o = 0;
    while (i < inLen && o < outCap) {
        if (in[i] < 0x80) {
            Put32<kSwap>(out + o, in[i]);
            ++i;
            ++o;
            continue;
        }
        UTF32Unit cp = 0;
        size_t used = 0;
        CodePointFromUTF8(in + i, inLen - i, &cp, &used);
        if (used == 0) break;
        Put32<kSwap>(out + o, cp);
        i += used;
        ++o;
    }
    *inRead = i;
    *outWritten = o;
}

template <bool kSwap>
void UTF16ToUTF8(const UTF16Unit* in, size_t inLen, UTF8Unit* out, size_t outCap, size_t* inRead, size_t* outWritten) {
    size_t i = 0;
    size_t o = 0;
    while (i < inLen && o < outCap) {
        const UTF32Unit unit = Get16<kSwap>(in + i);
        if (unit < 0x80) {
            out[o++] = static_cast<UTF8Unit>(unit);
            ++i;
            continue;
        }
        UTF32Unit cp = 0;
        size_t used = 0;
        CodePointFromUTF16<kSwap>(in + i, inLen - i, &cp, &used);
        if (used == 0) break;
        size_t put = 0;
        CodePointToUTF8(cp, out + o, outCap - o, &put);
        if (put == 0) break;
        i += used;
        o += put;
    }
    *inRead = i;
    *outWritten = o;
}

template <bool kSwap>
void UTF32ToUTF8(const UTF32Unit* in, size_t inLen, UTF8Unit* out, size_t outCap, size_t* inRead, size_t* outWritten) {
    size_t i = 0;
    size_t o = 0;
    while (i < inLen && o < outCap) {
        const UTF32Unit cp = Get32<kSwap>(in + i);
        if (cp < 0x80) {
            out[o++] = static_cast<UTF8Unit>(cp);
            ++i;
            continue;
        }
        size_t put = 0;
        CodePointToUTF8(cp, out + o, outCap - o, &put);
        if (put == 0) break;
        ++i;
        o += put;
    }
    *inRead = i;
    *outWritten = o;
}

template <bool kSwapIn, bool kSwapOut>
void UTF16ToUTF32(const UTF16Unit* in, size_t inLen, UTF32Unit* out, size_t outCap, size_t* inRead,
                  size_t* outWritten) {
    size_t i = 0;
    size_t o = 0;
    while (i < inLen && o < outCap) {
        UTF32Unit cp = 0;
        size_t used = 0;
        CodePointFromUTF16<kSwapIn>(in + i, inLen - i, &cp, &used);
        if (used == 0) break;
        Put32<kSwapOut>(out + o, cp);
        i += used;
        ++o;
    }
    *inRead = i;
    *outWritten = o;
}

// Surrogate values are refused rather than copied: a lone surrogate unit in
// the output would be malformed UTF-16 that no reader accepts.
template <bool kSwapIn, bool kSwapOut>
void UTF32ToUTF16(const UTF32Unit* in, size_t inLen, UTF16Unit* out, size_t outCap, size_t* inRead,
                  size_t* outWritten) {
    size_t i = 0;
    size_t o = 0;
    while (i < inLen && o < outCap) {
        size_t put = 0;
        CodePointToUTF16<kSwapOut>(Get32<kSwapIn>(in + i), out + o, outCap - o, &put);
        if (put == 0) break;
        ++i;
        o += put;
    }
    *inRead = i;
    *outWritten = o;
}

// Big-endian forms swap on a little-endian host and vice versa.
constexpr bool kSwapBE = !kHostBigEndian;
constexpr bool kSwapLE = kHostBigEndian;

}  // namespace

UTF8_to_UTF16_Proc UTF8ToUTF16BE = nullptr, UTF8ToUTF16LE = nullptr, UTF8ToUTF16Native = nullptr;
UTF8_to_UTF32_Proc UTF8ToUTF32BE = nullptr, UTF8ToUTF32LE = nullptr, UTF8ToUTF32Native = nullptr;
UTF16_to_UTF8_Proc UTF16BEToUTF8 = nullptr, UTF16LEToUTF8 = nullptr, UTF16NativeToUTF8 = nullptr;
UTF32_to_UTF8_Proc UTF32BEToUTF8 = nullptr, UTF32LEToUTF8 = nullptr, UTF32NativeToUTF8 = nullptr;
UTF16_to_UTF32_Proc UTF16BEToUTF32BE = nullptr, UTF16BEToUTF32LE = nullptr, UTF16LEToUTF32BE = nullptr,
                    UTF16LEToUTF32LE = nullptr;
UTF32_to_UTF16_Proc UTF32BEToUTF16BE = nullptr, UTF32BEToUTF16LE = nullptr, UTF32LEToUTF16BE = nullptr,
                    UTF32LEToUTF16LE = nullptr;
CodePoint_to_UTF16_Proc CodePointToUTF16BE = nullptr, CodePointToUTF16LE = nullptr;
CodePoint_from_UTF16_Proc CodePointFromUTF16BE = nullptr, CodePointFromUTF16LE = nullptr;

void SetUpUnicodeConverters() {
    UTF8ToUTF16BE = &UTF8ToUTF16<kSwapBE>;
    UTF8ToUTF16LE = &UTF8ToUTF16<kSwapLE>;
    UTF8ToUTF16Native = &UTF8ToUTF16<false>;
    UTF8ToUTF32BE = &UTF8ToUTF32<kSwapBE>;
    UTF8ToUTF32LE = &UTF8ToUTF32<kSwapLE>;
    UTF8ToUTF32Native = &UTF8ToUTF32<false>;
    UTF16BEToUTF8 = &UTF16ToUTF8<kSwapBE>;
    UTF16LEToUTF8 = &UTF16ToUTF8<kSwapLE>;
    UTF16NativeToUTF8 = &UTF16ToUTF8<false>;
    UTF32BEToUTF8 = &UTF32ToUTF8<kSwapBE>;
    UTF32LEToUTF8 = &UTF32ToUTF8<kSwapLE>;
    UTF32NativeToUTF8 = &UTF32ToUTF8<false>;
    UTF16BEToUTF32BE = &UTF16ToUTF32<kSwapBE, kSwapBE>;
    UTF16BEToUTF32LE = &UTF16ToUTF32<kSwapBE, kSwapLE>;
    UTF16LEToUTF32BE = &UTF16ToUTF32<kSwapLE, kSwapBE>;
    UTF16LEToUTF32LE = &UTF16ToUTF32<kSwapLE, kSwapLE>;
    UTF32BEToUTF16BE = &UTF32ToUTF16<kSwapBE, kSwapBE>;
    UTF32BEToUTF16LE = &UTF32ToUTF16<kSwapBE, kSwapLE>;
    UTF32LEToUTF16BE = &UTF32ToUTF16<kSwapLE, kSwapBE>;
    UTF32LEToUTF16LE = &UTF32ToUTF16<kSwapLE, kSwapLE>;
    CodePointToUTF16BE = &CodePointToUTF16<kSwapBE>;
    CodePointToUTF16LE = &CodePointToUTF16<kSwapLE>;
    CodePointFromUTF16BE = &CodePointFromUTF16<kSwapBE>;
    CodePointFromUTF16LE = &CodePointFromUTF16<kSwapLE>;
}

void CodePointToUTF8(UTF32Unit cp, UTF8Unit* out, size_t capacity, size_t* written) {
    *written = 0;
    if (cp < 0x80) {
        if (capacity < 1) return;
        out[0] = static_cast<UTF8Unit>(cp);
        *written = 1;
        return;
    }
    if (cp > 0x10FFFF) XMP_Throw("Bad UTF-32 - out of range", kXMPErr_BadParam);
    if (IsSurrogate(cp)) XMP_Throw("Bad UTF-32 - surrogate code point", kXMPErr_BadParam);
    if (cp < 0x800) {
        if (capacity < 2) return;
        out[0] = static_cast<UTF8Unit>(0xC0 | (cp >> 6));
        out[1] = static_cast<UTF8Unit>(0x80 | (cp & 0x3F));
        *written = 2;
    } else if (cp < 0x10000) {
        if (capacity < 3) return;
        out[0] = static_cast<UTF8Unit>(0xE0 | (cp >> 12));
        out[1] = static_cast<UTF8Unit>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<UTF8Unit>(0x80 | (cp & 0x3F));
        *written = 3;
    } else {
        if (capacity < 4) return;
        out[0] = static_cast<UTF8Unit>(0xF0 | (cp >> 18));
        out[1] = static_cast<UTF8Unit>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<UTF8Unit>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<UTF8Unit>(0x80 | (cp & 0x3F));
        *written = 4;
    }
}

// Overlong forms are refused: accepting them would let a hidden NUL, '<' or
// '/' slip past every check that looks at the decoded text.
void CodePointFromUTF8(const UTF8Unit* in, size_t inLen, UTF32Unit* cp, size_t* read) {
    *read = 0;
    if (inLen == 0) return;
    const UTF8Unit lead = in[0];
    if (lead < 0x80) {
        *cp = lead;
        *read = 1;
        return;
    }
    size_t length = 0;
    UTF32Unit value = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        value = lead & 0x07;
    } else {
        XMP_Throw("Invalid UTF-8 sequence length", kXMPErr_BadParam);
    }
    if (inLen < length) return;
    for (size_t k = 1; k < length; ++k) {
        if ((in[k] & 0xC0) != 0x80) XMP_Throw("Invalid UTF-8 data byte", kXMPErr_BadParam);
        value = (value << 6) | (in[k] & 0x3F);
    }
    static constexpr UTF32Unit kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length]) XMP_Throw("Invalid UTF-8 sequence length", kXMPErr_BadParam);
    if (IsSurrogate(value)) XMP_Throw("Bad UTF-8 - surrogate code point", kXMPErr_BadParam);
    if (value > 0x10FFFF) XMP_Throw("Bad UTF-8 - out of range", kXMPErr_BadParam);
    *cp = value;
    *read = length;
}

namespace {

// Converts through a fixed local buffer, appending each chunk. A chunk that
// consumes nothing while input remains can only mean a character cut off at
// the end of the text.
template <typename InUnit, typename OutUnit, typename Proc>
void ConvertInChunks(const InUnit* in, size_t inLen, std::string* out, Proc proc, size_t reservePerUnit) {
    constexpr size_t kChunkBytes = 16384;
    OutUnit buffer[kChunkBytes / sizeof(OutUnit)];
    out->clear();
    if (inLen <= out->max_size() / reservePerUnit) out->reserve(inLen * reservePerUnit);
    while (inLen > 0) {
        size_t read = 0;
        size_t written = 0;
        proc(in, inLen, buffer, sizeof(buffer) / sizeof(OutUnit), &read, &written);
        if (written == 0) XMP_Throw("Incomplete Unicode at end of string", kXMPErr_BadUnicode);
        out->append(reinterpret_cast<const char*>(buffer), written * sizeof(OutUnit));
        in += read;
        inLen -= read;
    }
}

}  // namespace

void ToUTF16(const UTF8Unit* in, size_t inLen, std::string* out, bool bigEndian) {
    ConvertInChunks<UTF8Unit, UTF16Unit>(in, inLen, out, bigEndian ? &UTF8ToUTF16<kSwapBE> : &UTF8ToUTF16<kSwapLE>, 2);
}

void ToUTF32(const UTF8Unit* in, size_t inLen, std::string* out, bool bigEndian) {
    ConvertInChunks<UTF8Unit, UTF32Unit>(in, inLen, out, bigEndian ? &UTF8ToUTF32<kSwapBE> : &UTF8ToUTF32<kSwapLE>, 4);
}

void FromUTF16(const UTF16Unit* in, size_t inLen, std::string* out, bool bigEndian) {
    ConvertInChunks<UTF16Unit, UTF8Unit>(in, inLen, out, bigEndian ? &UTF16ToUTF8<kSwapBE> : &UTF16ToUTF8<kSwapLE>, 2);
}
