#include "dng/dng_info.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <set>

#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_stream_double_buffered.h"
#include "dng/dng_string.h"
#include "dng/dng_tag_codes.h"

namespace
{

constexpr uint32 kMagicTIFF = 42;
constexpr uint32 kMagicBigTIFF = 43;
constexpr uint32 kMagicRaw85 = 85;
constexpr uint32 kAcceptedMagics[] = {42, 43, 85, 1022, 17234, 20306, 21330};

constexpr uint16 kOrderLittle = 0x4949; // "II"
constexpr uint16 kOrderBig = 0x4D4D;    // "MM"

constexpr uint32 kTypeUndefined = 7;
constexpr uint32 kTypeIFD = 13;

constexpr uint32 kDNGVersion_1_0_Last = 0x0100FFFF;

constexpr uint32 kSubFileMain = 0;
constexpr uint32 kSubFilePreview = 1;
constexpr uint32 kSubFileAltPreview = 0x10001;
constexpr uint32 kSubFileMask = 4;
constexpr uint32 kSubFileDepth = 8;
constexpr uint32 kSubFileEnhanced = 16;
constexpr uint32 kSubFileSemanticMask = 0x10004;

constexpr int32 kPreviewGrayGamma22 = 1;
constexpr int32 kPreviewSRGB = 2;

// Codes of the Olympus maker note whose IFD-typed values are directories.
constexpr uint32 kOlympusSubCodes[] = {0x2010, 0x2020, 0x2030, 0x2040, 0x2050, 0x3000};

// The directory-entry view: remembers which bytes its buffer holds, so that
// a value next to the directory is served from it while a long value
// elsewhere is read from the main stream without evicting the directory.
class directory_view : public dng_stream_double_buffered
{
public:
    explicit directory_view(dng_stream& stream)
        : dng_stream_double_buffered(stream, dng_info::kDirectoryViewBufferSize)
    {
        SetSwapBytes(stream.SwapBytes());
    }

    bool Holds(uint64 position, uint64 size) const
    {
        return fHaveWindow && position >= fWindowStart && position <= fWindowEnd &&
               size <= fWindowEnd - position;
    }

protected:
    void DoRead(void* data, uint32 count, uint64 offset) override
    {
        dng_stream_double_buffered::DoRead(data, count, offset);
        // Reads longer than the buffer bypass it and leave it as it was.
        if (count <= BufferSize())
        {
            fWindowStart = offset;
            fWindowEnd = offset + count;
            fHaveWindow = true;
        }
    }

private:
    uint64 fWindowStart = 0;
    uint64 fWindowEnd = 0;
    bool fHaveWindow = false;
};

// Raises the maker-note depth for one call and lowers it on every exit.
class depth_scope
{
public:
    explicit depth_scope(uint32& depth) : fDepth(depth) { ++fDepth; }
    ~depth_scope() { --fDepth; }
    depth_scope(const depth_scope&) = delete;
    depth_scope& operator=(const depth_scope&) = delete;

private:
    uint32& fDepth;
};

// offset + delta as a stream position; false when it leaves 0 .. 2^64 - 1.
bool OffsetPlusDelta(uint64 offset, int64 delta, uint64* result)
{
    if (delta >= 0)
        return !__builtin_add_overflow(offset, (uint64)delta, result);
    const uint64 back = (uint64)(-(delta + 1)) + 1;
    if (offset < back)
        return false;
    *result = offset - back;
    return true;
}

// The throwing form, for the file's own structure.
uint64 CheckedOffsetPlusDelta(uint64 offset, int64 delta)
{
    uint64 result;
    if (!OffsetPlusDelta(offset, delta, &result))
        Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow in SafeAdd");
    return result;
}

// [position, position + size) lies inside a stream of `length` bytes.
bool Inside(uint64 position, uint64 size, uint64 length)
{
    return position <= length && size <= length - position;
}

bool IsBigEndian(const dng_stream& stream)
{
    return stream.SwapBytes() == kHostIsLittleEndian;
}

// The byte order a maker note states with "MM" or "II" at `position`.
enum class stated_order
{
    big,
    little,
    none
};

stated_order ReadOrderMarker(dng_stream& stream, uint64 position)
{
    if (!Inside(position, 2, stream.Length()))
        return stated_order::none;
    uint8 marker[2];
    stream.SetReadPosition(position);
    stream.Get(marker, 2);
    if (marker[0] == 'M' && marker[1] == 'M')
        return stated_order::big;
    if (marker[0] == 'I' && marker[1] == 'I')
        return stated_order::little;
    return stated_order::none;
}

// Reads a 16- or 32-bit value at `position` in the stream's current order.
bool ReadU16At(dng_stream& stream, uint64 position, uint32* value)
{
    if (!Inside(position, 2, stream.Length()))
        return false;
    stream.SetReadPosition(position);
    *value = stream.Get_uint16();
    return true;
}

bool ReadU32At(dng_stream& stream, uint64 position, uint32* value)
{
    if (!Inside(position, 4, stream.Length()))
        return false;
    stream.SetReadPosition(position);
    *value = stream.Get_uint32();
    return true;
}

bool StartsWithBytes(const uint8* head, const char* bytes, size_t count)
{
    return std::memcmp(head, bytes, count) == 0;
}

bool UsesNewSubFileType(const dng_ifd& ifd, uint32 value)
{
    return ifd.fUsesNewSubFileType && ifd.fNewSubFileType == value;
}

} // namespace

dng_info::dng_info() = default;

dng_info::~dng_info()
{
    fIFD.clear();
    fChainedIFD.clear();
    fChainedSubIFD.clear();
    fShared.reset();
    fExif.reset();
}

void dng_info::ValidateMagic()
{
    for (uint32 magic : kAcceptedMagics)
        if (fMagic == magic)
            return;
    Throw_dng_error(dng_error_bad_format, "Unsupported TIFF magic number");
}

void dng_info::Parse(dng_host& host, dng_stream& stream)
{
    fTIFFBlockOffset = stream.Position();
    fTIFFBlockOriginalOffset = stream.PositionInOriginalFile();

    // The two order words read the same in either byte order.
    const uint16 order = stream.Get_uint16();
    if (order == kOrderLittle)
        fBigEndian = false;
    else if (order == kOrderBig)
        fBigEndian = true;
    else
        Throw_dng_error(dng_error_bad_format, "Bad TIFF byte order");
    stream.SetSwapBytes(fBigEndian == kHostIsLittleEndian);

    fMagic = stream.Get_uint16();
    ValidateMagic();

    uint64 firstIFD;
    if (fMagic == kMagicBigTIFF)
    {
        const uint16 offsetSize = stream.Get_uint16();
        const uint16 reserved = stream.Get_uint16();
        if (offsetSize != 8 || reserved != 0)
            Throw_dng_error(dng_error_bad_format, "Bad BigTIFF header");
        firstIFD = stream.Get_uint64();
    }
    else
        firstIFD = stream.Get_uint32();

    fExif.reset(host.MakeExif());
    fShared.reset(host.MakeShared());
    fIFD.emplace_back(host.MakeIFD());

    const int64 delta = (int64)fTIFFBlockOffset;
    const uint64 ifd0Position = SafeAdd(firstIFD, fTIFFBlockOffset);

    ParseIFD(host, stream, fExif.get(), fShared.get(), fIFD[0].get(), ifd0Position, delta,
             0);

    // A directory reached twice is the same image seen again: stop there
    // instead of parsing a cycle until the count limit.
    {
        std::set<uint64> seen{ifd0Position};
        uint64 next = fIFD[0]->fNextIFD;
        while (next != 0)
        {
            if (next >= stream.Length())
                break;
            const uint64 position = SafeAdd(next, fTIFFBlockOffset);
            if (!ValidateIFD(stream, position, delta))
                break;
            if (fChainedIFD.size() >= kMaxChainedIFDs)
                break;
            if (!seen.insert(position).second)
                break;
            fChainedIFD.emplace_back(host.MakeIFD());
            fChainedSubIFD.emplace_back();
            dng_ifd* chained = fChainedIFD.back().get();
            ParseIFD(host, stream, nullptr, nullptr, chained, position, delta,
                     tcFirstChainedIFD + (uint32)(fChainedIFD.size() - 1));
            next = chained->fNextIFD;
        }
    }

    // Sub-IFDs, breadth first: entries appended here are visited in turn.
    {
        std::set<uint64> seen{ifd0Position};
        bool full = false;
        for (size_t index = 0; index < fIFD.size() && !full; ++index)
        {
            const dng_ifd& parent = *fIFD[index];
            const uint32 type = parent.fSubIFDsType;
            const uint32 count = parent.fSubIFDsCount;
            const uint64 values = parent.fSubIFDsOffset;
            for (uint32 j = 0; j < count; ++j)
            {
                if (fIFD.size() >= kMaxIFDs)
                {
                    full = true;
                    break;
                }
                stream.SetReadPosition(
                    SafeAdd(values, SafeUnsignedMult((uint64)j, (uint64)TagTypeSize(type))));
                const uint64 position = SafeAdd(stream.TagValue_uint64(type), fTIFFBlockOffset);
                if (!seen.insert(position).second)
                    continue;
                fIFD.emplace_back(host.MakeIFD());
                ParseIFD(host, stream, fExif.get(), fShared.get(), fIFD.back().get(), position,
                         delta, tcFirstSubIFD + (uint32)(fIFD.size() - 2));
            }
        }
    }

    // Sub-IFDs of chained IFDs, one level only.
    for (size_t i = 0; i < fChainedIFD.size(); ++i)
    {
        const dng_ifd& parent = *fChainedIFD[i];
        const uint32 count = std::min(parent.fSubIFDsCount, kMaxChainedSubIFDs);
        for (uint32 j = 0; j < count; ++j)
        {
            stream.SetReadPosition(SafeAdd(
                parent.fSubIFDsOffset,
                SafeUnsignedMult((uint64)j, (uint64)TagTypeSize(parent.fSubIFDsType))));
            const uint64 position =
                SafeAdd(stream.TagValue_uint64(parent.fSubIFDsType), fTIFFBlockOffset);
            fChainedSubIFD[i].emplace_back(host.MakeIFD());
            ParseIFD(host, stream, fExif.get(), fShared.get(), fChainedSubIFD[i].back().get(),
                     position, delta, tcFirstSubIFD + j);
        }
    }

    const dng_shared& shared = *fShared;

    if (shared.fExifIFD != 0)
        ParseIFD(host, stream, fExif.get(), fShared.get(), nullptr,
                 SafeAdd(shared.fExifIFD, fTIFFBlockOffset), delta, tcExifIFD);

    if (shared.fGPSInfo != 0)
        ParseIFD(host, stream, fExif.get(), fShared.get(), nullptr,
                 SafeAdd(shared.fGPSInfo, fTIFFBlockOffset), delta, tcGPSInfo);

    if (shared.fInteroperabilityIFD != 0)
    {
        const uint64 position = SafeAdd(shared.fInteroperabilityIFD, fTIFFBlockOffset);
        if (ValidateIFD(stream, position, delta))
            ParseIFD(host, stream, fExif.get(), fShared.get(), nullptr, position, delta,
                     tcInteroperabilityIFD);
    }

    if (shared.fKodakDCRPrivateIFD != 0)
        ParseIFD(host, stream, fExif.get(), fShared.get(), nullptr,
                 SafeAdd(shared.fKodakDCRPrivateIFD, fTIFFBlockOffset), delta,
                 kParentKodakDCRIFD);

    if (shared.fKodakKDCPrivateIFD != 0)
        ParseIFD(host, stream, fExif.get(), fShared.get(), nullptr,
                 SafeAdd(shared.fKodakKDCPrivateIFD, fTIFFBlockOffset), delta,
                 kParentKodakKDCIFD);

    if (shared.fMakerNote.fCount != 0)
    {
        // The count is widened by the block offset so that bounds computed
        // from it reach the note's end in stream positions.
        const uint32 count = (uint32)((uint64)shared.fMakerNote.fCount + fTIFFBlockOffset);
        ParseMakerNote(host, stream, count, shared.fMakerNote.fOffset, delta, 0, stream.Length());
    }

    if (shared.fDNGPrivateData.fCount != 0 && shared.fDNGVersion != 0)
        ParseDNGPrivateData(host, stream);
}

void dng_info::ParseIFD(dng_host& host, dng_stream& stream, dng_exif* exif, dng_shared* shared,
                        dng_ifd* ifd, uint64 ifdOffset, int64 offsetDelta, uint32 parentCode)
{
    host.SniffForAbort();

    const bool big = fMagic == kMagicBigTIFF;
    const uint64 countBytes = big ? 8 : 2;
    const uint64 entryBytes = big ? 20 : 12;
    const uint64 inlineBytes = big ? 8 : 4;

    directory_view view(stream);

    if (ifd)
        ifd->fThisIFD = ifdOffset;

    view.SetReadPosition(ifdOffset);
    const uint64 entryCount = big ? view.Get_uint64() : view.Get_uint16();
    const uint64 firstEntry = SafeAdd(ifdOffset, countBytes);

    for (uint64 index = 0; index < entryCount; ++index)
    {
        const uint64 entry = SafeAdd(firstEntry, SafeUnsignedMult(index, entryBytes));
        view.SetReadPosition(entry);

        const uint32 code = view.Get_uint16();
        const uint32 type = view.Get_uint16();
        if (code == 0 && type == 0)
            return;

        const uint64 count = big ? view.Get_uint64() : view.Get_uint32();

        const uint32 typeSize = TagTypeSize(type);
        if (typeSize == 0)
            continue;

        uint64 dataSize;
        if (__builtin_mul_overflow(count, (uint64)typeSize, &dataSize))
            Throw_dng_error(dng_error_bad_format, "overflow in tag_data_size");

        dng_stream* source = &view;
        uint64 valuePosition;
        if (dataSize <= inlineBytes)
            valuePosition = entry + (big ? 12 : 8);
        else
        {
            const uint64 valueOffset = big ? view.Get_uint64() : view.Get_uint32();
            valuePosition = CheckedOffsetPlusDelta(valueOffset, offsetDelta);
            if (!view.Holds(valuePosition, dataSize))
                source = &stream;
        }

        if (count > 0xFFFFFFFFu)
            continue;

        // A value cut off by the end of the data ends the parse here, before
        // any field takes the part that is present: the bytes next to a
        // cut belong to something else (often the previous value's text).
        const uint64 length = stream.Length();
        if (valuePosition > length || dataSize > length - valuePosition)
            ThrowEndOfFile("Tag value runs past the end of the stream");

        source->SetReadPosition(valuePosition);
        ParseTag(host, *source, exif, shared, ifd, parentCode, code, type, (uint32)count,
                 valuePosition, offsetDelta);
    }

    view.SetReadPosition(SafeAdd(firstEntry, SafeUnsignedMult(entryCount, entryBytes)));
    const uint64 next = big ? view.Get_uint64() : view.Get_uint32();
    if (ifd)
        ifd->fNextIFD = next;
}

void dng_info::ParseTag(dng_host& host, dng_stream& stream, dng_exif* exif, dng_shared* shared,
                        dng_ifd* ifd, uint32 parentCode, uint32 tagCode, uint32 tagType,
                        uint32 tagCount, uint64 tagOffset, int64 offsetDelta)
{
    const bool isMainIFD = ifd && (parentCode == 0 || (parentCode >> 16) == 1) &&
                           UsesNewSubFileType(*ifd, kSubFileMain);

    bool offerToIFD = true;
    if (fMagic == kMagicRaw85 && parentCode == 0 &&
        (tagCode < tcNewSubFileType || (tagCode >= 280 && tagCode <= 283)))
    {
        offerToIFD = false;
        parentCode = kParentPrivatePano;
    }

    if (offerToIFD && ifd)
    {
        stream.SetReadPosition(tagOffset);
        if (ifd->ParseTag(host, stream, parentCode, tagCode, tagType, tagCount, tagOffset))
            return;
    }

    if (exif && shared)
    {
        stream.SetReadPosition(tagOffset);
        if (exif->ParseTag(stream, shared, parentCode, isMainIFD, tagCode, tagType, tagCount,
                           tagOffset))
            return;
        stream.SetReadPosition(tagOffset);
        if (shared->ParseTag(stream, *exif, parentCode, isMainIFD, tagCode, tagType, tagCount,
                             tagOffset, offsetDelta))
            return;
    }

    stream.SetReadPosition(tagOffset);
    const uint64 length = stream.Length();

    if (parentCode == kParentMakerNoteLeica && tagType == kTypeUndefined && tagCount >= 14)
    {
        ParseMakerNoteIFD(host, stream, tagCount, tagOffset, offsetDelta, tagOffset, length,
                          kParentMakerNoteLeica);
        return;
    }

    if (parentCode == kParentMakerNoteOlympus && tagType == kTypeUndefined && tagCount >= 14)
    {
        for (uint32 k = 0; k < std::size(kOlympusSubCodes); ++k)
            if (tagCode == kOlympusSubCodes[k])
            {
                if (tagOffset <= length)
                    ParseMakerNoteIFD(host, stream, length - tagOffset, tagOffset, offsetDelta,
                                      tagOffset, length, kParentMakerNoteOlympusSub + k);
                return;
            }
        return;
    }

    if (parentCode == kParentMakerNoteRicoh && tagType == kTypeUndefined && tagCount >= 23 &&
        tagCode == 0x2001 && Inside(tagOffset, 19, length))
    {
        char header[19];
        stream.Get(header, sizeof(header));
        if (std::memcmp(header, "[Ricoh Camera Info]", sizeof(header)) == 0)
            ParseMakerNoteIFD(host, stream, tagCount - 20, tagOffset + 20, offsetDelta,
                              tagOffset + 20, tagOffset + tagCount, kParentMakerNoteRicohCameraInfo);
    }
}

bool dng_info::ValidateIFD(dng_stream& stream, uint64 ifdOffset, int64 offsetDelta)
{
    const bool big = fMagic == kMagicBigTIFF;
    const uint64 countBytes = big ? 8 : 2;
    const uint64 entryBytes = big ? 20 : 12;
    const uint64 inlineBytes = big ? 8 : 4;
    const uint64 length = stream.Length();

    if (!Inside(ifdOffset, countBytes, length))
        return false;

    stream.SetReadPosition(ifdOffset);
    const uint64 entryCount = big ? stream.Get_uint64() : stream.Get_uint16();
    if (entryCount == 0)
        return false;

    uint64 directoryBytes;
    if (__builtin_mul_overflow(entryCount, entryBytes, &directoryBytes) ||
        __builtin_add_overflow(directoryBytes, countBytes + (big ? 8 : 4), &directoryBytes))
        return false;
    if (!Inside(ifdOffset, directoryBytes, length))
        return false;

    for (uint64 index = 0; index < entryCount; ++index)
    {
        stream.SetReadPosition(ifdOffset + countBytes + index * entryBytes + 2);
        const uint32 type = stream.Get_uint16();
        const uint64 count = big ? stream.Get_uint64() : stream.Get_uint32();
        const uint32 typeSize = TagTypeSize(type);
        if (typeSize == 0)
            return false;
        uint64 dataSize;
        if (__builtin_mul_overflow(count, (uint64)typeSize, &dataSize))
            return false;
        if (dataSize > inlineBytes)
        {
            const uint64 valueOffset = big ? stream.Get_uint64() : stream.Get_uint32();
            const uint64 end = SafeAdd(CheckedOffsetPlusDelta(valueOffset, offsetDelta), dataSize);
            if (end > length)
                return false;
        }
    }
    return true;
}

bool dng_info::ParseMakerNoteIFD(dng_host& host, dng_stream& stream, uint64 ifdSize,
                                 uint64 ifdOffset, int64 offsetDelta, uint64 minOffset,
                                 uint64 maxOffset, uint32 parentCode)
{
    if (fMakerNoteDepth > kMaxMakerNoteDepth)
        return false;
    depth_scope depth(fMakerNoteDepth);

    fMakerNoteNextIFD = 0;
    if (ifdSize < 14)
        return false;

    const uint64 length = stream.Length();
    if (!Inside(ifdOffset, 2, length))
        return false;

    host.SniffForAbort();

    directory_view view(stream);
    view.SetReadPosition(ifdOffset);
    const uint32 entryCount = view.Get_uint16();
    const uint64 tableBytes = 2 + 12 * (uint64)entryCount;
    if (entryCount == 0 || tableBytes > ifdSize)
        return false;
    // A note may claim more bytes than the file holds; its entries must not.
    if (!Inside(ifdOffset, tableBytes, length))
        return false;

    const bool toleratesTypeZero =
        parentCode == kParentMakerNoteApple || parentCode == kParentMakerNoteCanon;
    for (uint32 index = 0; index < entryCount; ++index)
    {
        view.SetReadPosition(ifdOffset + 2 + 12 * (uint64)index + 2);
        const uint32 type = view.Get_uint16();
        if (TagTypeSize(type) == 0 && !(type == 0 && toleratesTypeZero))
            return false;
    }

    for (uint32 index = 0; index < entryCount; ++index)
    {
        const uint64 entry = ifdOffset + 2 + 12 * (uint64)index;
        view.SetReadPosition(entry);
        const uint32 code = view.Get_uint16();
        const uint32 type = view.Get_uint16();
        const uint32 count = view.Get_uint32();
        if (type == 0)
            continue;

        uint32 size;
        if (!SafeUnsignedMult(count, TagTypeSize(type), &size))
            continue;

        dng_stream* source = &view;
        uint64 valuePosition = entry + 8;
        if (size > 4)
        {
            const uint32 valueOffset = view.Get_uint32();
            uint64 end;
            if (!OffsetPlusDelta(valueOffset, offsetDelta, &valuePosition) ||
                valuePosition < minOffset ||
                __builtin_add_overflow(valuePosition, (uint64)size, &end) || end > maxOffset ||
                end > length)
                continue;
            if (!view.Holds(valuePosition, size))
                source = &stream;
        }

        if (parentCode == kParentMakerNoteOlympus && type == kTypeIFD && count == 1)
        {
            const uint32* sub = std::find(std::begin(kOlympusSubCodes),
                                          std::end(kOlympusSubCodes), code);
            if (sub != std::end(kOlympusSubCodes))
            {
                view.SetReadPosition(valuePosition);
                uint64 subPosition;
                if (OffsetPlusDelta(view.Get_uint32(), offsetDelta, &subPosition) &&
                    subPosition >= minOffset && subPosition < maxOffset &&
                    ParseMakerNoteIFD(host, stream, maxOffset - subPosition, subPosition,
                                      offsetDelta, minOffset, maxOffset,
                                      kParentMakerNoteOlympusSub +
                                          (uint32)(sub - std::begin(kOlympusSubCodes))))
                    continue;
            }
        }

        source->SetReadPosition(valuePosition);
        ParseTag(host, *source, fExif.get(), fShared.get(), nullptr, parentCode, code, type,
                 count, valuePosition, offsetDelta);
    }

    fMakerNoteNextIFD = 0;
    const uint64 nextPosition = ifdOffset + tableBytes;
    if (tableBytes + 4 <= ifdSize && Inside(nextPosition, 4, length))
    {
        view.SetReadPosition(nextPosition);
        fMakerNoteNextIFD = view.Get_uint32();
    }
    return true;
}

void dng_info::ParseMakerNote(dng_host& host, dng_stream& stream, uint32 makerNoteCount,
                              uint64 makerNoteOffset, int64 offsetDelta, uint64 minOffset,
                              uint64 maxOffset)
{
    const uint64 length = stream.Length();
    if (makerNoteOffset >= length)
        return;

    const uint64 offset = makerNoteOffset;
    const uint32 count = makerNoteCount;
    const int64 noteDelta = (int64)offset;

    uint8 head[16] = {};
    stream.SetReadPosition(offset);
    stream.Get(head, (uint32)std::min<uint64>({count, sizeof(head), length - offset}));

    // Parses the note's directory in the given order (the stream's own when
    // `order` is none); the stream's order is restored afterwards.
    auto parse = [&](uint64 ifdOffset, uint64 ifdSize, int64 delta, stated_order order,
                     uint32 parent) {
        const bool big = order == stated_order::none ? IsBigEndian(stream)
                                                     : order == stated_order::big;
        TempBigEndian scope(stream, big);
        return ParseMakerNoteIFD(host, stream, ifdSize, ifdOffset, delta, minOffset, maxOffset,
                                 parent);
    };
    const stated_order file = stated_order::none;

    if (StartsWithBytes(head, "Apple iOS", 9))
    {
        if (count >= 15)
        {
            const stated_order order = ReadOrderMarker(stream, offset + 12);
            if (order != stated_order::none)
                parse(offset + 14, count - 14, noteDelta, order, kParentMakerNoteApple);
        }
        return;
    }

    if (StartsWithBytes(head, "LEICA", 5))
    {
        static const uint8 kNoteRelative[][3] = {{0, 0, 0},    {0, 1, 0}, {0x30, 3, 0},
                                                 {0, 4, 0},    {0, 5, 0}, {0, 6, 0}};
        static const uint8 kCallerRelative[][3] = {{0, 2, 0}, {0, 2, 0xFF}};
        for (const auto& tail : kNoteRelative)
            if (std::memcmp(head + 5, tail, 3) == 0)
            {
                if (count >= 9)
                    parse(offset + 8, count - 8, noteDelta, file, kParentMakerNoteLeica);
                return;
            }
        for (const auto& tail : kCallerRelative)
            if (std::memcmp(head + 5, tail, 3) == 0)
            {
                if (count >= 9)
                    parse(offset + 8, count - 8, offsetDelta, file, kParentMakerNoteLeica);
                return;
            }
    }

    if (StartsWithBytes(head, "EPSON\0\1\0", 8))
    {
        if (count >= 9)
            parse(offset + 8, count - 8, offsetDelta, file, kParentMakerNoteEpson);
        return;
    }

    if (StartsWithBytes(head, "FUJIFILM", 8))
    {
        TempLittleEndian little(stream);
        uint32 start;
        if (ReadU32At(stream, offset + 8, &start) && start >= 12 && start < count)
            parse(offset + start, count - start, noteDelta, stated_order::little,
                  kParentMakerNoteFuji);
        return;
    }

    if (StartsWithBytes(head, "Nikon\0\2", 7))
    {
        const stated_order order = ReadOrderMarker(stream, offset + 10);
        if (order == stated_order::none)
            return;
        TempBigEndian scope(stream, order == stated_order::big);
        uint32 magic, start;
        if (ReadU16At(stream, offset + 12, &magic) && magic == 42 &&
            ReadU32At(stream, offset + 14, &start) && start >= 8 && count >= 10 &&
            count - 10 > start)
            parse(offset + 10 + start, count - 10 - start, noteDelta + 10, order,
                  kParentMakerNoteNikon);
        return;
    }

    if (StartsWithBytes(head, "OLYMPUS\0", 8))
    {
        const stated_order order = ReadOrderMarker(stream, offset + 8);
        if (order == stated_order::none)
            return;
        TempBigEndian scope(stream, order == stated_order::big);
        uint32 version;
        if (ReadU16At(stream, offset + 10, &version) && version == 3 && count >= 13)
            parse(offset + 12, count - 12, noteDelta, order, kParentMakerNoteOlympus);
        return;
    }

    if (StartsWithBytes(head, "OLYMP", 5))
    {
        if (count >= 9)
            parse(offset + 8, count - 8, offsetDelta, file, kParentMakerNoteOlympus);
        return;
    }

    if (StartsWithBytes(head, "OM SYSTEM\0", 10))
    {
        const stated_order order = ReadOrderMarker(stream, offset + 12);
        if (order == stated_order::none)
            return;
        TempBigEndian scope(stream, order == stated_order::big);
        uint32 version;
        if (ReadU16At(stream, offset + 14, &version) && version == 4 && count >= 17)
            parse(offset + 16, count - 16, noteDelta, order, kParentMakerNoteOlympus);
        return;
    }

    if (StartsWithBytes(head, "Panasonic\0\0\0", 12))
    {
        if (count >= 13)
            parse(offset + 12, count - 12, offsetDelta, file, kParentMakerNotePanasonic);
        return;
    }

    if (StartsWithBytes(head, "AOC\0", 4))
    {
        if (count >= 7)
            parse(offset + 6, count - 6, offsetDelta, ReadOrderMarker(stream, offset + 4),
                  kParentMakerNotePentax);
        return;
    }

    if (StartsWithBytes(head, "PENTAX", 6))
    {
        // The directory starts at +10, so a 9-byte note has none.
        if (count >= 10)
            parse(offset + 10, count - 10, noteDelta, ReadOrderMarker(stream, offset + 8),
                  kParentMakerNotePentax);
        return;
    }

    if (StartsWithBytes(head, "RICOH", 5) || StartsWithBytes(head, "Ricoh", 5))
    {
        if (count >= 9)
            parse(offset + 8, count - 8, offsetDelta, stated_order::big, kParentMakerNoteRicoh);
        return;
    }

    ParseMakerNoteFromMake(host, stream, count, offset, offsetDelta, minOffset, maxOffset);
}

void dng_info::ParseMakerNoteFromMake(dng_host& host, dng_stream& stream, uint32 count,
                                      uint64 offset, int64 offsetDelta, uint64 minOffset,
                                      uint64 maxOffset)
{
    if (!fExif)
        return;
    const dng_string& make = fExif->fMake;
    const int64 noteDelta = (int64)offset;

    auto parse = [&](uint64 ifdOffset, uint64 ifdSize, int64 delta, uint32 parent) {
        return ParseMakerNoteIFD(host, stream, ifdSize, ifdOffset, delta, minOffset, maxOffset,
                                 parent);
    };

    if (make.Matches("NIKON"))
        parse(offset, count, offsetDelta, kParentMakerNoteNikon);
    else if (make.Matches("CANON"))
        parse(offset, count, offsetDelta, kParentMakerNoteCanon);
    else if (make.Matches("MINOLTA") || make.Matches("KONICA MINOLTA"))
        parse(offset, count, offsetDelta, kParentMakerNoteMinolta);
    else if (make.Matches("SONY"))
        parse(offset, count, offsetDelta, kParentMakerNoteSony);
    else if (make.Matches("EASTMAN KODAK"))
        parse(offset, count, offsetDelta, kParentMakerNoteKodak);
    else if (make.Matches("Mamiya"))
    {
        parse(offset, count, offsetDelta, kParentMakerNoteMamiya);
        // The note is a chain of directories; a link back to one already
        // parsed ends it.
        std::set<uint64> seen{offset};
        for (uint32 step = 0; fMakerNoteNextIFD != 0 && step < kMaxMakerNoteChain; ++step)
        {
            uint64 next;
            if (!OffsetPlusDelta(fMakerNoteNextIFD, offsetDelta, &next) ||
                !seen.insert(next).second)
                break;
            if (!parse(next, count, offsetDelta, kParentMakerNoteMamiya))
                break;
        }
    }
    else if (make.Matches("Hasselblad"))
        parse(offset, count, offsetDelta, kParentMakerNoteHasselblad);
    else if (make.Matches("Samsung"))
        parse(offset, count, noteDelta, kParentMakerNoteSamsung);
    else if (make.Matches("CASIO COMPUTER") && count >= 6)
    {
        uint8 head[6] = {};
        if (!Inside(offset, sizeof(head), stream.Length()))
            return;
        stream.SetReadPosition(offset);
        stream.Get(head, sizeof(head));
        if (StartsWithBytes(head, "QVC\0\0\0", 6))
            parse(offset + 6, count - 6, noteDelta, kParentMakerNoteCasio);
    }
}

void dng_info::ParseSR2PrivateData(dng_host&, dng_stream&, uint32, uint64, uint64) {}

void dng_info::ParseDNGPrivateData(dng_host& host, dng_stream& stream)
{
    if (!fShared)
        return;
    const uint32 count = fShared->fDNGPrivateData.fCount;
    const uint64 start = fShared->fDNGPrivateData.fOffset;
    if (count < 2)
        return;

    const uint64 length = stream.Length();
    if (start >= length)
        return;

    char name[kMaxPrivateDataName + 1] = {};
    stream.SetReadPosition(start);
    stream.Get(name, (uint32)std::min<uint64>({count, kMaxPrivateDataName, length - start}));

    const int64 delta = (int64)start;
    const uint64 end = start + count;

    if (dng_string::Matches(name, "PENTAX") || dng_string::Matches(name, "SAMSUNG"))
    {
        if (count < 10)
            return;
        const stated_order order = ReadOrderMarker(stream, start + 8);
        const bool big =
            order == stated_order::none ? IsBigEndian(stream) : order == stated_order::big;
        TempBigEndian scope(stream, big);
        ParseMakerNoteIFD(host, stream, count - 10, start + 10, delta, start, end,
                          kParentMakerNotePentax);
        return;
    }

    if (dng_string::Matches(name, "RICOH"))
    {
        if (count < 8)
            return;
        TempLittleEndian little(stream);
        ParseMakerNoteIFD(host, stream, count - 8, start + 8, delta, start, end,
                          kParentMakerNotePentax);
        return;
    }

    dng_string text;
    text.Set(name);
    if (text.StartsWith("Ovexa"))
        ParseOvexaPrivateData(host, stream, start, count);
}

void dng_info::ParseOvexaPrivateData(dng_host& host, dng_stream& stream, uint64 blockStart,
                                     uint32 blockCount)
{
    TempBigEndian bigEndian(stream);
    const uint64 length = stream.Length();

    // Entries of a section are offered in the section's own order.
    auto offer = [&](bool big, uint32 parent, uint32 code, uint32 type, uint32 count,
                     uint64 position) {
        TempBigEndian order(stream, big);
        stream.SetReadPosition(position);
        ParseTag(host, stream, fExif.get(), fShared.get(), nullptr, parent, code, type, count,
                 position, 0);
    };

    uint32 position = 6;
    while (SafeAdd(position, 8u) < blockCount)
    {
        host.SniffForAbort();

        const uint64 header = blockStart + position;
        if (!Inside(header, 8, length))
            return;
        stream.SetReadPosition(header);
        char tag[4];
        stream.Get(tag, 4);
        const uint32 size = stream.Get_uint32();

        uint32 next = SafeAdd(SafeAdd(position, 8u), size);
        next = SafeAdd(next, next & 1u);

        const uint64 data = header + 8;
        const uint64 dataEnd = data + size;
        const bool whole = (uint64)position + 8 + size <= blockCount && dataEnd <= length;

        if (whole && size >= 5)
        {
            stream.SetReadPosition(data);
            uint8 orderWord[2];
            stream.Get(orderWord, 2);
            const bool big = orderWord[0] == 'M' && orderWord[1] == 'M';

            // Reads a big-endian header field inside the section.
            auto field32 = [&](uint64 at, uint32* value) {
                if (at > dataEnd || dataEnd - at < 4)
                    return false;
                stream.SetReadPosition(at);
                *value = stream.Get_uint32();
                return true;
            };
            auto field16 = [&](uint64 at, uint32* value) {
                if (at > dataEnd || dataEnd - at < 2)
                    return false;
                stream.SetReadPosition(at);
                *value = stream.Get_uint16();
                return true;
            };

            if (std::memcmp(tag, "MakN", 4) == 0 && size >= 7)
            {
                uint32 originalOffset = 0;
                field32(data + 2, &originalOffset);
                const uint32 noteBytes = size - 6;
                std::unique_ptr<dng_memory_block> copy(host.Allocate(noteBytes));
                stream.SetReadPosition(data + 6);
                const uint64 copyOrigin = stream.PositionInOriginalFile();
                stream.Get(copy->Buffer(), noteBytes);
                dng_stream note(copy->Buffer(), noteBytes, copyOrigin);
                TempBigEndian noteOrder(note, big);
                ParseMakerNote(host, note, noteBytes, 0, -(int64)originalOffset, 0, noteBytes);
            }
            else if (std::memcmp(tag, "SR2 ", 4) == 0 && size >= 7)
            {
                uint32 originalOffset = 0;
                field32(data + 2, &originalOffset);
                TempBigEndian order(stream, big);
                ParseSR2PrivateData(host, stream, size - 6, originalOffset, data + 6);
            }
            else if (std::memcmp(tag, "RAF ", 4) == 0)
            {
                uint64 at = data + 2;
                for (uint32 run = 0; run < 3; ++run)
                {
                    uint32 runBytes;
                    if (!field32(at, &runBytes))
                        break;
                    at += 4;
                    if (runBytes > dataEnd - at)
                        break;
                    if (runBytes != 0)
                        offer(big, kParentPrivateRAF, kPrivateRAFTag + run, kTypeUndefined,
                              runBytes, at);
                    at += runBytes;
                }
            }
            else if (std::memcmp(tag, "Cntx", 4) == 0)
            {
                uint32 runBytes;
                if (field32(data + 2, &runBytes) && runBytes != 0 &&
                    runBytes <= dataEnd - (data + 6))
                    offer(big, kParentPrivateCntx, kPrivateCntxTag, kTypeUndefined, runBytes,
                          data + 6);
            }
            else if (std::memcmp(tag, "CRW ", 4) == 0)
            {
                uint32 entries;
                if (field16(data + 2, &entries))
                {
                    // The 0x5834 entry first: the others are read in its light.
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        uint64 at = data + 4;
                        for (uint32 e = 0; e < entries; ++e)
                        {
                            uint32 code, runBytes;
                            if (!field16(at, &code) || !field32(at + 2, &runBytes))
                                break;
                            at += 6;
                            if (runBytes > dataEnd - at)
                                break;
                            if ((code == 0x5834) == (pass == 0))
                                offer(big, kParentPrivateCRW, code, kTypeUndefined, runBytes, at);
                            at = SafeAdd(at, (uint64)runBytes);
                        }
                    }
                }
            }
            else if (std::memcmp(tag, "KDC ", 4) == 0 || std::memcmp(tag, "Koda", 4) == 0 ||
                     std::memcmp(tag, "Leaf", 4) == 0 || std::memcmp(tag, "Pano", 4) == 0)
            {
                const uint32 parent = std::memcmp(tag, "KDC ", 4) == 0   ? kParentKodakKDCIFD
                                      : std::memcmp(tag, "Koda", 4) == 0 ? kParentKodakDCRIFD
                                      : std::memcmp(tag, "Leaf", 4) == 0 ? kParentPrivateLeaf
                                                                         : kParentPrivatePano;
                uint32 entries;
                if (field16(data + 2, &entries))
                {
                    uint64 at = data + 4;
                    for (uint32 e = 0; e < entries; ++e)
                    {
                        uint32 code, type, count;
                        if (!field16(at, &code) || !field16(at + 2, &type) ||
                            !field32(at + 4, &count))
                            break;
                        at += 8;
                        const uint32 valueBytes = SafeUnsignedMult(count, TagTypeSize(type));
                        if (valueBytes > dataEnd - at)
                            break;
                        offer(big, parent, code, type, count, at);
                        at = SafeAdd(at, (uint64)valueBytes);
                    }
                }
            }
            else if (std::memcmp(tag, "MRW ", 4) == 0)
            {
                uint32 entries;
                if (field16(data + 2, &entries))
                {
                    uint64 at = data + 4;
                    for (uint32 e = 0; e < entries; ++e)
                    {
                        uint32 code, runBytes;
                        if (!field32(at, &code) || !field32(at + 4, &runBytes))
                            break;
                        at += 8;
                        if (runBytes > dataEnd - at)
                            break;
                        offer(big, kParentPrivateMRW, code, kTypeUndefined, runBytes, at);
                        at = SafeAdd(at, (uint64)runBytes);
                    }
                }
            }
        }

        position = next;
    }
}

void dng_info::PostParse(dng_host& host)
{
    if (fExif)
        fExif->PostParse();
    if (fShared && fExif)
        fShared->PostParse(host, *fExif);

    for (auto& ifd : fIFD)
        ifd->PostParse();
    for (auto& ifd : fChainedIFD)
        ifd->PostParse();
    for (auto& list : fChainedSubIFD)
        for (auto& ifd : list)
            ifd->PostParse();

    if (!fShared || fShared->fDNGVersion == 0)
        return;

    fMainIndex = -1;
    for (size_t index = 0; index < fIFD.size(); ++index)
        if (UsesNewSubFileType(*fIFD[index], kSubFileMain))
        {
            fMainIndex = (int32)index;
            break;
        }

    for (size_t index = 0; index < fIFD.size(); ++index)
    {
        dng_ifd& ifd = *fIFD[index];
        if ((int32)index == fMainIndex)
            continue;
        if ((ifd.fNewSubFileType == kSubFilePreview || ifd.fNewSubFileType == kSubFileAltPreview) &&
            ifd.fPreviewInfo.fColorSpace == -1)
            ifd.fPreviewInfo.fColorSpace =
                ifd.fSamplesPerPixel == 1 ? kPreviewGrayGamma22 : kPreviewSRGB;
    }

    if (fShared->fDNGVersion <= kDNGVersion_1_0_Last && fMainIndex >= 0)
        fIFD[fMainIndex]->fLosslessJPEGBug16 = true;

    auto firstWith = [&](uint32 subFileType) {
        for (size_t index = 0; index < fIFD.size(); ++index)
            if (fIFD[index]->fNewSubFileType == subFileType)
                return (int32)index;
        return (int32)-1;
    };
    fMaskIndex = firstWith(kSubFileMask);
    fDepthIndex = firstWith(kSubFileDepth);
    fEnhancedIndex = firstWith(kSubFileEnhanced);

    fSemanticMaskIndices.clear();
    for (size_t index = 0; index < fIFD.size(); ++index)
        if (fIFD[index]->fNewSubFileType == kSubFileSemanticMask)
            fSemanticMaskIndices.push_back((uint32)index);
}

bool dng_info::IsValidDNG()
{
    if (!fShared || !fShared->IsValidDNG())
        return false;
    if (fMagic != kMagicTIFF && fMagic != kMagicBigTIFF)
        return false;
    if (fMainIndex < 0)
        return false;

    // Only the images a reader builds the negative from must be sound;
    // previews and semantic masks may be skipped when broken.
    for (int32 index : {fMainIndex, fMaskIndex, fDepthIndex, fEnhancedIndex})
    {
        if (index < 0 || (size_t)index >= fIFD.size())
            continue;
        const uint32 parent = index == 0 ? 0 : tcFirstSubIFD + (uint32)(index - 1);
        if (!fIFD[index]->IsValidDNG(*fShared, parent))
            return false;
    }
    return true;
}
