// The XMP metadata object: typed value forms, write normalisation, the
// synchronisation rules and the special value forms (GPS, flash, dates).

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp.h"
#include "dng/dng_xmp_sdk.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

const char* const kNS = kXMP_NS_XMP;
const char* const kNone = "<none>";

std::string Prop(const dng_xmp& xmp, const char* ns, const char* path)
{
    dng_string s;
    return xmp.GetString(ns, path, s) ? std::string(s.Get()) : std::string(kNone);
}

// Stores `text` as is, or removes the property for kNone.
void Store(dng_xmp& xmp, const char* path, const char* text)
{
    if (std::string(text) == kNone)
        xmp.Remove(kNS, path);
    else
        xmp.Set(kNS, path, text);
}

std::string Joined(const dng_string_list& list)
{
    std::string out;
    for (uint32 j = 0; j < list.Count(); ++j)
        out += (j ? "," : "") + std::string(list[j].Get());
    return out;
}

void Fill(dng_string_list& list, std::initializer_list<const char*> items)
{
    list.Clear();
    for (const char* item : items)
        list.Insert(list.Count(), dng_string(item));
}

class XMPTest : public ::testing::Test
{
protected:
    dng_xmp xmp{gDefaultDNGMemoryAllocator};
};

// ---------------------------------------------------------------------------
// Typed getters: stored text → result; failures leave the output alone.

TEST_F(XMPTest, TypedGettersReadTheFixedFormsAndFailQuietly)
{
    struct Case
    {
        const char* kind;
        const char* text;
        bool ok;
        std::string value;  // read value as text when ok
    };
    const Case cases[] = {
        {"bool", "True", true, "1"},        {"bool", "true", true, "1"},     {"bool", "TRUE", true, "1"},
        {"bool", "Truex", true, "1"},       {"bool", "false", true, "0"},    {"bool", "yes", false, ""},
        {"bool", " True", false, ""},       {"bool", kNone, false, ""},
        {"int32", "-12", true, "-12"},      {"int32", "  +7x", true, "7"},   {"int32", "", false, ""},
        {"int32", "abc", false, ""},        {"int32", "2147483648", false, ""}, {"int32", "-2147483648", true, "-2147483648"},
        {"uint32", "4294967295", true, "4294967295"}, {"uint32", "4294967296", false, ""},
        {"uint32", "-1", false, ""},        {"uint32", "\t12", true, "12"},
        {"real64", "2.5abc", true, "2.5"},  {"real64", " 1.5e2", true, "150"}, {"real64", "+0.25", true, "0.25"},
        {"real64", ".", false, ""},         {"real64", "", false, ""},
        {"urational", "3/2abc", true, "3/2"}, {"urational", "3/ 2", true, "3/2"}, {"urational", "3 /2", false, ""},
        {"urational", "1/0", false, ""},    {"urational", "3", false, ""},     {"urational", "", false, ""},
        {"srational", "-3/2", true, "-3/2"}, {"srational", "3/-2", true, "3/-2"}, {"srational", "4/0", false, ""},
        {"fingerprint", "00112233445566778899AABBCCDDEEFF", true, "00112233445566778899AABBCCDDEEFF"},
        {"fingerprint", "00112233445566778899aabbccddeeff", true, "00112233445566778899AABBCCDDEEFF"},
        {"fingerprint", "0011223344556677ZZ99AABBCCDDEEFF", true, "00112233445566770000000000000000"},
        {"fingerprint", "ZZ112233445566778899AABBCCDDEEFF", false, ""},
        {"fingerprint", "00000000000000000000000000000000", false, ""},
        {"fingerprint", "00112233445566778899AABBCCDDEEF", false, ""},
        {"fingerprint", "00112233445566778899AABBCCDDEEFF0", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " '" + c.text + "'");
        Store(xmp, "V", c.text);
        const std::string kind = c.kind;
        bool ok = false;
        std::string value;
        if (kind == "bool")
        {
            bool x = true;
            bool y = false;
            ok = xmp.GetBoolean(kNS, "V", x) && xmp.GetBoolean(kNS, "V", y);
            EXPECT_EQ(x, ok ? y : true);  // untouched on failure
            value = x ? "1" : "0";
        }
        else if (kind == "int32")
        {
            int32 x = 99;
            ok = xmp.Get_int32(kNS, "V", x);
            if (!ok)
            {
                EXPECT_EQ(x, 99);
            }
            value = std::to_string(x);
        }
        else if (kind == "uint32")
        {
            uint32 x = 99;
            ok = xmp.Get_uint32(kNS, "V", x);
            if (!ok)
            {
                EXPECT_EQ(x, 99u);
            }
            value = std::to_string(x);
        }
        else if (kind == "real64")
        {
            real64 x = 99.0;
            ok = xmp.Get_real64(kNS, "V", x);
            if (!ok)
            {
                EXPECT_EQ(x, 99.0);
            }
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%g", x);
            value = buffer;
        }
        else if (kind == "urational")
        {
            dng_urational x(9, 9);
            ok = xmp.Get_urational(kNS, "V", x);
            if (!ok)
            {
                EXPECT_EQ(x, dng_urational(9, 9));
            }
            value = std::to_string(x.n) + "/" + std::to_string(x.d);
        }
        else if (kind == "srational")
        {
            dng_srational x(9, 9);
            ok = xmp.Get_srational(kNS, "V", x);
            if (!ok)
            {
                EXPECT_EQ(x, dng_srational(9, 9));
            }
            value = std::to_string(x.n) + "/" + std::to_string(x.d);
        }
        else
        {
            dng_fingerprint x;
            x.data[0] = 0x5A;
            ok = xmp.GetFingerprint(kNS, "V", x);
            if (!ok)
            {
                EXPECT_EQ(x.data[0], 0x5A);
            }
            value = x.ToHexString().Get();
        }
        EXPECT_EQ(ok, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(XMPTest, TypedSettersWriteTheFixedForms)
{
    dng_fingerprint print;
    print.data[0] = 0xAB;
    print.data[15] = 0x01;
    const struct
    {
        const char* what;
        std::function<void()> set;
        const char* expected;
    } cases[] = {
        {"bool", [&] { xmp.SetBoolean(kNS, "V", false); }, "False"},
        {"int32 +", [&] { xmp.Set_int32(kNS, "V", 5, true); }, "+5"},
        {"int32 0 +", [&] { xmp.Set_int32(kNS, "V", 0, true); }, "0"},
        {"int32 - +", [&] { xmp.Set_int32(kNS, "V", -5, true); }, "-5"},
        {"int32", [&] { xmp.Set_int32(kNS, "V", 5, false); }, "5"},
        {"uint32", [&] { xmp.Set_uint32(kNS, "V", 4294967295u); }, "4294967295"},
        {"real64 trim", [&] { xmp.Set_real64(kNS, "V", 12.5, 3, true, false); }, "12.5"},
        {"real64 trim point", [&] { xmp.Set_real64(kNS, "V", 3.0, 2, true, false); }, "3"},
        {"real64 no places", [&] { xmp.Set_real64(kNS, "V", 100.0, 0, true, false); }, "100"},
        {"real64 plus", [&] { xmp.Set_real64(kNS, "V", 0.25, 2, false, true); }, "+0.25"},
        {"real64 untrimmed", [&] { xmp.Set_real64(kNS, "V", 3.0, 2, false, false); }, "3.00"},
        {"real64 negative", [&] { xmp.Set_real64(kNS, "V", -1.125, 2, true, true); }, "-1.12"},
        {"real64 cut", [&] { xmp.Set_real64(kNS, "V", 1e80, 0, false, false); },
         // the exact decimal expansion of the double, cut to 63 characters
         "100000000000000000026609864708367276537402401181200809098131977"},
        {"urational", [&] { xmp.Set_urational(kNS, "V", dng_urational(3, 2)); }, "3/2"},
        {"fingerprint", [&] { xmp.SetFingerprint(kNS, "V", print, false); }, "AB000000000000000000000000000001"},
        {"null fingerprint allowed", [&] { xmp.SetFingerprint(kNS, "V", dng_fingerprint(), true); },
         "00000000000000000000000000000000"},
        {"null fingerprint removes", [&] { xmp.SetFingerprint(kNS, "V", dng_fingerprint(), false); }, kNone},
        {"version a.b", [&] { xmp.SetDottedVersion(kNS, "V", 0x01060000); }, "1.6"},
        {"version a.b.c", [&] { xmp.SetDottedVersion(kNS, "V", 0x01070100); }, "1.7.1"},
        {"version a.b.c.d", [&] { xmp.SetDottedVersion(kNS, "V", 0x01020304); }, "1.2.3.4"},
        {"version a.b.0.d", [&] { xmp.SetDottedVersion(kNS, "V", 0x01000004); }, "1.0.0.4"},
    };
    for (const auto& c : cases)
    {
        xmp.Set(kNS, "V", "previous");
        c.set();
        EXPECT_EQ(Prop(xmp, kNS, "V"), c.expected) << c.what;
    }
}

TEST_F(XMPTest, NumberFormsIgnoreTheProcessLocale)
{
    const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    {
        // scripts/install-deps makes one; on CI its absence is a failure.
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "no locale with a decimal comma installed (run scripts/install-deps)";
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    xmp.Set_real64(kNS, "V", 12.5, 2, true, false);
    real64 x = 0;
    const bool read = xmp.Get_real64(kNS, "V", x);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(Prop(xmp, kNS, "V"), "12.5");
    EXPECT_TRUE(read);
    EXPECT_EQ(x, 12.5);
}

TEST_F(XMPTest, FingerprintTextsRoundTrip)
{
    dng_fingerprint print;
    for (uint32 j = 0; j < 16; ++j)
        print.data[j] = static_cast<uint8>(j * 17);
    EXPECT_EQ(dng_xmp::DecodeFingerprint(dng_xmp::EncodeFingerprint(print, false)), print);
    EXPECT_TRUE(dng_xmp::EncodeFingerprint(dng_fingerprint(), false).IsEmpty());
    EXPECT_TRUE(dng_xmp::DecodeFingerprint(dng_string("0011")).IsNull());
}

// ---------------------------------------------------------------------------
// Normalisation of written text.

TEST_F(XMPTest, TextFromStringsIsNormalisedAndCStringsAreNot)
{
    const dng_string raw("a\r\nb\rc\n\rd\x01" "e\tf\x1F");
    const char* const normalised = "a\nb\nc\nde" "f";

    xmp.SetString(kNS, "S", raw);
    EXPECT_EQ(Prop(xmp, kNS, "S"), normalised);

    xmp.SetStructField(kNS, "T", kNS, "F", raw);
    dng_string field;
    ASSERT_TRUE(xmp.GetStructField(kNS, "T", kNS, "F", field));
    EXPECT_STREQ(field.Get(), normalised);
    xmp.SetStructField(kNS, "T", kNS, "G", "x\ry");
    ASSERT_TRUE(xmp.GetStructField(kNS, "T", kNS, "G", field));
    EXPECT_STREQ(field.Get(), "x\ry");

    xmp.SetLocalizedText(kXMP_NS_DC, "title", raw);
    dng_string title;
    ASSERT_TRUE(xmp.GetLocalizedText(kXMP_NS_DC, "title", title));
    EXPECT_STREQ(title.Get(), normalised);

    dng_string_list list;
    Fill(list, {"p\r\nq", "r\x02s"});
    xmp.SetStringList(kNS, "L", list, true);
    dng_string_list read;
    ASSERT_TRUE(xmp.GetStringList(kNS, "L", read));
    EXPECT_EQ(Joined(read), "p\nq,rs");
}

// ---------------------------------------------------------------------------
// Synchronisation rules: option bits × value present × XMP present.

TEST_F(XMPTest, SyncStringRules)
{
    struct Case
    {
        uint32 options;
        const char* value;
        const char* xmpText;
        bool result;
        const char* valueAfter;
        const char* xmpAfter;
    };
    const Case cases[] = {
        {0, "", "x", true, "x", "x"},             // empty value reads XMP
        {0, "", kNone, false, "", kNone},         // nothing on either side
        {0, "v", "x", false, "v", "v"},           // a value wins by default
        {0, "v", kNone, false, "v", "v"},
        {1, "", "x", false, "", kNone},           // XMP ignored: empty removes
        {1, "v", "x", false, "v", "v"},
        {1 | 8, "v", "x", false, "v", kNone},
        {1 | 16, "", "x", false, "", ""},         // ... unless kept empty
        {1 | 8 | 16, "v", "x", false, "v", "v"},
        {2, "v", "x", true, "x", "x"},            // XMP preferred
        {2, "v", kNone, false, "v", "v"},
        {2 | 8, "v", "x", true, "x", kNone},
        {4, "v", "x", false, "v", "v"},           // other preferred
        {4, "", "x", true, "x", "x"},
        {4 | 8, "v", "x", false, "v", kNone},
        {2 | 4, "v", "x", false, "v", "v"},
        {8, "", "x", true, "x", kNone},
        {8, "v", kNone, false, "v", kNone},
        {16, "", kNone, false, "", ""},
        {16, "", "x", true, "x", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("options " + std::to_string(c.options) + " value '" + c.value + "' xmp '" + c.xmpText + "'");
        Store(xmp, "P", c.xmpText);
        dng_string value(c.value);
        EXPECT_EQ(xmp.SyncString(kNS, "P", value, c.options), c.result);
        EXPECT_STREQ(value.Get(), c.valueAfter);
        EXPECT_EQ(Prop(xmp, kNS, "P"), c.xmpAfter);
    }
}

TEST_F(XMPTest, SyncNumberRules)
{
    struct Case
    {
        uint32 options;
        bool unset;
        const char* xmpText;
        uint32 valueAfter;
        const char* xmpAfter;
    };
    // Value 5 when set, 0 when unset; fallback 7.
    const Case cases[] = {
        {2, true, "abc", 7, "abc"},  // unreadable XMP gives the fallback
        {2, false, "abc", 7, "abc"},
        {0, true, "12", 12, "12"},
        {0, false, "12", 5, "5"},
        {1, true, "12", 0, kNone},
        {1 | 16, true, "12", 0, ""},
        {1 | 16, false, "12", 5, "5"},  // keep-empty only concerns unset values
        {1 | 8 | 16, false, "12", 5, kNone},
        {1 | 8 | 16, true, "12", 0, ""},
        {16, true, kNone, 0, ""},
        {8, false, "12", 5, kNone},
        {4 | 8, false, "12", 5, kNone},
        {2 | 8, false, "12", 12, kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("options " + std::to_string(c.options) + (c.unset ? " unset" : " set") + " xmp '" +
                     c.xmpText + "'");
        Store(xmp, "N", c.xmpText);
        uint32 value = c.unset ? 0 : 5;
        xmp.Sync_uint32(kNS, "N", value, c.unset, c.options, 7);
        EXPECT_EQ(value, c.valueAfter);
        EXPECT_EQ(Prop(xmp, kNS, "N"), c.xmpAfter);
    }
}

TEST_F(XMPTest, SyncRationalRules)
{
    struct Case
    {
        bool isSigned;
        uint32 options;
        const char* value;  // "n/d"
        const char* xmpText;
        const char* valueAfter;
        const char* xmpAfter;
    };
    const Case cases[] = {
        {false, 2, "1/2", "junk", "0/0", "junk"},  // unreadable: 0/0
        {false, 0, "0/0", "3/2", "3/2", "3/2"},
        {false, 0, "1/2", "3/2", "1/2", "1/2"},
        {false, 1, "0/0", "3/2", "0/0", kNone},
        {false, 1 | 16, "0/0", "3/2", "0/0", ""},
        {true, 2, "1/2", "junk", "1/2", "1/2"},    // unreadable counts as absent
        {true, 0, "0/0", "-3/2", "-3/2", "-3/2"},
        {true, 1 | 16, "0/0", "-3/2", "0/0", kNone},  // keep-empty has no effect
        {true, 16, "0/0", kNone, "0/0", kNone},
        {true, 4 | 8, "1/2", "-3/2", "1/2", kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.isSigned ? "signed" : "unsigned") + " options " + std::to_string(c.options) +
                     " value " + c.value + " xmp '" + c.xmpText + "'");
        Store(xmp, "R", c.xmpText);
        int n = 0;
        int d = 0;
        std::sscanf(c.value, "%d/%d", &n, &d);
        std::string after;
        if (c.isSigned)
        {
            dng_srational r(n, d);
            xmp.Sync_srational(kNS, "R", r, c.options);
            after = std::to_string(r.n) + "/" + std::to_string(r.d);
        }
        else
        {
            dng_urational r(static_cast<uint32>(n), static_cast<uint32>(d));
            xmp.Sync_urational(kNS, "R", r, c.options);
            after = std::to_string(r.n) + "/" + std::to_string(r.d);
        }
        EXPECT_EQ(after, c.valueAfter);
        EXPECT_EQ(Prop(xmp, kNS, "R"), c.xmpAfter);
    }
}

TEST_F(XMPTest, SyncStringListRules)
{
    struct Case
    {
        uint32 options;
        std::initializer_list<const char*> list;
        bool xmpHasAB;
        const char* listAfter;
        const char* xmpAfter;  // joined items, or kNone
    };
    const Case cases[] = {
        {0, {}, true, "a,b", "a,b"},
        {0, {"c"}, true, "c", "c"},
        {2, {"c"}, true, "a,b", "a,b"},
        {2, {"c"}, false, "c", "c"},
        {1, {}, true, "", kNone},
        {1, {"c"}, true, "c", "c"},
        {4, {"c"}, true, "c", "c"},
        {8 | 16, {}, true, "a,b", "a,b"},  // bits 8 and 16 do nothing here
        {0, {}, false, "", kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("options " + std::to_string(c.options) + " items " + std::to_string(c.list.size()));
        dng_string_list ab;
        Fill(ab, {"a", "b"});
        if (c.xmpHasAB)
            xmp.SetStringList(kNS, "L", ab, false);
        else
            xmp.Remove(kNS, "L");
        dng_string_list list;
        Fill(list, c.list);
        xmp.SyncStringList(kNS, "L", list, false, c.options);
        EXPECT_EQ(Joined(list), c.listAfter);
        dng_string_list read;
        EXPECT_EQ(xmp.GetStringList(kNS, "L", read) ? Joined(read) : std::string(kNone), c.xmpAfter);
    }

    // An array of structs cannot be a list of texts: it is dropped first.
    xmp.AppendArrayItem(kNS, "Structs", nullptr, true, true);
    dng_string_list list;
    xmp.SyncStringList(kNS, "Structs", list, true, 0);
    EXPECT_FALSE(xmp.Exists(kNS, "Structs"));
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(XMPTest, SyncArrayOfNumbersSkipsUnreadableItems)
{
    dng_string_list items;
    Fill(items, {"100", "x", "200"});
    xmp.SetStringList(kNS, "A", items, false);
    uint32 data[3] = {0, 0, 0};
    uint32 count = 0;
    xmp.Sync_uint32_array(kNS, "A", data, count, 3, 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(data[0], 100u);
    EXPECT_EQ(data[1], 200u);
    EXPECT_EQ(data[2], 0u);

    // Values win when present; a count beyond the capacity is capped.
    uint32 values[2] = {7, 8};
    uint32 n = 5;
    xmp.Sync_uint32_array(kNS, "A", values, n, 2, 0);
    EXPECT_EQ(n, 2u);
    dng_string_list read;
    xmp.GetStringList(kNS, "A", read);
    EXPECT_EQ(Joined(read), "7,8");
}

TEST_F(XMPTest, SyncLocalizedTextRules)
{
    struct Case
    {
        uint32 options;
        const char* value;
        bool xmpHasX;
        bool result;
        const char* valueAfter;
        const char* xmpAfter;
    };
    const Case cases[] = {
        {0, "", true, true, "x", "x"},    {0, "v", true, false, "v", "v"},  {1, "", true, false, "", kNone},
        {2, "v", true, true, "x", "x"},   {4, "v", true, false, "v", "v"},  {0, "", false, false, "", kNone},
        {2, "v", false, false, "v", "v"}, {8, "", true, true, "x", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("options " + std::to_string(c.options) + " value '" + c.value + "'");
        xmp.Remove(kXMP_NS_DC, "title");
        if (c.xmpHasX)
            xmp.SetLocalizedText(kXMP_NS_DC, "title", dng_string("x"));
        dng_string value(c.value);
        EXPECT_EQ(xmp.SyncLocalizedText(kXMP_NS_DC, "title", value, c.options), c.result);
        EXPECT_STREQ(value.Get(), c.valueAfter);
        dng_string read;
        EXPECT_EQ(xmp.GetLocalizedText(kXMP_NS_DC, "title", read) ? std::string(read.Get()) : std::string(kNone),
                  c.xmpAfter);
    }
}

dng_date_time_info Date(const char* iso)
{
    dng_date_time_info info;
    info.Decode_ISO_8601(iso);
    return info;
}

TEST_F(XMPTest, SyncDateTimePropertyChoosesTheRicherDate)
{
    struct Case
    {
        const char* value;    // ISO text, "" for invalid
        const char* xmpText;  // stored text or kNone
        bool removable;
        bool remove;
        const char* valueAfter;
        const char* xmpAfter;
    };
    const Case cases[] = {
        // A date-only XMP value adds nothing: the value stays and is written.
        {"2021-03-04T05:06:07", "2020-01-01", false, false, "2021-03-04T05:06:07", "2021-03-04T05:06:07"},
        // The same moment without the zone the value knows keeps the value.
        {"2021-03-04T05:06:07+01:00", "2021-03-04T05:06:07", false, false, "2021-03-04T05:06:07+01:00",
         "2021-03-04T05:06:07+01:00"},
        {"2021-03-04T05:06:07", "2022-01-02T03:04:05Z", false, false, "2022-01-02T03:04:05Z",
         "2022-01-02T03:04:05Z"},
        {"", "2022-01-02T03:04:05", false, false, "2022-01-02T03:04:05", "2022-01-02T03:04:05"},
        {"2021-03-04T05:06:07", kNone, false, false, "2021-03-04T05:06:07", "2021-03-04T05:06:07"},
        {"2021-03-04T05:06:07", "", true, true, "", kNone},
        {"2021-03-04T05:06:07", "", true, false, "", ""},
        {"", "garbage", false, false, "", kNone},
        {"2021-03-04T05:06:07", "2022-01-02T03:04:05", true, true, "2022-01-02T03:04:05", kNone},
        {"2021-03-04T05:06:07", "2022-01-02T03:04:05", false, true, "2022-01-02T03:04:05", "2022-01-02T03:04:05"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("value '") + c.value + "' xmp '" + c.xmpText + "'");
        Store(xmp, "D", c.xmpText);
        dng_date_time_info value = Date(c.value);
        xmp.SyncDateTimeProperty(kNS, "D", value, c.removable, c.remove);
        EXPECT_STREQ(value.IsValid() ? value.Encode_ISO_8601().Get() : "", c.valueAfter);
        EXPECT_EQ(Prop(xmp, kNS, "D"), c.xmpAfter);
    }
}

TEST_F(XMPTest, FlashWordRoundTripsThroughTheStruct)
{
    const struct
    {
        uint32 flash;
        uint32 mask;
    } cases[] = {{0x5F, 0x7F}, {0x00, 0x01}, {0x19, 0x19}, {0x41, 0x41}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flash);
        uint32 flash = c.flash;
        uint32 mask = c.mask;
        xmp.SyncFlashStruct(flash, mask, 0);
        uint32 readFlash = 0xFFFFFFFF;
        uint32 readMask = 0;
        xmp.SyncFlashStruct(readFlash, readMask, 0);
        EXPECT_EQ(readFlash, c.flash & c.mask);
        EXPECT_EQ(readMask, c.mask);
    }

    dng_string fired;
    ASSERT_TRUE(xmp.GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Fired", fired));
    EXPECT_STREQ(fired.Get(), "True");

    // Out-of-range parts are ignored; an unset word with XMP ignored removes.
    xmp.SetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Return", "7");
    uint32 flash = 0xFFFFFFFF;
    uint32 mask = 0;
    xmp.SyncFlashStruct(flash, mask, 0);
    EXPECT_EQ(mask & 0x6u, 0u);
    flash = 0xFFFFFFFF;
    xmp.SyncFlashStruct(flash, mask, dng_xmp::syncXMPIgnored);
    EXPECT_FALSE(xmp.Exists(kXMP_NS_EXIF, "Flash"));
    EXPECT_EQ(flash, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// GPS value forms.

TEST_F(XMPTest, GPSCoordinatesFormatAndParse)
{
    const struct
    {
        dng_urational coord[3];
        const char* ref;
        const char* text;
    } formats[] = {
        {{{48, 1}, {51, 1}, {2405, 100}}, "n", "48,51.4008333N"},
        {{{48, 1}, {51, 1}, {24, 1}}, "N", "48,51,24N"},
        {{{10, 1}, {30, 1}, {0, 1}}, "w", "10,30,0W"},
        {{{10, 1}, {59, 2}, {60, 1}}, "E", "10,30.5E"},
        {{{48, 1}, {51, 1}, {24, 1}}, "X", ""},
        {{{48, 1}, {51, 0}, {24, 1}}, "N", ""},
        {{{48, 1}, {51, 1}, {24, 1}}, "NS", ""},
    };
    for (const auto& f : formats)
        EXPECT_STREQ(dng_xmp::FormatGPSCoordinate(dng_string(f.ref), f.coord).Get(), f.text) << f.text;

    const struct
    {
        const char* text;
        const char* ref;
        dng_urational coord[3];
    } parses[] = {
        {"48,51.4008333N", "N", {{48, 1}, {514008333, 10000000}, {0, 1}}},
        {"48 51 24 s", "S", {{48, 1}, {51, 1}, {2400000, 100000}}},
        {"48E", "E", {{48, 1}, {0, 10000000}, {0, 1}}},
        {"48,51 X", "", {{0, 0}, {0, 0}, {0, 0}}},
        {"-48,51N", "", {{0, 0}, {0, 0}, {0, 0}}},
        {"N", "", {{0, 0}, {0, 0}, {0, 0}}},
        {"48,1e300N", "", {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto& p : parses)
    {
        dng_string ref("stale");
        dng_urational coord[3] = {{1, 1}, {1, 1}, {1, 1}};
        dng_xmp::ParseGPSCoordinate(dng_string(p.text), ref, coord);
        EXPECT_STREQ(ref.Get(), p.ref) << p.text;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(coord[j], p.coord[j]) << p.text << " #" << j;
    }
}

TEST_F(XMPTest, GPSTimeStampsFormatAndParse)
{
    const dng_urational noon[3] = {{12, 1}, {30, 1}, {55, 10}};
    EXPECT_STREQ(dng_xmp::FormatGPSDateTime(dng_string("2024:02:30"), noon).Get(), "2024-02-30T12:30:05.5Z");
    EXPECT_STREQ(dng_xmp::FormatGPSDateTime(dng_string(""), noon).Get(), "12:30:05.5Z");
    EXPECT_STREQ(dng_xmp::FormatGPSDateTime(dng_string("2024:13:01"), noon).Get(), "12:30:05.5Z");
    const dng_urational whole[3] = {{1, 1}, {2, 1}, {3, 1}};
    EXPECT_STREQ(dng_xmp::FormatGPSDateTime(dng_string(""), whole).Get(), "01:02:03Z");
    const dng_urational missing[3] = {{1, 1}, {2, 0}, {3, 1}};
    EXPECT_TRUE(dng_xmp::FormatGPSDateTime(dng_string(""), missing).IsEmpty());
    // The largest rational hour still fits the clamp that guards it.
    const dng_urational huge[3] = {{4294967295u, 1}, {0, 1}, {0, 1}};
    EXPECT_STREQ(dng_xmp::FormatGPSDateTime(dng_string(""), huge).Get(), "4294967295:00:00Z");

    const struct
    {
        const char* text;
        const char* date;
        dng_urational time[3];
    } parses[] = {
        {"2024-02-29T12:30:05.5Z", "2024:02:29", {{12, 1}, {30, 1}, {5500, 1000}}},
        {"2024-13-29T12:30:05Z", "", {{12, 1}, {30, 1}, {5000, 1000}}},
        {"12:30:05Z", "", {{12, 1}, {30, 1}, {5000, 1000}}},
        {"12:30Z", "", {{0, 0}, {0, 0}, {0, 0}}},
        {"", "", {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto& p : parses)
    {
        dng_string date("stale");
        dng_urational time[3] = {{1, 1}, {1, 1}, {1, 1}};
        dng_xmp::ParseGPSDateTime(dng_string(p.text), date, time);
        EXPECT_STREQ(date.Get(), p.date) << p.text;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(time[j], p.time[j]) << p.text << " #" << j;
    }
}

// ---------------------------------------------------------------------------
// Image properties, digest, provenance, namespace operations.

TEST_F(XMPTest, OrientationReadsOnlyValidCodes)
{
    for (const char* text : {"0", "9", "x", "-1"})
    {
        xmp.Set(kXMP_NS_TIFF, "Orientation", text);
        EXPECT_FALSE(xmp.HasOrientation()) << text;
        EXPECT_EQ(xmp.GetOrientation(), dng_orientation()) << text;
    }
    xmp.SetOrientation(dng_orientation::FromTIFF(6));
    EXPECT_EQ(Prop(xmp, kXMP_NS_TIFF, "Orientation"), "6");
    EXPECT_TRUE(xmp.HasOrientation());
    EXPECT_EQ(xmp.GetOrientation(), dng_orientation::FromTIFF(6));
    xmp.ClearOrientation();
    EXPECT_FALSE(xmp.Exists(kXMP_NS_TIFF, "Orientation"));
}

TEST_F(XMPTest, ImageInfoIsWrittenAndCleared)
{
    xmp.SetImageSize(dng_point(300, 400));
    xmp.SetSampleInfo(3, 16);
    xmp.SetPhotometricInterpretation(2);
    xmp.Set(kXMP_NS_Tessary, "ColorMode", "3");
    EXPECT_EQ(Prop(xmp, kXMP_NS_TIFF, "ImageWidth"), "400");
    EXPECT_EQ(Prop(xmp, kXMP_NS_TIFF, "ImageLength"), "300");
    EXPECT_EQ(Prop(xmp, kXMP_NS_EXIF, "PixelXDimension"), "400");
    EXPECT_EQ(Prop(xmp, kXMP_NS_EXIF, "PixelYDimension"), "300");
    EXPECT_EQ(Prop(xmp, kXMP_NS_TIFF, "SamplesPerPixel"), "3");
    dng_string_list bits;
    ASSERT_TRUE(xmp.GetStringList(kXMP_NS_TIFF, "BitsPerSample", bits));
    EXPECT_EQ(Joined(bits), "16,16,16");

    xmp.ClearImageInfo();
    EXPECT_FALSE(xmp.HasNameSpace(kXMP_NS_TIFF));
    EXPECT_FALSE(xmp.HasNameSpace(kXMP_NS_EXIF));
    EXPECT_FALSE(xmp.HasNameSpace(kXMP_NS_Tessary));
}

TEST_F(XMPTest, DatesDigestAndProvenance)
{
    const dng_date_time_info when = Date("2023-05-06T07:08:09+02:00");
    xmp.UpdateDateTime(when);
    xmp.UpdateMetadataDate(when);
    EXPECT_EQ(Prop(xmp, kXMP_NS_TIFF, "DateTime"), "2023-05-06T07:08:09+02:00");
    EXPECT_EQ(Prop(xmp, kXMP_NS_XMP, "MetadataDate"), "2023-05-06T07:08:09+02:00");

    dng_fingerprint digest;
    digest.data[3] = 9;
    xmp.SetIPTCDigest(digest);
    EXPECT_EQ(xmp.GetIPTCDigest(), digest);
    xmp.SetIPTCDigest(dng_fingerprint());
    EXPECT_FALSE(xmp.Exists(kXMP_NS_Tessary, "LegacyIPTCDigest"));
    xmp.Set(kXMP_NS_Tessary, "LegacyIPTCDigest", "not a digest");
    EXPECT_TRUE(xmp.GetIPTCDigest().IsNull());
    xmp.ClearIPTCDigest();
    EXPECT_FALSE(xmp.Exists(kXMP_NS_Tessary, "LegacyIPTCDigest"));

    xmp.SetProvenance("camera");
    EXPECT_STREQ(xmp.GetProvenance().Get(), "camera");
    xmp.SetProvenance(nullptr);
    EXPECT_TRUE(xmp.GetProvenance().IsEmpty());

    // On an object without metadata an empty provenance creates nothing.
    dng_xmp fresh(gDefaultDNGMemoryAllocator);
    fresh.SetProvenance("");
    EXPECT_FALSE(fresh.HasMeta());
}

TEST_F(XMPTest, NamespaceOperationsCopyMergeAndPrune)
{
    xmp.Set(kNS, "Empty", "");
    xmp.Set(kNS, "Text", "t");
    dng_string_list none;
    xmp.AppendArrayItem(kNS, "EmptyBag", "", true);
    xmp.AppendArrayItem(kNS, "FullBag", "a", true);
    xmp.RemoveEmptyProperties(kNS);
    EXPECT_FALSE(xmp.Exists(kNS, "Empty"));
    EXPECT_FALSE(xmp.Exists(kNS, "EmptyBag"));
    EXPECT_TRUE(xmp.Exists(kNS, "Text"));
    EXPECT_TRUE(xmp.Exists(kNS, "FullBag"));

    dng_xmp other(gDefaultDNGMemoryAllocator);
    other.Set(kNS, "Text", "other");
    other.Set(kNS, "Only", "o");
    other.SetStructField(kNS, "S", kNS, "F", "f");
    xmp.MergeNamespaceFrom(other, kNS);
    EXPECT_EQ(Prop(xmp, kNS, "Text"), "t");
    EXPECT_EQ(Prop(xmp, kNS, "Only"), "o");
    dng_string field;
    EXPECT_TRUE(xmp.GetStructField(kNS, "S", kNS, "F", field));

    xmp.CopyPropertyFrom(other, kNS, "Text", kXMP_NS_DC, "source");
    EXPECT_EQ(Prop(xmp, kXMP_NS_DC, "source"), "other");
    xmp.CopyPropertyFrom(other, kNS, "Missing");
    EXPECT_FALSE(xmp.Exists(kNS, "Missing"));
}

TEST_F(XMPTest, ClonesAreIndependentAndPacketsUseTheAllocator)
{
    class counting_allocator : public dng_memory_allocator
    {
    public:
        dng_memory_block* Allocate(uint32 size) override
        {
            ++fCount;
            return dng_memory_allocator::Allocate(size);
        }
        int fCount = 0;
    };
    counting_allocator allocator;
    dng_xmp original(allocator);
    original.Set(kNS, "A", "1");
    std::unique_ptr<dng_xmp> clone(original.Clone());
    clone->Set(kNS, "A", "2");
    EXPECT_EQ(Prop(original, kNS, "A"), "1");
    EXPECT_EQ(&clone->Allocator(), &allocator);

    std::unique_ptr<dng_memory_block> packet(original.Serialize(true, 0, 0, false, true));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(allocator.fCount, 1);

    dng_host host;
    dng_xmp parsed(gDefaultDNGMemoryAllocator);
    parsed.Parse(host, packet->Buffer(), packet->LogicalSize());
    EXPECT_EQ(Prop(parsed, kNS, "A"), "1");
}

TEST_F(XMPTest, ListChecksDropUnreadableArrays)
{
    xmp.AppendArrayItem(kXMP_NS_DC, "creator", "me", false);
    xmp.AppendArrayItem(kXMP_NS_Tessary, "Keywords", nullptr, true, true);
    xmp.Set(kXMP_NS_Tessary, "SupplementalCategories", "plain");
    xmp.CheckStringLists();
    EXPECT_TRUE(xmp.Exists(kXMP_NS_DC, "creator"));
    EXPECT_FALSE(xmp.Exists(kXMP_NS_Tessary, "Keywords"));
    EXPECT_FALSE(xmp.Exists(kXMP_NS_Tessary, "SupplementalCategories"));
}

TEST_F(XMPTest, ResolutionIsWrittenAsTIFFRationalsAndUnit)
{
    dng_resolution resolution;
    resolution.fXResolution = dng_urational(300, 1);
    resolution.fYResolution = dng_urational(7200, 100);
    resolution.fResolutionUnit = 3;
    xmp.SetResolution(resolution);

    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {{"XResolution", "300/1"}, {"YResolution", "7200/100"}, {"ResolutionUnit", "3"}};
    for (const auto& c : cases)
    {
        dng_string text;
        ASSERT_TRUE(xmp.GetString(kXMP_NS_TIFF, c.path, text)) << c.path;
        EXPECT_STREQ(text.Get(), c.expected) << c.path;
    }
}

TEST_F(XMPTest, NegativeOrientationSyncWorksOnTheNegativesMetadata)
{
    dng_host host;
    std::unique_ptr<dng_negative> negative(host.MakeNegative());
    xmp.Set_uint32(kXMP_NS_TIFF, "Orientation", 6);
    xmp.SyncOrientation(*negative, true);
    ASSERT_TRUE(negative->Metadata().HasBaseOrientation());
    EXPECT_EQ(negative->Metadata().BaseOrientation().ToTIFF(), 6u);

    // XMP not master and the negative already oriented: the negative wins.
    xmp.Set_uint32(kXMP_NS_TIFF, "Orientation", 3);
    xmp.SyncOrientation(*negative, false);
    uint32 code = 0;
    ASSERT_TRUE(xmp.Get_uint32(kXMP_NS_TIFF, "Orientation", code));
    EXPECT_EQ(code, 6u);
}

} // namespace

namespace
{

std::string RunCapture(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    status = pclose(pipe);
    return out;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A sidecar written by another program (its own wrapper element, its own
// prefixes) read here and written back keeps every property it held.
void ExpectSidecarSurvives(const std::string& sidecar, const std::vector<std::pair<std::string, std::string>>& props)
{
    dng_host host;
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    xmp.Parse(host, sidecar.data(), (uint32)sidecar.size());
    std::unique_ptr<dng_memory_block> block(xmp.Serialize(true, 0, 0, false, false));
    ASSERT_NE(block, nullptr);
    const std::string written(block->Buffer_char(), block->LogicalSize());

    dng_xmp back(gDefaultDNGMemoryAllocator);
    back.Parse(host, written.data(), (uint32)written.size());
    for (const auto& [path, value] : props)
    {
        // path is "namespace URI|property path".
        const size_t bar = path.find('|');
        const std::string ns = path.substr(0, bar);
        const std::string property = path.substr(bar + 1);
        EXPECT_EQ(Prop(xmp, ns.c_str(), property.c_str()), value) << property << " as read";
        EXPECT_EQ(Prop(back, ns.c_str(), property.c_str()), value) << property << " written back";
    }
}

TEST(XMPSidecar, AForeignWrapperKeepsEveryProperty)
{
    const std::string sidecar =
        "<?xpacket begin='\xEF\xBB\xBF' id='" VV_XMP_PACKET_ID "'?>\n"
        "<x:xmpmeta xmlns:x='urn:another-program:ns:meta/' x:xmptk='Another Program 1.0'>\n"
        "<rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'>\n"
        " <rdf:Description rdf:about='' xmlns:dc='" kXMP_NS_DC "'>\n"
        "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>t</rdf:li></rdf:Alt></dc:title>\n"
        "  <dc:creator><rdf:Seq><rdf:li>Someone</rdf:li></rdf:Seq></dc:creator>\n"
        " </rdf:Description>\n"
        " <rdf:Description rdf:about='' xmlns:GPano='" XMP_NS_GPANO "' xmlns:xmp='" kXMP_NS_XMP "'\n"
        "   GPano:ProjectionType='equirectangular' xmp:Rating='4'/>\n"
        "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    ExpectSidecarSurvives(sidecar, {{std::string(kXMP_NS_DC) + "|dc:title[1]", "t"},
                                    {std::string(kXMP_NS_DC) + "|dc:creator[1]", "Someone"},
                                    {std::string(XMP_NS_GPANO) + "|ProjectionType", "equirectangular"},
                                    {std::string(kXMP_NS_XMP) + "|Rating", "4"}});
}

TEST(XMPSidecar, OneWrittenByExiftoolKeepsEveryProperty)
{
    int status = 0;
    RunCapture("command -v exiftool >/dev/null 2>&1", status);
    if (status != 0)
        GTEST_SKIP() << "exiftool not installed";
    const std::string path = ::testing::TempDir() + "dng_xmp_sidecar_" + std::to_string(getpid()) + ".xmp";
    std::remove(path.c_str());
    RunCapture("exiftool -q -o '" + path +
                   "' -XMP-dc:Title=t -XMP-dc:Creator=Someone -XMP-dc:Subject=one -XMP-dc:Subject=two"
                   " -XMP-iptcCore:Location=Here 2>&1",
               status);
    const std::string sidecar = ReadAll(path);
    std::remove(path.c_str());
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(sidecar.empty());
    ASSERT_EQ(sidecar.find(kXMP_NS_Meta), std::string::npos) << "the wrapper is the other program's";
    ExpectSidecarSurvives(sidecar, {{std::string(kXMP_NS_DC) + "|dc:title[1]", "t"},
                                    {std::string(kXMP_NS_DC) + "|dc:creator[1]", "Someone"},
                                    {std::string(kXMP_NS_DC) + "|dc:subject[2]", "two"},
                                    {std::string(kXMP_NS_IPTCCore) + "|Location", "Here"}});
}

} // namespace
