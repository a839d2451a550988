// One opcode list of a negative (the stored lists are applied at stages 1,
// 2 and 3): reading it from a file through the host's opcode factory,
// writing it back in the same stored form, its fingerprint contribution,
// the lowest DNG version that reads it, scaling and applying it.
//
// Stored form (always big-endian): a uint32 count, then per opcode its ID,
// minimum version and flags (uint32 each), the parameter byte count and the
// parameters.
//
// Threads: one thread at a time; Apply runs the opcodes' area tasks on the
// host's workers.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_opcodes.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;
class dng_memory_block;
class dng_stream;

class dng_opcode_list : private dng_uncopyable
{
  public:
    /// An empty list for stage 1, 2 or 3.
    explicit dng_opcode_list(uint32 stage);
    ~dng_opcode_list();

    uint32 Stage() const { return fStage; }
    uint32 Count() const { return (uint32)fList.size(); }
    bool IsEmpty() const { return fList.empty(); }
    bool NotEmpty() const { return !fList.empty(); }
    bool AlwaysApply() const { return fAlwaysApply && NotEmpty(); }

    /// The opcode at `index` (< Count(); not checked).
    dng_opcode& Entry(uint32 index) { return *fList[index]; }
    const dng_opcode& Entry(uint32 index) const { return *fList[index]; }

    /// Deletes every opcode; the always-apply mark is cleared.
    void Clear();

    /// Exchanges opcodes, the always-apply mark and the stage.
    void Swap(dng_opcode_list& other);

    /// Takes over the opcode (the caller's pointer is emptied), stamps the
    /// list's stage on it and adds it at the end; ID 0 marks the list
    /// always-apply. 100005 when memory runs out.
    void Append(std::unique_ptr<dng_opcode>& opcode);

    /// Deletes the opcode at `index`; later ones move up. 100000 "Index out
    /// of range in dng_opcode_list::Remove" for an index >= Count().
    void Remove(uint32 index);

    /// Largest minimum version over all opcodes, or over the required ones
    /// when `includeOptional` is false; 0 for none.
    uint32 MinVersion(bool includeOptional) const;

    /// Replaces the list by the one stored at `streamOffset` (byteCount
    /// bytes), read big-endian whatever the stream's order, which is
    /// restored afterwards. 100006 "Error parsing opcode list" when the
    /// opcodes do not end exactly at streamOffset + byteCount; errors of the
    /// factory and the stream (100011 past its end) pass through. The list
    /// then holds the opcodes read before the failure.
    void Parse(dng_host& host, dng_stream& stream, uint32 byteCount, uint64 streamOffset);

    /// The stored form as a new block from the host's allocator, owned by
    /// the caller; null for an empty list. 100000 for an always-apply list.
    dng_memory_block* Spool(dng_host& host) const;

    /// Writes the list's fingerprint contribution in the stream's byte
    /// order: nothing when empty, else the count and each opcode's ID,
    /// version, flags and (for IDs other than 0) parameters.
    void FingerprintToStream(dng_stream& stream) const;

    /// Calls every opcode's ScaleBy. Nothing for a zero denominator or a
    /// scale of 1; 100000 "Bad scale factor in dng_opcode_list::Scale" for a
    /// zero numerator.
    void Scale(const dng_urational& scale);

    /// Applies the opcodes in order to the image (which an opcode may
    /// replace). Each runs only when AboutToApply accepts it; after an
    /// applied optional WarpRectilinear2 the older warps (IDs 1 and 2) are
    /// skipped until another opcode is applied. 100000 "Bad image in
    /// dng_opcode_list::Apply" for a null image; opcode errors pass through.
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image);

  private:
    std::vector<std::unique_ptr<dng_opcode>> fList;
    bool fAlwaysApply = false;
    uint32 fStage;
};
