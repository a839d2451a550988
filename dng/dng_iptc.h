// The IPTC-IIM application record (record 2) of an image: the legacy
// caption, keyword and credit block stored in the TIFF IPTC tag.

#pragma once

#include "dng/dng_date_time.h"
#include "dng/dng_string.h"
#include "dng/dng_string_list.h"
#include "dng/dng_types.h"

class dng_memory_allocator;
class dng_memory_block;
class dng_stream;

/// One IIM block in memory. Not copyable; used by one thread at a time.
class dng_iptc
{
public:
    dng_string fTitle;
    /// 0 to 9; negative when absent.
    int32 fUrgency = -1;
    dng_string fCategory;
    dng_string_list fSupplementalCategories;
    dng_string_list fKeywords;
    dng_string fInstructions;
    dng_date_time_info fDateTimeCreated;
    dng_date_time_info fDigitalCreationDateTime;
    dng_string_list fAuthors;
    dng_string fAuthorsPosition;
    dng_string fCity;
    dng_string fState;
    dng_string fCountry;
    dng_string fCountryCode;
    dng_string fLocation;
    dng_string fTransmissionReference;
    dng_string fHeadline;
    dng_string fCredit;
    dng_string fSource;
    dng_string fCopyrightNotice;
    dng_string fDescription;
    dng_string fCaptionWriter;

    dng_iptc() = default;
    dng_iptc(const dng_iptc&) = delete;
    dng_iptc& operator=(const dng_iptc&) = delete;
    virtual ~dng_iptc();

    /// No text, no urgency, empty lists and no valid date.
    bool IsEmpty() const;

    /// Reads the record-2 datasets of an IIM block into the fields; fields
    /// the block lacks keep their values. Texts are taken as UTF-8 when the
    /// block says so (1:90 ESC % G), or has no 1:90 and all its record-2
    /// data is valid UTF-8; otherwise in the system's legacy encoding. The
    /// walk stops at the first byte that is not a dataset marker. Throws
    /// 100011 when a record-2 dataset's length runs past the block's end
    /// (nothing is read beyond it); malformed urgency, date and time
    /// datasets are ignored. `offsetInOriginalFile` is where the block lies
    /// in its source file (all ones when unknown).
    void Parse(const void* blockData, uint32 blockSize, uint64 offsetInOriginalFile);

    /// A new IIM block (owned by the caller) from `allocator`, always in
    /// UTF-8, with each text cut to its dataset's maximum length without
    /// splitting a character and line breaks written as carriage returns.
    /// `padForTIFF` pads with zeros to a multiple of 4 bytes. Throws 100005
    /// when memory runs out.
    dng_memory_block* Spool(dng_memory_allocator& allocator, bool padForTIFF) const;

private:
    // Reads `length` bytes of text at the stream's position.
    static void ParseString(dng_stream& stream, uint32 length, dng_string& s, bool isUTF8);

    // Writes one record-2 text dataset of at most `maxBytes` bytes; an empty
    // text writes nothing.
    static void SpoolString(dng_stream& stream, const dng_string& s, uint8 dataSet,
                            uint32 maxBytes, bool useUTF8);
};
