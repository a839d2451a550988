// SPDX-License-Identifier: LicenseRef-Velvane
// Reconciling the legacy IPTC record with the XMP object.

#include "dng/dng_exceptions.h"
#include "dng/dng_iptc.h"
#include "dng/dng_memory.h"
#include "dng/dng_metadata.h"
#include "dng/dng_xmp.h"

namespace {

// IPTC allows urgencies 0 to 9 only.
constexpr uint32 kMaxIPTCUrgency = 9;

} // namespace

void dng_xmp::SyncWithIPTC(dng_iptc& iptc, uint32 options)
{
    // IPTC keeps dates as separate date and time datasets; XMP as one
    // ISO 8601 text, which is what both sides are compared in.
    auto syncDate = [&](const char* ns, const char* path, dng_date_time_info& dt) {
        dng_string s;
        if (dt.IsValid())
            s = dt.Encode_ISO_8601();
        if (SyncString(ns, path, s, options))
            dt.Decode_ISO_8601(s.Get());
    };

    SyncLocalizedText(kXMP_NS_DC, "title", iptc.fTitle, options);
    SyncString(kXMP_NS_Tessary, "Category", iptc.fCategory, options);

    {
        uint32 urgency = iptc.fUrgency < 0 ? 0xFFFFFFFF : static_cast<uint32>(iptc.fUrgency);
        Sync_uint32(kXMP_NS_Tessary, "Urgency", urgency, iptc.fUrgency < 0, options, 0);
        if (urgency <= kMaxIPTCUrgency)
            iptc.fUrgency = static_cast<int32>(urgency);
    }

    SyncStringList(kXMP_NS_Tessary, "SupplementalCategories", iptc.fSupplementalCategories, true, options);
    SyncStringList(kXMP_NS_Tessary, "Keywords", iptc.fKeywords, true, options);
    SyncString(kXMP_NS_Tessary, "Instructions", iptc.fInstructions, options);
    syncDate(kXMP_NS_Tessary, "DateCreated", iptc.fDateTimeCreated);
    syncDate(kXMP_NS_EXIF, "DateTimeDigitized", iptc.fDigitalCreationDateTime);
    SyncStringList(kXMP_NS_DC, "creator", iptc.fAuthors, false, options);
    SyncString(kXMP_NS_Tessary, "AuthorsPosition", iptc.fAuthorsPosition, options);
    SyncString(kXMP_NS_Tessary, "City", iptc.fCity, options);
    SyncString(kXMP_NS_Tessary, "State", iptc.fState, options);
    SyncString(kXMP_NS_Tessary, "Country", iptc.fCountry, options);
    SyncString(kXMP_NS_IPTCCore, "CountryCode", iptc.fCountryCode, options);
    SyncString(kXMP_NS_IPTCCore, "Location", iptc.fLocation, options);
    SyncString(kXMP_NS_Tessary, "TransmissionReference", iptc.fTransmissionReference, options);
    SyncString(kXMP_NS_Tessary, "Headline", iptc.fHeadline, options);
    SyncString(kXMP_NS_Tessary, "Credit", iptc.fCredit, options);
    SyncString(kXMP_NS_Tessary, "Source", iptc.fSource, options);
    SyncLocalizedText(kXMP_NS_DC, "rights", iptc.fCopyrightNotice, options);
    SyncLocalizedText(kXMP_NS_DC, "description", iptc.fDescription, options);
    SyncString(kXMP_NS_Tessary, "CaptionWriter", iptc.fCaptionWriter, options);
}

void dng_xmp::SyncIPTCWithDigest(dng_metadata& metadata)
{
    if (metadata.IPTCLength() == 0)
    {
        metadata.ClearIPTC();
        return;
    }

    dng_iptc iptc;
    iptc.Parse(metadata.IPTCData(), metadata.IPTCLength(), metadata.IPTCOffset());

    const dng_fingerprint wholeDigest = metadata.IPTCDigest(true);
    const dng_fingerprint unpaddedDigest = metadata.IPTCDigest(false);
    const dng_fingerprint storedDigest = GetIPTCDigest();

    // The block is what XMP last took in: XMP may have been edited since,
    // so merging the old IPTC values again would undo those edits.
    if (!storedDigest.IsNull())
    {
        if (storedDigest == wholeDigest)
            return;
        if (storedDigest == unpaddedDigest)
        {
            SetIPTCDigest(wholeDigest);
            return;
        }
    }

    SetIPTCDigest(wholeDigest);

    // Without a stored digest nothing says which side is newer, so XMP
    // keeps its values; a differing digest means another program edited
    // the IPTC after XMP last took it in.
    SyncWithIPTC(iptc, storedDigest.IsNull() ? syncXMPPreferred : syncOtherPreferred);

    // From here on XMP is the master; a later save rebuilds the block.
    metadata.ClearIPTC();
}

void dng_xmp::RebuildIPTCFromXMP(dng_metadata& metadata, dng_memory_allocator& allocator, bool padForTIFF)
{
    if (!HasMeta())
        return;

    dng_iptc iptc;
    SyncWithIPTC(iptc, syncXMPPreferred);
    if (iptc.IsEmpty())
        return;

    metadata.SetIPTC(iptc.Spool(allocator, padForTIFF));
}
