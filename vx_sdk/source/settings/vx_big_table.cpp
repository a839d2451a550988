// Binary forms of the engine's settings and retouch tables, the engine-host
// image tables and the image-table update request.

#include "vx_sdk/source/settings/vx_big_table.h"

#include <algorithm>
#include <functional>
#include <list>
#include <mutex>

#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace
{

const char* const kSource = "vx_sdk/source/vx_big_table";

constexpr uint32 kTableVersion = 1;

// Reads a length-prefixed block. The length is checked against the limit and
// against what the stream still holds before anything is allocated, so a
// forged length cannot make the reader set aside a gigabyte.
std::shared_ptr<const dng_memory_block> ReadTableBlock(dng_stream& stream, const char* tooLarge)
{
    const uint32 length = stream.Get_uint32();
    if (length > kMaxSettingsTableBytes)
        Throw_dng_error(dng_error_bad_format, tooLarge);
    if (stream.Length() - stream.Position() < length)
        Throw_dng_error(dng_error_end_of_file, nullptr, "table block runs past the end");

    vx_host host(nullptr, stream.Sniffer());
    std::unique_ptr<dng_memory_block> block(host.Allocate(length));
    stream.Get(block->Buffer(), length);
    return std::shared_ptr<const dng_memory_block>(std::move(block));
}

void PutTableBlock(dng_stream& stream, const dng_memory_block& block)
{
    stream.Put_uint32(block.LogicalSize());
    stream.Put(block.Buffer(), block.LogicalSize());
}

const dng_memory_block& CheckedBlock(const std::shared_ptr<const dng_memory_block>& block)
{
    if (!block)
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid fBlock");
    return *block;
}

} // namespace

// ---------------------------------------------------------------------------
// vx_settings_table

vx_settings_table::vx_settings_table(uint32 filterID, std::shared_ptr<const dng_memory_block> block,
                                     bool compressed)
    : vx_big_table(nullptr), fCompressed(compressed), fFilterID(filterID), fBlock(std::move(block))
{
}

vx_settings_table::vx_settings_table(const vx_settings_table& other)
    : vx_big_table(other), fCompressed(other.fCompressed), fFilterID(other.fFilterID),
      fBlock(other.fBlock)
{
}

vx_settings_table& vx_settings_table::operator=(const vx_settings_table& other)
{
    if (this != &other)
    {
        dng_big_table::operator=(other);
        fCompressed = other.fCompressed;
        fFilterID = other.fFilterID;
        fBlock = other.fBlock;
    }
    return *this;
}

void vx_settings_table::Set(uint32 filterID, std::unique_ptr<dng_memory_block> block,
                            bool compressed)
{
    fBlock = std::shared_ptr<const dng_memory_block>(std::move(block));
    fFilterID = filterID;
    fCompressed = compressed;
    RecomputeFingerprint();
}

const dng_memory_block& vx_settings_table::Block() const
{
    return CheckedBlock(fBlock);
}

bool vx_settings_table::IsValid() const
{
    return fBlock && fBlock->LogicalSize() != 0 && fFilterID != 0;
}

bool vx_settings_table::IsSmallEnoughToEmbed() const
{
    if (!IsValid())
    {
        LogEngineWarning(kSource, __LINE__, "IsSmallEnoughToEmbed",
                         "IsSmallEnoughToEmbed called with invalid contents");
        return true;
    }
    return fBlock->LogicalSize() <= kMaxEmbeddedSettingsTableBytes;
}

bool vx_settings_table::GetStream(dng_stream& stream)
{
    TempLittleEndian littleEndian(stream);

    const uint32 tag = stream.Get_uint32();
    if (tag != (fCompressed ? kSettingsTableTagCompressed : kSettingsTableTagUncompressed))
        return false;
    if (stream.Get_uint32() != kTableVersion)
        Throw_dng_error(dng_error_bad_format, nullptr, "Unknown settings table version");
    const uint32 filterID = stream.Get_uint32();
    if (filterID == 0)
        Throw_dng_error(dng_error_bad_format, nullptr, "Invalid filter id");

    fBlock = ReadTableBlock(stream, "Settings table too large");
    fFilterID = filterID;
    return true;
}

void vx_settings_table::PutStream(dng_stream& stream, bool) const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid vx_settings_table in PutStream");

    TempLittleEndian littleEndian(stream);
    stream.Put_uint32(fCompressed ? kSettingsTableTagCompressed : kSettingsTableTagUncompressed);
    stream.Put_uint32(kTableVersion);
    stream.Put_uint32(fFilterID);
    PutTableBlock(stream, *fBlock);
}

// ---------------------------------------------------------------------------
// vx_retouch_ingest_info_table

vx_retouch_ingest_info_table::vx_retouch_ingest_info_table(
    std::shared_ptr<const dng_memory_block> block)
    : vx_big_table(nullptr), fBlock(std::move(block))
{
}

vx_retouch_ingest_info_table::vx_retouch_ingest_info_table(
    const vx_retouch_ingest_info_table& other)
    : vx_big_table(other), fBlock(other.fBlock)
{
}

vx_retouch_ingest_info_table&
vx_retouch_ingest_info_table::operator=(const vx_retouch_ingest_info_table& other)
{
    if (this != &other)
    {
        dng_big_table::operator=(other);
        fBlock = other.fBlock;
    }
    return *this;
}

void vx_retouch_ingest_info_table::Set(std::unique_ptr<dng_memory_block> block)
{
    fBlock = std::shared_ptr<const dng_memory_block>(std::move(block));
    RecomputeFingerprint();
}

const dng_memory_block& vx_retouch_ingest_info_table::Block() const
{
    return CheckedBlock(fBlock);
}

bool vx_retouch_ingest_info_table::IsValid() const
{
    return fBlock && fBlock->LogicalSize() != 0;
}

bool vx_retouch_ingest_info_table::GetStream(dng_stream& stream)
{
    TempLittleEndian littleEndian(stream);

    if (stream.Get_uint32() != kRetouchIngestInfoTableTag)
        return false;
    if (stream.Get_uint32() != kTableVersion)
        Throw_dng_error(dng_error_bad_format, nullptr, "Unknown retouch Info table version");

    fBlock = ReadTableBlock(stream, "Retouch Info table too large");
    return true;
}

void vx_retouch_ingest_info_table::PutStream(dng_stream& stream, bool) const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, nullptr,
                        "Invalid vx_retouch_ingest_info_table in PutStream");

    TempLittleEndian littleEndian(stream);
    stream.Put_uint32(kRetouchIngestInfoTableTag);
    stream.Put_uint32(kTableVersion);
    PutTableBlock(stream, *fBlock);
}

// ---------------------------------------------------------------------------
// Image tables on an engine host

std::unique_ptr<dng_host> vx_image_table::MakeHost(dng_abort_sniffer* sniffer) const
{
    return std::make_unique<vx_host>(nullptr, sniffer);
}

std::unique_ptr<dng_host> vx_packed_image_table::MakeHost(dng_abort_sniffer* sniffer) const
{
    return std::make_unique<vx_host>(nullptr, sniffer);
}

std::unique_ptr<dng_image_table> vx_packed_image_table::MakeImageTable() const
{
    return std::make_unique<vx_image_table>();
}

std::unique_ptr<dng_image_table> vx_packed_image_table::CloneImageTable() const
{
    std::unique_ptr<dng_image_table> base = dng_packed_image_table::CloneImageTable();
    if (!base)
        return nullptr;
    return std::make_unique<vx_image_table>(*base);
}

// ---------------------------------------------------------------------------
// vx_update_image_table_request

void vx_update_image_table_request::SetAll()
{
    for (uint32 i = kImageMasks; i <= kFlag5; ++i)
        fFlags[i] = true;
    fFlags[kAILook] = true;
}

void vx_update_image_table_request::Clear()
{
    for (uint32 i = kImageMasks; i <= kFilters; ++i)
        fFlags[i] = false;
    fFlags[kAILook] = false;
}

bool vx_update_image_table_request::IsEmpty() const
{
    for (uint32 i = kImageMasks; i <= kFlag5; ++i)
        if (fFlags[i])
            return false;
    return !fFlags[kAILook];
}

// ---------------------------------------------------------------------------
// vx_ai_look_table

namespace
{

// Recently used AI look tables by fingerprint, so the same table is not
// decoded again while a few are in use.
class ai_look_read_cache
{
  public:
    static constexpr size_t kCapacity = 10;
    static constexpr const char* kName = "AI Look Table Read Cache";

    std::mutex fMutex;

    // Most recent at the front.
    std::list<std::pair<dng_fingerprint, std::shared_ptr<const vx_ai_look_table>>> fEntries;

    auto Find(const dng_fingerprint& print)
    {
        return std::find_if(fEntries.begin(), fEntries.end(),
                            [&](const auto& e) { return e.first == print; });
    }

    void Insert(const dng_fingerprint& print, std::shared_ptr<const vx_ai_look_table> table)
    {
        if (fEntries.size() >= kCapacity)
        {
            LogInfo(kLogCategoryEngine, 0, "DeleteLRU: %s.\n", kName);
            fEntries.pop_back();
        }
        fEntries.emplace_front(print, std::move(table));
    }
};

ai_look_read_cache& ReadCache()
{
    // Cached tables hold masks registered with the image-table cache, so
    // that cache must be built first and thus destroyed after this one.
    static dng_image_table_cache& masks = dng_image_table_cache::Get();
    static ai_look_read_cache cache;
    (void)masks;
    return cache;
}

void ProcessFingerprint(dng_stream& stream, const dng_fingerprint& print)
{
    stream.Put(print.data, 16);
}

// Writes one part as its byte count and bytes.
void PutPart(dng_stream& stream, dng_memory_allocator& allocator,
             const std::function<void(dng_stream&)>& write)
{
    dng_memory_stream part(allocator, nullptr, 65536);
    part.SetSwapBytes(false);
    write(part);
    part.Flush();
    std::unique_ptr<dng_memory_block> block(part.AsMemoryBlock(allocator));
    if (!block)
        Throw_dng_error(dng_error_unknown, nullptr, "Missing block");
    stream.Put_uint32(block->LogicalSize());
    stream.Put(block->Buffer(), block->LogicalSize());
}

// Reads one part's bytes into a block of the host; null (logged) when the
// count is outside 1..limit. A count past the end of the stream fails
// before anything is allocated.
std::unique_ptr<dng_memory_block> GetPart(dng_host& host, dng_stream& stream, uint32 limit,
                                          const char* what)
{
    const uint32 count = stream.Get_uint32();
    if (count == 0 || count > limit)
    {
        LogEngineError(kSource, __LINE__, "GetStream", "Invalid %s bytes %u -- ignoring", what,
                       (unsigned)count);
        return nullptr;
    }
    if (stream.Length() - stream.Position() < count)
        Throw_dng_error(dng_error_end_of_file, nullptr, "AI look part runs past the end");
    std::unique_ptr<dng_memory_block> block(host.Allocate(count));
    stream.Get(block->Buffer(), count);
    return block;
}

// Decodes a part; engine failures other than cancel and memory make the
// reader answer false.
template <class T, class F>
bool DecodePart(dng_host& host, dng_stream& stream, uint32 limit, const char* what,
                std::shared_ptr<const T>& out, F decode)
{
    std::unique_ptr<dng_memory_block> block = GetPart(host, stream, limit, what);
    if (!block)
        return false;
    try
    {
        dng_stream sub(block->Buffer(), block->LogicalSize());
        sub.SetSwapBytes(false);
        sub.SetSniffer(host.Sniffer());
        std::shared_ptr<const T> result = decode(sub, *block);
        if (!result)
            return false;
        out = std::move(result);
        return true;
    }
    catch (const dng_exception& e)
    {
        if (host.IsTransientError(e.ErrorCode()))
            throw;
        return false;
    }
    catch (...)
    {
        return false;
    }
}

bool ReadPGTMFromStream(dng_host& host, dng_stream& stream, vx_ai_look_table::map_ptr& out)
{
    return DecodePart(
        host, stream, vx_ai_look_table::kMaxMapBytes, "PGTM", out,
        [&](dng_stream& sub, const dng_memory_block&)
        { return vx_ai_look_table::map_ptr(dng_gain_table_map::GetStream(host, sub, true)); });
}

bool ReadMaskedRGBTableFromStream(dng_host& host, dng_stream& stream,
                                  vx_ai_look_table::color_ptr& out)
{
    return DecodePart(host, stream, vx_ai_look_table::kMaxColorTableBytes, "RGBTable", out,
                      [&](dng_stream& sub, const dng_memory_block&)
                      {
                          auto table = std::make_shared<dng_masked_rgb_table>();
                          table->Parse(host, sub);
                          return vx_ai_look_table::color_ptr(std::move(table));
                      });
}

bool ReadImageTableFromStream(dng_host& host, dng_stream& stream, vx_ai_look_table::mask_ptr& out)
{
    return DecodePart(
        host, stream, vx_ai_look_table::kMaxMaskBytes, "image table", out,
        [&](dng_stream&, const dng_memory_block& block)
        {
            vx_image_table table;
            if (!table.DecodeFromBinary(host, block.Buffer_uint8(), block.LogicalSize()))
                return vx_ai_look_table::mask_ptr();
            return vx_ai_look_table::mask_ptr(std::make_shared<dng_image_table>(table));
        });
}

void PutMap(dng_stream& stream, dng_memory_allocator& allocator,
            const vx_ai_look_table::map_ptr& map)
{
    if (!map)
        Throw_dng_error(dng_error_unknown, nullptr, "missing GainTableMapPtr");
    PutPart(stream, allocator, [&](dng_stream& s) { map->PutStream(s, true); });
}

void PutColorTable(dng_stream& stream, dng_memory_allocator& allocator,
                   const vx_ai_look_table::color_ptr& table)
{
    if (!table)
        Throw_dng_error(dng_error_unknown, nullptr, "missing MaskedRGBTablePtr");
    PutPart(stream, allocator, [&](dng_stream& s) { table->PutStream(s); });
}

void PutMask(dng_stream& stream, dng_memory_allocator& allocator,
             const vx_ai_look_table::mask_ptr& mask)
{
    if (!mask)
        Throw_dng_error(dng_error_unknown, nullptr, "missing ImageTablePtr");
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> block(mask->EncodeAsBinary(allocator, size));
    if (!block)
        Throw_dng_error(dng_error_unknown, nullptr, "Missing block");
    stream.Put_uint32(size);
    stream.Put(block->Buffer(), size);
}

dng_fingerprint ColorTableDigest(const dng_masked_rgb_table& table)
{
    dng_md5_printer_le_stream md5;
    md5.SetSwapBytes(false);
    table.PutStream(md5);
    md5.Flush();
    return md5.Result();
}

} // namespace

vx_ai_look_table::vx_ai_look_table() : vx_big_table(nullptr) {}

vx_ai_look_table::vx_ai_look_table(const vx_ai_look_table& other) = default;

vx_ai_look_table& vx_ai_look_table::operator=(const vx_ai_look_table& other)
{
    if (this != &other)
    {
        dng_big_table::operator=(other);
        fSDRExposure = other.fSDRExposure;
        fHDRExposure = other.fHDRExposure;
        fSDRMap = other.fSDRMap;
        fHDRMap = other.fHDRMap;
        fSDRTable = other.fSDRTable;
        fHDRTable = other.fHDRTable;
        fSubjectMask = other.fSubjectMask;
        fSubjectSDRTable = other.fSubjectSDRTable;
        fSubjectHDRTable = other.fSubjectHDRTable;
        fSkyMask = other.fSkyMask;
        fSkySDRTable = other.fSkySDRTable;
        fSkyHDRTable = other.fSkyHDRTable;
    }
    return *this;
}

#define VX_AI_LOOK_SETTER(Name, Member, Type)                                                      \
    void vx_ai_look_table::Set##Name(Type value, bool recompute)                                   \
    {                                                                                              \
        Member = std::move(value);                                                                 \
        if (recompute)                                                                             \
            RecomputeFingerprint();                                                                \
    }

VX_AI_LOOK_SETTER(SDRExposure, fSDRExposure, real32)
VX_AI_LOOK_SETTER(HDRExposure, fHDRExposure, real32)
VX_AI_LOOK_SETTER(SDRMap, fSDRMap, map_ptr)
VX_AI_LOOK_SETTER(HDRMap, fHDRMap, map_ptr)
VX_AI_LOOK_SETTER(SDRTable, fSDRTable, color_ptr)
VX_AI_LOOK_SETTER(HDRTable, fHDRTable, color_ptr)
VX_AI_LOOK_SETTER(SubjectMask, fSubjectMask, mask_ptr)
VX_AI_LOOK_SETTER(SubjectSDRTable, fSubjectSDRTable, color_ptr)
VX_AI_LOOK_SETTER(SubjectHDRTable, fSubjectHDRTable, color_ptr)
VX_AI_LOOK_SETTER(SkyMask, fSkyMask, mask_ptr)
VX_AI_LOOK_SETTER(SkySDRTable, fSkySDRTable, color_ptr)
VX_AI_LOOK_SETTER(SkyHDRTable, fSkyHDRTable, color_ptr)

#undef VX_AI_LOOK_SETTER

bool vx_ai_look_table::IsColorTableValid(const color_ptr& table)
{
    if (!table)
        return false;
    try
    {
        table->Validate();
        return table->Table().IsValid();
    }
    catch (...)
    {
        return false;
    }
}

bool vx_ai_look_table::HasSubjectGroup() const
{
    return fSubjectMask && fSubjectMask->IsValid() && IsSubjectSDRTableValid() &&
           IsSubjectHDRTableValid();
}

bool vx_ai_look_table::HasSkyGroup() const
{
    return fSkyMask && fSkyMask->IsValid() && IsSkySDRTableValid() && IsSkyHDRTableValid();
}

bool vx_ai_look_table::IsValid() const
{
    auto mapPresent = [](const map_ptr& m) { return m && m->Points().h > 0 && m->Points().v > 0; };
    bool valid =
        mapPresent(fSDRMap) && mapPresent(fHDRMap) && IsSDRTableValid() && IsHDRTableValid();
    if (fSubjectMask && fSubjectMask->IsValid())
        valid = valid && IsSubjectSDRTableValid() && IsSubjectHDRTableValid();
    if (fSkyMask && fSkyMask->IsValid())
        valid = valid && IsSkySDRTableValid() && IsSkyHDRTableValid();
    return valid;
}

bool vx_ai_look_table::GetFromCache(const dng_fingerprint& fingerprint)
{
    ai_look_read_cache& cache = ReadCache();
    std::shared_ptr<const vx_ai_look_table> hit;
    {
        std::lock_guard<std::mutex> lock(cache.fMutex);
        auto it = cache.Find(fingerprint);
        if (it == cache.fEntries.end())
            return false;
        cache.fEntries.splice(cache.fEntries.begin(), cache.fEntries, it);
        hit = it->second;
    }
    // The content is shared; the fingerprint follows from it.
    *this = *hit;
    RecomputeFingerprint();
    return true;
}

dng_fingerprint vx_ai_look_table::ComputeFingerprint() const
{
    dng_md5_printer_le_stream md5;
    md5.Put_real32(fSDRExposure);
    md5.Put_real32(fHDRExposure);
    for (const map_ptr* m : {&fSDRMap, &fHDRMap})
        if (*m)
            ProcessFingerprint(md5, (*m)->GetFingerprint());
    auto table = [&](const color_ptr& t)
    {
        if (t)
            ProcessFingerprint(md5, ColorTableDigest(*t));
    };
    auto mask = [&](const mask_ptr& m)
    {
        if (m)
            ProcessFingerprint(md5, m->Fingerprint());
    };
    table(fSDRTable);
    table(fHDRTable);
    mask(fSubjectMask);
    table(fSubjectSDRTable);
    table(fSubjectHDRTable);
    mask(fSkyMask);
    table(fSkySDRTable);
    table(fSkyHDRTable);
    md5.Flush();
    const dng_fingerprint result = md5.Result();

    ai_look_read_cache& cache = ReadCache();
    std::lock_guard<std::mutex> lock(cache.fMutex);
    if (cache.Find(result) == cache.fEntries.end())
    {
        cache.Insert(result, std::make_shared<vx_ai_look_table>(*this));
    }
    return result;
}

void vx_ai_look_table::PutStream(dng_stream& stream, bool) const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid vx_ai_look_table in PutStream");

    vx_host host;
    dng_memory_allocator& allocator = host.Allocator();
    TempLittleEndian littleEndian(stream);
    stream.Put_uint32(kTag);
    stream.Put_uint32(kTableVersion);
    stream.Put_real32(fSDRExposure);
    stream.Put_real32(fHDRExposure);
    PutMap(stream, allocator, fSDRMap);
    PutMap(stream, allocator, fHDRMap);
    PutColorTable(stream, allocator, fSDRTable);
    PutColorTable(stream, allocator, fHDRTable);

    const bool subject = HasSubjectGroup();
    stream.Put_uint32(subject ? 1 : 0);
    if (subject)
    {
        PutMask(stream, allocator, fSubjectMask);
        PutColorTable(stream, allocator, fSubjectSDRTable);
        PutColorTable(stream, allocator, fSubjectHDRTable);
    }
    const bool sky = HasSkyGroup();
    stream.Put_uint32(sky ? 1 : 0);
    if (sky)
    {
        PutMask(stream, allocator, fSkyMask);
        PutColorTable(stream, allocator, fSkySDRTable);
        PutColorTable(stream, allocator, fSkyHDRTable);
    }
}

bool vx_ai_look_table::GetStream(dng_stream& stream)
{
    TempLittleEndian littleEndian(stream);
    if (stream.Get_uint32() != kTag)
        return false;
    if (stream.Get_uint32() != kTableVersion)
        Throw_dng_error(dng_error_bad_format, nullptr, "Unknown AI Look table version");

    vx_host host(nullptr, stream.Sniffer());
    fSDRExposure = stream.Get_real32();
    fHDRExposure = stream.Get_real32();
    if (!ReadPGTMFromStream(host, stream, fSDRMap) || !ReadPGTMFromStream(host, stream, fHDRMap) ||
        !ReadMaskedRGBTableFromStream(host, stream, fSDRTable) ||
        !ReadMaskedRGBTableFromStream(host, stream, fHDRTable))
        return false;
    if (stream.Get_uint32() != 0)
        if (!ReadImageTableFromStream(host, stream, fSubjectMask) ||
            !ReadMaskedRGBTableFromStream(host, stream, fSubjectSDRTable) ||
            !ReadMaskedRGBTableFromStream(host, stream, fSubjectHDRTable))
            return false;
    if (stream.Get_uint32() != 0)
        if (!ReadImageTableFromStream(host, stream, fSkyMask) ||
            !ReadMaskedRGBTableFromStream(host, stream, fSkySDRTable) ||
            !ReadMaskedRGBTableFromStream(host, stream, fSkyHDRTable))
            return false;
    return true;
}

bool vx_ai_look_table::ReadFrom(dng_stream& stream)
{
    const bool read = GetStream(stream);
    if (read)
        RecomputeFingerprint();
    return read;
}

void vx_ai_look_table::AddDigestTo(dng_md5_printer& printer) const
{
    if (!IsValid())
        return;
    const dng_fingerprint print = ComputeFingerprint();
    printer.Process(print.data, 16);
}

void ClearAILookTableReadCache()
{
    ai_look_read_cache& cache = ReadCache();
    std::lock_guard<std::mutex> lock(cache.fMutex);
    cache.fEntries.clear();
}

uint32 AILookTableReadCacheCount()
{
    ai_look_read_cache& cache = ReadCache();
    std::lock_guard<std::mutex> lock(cache.fMutex);
    return (uint32)cache.fEntries.size();
}
