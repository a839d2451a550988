// RGB-to-RGB tables (three 1-D curves or a 3-D lattice) shared as big tables.

#pragma once

#include "dng/dng_1d_function.h"
#include "dng/dng_big_table.h"
#include "dng/dng_ref_counted_block.h"

/// An RGB table. Samples are four uint16 per lattice point (red, green,
/// blue, 0; 0..65535 for 0..1); in 3-D the sample for red i, green j, blue k
/// is number (i·d + j)·d + k. The primaries, gamma, gamut processing and
/// amount range are plain members set before Set, which derives the
/// monochrome flag and the fingerprint. One thread per object.
class dng_rgb_table : public dng_big_table
{
public:
    enum : uint32
    {
        kDimensions_None = 0,
        kDimensions_1D = 1,
        kDimensions_3D = 3
    };

    enum : uint32
    {
        kPrimaries_sRGB = 0,
        kPrimaries_Ovexa1998 = 1,
        kPrimaries_ProPhoto = 2,
        kPrimaries_P3 = 3,
        kPrimaries_Rec2020 = 4,
        kPrimaries_Count
    };

    enum : uint32
    {
        kGamma_Linear = 0,
        kGamma_sRGB = 1,
        kGamma_1_8 = 2,
        kGamma_2_2 = 3,
        kGamma_Rec709 = 4,
        kGamma_Count
    };

    enum : uint32
    {
        kGamutProcessing_Clip = 0,
        kGamutProcessing_Extend = 1,
        kGamutProcessing_Count
    };

    static constexpr uint32 kMaxDivisions1D = 4096;
    static constexpr uint32 kMaxDivisions3D = 130;
    /// Largest 3-D lattice a stored form may carry.
    static constexpr uint32 kMaxDivisions3D_InBinary = 32;

    /// Empty table in the process-wide RGB table cache.
    dng_rgb_table();
    dng_rgb_table(const dng_rgb_table& other);
    dng_rgb_table& operator=(const dng_rgb_table& other);
    ~dng_rgb_table() override;

    /// Not missing, has dimensions, and not a zero-strength table under
    /// the ProPhoto/extended-gamut combination.
    bool IsValid() const override;

    bool GetStream(dng_stream& stream) override;
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return fFlags; }
    /// Stores the flags and recomputes the fingerprint.
    void SetFlags(uint32 flags) override;

    /// Sets the lattice (shared, never changed in place). Throws 100000
    /// "Bad 3D divisions" (3-D: 2..130), "Bad 3D sample count", "Bad 1D
    /// divisions" (1-D: 2..4096), "Bad 1D sample count" or "Bad dimensions";
    /// the table is then unchanged.
    void Set(uint32 dimensions, uint32 divisions, const dng_ref_counted_block& samples);

    /// Back to a default-constructed table.
    void Reset();

    /// Setters that take effect at once: each recomputes the monochrome
    /// flag and the fingerprint.
    void SetPrimaries(uint32 primaries);
    void SetGamma(uint32 gamma);
    void SetGamutProcessing(uint32 gamutProcessing);

    uint32 Dimensions() const { return fDimensions; }
    uint32 Divisions() const { return fDivisions; }
    const dng_ref_counted_block& Samples() const { return fSamples; }
    const uint16* SampleData() const { return static_cast<const uint16*>(fSamples.Buffer()); }
    bool IsMonochrome() const { return fMonochrome; }

    /// Nominal (identity) sample values of `divisions` lattice points,
    /// written to `nominal` (at least `divisions` entries, at most 4096).
    static void ComputeNominal(uint32 divisions, uint16* nominal);

    uint32 fPrimaries = kPrimaries_sRGB;
    uint32 fGamma = kGamma_sRGB;
    uint32 fGamutProcessing = kGamutProcessing_Clip;
    real64 fMinAmount = 0.0;
    real64 fMaxAmount = 2.0;
    /// Strength at which the table is applied; not part of the content.
    real64 fAmount = 1.0;

private:
    friend class dng_rgb_table_cache;

    void ComputeMonochrome();

    uint32 fDimensions = kDimensions_None;
    uint32 fDivisions = 0;
    dng_ref_counted_block fSamples;
    bool fMonochrome = false;
    uint32 fFlags = 0;
};

/// The RGB table kind's content cache.
class dng_rgb_table_cache : public dng_big_table_cache
{
public:
    dng_rgb_table_cache();
    ~dng_rgb_table_cache() override;

    void ClearAll(dng_lock_mutex& lock) override;

    /// The process-wide instance.
    static dng_rgb_table_cache& Get();

protected:
    void InsertContent(dng_lock_mutex& lock, const dng_big_table& table) override;
    void RemoveContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint) override;
    void ExtractContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint,
                        dng_big_table& table) override;

private:
    struct content
    {
        uint32 fDimensions;
        uint32 fDivisions;
        dng_ref_counted_block fSamples;
        uint32 fPrimaries;
        uint32 fGamma;
        uint32 fGamutProcessing;
        real64 fMinAmount;
        real64 fMaxAmount;
        bool fMonochrome;
        uint32 fFlags;
    };

    std::map<dng_fingerprint, content> fContent;
};

/// One channel (0 red, 1 green, 2 blue) of a 1-D table, blended with the
/// identity by the table's amount. Keeps a copy of the table.
class dng_rgb_to_rgb_1d_function : public dng_1d_function
{
public:
    /// Throws 100000 unless the table is 1-D and the channel below 3.
    dng_rgb_to_rgb_1d_function(const dng_rgb_table& table, uint32 channel);

    /// Linear interpolation between lattice points; outside 0..1 it extends
    /// the first or last segment.
    real64 Evaluate(real64 x) const override;

private:
    dng_rgb_table fTable;
    uint32 fChannel;
};
