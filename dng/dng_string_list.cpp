#include "dng/dng_string_list.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"

dng_string_list::~dng_string_list()
{
    Clear();
    std::free(fList);
}

void dng_string_list::Reallocate(uint32 capacity)
{
    // A 32-bit count of 16-byte strings always fits a 64-bit address space,
    // so the checked product is the only size limit needed here.
    const uint64 bytes = SafeUnsignedMult((uint64)capacity, (uint64)sizeof(dng_string));
    void* block = std::malloc((std::size_t)bytes);
    if (!block)
        ThrowMemoryFull("dng_string_list");

    // Moving a shared-storage string cannot throw, so nothing below fails.
    dng_string* list = static_cast<dng_string*>(block);
    for (uint32 i = 0; i < fCount; ++i)
    {
        new (&list[i]) dng_string(std::move(fList[i]));
        fList[i].~dng_string();
    }
    std::free(fList);
    fList = list;
    fCapacity = capacity;
}

void dng_string_list::Reserve(uint32 count)
{
    if (count > fCapacity)
        Reallocate(count);
}

void dng_string_list::Insert(uint32 index, const dng_string& s)
{
    if (index > fCount)
        ThrowProgramError("Bad index in dng_string_list::Insert");

    // Taking the copy first keeps `s` right even when it lives in this list
    // and is about to move.
    dng_string copy(s);

    if (fCount == fCapacity)
    {
        const uint32 grown = fCapacity > 0x7FFFFFFFu ? 0xFFFFFFFFu : fCapacity * 2;
        const uint32 needed = SafeAdd(fCount, 1u);
        Reallocate(grown > needed ? grown : needed);
    }

    new (&fList[fCount]) dng_string();
    for (uint32 i = fCount; i > index; --i)
        fList[i] = std::move(fList[i - 1]);
    fList[index] = std::move(copy);
    ++fCount;
}

void dng_string_list::Clear()
{
    while (fCount > 0)
    {
        --fCount;
        fList[fCount].~dng_string();
    }
}
