// SPDX-License-Identifier: LicenseRef-Velvane

#include "dng/dng_metadata.h"

#include <bit>
#include <cstring>

#include "dng/dng_big_table.h"
#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_preview.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_writer.h"
#include "dng/dng_xmp.h"

namespace {

// A writer pads an IPTC block for a TIFF tag to a multiple of four bytes, so
// at most three zeros at the end may be padding rather than content.
constexpr uint32 kMaxIPTCPadding = 3;

// Layout of the EXIF block's TIFF structure.
constexpr uint32 kExifBlockPageSize = 64 * 1024;
constexpr uint64 kFirstIFDOffset = 8;
constexpr uint16 kTIFFMagic = 42;
constexpr uint16 kByteOrderBig = 0x4D4D;    // "MM"
constexpr uint16 kByteOrderLittle = 0x4949; // "II"

constexpr uint16 kTagCompression = 259;
constexpr uint16 kTagXResolution = 282;
constexpr uint16 kTagYResolution = 283;
constexpr uint16 kTagResolutionUnit = 296;
constexpr uint16 kTagJPEGInterchangeFormat = 513;
constexpr uint16 kTagJPEGInterchangeFormatLength = 514;

constexpr uint16 kCompressionOldJPEG = 6;
constexpr uint16 kResolutionUnitInch = 2;
constexpr uint32 kThumbnailResolution = 72;

template <class T>
void ReplaceOwned(std::unique_ptr<T>& holder, T* replacement)
{
    if (holder.get() != replacement)
        holder.reset(replacement);
}

template <class T>
std::unique_ptr<T> CloneBlock(const std::unique_ptr<T>& block, dng_memory_allocator& allocator)
{
    return block ? std::unique_ptr<T>(block->Clone(allocator)) : nullptr;
}

} // namespace

dng_metadata::dng_metadata(dng_host& host)
    : fExif(host.MakeExif()), fXMP(host.MakeXMP()),
      fBigTableDictionary(std::make_unique<dng_big_table_dictionary>())
{
}

dng_metadata::dng_metadata(const dng_metadata& other, dng_memory_allocator& allocator)
    : fHasBaseOrientation(other.fHasBaseOrientation),
      fBaseOrientation(other.fBaseOrientation),
      fIsMakerNoteSafe(other.fIsMakerNoteSafe),
      fMakerNote(CloneBlock(other.fMakerNote, allocator)),
      fExif(other.fExif ? other.fExif->Clone() : nullptr),
      fOriginalExif(other.fOriginalExif ? other.fOriginalExif->Clone() : nullptr),
      fIPTCBlock(CloneBlock(other.fIPTCBlock, allocator)),
      fIPTCOffset(other.fIPTCOffset),
      fXMP(other.fXMP ? other.fXMP->Clone() : nullptr),
      fEmbeddedXMPDigest(other.fEmbeddedXMPDigest),
      fXMPIsMaster(other.fXMPIsMaster),
      fXMPNewer(other.fXMPNewer),
      fIPTCSyncFlag(other.fIPTCSyncFlag),
      fSourceMIME(other.fSourceMIME),
      fBigTableDictionary(std::make_unique<dng_big_table_dictionary>(*other.fBigTableDictionary)),
      fBigTableIndex(other.fBigTableIndex),
      fBigTableGroupIndex(other.fBigTableGroupIndex),
      fImageSequenceInfo(other.fImageSequenceInfo),
      fImageStats(other.fImageStats)
{
}

dng_metadata::~dng_metadata() = default;

dng_metadata* dng_metadata::Clone(dng_memory_allocator& allocator) const
{
    return new dng_metadata(*this, allocator);
}

// ---- Orientation.

void dng_metadata::SetBaseOrientation(const dng_orientation& orientation)
{
    fHasBaseOrientation = true;
    fBaseOrientation = orientation;
}

void dng_metadata::ApplyOrientation(const dng_orientation& orientation)
{
    fBaseOrientation = dng_orientation::Compose(fBaseOrientation, orientation);
    if (fXMP)
        fXMP->SetOrientation(fBaseOrientation);
}

// ---- EXIF and maker note.

void dng_metadata::ResetExif(dng_exif* exif)
{
    ReplaceOwned(fExif, exif);
}

void dng_metadata::ResetOriginalExif(dng_exif* exif)
{
    ReplaceOwned(fOriginalExif, exif);
}

void dng_metadata::SetMakerNote(dng_memory_block* block)
{
    ReplaceOwned(fMakerNote, block);
}

void dng_metadata::ClearMakerNote()
{
    fIsMakerNoteSafe = false;
    fMakerNote.reset();
}

const void* dng_metadata::MakerNoteData() const
{
    return fMakerNote ? fMakerNote->Buffer() : nullptr;
}

uint32 dng_metadata::MakerNoteLength() const
{
    return fMakerNote ? fMakerNote->LogicalSize() : 0;
}

// ---- IPTC.

const void* dng_metadata::IPTCData() const
{
    return fIPTCBlock ? fIPTCBlock->Buffer() : nullptr;
}

uint32 dng_metadata::IPTCLength() const
{
    return fIPTCBlock ? fIPTCBlock->LogicalSize() : 0;
}

uint64 dng_metadata::IPTCOffset() const
{
    return fIPTCBlock ? fIPTCOffset : kNoOffset;
}

void dng_metadata::SetIPTC(dng_memory_block* block)
{
    ReplaceOwned(fIPTCBlock, block);
    fIPTCOffset = kNoOffset;
}

void dng_metadata::SetIPTC(dng_memory_block* block, uint64 offset)
{
    SetIPTC(block);
    fIPTCOffset = offset;
}

void dng_metadata::ClearIPTC()
{
    fIPTCBlock.reset();
    fIPTCOffset = kNoOffset;
}

dng_fingerprint dng_metadata::IPTCDigest(bool includePadding) const
{
    const uint32 length = IPTCLength();
    if (length == 0)
        return dng_fingerprint();

    const uint8* data = fIPTCBlock->Buffer_uint8();
    uint32 count = length;
    if (!includePadding)
    {
        for (uint32 i = 0; i < kMaxIPTCPadding && count > 0 && data[count - 1] == 0; ++i)
            --count;
    }

    dng_md5_printer printer;
    printer.Process(data, count);
    return printer.Result();
}

void dng_metadata::RebuildIPTC(dng_memory_allocator& allocator, bool padForTIFF)
{
    ClearIPTC();
    if (!fXMP)
        return;
    fXMP->RebuildIPTCFromXMP(*this, allocator, padForTIFF);
    fXMP->SetIPTCDigest(IPTCDigest(true));
}

// ---- XMP.

void dng_metadata::ResetXMP(dng_xmp* xmp)
{
    ReplaceOwned(fXMP, xmp);
}

void dng_metadata::SetXMP(dng_xmp* xmp, bool sidecar, bool newer)
{
    ResetXMP(xmp);
    fXMPIsMaster = sidecar;
    fXMPNewer = newer;
}

bool dng_metadata::ParseXMPWithBigTables(dng_host& host, const void* buffer, uint32 count, bool sidecar,
                                         bool newer)
{
    std::unique_ptr<dng_xmp> xmp;
    dng_big_table_dictionary dictionary(*fBigTableDictionary);
    try
    {
        xmp.reset(host.MakeXMP());
        ExtractBigTablesFromXMP(host, *xmp, dictionary, buffer, count);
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

    SetXMP(xmp.release(), sidecar, newer);
    *fBigTableDictionary = std::move(dictionary);
    return true;
}

void dng_metadata::SetEmbeddedXMP(dng_host& host, const void* buffer, uint32 count)
{
    if (!ParseXMPWithBigTables(host, buffer, count, false, false))
    {
        fEmbeddedXMPDigest = dng_fingerprint();
        return;
    }

    dng_md5_printer printer;
    printer.Process(buffer, count);
    fEmbeddedXMPDigest = printer.Result();

    // Both describe the file the packet was copied from, not this one.
    if (fXMP)
    {
        fXMP->Remove(kXMP_NS_Tessary, "SidecarForExtension");
        fXMP->Remove(kXMP_NS_Tessary, "EmbeddedXMPDigest");
    }
}

// ---- Whole-record operations.

void dng_metadata::SynchronizeMetadata()
{
    if (!fExif)
        ThrowProgramError("Expected valid fExif field in dng_metadata::SynchronizeMetadata");

    if (!fOriginalExif)
        fOriginalExif.reset(fExif->Clone());

    if (!fXMP)
        return;

    fXMP->CheckStringLists();
    fXMP->SyncIPTCWithDigest(*this);
    fXMP->SyncWithExif(*fExif, nullptr, false, false);
    fXMP->SyncOrientation(*this, fXMPIsMaster);
}

void dng_metadata::UpdateDateTimeToNow()
{
    dng_date_time_info now;
    CurrentDateTimeAndZone(now);

    if (fExif)
        fExif->SetDateTime(now);
    if (fXMP)
    {
        fXMP->UpdateDateTime(now);
        fXMP->UpdateMetadataDate(now);
    }
}

dng_memory_block* dng_metadata::BuildExifBlock(dng_memory_allocator& allocator, const dng_resolution* resolution,
                                               bool includeIPTC, const dng_jpeg_preview* preview,
                                               uint32 prefixBytes) const
{
    if (!fExif)
        ThrowProgramError("Expected valid fExif field in dng_metadata::BuildExifBlock");

    dng_memory_stream stream(allocator, nullptr, kExifBlockPageSize);

    dng_tiff_directory mainIFD;

    std::unique_ptr<tag_urational> xResolution;
    std::unique_ptr<tag_urational> yResolution;
    std::unique_ptr<tag_uint16> resolutionUnit;
    if (resolution)
    {
        xResolution = std::make_unique<tag_urational>(kTagXResolution, resolution->fXResolution);
        yResolution = std::make_unique<tag_urational>(kTagYResolution, resolution->fYResolution);
        resolutionUnit = std::make_unique<tag_uint16>(kTagResolutionUnit, resolution->fResolutionUnit);
        mainIFD.Add(xResolution.get());
        mainIFD.Add(yResolution.get());
        mainIFD.Add(resolutionUnit.get());
    }

    std::unique_ptr<tag_iptc> iptc;
    if (includeIPTC && IPTCLength() != 0)
    {
        iptc = std::make_unique<tag_iptc>(IPTCData(), IPTCLength());
        mainIFD.Add(iptc.get());
    }

    dng_exif_tag_set exifSet(mainIFD, *fExif, fIsMakerNoteSafe, MakerNoteData(), MakerNoteLength(), false);

    const uint64 exifOffset = SafeAdd(kFirstIFDOffset, mainIFD.Size());
    exifSet.Locate(exifOffset);
    const uint64 thumbnailOffset = SafeAdd(exifOffset, exifSet.Size());

    // IFD 1: the thumbnail, followed by its JPEG bytes.
    dng_tiff_directory thumbnailIFD;
    const dng_memory_block* jpeg = preview ? &preview->CompressedData() : nullptr;

    tag_uint16 compression(kTagCompression, kCompressionOldJPEG);
    tag_urational thumbXResolution(kTagXResolution, dng_urational(kThumbnailResolution, 1));
    tag_urational thumbYResolution(kTagYResolution, dng_urational(kThumbnailResolution, 1));
    tag_uint16 thumbResolutionUnit(kTagResolutionUnit, kResolutionUnitInch);
    tag_uint32 jpegOffset(kTagJPEGInterchangeFormat);
    tag_uint32 jpegLength(kTagJPEGInterchangeFormatLength, jpeg ? jpeg->LogicalSize() : 0);

    if (jpeg)
    {
        thumbnailIFD.Add(&compression);
        thumbnailIFD.Add(&thumbXResolution);
        thumbnailIFD.Add(&thumbYResolution);
        thumbnailIFD.Add(&thumbResolutionUnit);
        thumbnailIFD.Add(&jpegOffset);
        thumbnailIFD.Add(&jpegLength);

        const uint64 dataOffset = SafeAdd(thumbnailOffset, thumbnailIFD.Size());
        // The JPEG offset is a LONG: the whole structure must stay below 4 GiB.
        if (dataOffset > 0xFFFFFFFFu)
            ThrowOverflow("EXIF block too large");
        jpegOffset.Set((uint32)dataOffset);
        mainIFD.SetNextIFD(thumbnailOffset);
    }

    if (mainIFD.EntryCount() != 0)
    {
        const bool bigEndian = stream.SwapBytes() != (std::endian::native == std::endian::big);

        stream.SetWritePosition(0);
        stream.Put_uint16(bigEndian ? kByteOrderBig : kByteOrderLittle);
        stream.Put_uint16(kTIFFMagic);
        stream.Put_uint32((uint32)kFirstIFDOffset);

        mainIFD.Put(stream);
        exifSet.ExifIFD().Put(stream);
        exifSet.GPSIFD().Put(stream);

        if (jpeg)
        {
            thumbnailIFD.Put(stream);
            stream.Put(jpeg->Buffer(), jpeg->LogicalSize());
        }

        stream.Flush();
        stream.SetLength(stream.Position());
    }

    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(allocator, prefixBytes));
    // The stream leaves the prefix of an empty block uncleared.
    std::memset(block->Buffer(), 0, prefixBytes);
    return block.release();
}
