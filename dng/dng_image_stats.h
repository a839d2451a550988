// Image statistics carried by DNG tag 52550: five optional lists in a small
// self-describing big-endian block.

#pragma once

#include <vector>

#include "dng/dng_types.h"

class dng_stream;

/// The statistics of one image directory. A plain copyable value; each list
/// is empty when absent. What the values measure is up to the code that
/// computes them; this class fixes only their shapes, limits and encoding.
class dng_image_stats
{
public:
    /// Largest sample count of the weighted and colour sample lists.
    static constexpr uint32 kMaxSamples = 1024;
    /// Largest byte length of one child of the block.
    static constexpr uint32 kMaxChildBytes = 20484;
    /// Largest plane count of a colour sample.
    static constexpr uint32 kMaxColorPlanes = 4;

    struct weighted_sample
    {
        real32 first = 0.0f;
        real32 second = 0.0f;
        bool operator==(const weighted_sample&) const = default;
    };

    struct color_sample
    {
        real32 value = 0.0f;
        std::vector<real32> planeValues;
        bool operator==(const color_sample&) const = default;
    };

    /// Child code 1; valid with at most one value.
    std::vector<real32> fValues1;
    /// Child code 2; valid when the first members strictly increase.
    std::vector<weighted_sample> fWeightedSamples;
    /// Child codes 3 and 4; valid with one value per image plane.
    std::vector<real32> fValues3;
    std::vector<real32> fValues4;
    /// Child code 5; valid when the values strictly increase and every record
    /// has one plane value per image plane.
    std::vector<color_sample> fColorSamples;

    /// Reads a block from `stream` at its position (big-endian whatever the
    /// stream's order, which is restored afterwards, also on failure). A child
    /// replaces the member of its code; members without a child keep their
    /// content. A malformed block throws 100006 naming the fault; a block
    /// running past the stream's end throws 100011.
    void Parse(dng_stream& stream);

    /// True when the object can be written for an image of `planes` planes.
    /// Throws 100000 "Invalid plane count" for 0.
    bool IsValid(uint32 planes) const;

    /// The number of non-empty members, 0 to 5.
    uint32 ChildCount() const;

    bool operator==(const dng_image_stats&) const = default;
};
