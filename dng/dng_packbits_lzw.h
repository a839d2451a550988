// Expansion of the two byte-oriented TIFF strip compressions: PackBits
// (compression 32773) and LZW (compression 5).

#pragma once

#include "dng/dng_memory.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_stream;

/// Expands PackBits data read from `stream` at its position into exactly
/// `dstCount` bytes at `dst`. Answers true when the runs fill the output
/// exactly, false when a run would overshoot it (nothing is written past
/// dst + dstCount). A dstCount of 0 or less answers true without reading.
/// Reading past the end of the stream throws dng_error_end_of_file (100011);
/// the stream's cancel (100003) passes through. Callers report false as
/// dng_error_bad_format.
bool ExpandPackBits(dng_stream& stream, uint8* dst, int32 dstCount);

/// Expands one LZW-compressed strip or tile (codes of 9 to 12 bits, most
/// significant bit first, 256 = clear, 257 = end, early code-width change).
/// One object per expansion; not copyable, not shared between threads.
class dng_lzw_decoder : private dng_uncopyable
{
public:
    /// Allocates the string table (dng_error_memory, 100005, on failure).
    dng_lzw_decoder();

    /// Expands `srcCount` bytes at `src` into at most `dstCount` bytes at
    /// `dst`. Answers true at the end code or once the output is full; false
    /// for malformed data (a first code above 257, an undefined string,
    /// input exhausted before the output is full or the end code is seen) or
    /// a negative count. Never reads past src + srcCount or writes past
    /// dst + dstCount. Callers report false as dng_error_bad_format.
    bool Decode(const uint8* src, uint8* dst, int32 srcCount, int32 dstCount);

private:
    struct string_entry
    {
        int16 prefix;
        int16 finalByte;
        int16 length;
    };

    static constexpr int32 kTableSize = 4097;
    static constexpr int32 kClearCode = 256;
    static constexpr int32 kEndCode = 257;

    void ResetTable();
    bool GetCode(int32& code);

    dng_memory_data fStorage;
    string_entry* fStrings = nullptr;

    const uint8* fInput = nullptr;
    int32 fInputSize = 0;
    int32 fInputOffset = 0;
    uint64 fBits = 0;
    int32 fBitCount = 0;
    int32 fNextFreeCode = 0;
    int32 fCodeWidth = 0;
};
