// A one-dimensional function sampled into real32 entries over [0, 1], for
// per-pixel lookups that must not call the function.

#pragma once

#include "dng/dng_types.h"
#include "dng/dng_utils.h"

#include <memory>

class dng_1d_function;
class dng_memory_allocator;
class dng_memory_block;

/// count + 1 samples at x = i / count plus one guard entry repeating the last
/// sample, so interpolation needs no upper bounds test. Filled once on one
/// thread, then read concurrently without locking.
class dng_1d_table : private dng_uncopyable
{
public:
    static constexpr uint32 kMinTableSize = 512;

    /// count must be a power of two of at least kMinTableSize. Throws 100000
    /// "count must be at least kMinTableSize" or "count must be power of 2".
    /// The table is empty until Initialize.
    explicit dng_1d_table(uint32 count = 4096);

    virtual ~dng_1d_table();

    /// Samples the function, every entry when subSample is false, otherwise
    /// adaptively (evaluating densely only where the function bends). Throws
    /// what the allocator throws; the previous samples are then kept.
    void Initialize(dng_memory_allocator& allocator, const dng_1d_function& function,
                    bool subSample = false);

    /// Linear interpolation at x in [0, 1] (callers clamp). Throws 100006
    /// "Index out of range." when x maps outside the sampled range.
    real32 Interpolate(real32 x) const;

    /// Fills a 65536-entry 16-bit table with entry j at x = j / 65535.
    /// Samples are expected in [0, 1]; nothing clamps.
    void Expand16(uint16* table16) const;

    /// The count + 2 entries, or null before Initialize.
    const real32* Table() const { return fTable; }

    uint32 Count() const { return fTableCount; }

private:
    void SubDivide(const dng_1d_function& function, uint32 lower, uint32 upper,
                   real32 tolerance);

    std::unique_ptr<dng_memory_block> fBuffer;
    real32* fTable = nullptr;
    uint32 fTableCount;
    real32 fTableCountReal;
};
