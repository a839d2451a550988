#include "dng/dng_jxl_container.h"

#include <cstring>
#include <limits>
#include <unordered_set>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

uint64 dng_bmff_box::ContentLength() const
{
    return fContent ? fContent->LogicalSize() : 0;
}

dng_bmff_io::~dng_bmff_io() = default;

bool dng_bmff_io::KeepBox(const dng_string&, uint64) { return true; }

void dng_bmff_io::Parse(dng_host& host, dng_stream& stream)
{
    TempBigEndian bigEndian(stream);

    const uint64 length = stream.Length();

    {
        char first[4] = {0, 0, 0, 0};
        if (length >= 8)
        {
            stream.SetReadPosition(4);
            stream.Get(first, 4);
        }
        if (std::memcmp(first, "ftyp", 4) != 0 && std::memcmp(first, "JXL ", 4) != 0)
            Throw_dng_error(dng_error_bad_format, "Not a JPEG XL container");
    }

    stream.SetReadPosition(0);
    uint64 runningOffset = 0;

    while (stream.Position() < length)
    {
        const uint64 boxStart = stream.Position();
        const uint32 sizeWord = stream.Get_uint32();

        char typeBytes[5] = {0, 0, 0, 0, 0};
        stream.Get(typeBytes, 4);
        dng_string type;
        type.Set(typeBytes);

        uint64 boxSize;
        uint64 contentLength;
        if (sizeWord == 0)
        {
            boxSize = length - boxStart;
            if (boxSize < 8)
                Throw_dng_error(dng_error_unknown, "logic error in computing contentLength");
            contentLength = boxSize - 8;
        }
        else if (sizeWord == 1)
        {
            boxSize = stream.Get_uint64();
            if (boxSize < 16)
                Throw_dng_error(dng_error_unknown, "Box 64-bit length too small");
            contentLength = boxSize - 16;
        }
        else
        {
            if (sizeWord < 8)
                Throw_dng_error(dng_error_unknown, "Box 32-bit length too small");
            boxSize = sizeWord;
            contentLength = (uint64)sizeWord - 8;
        }

        // A box that claims more bytes than the stream holds is refused here,
        // before any memory is set aside for its content.
        if (contentLength > length - stream.Position())
            ThrowEndOfFile("BMFF box runs past the end of the stream");

        if (!KeepBox(type, boxSize))
        {
            stream.SetReadPosition(stream.Position() + contentLength);
        }
        else
        {
            auto box = std::make_shared<dng_bmff_box>();
            box->fSizeField = (int32)sizeWord;
            box->fBoxSize = boxSize;
            box->fOffset = runningOffset;
            box->fType = type;

            if (contentLength >= ((uint64)1 << 32))
                Throw_dng_error(dng_error_unknown, "Unsupported contentLength too larget");

            box->fContent.reset(host.Allocate((uint32)contentLength));
            fBoxes.push_back(box);
            stream.Get(box->fContent->Buffer(), (uint32)contentLength);
        }

        runningOffset = SafeAdd(runningOffset, boxSize);
    }
}

void dng_bmff_io::Write(dng_stream& stream)
{
    TempBigEndian bigEndian(stream);

    for (const auto& box : fBoxes)
    {
        if (!box)
            continue;

        if (box->fType.Length() != 4)
            Throw_dng_error(dng_error_unknown, "name length wrong size");

        const uint64 contentLength = box->ContentLength();

        if (box->fSizeField == 0)
        {
            stream.Put_uint32(0);
            stream.Put(box->fType.Get(), 4);
        }
        else if (box->fSizeField == 1)
        {
            stream.Put_uint32(1);
            stream.Put(box->fType.Get(), 4);
            stream.Put_uint64(contentLength + 16);
        }
        else
        {
            // A wrapped size word would make every later box unreadable.
            if (contentLength > std::numeric_limits<uint32>::max() - 8u)
                ThrowOverflow("BMFF box content too large for a 32-bit size word");
            stream.Put_uint32((uint32)contentLength + 8);
            stream.Put(box->fType.Get(), 4);
        }

        if (contentLength)
            stream.Put(box->fContent->Buffer(), (uint32)contentLength);
    }

    stream.Flush();
}

namespace
{

uint32 ReadBE32(const uint8* p)
{
    return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | (uint32)p[3];
}

} // namespace

void dng_bmff_io::UpdateBigTableBoxes(dng_host& host,
                                      const std::map<dng_fingerprint, dng_ref_counted_block>& tables,
                                      bool removeUnreferenced)
{
    std::unordered_set<dng_fingerprint, dng_fingerprint_hash> seen;

    for (auto& box : fBoxes)
    {
        if (!box || !box->fType.Matches(kBigTableBoxType, true) || !box->fContent ||
            box->fContent->LogicalSize() <= kBigTableBoxHeaderSize)
            continue;

        const uint8* content = box->fContent->Buffer_uint8();
        if (ReadBE32(content) != kBigTableBoxVersion)
            continue;

        dng_fingerprint fingerprint;
        std::memcpy(fingerprint.data, content + 4, 16);

        if (fingerprint.IsNull() || seen.count(fingerprint))
        {
            box.reset();
            continue;
        }

        if (tables.count(fingerprint))
            seen.insert(fingerprint);
        else if (removeUnreferenced)
            box.reset();
    }

    for (const auto& [fingerprint, table] : tables)
    {
        if (seen.count(fingerprint))
            continue;

        dng_memory_stream stream(host.Allocator(), nullptr, 64 * 1024);
        stream.SetSwapBytes(false);
        {
            TempBigEndian bigEndian(stream);
            stream.Put_uint32(kBigTableBoxVersion);
            stream.Put_dng_fingerprint(fingerprint);
            if (table.LogicalSize())
                stream.Put(table.Buffer(), table.LogicalSize());
        }
        stream.Flush();

        auto box = std::make_shared<dng_bmff_box>();
        box->fSizeField = -1;
        box->fType.Set(kBigTableBoxType);
        box->fContent.reset(stream.AsMemoryBlock(host.Allocator()));
        box->fBoxSize = SafeAdd((uint64)box->fContent->LogicalSize(), (uint64)8);
        fBoxes.push_back(box);
    }
}
