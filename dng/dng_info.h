// The parse driver: turns a stream holding a TIFF-structured file (TIFF,
// BigTIFF, DNG and the TIFF-based raw formats) into one dng_ifd per image
// file directory, one dng_shared for the file-wide tags and one dng_exif for
// the EXIF, GPS and interoperability tags, then picks the special images of
// a DNG.
//
// The engine derives from dng_info and replaces some of the virtual
// operations; the base operations call one another only through the
// virtual table, so a derived ParseTag sees every entry the walk finds.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_memory.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_exif;
class dng_host;
class dng_ifd;
class dng_shared;
class dng_stream;

/// One parse of one TIFF-structured stream. Used once: construct, Parse,
/// PostParse, then (for DNG files) IsValidDNG, then read the fields. One
/// thread at a time; nothing here locks. Everything it creates is owned by
/// it for its whole life.
class dng_info : private dng_uncopyable
{
public:
    // Parent codes beyond those of dng_tag_codes.h (IFD 0 is 0, sub-IFDs
    // tcFirstSubIFD + n, chained IFDs tcFirstChainedIFD + n, and the EXIF,
    // GPS and interoperability directories their tag codes).
    static constexpr uint32 kParentKodakDCRIFD = 33424;
    static constexpr uint32 kParentKodakKDCIFD = 65024;
    static constexpr uint32 kParentMakerNoteApple = 0x30000;
    static constexpr uint32 kParentMakerNoteCanon = 0x30001;
    static constexpr uint32 kParentMakerNoteCasio = 0x30002;
    static constexpr uint32 kParentMakerNoteEpson = 0x30003;
    static constexpr uint32 kParentMakerNoteFuji = 0x30004;
    static constexpr uint32 kParentMakerNoteHasselblad = 0x30005;
    static constexpr uint32 kParentMakerNoteKodak = 0x30006;
    static constexpr uint32 kParentMakerNoteLeica = 0x30008;
    static constexpr uint32 kParentMakerNoteMamiya = 0x30009;
    static constexpr uint32 kParentMakerNoteMinolta = 0x3000A;
    static constexpr uint32 kParentMakerNoteNikon = 0x3000B;
    static constexpr uint32 kParentMakerNoteOlympus = 0x3000C;
    /// The six nested Olympus directories use 0x3000D to 0x30012.
    static constexpr uint32 kParentMakerNoteOlympusSub = 0x3000D;
    static constexpr uint32 kParentMakerNotePanasonic = 0x30013;
    static constexpr uint32 kParentMakerNotePentax = 0x30014;
    static constexpr uint32 kParentMakerNoteRicoh = 0x30016;
    static constexpr uint32 kParentMakerNoteRicohCameraInfo = 0x30017;
    static constexpr uint32 kParentMakerNoteSamsung = 0x30018;
    static constexpr uint32 kParentMakerNoteSony = 0x3001A;
    static constexpr uint32 kParentPrivateCRW = 0x40000;
    static constexpr uint32 kParentPrivateCntx = 0x40001;
    static constexpr uint32 kPrivateCntxTag = 0x40002;
    static constexpr uint32 kParentPrivateRAF = 0x40003;
    /// The three RAF runs arrive as pseudo tags 0x40004, 0x40005, 0x40006.
    static constexpr uint32 kPrivateRAFTag = 0x40004;
    static constexpr uint32 kParentPrivateLeaf = 0x40007;
    static constexpr uint32 kParentPrivateMRW = 0x40008;
    /// Also the low-numbered IFD 0 tags of files with magic 85.
    static constexpr uint32 kParentPrivatePano = 0x40009;

    /// Chained IFDs followed from IFD 0 through next-IFD links.
    static constexpr uint32 kMaxChainedIFDs = 10;
    /// Entries of the IFD list: IFD 0 plus the sub-IFDs found under it.
    static constexpr uint32 kMaxIFDs = 126;
    /// Sub-IFDs taken per chained IFD.
    static constexpr uint32 kMaxChainedSubIFDs = 125;
    /// Maker-note IFD levels beyond the first that are parsed (so 11 in all).
    static constexpr uint32 kMaxMakerNoteDepth = 10;
    /// Directories followed in a maker note made of chained IFDs.
    static constexpr uint32 kMaxMakerNoteChain = 64;
    /// Bytes of the private-data block read as its name.
    static constexpr uint32 kMaxPrivateDataName = 63;
    /// Buffer of the view through which directory entries are read.
    static constexpr uint32 kDirectoryViewBufferSize = 8192;

    /// Stream position of the TIFF header; stored offsets are relative to it.
    uint64 fTIFFBlockOffset = 0;
    /// The same position in the original file; all ones when unknown.
    uint64 fTIFFBlockOriginalOffset = ~uint64(0);

    bool fBigEndian = false;
    /// 42 TIFF, 43 BigTIFF, other values for TIFF-based raw formats.
    uint32 fMagic = 0;

    std::unique_ptr<dng_exif> fExif;
    std::unique_ptr<dng_shared> fShared;

    /// Indices into fIFD; -1 when absent.
    int32 fMainIndex = -1;
    int32 fMaskIndex = -1;
    int32 fDepthIndex = -1;
    int32 fEnhancedIndex = -1;
    std::vector<uint32> fSemanticMaskIndices;

    /// Entry 0 is IFD 0; the others are its sub-IFDs, breadth first.
    std::vector<std::unique_ptr<dng_ifd>> fIFD;
    /// IFDs reached from IFD 0 through next-IFD links.
    std::vector<std::unique_ptr<dng_ifd>> fChainedIFD;
    /// One list per chained IFD: its sub-IFDs.
    std::vector<std::vector<std::unique_ptr<dng_ifd>>> fChainedSubIFD;

    /// Next-IFD offset at the end of the last maker-note IFD parsed.
    uint32 fMakerNoteNextIFD = 0;

    /// The XMP packet of a JPEG XL container's "xml " box (the first one
    /// that parses); null when there is none.
    std::unique_ptr<dng_memory_block> fXMPBlock;

    dng_info();
    /// Deletes the IFD list, the chained IFDs, their sub-IFDs, then the
    /// shared and the EXIF object, in that order.
    virtual ~dng_info();

    /// Parses the whole file; the stream is positioned at the TIFF header.
    /// Sets the stream's byte order to the file's. Throws 100006 for a bad
    /// byte-order word, magic or BigTIFF header and for an entry whose data
    /// size overflows; 100011 when IFD 0, a sub-IFD or the EXIF, GPS or Kodak
    /// directories run past the end of the stream; 100016 for overflowing
    /// offsets and private-data sections; and whatever the tag handlers
    /// throw. Bad maker notes are skipped.
    virtual void Parse(dng_host& host, dng_stream& stream);

    /// Finalises the EXIF, shared and IFD objects and, for DNG files, picks
    /// the main, mask, depth, enhanced and semantic-mask IFDs and fills in
    /// preview colour spaces. Does nothing to objects a failed Parse did not
    /// make. Throws what the IFD finalisation throws (100000).
    virtual void PostParse(dng_host& host);

    /// After PostParse: whether the file is a readable DNG. Failing previews
    /// and semantic masks are tolerated. Throws 100015 for a file that needs
    /// a newer reader.
    virtual bool IsValidDNG();

    /// Throws 100006 unless the magic is 42, 43, 85, 1022, 17234, 20306 or
    /// 21330.
    virtual void ValidateMagic();

    /// Offers one entry to the IFD, then the EXIF object, then the shared
    /// object (any may be null), then follows nested maker-note directories.
    /// `tagOffset` is the stream position of the value; `offsetDelta` turns
    /// offsets read from the value into stream positions.
    virtual void ParseTag(dng_host& host, dng_stream& stream, dng_exif* exif, dng_shared* shared,
                          dng_ifd* ifd, uint32 parentCode, uint32 tagCode, uint32 tagType,
                          uint32 tagCount, uint64 tagOffset, int64 offsetDelta);

    /// Whether the directory at `ifdOffset` and all its out-of-line values
    /// lie inside the stream. Throws 100016 when a value offset plus
    /// `offsetDelta` overflows; every other failure gives false.
    virtual bool ValidateIFD(dng_stream& stream, uint64 ifdOffset, int64 offsetDelta);

    /// Parses one directory (classic or BigTIFF entries by the magic) and
    /// records its position and next-IFD offset in `ifd` when given. Throws
    /// 100011 when it runs past the stream, 100006 for an overflowing data
    /// size, 100016 for an overflowing value offset.
    virtual void ParseIFD(dng_host& host, dng_stream& stream, dng_exif* exif, dng_shared* shared,
                          dng_ifd* ifd, uint64 ifdOffset, int64 offsetDelta, uint32 parentCode);

    /// Parses one maker-note directory of classic entries whose values must
    /// lie in [minOffset, maxOffset]. False, with nothing parsed, for a
    /// directory that is too small, lies outside the stream, has an unknown
    /// field type, or is nested too deep; bad entries are skipped. Throws
    /// only what the tag handlers throw.
    virtual bool ParseMakerNoteIFD(dng_host& host, dng_stream& stream, uint64 ifdSize,
                                   uint64 ifdOffset, int64 offsetDelta, uint64 minOffset,
                                   uint64 maxOffset, uint32 parentCode);

    /// Recognises the maker-note dialect from its first bytes (or the camera
    /// make) and parses its directory; an unknown or malformed note is
    /// ignored. Restores the stream's byte order.
    virtual void ParseMakerNote(dng_host& host, dng_stream& stream, uint32 makerNoteCount,
                                uint64 makerNoteOffset, int64 offsetDelta, uint64 minOffset,
                                uint64 maxOffset);

    /// Hook for the "SR2 " private-data section; does nothing here.
    virtual void ParseSR2PrivateData(dng_host& host, dng_stream& stream, uint32 count,
                                     uint64 oldOffset, uint64 newOffset);

    /// Parses the DNGPrivateData block the shared object located. Unknown
    /// or malformed blocks are ignored; throws 100016 when a section
    /// position overflows, 100005 when the maker-note copy cannot be made.
    virtual void ParseDNGPrivateData(dng_host& host, dng_stream& stream);

protected:
    /// How deep maker-note directories currently nest; 0 between calls.
    uint32 fMakerNoteDepth = 0;

private:
    void ParseMakerNoteFromMake(dng_host& host, dng_stream& stream, uint32 count, uint64 offset,
                                int64 offsetDelta, uint64 minOffset, uint64 maxOffset);
    void ParseOvexaPrivateData(dng_host& host, dng_stream& stream, uint64 blockStart,
                               uint32 blockCount);
};
