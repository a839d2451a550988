#include "vx_sdk/source/runtime/vx_action_descriptor.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"
#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace
{

std::vector<uint8> Stored(const vx_action_descriptor& d)
{
    std::unique_ptr<dng_memory_block> block;
    d.WriteToBlock(block, gDefaultDNGMemoryAllocator);
    const uint8* p = block->Buffer_uint8();
    return std::vector<uint8>(p, p + block->LogicalSize());
}

// Big-endian byte builder for hand-made streams.
struct bytes
{
    std::vector<uint8> b;
    bytes& u32(uint32 v)
    {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back((uint8)(v >> s));
        return *this;
    }
    bytes& u16(uint16 v)
    {
        b.push_back((uint8)(v >> 8));
        b.push_back((uint8)v);
        return *this;
    }
    bytes& u8(uint8 v)
    {
        b.push_back(v);
        return *this;
    }
    // An empty name and the class code 'null'.
    bytes& emptyHead() { return u32(1).u16(0).u32(0).u32(VXActionCode("null")); }
};

dng_error_code ReadError(const std::vector<uint8>& data, vx_action_descriptor& d)
{
    dng_stream stream(data.data(), (uint32)data.size());
    try
    {
        d.ReadStored(stream);
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return dng_error_none;
}

dng_string S(const char* s)
{
    dng_string r;
    r.Set(s);
    return r;
}

vx_action_key TextKey(const char* s)
{
    vx_action_key k;
    k.SetText(S(s));
    return k;
}

TEST(ActionDescriptorStored, EmptyDescriptorIs22Bytes)
{
    vx_action_descriptor d;
    const std::vector<uint8> expected = bytes().u32(16).emptyHead().u32(0).b;
    EXPECT_EQ(expected.size(), 22u);
    EXPECT_EQ(Stored(d), expected);
}

TEST(ActionDescriptorStored, KeysWriteTextOrCode)
{
    vx_action_descriptor d;
    d.PutInteger(TextKey("Key"), 5);
    d.PutInteger(vx_action_key(VXActionCode("Wdth")), -2);
    const std::vector<uint8> expected = bytes()
                                            .u32(16)
                                            .emptyHead()
                                            .u32(2)
                                            .u32(3).u8('K').u8('e').u8('y')
                                            .u32(VXActionCode("long")).u32(5)
                                            .u32(0).u32(VXActionCode("Wdth"))
                                            .u32(VXActionCode("long")).u32(0xFFFFFFFE)
                                            .b;
    EXPECT_EQ(Stored(d), expected);
}

// Every value class survives write and read with its type and content.
TEST(ActionDescriptorStored, EveryValueTypeRoundTrips)
{
    vx_action_descriptor d;
    d.fName = S("Caf\xC3\xA9 \xF0\x9F\x93\xB7");  // non-ASCII, incl. a surrogate pair
    d.fClassID = TextKey("filter");
    d.PutString(vx_action_key(VXActionCode("Nm  ")), S("hello"));
    d.PutFloat(vx_action_key(VXActionCode("Amnt")), 0.125);
    d.PutBoolean(vx_action_key(VXActionCode("Bool")), true);
    d.PutEnum(vx_action_key(VXActionCode("Mode")), vx_action_key(VXActionCode("MdTy")),
              TextKey("fancy"));
    const int32 ints[] = {1, -7, 1 << 30};
    d.PutIntegerList(vx_action_key(VXActionCode("Ints")), 3, ints);
    const uint8 raw[] = {0, 1, 2, 255};
    d.PutData(vx_action_key(VXActionCode("Data")), raw, 4);

    const uint32 others[] = {
        VXActionCode("UntF"), VXActionCode("comp"), VXActionCode("Clss"), VXActionCode("type"),
        VXActionCode("GlbC"), VXActionCode("alis"), VXActionCode("prop"), VXActionCode("Enmr"),
        VXActionCode("rele"), VXActionCode("indx"), VXActionCode("Idnt"), VXActionCode("name"),
        VXActionCode("obj "), VXActionCode("GlbO"),
    };
    for (uint32 type : others)
        d.fItems.push_back({vx_action_key(type), MakeActionValue(type)});
    auto* unit = static_cast<vx_action_unit_float*>(d.fItems[6].fValue.get());
    unit->fUnit = VXActionCode("#Pxl");
    unit->fValue = -3.5;
    static_cast<vx_action_integer64*>(d.fItems[7].fValue.get())->fValue = -(int64(1) << 40);
    static_cast<vx_action_name*>(d.fItems[17].fValue.get())->fValue = S("layer");
    static_cast<vx_action_offset*>(d.fItems[14].fValue.get())->fValue = -4;

    const std::vector<uint8> first = Stored(d);
    vx_action_descriptor back;
    ASSERT_EQ(ReadError(first, back), dng_error_none);
    EXPECT_EQ(Stored(back), first);
    ASSERT_EQ(back.fItems.size(), d.fItems.size());
    for (size_t i = 0; i < d.fItems.size(); ++i)
    {
        EXPECT_EQ(back.fItems[i].fKey, d.fItems[i].fKey) << i;
        EXPECT_EQ(back.fItems[i].fValue->Type(), d.fItems[i].fValue->Type()) << i;
    }
    EXPECT_EQ(back.fName, d.fName);
    EXPECT_EQ(back.fClassID, d.fClassID);

    dng_string text;
    EXPECT_TRUE(back.GetString(vx_action_key(VXActionCode("Nm  ")), text));
    EXPECT_STREQ(text.Get(), "hello");
    real64 f = 0;
    EXPECT_TRUE(back.GetFloat(vx_action_key(VXActionCode("Amnt")), f));
    EXPECT_EQ(f, 0.125);
    vx_action_key type, value;
    EXPECT_TRUE(back.GetEnum(vx_action_key(VXActionCode("Mode")), &type, &value));
    EXPECT_EQ(type.Code(), VXActionCode("MdTy"));
    EXPECT_STREQ(value.Text().Get(), "fancy");
    EXPECT_EQ(value.Code(), 0u);
    int32 got[3] = {};
    EXPECT_TRUE(back.GetIntegerList(vx_action_key(VXActionCode("Ints")), 3, got));
    EXPECT_EQ(std::vector<int32>(got, got + 3), std::vector<int32>(ints, ints + 3));
    std::unique_ptr<dng_memory_block> block;
    EXPECT_TRUE(back.GetData(vx_action_key(VXActionCode("Data")), block, gDefaultDNGMemoryAllocator));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->LogicalSize(), 4u);
    EXPECT_EQ(std::memcmp(block->Buffer(), raw, 4), 0);
}

TEST(ActionDescriptorStored, NestingRoundTripsAndReadAppends)
{
    vx_action_descriptor inner;
    inner.PutInteger(vx_action_key(VXActionCode("In  ")), 42);
    auto innerPtr = std::make_shared<vx_action_descriptor>(inner);
    auto list = std::make_shared<vx_action_list>();
    list->fItems.push_back(innerPtr);
    list->fItems.push_back(std::make_shared<vx_action_list>());

    vx_action_descriptor outer;
    outer.fItems.push_back({vx_action_key(VXActionCode("Lst ")), list});
    const std::vector<uint8> data = Stored(outer);

    vx_action_descriptor back;
    back.PutBoolean(vx_action_key(VXActionCode("Pre ")), false);
    ASSERT_EQ(ReadError(data, back), dng_error_none);
    ASSERT_EQ(back.fItems.size(), 2u);  // the earlier item stays
    std::unique_ptr<vx_action_list> got;
    ASSERT_TRUE(back.GetList(vx_action_key(VXActionCode("Lst ")), got));
    ASSERT_EQ(got->fItems.size(), 2u);
    ASSERT_EQ(got->fItems[0]->Type(), VXActionCode("Objc"));
    int32 v = 0;
    EXPECT_TRUE(static_cast<vx_action_descriptor&>(*got->fItems[0]).GetInteger(
        vx_action_key(VXActionCode("In  ")), v));
    EXPECT_EQ(v, 42);
}

TEST(ActionDescriptorStored, BoolReadsNonZeroAsTrueAndWritesOne)
{
    const std::vector<uint8> data =
        bytes().u32(16).emptyHead().u32(1).u32(0).u32(VXActionCode("Flag")).u32(VXActionCode("bool")).u8(7).b;
    vx_action_descriptor d;
    ASSERT_EQ(ReadError(data, d), dng_error_none);
    bool b = false;
    EXPECT_TRUE(d.GetBoolean(vx_action_key(VXActionCode("Flag")), b));
    EXPECT_TRUE(b);
    std::vector<uint8> expected = data;
    expected.back() = 1;
    EXPECT_EQ(Stored(d), expected);
}

TEST(ActionDescriptorStored, BadStreamsThrowTheirCodes)
{
    const uint32 TEXT = VXActionCode("TEXT");
    const uint32 Objc = VXActionCode("Objc");
    const struct
    {
        const char* what;
        std::vector<uint8> data;
        dng_error_code code;
        size_t itemsKept;
    } cases[] = {
        {"version 15", bytes().u32(15).emptyHead().u32(0).b, dng_error_bad_format, 0},
        {"zero-length name", bytes().u32(16).u32(0).b, dng_error_bad_format, 0},
        {"unterminated name", bytes().u32(16).u32(1).u16('A').u32(0).u32(0).u32(0).b,
         dng_error_bad_format, 0},
        {"unknown type", bytes().u32(16).emptyHead().u32(1).u32(0).u32(1).u32(VXActionCode("what")).b,
         dng_error_bad_format, 0},
        {"truncated count", bytes().u32(16).emptyHead().u16(0).b, dng_error_end_of_file, 0},
        {"huge string count", bytes().u32(16).u32(0x7FFFFFFF).u16(0).b, dng_error_end_of_file, 0},
        {"huge key length", bytes().u32(16).emptyHead().u32(1).u32(0xFFFFFFF0).b,
         dng_error_end_of_file, 0},
        {"huge data size",
         bytes().u32(16).emptyHead().u32(1).u32(0).u32(1).u32(VXActionCode("tdta")).u32(0xFFFFFFFF).b,
         dng_error_end_of_file, 0},
        {"second item bad",
         bytes().u32(16).emptyHead().u32(2)
             .u32(0).u32(1).u32(TEXT).u32(2).u16('x').u16(0)
             .u32(0).u32(2).u32(TEXT).u32(0).b,
         dng_error_bad_format, 1},
        {"huge item count, short stream", bytes().u32(16).emptyHead().u32(0xFFFFFFFF).b,
         dng_error_end_of_file, 0},
    };
    for (const auto& c : cases)
    {
        vx_action_descriptor d;
        EXPECT_EQ(ReadError(c.data, d), c.code) << c.what;
        EXPECT_EQ(d.fItems.size(), c.itemsKept) << c.what;
    }

    // Nesting deeper than the limit is refused instead of exhausting the stack.
    bytes deep;
    deep.u32(16);
    for (uint32 n = 0; n < kMaxActionDescriptorDepth + 1; ++n)
        deep.emptyHead().u32(1).u32(0).u32(1).u32(Objc);
    vx_action_descriptor d;
    EXPECT_EQ(ReadError(deep.b, d), dng_error_bad_format);
}

TEST(ActionDescriptorStored, RestoresStreamByteOrder)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(false);
    vx_action_descriptor d;
    d.WriteStored(stream);
    EXPECT_FALSE(stream.SwapBytes());
    stream.Flush();
    stream.SetReadPosition(0);
    EXPECT_EQ(stream.Get_uint32(), 0x10000000u);  // little-endian view of 16
}

TEST(ActionDescriptorKeyed, FirstMatchingItemWins)
{
    vx_action_descriptor d;
    const vx_action_key key(VXActionCode("Valu"));
    d.PutFloat(key, 2.5);
    int32 i = 99;
    EXPECT_FALSE(d.GetInteger(key, i));
    EXPECT_EQ(i, 99);
    EXPECT_TRUE(d.HasKey(key));
    EXPECT_FALSE(d.HasKey(TextKey("Valu")));

    d.PutInteger(key, 1);
    d.PutInteger(key, 2);
    EXPECT_TRUE(d.GetInteger(key, i));
    EXPECT_EQ(i, 1);

    uint32 code = 0;
    EXPECT_FALSE(d.GetEnumValue(key, code));
    d.PutEnum(key, vx_action_key(VXActionCode("Type")), vx_action_key(VXActionCode("Valu")));
    EXPECT_TRUE(d.GetEnumValue(key, code));
    EXPECT_EQ(code, VXActionCode("Valu"));
}

TEST(ActionDescriptorKeyed, StringLists)
{
    const struct
    {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"abc;;def", {"abc", "", "def"}},
        {"abc;d;e", {"abc", "d", "e"}},
        {"a;", {"a"}},
        {"", {}},
        {";", {""}},
    };
    for (const auto& c : cases)
    {
        vx_action_descriptor d;
        d.PutString(vx_action_key(1), S(c.text));
        dng_string_list list;
        list.Insert(0, S("pre"));
        ASSERT_TRUE(d.GetStringList(vx_action_key(1), list)) << c.text;
        ASSERT_EQ(list.Count(), c.parts.size() + 1) << c.text;
        for (size_t n = 0; n < c.parts.size(); ++n)
            EXPECT_EQ(std::string(list[(uint32)n + 1].Get()), c.parts[n]) << c.text;
    }

    dng_string_list list;
    for (const char* s : {"x", "", "yz"})
        list.Insert(list.Count(), S(s));
    vx_action_descriptor d;
    d.PutStringList(vx_action_key(2), list);
    dng_string joined;
    ASSERT_TRUE(d.GetString(vx_action_key(2), joined));
    EXPECT_STREQ(joined.Get(), "x;;yz");
    dng_string_list back;
    ASSERT_TRUE(d.GetStringList(vx_action_key(2), back));
    ASSERT_EQ(back.Count(), 3u);
    EXPECT_STREQ(back[1].Get(), "");
}

TEST(ActionDescriptorKeyed, IntegerListsAndDataEdges)
{
    vx_action_descriptor d;
    const vx_action_key key(VXActionCode("List"));
    const int32 two[] = {4, 5};
    d.PutIntegerList(key, 2, two);
    int32 out[3] = {0, 0, 0};
    EXPECT_FALSE(d.GetIntegerList(key, 3, out));
    EXPECT_TRUE(d.GetIntegerList(key, 0, out));
    uint32 count = 0;
    EXPECT_TRUE(d.GetListCount(key, count));
    EXPECT_EQ(count, 2u);

    // A non-integer item stops the fill after the values before it.
    auto mixed = std::make_shared<vx_action_list>();
    auto first = std::make_shared<vx_action_integer>();
    first->fValue = 8;
    mixed->fItems = {first, std::make_shared<vx_action_float>()};
    vx_action_descriptor m;
    m.fItems.push_back({key, mixed});
    EXPECT_FALSE(m.GetIntegerList(key, 2, out));
    EXPECT_EQ(out[0], 8);

    // Lists handed out share their values with the descriptor.
    std::unique_ptr<vx_action_list> shared;
    ASSERT_TRUE(m.GetList(key, shared));
    static_cast<vx_action_integer&>(*shared->fItems[0]).fValue = 9;
    EXPECT_EQ(first->fValue, 9);

    // Empty data leaves the caller's block alone.
    d.PutData(vx_action_key(VXActionCode("Emty")), nullptr, 0);
    std::unique_ptr<dng_memory_block> block(gDefaultDNGMemoryAllocator.Allocate(3));
    dng_memory_block* before = block.get();
    EXPECT_TRUE(d.GetData(vx_action_key(VXActionCode("Emty")), block, gDefaultDNGMemoryAllocator));
    EXPECT_EQ(block.get(), before);

    // Text from a block stops at its first zero byte and at its end.
    std::unique_ptr<dng_memory_block> text(gDefaultDNGMemoryAllocator.Allocate(4));
    std::memcpy(text->Buffer(), "ab\0c", 4);
    d.PutStringFromBlock(vx_action_key(3), text.get());
    std::memcpy(text->Buffer(), "wxyz", 4);
    d.PutStringFromBlock(vx_action_key(4), text.get());
    d.PutStringFromBlock(vx_action_key(5), nullptr);
    const struct { uint32 key; const char* text; } expected[] = {{3, "ab"}, {4, "wxyz"}, {5, ""}};
    for (const auto& e : expected)
    {
        dng_string s;
        ASSERT_TRUE(d.GetString(vx_action_key(e.key), s));
        EXPECT_STREQ(s.Get(), e.text);
    }
}

TEST(ActionDescriptorValues, FactoryMakesEmptyValues)
{
    auto d = MakeActionValue(VXActionCode("GlbO"));
    EXPECT_EQ(d->Type(), VXActionCode("GlbO"));
    EXPECT_EQ(static_cast<vx_action_descriptor&>(*d).fClassID.Code(), VXActionCode("null"));
    try
    {
        MakeActionValue(VXActionCode("nope"));
        FAIL();
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
    }
}

TEST(ActionDescriptorValues, DumpWritesIndentedLines)
{
    std::shared_ptr<vx_test::captured_device> device;
    std::unique_ptr<dng_stream> stream = vx_test::MakeCaptureStream(device);
    vx_log_manager& log = vx_log_manager::Get();
    log.SetStream(true, stream, 7);
    vx_log_filter all;
    all.fInfo = all.fWarning = all.fError = true;
    log.SetStreamFilter(all, 7);

    vx_action_descriptor d;
    d.fName = S("Top");
    d.PutInteger(TextKey("Size"), -3);
    auto unit = std::make_shared<vx_action_unit_float>();
    unit->fUnit = VXActionCode("#Pxl");
    unit->fValue = 1.5;
    auto list = std::make_shared<vx_action_reference>();
    list->fItems.push_back(unit);
    d.fItems.push_back({vx_action_key(VXActionCode("Refr")), list});
    d.PutString(vx_action_key(0), S("two\nlines\n"));
    d.Dump(2);
    log.Flush();

    const std::string expected =
        "  Descriptor, name = 'Top', class = 'null', count = 3\n"
        "      Key [0] = 'Size'\n"
        "          Integer = -3\n"
        "      Key [1] = 'Refr'\n"
        "          Reference: count = 1\n"
        "              Unit Float = '#Pxl', 1.500000\n"
        "      Key [2] = ''\n"
        "          Text:\ntwo\nlines\n";
    EXPECT_EQ(device->text, expected);

    std::unique_ptr<dng_stream> none;
    log.SetStream(false, none, 7);
    log.SetStreamFilter(vx_log_filter(), 7);
}

}  // namespace
