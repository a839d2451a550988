// Stateless helpers shared across the engine: user messages of error codes,
// guards on image areas and sizes, decimal rounding, YCbCr matrices, clip
// levels of 16-bit histograms, a small rectangle list, host priority and
// text helpers. All run on the caller's thread and keep no state.

#pragma once

#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "dng/dng_matrix.h"
#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_host;

/// The localisable message key with its English default text that the user
/// sees for an error code; the empty text for codes that show nothing
/// (none, silent, cancelled, skipped file). Never throws except on
/// allocation failure.
dng_string ErrorCodeMessageKey(int32 code);

/// Reports (one engine warning with `message`, then the two areas as
/// information lines) when `requested` does not cover `destination`. Never
/// throws for an uncovered area; throws 100000 when a side length overflows.
void CheckRequestedArea(const dng_rect& destination, const dng_rect& requested,
                        const char* message);

/// Throws dng_exception(code, message) unless 1 <= width, height <= 65000
/// and, once the engine is started, width * height <= gVXConfig->fMaxPixels.
void CheckImageSizeLimits(uint32 width, uint32 height, int32 code, const char* message);

/// Grows an empty or reversed rectangle in place to at least 1 by 1,
/// keeping its top-left corner; returns it.
dng_rect& EnsureNonEmptyRect(dng_rect& rect);

/// The black and white clip levels of a 16-bit histogram of 65536 counts:
/// low is the first level from 0 whose running count reaches
/// max(1, floor(total * lowFraction + 0.5)), high the first from 65535
/// downward for highFraction. Throws 100000 "Overflow in Floor_uint32" when
/// a target is 2^32 or more.
void FindHistogramLevels(const uint32* counts, real64 total, uint32& low, uint32& high,
                         real64 lowFraction, real64 highFraction);

/// Writes value with `decimals` fixed decimals (negative: 6) into buffer as
/// snprintf would, truncated and zero-terminated; returns the full length.
/// The decimal point is always ".".
int32 FormatFixed(char* buffer, uint32 bufferSize, int32 decimals, real64 value);

/// The nearest double (or float) to value printed with `decimals` fixed
/// decimals; printing rounds the exact binary value, so 0.125 at two
/// decimals is 0.12.
real64 RoundToDecimals(int32 decimals, real64 value);
real32 RoundFloatToDecimals(int32 decimals, real32 value);
dng_point_real64 RoundPointToDecimals(const dng_point_real64& point, int32 decimals);

/// RGB to YCbCr (rows Y, Cb, Cr) for the luma weights Kr and Kb.
dng_matrix YCbCrMatrixFromLumaWeights(real64 Kr, real64 Kb);

/// RGB to YCbCr for an H.273 matrix-coefficients code; 0 is the identity
/// coding (Y = G, Cb = B, Cr = R); unknown codes use the Rec. 709 weights.
dng_matrix YCbCrMatrixForMatrixCoefficients(uint32 code);

/// The priority (0 background ... 4 very high) of the host's abort sniffer,
/// 2 when it has none.
uint32 HostPriority(const dng_host& host);

/// Areas against which a change is tested; the bounds cut the test short.
class vx_rect_list
{
public:
    /// All-zero bounds, no rectangles: intersects nothing.
    vx_rect_list() = default;

    /// The rectangle as the bounds and as the only member.
    explicit vx_rect_list(const dng_rect_real64& rect);

    /// True when `rect` overlaps the bounds and at least one member.
    bool Intersects(const dng_rect_real64& rect) const;

    dng_rect_real64 fBounds;
    std::vector<dng_rect_real64> fRects;
};

/// The text after the last "/" (the whole path without one; empty for a
/// path ending in "/").
dng_string PathLeafName(const char* path);

/// Removes leading and trailing spaces, tabs, line and form feeds and
/// carriage returns, whatever the process locale.
void TrimWhitespace(std::string& text);

/// The pieces of text between occurrences of the delimiter (the text ends
/// at its first zero byte), each trimmed when `trim` is set; an empty text
/// gives no pieces. Throws 100000 "empty delimiter".
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter,
                                     bool trim);

/// The bytes of the text up to its terminating zero.
std::string StdStringFromDngString(const dng_string& text);

/// The UTF-8 text round-tripped through UTF-16, the form file streams are
/// opened with. Throws std::runtime_error "locale not supported" when the
/// text holds an unpaired surrogate.
std::string UTF8PathString(const char* text);

/// Opens `stream` on the UTF-8 path with `mode` plus input; a file that
/// cannot be opened leaves the stream failed (no exception).
void OpenInputFileStream(std::ifstream& stream, const char* path, std::ios_base::openmode mode);
