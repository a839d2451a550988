// Ordered list of strings: the items of XMP arrays, keyword and name lists.

#pragma once

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

/// Owns its strings in one contiguous block from the C heap, in insertion
/// order, addressed by a 0-based index. Not copyable; one thread at a time.
class dng_string_list : private dng_uncopyable
{
public:
    dng_string_list() = default;
    /// Destroys the strings, last first, and frees the block.
    ~dng_string_list();

    uint32 Count() const { return fCount; }

    /// The string at `index` (< Count()).
    dng_string& operator[](uint32 index) { return fList[index]; }
    const dng_string& operator[](uint32 index) const { return fList[index]; }

    /// Makes room for at least `count` strings; never shrinks.
    /// Throws 100016 "Arithmetic overflow in SafeUnsignedMult" when the size
    /// overflows, 100005 when memory is exhausted; the list is then unchanged.
    void Reserve(uint32 count);

    /// Inserts a copy of `s` before the string at `index` (index == Count()
    /// appends). `s` may be a string of this list. A full list doubles its
    /// capacity. Throws 100000 for an index beyond Count(), 100016 when the
    /// count would overflow, and what Reserve throws; the list is then
    /// unchanged.
    void Insert(uint32 index, const dng_string& s);

    /// Destroys all strings, last first; the capacity stays.
    void Clear();

private:
    // Moves the strings into a new block of exactly `capacity` strings.
    void Reallocate(uint32 capacity);

    dng_string* fList = nullptr;
    uint32 fCount = 0;
    uint32 fCapacity = 0;
};
