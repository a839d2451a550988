// One of the eight TIFF orientations: how the stored pixels map onto the
// image as it is meant to be seen. Plain value, copied freely.
//
// An orientation is three independent components applied to the stored
// image: a transposition of the axes, then a horizontal and a vertical
// mirror of the stored columns and rows. Image code (dng_simple_image::
// Rotate) applies exactly those components, so the mapping is:
//   without transposition: shown(r, c) = stored(mv ? H-1-r : r, mh ? W-1-c : c)
//   with transposition:    shown(r, c) = stored(mv ? H-1-c : c, mh ? W-1-r : r)

#pragma once

#include "dng/dng_types.h"

class dng_orientation
{
  public:
    /// The identity (TIFF code 1).
    constexpr dng_orientation() = default;

    /// The orientation of a TIFF orientation code 1 to 8; any other code
    /// gives the identity.
    static dng_orientation FromTIFF(uint32 code);

    /// The TIFF code, 1 to 8.
    uint32 ToTIFF() const;

    static dng_orientation Normal() { return dng_orientation(); }

    /// The orientation that results from applying `a` and then `b`.
    static dng_orientation Compose(const dng_orientation& a, const dng_orientation& b);

    /// The orientation that undoes this one: Compose(o, o.Inverse()) is the
    /// identity.
    dng_orientation Inverse() const;

    bool TransposesAxes() const { return (fBits & kTranspose) != 0; }
    bool MirrorsHorizontally() const { return (fBits & kMirrorH) != 0; }
    bool MirrorsVertically() const { return (fBits & kMirrorV) != 0; }

    bool IsIdentity() const { return fBits == 0; }

    bool operator==(const dng_orientation&) const = default;

  private:
    static constexpr uint8 kTranspose = 1;
    static constexpr uint8 kMirrorH = 2;
    static constexpr uint8 kMirrorV = 4;

    constexpr explicit dng_orientation(uint8 bits) : fBits(bits) {}

    uint8 fBits = 0;
};
