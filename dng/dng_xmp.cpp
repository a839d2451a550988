// SPDX-License-Identifier: LicenseRef-Velvane

#include "dng/dng_xmp.h"

#include "dng/dng_text_scanner_pvt.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_string_list.h"
#include "dng/dng_utils.h"

namespace {

// Integer, rational and decimal texts are built in buffers of this size and
// cut at its end, dotted versions in the smaller one.
constexpr std::size_t kNumberTextSize = 64;
constexpr std::size_t kVersionTextSize = 32;

const char* const kNS_DCTerms = XMP_NS_DCTERMS;


bool ScanUns(const char* s, uint32& value)
{
    dng_text_scanner scanner(s);
    return scanner.Uns(value);
}

// "%.*f" without the locale's decimal point; cut like a buffer of `size`.
std::string FormatFixed(real64 x, uint32 places, std::size_t size = kNumberTextSize)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed,
                                            static_cast<int>(places > 60 ? 60 : places));
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string();
    if (text.size() > size - 1)
        text.resize(size - 1);
    return text;
}

// Drops trailing fractional zeros, then a bare decimal point.
void TrimDecimal(std::string& text)
{
    if (text.find('.') == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

std::string FormatUns(uint32 x)
{
    char buffer[kNumberTextSize];
    std::snprintf(buffer, sizeof(buffer), "%u", static_cast<unsigned>(x));
    return buffer;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool GPSReference(char c, char& upper)
{
    upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper == 'N' || upper == 'S' || upper == 'E' || upper == 'W';
}

bool CollectPath(const char* /*ns*/, const char* path, void* data)
{
    static_cast<std::vector<std::string>*>(data)->emplace_back(path);
    return true;
}

std::vector<std::string> ChildPaths(const dng_xmp& xmp, const char* ns)
{
    std::vector<std::string> paths;
    xmp.IteratePaths(&CollectPath, &paths, ns, nullptr, true);
    return paths;
}

} // namespace

// ---------------------------------------------------------------------------

dng_xmp::dng_xmp(dng_memory_allocator& allocator)
    : fMemoryAllocator(allocator)
    , fToolkitAdapter(std::make_unique<dng_xmp_sdk>())
{
}

dng_xmp::dng_xmp(const dng_xmp& xmp)
    : fMemoryAllocator(xmp.fMemoryAllocator)
    , fToolkitAdapter(std::make_unique<dng_xmp_sdk>(*xmp.fToolkitAdapter))
{
}

dng_xmp::~dng_xmp() = default;

dng_xmp* dng_xmp::Clone() const
{
    return new dng_xmp(*this);
}

// ---- Packets.

void dng_xmp::Parse(dng_host& host, const void* buffer, uint32 count)
{
    fToolkitAdapter->Parse(host, static_cast<const char*>(buffer), count);
}

dng_memory_block* dng_xmp::Serialize(bool asPacket, uint32 targetBytes, uint32 padBytes, bool forJPEG,
                                     bool compact) const
{
    return fToolkitAdapter->Serialize(fMemoryAllocator, asPacket, targetBytes, padBytes, forJPEG, compact);
}

void dng_xmp::PackageForJPEG(std::unique_ptr<dng_memory_block>& stdBlock,
                             std::unique_ptr<dng_memory_block>& extBlock, dng_string& extDigest) const
{
    fToolkitAdapter->PackageForJPEG(fMemoryAllocator, stdBlock, extBlock, extDigest);
}

void dng_xmp::MergeFromJPEG(const dng_xmp& xmp)
{
    fToolkitAdapter->MergeFromJPEG(xmp.fToolkitAdapter.get());
}

bool dng_xmp::HasMeta() const
{
    return fToolkitAdapter->HasMeta();
}

SXMPMeta& dng_xmp::GetPrivateMeta()
{
    return fToolkitAdapter->GetPrivateMeta();
}

// ---- Properties.

bool dng_xmp::Exists(const char* ns, const char* path) const
{
    return fToolkitAdapter->Exists(ns, path);
}

void dng_xmp::Remove(const char* ns, const char* path)
{
    fToolkitAdapter->Remove(ns, path);
}

bool dng_xmp::HasNameSpace(const char* ns) const
{
    return fToolkitAdapter->HasNameSpace(ns);
}

void dng_xmp::RemoveProperties(const char* ns)
{
    fToolkitAdapter->RemoveProperties(ns);
}

bool dng_xmp::IteratePaths(dng_xmp_iterate_paths_callback callback, void* callbackData, const char* ns,
                           const char* path, bool immediateChildrenOnly) const
{
    return fToolkitAdapter->IteratePaths(callback, callbackData, ns, path, immediateChildrenOnly);
}

void dng_xmp::RemoveEmptyProperties(const char* ns)
{
    // The walk holds the object's read lock, so removal waits until it ends.
    for (const std::string& path : ChildPaths(*this, ns))
    {
        if (path.empty())
            continue;
        if (fToolkitAdapter->IsEmptyString(ns, path.c_str()) || fToolkitAdapter->IsEmptyArray(ns, path.c_str()))
            Remove(ns, path.c_str());
    }
}

void dng_xmp::CopyPropertyFrom(const dng_xmp& source, const char* ns, const char* path, const char* destNS,
                               const char* destPath)
{
    if (source.Exists(ns, path))
        fToolkitAdapter->DuplicateSubtree(*source.fToolkitAdapter, ns, path, destNS, destPath);
}

void dng_xmp::MergeNamespaceFrom(const dng_xmp& source, const char* ns)
{
    for (const std::string& path : ChildPaths(source, ns))
    {
        if (!path.empty() && !Exists(ns, path.c_str()) && source.Exists(ns, path.c_str()))
            CopyPropertyFrom(source, ns, path.c_str());
    }
}

void dng_xmp::Set(const char* ns, const char* path, const char* text)
{
    fToolkitAdapter->Set(ns, path, text);
}

void dng_xmp::SetString(const char* ns, const char* path, const dng_string& s)
{
    fToolkitAdapter->SetString(ns, path, s);
}

bool dng_xmp::GetString(const char* ns, const char* path, dng_string& s) const
{
    return fToolkitAdapter->GetString(ns, path, s);
}

bool dng_xmp::GetStringList(const char* ns, const char* path, dng_string_list& list,
                            dng_abort_sniffer* sniffer) const
{
    return fToolkitAdapter->GetStringList(ns, path, list, sniffer);
}

void dng_xmp::SetStringList(const char* ns, const char* path, const dng_string_list& list, bool isBag)
{
    fToolkitAdapter->SetStringList(ns, path, list, isBag);
}

void dng_xmp::SetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                             const dng_string& s)
{
    dng_string normalized(s);
    normalized.SetLineEndings('\n');
    normalized.RemoveControlChars();
    fToolkitAdapter->SetStructField(ns, structName, fieldNS, fieldName, normalized.Get());
}

void dng_xmp::SetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                             const char* text)
{
    fToolkitAdapter->SetStructField(ns, structName, fieldNS, fieldName, text);
}

bool dng_xmp::GetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                             dng_string& s) const
{
    return fToolkitAdapter->GetStructField(ns, structName, fieldNS, fieldName, s);
}

void dng_xmp::SetLocalizedText(const char* ns, const char* path, const dng_string& s)
{
    fToolkitAdapter->SetLocalizedText(ns, path, s);
}

bool dng_xmp::GetLocalizedText(const char* ns, const char* path, dng_string& s) const
{
    return fToolkitAdapter->GetLocalizedText(ns, path, s);
}

void dng_xmp::SetLocalString(const char* ns, const char* path, const dng_local_string& s)
{
    fToolkitAdapter->SetLocalString(ns, path, s);
}

bool dng_xmp::GetLocalString(const char* ns, const char* path, dng_local_string& s) const
{
    return fToolkitAdapter->GetLocalString(ns, path, s);
}

void dng_xmp::ComposeArrayItemPath(const char* ns, const char* arrayName, int32 itemNumber, dng_string& s) const
{
    fToolkitAdapter->ComposeArrayItemPath(ns, arrayName, itemNumber, s);
}

void dng_xmp::ComposeStructFieldPath(const char* ns, const char* structName, const char* fieldNS,
                                     const char* fieldName, dng_string& s) const
{
    fToolkitAdapter->ComposeStructFieldPath(ns, structName, fieldNS, fieldName, s);
}

int32 dng_xmp::CountArrayItems(const char* ns, const char* path) const
{
    return fToolkitAdapter->CountArrayItems(ns, path);
}

void dng_xmp::AppendArrayItem(const char* ns, const char* arrayName, const char* itemValue, bool isBag,
                              bool propIsStruct)
{
    fToolkitAdapter->AppendArrayItem(ns, arrayName, itemValue, isBag, propIsStruct);
}

// ---- Typed values.

bool dng_xmp::GetBoolean(const char* ns, const char* path, bool& x) const
{
    dng_string s;
    if (!GetString(ns, path, s))
        return false;
    if (s.StartsWith("True", false))
    {
        x = true;
        return true;
    }
    if (s.StartsWith("False", false))
    {
        x = false;
        return true;
    }
    return false;
}

void dng_xmp::SetBoolean(const char* ns, const char* path, bool x)
{
    Set(ns, path, x ? "True" : "False");
}

bool dng_xmp::Get_int32(const char* ns, const char* path, int32& x) const
{
    dng_string s;
    if (!GetString(ns, path, s))
        return false;
    dng_text_scanner scanner(s.Get());
    return scanner.Int(x);
}

void dng_xmp::Set_int32(const char* ns, const char* path, int32 x, bool usePlus)
{
    char buffer[kNumberTextSize];
    std::snprintf(buffer, sizeof(buffer), (usePlus && x > 0) ? "+%d" : "%d", static_cast<int>(x));
    Set(ns, path, buffer);
}

bool dng_xmp::Get_uint32(const char* ns, const char* path, uint32& x) const
{
    dng_string s;
    return GetString(ns, path, s) && ScanUns(s.Get(), x);
}

void dng_xmp::Set_uint32(const char* ns, const char* path, uint32 x)
{
    Set(ns, path, FormatUns(x).c_str());
}

bool dng_xmp::Get_real64(const char* ns, const char* path, real64& x) const
{
    dng_string s;
    if (!GetString(ns, path, s))
        return false;
    dng_text_scanner scanner(s.Get());
    return scanner.Real(x);
}

void dng_xmp::Set_real64(const char* ns, const char* path, real64 x, uint32 places, bool trim, bool usePlus)
{
    const bool plus = usePlus && x > 0.0;
    std::string text(plus ? 1 : 0, '+');
    text.append(FormatFixed(x, places, plus ? kNumberTextSize - 1 : kNumberTextSize));
    if (trim && places > 0)
        TrimDecimal(text);
    Set(ns, path, text.c_str());
}

bool dng_xmp::Get_urational(const char* ns, const char* path, dng_urational& r) const
{
    dng_string s;
    if (!GetString(ns, path, s))
        return false;
    dng_text_scanner scanner(s.Get());
    uint32 n = 0;
    uint32 d = 0;
    if (!scanner.Uns(n) || !scanner.Literal('/') || !scanner.Uns(d) || d == 0)
        return false;
    r = dng_urational(n, d);
    return true;
}

void dng_xmp::Set_urational(const char* ns, const char* path, const dng_urational& r)
{
    char buffer[kNumberTextSize];
    std::snprintf(buffer, sizeof(buffer), "%u/%u", static_cast<unsigned>(r.n), static_cast<unsigned>(r.d));
    Set(ns, path, buffer);
}

bool dng_xmp::Get_srational(const char* ns, const char* path, dng_srational& r) const
{
    dng_string s;
    if (!GetString(ns, path, s))
        return false;
    dng_text_scanner scanner(s.Get());
    int32 n = 0;
    int32 d = 0;
    if (!scanner.Int(n) || !scanner.Literal('/') || !scanner.Int(d) || d == 0)
        return false;
    r = dng_srational(n, d);
    return true;
}

void dng_xmp::Set_srational(const char* ns, const char* path, const dng_srational& r)
{
    char buffer[kNumberTextSize];
    std::snprintf(buffer, sizeof(buffer), "%d/%d", static_cast<int>(r.n), static_cast<int>(r.d));
    Set(ns, path, buffer);
}

bool dng_xmp::GetFingerprint(const char* ns, const char* path, dng_fingerprint& print) const
{
    dng_string s;
    if (!GetString(ns, path, s))
        return false;
    const dng_fingerprint decoded = DecodeFingerprint(s);
    if (decoded.IsNull())
        return false;
    print = decoded;
    return true;
}

void dng_xmp::SetFingerprint(const char* ns, const char* path, const dng_fingerprint& print, bool allowNull)
{
    const dng_string text = EncodeFingerprint(print, allowNull);
    if (text.IsEmpty())
        Remove(ns, path);
    else
        Set(ns, path, text.Get());
}

void dng_xmp::SetDottedVersion(const char* ns, const char* path, uint32 version)
{
    const unsigned b3 = (version >> 24) & 0xFF;
    const unsigned b2 = (version >> 16) & 0xFF;
    const unsigned b1 = (version >> 8) & 0xFF;
    const unsigned b0 = version & 0xFF;
    char buffer[kVersionTextSize];
    if (b0 != 0)
        std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", b3, b2, b1, b0);
    else if (b1 != 0)
        std::snprintf(buffer, sizeof(buffer), "%u.%u.%u", b3, b2, b1);
    else
        std::snprintf(buffer, sizeof(buffer), "%u.%u", b3, b2);
    Set(ns, path, buffer);
}

dng_string dng_xmp::EncodeFingerprint(const dng_fingerprint& print, bool allowNull)
{
    if (print.IsNull() && !allowNull)
        return dng_string();
    return print.ToHexString();
}

dng_fingerprint dng_xmp::DecodeFingerprint(const dng_string& s)
{
    dng_fingerprint print;
    if (s.Length() != 2 * dng_fingerprint::kDNGFingerprintSize)
        return print;
    const char* text = s.Get();
    for (uint32 j = 0; j < dng_fingerprint::kDNGFingerprintSize; ++j)
    {
        const int high = HexValue(text[2 * j]);
        const int low = HexValue(text[2 * j + 1]);
        if (high < 0 || low < 0)
            break;
        print.data[j] = static_cast<uint8>(high * 16 + low);
    }
    return print;
}

// ---- Image properties.

void dng_xmp::ClearOrientation()
{
    Remove(kXMP_NS_TIFF, "Orientation");
}

bool dng_xmp::HasOrientation() const
{
    uint32 code = 0;
    return Get_uint32(kXMP_NS_TIFF, "Orientation", code) && code >= 1 && code <= 8;
}

dng_orientation dng_xmp::GetOrientation() const
{
    uint32 code = 0;
    if (Get_uint32(kXMP_NS_TIFF, "Orientation", code) && code >= 1 && code <= 8)
        return dng_orientation::FromTIFF(code);
    return dng_orientation();
}

void dng_xmp::SetOrientation(const dng_orientation& orientation)
{
    Set_uint32(kXMP_NS_TIFF, "Orientation", orientation.ToTIFF());
}

void dng_xmp::ClearImageInfo()
{
    Remove(kXMP_NS_TIFF, "ImageWidth");
    Remove(kXMP_NS_TIFF, "ImageLength");
    Remove(kXMP_NS_EXIF, "PixelXDimension");
    Remove(kXMP_NS_EXIF, "PixelYDimension");
    Remove(kXMP_NS_TIFF, "BitsPerSample");
    Remove(kXMP_NS_TIFF, "Compression");
    Remove(kXMP_NS_TIFF, "PhotometricInterpretation");
    Remove(kXMP_NS_TIFF, "SamplesPerPixel");
    Remove(kXMP_NS_TIFF, "PlanarConfiguration");
    Remove(kXMP_NS_TIFF, "XResolution");
    Remove(kXMP_NS_TIFF, "YResolution");
    Remove(kXMP_NS_TIFF, "ResolutionUnit");
    Remove(kXMP_NS_Tessary, "ColorMode");
    Remove(kXMP_NS_Tessary, "ICCProfile");
}

void dng_xmp::SetImageSize(const dng_point& size)
{
    Set_uint32(kXMP_NS_TIFF, "ImageWidth", static_cast<uint32>(size.h));
    Set_uint32(kXMP_NS_TIFF, "ImageLength", static_cast<uint32>(size.v));
    Set_uint32(kXMP_NS_EXIF, "PixelXDimension", static_cast<uint32>(size.h));
    Set_uint32(kXMP_NS_EXIF, "PixelYDimension", static_cast<uint32>(size.v));
}

void dng_xmp::SetSampleInfo(uint32 samplesPerPixel, uint32 bitsPerSample)
{
    Set_uint32(kXMP_NS_TIFF, "SamplesPerPixel", samplesPerPixel);
    dng_string_list list;
    const dng_string bits(FormatUns(bitsPerSample).c_str());
    for (uint32 j = 0; j < samplesPerPixel; ++j)
        list.Insert(list.Count(), bits);
    SetStringList(kXMP_NS_TIFF, "BitsPerSample", list, false);
}

void dng_xmp::SetPhotometricInterpretation(uint32 pi)
{
    Set_uint32(kXMP_NS_TIFF, "PhotometricInterpretation", pi);
}

void dng_xmp::SetResolution(const dng_resolution& resolution)
{
    Set_urational(kXMP_NS_TIFF, "XResolution", resolution.fXResolution);
    Set_urational(kXMP_NS_TIFF, "YResolution", resolution.fYResolution);
    Set_uint32(kXMP_NS_TIFF, "ResolutionUnit", resolution.fResolutionUnit);
}

void dng_xmp::UpdateDateTime(const dng_date_time_info& dt)
{
    SetString(kXMP_NS_TIFF, "DateTime", dt.Encode_ISO_8601());
}

void dng_xmp::UpdateMetadataDate(const dng_date_time_info& dt)
{
    SetString(kXMP_NS_XMP, "MetadataDate", dt.Encode_ISO_8601());
}

// ---- Digest, provenance and document operations.

dng_fingerprint dng_xmp::GetIPTCDigest() const
{
    dng_fingerprint digest;
    if (GetFingerprint(kXMP_NS_Tessary, "LegacyIPTCDigest", digest))
        return digest;
    return dng_fingerprint();
}

void dng_xmp::SetIPTCDigest(const dng_fingerprint& digest)
{
    SetFingerprint(kXMP_NS_Tessary, "LegacyIPTCDigest", digest, false);
}

void dng_xmp::ClearIPTCDigest()
{
    Remove(kXMP_NS_Tessary, "LegacyIPTCDigest");
}

dng_string dng_xmp::GetProvenance() const
{
    dng_string s;
    if (!GetString(kNS_DCTerms, "provenance", s))
        s.Clear();
    return s;
}

void dng_xmp::SetProvenance(const char* provenance)
{
    if (provenance != nullptr && provenance[0] != 0)
        Set(kNS_DCTerms, "provenance", provenance);
    else if (Exists(kNS_DCTerms, "provenance"))
        Remove(kNS_DCTerms, "provenance");
}

void dng_xmp::DocOpsOpenXMP(const char* srcMIME)
{
    fToolkitAdapter->DocOpsOpenXMP(srcMIME);
}

void dng_xmp::DocOpsPrepareForSave(const char* srcMIME, const char* dstMIME, bool newPath)
{
    fToolkitAdapter->DocOpsPrepareForSave(srcMIME, dstMIME, newPath);
}

void dng_xmp::DocOpsUpdateMetadata(const char* srcMIME)
{
    fToolkitAdapter->DocOpsUpdateMetadata(srcMIME);
}

// ---- Synchronisation primitives.

bool dng_xmp::SyncString(const char* ns, const char* path, dng_string& s, uint32 options)
{
    const bool isDefault = s.IsEmpty();

    if (options & syncXMPIgnored)
    {
        if (options & syncKeepEmpty)
            SetString(ns, path, s);
        else if ((options & syncRemoveXMP) || isDefault)
            Remove(ns, path);
        else
            SetString(ns, path, s);
        return false;
    }

    if ((options & syncOtherPreferred) && !isDefault)
    {
        if (options & syncRemoveXMP)
            Remove(ns, path);
        else
            SetString(ns, path, s);
        return false;
    }

    if ((options & syncXMPPreferred) || isDefault)
    {
        if (GetString(ns, path, s))
        {
            if (options & syncRemoveXMP)
                Remove(ns, path);
            return true;
        }
    }

    if (options & syncRemoveXMP)
        Remove(ns, path);
    else if (!isDefault || (options & syncKeepEmpty))
        SetString(ns, path, s);
    return false;
}

void dng_xmp::Sync_uint32(const char* ns, const char* path, uint32& x, bool isDefault, uint32 options,
                          uint32 fallback)
{
    if (options & syncXMPIgnored)
    {
        if (isDefault && (options & syncKeepEmpty))
            Set(ns, path, "");
        else if ((options & syncRemoveXMP) || isDefault)
            Remove(ns, path);
        else
            Set_uint32(ns, path, x);
        return;
    }

    if ((options & syncOtherPreferred) && !isDefault)
    {
        if (options & syncRemoveXMP)
            Remove(ns, path);
        else
            Set_uint32(ns, path, x);
        return;
    }

    if (((options & syncXMPPreferred) || isDefault) && Exists(ns, path))
    {
        if (!Get_uint32(ns, path, x))
            x = fallback;
        if (options & syncRemoveXMP)
            Remove(ns, path);
        return;
    }

    if (options & syncRemoveXMP)
        Remove(ns, path);
    else if (!isDefault)
        Set_uint32(ns, path, x);
    else if (options & syncKeepEmpty)
        Set(ns, path, "");
}

void dng_xmp::Sync_urational(const char* ns, const char* path, dng_urational& r, uint32 options)
{
    const bool isDefault = r.NotValid();

    if (options & syncXMPIgnored)
    {
        if (isDefault && (options & syncKeepEmpty))
            Set(ns, path, "");
        else if ((options & syncRemoveXMP) || isDefault)
            Remove(ns, path);
        else
            Set_urational(ns, path, r);
        return;
    }

    if ((options & syncOtherPreferred) && !isDefault)
    {
        if (options & syncRemoveXMP)
            Remove(ns, path);
        else
            Set_urational(ns, path, r);
        return;
    }

    if (((options & syncXMPPreferred) || isDefault) && Exists(ns, path))
    {
        if (!Get_urational(ns, path, r))
            r.Clear();
        if (options & syncRemoveXMP)
            Remove(ns, path);
        return;
    }

    if (options & syncRemoveXMP)
        Remove(ns, path);
    else if (!isDefault)
        Set_urational(ns, path, r);
    else if (options & syncKeepEmpty)
        Set(ns, path, "");
}

void dng_xmp::Sync_srational(const char* ns, const char* path, dng_srational& r, uint32 options)
{
    const bool isDefault = r.NotValid();

    if (options & syncXMPIgnored)
    {
        if ((options & syncRemoveXMP) || isDefault)
            Remove(ns, path);
        else
            Set_srational(ns, path, r);
        return;
    }

    if ((options & syncOtherPreferred) && !isDefault)
    {
        if (options & syncRemoveXMP)
            Remove(ns, path);
        else
            Set_srational(ns, path, r);
        return;
    }

    if (((options & syncXMPPreferred) || isDefault) && Get_srational(ns, path, r))
    {
        if (options & syncRemoveXMP)
            Remove(ns, path);
        return;
    }

    if (options & syncRemoveXMP)
        Remove(ns, path);
    else if (!isDefault)
        Set_srational(ns, path, r);
}

void dng_xmp::SyncStringList(const char* ns, const char* path, dng_string_list& list, bool isBag,
                             uint32 options)
{
    fToolkitAdapter->RemoveUnreadableArray(ns, path);

    const bool isDefault = list.Count() == 0;

    if (options & syncXMPIgnored)
    {
        if (isDefault)
            Remove(ns, path);
        else
            SetStringList(ns, path, list, isBag);
        return;
    }

    if ((options & syncOtherPreferred) && !isDefault)
    {
        SetStringList(ns, path, list, isBag);
        return;
    }

    if ((options & syncXMPPreferred) || isDefault)
    {
        dng_string_list fromXMP;
        if (GetStringList(ns, path, fromXMP))
        {
            list.Clear();
            for (uint32 j = 0; j < fromXMP.Count(); ++j)
                list.Insert(list.Count(), fromXMP[j]);
            return;
        }
        if (isDefault)
            return;
    }

    SetStringList(ns, path, list, isBag);
}

void dng_xmp::Sync_uint32_array(const char* ns, const char* path, uint32* data, uint32& count, uint32 capacity,
                                uint32 options)
{
    dng_string_list list;
    const uint32 used = count < capacity ? count : capacity;
    for (uint32 j = 0; j < used; ++j)
        list.Insert(list.Count(), dng_string(FormatUns(data[j]).c_str()));

    SyncStringList(ns, path, list, false, options);

    count = 0;
    for (uint32 j = 0; j < capacity; ++j)
    {
        data[j] = 0;
        uint32 x = 0;
        if (j < list.Count() && ScanUns(list[j].Get(), x))
            data[count++] = x;
    }
}

bool dng_xmp::SyncLocalizedText(const char* ns, const char* path, dng_string& s, uint32 options)
{
    const bool isDefault = s.IsEmpty();

    if (options & syncXMPIgnored)
    {
        if (isDefault)
            Remove(ns, path);
        else
            SetLocalizedText(ns, path, s);
        return false;
    }

    if (!((options & syncOtherPreferred) && !isDefault) && ((options & syncXMPPreferred) || isDefault))
    {
        if (GetLocalizedText(ns, path, s))
            return true;
        if (isDefault)
            return false;
    }

    SetLocalizedText(ns, path, s);
    return false;
}

void dng_xmp::SyncDateTimeProperty(const char* ns, const char* path, dng_date_time_info& dt, bool isRemovable,
                                   bool removeFromXMP)
{
    const bool removeXMP = isRemovable && removeFromXMP;

    dng_date_time_info candidate;
    dng_string text;
    if (GetString(ns, path, text))
    {
        if (text.IsEmpty())
        {
            dt.Clear();
            if (removeXMP)
                Remove(ns, path);
            return;
        }
        candidate.Decode_ISO_8601(text.Get());
    }

    if (dt.IsValid() && candidate.IsValid())
    {
        // A date-only XMP value, or the same moment without the zone the
        // other side knows, adds nothing.
        const bool sameMomentLessZone =
            dt.DateTime() == candidate.DateTime() && dt.IsValidZone() && !candidate.IsValidZone();
        if (!candidate.IsDateOnly() && !sameMomentLessZone)
            dt = candidate;
    }
    else if (candidate.IsValid())
    {
        dt = candidate;
    }
    else if (!dt.IsValid())
    {
        Remove(ns, path);
        return;
    }

    if (removeXMP)
        Remove(ns, path);
    else
        SetString(ns, path, dt.Encode_ISO_8601());
}

void dng_xmp::SyncFlashStruct(uint32& flash, uint32& flashMask, uint32 options)
{
    const bool isDefault = flash == 0xFFFFFFFF;

    if (!isDefault || (options & syncXMPIgnored))
    {
        Remove(kXMP_NS_EXIF, "Flash");
        if (isDefault)
            return;

        auto field = [this](const char* name, const char* text) {
            SetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, name, text);
        };
        field("Fired", (flash & 1) ? "True" : "False");
        if (((flashMask >> 1) & 3) == 3)
            field("Return", FormatUns((flash >> 1) & 3).c_str());
        if (((flashMask >> 3) & 3) == 3)
            field("Mode", FormatUns((flash >> 3) & 3).c_str());
        if (flashMask & (1u << 5))
            field("Function", (flash & (1u << 5)) ? "True" : "False");
        if (flashMask & (1u << 6))
            field("RedEyeMode", (flash & (1u << 6)) ? "True" : "False");
        return;
    }

    if (!Exists(kXMP_NS_EXIF, "Flash"))
        return;

    dng_string s;
    if (!GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Fired", s))
        return;

    flash = s.StartsWith("True", false) ? 1 : 0;
    flashMask = 1;

    uint32 x = 0;
    if (GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Return", s) && ScanUns(s.Get(), x) && x < 4)
    {
        flash |= x << 1;
        flashMask |= 3u << 1;
    }
    if (GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Mode", s) && ScanUns(s.Get(), x) && x < 4)
    {
        flash |= x << 3;
        flashMask |= 3u << 3;
    }
    if (GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Function", s))
    {
        flashMask |= 1u << 5;
        if (s.StartsWith("True", false))
            flash |= 1u << 5;
    }
    if (GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "RedEyeMode", s))
    {
        flashMask |= 1u << 6;
        if (s.StartsWith("True", false))
            flash |= 1u << 6;
    }
}

void dng_xmp::SyncOrientation(dng_metadata& metadata, bool xmpIsMaster)
{
    if (HasOrientation() && (xmpIsMaster || !metadata.HasBaseOrientation()))
        metadata.SetBaseOrientation(GetOrientation());
    else
        SetOrientation(metadata.BaseOrientation());
}

void dng_xmp::SyncOrientation(dng_negative& negative, bool xmpIsMaster)
{
    SyncOrientation(negative.Metadata(), xmpIsMaster);
}

void dng_xmp::CheckStringLists()
{
    fToolkitAdapter->RemoveUnreadableArray(kXMP_NS_DC, "creator");
    fToolkitAdapter->RemoveUnreadableArray(kXMP_NS_Tessary, "Keywords");
    fToolkitAdapter->RemoveUnreadableArray(kXMP_NS_Tessary, "SupplementalCategories");
}

// ---- Value forms.

dng_string dng_xmp::FormatGPSCoordinate(const dng_string& ref, const dng_urational coord[3])
{
    dng_string result;
    char letter = 0;
    if (ref.Length() != 1 || coord[0].d == 0 || coord[1].d == 0 || !GPSReference(ref.Get()[0], letter))
        return result;

    char buffer[kNumberTextSize];
    if (coord[0].d == 1 && coord[1].d == 1 && coord[2].d == 1)
    {
        std::snprintf(buffer, sizeof(buffer), "%u,%u,%u%c", static_cast<unsigned>(coord[0].n),
                      static_cast<unsigned>(coord[1].n), static_cast<unsigned>(coord[2].n), letter);
        result.Set(buffer);
        return result;
    }

    // Whole positions in units of 1e-7 minute keep the text free of binary
    // rounding noise.
    const real64 minutes = coord[0].As_real64() * 60.0 + coord[1].As_real64() + coord[2].As_real64() / 60.0;
    const uint64 t = static_cast<uint64>(std::llround(minutes * 10000000.0));
    constexpr uint64 kUnitsPerDegree = 600000000;
    std::string minuteText = FormatFixed(static_cast<real64>(t % kUnitsPerDegree) * 1.0e-7, 7);
    TrimDecimal(minuteText);
    std::snprintf(buffer, sizeof(buffer), "%llu,%s%c", static_cast<unsigned long long>(t / kUnitsPerDegree),
                  minuteText.c_str(), letter);
    result.Set(buffer);
    return result;
}

void dng_xmp::ParseGPSCoordinate(const dng_string& s, dng_string& ref, dng_urational coord[3])
{
    ref.Clear();
    for (uint32 j = 0; j < 3; ++j)
        coord[j].Clear();

    const uint32 length = s.Length();
    char letter = 0;
    if (length < 2 || !GPSReference(s.Get()[length - 1], letter))
        return;

    dng_string numbers;
    numbers.Set(std::string(s.Get(), length - 1).c_str());
    numbers.NormalizeAsCommaSeparatedNumbers();

    dng_text_scanner scanner(numbers.Get());
    int32 degrees = 0;
    real64 minutes = 0.0;
    real64 seconds = 0.0;
    uint32 fields = 0;
    if (scanner.Int(degrees))
    {
        ++fields;
        if (scanner.Literal(',') && scanner.Real(minutes))
        {
            ++fields;
            if (scanner.Literal(',') && scanner.Real(seconds))
                ++fields;
        }
    }
    if (fields == 0 || degrees < 0 || minutes < 0.0 || seconds < 0.0)
        return;

    dng_urational result[3];
    try
    {
        result[0] = dng_urational(static_cast<uint32>(degrees), 1);
        if (fields == 3)
        {
            result[1].Set_real64(minutes, 1);
            result[2].Set_real64(seconds, 100000);
        }
        else
        {
            result[1].Set_real64(minutes, 10000000);
            result[2] = dng_urational(0, 1);
        }
    }
    catch (const dng_exception&)
    {
        // Numbers too large for a rational make the text unreadable, not an
        // error: malformed XMP never throws.
        return;
    }

    for (uint32 j = 0; j < 3; ++j)
        coord[j] = result[j];
    const char refText[2] = {letter, 0};
    ref.Set(refText);
}

dng_string dng_xmp::FormatGPSDateTime(const dng_string& dateStamp, const dng_urational timeStamp[3])
{
    dng_string result;
    if (timeStamp[0].d == 0 || timeStamp[1].d == 0 || timeStamp[2].d == 0)
        return result;

    const real64 secondsValue = timeStamp[2].As_real64();
    std::string seconds = FormatFixed(secondsValue, 6);
    // "%09.6f": at least two integer digits.
    const std::size_t point = seconds.find('.');
    if (point != std::string::npos && point < 2 && seconds[0] != '-')
        seconds.insert(0, 2 - point, '0');
    TrimDecimal(seconds);

    const uint32 hours = Floor_uint32(timeStamp[0].As_real64() + 0.5);
    const uint32 minutes = Floor_uint32(timeStamp[1].As_real64() + 0.5);

    char buffer[128];
    dng_text_scanner scanner(dateStamp.Get());
    int32 year = 0;
    int32 month = 0;
    int32 day = 0;
    if (!dateStamp.IsEmpty() && scanner.Int(year) && scanner.Literal(':') && scanner.Int(month) &&
        scanner.Literal(':') && scanner.Int(day) && year >= 1 && year <= 9999 && month >= 1 && month <= 12 &&
        day >= 1 && day <= 31)
    {
        std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02u:%02u:%sZ", static_cast<int>(year),
                      static_cast<int>(month), static_cast<int>(day), static_cast<unsigned>(hours),
                      static_cast<unsigned>(minutes), seconds.c_str());
    }
    else
    {
        std::snprintf(buffer, sizeof(buffer), "%02u:%02u:%sZ", static_cast<unsigned>(hours),
                      static_cast<unsigned>(minutes), seconds.c_str());
    }
    result.Set(buffer);
    return result;
}

void dng_xmp::ParseGPSDateTime(const dng_string& s, dng_string& dateStamp, dng_urational timeStamp[3])
{
    dateStamp.Clear();
    for (uint32 j = 0; j < 3; ++j)
        timeStamp[j].Clear();
    if (s.IsEmpty())
        return;

    uint32 year = 0;
    uint32 month = 0;
    uint32 day = 0;
    uint32 hour = 0;
    uint32 minute = 0;
    real64 second = 0.0;

    dng_text_scanner full(s.Get());
    const bool withDate = full.Uns(year) && full.Literal('-') && full.Uns(month) && full.Literal('-') &&
                          full.Uns(day) && full.Literal('T') && full.Uns(hour) && full.Literal(':') &&
                          full.Uns(minute) && full.Literal(':') && full.Real(second);
    if (!withDate)
    {
        dng_text_scanner timeOnly(s.Get());
        if (!(timeOnly.Uns(hour) && timeOnly.Literal(':') && timeOnly.Uns(minute) && timeOnly.Literal(':') &&
              timeOnly.Real(second)))
            return;
    }

    dng_urational secondRational;
    try
    {
        secondRational.Set_real64(second, 1000);
    }
    catch (const dng_exception&)
    {
        // An absurd seconds value is unreadable text, not an error.
        return;
    }

    if (withDate && year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)
    {
        char buffer[kNumberTextSize];
        std::snprintf(buffer, sizeof(buffer), "%04u:%02u:%02u", static_cast<unsigned>(year),
                      static_cast<unsigned>(month), static_cast<unsigned>(day));
        dateStamp.Set(buffer);
    }
    timeStamp[0] = dng_urational(hour, 1);
    timeStamp[1] = dng_urational(minute, 1);
    timeStamp[2] = secondRational;
}
