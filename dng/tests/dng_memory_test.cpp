#include "dng/dng_memory.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

bool Aligned32(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 32 == 0;
}

TEST(MemoryAllocator, BlocksAreAlignedAndHaveSlack)
{
    for (uint32 size : {0u, 1u, 31u, 32u, 1000u, 65537u})
    {
        std::unique_ptr<dng_memory_block> block(gDefaultDNGMemoryAllocator.Allocate(size));
        ASSERT_NE(block->Buffer(), nullptr);
        EXPECT_EQ(block->LogicalSize(), size);
        EXPECT_TRUE(Aligned32(block->Buffer())) << size;
        // Kernels may touch up to 129 bytes past the end; ASan catches any
        // shortfall here.
        std::memset(block->Buffer(), 0xA5, size + 129);
    }
}

TEST(MemoryAllocator, SizeNearTheLimitOverflowsBeforeMalloc)
{
    ExpectDngError([] { delete gDefaultDNGMemoryAllocator.Allocate(0xFFFFFFFFu - 95); },
                   dng_error_overflow, "Arithmetic overflow in SafeAdd");
}

// Counts what passes through it, so the test can tell which allocator a
// clone used.
class CountingAllocator : public dng_memory_allocator
{
  public:
    dng_memory_block* Allocate(uint32 size) override
    {
        ++fCount;
        return dng_memory_allocator::Allocate(size);
    }
    int fCount = 0;
};

TEST(MemoryBlock, CloneCopiesExactlyTheLogicalBytesIntoTheGivenAllocator)
{
    std::unique_ptr<dng_memory_block> block(gDefaultDNGMemoryAllocator.Allocate(10));
    for (uint32 i = 0; i < 10; ++i)
        block->Buffer_uint8()[i] = (uint8)(i * 7 + 1);

    CountingAllocator other;
    std::unique_ptr<dng_memory_block> copy(block->Clone(other));
    EXPECT_EQ(other.fCount, 1);
    EXPECT_EQ(copy->LogicalSize(), 10u);
    EXPECT_NE(copy->Buffer(), block->Buffer());
    EXPECT_EQ(std::memcmp(copy->Buffer(), block->Buffer(), 10), 0);

    std::unique_ptr<dng_memory_block> empty(gDefaultDNGMemoryAllocator.Allocate(0));
    std::unique_ptr<dng_memory_block> emptyCopy(empty->Clone(other));
    EXPECT_EQ(emptyCopy->LogicalSize(), 0u);
}

TEST(MemoryData, SizeFormsAndErrors)
{
    dng_memory_data data;
    EXPECT_EQ(data.Buffer(), nullptr);

    data.Allocate(16);
    ASSERT_NE(data.Buffer(), nullptr);
    std::memset(data.Buffer(), 1, 16);

    data.Allocate(0);
    EXPECT_EQ(data.Buffer(), nullptr);

    data.Allocate(dng_safe_uint32(8), 8);
    ASSERT_NE(data.Buffer(), nullptr);
    data.Buffer_uint64()[7] = 42;
    data.Clear();
    EXPECT_EQ(data.Buffer(), nullptr);

    dng_memory_data fromSafe(dng_safe_uint32(3));
    EXPECT_NE(fromSafe.Buffer(), nullptr);

    ExpectDngError([] { dng_memory_data d(0x40000000u, 4); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
    ExpectDngError([] { dng_memory_data d(1u, (uint64)1 << 32); }, dng_error_overflow,
                   "elementSize overflow");
    ExpectDngError([&] { data.Allocate(dng_safe_uint32(2), 0x100000000ull); }, dng_error_overflow,
                   "elementSize overflow");
}

TEST(StdAllocator, HoldsStringsAndRejectsOverflowingCounts)
{
    std::basic_string<char, std::char_traits<char>, dng_std_allocator<char>> text("checked");
    text += std::string(100, 'x').c_str();
    EXPECT_EQ(text.size(), 107u);

    dng_std_allocator<uint64> alloc;
    ExpectDngError([&] { alloc.allocate(((size_t)1 << 61) + 1); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");

    std::vector<int, dng_std_allocator<int>> values(5, 3);
    EXPECT_EQ(values[4], 3);
}

} // namespace
