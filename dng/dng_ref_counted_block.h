// A shared, copy-on-write heap block: large tables (hue/saturation deltas,
// RGB table samples) are copied by sharing one allocation, and a holder makes
// a private copy only when it is about to write.

#pragma once

#include "dng/dng_types.h"

/// Holder of one shared heap block (or of none). Copies share the block;
/// the reference count lives in the block and is guarded by the block's own
/// mutex, so holders on different threads may copy and release freely. The
/// payload itself is not guarded: write only after EnsureWriteable.
class dng_ref_counted_block
{
public:
    /// No block.
    dng_ref_counted_block() = default;

    /// A new private block of `size` bytes (none for 0); the payload is not
    /// cleared. Throws 100005 when memory runs out.
    explicit dng_ref_counted_block(uint32 size);

    /// Shares the other's block.
    dng_ref_counted_block(const dng_ref_counted_block& other);

    /// Releases the held block, then shares the other's; self-assignment
    /// does nothing.
    dng_ref_counted_block& operator=(const dng_ref_counted_block& other);

    /// Releases the held block.
    ~dng_ref_counted_block();

    /// Releases the held block, then allocates a new private block of `size`
    /// bytes (none for 0). Throws 100005 when memory runs out; the holder is
    /// then empty.
    void Allocate(uint32 size);

    /// Releases the held block; the holder becomes empty.
    void Clear();

    /// Payload, or null without a block. The non-const form does not make
    /// the block private: call EnsureWriteable first.
    void* Buffer();
    const void* Buffer() const;

    /// Payload size in bytes; 0 without a block.
    uint32 LogicalSize() const;

    /// Makes the block private (copy-on-write): when it is shared, the
    /// holder gets its own copy of the payload. Throws 100005 when memory
    /// runs out (the holder then still shares the old block).
    void EnsureWriteable();

    /// Number of holders sharing the block (0 without one); for diagnostics
    /// and tests, as it may change at once on other threads.
    uint32 ShareCount() const;

private:
    struct header;

    static header* NewBlock(uint32 size);

    header* fHeader = nullptr;
};
