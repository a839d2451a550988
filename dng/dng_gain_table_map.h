// Profile gain table maps: a grid of small gain tables that a camera profile
// applies during colour processing, with its two stored forms and digest.

#pragma once

#include <memory>

#include "dng/dng_fingerprint.h"
#include "dng/dng_point.h"
#include "dng/dng_types.h"

class dng_host;
class dng_md5_printer;
class dng_memory_allocator;
class dng_memory_block;
class dng_stream;

/// Immutable after construction or reading, except for the lazily computed
/// digest: compute it (GetFingerprint) before sharing a map across threads.
class dng_gain_table_map
{
public:
    enum : uint32
    {
        kDataType_UInt8 = 0,
        kDataType_UInt16 = 1,
        kDataType_Float16 = 2,
        kDataType_Float32 = 3
    };

    /// Largest number of gains (rows × columns × points) a map may hold,
    /// exclusive.
    static constexpr uint32 kMaxSampleCount = 16777216;

    /// A map whose gains are all 0 (fill them through Table()). Throws 100000
    /// "Unsupported DataType", "Gamma out of range", "GainMin out of range"
    /// or "GainMax out of range"; 100006 "too many points in gain table map"
    /// for 2^24 or more gains; 100006 for non-positive rows, columns or
    /// point count; 100016 on size overflow; 100005 when memory runs out.
    dng_gain_table_map(dng_memory_allocator& allocator, const dng_point& points,
                       const dng_point_real64& spacing, const dng_point_real64& origin,
                       uint32 numTablePoints, const real32 weights[5],
                       uint32 dataType = kDataType_Float32, real32 gamma = 1.0f,
                       real32 gainMin = 1.0f, real32 gainMax = 1.0f);

    ~dng_gain_table_map();

    dng_gain_table_map(const dng_gain_table_map&) = delete;
    dng_gain_table_map& operator=(const dng_gain_table_map&) = delete;

    /// Reads the first (`version2` false) or second stored form from the
    /// stream's position in its byte order. Throws 100006 with the message
    /// naming the bad field or entry, 100011 when the stream ends early.
    /// Caller owns the result.
    static dng_gain_table_map* GetStream(dng_host& host, dng_stream& stream, bool version2);

    /// Writes the stored form: the second form when `version2` is set or the
    /// map does not fit the first. Gains kept as read are written unchanged.
    /// Throws 100000 "Expected fGainMax >= fGainMin" for integer encodings
    /// with an inverted range; 100016 on size overflow.
    void PutStream(dng_stream& stream, bool version2) const;

    /// Gamma exactly 1 and 32-bit float gains.
    bool FitsVersion1() const;

    /// Computes the digest (MD5 of the little-endian form written without
    /// forcing the second form) unless it is already known.
    void ComputeFingerprint() const;

    /// ComputeFingerprint, then the digest.
    const dng_fingerprint& GetFingerprint() const;

    /// Appends the tag name of the form that fits and the digest.
    void AddDigest(dng_md5_printer& printer) const;

    const dng_point& Points() const { return fPoints; }
    const dng_point_real64& Spacing() const { return fSpacing; }
    const dng_point_real64& Origin() const { return fOrigin; }
    uint32 NumTablePoints() const { return fNumTablePoints; }
    uint32 RowStep() const { return fRowStep; }
    uint32 ColStep() const { return fColStep; }
    uint32 SampleCount() const { return fSampleCount; }
    const real32* MapInputWeights() const { return fMapInputWeights; }
    uint32 DataType() const { return fDataType; }
    real32 Gamma() const { return fGamma; }
    real32 GainMin() const { return fGainMin; }
    real32 GainMax() const { return fGainMax; }

    /// The float gains, [row][column][entry]. Throws 100000 "fBuffer" when
    /// there are none. Writing through it is only allowed before the digest
    /// is taken.
    real32* Table();
    const real32* Table() const;

    /// Bytes of the float gains (sample count × 4).
    uint32 TableByteSize() const { return fSampleCount * 4; }

    /// Bytes of the gains in the second form's encoding. 100016 on overflow.
    uint32 EncodedDataSize() const;

    /// The encoded gain values exactly as read (integer and 16-bit float
    /// encodings; 16-bit values in host order), or null.
    const dng_memory_block* EncodedData() const { return fEncodedData.get(); }

private:
    dng_point fPoints;
    dng_point_real64 fSpacing;
    dng_point_real64 fOrigin;
    uint32 fNumTablePoints;
    uint32 fRowStep;
    uint32 fColStep;
    uint32 fSampleCount;
    real32 fMapInputWeights[5];
    std::unique_ptr<dng_memory_block> fBuffer;
    mutable dng_fingerprint fDigest;
    uint32 fDataType;
    real32 fGamma;
    real32 fGainMin;
    real32 fGainMax;
    std::unique_ptr<dng_memory_block> fEncodedData;
};

/// IEEE half precision of a float, rounding halves up in magnitude; too
/// large gives infinity, too small zero.
uint16 DNG_FloatToHalf_RoundHalfUp(real32 value);

/// The float of an IEEE half-precision value (subnormals included).
real32 DNG_HalfToFloat_Exact(uint16 half);
