// ISO BMFF boxes of a JPEG XL container file: read into a flat list of
// top-level boxes, edited by the caller, written back. The "btbl" boxes carry
// the big tables a file's settings refer to by fingerprint.

#pragma once

#include <map>
#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_host;
class dng_memory_block;
class dng_stream;

/// One top-level box. Boxes are shared between lists by shared pointer and
/// are not changed once shared.
class dng_bmff_box
{
public:
    /// The size word as read: 0 (runs to the end of the stream), 1 (a 64-bit
    /// size follows the type), otherwise the box size; -1 for a box made in
    /// memory (written with a 32-bit size word).
    int32 fSizeField = -1;

    /// Whole box in bytes, header included.
    uint64 fBoxSize = 0;

    /// Sum of the sizes of all boxes before it in the stream.
    uint64 fOffset = 0;

    /// The four-character box type.
    dng_string fType;

    /// The bytes after the header; null for no content.
    std::shared_ptr<dng_memory_block> fContent;

    /// Bytes of content (0 without a block).
    uint64 ContentLength() const;
};

/// The box list of a JPEG XL container. One thread at a time.
class dng_bmff_io
{
public:
    /// Type of the box that carries one big table.
    static constexpr const char* kBigTableBoxType = "btbl";

    /// Version word at the start of a "btbl" box's content.
    static constexpr uint32 kBigTableBoxVersion = 1;

    /// Bytes of a "btbl" box's content before the table's stored bytes.
    static constexpr uint32 kBigTableBoxHeaderSize = 20;

    dng_bmff_io() = default;
    virtual ~dng_bmff_io();

    dng_bmff_io(const dng_bmff_io&) = delete;
    dng_bmff_io& operator=(const dng_bmff_io&) = delete;

    /// Decides whether Parse keeps a box's content. The base keeps every box.
    virtual bool KeepBox(const dng_string& type, uint64 boxSize);

    /// Reads the stream's boxes from position 0 and appends them to the
    /// list, reading big-endian (the stream's byte order is restored).
    /// Throws 100006 "Not a JPEG XL container" when the first box's type is
    /// neither "ftyp" nor "JXL "; 100000 with "logic error in computing
    /// contentLength", "Box 64-bit length too small", "Box 32-bit length too
    /// small" or "Unsupported contentLength too larget" for malformed box
    /// sizes; 100011 when a box runs past the end of the stream (checked
    /// before its content is allocated); 100016 when sizes overflow; 100005
    /// and 100003 from the host. Boxes read before a failure stay in the
    /// list.
    void Parse(dng_host& host, dng_stream& stream);

    /// Writes every non-null box in list order at the stream's position,
    /// big-endian, then flushes. Throws 100000 "name length wrong size" for
    /// a type that is not four characters, 100016 when the content of a box
    /// with a 32-bit size word does not fit that word (give such a box size
    /// field 1); stream errors pass through. The boxes before a failing one
    /// have been written.
    void Write(dng_stream& stream);

    /// Brings the "btbl" boxes in line with `tables` (fingerprint to the
    /// table's stored bytes): drops boxes with a null or repeated
    /// fingerprint, drops boxes whose table is not in `tables` when
    /// `removeUnreferenced`, and appends a box for every table that has
    /// none, in key order. Boxes that are not well-formed "btbl" boxes are
    /// left alone. Throws 100005 when memory runs out.
    void UpdateBigTableBoxes(dng_host& host, const std::map<dng_fingerprint, dng_ref_counted_block>& tables,
                             bool removeUnreferenced);

    /// The box list; entries may be null (dropped boxes, skipped by Write).
    std::vector<std::shared_ptr<dng_bmff_box>>& Boxes() { return fBoxes; }
    const std::vector<std::shared_ptr<dng_bmff_box>>& Boxes() const { return fBoxes; }

private:
    std::vector<std::shared_ptr<dng_bmff_box>> fBoxes;
};
