#include "dng/dng_iptc.h"

#include <charconv>
#include <string>
#include <vector>

#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint8 kMarker = 0x1C;
constexpr uint32 kHeaderSize = 5;

constexpr uint8 kEnvelopeRecord = 1;
constexpr uint8 kApplicationRecord = 2;

// 1:90, the coded character set; ESC % G announces UTF-8.
constexpr uint8 kCodedCharacterSet = 90;
constexpr uint8 kUTF8Designation[3] = {0x1B, 0x25, 0x47};

enum : uint8
{
    kRecordVersion = 0,
    kObjectName = 5,
    kUrgency = 10,
    kCategory = 15,
    kSupplementalCategories = 20,
    kKeywords = 25,
    kSpecialInstructions = 40,
    kDateCreated = 55,
    kTimeCreated = 60,
    kDigitalCreationDate = 62,
    kDigitalCreationTime = 63,
    kByLine = 80,
    kByLineTitle = 85,
    kCity = 90,
    kSubLocation = 92,
    kProvinceState = 95,
    kCountryCode = 100,
    kCountryName = 101,
    kOriginalTransmissionReference = 103,
    kHeadline = 105,
    kCredit = 110,
    kSource = 115,
    kCopyrightNotice = 116,
    kCaptionAbstract = 120,
    kCaptionWriter = 122,
};

struct DataSetHeader
{
    uint8 record;
    uint8 dataSet;
    uint32 length;
    uint64 dataStart;
};

// Calls `visit` for each dataset, the stream positioned at its data. The
// walk never trusts a length for anything but the next dataset's start;
// whatever `visit` reads is bounds-checked by the stream.
template <typename Visit>
void WalkDataSets(dng_stream& stream, uint32 blockSize, Visit&& visit)
{
    uint64 position = 0;
    while (position + kHeaderSize < blockSize)
    {
        stream.SetReadPosition(position);
        if (stream.Get_uint8() != kMarker)
            break;
        DataSetHeader header;
        header.record = stream.Get_uint8();
        header.dataSet = stream.Get_uint8();
        header.length = stream.Get_uint16();
        header.dataStart = position + kHeaderSize;
        visit(header);
        position = header.dataStart + header.length;
    }
}

// The dataset's bytes followed by a terminator, so text routines that stop
// at NUL see no more than the dataset holds.
std::vector<char> ReadBytes(dng_stream& stream, uint32 length)
{
    std::vector<char> bytes(size_t(length) + 1, 0);
    stream.Get(bytes.data(), length);
    return bytes;
}

} // namespace

dng_iptc::~dng_iptc() = default;

bool dng_iptc::IsEmpty() const
{
    const dng_string* texts[] = {&fTitle,    &fCategory,        &fInstructions,
                                 &fAuthorsPosition,  &fCity,     &fState,
                                 &fCountry,  &fCountryCode,     &fLocation,
                                 &fTransmissionReference,       &fHeadline,
                                 &fCredit,   &fSource,          &fCopyrightNotice,
                                 &fDescription,                 &fCaptionWriter};
    for (const dng_string* s : texts)
        if (!s->IsEmpty())
            return false;
    return fUrgency < 0 && fSupplementalCategories.Count() == 0 && fKeywords.Count() == 0 &&
           fAuthors.Count() == 0 && fDateTimeCreated.NotValid() &&
           fDigitalCreationDateTime.NotValid();
}

void dng_iptc::ParseString(dng_stream& stream, uint32 length, dng_string& s, bool isUTF8)
{
    const std::vector<char> bytes = ReadBytes(stream, length);
    if (isUTF8)
        s.Set_UTF8(bytes.data());
    else
        s.Set_SystemEncoding(bytes.data());
    s.SetLineEndings('\n');
    s.RemoveControlChars();
    s.TrimTrailingBlanks();
}

void dng_iptc::Parse(const void* blockData, uint32 blockSize, uint64 offsetInOriginalFile)
{
    dng_stream stream(blockData, blockSize, offsetInOriginalFile);
    TempBigEndian bigEndian(stream);

    bool hasCharacterSet = false;
    bool declaredUTF8 = false;
    bool allUTF8 = true;

    WalkDataSets(stream, blockSize, [&](const DataSetHeader& h) {
        if (h.record == kEnvelopeRecord && h.dataSet == kCodedCharacterSet)
        {
            hasCharacterSet = true;
            if (h.length == 3)
            {
                uint8 designation[3];
                stream.Get(designation, 3);
                declaredUTF8 = designation[0] == kUTF8Designation[0] &&
                               designation[1] == kUTF8Designation[1] &&
                               designation[2] == kUTF8Designation[2];
            }
        }
        else if (h.record == kApplicationRecord)
        {
            // Read even once the answer is known: a dataset that overruns
            // the block is an error whatever the encoding.
            const std::vector<char> bytes = ReadBytes(stream, h.length);
            if (allUTF8)
                allUTF8 = dng_string::IsUTF8(bytes.data());
        }
    });

    const bool isUTF8 = declaredUTF8 || (!hasCharacterSet && allUTF8);

    WalkDataSets(stream, blockSize, [&](const DataSetHeader& h) {
        if (h.record != kApplicationRecord || h.dataSet < kObjectName ||
            h.dataSet > kCaptionWriter)
            return;

        auto text = [&](dng_string& field) { ParseString(stream, h.length, field, isUTF8); };
        auto append = [&](dng_string_list& list) {
            dng_string s;
            ParseString(stream, h.length, s, isUTF8);
            if (!s.IsEmpty())
                list.Insert(list.Count(), s);
        };

        switch (h.dataSet)
        {
        case kObjectName: text(fTitle); break;
        case kCategory: text(fCategory); break;
        case kSpecialInstructions: text(fInstructions); break;
        case kByLineTitle: text(fAuthorsPosition); break;
        case kCity: text(fCity); break;
        case kSubLocation: text(fLocation); break;
        case kProvinceState: text(fState); break;
        case kCountryCode: text(fCountryCode); break;
        case kCountryName: text(fCountry); break;
        case kOriginalTransmissionReference: text(fTransmissionReference); break;
        case kHeadline: text(fHeadline); break;
        case kCredit: text(fCredit); break;
        case kSource: text(fSource); break;
        case kCopyrightNotice: text(fCopyrightNotice); break;
        case kCaptionAbstract: text(fDescription); break;
        case kCaptionWriter: text(fCaptionWriter); break;

        case kSupplementalCategories: append(fSupplementalCategories); break;
        case kKeywords: append(fKeywords); break;
        case kByLine: append(fAuthors); break;

        case kUrgency:
            if (h.length == 1)
            {
                const char c = (char)stream.Get_uint8();
                if (c >= '0' && c <= '9')
                    fUrgency = c - '0';
            }
            break;

        case kDateCreated:
        case kDigitalCreationDate:
            if (h.length == 8)
            {
                const std::vector<char> bytes = ReadBytes(stream, h.length);
                (h.dataSet == kDateCreated ? fDateTimeCreated : fDigitalCreationDateTime)
                    .Decode_IPTC_Date(bytes.data());
            }
            break;

        case kTimeCreated:
        case kDigitalCreationTime:
            if (h.length >= 4 && h.length <= 11)
            {
                const std::vector<char> bytes = ReadBytes(stream, h.length);
                (h.dataSet == kTimeCreated ? fDateTimeCreated : fDigitalCreationDateTime)
                    .Decode_IPTC_Time(bytes.data());
            }
            break;

        default:
            break;
        }
    });
}

void dng_iptc::SpoolString(dng_stream& stream, const dng_string& s, uint8 dataSet,
                           uint32 maxBytes, bool useUTF8)
{
    if (s.IsEmpty())
        return;

    stream.Put_uint8(kMarker);
    stream.Put_uint8(kApplicationRecord);
    stream.Put_uint8(dataSet);

    dng_string text(s);
    text.SetLineEndings('\r');

    if (useUTF8)
    {
        text.Truncate(maxBytes);
        stream.Put_uint16((uint16)text.Length());
        stream.Put(text.Get(), text.Length());
        return;
    }

    dng_memory_data buffer;
    uint32 length = text.Get_SystemEncoding(buffer);
    if (length > maxBytes)
    {
        // Converted lengths are not proportional to UTF-8 lengths, so find
        // the longest character prefix whose conversion fits.
        const std::string whole(text.Get());
        std::vector<size_t> starts; // byte offset of each character
        for (size_t i = 0; i < whole.size(); ++i)
            if ((uint8(whole[i]) & 0xC0) != 0x80)
                starts.push_back(i);
        starts.push_back(whole.size());

        size_t lower = 0;                 // characters known to fit
        size_t upper = starts.size() - 1; // characters known not to fit
        while (upper - lower > 1)
        {
            const size_t middle = (lower + upper) / 2;
            dng_string prefix;
            prefix.Set(whole.substr(0, starts[middle]).c_str());
            dng_memory_data probe;
            if (prefix.Get_SystemEncoding(probe) <= maxBytes)
                lower = middle;
            else
                upper = middle;
        }
        dng_string prefix;
        prefix.Set(whole.substr(0, starts[lower]).c_str());
        length = prefix.Get_SystemEncoding(buffer);
    }
    stream.Put_uint16((uint16)length);
    stream.Put(buffer.Buffer(), length);
}

dng_memory_block* dng_iptc::Spool(dng_memory_allocator& allocator, bool padForTIFF) const
{
    dng_memory_stream stream(allocator, nullptr, 2048);
    TempBigEndian bigEndian(stream);

    const bool useUTF8 = true;

    stream.Put_uint8(kMarker);
    stream.Put_uint8(kEnvelopeRecord);
    stream.Put_uint8(kCodedCharacterSet);
    stream.Put_uint16(3);
    stream.Put(kUTF8Designation, 3);

    stream.Put_uint8(kMarker);
    stream.Put_uint8(kApplicationRecord);
    stream.Put_uint8(kRecordVersion);
    stream.Put_uint16(2);
    stream.Put_uint16(4);

    SpoolString(stream, fTitle, kObjectName, 64, useUTF8);

    if (fUrgency >= 0)
    {
        char digits[16];
        std::to_chars(digits, digits + sizeof(digits), (uint32)fUrgency);
        stream.Put_uint8(kMarker);
        stream.Put_uint8(kApplicationRecord);
        stream.Put_uint8(kUrgency);
        stream.Put_uint16(1);
        stream.Put_uint8((uint8)digits[0]);
    }

    SpoolString(stream, fCategory, kCategory, 3, useUTF8);

    for (uint32 i = 0; i < fSupplementalCategories.Count(); ++i)
        SpoolString(stream, fSupplementalCategories[i], kSupplementalCategories, 32, useUTF8);
    for (uint32 i = 0; i < fKeywords.Count(); ++i)
        SpoolString(stream, fKeywords[i], kKeywords, 64, useUTF8);

    SpoolString(stream, fInstructions, kSpecialInstructions, 255, useUTF8);

    auto spoolDateTime = [&](const dng_date_time_info& dt, uint8 dateSet, uint8 timeSet) {
        if (dt.NotValid())
            return;
        const dng_string date = dt.Encode_IPTC_Date();
        const dng_string time = dt.Encode_IPTC_Time();
        SpoolString(stream, date, dateSet, 8, useUTF8);
        SpoolString(stream, time, timeSet, 11, useUTF8);
    };
    spoolDateTime(fDateTimeCreated, kDateCreated, kTimeCreated);
    spoolDateTime(fDigitalCreationDateTime, kDigitalCreationDate, kDigitalCreationTime);

    for (uint32 i = 0; i < fAuthors.Count(); ++i)
        SpoolString(stream, fAuthors[i], kByLine, 32, useUTF8);

    SpoolString(stream, fAuthorsPosition, kByLineTitle, 32, useUTF8);
    SpoolString(stream, fCity, kCity, 32, useUTF8);
    SpoolString(stream, fLocation, kSubLocation, 32, useUTF8);
    SpoolString(stream, fState, kProvinceState, 32, useUTF8);
    SpoolString(stream, fCountryCode, kCountryCode, 3, useUTF8);
    SpoolString(stream, fCountry, kCountryName, 64, useUTF8);
    SpoolString(stream, fTransmissionReference, kOriginalTransmissionReference, 32, useUTF8);
    SpoolString(stream, fHeadline, kHeadline, 255, useUTF8);
    SpoolString(stream, fCredit, kCredit, 32, useUTF8);
    SpoolString(stream, fSource, kSource, 32, useUTF8);
    SpoolString(stream, fCopyrightNotice, kCopyrightNotice, 128, useUTF8);
    SpoolString(stream, fDescription, kCaptionAbstract, 2000, useUTF8);
    SpoolString(stream, fCaptionWriter, kCaptionWriter, 32, useUTF8);

    if (padForTIFF)
        stream.PadAlign4();

    return stream.AsMemoryBlock(allocator);
}
