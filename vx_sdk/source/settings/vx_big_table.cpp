// Binary forms of the engine's settings and retouch tables, the engine-host
// image tables and the image-table update request.

#include "vx_sdk/source/settings/vx_big_table.h"

#include "dng/dng_exceptions.h"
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
std::shared_ptr<const dng_memory_block> ReadTableBlock(dng_stream& stream,
                                                       const char* tooLarge)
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

vx_settings_table::vx_settings_table(uint32 filterID,
                                     std::shared_ptr<const dng_memory_block> block,
                                     bool compressed)
    : vx_big_table(nullptr), fCompressed(compressed), fFilterID(filterID),
      fBlock(std::move(block))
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

vx_retouch_ingest_info_table& vx_retouch_ingest_info_table::operator=(
    const vx_retouch_ingest_info_table& other)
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
