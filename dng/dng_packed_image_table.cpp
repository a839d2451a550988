#include "dng/dng_packed_image_table.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

dng_packed_image_table::dng_packed_image_table()
    : dng_big_table(&dng_packed_image_table_cache::Get())
{
}

dng_packed_image_table::dng_packed_image_table(const dng_packed_image_table& other)
    : dng_big_table(other),
      fImageTableFingerprint(other.fImageTableFingerprint),
      fTable(other.CloneImageTable()),
      fBlock(other.fBlock),
      fSize(other.fSize),
      fPlanes(other.fPlanes),
      fPixelType(other.fPixelType)
{
}

dng_packed_image_table& dng_packed_image_table::operator=(const dng_packed_image_table& other)
{
    if (this != &other)
    {
        std::unique_ptr<dng_image_table> table = other.CloneImageTable();
        dng_big_table::operator=(other);
        fImageTableFingerprint = other.fImageTableFingerprint;
        fTable = std::move(table);
        fBlock = other.fBlock;
        fSize = other.fSize;
        fPlanes = other.fPlanes;
        fPixelType = other.fPixelType;
    }
    return *this;
}

dng_packed_image_table::~dng_packed_image_table()
{
    fBlock.reset();
    fTable.reset();
}

bool dng_packed_image_table::IsValid() const
{
    return !IsMissing() && fImageTableFingerprint.IsValid() &&
           ((fTable && fTable->IsValid()) || fBlock != nullptr);
}

std::unique_ptr<dng_host> dng_packed_image_table::MakeHost(dng_abort_sniffer* sniffer) const
{
    return std::make_unique<dng_host>(nullptr, sniffer);
}

std::unique_ptr<dng_image_table> dng_packed_image_table::MakeImageTable() const
{
    return std::make_unique<dng_image_table>();
}

std::unique_ptr<dng_image_table> dng_packed_image_table::CloneImageTable() const
{
    if (!fTable)
        return nullptr;
    return std::make_unique<dng_image_table>(*fTable);
}

const dng_image_table& dng_packed_image_table::Table() const
{
    if (!fTable)
        Throw_dng_error(dng_error_unknown, "Invalid table");
    return *fTable;
}

void dng_packed_image_table::PutStream(dng_stream& stream, bool) const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, "Called PutStream on invalid packed image table");

    TempLittleEndian littleEndian(stream);
    stream.Put_uint32(kKind);
    stream.Put_uint32(kVersion);
    stream.Put_dng_fingerprint(fImageTableFingerprint);
    stream.Put_int32(fSize.h);
    stream.Put_int32(fSize.v);
    stream.Put_uint32(fPlanes);
    stream.Put_uint32(fPixelType);

    if (fBlock)
    {
        stream.Put_uint32(fBlock->LogicalSize());
        stream.Put(fBlock->Buffer(), fBlock->LogicalSize());
        return;
    }

    if (!fTable)
        Throw_dng_error(dng_error_unknown, "missing fTable");

    std::unique_ptr<dng_host> host = MakeHost(stream.Sniffer());
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> packed(fTable->EncodeAsBinary(host->Allocator(), size));
    if (!packed)
        Throw_dng_error(dng_error_unknown, "Missing block");

    stream.Put_uint32(size);
    stream.Put(packed->Buffer(), size);
}

bool dng_packed_image_table::GetStream(dng_stream& stream)
{
    TempLittleEndian littleEndian(stream);

    if (stream.Get_uint32() != kKind)
        return false;
    if (stream.Get_uint32() != kVersion)
        Throw_dng_error(dng_error_bad_format, "Unknown packed image table version");

    const dng_fingerprint fingerprint = stream.Get_dng_fingerprint();

    const int32 columns = stream.Get_int32();
    if (columns < 1)
        Throw_dng_error(dng_error_bad_format, "Invalid size.h in packed image table");
    const int32 rows = stream.Get_int32();
    if (rows < 1)
        Throw_dng_error(dng_error_bad_format, "Invalid size.v in packed image table");

    const uint32 planes = stream.Get_uint32();
    if (planes < 1 || planes > dng_image_table::kMaxPlanes)
        Throw_dng_error(dng_error_bad_format, "Invalid planes in packed image table");
    const uint32 pixelType = stream.Get_uint32();
    if (pixelType == 0)
        Throw_dng_error(dng_error_bad_format, "Invalid pixel type in packed image table");

    const uint32 n = stream.Get_uint32();
    if (n > stream.Length() - stream.Position())
        ThrowEndOfFile("packed image table block");

    std::unique_ptr<dng_host> host = MakeHost(stream.Sniffer());
    std::shared_ptr<dng_memory_block> block(host->Allocate(n));
    stream.Get(block->Buffer(), n);

    fTable.reset();
    fImageTableFingerprint = fingerprint;
    fSize = dng_point(rows, columns);
    fPlanes = planes;
    fPixelType = pixelType;
    fBlock = std::move(block);
    return true;
}

void dng_packed_image_table::Empty()
{
    fImageTableFingerprint.Clear();
    fTable.reset();
    fBlock.reset();
    fSize = dng_point();
    fPlanes = 0;
    fPixelType = 0;
}

void dng_packed_image_table::SetImageTable(const std::shared_ptr<const dng_image>& image,
                                           const dng_image_table_compression_info* info,
                                           dng_abort_sniffer* sniffer)
{
    const dng_rect& bounds = image->Bounds();
    int32 height = 0;
    int32 width = 0;
    if (!SafeInt32Sub(bounds.b, bounds.t, &height))
        Throw_dng_error(dng_error_unknown, "Overflow computing rectangle height");
    if (!SafeInt32Sub(bounds.r, bounds.l, &width))
        Throw_dng_error(dng_error_unknown, "Overflow computing rectangle width");

    std::unique_ptr<dng_image_table> table = MakeImageTable();
    table->SetImage(image, info, sniffer);

    fSize = dng_point(std::max(height, 0), std::max(width, 0));
    fPlanes = image->Planes();
    fPixelType = image->PixelType();
    fImageTableFingerprint = table->Fingerprint();
    fTable = std::move(table);
    fBlock.reset();
    RecomputeFingerprint();
}

void dng_packed_image_table::SetImage(std::unique_ptr<dng_image> image,
                                      const dng_image_table_compression_info* info,
                                      dng_abort_sniffer* sniffer)
{
    if (!image)
    {
        Empty();
        return;
    }
    SetImageTable(std::shared_ptr<const dng_image>(std::move(image)), info, sniffer);
}

void dng_packed_image_table::SetImage(const std::shared_ptr<const dng_image>& image,
                                      const dng_image_table_compression_info* info,
                                      dng_abort_sniffer* sniffer)
{
    if (!image)
    {
        Empty();
        return;
    }
    if (fTable && fTable->Image() == image)
        return;
    SetImageTable(image, info, sniffer);
}

void dng_packed_image_table::Unpack(dng_abort_sniffer* sniffer)
{
    if (!fBlock)
        Throw_dng_error(dng_error_unknown, "Cannot unpack invalid block");

    std::unique_ptr<dng_host> host = MakeHost(sniffer);
    std::unique_ptr<dng_image_table> table = MakeImageTable();
    if (!table->DecodeFromBinary(*host, fBlock->Buffer_uint8(), fBlock->LogicalSize(), nullptr))
        Throw_dng_error(dng_error_bad_format, "Could not Unpack block to vx_image_table");

    fTable = std::move(table);
    fBlock.reset();
}

// --- cache -----------------------------------------------------------------

dng_packed_image_table_cache::dng_packed_image_table_cache()
    : dng_big_table_cache(kBigTableKind_PackedImageTable)
{
    fContent.max_load_factor(1.0f);
}

dng_packed_image_table_cache::~dng_packed_image_table_cache() = default;

dng_packed_image_table_cache& dng_packed_image_table_cache::Get()
{
    static dng_packed_image_table_cache cache;
    return cache;
}

void dng_packed_image_table_cache::ClearAll(dng_lock_mutex& lock)
{
    dng_big_table_cache::ClearAll(lock);
    fContent.clear();
}

void dng_packed_image_table_cache::InsertContent(dng_lock_mutex&, const dng_big_table& base)
{
    const auto& table = static_cast<const dng_packed_image_table&>(base);
    content entry;
    if (table.fTable && table.fTable->IsValid())
    {
        entry.fImage = table.fTable->fImage;
        entry.fPayload = table.fTable->fPayload;
        entry.fCompression = table.fTable->fCompression;
    }
    entry.fBlock = table.fBlock;
    entry.fSize = table.fSize;
    entry.fPlanes = table.fPlanes;
    entry.fPixelType = table.fPixelType;
    fContent.try_emplace(table.Fingerprint(), std::move(entry));
}

void dng_packed_image_table_cache::RemoveContent(dng_lock_mutex&, const dng_fingerprint& fingerprint)
{
    fContent.erase(fingerprint);
}

void dng_packed_image_table_cache::ExtractContent(dng_lock_mutex&, const dng_fingerprint& fingerprint,
                                                  dng_big_table& base)
{
    auto it = fContent.find(fingerprint);
    if (it == fContent.end())
        ThrowProgramError("packed image table cache content missing");

    auto& table = static_cast<dng_packed_image_table&>(base);
    const content& entry = it->second;

    std::unique_ptr<dng_image_table> unpacked = table.MakeImageTable();
    unpacked->SetContent(entry.fImage, entry.fPayload, entry.fCompression);

    table.fImageTableFingerprint = fingerprint;
    table.fBlock = entry.fBlock;
    table.fSize = entry.fSize;
    table.fPlanes = entry.fPlanes;
    table.fPixelType = entry.fPixelType;
    table.fTable = std::move(unpacked);
}
