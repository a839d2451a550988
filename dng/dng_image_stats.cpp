// Parsing and validation of the image statistics block.

#include "dng/dng_image_stats.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_stream.h"

namespace
{

[[noreturn]] void ThrowBadStats(const char* message)
{
    Throw_dng_error(dng_error_bad_format, message);
}

void ReadValues(dng_stream& stream, std::vector<real32>& values, uint32 byteLength)
{
    values.resize(byteLength / 4);
    for (real32& v : values)
        v = stream.Get_real32();
}

} // namespace

void dng_image_stats::Parse(dng_stream& stream)
{
    TempBigEndian bigEndian(stream);

    const uint32 childCount = stream.Get_uint32();
    if (childCount > 5)
        ThrowBadStats("too many tags in dng_image_stats");

    for (uint32 child = 0; child < childCount; ++child)
    {
        const uint32 code = stream.Get_uint32();
        const uint32 length = stream.Get_uint32();

        if (length == 0)
            ThrowBadStats("child tag byte length must be > 0");
        if (length % 4 != 0)
            ThrowBadStats("child tag byte length expected to be multiple of 4");
        if (length > kMaxChildBytes)
            ThrowBadStats("child tag byte length too large");

        switch (code)
        {
        case 1:
            ReadValues(stream, fValues1, length);
            break;

        case 3:
            ReadValues(stream, fValues3, length);
            break;

        case 4:
            ReadValues(stream, fValues4, length);
            break;

        case 2:
        {
            const uint32 n = stream.Get_uint32();
            if (n == 0)
                ThrowBadStats("too few samples for weighted samples");
            if (n > kMaxSamples)
                ThrowBadStats("too many samples for weighted samples");
            if (length != 8 * n + 4)
                ThrowBadStats("mismatch byte length for weighted samples");
            fWeightedSamples.resize(n);
            for (weighted_sample& s : fWeightedSamples)
            {
                s.first = stream.Get_real32();
                s.second = stream.Get_real32();
            }
            break;
        }

        case 5:
        {
            const uint32 n = stream.Get_uint32();
            if (n == 0)
                ThrowBadStats("too few samples for color samples");
            if (n > kMaxSamples)
                ThrowBadStats("too many samples for color samples");
            // Entries per record; E = 0 wraps P to a huge value and is refused
            // as too large.
            const uint32 entries = ((length - 4) / n) / 4;
            const uint32 planes = entries - 1;
            if (planes == 0)
                ThrowBadStats("unexpected 0 plane count for color samples");
            if (planes > kMaxColorPlanes)
                ThrowBadStats("too large plane count for color samples");
            if (length != 4 * n * entries + 4)
                ThrowBadStats("mismatched plane count for color samples");
            fColorSamples.resize(n);
            for (color_sample& s : fColorSamples)
            {
                s.value = stream.Get_real32();
                s.planeValues.resize(planes);
                for (real32& v : s.planeValues)
                    v = stream.Get_real32();
            }
            break;
        }

        default:
            ThrowBadStats("unsupported child tag code");
        }
    }
}

bool dng_image_stats::IsValid(uint32 planes) const
{
    if (planes == 0)
        Throw_dng_error(dng_error_unknown, "Invalid plane count");

    if (fValues1.size() > 1)
        return false;

    if (!fValues3.empty() && fValues3.size() != planes)
        return false;
    if (!fValues4.empty() && fValues4.size() != planes)
        return false;

    if (fWeightedSamples.size() > kMaxSamples)
        return false;
    for (size_t i = 1; i < fWeightedSamples.size(); ++i)
        if (!(fWeightedSamples[i - 1].first < fWeightedSamples[i].first))
            return false;

    if (fColorSamples.size() > kMaxSamples)
        return false;
    for (size_t i = 0; i < fColorSamples.size(); ++i)
    {
        if (i > 0 && !(fColorSamples[i - 1].value < fColorSamples[i].value))
            return false;
        if (fColorSamples[i].planeValues.size() != planes)
            return false;
    }

    return true;
}

uint32 dng_image_stats::ChildCount() const
{
    return (uint32)!fValues1.empty() + (uint32)!fWeightedSamples.empty() +
           (uint32)!fValues3.empty() + (uint32)!fValues4.empty() +
           (uint32)!fColorSamples.empty();
}
