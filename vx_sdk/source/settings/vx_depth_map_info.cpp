#include "vx_sdk/source/settings/vx_depth_map_info.h"

#include <algorithm>
#include <cstdio>

#include "dng/dng_exceptions.h"
#include "dng/dng_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/settings/vx_params_io.h"

namespace
{

struct table_keys
{
    const char* fTable;
    const char* fInputDigest;
    const char* fVersion;
    const char* fOldInputDigest;
};

const table_keys kKeys[vx_depth_map_info::kTableCount] = {
    {"BaseRawDepthTable", "BaseRawDepthInputDigest", "BaseRawDepthVersion", "BaseRawDepthCacheKey"},
    {"BaseLayeredDepthTable", "BaseLayeredDepthInputDigest", "BaseLayeredDepthVersion",
     "BaseLayeredDepthCacheKey"},
    {"BaseHighlightGuideTable", "BaseHighlightGuideInputDigest", "BaseHighlightGuideVersion",
     "BaseHighlightGuideCacheKey"}};

// Settings keys are read and written in this order.
const uint32 kKeyOrder[3] = {vx_depth_map_info::kRawDepth, vx_depth_map_info::kHighlightGuide,
                             vx_depth_map_info::kLayeredDepth};

// The plane count each table needs belongs to the lens-blur area.
void ValidateDepthMapInputTable(const vx_depth_map_info::depth_table& t)
{
    if (t.fTable.IsValid())
        ThrowNotYetImplemented("ValidateDepthMapInputTable: lens-blur plane counts");
}

} // namespace

void vx_big_table_digest_set::Add(const dng_fingerprint& print, uint32 kind)
{
    if (print.IsNull() || !fKinds.emplace(print, kind).second)
        return;
    fDigests.push_back(print);
    if (kind <= kDigestKindFilterImages && kind != kDigestKindLookTable &&
        kind != kDigestKindRGBTable)
        fImageTables.insert(print);
}

bool vx_big_table_digest_set::Contains(const dng_fingerprint& print) const
{
    return fKinds.count(print) != 0;
}

int64 vx_big_table_digest_set::Kind(const dng_fingerprint& print) const
{
    const auto it = fKinds.find(print);
    return it == fKinds.end() ? -1 : (int64)it->second;
}

bool vx_big_table_digest_set::IsImageTable(const dng_fingerprint& print) const
{
    return fImageTables.count(print) != 0;
}

bool vx_depth_map_info::operator==(const vx_depth_map_info& o) const
{
    if (fKind != o.fKind)
        return false;
    for (uint32 i = 0; i < kTableCount; ++i)
    {
        const depth_table& a = fTables[i];
        const depth_table& b = o.fTables[i];
        if (a.fTable.Fingerprint() != b.fTable.Fingerprint() ||
            a.fTable.IsMissing() != b.fTable.IsMissing() || a.fInputDigest != b.fInputDigest ||
            a.fVersion != b.fVersion)
            return false;
    }
    return true;
}

void vx_depth_map_info::SetTableImageFrom(uint32 table, const dng_image& source,
                                          const dng_fingerprint& inputDigest, uint32 version)
{
    SetTableImage(table, std::unique_ptr<dng_image>(source.Clone()), inputDigest, version);
}

void vx_depth_map_info::SetTableImage(uint32 table, std::unique_ptr<dng_image> image,
                                      const dng_fingerprint& inputDigest, uint32 version)
{
    depth_table& t = fTables[table];
    if (image)
    {
        t.fTable.SetImage(std::move(image));
        t.fRememberedDigest.Clear();
        t.fInputDigest = inputDigest;
        t.fVersion = std::max(version, t.fVersion);
    }
    else
    {
        t.fTable.Reset();
        t.fRememberedDigest.Clear();
        t.fInputDigest.Clear();
        t.fVersion = 0;
    }
}

bool vx_depth_map_info::ReadTables(const vx_params_reader& reader, bool legacy)
{
    for (uint32 i : kKeyOrder)
    {
        depth_table& t = fTables[i];
        const table_keys& k = kKeys[i];
        reader.Get_bigTable(k.fTable, t.fTable);
        dng_fingerprint digest;
        reader.GetFingerprint(legacy ? k.fOldInputDigest : k.fInputDigest, digest);
        t.fInputDigest = digest;
        uint32 version = 0;
        if (!legacy)
            reader.Get_uint32(k.fVersion, version);
        t.fVersion = version;
        if (!t.fTable.IsValid() || t.fInputDigest.IsNull() || t.fTable.IsMissing())
        {
            t.fTable.SetMissing(true);
            dng_fingerprint named;
            if (reader.GetFingerprint(k.fTable, named) && !named.IsNull())
                t.fRememberedDigest = named;
        }
    }
    for (const auto& t : fTables)
        ValidateDepthMapInputTable(t);
    return true;
}

bool vx_depth_map_info::ReadFromSettings(const vx_params_reader& reader)
{
    uint32 kind = 0;
    if (!reader.Get_uint32("DepthSource", kind) || (kind != 1 && kind != 2))
        return false;
    fKind = kind;
    return ReadTables(reader, false);
}

bool vx_depth_map_info::ReadLegacyFromSettings(const vx_params_reader& reader)
{
    uint32 kind = 0;
    if (!reader.Get_uint32("DepthSource", kind) || (kind != 1 && kind != 2))
        return false;
    fKind = kind;
    return ReadTables(reader, true);
}

bool vx_depth_map_info::ReadFromStructure(vx_structured_reader& reader)
{
    uint32 kind = 0;
    if (reader.ReadUnsigned("DepthSource", kind) && kind <= 2)
        fKind = kind;
    if (fKind == 0)
        return false;
    bool any = false;
    for (uint32 i : kKeyOrder)
    {
        depth_table& t = fTables[i];
        const table_keys& k = kKeys[i];
        reader.ReadBigTable(k.fTable, t.fTable);
        dng_string text;
        t.fInputDigest = reader.ReadString(k.fInputDigest, text) ? dng_xmp::DecodeFingerprint(text)
                                                                 : dng_fingerprint();
        uint32 version = 0;
        reader.ReadUnsigned(k.fVersion, version);
        t.fVersion = version;
        if (!t.IsPresent())
        {
            t.fTable.SetMissing(true);
            dng_fingerprint named;
            if (reader.ReadString(k.fTable, text))
                named = dng_xmp::DecodeFingerprint(text);
            if (!named.IsNull())
                t.fRememberedDigest = named;
        }
        ValidateDepthMapInputTable(t);
        any = any || t.IsPresent();
    }
    return any;
}

bool vx_depth_map_info::WriteToSettings(vx_params_writer& writer) const
{
    if (fKind == 0)
        return false;
    writer.Set_uint32("DepthSource", fKind);
    for (uint32 i : kKeyOrder)
    {
        const depth_table& t = fTables[i];
        if (!t.IsPresent())
            continue;
        auto* xmpWriter = dynamic_cast<vx_xmp_params_writer*>(&writer);
        if (!xmpWriter)
            ThrowNotYetImplemented(
                "WriteToSettings: depth tables through a non-XMP settings writer");
        xmpWriter->Set_bigTable(kKeys[i].fTable, t.fTable);
        writer.SetFingerprint(kKeys[i].fInputDigest, t.fInputDigest);
        writer.Set_uint32(kKeys[i].fVersion, t.fVersion);
    }
    return true;
}

bool vx_depth_map_info::WriteToStructure(vx_structured_writer& writer) const
{
    if (fKind == 0)
        return false;
    writer.WriteUnsigned("DepthSource", fKind);
    for (uint32 i : kKeyOrder)
    {
        const depth_table& t = fTables[i];
        if (!t.IsPresent())
            continue;
        writer.WriteBigTable(kKeys[i].fTable, t.fTable);
        writer.WriteString(kKeys[i].fInputDigest, dng_xmp::EncodeFingerprint(t.fInputDigest));
        writer.WriteUnsigned(kKeys[i].fVersion, t.fVersion);
    }
    return true;
}

void vx_depth_map_info::AddTableToCacheRequest(uint32 table, dng_stream& stream) const
{
    const depth_table& t = fTables[table];
    if (!t.fTable.IsValid())
        return;
    stream.Put(t.fTable.Fingerprint().data, 16);
    stream.Put(t.fInputDigest.data, 16);
    stream.Put_uint32(t.fVersion);
}

void vx_depth_map_info::AddToCacheRequest(dng_stream& stream) const
{
    stream.Put_uint32(fKind);
    for (uint32 i = 0; i < kTableCount; ++i)
        AddTableToCacheRequest(i, stream);
}

void vx_depth_map_info::CollectDigests(vx_big_table_digest_set& set) const
{
    for (const auto& t : fTables)
    {
        if (t.IsPresent())
            set.Add(t.fTable.Fingerprint(), kDigestKindDepthMap);
        else if (!t.fRememberedDigest.IsNull())
            set.Add(t.fRememberedDigest, kDigestKindDepthMap);
    }
}
