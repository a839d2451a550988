// Looks: hue/saturation/value adjustment maps shared as big tables so that
// settings, presets and profiles can refer to a look by fingerprint.

#pragma once

#include "dng/dng_big_table.h"
#include "dng/dng_hue_sat_map.h"

/// A look table. Content: the map, its encoding, the amount range, the
/// monochrome flag and the flags word; fAmount is not content. One thread
/// per object.
class dng_look_table : public dng_big_table
{
public:
    enum : uint32
    {
        kEncoding_Linear = 0,
        kEncoding_sRGB = 1
    };

    static constexpr uint32 kMaxHueDivisions = 360;
    static constexpr uint32 kMaxSatDivisions = 256;
    static constexpr uint32 kMaxValDivisions = 256;
    static constexpr uint32 kMaxTotalCells = 18432;

    /// Empty table in the process-wide look table cache.
    dng_look_table();
    dng_look_table(const dng_look_table& other);
    dng_look_table& operator=(const dng_look_table& other);
    ~dng_look_table() override;

    /// Not missing and the map is valid.
    bool IsValid() const override;

    bool GetStream(dng_stream& stream) override;
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return fFlags; }
    /// Stores the flags and recomputes the fingerprint.
    void SetFlags(uint32 flags) override;

    /// Sets the map (its cells shared) and encoding, keeps amounts and flags,
    /// and recomputes the monochrome flag and the fingerprint.
    void SetTable(const dng_hue_sat_map& map, uint32 encoding);

    /// Back to a default-constructed table.
    void Reset();

    const dng_hue_sat_map& Map() const { return fMap; }
    uint32 Encoding() const { return fEncoding; }
    real64 MinAmount() const { return fMinAmount; }
    real64 MaxAmount() const { return fMaxAmount; }
    bool IsMonochrome() const { return fMonochrome; }

    /// The amount range becomes content at the next SetTable.
    void SetAmountRange(real64 minAmount, real64 maxAmount)
    {
        fMinAmount = minAmount;
        fMaxAmount = maxAmount;
    }

    /// Strength at which the look is applied; not part of the content.
    real64 fAmount = 1.0;

private:
    friend class dng_look_table_cache;

    static bool ComputeMonochrome(const dng_hue_sat_map& map);

    dng_hue_sat_map fMap;
    uint32 fEncoding = kEncoding_Linear;
    real64 fMinAmount = 1.0;
    real64 fMaxAmount = 1.0;
    bool fMonochrome = false;
    uint32 fFlags = 0;
};

/// The look table kind's content cache.
class dng_look_table_cache : public dng_big_table_cache
{
public:
    dng_look_table_cache();
    ~dng_look_table_cache() override;

    void ClearAll(dng_lock_mutex& lock) override;

    /// The process-wide instance.
    static dng_look_table_cache& Get();

protected:
    void InsertContent(dng_lock_mutex& lock, const dng_big_table& table) override;
    void RemoveContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint) override;
    void ExtractContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint,
                        dng_big_table& table) override;

private:
    struct content
    {
        dng_hue_sat_map fMap;
        uint32 fEncoding;
        real64 fMinAmount;
        real64 fMaxAmount;
        bool fMonochrome;
        uint32 fFlags;
    };

    std::map<dng_fingerprint, content> fContent;
};
