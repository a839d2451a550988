#include "dng/dng_pixel_buffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace
{

// Storage for a small buffer of any sample type, 8-byte aligned.
struct Samples
{
    std::vector<uint64> words;
    explicit Samples(size_t bytes) : words((bytes + 7) / 8 + 1, 0xA5A5A5A5A5A5A5A5ull) {}
    void* data() { return words.data(); }
};

void WriteSample(void* p, uint32 type, real64 v)
{
    switch (type)
    {
    case 1:
        *(uint8*)p = (uint8)v;
        break;
    case 3:
        *(uint16*)p = (uint16)v;
        break;
    case 4:
        *(uint32*)p = (uint32)v;
        break;
    case 8:
        *(int16*)p = (int16)v;
        break;
    case 11:
        *(real32*)p = (real32)v;
        break;
    default:
        FAIL() << "type " << type;
    }
}

real64 ReadSample(const void* p, uint32 type)
{
    switch (type)
    {
    case 1:
        return *(const uint8*)p;
    case 3:
        return *(const uint16*)p;
    case 4:
        return *(const uint32*)p;
    case 8:
        return *(const int16*)p;
    case 11:
        return *(const real32*)p;
    default:
        ADD_FAILURE() << "type " << type;
        return 0;
    }
}

constexpr real64 kNaN = std::numeric_limits<real64>::quiet_NaN();

struct ConvertCase
{
    uint32 srcType;
    uint32 dstType;
    std::vector<real64> in;
    std::vector<real64> out;
};

// Signed 16-bit samples are stored as the unsigned value minus 32768; float
// samples are the integer scaled by 1 / range and come back rounded half up
// and clipped to [0, range].
const ConvertCase kConvertCases[] = {
    {1, 3, {0, 0x12, 0xFF}, {0, 0x12, 0xFF}},
    {1, 8, {0, 0x80, 0xFF}, {-32768, -32640, -32513}},
    {1, 4, {0, 0xFF}, {0, 0xFF}},
    {1, 11, {0, 51, 255}, {0, 51 * (1.0f / 255.0f), 255 * (1.0f / 255.0f)}},
    {3, 1, {0x1234, 0x00FF}, {0x34, 0xFF}},
    {3, 4, {0, 0xFFFF}, {0, 0xFFFF}},
    {3, 8, {0, 0x8000, 0xFFFF}, {-32768, 0, 32767}},
    {3, 11, {0, 32768, 65535}, {0, 32768 * (1.0f / 65535.0f), 65535 * (1.0f / 65535.0f)}},
    {4, 1, {0x12345678}, {0x78}},
    {4, 3, {0x12345678}, {0x5678}},
    {8, 1, {0x1234 - 32768}, {0x34}},
    {8, 3, {-32768, 0, 32767}, {0, 0x8000, 0xFFFF}},
    {8, 11, {-32768, 32767}, {0, 65535 * (1.0f / 65535.0f)}},
    {11, 1, {-0.5, 0.0, 0.5, 1.0, 2.0, kNaN}, {0, 0, 128, 255, 255, 0}},
    {11, 3, {-1.0, 0.5, 1.0, 1.5}, {0, 32768, 65535, 65535}},
    {11, 8, {0.0, 0.5, 1.0, 7.0}, {-32768, 0, 32767, 32767}},
    {3, 3, {1, 0xFFFF, 7}, {1, 0xFFFF, 7}},
    {11, 11, {0.25, -3.0}, {0.25, -3.0}},
};

// Runs one conversion over a single row, once with plain layouts and once
// with the source viewed mirrored (negative column step), whose result must
// come out reversed.
TEST(PixelBufferCopy, ConvertsBetweenSampleTypes)
{
    for (const ConvertCase& c : kConvertCases)
    {
        SCOPED_TRACE(testing::Message() << c.srcType << " -> " << c.dstType);
        const int32 n = (int32)c.in.size();
        const dng_rect area(0, 0, 1, n);

        for (bool mirrored : {false, true})
        {
            Samples srcMem(8 * n), dstMem(8 * n);
            dng_pixel_buffer src(area, 0, 1, c.srcType, pc_interleaved, srcMem.data());
            dng_pixel_buffer dst(area, 0, 1, c.dstType, pc_interleaved, dstMem.data());
            for (int32 i = 0; i < n; ++i)
                WriteSample(src.DirtyPixel(0, i), c.srcType, c.in[i]);

            if (mirrored)
            {
                src.fData = src.DirtyPixel(0, n - 1);
                src.fColStep = -1;
            }

            dst.CopyArea(src, area, 0, 1);

            for (int32 i = 0; i < n; ++i)
            {
                const real64 expected = c.out[mirrored ? n - 1 - i : i];
                EXPECT_EQ(ReadSample(dst.ConstPixel(0, i), c.dstType), expected)
                    << "column " << i << (mirrored ? " mirrored" : "");
            }
        }
    }
}

TEST(PixelBufferCopy, UnsupportedPairsThrowWithoutWriting)
{
    const uint32 pairs[][2] = {{11, 4}, {4, 11}, {1, 6}, {6, 1}, {12, 12}, {4, 8}};
    for (const auto& pair : pairs)
    {
        Samples srcMem(64), dstMem(64);
        dng_pixel_buffer src(dng_rect(1, 2), 0, 1, pair[0], pc_interleaved, srcMem.data());
        dng_pixel_buffer dst(dng_rect(1, 2), 0, 1, pair[1], pc_interleaved, dstMem.data());
        const std::vector<uint64> before = dstMem.words;
        ExpectDngError([&] { dst.CopyArea(src, dng_rect(1, 2), 0, 1); },
                       dng_error_not_yet_implemented);
        EXPECT_EQ(dstMem.words, before) << pair[0] << " -> " << pair[1];
    }
}

// A 3-plane planar source copied plane-shifted into an interleaved
// destination exercises the loop rewrite with unlike layouts on both sides.
TEST(PixelBufferCopy, CopiesPlanesBetweenLayouts)
{
    const dng_rect area(0, 0, 4, 5);
    std::vector<uint16> srcMem(4 * 5 * 3), dstMem(4 * 5 * 4, 0);
    dng_pixel_buffer src(area, 0, 3, 3, pc_planar, srcMem.data());
    dng_pixel_buffer dst(area, 0, 4, 3, pc_interleaved, dstMem.data());
    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 5; ++c)
            for (uint32 p = 0; p < 3; ++p)
                *src.DirtyPixel_uint16(r, c, p) = (uint16)(r * 100 + c * 10 + p);

    dst.CopyArea(src, dng_rect(1, 1, 3, 4), 1, 2, 2);

    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 5; ++c)
            for (uint32 p = 0; p < 4; ++p)
            {
                const bool inside = r >= 1 && r < 3 && c >= 1 && c < 4 && p >= 2;
                const uint16 expected = inside ? (uint16)(r * 100 + c * 10 + (p - 1)) : 0;
                EXPECT_EQ(*dst.ConstPixel_uint16(r, c, p), expected) << r << "," << c << "," << p;
            }
}

TEST(PixelBufferCopy, ChecksAreasAndPlanesInOrder)
{
    std::vector<uint8> a(64), b(64);
    dng_pixel_buffer src(dng_rect(0, 0, 4, 4), 0, 2, 1, pc_interleaved, a.data());
    dng_pixel_buffer dst(dng_rect(0, 0, 2, 8), 1, 2, 1, pc_interleaved, b.data());

    struct Case
    {
        dng_rect area;
        uint32 srcPlane, dstPlane, planes;
        const char* message;
    } cases[] = {
        {dng_rect(0, 0, 5, 1), 0, 1, 1, "CopyArea: area OOB src"},
        {dng_rect(2, 2, 2, 2), 0, 1, 1, "CopyArea: area OOB src"}, // empty but not all-zero
        {dng_rect(0, 0, 3, 1), 0, 1, 1, "CopyArea: area OOB dst"},
        {dng_rect(0, 0, 1, 1), 0xFFFFFFFF, 1, 2, "CopyArea: src planes overflow"},
        {dng_rect(0, 0, 1, 1), 0, 0xFFFFFFFF, 2, "CopyArea: dst planes overflow"},
        {dng_rect(0, 0, 1, 1), 1, 1, 2, "CopyArea: src planes range"},
        {dng_rect(0, 0, 1, 1), 0, 0, 1, "CopyArea: dst planes range"},
        {dng_rect(0, 0, 1, 1), 0, 2, 2, "CopyArea: dst planes range"},
    };
    for (const Case& c : cases)
        ExpectDngError([&] { dst.CopyArea(src, c.area, c.srcPlane, c.dstPlane, c.planes); },
                       dng_error_unknown, c.message);

    // No planes: nothing is checked or written, even far outside.
    dst.CopyArea(src, dng_rect(100, 100, 200, 200), 0, 1, 0);
}

TEST(PixelBufferLayout, StepsFollowThePlanarConfiguration)
{
    struct Case
    {
        uint32 config, pixelType, planes;
        dng_rect area;
        int32 rowStep, colStep, planeStep;
    } cases[] = {
        {pc_interleaved, 3, 3, dng_rect(0, 0, 4, 5), 15, 3, 1},
        {pc_planar, 3, 3, dng_rect(0, 0, 4, 5), 5, 1, 20},
        {pc_row_interleaved, 3, 3, dng_rect(0, 0, 4, 5), 15, 1, 5},
        {pc_row_interleaved_padded, 3, 3, dng_rect(0, 0, 4, 17), 96, 1, 32},
        {pc_row_interleaved_padded, 1, 1, dng_rect(0, 0, 2, 33), 64, 1, 64},
        {pc_row_interleaved_padded, 11, 2, dng_rect(0, 0, 2, 9), 32, 1, 16},
        {pc_row_interleaved_padded, 12, 1, dng_rect(0, 0, 2, 5), 8, 1, 8},
        // Inverted areas count as empty.
        {pc_planar, 1, 2, dng_rect(5, 5, 0, 0), 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        dng_pixel_buffer buffer(c.area, 0, c.planes, c.pixelType, c.config, nullptr);
        EXPECT_EQ(buffer.fRowStep, c.rowStep) << c.config << "/" << c.pixelType;
        EXPECT_EQ(buffer.fColStep, c.colStep) << c.config << "/" << c.pixelType;
        EXPECT_EQ(buffer.fPlaneStep, c.planeStep) << c.config << "/" << c.pixelType;
        EXPECT_TRUE(buffer.fDirty);
    }

    ExpectDngError([] { dng_pixel_buffer(dng_rect(1, 1), 0, 1, 1, 3, nullptr); }, dng_error_unknown,
                   "Invalid value for 'planarConfiguration'");
    ExpectDngError([] { dng_pixel_buffer(dng_rect(70000, 70000), 0, 1, 1, pc_planar, nullptr); },
                   dng_error_overflow, "Arithmetic overflow in pixel buffer setup");
    ExpectDngError([]
                   { dng_pixel_buffer(dng_rect(1, 0x40000000), 0, 2, 1, pc_interleaved, nullptr); },
                   dng_error_overflow, "Arithmetic overflow in pixel buffer setup");
    // Only a rectangle assembled field by field can be this wide.
    dng_rect huge;
    huge.b = 1;
    huge.l = -0x7FFFFFFF;
    huge.r = 0x7FFFFFFF;
    ExpectDngError([&] { dng_pixel_buffer(huge, 0, 1, 1, pc_planar, nullptr); }, dng_error_unknown,
                   "Overflow computing rectangle width");
}

TEST(PixelBufferFill, SetConstantAndSetZero)
{
    const dng_rect all(0, 0, 3, 4);
    std::vector<uint16> mem(3 * 4 * 2, 0x1111);
    dng_pixel_buffer buffer(all, 0, 2, 3, pc_interleaved, mem.data());

    buffer.SetConstant(dng_rect(1, 1, 3, 3), 1, 1, 0x12345);
    for (int32 r = 0; r < 3; ++r)
        for (int32 c = 0; c < 4; ++c)
        {
            EXPECT_EQ(*buffer.ConstPixel_uint16(r, c, 0), 0x1111);
            const bool inside = r >= 1 && c >= 1 && c < 3;
            EXPECT_EQ(*buffer.ConstPixel_uint16(r, c, 1), inside ? 0x2345 : 0x1111);
        }

    // Zero over a contiguous block takes the byte-clearing path.
    buffer.SetZero(all, 0, 2);
    for (uint16 v : mem)
        EXPECT_EQ(v, 0);

    buffer.fPixelType = 8;
    buffer.SetZero(all, 0, 2);
    for (uint16 v : mem)
        EXPECT_EQ(v, 0x8000);

    std::vector<uint8> bytes(12, 7);
    dng_pixel_buffer signed8(all, 0, 1, 6, pc_interleaved, bytes.data());
    ExpectDngError([&] { signed8.SetZero(all, 0, 1); }, dng_error_not_yet_implemented);
    EXPECT_EQ(bytes, std::vector<uint8>(12, 7));

    ExpectDngError([&] { buffer.SetConstant(dng_rect(0, 0, 4, 1), 0, 1, 0); }, dng_error_unknown,
                   "SetConstant: area OOB");
    ExpectDngError([&] { buffer.SetConstant(dng_rect(1, 1, 1, 1), 0, 1, 0); }, dng_error_unknown,
                   "SetConstant: area OOB");
    ExpectDngError([&] { buffer.SetConstant(all, 0xFFFFFFFF, 2, 0); }, dng_error_unknown,
                   "SetConstant: planes overflow");
    ExpectDngError([&] { buffer.SetConstant(all, 1, 2, 0); }, dng_error_unknown,
                   "SetConstant: planes range");
    buffer.SetConstant(dng_rect(50, 50, 60, 60), 0, 0, 1); // no planes: nothing happens

    std::vector<real64> doubles(12);
    dng_pixel_buffer wide(all, 0, 1, 12, pc_interleaved, doubles.data());
    ExpectDngError([&] { wide.SetConstant(all, 0, 1, 1); }, dng_error_not_yet_implemented);
}

TEST(PixelBufferRepeat, PhaseAndAreaRepeat)
{
    EXPECT_EQ(dng_pixel_buffer::RepeatPhase(dng_rect(10, 10, 12, 12), dng_rect(13, 8, 20, 20)),
              dng_point(1, 0));
    EXPECT_EQ(dng_pixel_buffer::RepeatPhase(dng_rect(10, 10, 13, 15), dng_rect(3, 2, 4, 4)),
              dng_point(2, 2));
    EXPECT_EQ(dng_pixel_buffer::RepeatPhase(dng_rect(10, 10, 10, 12), dng_rect(3, 3, 4, 4)),
              dng_point(0, 0));

    // RepeatArea: every destination sample equals the pattern sample at the
    // same phase, on all planes.
    const dng_rect all(0, 0, 9, 10);
    std::vector<uint8> mem(9 * 10 * 2);
    dng_pixel_buffer buffer(all, 0, 2, 1, pc_interleaved, mem.data());
    for (int32 r = 0; r < 9; ++r)
        for (int32 c = 0; c < 10; ++c)
            for (uint32 p = 0; p < 2; ++p)
                *buffer.DirtyPixel_uint8(r, c, p) = (uint8)(r * 16 + c + p * 128);

    const dng_rect pattern(4, 5, 6, 8);
    const dng_rect target(0, 0, 4, 10);
    buffer.RepeatArea(pattern, target);
    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 10; ++c)
            for (uint32 p = 0; p < 2; ++p)
            {
                const int32 sr = 4 + ((r - 4) % 2 + 2) % 2;
                const int32 sc = 5 + ((c - 5) % 3 + 3) % 3;
                EXPECT_EQ(*buffer.ConstPixel_uint8(r, c, p), (uint8)(sr * 16 + sc + p * 128))
                    << r << "," << c << "," << p;
            }
}

TEST(PixelBufferRepeat, RepeatSubAreaExtendsEdgesAndCorners)
{
    const dng_rect all(0, 0, 6, 7);
    std::vector<uint32> mem(6 * 7, 0);
    dng_pixel_buffer buffer(all, 0, 1, 4, pc_interleaved, mem.data());
    const dng_rect sub(2, 2, 4, 5);
    for (int32 r = sub.t; r < sub.b; ++r)
        for (int32 c = sub.l; c < sub.r; ++c)
            *buffer.DirtyPixel_uint32(r, c) = (uint32)(r * 10 + c);

    buffer.RepeatSubArea(sub, 1, 1);

    for (int32 r = 0; r < 6; ++r)
        for (int32 c = 0; c < 7; ++c)
        {
            const int32 sr = r < 2 ? 2 : r > 3 ? 3 : r;
            const int32 sc = c < 2 ? 2 : c > 4 ? 4 : c;
            EXPECT_EQ(*buffer.ConstPixel_uint32(r, c), (uint32)(sr * 10 + sc)) << r << "," << c;
        }
}

// Pattern bands that would reach outside int32 are impossible rectangles,
// reported as such before any sample moves.
TEST(PixelBufferRepeat, RepeatSubAreaRefusesBandsOutsideInt32)
{
    const dng_rect all(0, 0, 6, 7);
    std::vector<uint32> mem(6 * 7, 7);
    dng_pixel_buffer buffer(all, 0, 1, 4, pc_interleaved, mem.data());
    const std::pair<uint32, uint32> repeats[] = {
        {0xFFFFFFFFu, 1}, {0x80000000u, 1}, {0x7FFFFFFFu, 1}, {1, 0xFFFFFFFFu}, {1, 0x7FFFFFFEu}};
    for (const auto& [v, h] : repeats)
    {
        SCOPED_TRACE(testing::Message() << v << " x " << h);
        // Top and left bands start inside the buffer, so the other bands
        // are reached only when the first ones are absent.
        const dng_rect sub = v > 1 ? dng_rect(2, 0, 4, 7) : dng_rect(0, 2, 6, 5);
        dng_test::ExpectDngError([&] { buffer.RepeatSubArea(sub, v, h); }, dng_error_unknown,
                                 "Overflow in dng_rect constructor");
    }
    EXPECT_EQ(mem, std::vector<uint32>(6 * 7, 7));
}

TEST(PixelBufferOps, ShiftRightEqualAreaAndMaximumDifference)
{
    const dng_rect all(0, 0, 2, 3);
    std::vector<uint16> a = {0x8000, 0x00FF, 4, 8, 16, 0xFFFF};
    dng_pixel_buffer buffer(all, 0, 1, 3, pc_interleaved, a.data());
    buffer.ShiftRight(2);
    EXPECT_EQ(a, (std::vector<uint16>{0x2000, 0x003F, 1, 2, 4, 0x3FFF}));

    std::vector<uint16> b = a;
    dng_pixel_buffer other(all, 0, 1, 3, pc_interleaved, b.data());
    EXPECT_TRUE(buffer.EqualArea(other, all, 0, 1));
    EXPECT_EQ(buffer.MaximumDifference(other, all, 0, 1), 0.0);
    b[4] = 1000;
    EXPECT_FALSE(buffer.EqualArea(other, all, 0, 1));
    EXPECT_TRUE(buffer.EqualArea(other, dng_rect(0, 0, 1, 3), 0, 1));
    EXPECT_FALSE(buffer.EqualArea(other, dng_rect(1, 1, 2, 2), 0, 1)); // single-pixel path
    EXPECT_EQ(buffer.MaximumDifference(other, all, 0, 1), 996.0);
    EXPECT_EQ(buffer.MaximumDifference(other, dng_rect(), 0, 1), 0.0);

    // Different types: unequal without looking, and no difference at all.
    dng_pixel_buffer asSigned(other);
    asSigned.fPixelType = 8;
    EXPECT_FALSE(buffer.EqualArea(asSigned, all, 0, 1));
    ExpectDngError([&] { buffer.MaximumDifference(asSigned, all, 0, 1); }, dng_error_unknown,
                   "attempt to difference pixel buffers of different formats.");

    ExpectDngError([&] { asSigned.ShiftRight(1); }, dng_error_not_yet_implemented);

    // Floats compare bit for bit: +0 and -0 differ for EqualArea but not in
    // value.
    real32 f1[2] = {0.0f, 0.5f}, f2[2] = {-0.0f, 0.25f};
    dng_pixel_buffer fa(dng_rect(1, 2), 0, 1, 11, pc_interleaved, f1);
    dng_pixel_buffer fb(dng_rect(1, 2), 0, 1, 11, pc_interleaved, f2);
    EXPECT_FALSE(fa.EqualArea(fb, dng_rect(1, 1), 0, 1));
    EXPECT_EQ(fa.MaximumDifference(fb, dng_rect(1, 2), 0, 1), 0.25);
}

TEST(PixelBufferSize, ComputeBufferSize)
{
    EXPECT_EQ(ComputeBufferSize(3, dng_point(100, 10), 3, false), 6000u);
    EXPECT_EQ(ComputeBufferSize(3, dng_point(100, 10), 3, true), 15600u);
    EXPECT_EQ(ComputeBufferSize(1, dng_point(2, 1), 1, true), 66u);
    EXPECT_EQ(ComputeBufferSize(11, dng_point(2, 1), 2, true), 2u * 9 * 4 * 2);
    EXPECT_EQ(ComputeBufferSize(12, dng_point(1, 1), 1, true), 40u);
    ExpectDngError([] { ComputeBufferSize(1, dng_point(1, -1), 1, false); }, dng_error_memory,
                   "Negative tile size");
    ExpectDngError([] { ComputeBufferSize(1, dng_point(65536, 65536), 1, false); },
                   dng_error_overflow, "Arithmetic overflow computing buffer size");
}

} // namespace
