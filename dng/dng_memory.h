// Memory blocks, allocators and scratch buffers of the DNG layer.
//
// Every large buffer (stream buffers, memory-stream pages, tag payloads,
// tables, tiles) is a dng_memory_block obtained from a dng_memory_allocator.
// Allocation failure is always 100005 (dng_error_memory) and leaves nothing
// half-built behind; size overflow is 100016.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_memory_allocator;

/// An owned block of memory. The buffer starts on a 32-byte boundary and is
/// followed by at least 129 addressable spare bytes beyond the logical size,
/// which pixel and table code may rely on. Owned by one owner at a time.
class dng_memory_block : private dng_uncopyable
{
  public:
    virtual ~dng_memory_block() = default;

    /// Bytes the owner asked for.
    uint32 LogicalSize() const { return fLogicalSize; }

    void* Buffer() { return fBuffer; }
    const void* Buffer() const { return fBuffer; }

    char* Buffer_char() { return (char*)fBuffer; }
    const char* Buffer_char() const { return (const char*)fBuffer; }
    uint8* Buffer_uint8() { return (uint8*)fBuffer; }
    const uint8* Buffer_uint8() const { return (const uint8*)fBuffer; }
    uint16* Buffer_uint16() { return (uint16*)fBuffer; }
    const uint16* Buffer_uint16() const { return (const uint16*)fBuffer; }
    int16* Buffer_int16() { return (int16*)fBuffer; }
    const int16* Buffer_int16() const { return (const int16*)fBuffer; }
    uint32* Buffer_uint32() { return (uint32*)fBuffer; }
    const uint32* Buffer_uint32() const { return (const uint32*)fBuffer; }
    int32* Buffer_int32() { return (int32*)fBuffer; }
    const int32* Buffer_int32() const { return (const int32*)fBuffer; }
    real32* Buffer_real32() { return (real32*)fBuffer; }
    const real32* Buffer_real32() const { return (const real32*)fBuffer; }
    real64* Buffer_real64() { return (real64*)fBuffer; }
    const real64* Buffer_real64() const { return (const real64*)fBuffer; }

    /// A new block of the same logical size from the given allocator holding
    /// a copy of the logical bytes; owned by the caller.
    /// Throws what the allocator throws (100005, 100016).
    dng_memory_block* Clone(dng_memory_allocator& allocator) const;

  protected:
    explicit dng_memory_block(uint32 logicalSize) : fLogicalSize(logicalSize) {}

    /// Set once by the subclass after it obtained its memory.
    void SetBuffer(void* buffer) { fBuffer = buffer; }

  private:
    uint32 fLogicalSize;
    void* fBuffer = nullptr;
};

/// The allocator's block: one malloc'ed region, aligned inside to 32 bytes,
/// freed by the destructor.
class dng_malloc_block : public dng_memory_block
{
  public:
    /// Throws 100016 "Arithmetic overflow in SafeAdd" when logicalSize plus
    /// the slack does not fit 32 bits, 100005 when malloc fails.
    explicit dng_malloc_block(uint32 logicalSize);
    ~dng_malloc_block() override;

  private:
    void* fMalloc = nullptr;
};

/// Source of memory blocks. The base class serves from malloc; engine
/// allocators derive from it and override its slots. Stateless, so any
/// thread may allocate and free.
class dng_memory_allocator
{
  public:
    constexpr dng_memory_allocator() = default;
    virtual ~dng_memory_allocator() = default;

    dng_memory_allocator(const dng_memory_allocator&) = delete;
    dng_memory_allocator& operator=(const dng_memory_allocator&) = delete;

    /// A new block of the given logical size, owned by the caller (base: a
    /// dng_malloc_block, which calls malloc directly, not DoMalloc).
    /// Throws 100016 "Arithmetic overflow in SafeAdd" for sizes within 160 of
    /// 2^32, 100005 when memory is exhausted.
    virtual dng_memory_block* Allocate(uint32 size);

    /// malloc / free hooks for subclasses that track raw allocations.
    virtual void* DoMalloc(uint32 size);
    virtual void DoFree(void* ptr);
};

/// The process-wide default allocator, alive for the whole run; used
/// wherever a host was given no allocator.
extern dng_memory_allocator gDefaultDNGMemoryAllocator;

/// A single malloc'ed scratch buffer owned by one function or object; freed
/// by the destructor and by Clear. Not copyable.
class dng_memory_data : private dng_uncopyable
{
  public:
    dng_memory_data() = default;
    /// Each constructor allocates like the Allocate of the same arguments.
    explicit dng_memory_data(uint32 size) { Allocate(size); }
    explicit dng_memory_data(const dng_safe_uint32& size) { Allocate(size); }
    dng_memory_data(uint32 count, uint64 elementSize) { Allocate(count, elementSize); }
    dng_memory_data(const dng_safe_uint32& count, uint64 elementSize)
    {
        Allocate(count, elementSize);
    }

    ~dng_memory_data() { Clear(); }

    /// Frees the old buffer, then mallocs size bytes (0 leaves the buffer
    /// null). Throws 100005 when malloc fails.
    void Allocate(uint32 size);
    void Allocate(const dng_safe_uint32& size) { Allocate(size.Get()); }
    /// count x elementSize bytes. Throws 100016 "elementSize overflow" when
    /// elementSize exceeds 32 bits, 100016 "Arithmetic overflow in
    /// SafeUnsignedMult" when the product does, 100005 when malloc fails.
    void Allocate(uint32 count, uint64 elementSize);
    void Allocate(const dng_safe_uint32& count, uint64 elementSize)
    {
        Allocate(count.Get(), elementSize);
    }

    /// Frees the buffer; the pointer becomes null.
    void Clear();

    void* Buffer() { return fBuffer; }
    const void* Buffer() const { return fBuffer; }

    char* Buffer_char() { return (char*)fBuffer; }
    const char* Buffer_char() const { return (const char*)fBuffer; }
    uint8* Buffer_uint8() { return (uint8*)fBuffer; }
    const uint8* Buffer_uint8() const { return (const uint8*)fBuffer; }
    uint16* Buffer_uint16() { return (uint16*)fBuffer; }
    const uint16* Buffer_uint16() const { return (const uint16*)fBuffer; }
    int16* Buffer_int16() { return (int16*)fBuffer; }
    const int16* Buffer_int16() const { return (const int16*)fBuffer; }
    uint32* Buffer_uint32() { return (uint32*)fBuffer; }
    const uint32* Buffer_uint32() const { return (const uint32*)fBuffer; }
    int32* Buffer_int32() { return (int32*)fBuffer; }
    const int32* Buffer_int32() const { return (const int32*)fBuffer; }
    uint64* Buffer_uint64() { return (uint64*)fBuffer; }
    const uint64* Buffer_uint64() const { return (const uint64*)fBuffer; }
    real32* Buffer_real32() { return (real32*)fBuffer; }
    const real32* Buffer_real32() const { return (const real32*)fBuffer; }
    real64* Buffer_real64() { return (real64*)fBuffer; }
    const real64* Buffer_real64() const { return (const real64*)fBuffer; }

  private:
    void* fBuffer = nullptr;
};

/// Standard-container allocator over malloc that reports exhaustion as a
/// DNG error: the byte count is computed with the 64-bit checked product
/// (100016 "Arithmetic overflow in SafeUnsignedMult"), a null malloc result
/// is 100005.
template <typename T> class dng_std_allocator
{
  public:
    typedef T value_type;

    dng_std_allocator() = default;
    template <typename U> dng_std_allocator(const dng_std_allocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        const uint64 bytes = SafeUnsignedMult((uint64)n, (uint64)sizeof(T));
        if (bytes > (uint64)SIZE_MAX)
            ThrowMemoryFull("dng_std_allocator");
        void* p = std::malloc(bytes ? (std::size_t)bytes : 1);
        if (!p)
            ThrowMemoryFull("dng_std_allocator");
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <typename U> bool operator==(const dng_std_allocator<U>&) const noexcept
    {
        return true;
    }
};
