#include "dng/dng_orientation.h"

namespace
{

// Component bits (transpose 1, mirror H 2, mirror V 4) of TIFF codes 1..8.
constexpr uint8 kBitsOfCode[9] = {0, 0, 2, 6, 4, 1, 5, 7, 3};

// A displayed position's stored position under one orientation, on a square
// whose coordinates mirror as kSide - v. Integer arithmetic keeps the
// composition exact.
constexpr int32 kSide = 10;

struct Pos
{
    int32 v;
    int32 h;
    bool operator==(const Pos&) const = default;
};

Pos StoredOf(const dng_orientation& o, Pos shown)
{
    int32 rowSource = o.TransposesAxes() ? shown.h : shown.v;
    int32 colSource = o.TransposesAxes() ? shown.v : shown.h;
    return Pos{o.MirrorsVertically() ? kSide - rowSource : rowSource,
               o.MirrorsHorizontally() ? kSide - colSource : colSource};
}

} // namespace

dng_orientation dng_orientation::FromTIFF(uint32 code)
{
    if (code < 1 || code > 8)
        return dng_orientation();
    return dng_orientation(kBitsOfCode[code]);
}

uint32 dng_orientation::ToTIFF() const
{
    for (uint32 code = 1; code <= 8; ++code)
        if (kBitsOfCode[code] == fBits)
            return code;
    return 1;
}

dng_orientation dng_orientation::Compose(const dng_orientation& a, const dng_orientation& b)
{
    // Showing b's view of a's view: a position of the final image maps
    // through b into a's image and through a into the stored one. The probe
    // point has distinct coordinates so the eight candidates all differ.
    const Pos probe{1, 2};
    const Pos target = StoredOf(a, StoredOf(b, probe));
    for (uint8 bits = 0; bits < 8; ++bits)
        if (StoredOf(dng_orientation(bits), probe) == target)
            return dng_orientation(bits);
    return dng_orientation();
}

dng_orientation dng_orientation::Inverse() const
{
    for (uint8 bits = 0; bits < 8; ++bits)
        if (Compose(*this, dng_orientation(bits)).IsIdentity())
            return dng_orientation(bits);
    return dng_orientation();
}
