// In-place metadata update of TIFF and DNG files.

#include "dng/dng_update_meta.h"

#include "platform/vv_safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dng/dng_big_table.h"
#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_orientation.h"
#include "dng/dng_rational.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_xmp.h"
#include "platform/vv_format_identifiers.h"

namespace
{

// Tag codes handled here.
enum : uint32
{
    kTagOrientation = 274,
    kTagXMP = 700,
    kTagIPTC = 33723,
    kTagImageResources = 34377,
    kTagExifIFD = 34665,
    kTagGPSInfo = 34853,
    kTagDNGVersion = 50706,
    kTagRawDataUniqueID = 50781,
    kTagBigTableDigests = 52540,
    kTagBigTableOffsets = 52541,
    kTagBigTableByteCounts = 52542,
    kTagBigTableGroupIndex = 52556
};

constexpr uint32 kImageResourceSignature = VV_IMAGE_RESOURCE_SIGNATURE_U32;
constexpr uint32 kIPTCDigestResourceID = 1061;
constexpr uint64 kClassicLimit = 0xFFFFFFFFu;

struct dng_update_entry
{
    uint32 fCode = 0;
    uint32 fType = 0;
    uint64 fCount = 0;
    uint8 fValue[8] = {};
    uint64 fDataOffset = 0;
};

struct dng_update_directory
{
    uint64 fOffset = 0;
    uint64 fNextOffset = 0;
    std::vector<dng_update_entry> fEntries;

    dng_update_entry* Find(uint32 code)
    {
        for (auto& e : fEntries)
            if (e.fCode == code)
                return &e;
        return nullptr;
    }
};

// Width of one value component as held in an entry's value field: rationals
// and type 15 are pairs of 32-bit words, and IPTC stored as LONG is a byte run
// whose bytes must never be swapped.
uint32 ComponentWidth(uint32 code, uint32 type)
{
    if (type == ttRational || type == ttSRational || type == 15)
        return 4;
    if (code == kTagIPTC && type == ttLong)
        return 1;
    return TagTypeSize(type);
}

// Byte size of an entry's data; saturates instead of wrapping so that a huge
// count from the file always counts as out-of-line.
uint64 DataSize(uint32 type, uint64 count)
{
    const uint64 size = TagTypeSize(type);
    if (size != 0 && count > ~uint64(0) / size)
        return ~uint64(0);
    return count * size;
}

// Host-order components to file-order bytes.
std::vector<uint8> ToFileOrder(const uint8* data, uint64 bytes, uint32 width, bool swap)
{
    std::vector<uint8> out(data, data + bytes);
    if (swap && width > 1)
        for (uint64 i = 0; i + width <= bytes; i += width)
            std::reverse(out.begin() + (std::ptrdiff_t)i, out.begin() + (std::ptrdiff_t)(i + width));
    return out;
}

class dng_update_context
{
public:
    dng_update_context(dng_host& host, dng_stream& stream)
        : fHost(host), fStream(stream), fOriginalLength(stream.Length())
    {
    }

    dng_host& fHost;
    dng_stream& fStream;
    bool fRestoreOnFailure = true;
    uint64 fOriginalLength = 0;
    bool fBigTIFF = false;
    bool fIsDNG = false;

    dng_update_directory fMainIFD, fExifIFD, fGPSIFD;
    dng_update_directory fMainIFDOriginal, fExifIFDOriginal, fGPSIFDOriginal;

    std::vector<std::pair<uint64, uint64>> fFreeRanges;

    // Overwrites of old bytes, held back until the first directory is
    // written over its old place: until then a failure only has to cut the
    // file back to restore it.
    std::vector<std::pair<uint64, std::vector<uint8>>> fPendingWrites;

    uint32 InlineSize() const { return fBigTIFF ? 8 : 4; }

    void ReadHeaderAndDirectories();
    void ReadDirectory(dng_update_directory& dir);
    void SetTag(dng_update_directory& dir, uint32 code, uint32 type, uint64 count, const void* data,
                bool remove, bool allowInPlace);
    void RemoveTag(dng_update_directory& dir, uint32 code);
    void MoveTag(dng_update_directory& from, dng_update_directory& to, uint32 code);
    void PlaceEntryData(dng_update_entry& entry, uint32 newType, uint64 newCount);
    void AddFreeRange(uint64 offset, uint64 length);
    bool RewriteDirectory(dng_update_directory& dir, const dng_update_directory& snapshot);
    void WriteDirectory(const dng_update_directory& dir);
    void RewriteDirectories();
    void UpdateIPTCDigestResource(const dng_fingerprint& digest);
    void UpdateExifTags(const dng_exif& exif);
    void ReadBigTableIndex(dng_big_table_index& index);
    void WriteBigTableIndex(const dng_big_table_index& index);
    void ReadBigTableDigestPairs(std::map<dng_fingerprint, dng_fingerprint>& pairs);
    void WriteBigTableDigestPairs(const std::map<dng_fingerprint, dng_fingerprint>& pairs);

    void ApplyPendingWrites();
    void ZeroFreeRanges();
    void RestoreAfterFailure() noexcept;

    // Position at the end of the file where `bytes` may be appended on an
    // even offset; writes the pad byte. Fails when a classic file would grow
    // past 4 GiB.
    uint64 AppendPosition(uint64 bytes);

    [[noreturn]] void ThrowTooBig() const
    {
        Throw_dng_error(fIsDNG ? dng_error_image_too_big_dng : dng_error_image_too_big_tiff);
    }

    std::vector<uint8> ReadData(const dng_update_entry& entry);
    uint64 FirstValue(const dng_update_entry& entry);
    bool IsOutOfLine(uint32 type, uint64 count) const { return DataSize(type, count) > InlineSize(); }

    // Convenience writers used by the EXIF step.
    void SetASCII(dng_update_directory& dir, uint32 code, const dng_string& text);
    void SetEncodedText(dng_update_directory& dir, uint32 code, const dng_string& text);
    void SetRational(dng_update_directory& dir, uint32 code, const dng_urational* values, uint32 count);
    void SetDateTimeTags(const dng_date_time_info& info, uint32 dateCode, uint32 subsecCode, uint32 offsetCode,
                         bool offsetAllowed);
};

void dng_update_context::AddFreeRange(uint64 offset, uint64 length)
{
    // Only bytes of the old file can be no longer used; an entry claiming
    // data past the old end must not make the update write zeros out there.
    if (offset >= fOriginalLength)
        return;
    length = std::min(length, fOriginalLength - offset);
    if (length != 0)
        fFreeRanges.emplace_back(offset, length);
}

uint64 dng_update_context::AppendPosition(uint64 bytes)
{
    const uint64 position = fStream.Length();
    const uint64 pad = position & 1;
    if (!fBigTIFF && (bytes > kClassicLimit || position + pad > kClassicLimit - bytes))
        ThrowTooBig();
    fStream.SetWritePosition(position);
    if (pad)
        fStream.Put_uint8(0);
    return position + pad;
}

void dng_update_context::ReadHeaderAndDirectories()
{
    fStream.SetReadPosition(0);
    const uint16 order = fStream.Get_uint16();
    if (order == 0x4D4D)
        fStream.SetSwapBytes(std::endian::native != std::endian::big);
    else if (order == 0x4949)
        fStream.SetSwapBytes(std::endian::native != std::endian::little);
    else
        ThrowBadFormat("TIFF byte order");

    const uint16 magic = fStream.Get_uint16();
    if (magic == 43)
    {
        fBigTIFF = true;
        const uint16 offsetSize = fStream.Get_uint16();
        const uint16 reserved = fStream.Get_uint16();
        if (offsetSize != 8 || reserved != 0)
            ThrowBadFormat("BigTIFF header");
    }
    else if (magic != 42)
        ThrowBadFormat("TIFF magic");

    const uint64 first = fBigTIFF ? fStream.Get_uint64() : fStream.Get_uint32();
    fStream.SetReadPosition(first);
    ReadDirectory(fMainIFD);
    fMainIFDOriginal = fMainIFD;

    if (const dng_update_entry* version = fMainIFD.Find(kTagDNGVersion))
    {
        uint8 bytes[4] = {};
        const uint64 size = std::min<uint64>(4, DataSize(version->fType, version->fCount));
        if (IsOutOfLine(version->fType, version->fCount))
        {
            fStream.SetReadPosition(version->fDataOffset);
            fStream.Get(bytes, (uint32)size);
        }
        else
            std::memcpy(bytes, version->fValue, size);
        fIsDNG = (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
    }

    const std::pair<uint32, std::pair<dng_update_directory*, dng_update_directory*>> links[] = {
        {kTagExifIFD, {&fExifIFD, &fExifIFDOriginal}}, {kTagGPSInfo, {&fGPSIFD, &fGPSIFDOriginal}}};
    for (const auto& link : links)
    {
        const dng_update_entry* entry = fMainIFD.Find(link.first);
        if (!entry || entry->fCount == 0)
            continue;
        const uint64 offset = FirstValue(*entry);
        if (offset == 0)
            continue;
        fStream.SetReadPosition(offset);
        ReadDirectory(*link.second.first);
        *link.second.second = *link.second.first;
    }
}

uint64 dng_update_context::FirstValue(const dng_update_entry& entry)
{
    // Nothing has changed yet: inline values still lie at fDataOffset too.
    fStream.SetReadPosition(entry.fDataOffset);
    return fStream.TagValue_uint64(entry.fType);
}

void dng_update_context::ReadDirectory(dng_update_directory& dir)
{
    dir.fOffset = fStream.Position();
    uint64 count;
    if (fBigTIFF)
    {
        count = fStream.Get_uint64();
        if (count > 0xFFFF)
            ThrowBadFormat("BigTIFF directory entry count");
    }
    else
        count = fStream.Get_uint16();

    dir.fEntries.clear();
    dir.fEntries.reserve((size_t)count);
    for (uint64 i = 0; i < count; ++i)
    {
        dng_update_entry e;
        e.fCode = fStream.Get_uint16();
        e.fType = fStream.Get_uint16();
        e.fCount = fBigTIFF ? fStream.Get_uint64() : fStream.Get_uint32();
        if (IsOutOfLine(e.fType, e.fCount))
        {
            const uint64 offset = fBigTIFF ? fStream.Get_uint64() : fStream.Get_uint32();
            std::memcpy(e.fValue, &offset, 8);
            e.fDataOffset = offset;
        }
        else
        {
            e.fDataOffset = fStream.Position();
            const uint32 width = ComponentWidth(e.fCode, e.fType);
            for (uint32 at = 0; at < InlineSize();)
            {
                switch (width)
                {
                    case 8:
                    {
                        const uint64 v = fStream.Get_uint64();
                        std::memcpy(e.fValue + at, &v, 8);
                        at += 8;
                        break;
                    }
                    case 4:
                    {
                        const uint32 v = fStream.Get_uint32();
                        std::memcpy(e.fValue + at, &v, 4);
                        at += 4;
                        break;
                    }
                    case 2:
                    {
                        const uint16 v = fStream.Get_uint16();
                        std::memcpy(e.fValue + at, &v, 2);
                        at += 2;
                        break;
                    }
                    default:
                        e.fValue[at++] = fStream.Get_uint8();
                        break;
                }
            }
        }
        dir.fEntries.push_back(e);
    }
    dir.fNextOffset = fBigTIFF ? fStream.Get_uint64() : fStream.Get_uint32();
}

std::vector<uint8> dng_update_context::ReadData(const dng_update_entry& entry)
{
    if (entry.fDataOffset == 0)
        Throw_dng_error(dng_error_unknown, "Expected fTagOffset");
    const uint64 size = DataSize(entry.fType, entry.fCount);
    if (size > fStream.Length())
        ThrowEndOfFile("in-place update: tag data");
    std::vector<uint8> bytes((size_t)size);
    fStream.SetReadPosition(entry.fDataOffset);
    for (uint64 done = 0; done < size;)
    {
        const uint32 chunk = (uint32)std::min<uint64>(size - done, 0x10000000);
        fStream.Get(bytes.data() + done, chunk);
        done += chunk;
    }
    // File order to host-order components.
    const uint32 width = ComponentWidth(entry.fCode, entry.fType);
    if (fStream.SwapBytes() && width > 1)
        for (uint64 i = 0; i + width <= size; i += width)
            std::reverse(bytes.begin() + (std::ptrdiff_t)i, bytes.begin() + (std::ptrdiff_t)(i + width));
    return bytes;
}

void dng_update_context::RemoveTag(dng_update_directory& dir, uint32 code)
{
    for (auto it = dir.fEntries.begin(); it != dir.fEntries.end(); ++it)
    {
        if (it->fCode != code)
            continue;
        if (IsOutOfLine(it->fType, it->fCount))
        {
            if (it->fDataOffset == 0)
                Throw_dng_error(dng_error_unknown, "Expected fTagOffset");
            AddFreeRange(it->fDataOffset, DataSize(it->fType, it->fCount));
        }
        dir.fEntries.erase(it);
        return;
    }
}

void dng_update_context::MoveTag(dng_update_directory& from, dng_update_directory& to, uint32 code)
{
    for (auto it = from.fEntries.begin(); it != from.fEntries.end(); ++it)
    {
        if (it->fCode != code)
            continue;
        if (!to.Find(code))
            to.fEntries.push_back(*it);
        from.fEntries.erase(it);
        return;
    }
}

void dng_update_context::PlaceEntryData(dng_update_entry& entry, uint32 newType, uint64 newCount)
{
    if (entry.fType != 0 && IsOutOfLine(entry.fType, entry.fCount))
    {
        if (entry.fDataOffset == 0)
            Throw_dng_error(dng_error_unknown, "Expected fTagOffset");
        AddFreeRange(entry.fDataOffset, DataSize(entry.fType, entry.fCount));
    }
    std::memset(entry.fValue, 0, 8);
    entry.fDataOffset = 0;
    if (IsOutOfLine(newType, newCount))
    {
        const uint64 position = AppendPosition(DataSize(newType, newCount));
        entry.fDataOffset = position;
        std::memcpy(entry.fValue, &position, 8);
    }
    entry.fType = newType;
    entry.fCount = newCount;
}

void dng_update_context::SetTag(dng_update_directory& dir, uint32 code, uint32 type, uint64 count,
                                const void* data, bool remove, bool allowInPlace)
{
    if (remove)
    {
        RemoveTag(dir, code);
        return;
    }

    const uint32 width = ComponentWidth(code, type);
    if (width != 1 && width != 2 && width != 4 && width != 8)
        Throw_dng_error(dng_error_unknown, nullptr, "in-place update: tag type of unknown size");

    const uint64 size = DataSize(type, count);
    const uint8* bytes = static_cast<const uint8*>(data);
    const bool fits = size <= InlineSize();

    if (dng_update_entry* entry = dir.Find(code))
    {
        if (entry->fType == type && entry->fCount == count)
        {
            if (fits)
            {
                std::memcpy(entry->fValue, bytes, (size_t)size);
                return;
            }
            if (ReadData(*entry) == std::vector<uint8>(bytes, bytes + size))
                return;
            if (allowInPlace)
            {
                fPendingWrites.emplace_back(entry->fDataOffset,
                                            ToFileOrder(bytes, size, width, fStream.SwapBytes()));
                return;
            }
        }
        RemoveTag(dir, code);
    }

    dng_update_entry added;
    added.fCode = code;
    PlaceEntryData(added, type, count);
    if (fits)
        std::memcpy(added.fValue, bytes, (size_t)size);
    else
    {
        if (width == 1 && size > 0xFFFFFFFFu)
            Throw_dng_error(dng_error_unknown, nullptr, "in-place update: byte run too long");
        const std::vector<uint8> out = ToFileOrder(bytes, size, width, fStream.SwapBytes());
        fStream.SetWritePosition(added.fDataOffset);
        for (uint64 done = 0; done < size;)
        {
            const uint32 chunk = (uint32)std::min<uint64>(size - done, 0x10000000);
            fStream.Put(out.data() + done, chunk);
            done += chunk;
        }
    }
    dir.fEntries.push_back(added);
}

void dng_update_context::WriteDirectory(const dng_update_directory& dir)
{
    fStream.SetWritePosition(dir.fOffset);
    if (fBigTIFF)
        fStream.Put_uint64(dir.fEntries.size());
    else
        fStream.Put_uint16((uint16)dir.fEntries.size());
    for (const auto& e : dir.fEntries)
    {
        fStream.Put_uint16((uint16)e.fCode);
        fStream.Put_uint16((uint16)e.fType);
        if (fBigTIFF)
            fStream.Put_uint64(e.fCount);
        else
            fStream.Put_uint32((uint32)e.fCount);
        if (IsOutOfLine(e.fType, e.fCount))
        {
            if (fBigTIFF)
                fStream.Put_uint64(e.fDataOffset);
            else
                fStream.Put_uint32((uint32)e.fDataOffset);
            continue;
        }
        const uint32 width = ComponentWidth(e.fCode, e.fType);
        for (uint32 at = 0; at < InlineSize();)
        {
            switch (width)
            {
                case 8:
                {
                    uint64 v;
                    std::memcpy(&v, e.fValue + at, 8);
                    fStream.Put_uint64(v);
                    at += 8;
                    break;
                }
                case 4:
                {
                    uint32 v;
                    std::memcpy(&v, e.fValue + at, 4);
                    fStream.Put_uint32(v);
                    at += 4;
                    break;
                }
                case 2:
                {
                    uint16 v;
                    std::memcpy(&v, e.fValue + at, 2);
                    fStream.Put_uint16(v);
                    at += 2;
                    break;
                }
                default:
                    fStream.Put_uint8(e.fValue[at++]);
                    break;
            }
        }
    }
    if (fBigTIFF)
        fStream.Put_uint64(dir.fNextOffset);
    else
        fStream.Put_uint32((uint32)dir.fNextOffset);
}

bool dng_update_context::RewriteDirectory(dng_update_directory& dir, const dng_update_directory& snapshot)
{
    std::stable_sort(dir.fEntries.begin(), dir.fEntries.end(),
                     [](const dng_update_entry& a, const dng_update_entry& b) { return a.fCode < b.fCode; });

    if (dir.fOffset == snapshot.fOffset && dir.fNextOffset == snapshot.fNextOffset &&
        dir.fEntries.size() == snapshot.fEntries.size())
    {
        bool same = true;
        for (size_t i = 0; same && i < dir.fEntries.size(); ++i)
        {
            const auto& a = dir.fEntries[i];
            const auto& b = snapshot.fEntries[i];
            same = a.fCode == b.fCode && a.fType == b.fType && a.fCount == b.fCount &&
                   std::memcmp(a.fValue, b.fValue, 8) == 0;
        }
        if (same)
            return false;
    }

    auto dirSize = [this](uint64 n) -> uint64 { return n == 0 ? 0 : fBigTIFF ? n * 20 + 16 : n * 12 + 6; };
    const uint64 d = dirSize(dir.fEntries.size());
    const uint64 f = dirSize(snapshot.fEntries.size());

    if (f < d)
    {
        dir.fOffset = AppendPosition(d);
        WriteDirectory(dir);
        AddFreeRange(snapshot.fOffset, f);
    }
    else if (d > 0)
    {
        ApplyPendingWrites();
        fRestoreOnFailure = false;
        WriteDirectory(dir);
        AddFreeRange(dir.fOffset + d, f - d);
    }
    else
    {
        dir.fOffset = 0;
        AddFreeRange(snapshot.fOffset, f);
    }
    return true;
}

void dng_update_context::RewriteDirectories()
{
    const uint32 linkType = fBigTIFF ? ttLong8 : ttLong;
    const std::pair<uint32, std::pair<dng_update_directory*, dng_update_directory*>> links[] = {
        {kTagExifIFD, {&fExifIFD, &fExifIFDOriginal}}, {kTagGPSInfo, {&fGPSIFD, &fGPSIFDOriginal}}};
    for (const auto& link : links)
    {
        dng_update_directory& dir = *link.second.first;
        if (RewriteDirectory(dir, *link.second.second) && dir.fOffset != link.second.second->fOffset)
        {
            const uint64 offset64 = dir.fOffset;
            const uint32 offset32 = (uint32)dir.fOffset;
            SetTag(fMainIFD, link.first, linkType, 1, fBigTIFF ? (const void*)&offset64 : (const void*)&offset32,
                   dir.fEntries.empty(), true);
        }
    }

    const bool wasChanged = RewriteDirectory(fMainIFD, fMainIFDOriginal);
    if (wasChanged)
    {
        ApplyPendingWrites();
        fRestoreOnFailure = false;
        if (fMainIFD.fOffset != fMainIFDOriginal.fOffset)
        {
            if (fBigTIFF)
            {
                fStream.SetWritePosition(8);
                fStream.Put_uint64(fMainIFD.fOffset);
            }
            else
            {
                fStream.SetWritePosition(4);
                fStream.Put_uint32((uint32)fMainIFD.fOffset);
            }
        }
    }
    ApplyPendingWrites();
    fStream.Flush();
    fRestoreOnFailure = false;
}

void dng_update_context::ApplyPendingWrites()
{
    for (const auto& [offset, bytes] : fPendingWrites)
    {
        fStream.SetWritePosition(offset);
        for (size_t done = 0; done < bytes.size();)
        {
            const uint32 chunk = (uint32)std::min<size_t>(bytes.size() - done, 0x10000000);
            fStream.Put(bytes.data() + done, chunk);
            done += chunk;
        }
    }
    fPendingWrites.clear();
}

void dng_update_context::ZeroFreeRanges()
{
    if (fFreeRanges.empty())
        return;
    std::sort(fFreeRanges.begin(), fFreeRanges.end());
    for (const auto& [offset, length] : fFreeRanges)
    {
        fStream.SetWritePosition(offset);
        fStream.PutZeros(length);
    }
    fStream.Flush();
}

void dng_update_context::RestoreAfterFailure() noexcept
{
    if (!fRestoreOnFailure)
        return;
    try
    {
        fStream.Flush();
    }
    catch (...)
    {
    }
    try
    {
        fStream.SetLength(fOriginalLength);
    }
    catch (...)
    {
    }
}

void dng_update_context::UpdateIPTCDigestResource(const dng_fingerprint& digest)
{
    const dng_update_entry* entry = fMainIFD.Find(kTagImageResources);
    if (!entry)
        return;
    const uint64 size = DataSize(entry->fType, entry->fCount);
    const uint64 start = entry->fDataOffset;
    if (start > ~uint64(0) - size)
        return;
    const uint64 end = start + size;

    TempBigEndian bigEndian(fStream);
    uint64 block = start;
    while (block + 12 <= end && block + 12 > block)
    {
        fStream.SetReadPosition(block);
        const uint32 signature = fStream.Get_uint32();
        const uint16 id = fStream.Get_uint16();
        const uint8 nameLength = fStream.Get_uint8();
        uint64 skip = nameLength + ((nameLength & 1) == 0 ? 1 : 0);
        fStream.SetReadPosition(fStream.Position() + skip);
        const uint32 dataSize = fStream.Get_uint32();
        const uint64 dataStart = fStream.Position();
        if (dataStart + dataSize > end)
            return;
        if (signature == kImageResourceSignature && id == kIPTCDigestResourceID && dataSize == 16)
        {
            dng_fingerprint stored;
            fStream.Get(stored.data, 16);
            if (!(stored == digest))
                fPendingWrites.emplace_back(dataStart, std::vector<uint8>(digest.data, digest.data + 16));
            return;
        }
        block = dataStart + dataSize + (dataSize & 1);
    }
}

void dng_update_context::SetASCII(dng_update_directory& dir, uint32 code, const dng_string& text)
{
    const uint32 length = text.Length();
    SetTag(dir, code, ttAscii, (uint64)length + 1, text.Get(), length == 0, true);
}

void dng_update_context::SetEncodedText(dng_update_directory& dir, uint32 code, const dng_string& text)
{
    if (text.IsEmpty())
    {
        SetTag(dir, code, ttUndefined, 0, nullptr, true, true);
        return;
    }
    std::vector<uint8> bytes;
    if (text.IsASCII())
    {
        static const uint8 kPrefix[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
        bytes.assign(kPrefix, kPrefix + 8);
        bytes.insert(bytes.end(), text.Get(), text.Get() + text.Length());
    }
    else
    {
        static const uint8 kPrefix[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
        bytes.assign(kPrefix, kPrefix + 8);
        dng_memory_data buffer;
        const uint32 units = text.Get_UTF16(buffer);
        const uint16* p = buffer.Buffer_uint16();
        // The tag is UNDEFINED (single bytes), so the units are laid out in
        // the file's byte order here.
        const bool bigEndian = (std::endian::native == std::endian::big) != fStream.SwapBytes();
        for (uint32 i = 0; i < units; ++i)
        {
            const uint8 hi = (uint8)(p[i] >> 8), lo = (uint8)p[i];
            bytes.push_back(bigEndian ? hi : lo);
            bytes.push_back(bigEndian ? lo : hi);
        }
    }
    SetTag(dir, code, ttUndefined, bytes.size(), bytes.data(), false, true);
}

void dng_update_context::SetRational(dng_update_directory& dir, uint32 code, const dng_urational* values,
                                     uint32 count)
{
    uint32 words[6] = {};
    for (uint32 i = 0; i < count; ++i)
    {
        words[2 * i] = values[i].n;
        words[2 * i + 1] = values[i].d;
    }
    SetTag(dir, code, ttRational, count, words, values[0].d == 0, true);
}

void dng_update_context::SetDateTimeTags(const dng_date_time_info& info, uint32 dateCode, uint32 subsecCode,
                                         uint32 offsetCode, bool offsetAllowed)
{
    dng_update_directory& dateDir = dateCode == 306 ? fMainIFD : fExifIFD;
    if (info.IsValid())
    {
        const dng_date_time& dt = info.DateTime();
        char text[32];
        std::snprintf(text, sizeof text, "%04u:%02u:%02u %02u:%02u:%02u", (unsigned)dt.fYear, (unsigned)dt.fMonth,
                      (unsigned)dt.fDay, (unsigned)dt.fHour, (unsigned)dt.fMinute, (unsigned)dt.fSecond);
        SetTag(dateDir, dateCode, ttAscii, 20, text, false, true);
    }
    else
        SetTag(dateDir, dateCode, ttAscii, 0, nullptr, true, true);

    SetASCII(fExifIFD, subsecCode, info.Subseconds());

    if (offsetAllowed || fExifIFD.Find(offsetCode))
    {
        if (info.IsValid() && info.IsValidZone())
        {
            const dng_string zone = info.OffsetTime();
            char text[7] = {};
            std::memcpy(text, zone.Get(), std::min<uint32>(6, zone.Length()));
            SetTag(fExifIFD, offsetCode, ttAscii, 7, text, false, true);
        }
        else
            SetTag(fExifIFD, offsetCode, ttAscii, 0, nullptr, true, true);
    }
}

void dng_update_context::UpdateExifTags(const dng_exif& exif)
{
    static const uint32 kToExif[] = {
        36864, 36867, 36868, 37520, 37521, 37522, 36880, 36881, 36882, 37510, 42032, 42036, 33434, 37377, 33437,
        37378, 37379, 37380, 37381, 37382, 37386, 34855, 34864, 34865, 34866, 34867, 34868, 34869, 37385, 34850,
        37383, 37384, 41495, 41989, 41728, 41729, 41730, 41985, 41986, 41987, 41991, 41992, 41993, 41994, 41996,
        41988, 41493, 40961, 41486, 41487, 41488, 37396, 37500, 42016, 42033, 42034, 42035, 42037, 37888, 37889,
        37890, 37891, 37892, 37893};
    static const uint32 kToMain[] = {306, 315, 305, 33432, 270, 37393, 271, 272, 50735, 50741, 50736, 34859, 33423};
    for (uint32 code : kToExif)
        MoveTag(fMainIFD, fExifIFD, code);
    for (uint32 code : kToMain)
        MoveTag(fExifIFD, fMainIFD, code);

    {
        const uint32 v = exif.fExifVersion;
        const uint8 bytes[4] = {(uint8)(v >> 24), (uint8)(v >> 16), (uint8)(v >> 8), (uint8)v};
        SetTag(fExifIFD, 36864, ttUndefined, 4, bytes, v == 0, true);
    }

    const bool v0231 = exif.ExifVersionAtLeast0231();
    SetDateTimeTags(exif.fDateTime, 306, 37520, 36880, v0231);
    SetDateTimeTags(exif.fDateTimeOriginal, 36867, 37521, 36881, v0231);
    SetDateTimeTags(exif.fDateTimeDigitized, 36868, 37522, 36882, v0231);

    SetASCII(fMainIFD, 270, exif.fImageDescription);
    SetASCII(fMainIFD, 315, exif.fArtist);
    SetASCII(fMainIFD, 305, exif.fSoftware);

    if (exif.fCopyright2.IsEmpty())
        SetASCII(fMainIFD, 33432, exif.fCopyright);
    else
    {
        std::vector<uint8> bytes(exif.fCopyright.Get(), exif.fCopyright.Get() + exif.fCopyright.Length());
        bytes.push_back(0);
        bytes.insert(bytes.end(), exif.fCopyright2.Get(), exif.fCopyright2.Get() + exif.fCopyright2.Length());
        bytes.push_back(0);
        SetTag(fMainIFD, 33432, ttAscii, bytes.size(), bytes.data(), false, true);
    }

    SetEncodedText(fExifIFD, 37510, exif.fUserComment);

    const bool v0230 = exif.ExifVersionAtLeast0230();
    if (v0230 || fExifIFD.Find(42032))
        SetASCII(fExifIFD, 42032, exif.fOwnerName);
    if (v0230 || fExifIFD.Find(42036))
        SetASCII(fExifIFD, 42036, exif.fLensName);

    if (fIsDNG || fMainIFD.Find(37393))
    {
        const uint32 number = exif.fImageNumber;
        SetTag(fMainIFD, 37393, ttLong, 1, &number, number == 0xFFFFFFFFu, true);
    }

    {
        const uint32 v = exif.fGPSVersionID;
        const uint8 bytes[4] = {(uint8)(v >> 24), (uint8)(v >> 16), (uint8)(v >> 8), (uint8)v};
        SetTag(fGPSIFD, 0, ttByte, 4, bytes, v == 0, true);
    }
    SetASCII(fGPSIFD, 1, exif.fGPSLatitudeRef);
    SetRational(fGPSIFD, 2, exif.fGPSLatitude, 3);
    SetASCII(fGPSIFD, 3, exif.fGPSLongitudeRef);
    SetRational(fGPSIFD, 4, exif.fGPSLongitude, 3);
    {
        const uint8 ref = (uint8)exif.fGPSAltitudeRef;
        SetTag(fGPSIFD, 5, ttByte, 1, &ref, exif.fGPSAltitudeRef == 0xFFFFFFFFu, true);
    }
    SetRational(fGPSIFD, 6, &exif.fGPSAltitude, 1);
    SetRational(fGPSIFD, 7, exif.fGPSTimeStamp, 3);
    SetASCII(fGPSIFD, 8, exif.fGPSSatellites);
    SetASCII(fGPSIFD, 9, exif.fGPSStatus);
    SetASCII(fGPSIFD, 10, exif.fGPSMeasureMode);
    SetRational(fGPSIFD, 11, &exif.fGPSDOP, 1);
    SetASCII(fGPSIFD, 12, exif.fGPSSpeedRef);
    SetRational(fGPSIFD, 13, &exif.fGPSSpeed, 1);
    SetASCII(fGPSIFD, 14, exif.fGPSTrackRef);
    SetRational(fGPSIFD, 15, &exif.fGPSTrack, 1);
    SetASCII(fGPSIFD, 16, exif.fGPSImgDirectionRef);
    SetRational(fGPSIFD, 17, &exif.fGPSImgDirection, 1);
    SetASCII(fGPSIFD, 18, exif.fGPSMapDatum);
    SetASCII(fGPSIFD, 19, exif.fGPSDestLatitudeRef);
    SetRational(fGPSIFD, 20, exif.fGPSDestLatitude, 3);
    SetASCII(fGPSIFD, 21, exif.fGPSDestLongitudeRef);
    SetRational(fGPSIFD, 22, exif.fGPSDestLongitude, 3);
    SetASCII(fGPSIFD, 23, exif.fGPSDestBearingRef);
    SetRational(fGPSIFD, 24, &exif.fGPSDestBearing, 1);
    SetASCII(fGPSIFD, 25, exif.fGPSDestDistanceRef);
    SetRational(fGPSIFD, 26, &exif.fGPSDestDistance, 1);
    SetEncodedText(fGPSIFD, 27, exif.fGPSProcessingMethod);
    SetEncodedText(fGPSIFD, 28, exif.fGPSAreaInformation);
    SetASCII(fGPSIFD, 29, exif.fGPSDateStamp);
    {
        const uint16 differential = (uint16)exif.fGPSDifferential;
        SetTag(fGPSIFD, 30, ttShort, 1, &differential, exif.fGPSDifferential == 0xFFFFFFFFu, true);
    }
    SetRational(fGPSIFD, 31, &exif.fGPSHPositioningError, 1);
}

// Reads all values of an entry as 64-bit numbers.
// (inline values are still at their read position when this runs).
std::vector<uint64> ReadValues64(dng_stream& stream, const dng_update_entry& entry, size_t count)
{
    std::vector<uint64> values;
    values.reserve(count);
    stream.SetReadPosition(entry.fDataOffset);
    for (size_t i = 0; i < count; ++i)
        values.push_back(stream.TagValue_uint64(entry.fType));
    return values;
}

void dng_update_context::ReadBigTableIndex(dng_big_table_index& index)
{
    const dng_update_entry* digests = fMainIFD.Find(kTagBigTableDigests);
    const dng_update_entry* offsets = fMainIFD.Find(kTagBigTableOffsets);
    const dng_update_entry* counts = fMainIFD.Find(kTagBigTableByteCounts);
    if (!digests || !offsets || !counts)
        return;
    if (digests->fType != ttByte || digests->fCount < 16)
        return;
    const uint64 n = digests->fCount / 16;
    if (n != offsets->fCount || n != counts->fCount)
        return;
    // Each value takes at least one byte of the file: a count beyond the
    // file cannot be real and must not size an allocation.
    if (n > fStream.Length() / 16)
        return;

    const std::vector<uint8> digestBytes = ReadData(*digests);
    const uint64 length = fStream.Length();
    if (TagTypeSize(offsets->fType) == 0 || TagTypeSize(counts->fType) == 0)
        return;
    const std::vector<uint64> offsetValues =
        ReadValues64(fStream, *offsets, (size_t)n);
    const std::vector<uint64> countValues =
        ReadValues64(fStream, *counts, (size_t)n);

    for (size_t i = 0; i < (size_t)n; ++i)
    {
        dng_fingerprint digest;
        std::memcpy(digest.data, digestBytes.data() + 16 * i, 16);
        const uint64 offset = offsetValues[i];
        const uint64 bytes = countValues[i];
        if (digest.IsNull() || offset == 0 || bytes == 0 || offset > length || bytes > length - offset)
            continue;
        index.emplace(digest, dng_big_table_index_entry{(uint32)bytes, offset});
    }
}

void dng_update_context::WriteBigTableIndex(const dng_big_table_index& index)
{
    std::vector<uint8> digests;
    std::vector<uint64> offsets64;
    std::vector<uint32> offsets32, counts;
    for (const auto& [digest, entry] : index)
    {
        digests.insert(digests.end(), digest.data, digest.data + 16);
        offsets64.push_back(entry.fOffset);
        offsets32.push_back((uint32)entry.fOffset);
        counts.push_back(entry.fByteCount);
    }
    const bool empty = index.empty();
    const uint64 n = index.size();
    SetTag(fMainIFD, kTagBigTableDigests, ttByte, 16 * n, digests.data(), empty, false);
    if (fBigTIFF)
        SetTag(fMainIFD, kTagBigTableOffsets, ttLong8, n, offsets64.data(), empty, false);
    else
        SetTag(fMainIFD, kTagBigTableOffsets, ttLong, n, offsets32.data(), empty, false);
    SetTag(fMainIFD, kTagBigTableByteCounts, ttLong, n, counts.data(), empty, false);
}

void dng_update_context::ReadBigTableDigestPairs(std::map<dng_fingerprint, dng_fingerprint>& pairs)
{
    const dng_update_entry* entry = fMainIFD.Find(kTagBigTableGroupIndex);
    if (!entry || entry->fType != ttByte || entry->fCount < 16)
        return;
    const uint64 n = entry->fCount / 16;
    if (n % 2 != 0)
        return;
    const std::vector<uint8> bytes = ReadData(*entry);
    for (uint64 i = 0; i + 1 < n; i += 2)
    {
        dng_fingerprint key, table;
        std::memcpy(key.data, bytes.data() + 16 * i, 16);
        std::memcpy(table.data, bytes.data() + 16 * (i + 1), 16);
        pairs.emplace(key, table);
    }
}

void dng_update_context::WriteBigTableDigestPairs(const std::map<dng_fingerprint, dng_fingerprint>& pairs)
{
    std::vector<uint8> bytes;
    for (const auto& [key, table] : pairs)
    {
        bytes.insert(bytes.end(), key.data, key.data + 16);
        bytes.insert(bytes.end(), table.data, table.data + 16);
    }
    SetTag(fMainIFD, kTagBigTableGroupIndex, ttByte, bytes.size(), bytes.data(), pairs.empty(), false);
}

// Collects the tables of a dictionary in digest order.
class table_collector final : public dng_big_table_accessor
{
public:
    std::vector<std::pair<dng_fingerprint, dng_ref_counted_block>> fTables;

    bool HasTable(const dng_fingerprint&) const override { return false; }
    bool GetTable(const dng_fingerprint&, dng_ref_counted_block&) const override { return false; }
    void AddTable(const dng_fingerprint& fingerprint, const dng_ref_counted_block& block) override
    {
        fTables.emplace_back(fingerprint, block);
    }
    void CopyTo(dng_big_table_accessor&) const override {}
    bool GetReplacementFingerprint(const dng_fingerprint&, dng_fingerprint&) const override { return false; }
};

void UpdateBigTables(dng_update_context& ctx, const dng_metadata& copy)
{
    table_collector tables;
    copy.BigTableDictionary().CopyTo(tables);
    std::sort(tables.fTables.begin(), tables.fTables.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    dng_big_table_index index;
    ctx.ReadBigTableIndex(index);

    bool appended = false;
    for (const auto& [digest, block] : tables.fTables)
    {
        if (index.count(digest))
            continue;
        const uint32 size = block.LogicalSize();
        const uint64 position = ctx.AppendPosition(size);
        if (size)
            ctx.fStream.Put(block.Buffer(), size);
        index.emplace(digest, dng_big_table_index_entry{size, position});
        appended = true;
    }
    if (appended)
        ctx.WriteBigTableIndex(index);

    std::map<dng_fingerprint, dng_fingerprint> pairs;
    ctx.ReadBigTableDigestPairs(pairs);
    bool added = false;
    for (const auto& [key, table] : copy.BigTableGroupIndex())
    {
        if (pairs.count(key) || !index.count(table))
            continue;
        pairs.emplace(key, table);
        added = true;
    }
    if (added)
        ctx.WriteBigTableDigestPairs(pairs);
}

// Read-write POSIX file under dng_stream, for the all-or-nothing update.
class update_file_stream final : public dng_stream
{
public:
    explicit update_file_stream(int fd) : dng_stream(nullptr, 8192, 0), fFD(fd) {}

protected:
    uint64 DoGetLength() override
    {
        struct stat st;
        if (::fstat(fFD, &st) != 0)
            Throw_dng_error(dng_error_read_file, nullptr, "update: file length");
        return (uint64)st.st_size;
    }
    void DoRead(void* data, uint32 count, uint64 offset) override
    {
        uint8* p = static_cast<uint8*>(data);
        while (count)
        {
            const ssize_t got = ::pread(fFD, p, count, (off_t)offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                Throw_dng_error(dng_error_read_file, nullptr, "update: short read");
            p += got;
            offset += (uint64)got;
            count -= (uint32)got;
        }
    }
    void DoWrite(const void* data, uint32 count, uint64 offset) override
    {
        const uint8* p = static_cast<const uint8*>(data);
        while (count)
        {
            const ssize_t put = ::pwrite(fFD, p, count, (off_t)offset);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                Throw_dng_error(dng_error_write_file, nullptr, "update: short write");
            p += put;
            offset += (uint64)put;
            count -= (uint32)put;
        }
    }
    void DoSetLength(uint64 length) override
    {
        if (::ftruncate(fFD, (off_t)length) != 0)
            Throw_dng_error(dng_error_write_file, nullptr, "update: set length");
    }

private:
    int fFD;
};

} // namespace

void SyncMetadataForFileUpdate(dng_host& host, dng_metadata& metadata, bool rebuildIPTC)
{
    dng_xmp* xmp = metadata.GetXMP();
    dng_exif* exif = metadata.GetExif();
    if (!xmp || !exif)
        return;
    xmp->SyncWithExif(*exif, metadata.GetOriginalExif(), false, true);
    if (rebuildIPTC)
    {
        metadata.RebuildIPTC(host.Allocator(), true);
        if (metadata.IPTCLength() != 0)
        {
            xmp->SetIPTCDigest(metadata.IPTCDigest(true));
            return;
        }
    }
    else
        metadata.ClearIPTC();
    xmp->ClearIPTCDigest();
}

void UpdateTIFFMetadataInPlace(dng_host& host, dng_stream& stream, const dng_negative& negative,
                               const dng_metadata& metadata)
{
    dng_update_context ctx(host, stream);
    try
    {
        ctx.ReadHeaderAndDirectories();

        std::unique_ptr<dng_metadata> copy(metadata.Clone(host.Allocator()));
        SyncMetadataForFileUpdate(host, *copy, !ctx.fIsDNG);

        if (ctx.fIsDNG)
        {
            const dng_fingerprint id = negative.RawDataUniqueID();
            if (id.IsValid())
                ctx.SetTag(ctx.fMainIFD, kTagRawDataUniqueID, ttByte, 16, id.data, false, true);
        }

        if (!copy->BigTableDictionary().IsEmpty())
            UpdateBigTables(ctx, *copy);

        if (const dng_xmp* xmp = copy->GetXMP())
        {
            uint32 target = 0;
            if (const dng_update_entry* old = ctx.fMainIFD.Find(kTagXMP))
            {
                const uint64 size = DataSize(old->fType, old->fCount);
                if (size < 0x100000000ull)
                    target = (uint32)size;
            }
            std::unique_ptr<dng_memory_block> packet(xmp->Serialize(true, target, 4096, false, true));
            if (packet)
            {
                const uint32 length = packet->LogicalSize();
                ctx.SetTag(ctx.fMainIFD, kTagXMP, ttByte, length, packet->Buffer(), length == 0, true);
            }
        }

        const uint32 iptcLength = copy->IPTCLength();
        ctx.SetTag(ctx.fMainIFD, kTagIPTC, ttLong, iptcLength / 4, copy->IPTCData(), iptcLength == 0, true);

        ctx.UpdateIPTCDigestResource(iptcLength != 0 ? copy->IPTCDigest(true) : dng_fingerprint());

        if (const dng_exif* exif = copy->GetExif())
            ctx.UpdateExifTags(*exif);

        const uint16 orientation = (uint16)negative.ComputeOrientation(*copy).ToTIFF();
        ctx.SetTag(ctx.fMainIFD, kTagOrientation, ttShort, 1, &orientation, false, true);

        ctx.RewriteDirectories();
        ctx.ZeroFreeRanges();
    }
    catch (...)
    {
        ctx.RestoreAfterFailure();
        throw;
    }
}

void UpdateTIFFMetadataFile(dng_host& host, const char* path, const dng_negative& negative,
                            const dng_metadata& metadata)
{
    // Through a symbolic link the file it names is the one to replace.
    std::string resolved;
    if (vv_ResolveReplaceTarget(path, resolved) != 0)
        Throw_dng_error(dng_error_open_file, nullptr, path);
    path = resolved.c_str();

    const int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        Throw_dng_error(dng_error_open_file, nullptr, path);
    struct stat st;
    if (::fstat(source, &st) != 0)
    {
        ::close(source);
        Throw_dng_error(dng_error_read_file, nullptr, path);
    }

    std::string temp = std::string(path) + ".update-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
    {
        ::close(source);
        Throw_dng_error(dng_error_open_file, nullptr, "update: temporary file");
    }

    int openFD = fd, openSource = source;
    try
    {
        {
            std::vector<uint8> buffer(1 << 16);
            uint64 offset = 0;
            for (;;)
            {
                const ssize_t got = ::read(source, buffer.data(), buffer.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    Throw_dng_error(dng_error_read_file, nullptr, path);
                if (got == 0)
                    break;
                for (ssize_t done = 0; done < got;)
                {
                    const ssize_t put = ::pwrite(fd, buffer.data() + done, (size_t)(got - done),
                                                 (off_t)(offset + (uint64)done));
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put <= 0)
                        Throw_dng_error(dng_error_write_file, nullptr, "update: copy");
                    done += put;
                }
                offset += (uint64)got;
            }
        }

        {
            update_file_stream stream(fd);
            UpdateTIFFMetadataInPlace(host, stream, negative, metadata);
            stream.Flush();
        }

        if (::fchmod(fd, st.st_mode & 07777) != 0)
            Throw_dng_error(dng_error_write_file, nullptr, "update: mode");
        openFD = -1;
        if (::close(fd) != 0)
            Throw_dng_error(dng_error_write_file, nullptr, "update: close");
        openSource = -1;
        ::close(source);
        if (vv_CommitReplacement(temp, resolved) != 0)
            Throw_dng_error(dng_error_write_file, nullptr, "update: replace");
    }
    catch (...)
    {
        if (openFD >= 0)
            ::close(openFD);
        if (openSource >= 0)
            ::close(openSource);
        ::unlink(temp.c_str());
        throw;
    }
}
