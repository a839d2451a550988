// The write side of TIFF directories: tag objects that know their code,
// field type, count and how to put their value bytes on a stream, and a
// directory that refers to tags in code order, reports its size and writes
// itself in classic or BigTIFF form.
//
// Usual order of use (two-pass writing): build the tags and Add them; choose
// the BigTIFF form and tell every directory and every tag (SetBigTIFF);
// ask each directory for its Size to lay out the file; store late values
// (offsets, links) and the next-IFD offsets; Put. Counts, and so sizes, must
// not change once the layout has been computed.
//
// Thread rules: tags and directories are plain objects used by one thread at
// a time; nothing here locks.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_date_time.h"
#include "dng/dng_memory.h"
#include "dng/dng_rational.h"
#include "dng/dng_string.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_matrix;
class dng_noise_profile;
class dng_stream;

/// One directory entry to be written. Abstract; the subclasses below hold the
/// value inline or point at caller data.
class tiff_tag : private dng_uncopyable
{
public:
    virtual ~tiff_tag();

    uint16 Code() const { return fCode; }
    uint16 Type() const { return fType; }
    uint32 Count() const { return fCount; }

    /// Changes the count; tag sets use it when a value becomes known late.
    /// Must not be called after the directory's layout has been computed.
    void SetCount(uint32 count) { fCount = count; }

    /// Bytes of one value of the tag's field type (TagTypeSize; 0 for an
    /// unknown type).
    uint32 TypeSize() const;

    /// Bytes of the whole value: count times type size. Throws 100016
    /// "Arithmetic overflow in SafeUnsignedMult" when that does not fit 32
    /// bits (such a value cannot be written to a TIFF directory).
    uint32 Size() const;

    /// Tells the tag whether the file is written in BigTIFF form. Only tags
    /// whose type depends on the form react; the base does nothing.
    virtual void SetBigTIFF(bool isBigTIFF) {}

    /// Writes exactly Size() value bytes at the stream's position, numbers
    /// in the stream's byte order. Errors of the stream propagate.
    virtual void Put(dng_stream& stream) const = 0;

protected:
    tiff_tag(uint16 code, uint16 type, uint32 count) : fCode(code), fType(type), fCount(count) {}

    void SetType(uint16 type) { fType = type; }

private:
    uint16 fCode;
    uint16 fType;
    uint32 fCount;
};

/// A tag whose value bytes live in caller memory (or inline in a subclass).
/// The pointed-at data must stay alive and unchanged until the directory has
/// been written.
class tag_data_ptr : public tiff_tag
{
public:
    /// `data` holds count values of `type` in native byte order (rationals
    /// as numerator then denominator, 32 bits each). May be null only while
    /// Size() is 0.
    tag_data_ptr(uint16 code, uint16 type, uint32 count, const void* data)
        : tiff_tag(code, type, count), fData(data)
    {
    }

    const void* Data() const { return fData; }
    void SetData(const void* data) { fData = data; }

    /// Writes the data converted to the stream's byte order: 16-bit units
    /// for SHORT, SSHORT and type 14; 32-bit units for LONG, RATIONAL, SLONG,
    /// SRATIONAL, FLOAT, IFD and type 15; 64-bit units for DOUBLE, LONG8,
    /// SLONG8 and IFD8; bytes as they are for every other type.
    void Put(dng_stream& stream) const override;

private:
    const void* fData;
};

/// A data tag that co-owns the memory block its bytes live in, so the value
/// stays alive as long as the tag does.
class tag_owned_data_ptr : public tag_data_ptr
{
public:
    /// Count is the block's length divided by the type's size (the length
    /// itself for the byte types). A null block gives count 0. Throws 100000
    /// for a type of size 0 or a block whose length is not a whole number of
    /// values.
    tag_owned_data_ptr(uint16 code, uint16 type, std::shared_ptr<const dng_memory_block> block);

    const std::shared_ptr<const dng_memory_block>& Block() const { return fBlock; }

private:
    std::shared_ptr<const dng_memory_block> fBlock;
};

/// BYTE, count 1, inline.
class tag_uint8 : public tag_data_ptr
{
public:
    tag_uint8(uint16 code, uint8 value = 0) : tag_data_ptr(code, ttByte, 1, &fValue), fValue(value) {}
    void Set(uint8 value) { fValue = value; }
    uint8 Value() const { return fValue; }

private:
    uint8 fValue;
};

/// BYTE array in caller memory.
class tag_uint8_ptr : public tag_data_ptr
{
public:
    tag_uint8_ptr(uint16 code, const uint8* data, uint32 count = 1)
        : tag_data_ptr(code, ttByte, count, data)
    {
    }
};

/// SHORT, count 1, inline.
class tag_uint16 : public tag_data_ptr
{
public:
    tag_uint16(uint16 code, uint16 value = 0)
        : tag_data_ptr(code, ttShort, 1, &fValue), fValue(value)
    {
    }
    void Set(uint16 value) { fValue = value; }
    uint16 Value() const { return fValue; }

private:
    uint16 fValue;
};

/// SHORT array in caller memory.
class tag_uint16_ptr : public tag_data_ptr
{
public:
    tag_uint16_ptr(uint16 code, const uint16* data, uint32 count = 1)
        : tag_data_ptr(code, ttShort, count, data)
    {
    }
};

/// LONG, count 1, inline.
class tag_uint32 : public tag_data_ptr
{
public:
    tag_uint32(uint16 code, uint32 value = 0)
        : tag_data_ptr(code, ttLong, 1, &fValue), fValue(value)
    {
    }
    void Set(uint32 value) { fValue = value; }
    uint32 Value() const { return fValue; }

private:
    uint32 fValue;
};

/// LONG array in caller memory.
class tag_uint32_ptr : public tag_data_ptr
{
public:
    tag_uint32_ptr(uint16 code, const uint32* data, uint32 count = 1)
        : tag_data_ptr(code, ttLong, count, data)
    {
    }
};

/// RATIONAL, count 1, inline.
class tag_urational : public tag_data_ptr
{
public:
    tag_urational(uint16 code, const dng_urational& value)
        : tag_data_ptr(code, ttRational, 1, &fValue), fValue(value)
    {
    }

private:
    dng_urational fValue;
};

/// RATIONAL array in caller memory.
class tag_urational_ptr : public tag_data_ptr
{
public:
    tag_urational_ptr(uint16 code, const dng_urational* data, uint32 count = 1)
        : tag_data_ptr(code, ttRational, count, data)
    {
    }
};

/// SRATIONAL, count 1, inline.
class tag_srational : public tag_data_ptr
{
public:
    tag_srational(uint16 code, const dng_srational& value)
        : tag_data_ptr(code, ttSRational, 1, &fValue), fValue(value)
    {
    }

private:
    dng_srational fValue;
};

/// SRATIONAL array in caller memory.
class tag_srational_ptr : public tag_data_ptr
{
public:
    tag_srational_ptr(uint16 code, const dng_srational* data, uint32 count = 1)
        : tag_data_ptr(code, ttSRational, count, data)
    {
    }
};

/// FLOAT, count 1, inline.
class tag_real32 : public tag_data_ptr
{
public:
    tag_real32(uint16 code, real32 value) : tag_data_ptr(code, ttFloat, 1, &fValue), fValue(value) {}

private:
    real32 fValue;
};

/// DOUBLE, count 1, inline.
class tag_real64 : public tag_data_ptr
{
public:
    tag_real64(uint16 code, real64 value) : tag_data_ptr(code, ttDouble, 1, &fValue), fValue(value)
    {
    }

private:
    real64 fValue;
};

/// SRATIONAL, rows times columns of a matrix in row order, each entry as
/// n / 10000 (rounded half away from zero). Holds up to 4 by 4 inline.
class tag_matrix : public tag_srational_ptr
{
public:
    static constexpr uint32 kMaxEntries = 16;

    /// Throws 100000 "Matrix too large for tag_matrix" for more than 16
    /// entries, and the rational's 100000 for an entry whose scaled value
    /// does not fit 32 bits.
    tag_matrix(uint16 code, const dng_matrix& m);

private:
    dng_srational fEntry[kMaxEntries];
};

/// UNDEFINED, the bytes of an ICC profile in caller memory; code 34675.
class tag_icc_profile : public tag_data_ptr
{
public:
    static constexpr uint16 kCode = tcICCProfile;

    tag_icc_profile(const void* profileData, uint32 profileSize)
        : tag_data_ptr(kCode, ttUndefined, profileSize, profileData)
    {
    }
};

/// ASCII, count 20: "YYYY:MM:DD hh:mm:ss" and a NUL, inline. Owners add it
/// only for a valid date.
class tag_exif_date_time : public tag_data_ptr
{
public:
    /// An all-blank value (19 blanks and a NUL) until Set is called.
    explicit tag_exif_date_time(uint16 code);
    tag_exif_date_time(uint16 code, const dng_date_time& dt);

    /// Formats `dt` into the buffer; fields beyond their width are clamped
    /// so that the text keeps its 19 characters.
    void Set(const dng_date_time& dt);

    const char* Text() const { return fData; }

private:
    char fData[20];
};

/// BYTE, the serialised XMP packet in a block the tag owns; code 700.
class tag_xmp : public tag_uint8_ptr
{
public:
    static constexpr uint16 kCode = 700;

    /// Takes ownership of `packet` (may be null: count 0).
    explicit tag_xmp(std::unique_ptr<dng_memory_block> packet);

private:
    std::unique_ptr<dng_memory_block> fPacket;
};

/// DOUBLE, scale then offset of each noise function; code 51041.
class tag_dng_noise_profile : public tag_data_ptr
{
public:
    static constexpr uint16 kCode = 51041;
    static constexpr uint32 kMaxFunctions = 4;

    /// Throws 100000 "Too many noise functions in tag_dng_noise_profile."
    /// for more than four functions.
    explicit tag_dng_noise_profile(const dng_noise_profile& profile);

private:
    real64 fValues[2 * kMaxFunctions] = {};
};

/// A text: ASCII with a terminating NUL; count text length plus 1.
class tag_string : public tiff_tag
{
public:
    /// Copies the text. With `forceASCII` false a text that is not pure 7-bit
    /// ASCII is written as BYTE (its UTF-8 bytes unchanged).
    tag_string(uint16 code, const dng_string& s, bool forceASCII = true);

    const dng_string& Text() const { return fString; }

    /// The text's bytes and its NUL.
    void Put(dng_stream& stream) const override;

private:
    dng_string fString;
};

/// The EXIF character-code text form (type UNDEFINED): "ASCII\0\0\0" and the
/// bytes of a pure-ASCII text, else "UNICODE\0" and UTF-16 units in the
/// stream's byte order. No terminator.
class tag_encoded_text : public tiff_tag
{
public:
    tag_encoded_text(uint16 code, const dng_string& text);

    void Put(dng_stream& stream) const override;

private:
    dng_string fText;
    dng_memory_data fUTF16;
    uint32 fUTF16Units = 0;
};

/// An IPTC-IIM block as LONG values; code 33723. The block stays in caller
/// memory.
class tag_iptc : public tiff_tag
{
public:
    static constexpr uint16 kCode = 33723;

    /// Count is (length + 3) / 4.
    tag_iptc(const void* data, uint32 length);

    /// The block's bytes, then zero bytes up to count times 4.
    void Put(dng_stream& stream) const override;

private:
    const void* fData;
    uint32 fLength;
};

/// One unsigned offset or size: LONG in classic form, LONG8 in BigTIFF form.
class tag_big_uint : public tiff_tag
{
public:
    explicit tag_big_uint(uint16 code, uint64 value = 0) : tiff_tag(code, ttLong, 1), fValue(value)
    {
    }

    void Set(uint64 value) { fValue = value; }
    uint64 Value() const { return fValue; }

    /// LONG8 with true, LONG with false.
    void SetBigTIFF(bool isBigTIFF) override;

    /// As LONG: throws 100000 "tag_big_uint overflow" for a value of 2^32 or
    /// more, writing nothing.
    void Put(dng_stream& stream) const override;

private:
    uint64 fValue;
};

/// An owned array of unsigned offsets or sizes: LONG, or LONG8 in BigTIFF
/// form unless the keep-32-bit flag is set.
class tag_big_uints : public tiff_tag
{
public:
    /// Allocates `count` values, all 0. Allocation failure throws 100005;
    /// a count whose bytes overflow throws 100016.
    tag_big_uints(uint16 code, uint32 count, bool keep32bits = false);

    bool Keep32Bits() const { return fKeep32Bits; }

    /// Throws 100000 "tag_big_uints index out of range" for an index at or
    /// past the count.
    void SetValue(uint32 index, uint64 value);
    uint64 Value(uint32 index) const;

    /// LONG8 with true unless keep-32-bit; LONG with false.
    void SetBigTIFF(bool isBigTIFF) override;

    /// As LONG: throws 100000 "tag_big_uints overflow" at the first value of
    /// 2^32 or more (values before it have been written).
    void Put(dng_stream& stream) const override;

private:
    std::vector<uint64, dng_std_allocator<uint64>> fValues;
    bool fKeep32Bits;
};

/// The EXIF colour filter pattern (UNDEFINED, rows times columns plus 4);
/// code 41730. The 8 by 8 pattern (row r, column c at r * 8 + c) stays in
/// caller memory.
class tag_cfa_pattern : public tiff_tag
{
public:
    static constexpr uint16 kCode = 41730;

    /// Rows and columns above 8 throw 100000 "Bad CFA pattern size in
    /// tag_cfa_pattern".
    tag_cfa_pattern(uint16 code, uint32 rows, uint32 cols, const uint8* pattern);

    /// Columns (16 bits), rows (16 bits), then the pattern column by column,
    /// each column from the top row down.
    void Put(dng_stream& stream) const override;

private:
    uint32 fRows;
    uint32 fCols;
    const uint8* fPattern;
};

/// One TIFF directory to be written. Refers to tags, never owns them: every
/// added tag must outlive the directory's Put.
class dng_tiff_directory : private dng_uncopyable
{
public:
    /// Values of Put's `offsetsBase`.
    enum : uint32
    {
        /// Offsets are absolute stream positions.
        kOffsetsFromStream = 0,
        /// Offsets are counted from the explicit base.
        kOffsetsFromExplicitBase = 1,
        /// Offsets are counted from the directory's own start.
        kOffsetsFromDirectory = 2
    };

    dng_tiff_directory() = default;
    virtual ~dng_tiff_directory();

    /// Adds a reference in front of the first tag with a greater code, so
    /// the list stays sorted and equal codes keep their order of adding.
    /// A null tag is ignored.
    void Add(const tiff_tag* tag);

    uint32 EntryCount() const { return (uint32)fEntries.size(); }
    const tiff_tag& Entry(uint32 index) const { return *fEntries.at(index); }

    /// Bytes the directory will occupy: 0 when empty, else the entry table
    /// (12 n + 6 classic, 20 n + 16 BigTIFF) plus every value too large for
    /// its entry's field (4 bytes classic, 8 BigTIFF), each rounded up to an
    /// even length. Throws 100016 on overflow.
    uint64 Size() const;

    /// Bytes of the entry table alone (0 when empty).
    uint64 EntryTableSize() const;

    void SetBigTIFF(bool isBigTIFF) { fBigTIFF = isBigTIFF; }
    bool IsBigTIFF() const { return fBigTIFF; }

    void SetNextIFD(uint64 offset) { fNextIFD = offset; }
    uint64 NextIFD() const { return fNextIFD; }

    /// Writes the directory at the stream's position: entry count, entries,
    /// next-IFD offset, then the out-of-line values in entry order, each
    /// followed by one zero byte when its length is odd. Every out-of-line
    /// value starts at an even distance from the directory's start. An empty
    /// directory writes nothing.
    ///
    /// Throws 100000 "Too many entries in dng_tiff_directory" for more than
    /// 65535 entries in classic form; 100014 "Offset too large for classic
    /// TIFF" when an offset written in classic form reaches 2^32 (choose the
    /// BigTIFF form instead); 100000 "Tag wrote a wrong number of bytes" when
    /// a tag's Put does not write exactly its Size; the tags' and the
    /// stream's errors.
    virtual void Put(dng_stream& stream, uint32 offsetsBase = kOffsetsFromStream,
                     uint64 explicitBase = 0) const;

private:
    std::vector<const tiff_tag*> fEntries;
    uint64 fNextIFD = 0;
    bool fBigTIFF = false;
};
