// Small helpers shared by image, colour and rendering code: a monotonic
// clock, a nesting counter for timed scopes, geometry, a histogram of one
// image plane, the DNG version a compression needs and white-point
// adaptation.

#pragma once

#include <atomic>

#include "dng/dng_illuminant.h"
#include "dng/dng_matrix.h"
#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;

/// Seconds of the system's monotonic clock (raw ticks times the tick
/// period, the period fetched once and cached process-wide). Thread-safe.
real64 TickTimeInSeconds();

/// Switch that turns the timed-scope nesting count off (set by the code
/// that configures timing output). Counting is on by default.
extern std::atomic<bool> gDNGTimedScopeCountingDisabled;

/// Entering a timed scope: atomically increments the process-wide nesting
/// depth, unless counting is disabled.
void EnterTimedScope();

/// Leaving a timed scope: atomically decrements the depth and returns the
/// new depth; with counting disabled nothing changes and it returns 0.
int32 LeaveTimedScope();

/// Largest Euclidean distance from `point` to the four corners of `rect`.
real64 MaxDistancePointToRect(const dng_point_real64& point, const dng_rect_real64& rect);

/// Counts the samples of `plane` inside `area` of a 16-bit image:
/// histogram[0 .. maxValue] is cleared first, then each sample not above
/// maxValue increments its entry (larger samples are not counted). The
/// histogram must hold maxValue + 1 entries. The host is not consulted.
///
/// Throws dng_error_not_yet_implemented (100001) for an image that does not
/// hold unsigned 16-bit samples; dng_error_unknown (100000) "Bad plane in
/// HistogramArea" for a plane the image lacks; rectangle overflow errors
/// (100000) of a tile. Thread-safe for distinct histograms.
void HistogramArea(dng_host& host, const dng_image& image, const dng_rect& area,
                   uint32* histogram, uint32 maxValue, uint32 plane = 0);

/// Lowest DNG backward version (packed, major byte first) a reader needs
/// for a TIFF compression code: 1.4.0.0 for lossy JPEG (34892), 1.7.0.0 for
/// JPEG XL (52546), 1.1.0.0 otherwise.
uint32 MinBackwardVersionForCompression(uint32 compression);

/// Bradford matrix that adapts XYZ colours seen under `white1` to how they
/// look under `white2` (both chromaticities; each becomes XYZ with Y = 1).
/// Cone responses are clipped at 0 and each cone's gain is limited to
/// [0.1, 10], so degenerate whites give a bounded matrix rather than an
/// infinite one. Never throws for real inputs; stateless and thread-safe.
dng_matrix_3by3 MapWhiteMatrix(const dng_xy_point& white1, const dng_xy_point& white2);
