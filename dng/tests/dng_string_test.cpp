#include "dng/dng_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dng/dng_exceptions.h"

namespace
{

dng_string S(const char* text)
{
    dng_string s;
    s.Set(text);
    return s;
}

std::string Bytes(const dng_string& s) { return std::string(s.Get(), s.Length()); }

TEST(DngString, CopiesShareAndChangesDetach)
{
    dng_string a = S("camera");
    dng_string b = a;
    EXPECT_EQ(a.Get(), b.Get()); // one shared text, not a copy

    b.Set("");
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_STREQ(b.Get(), "");
    EXPECT_EQ(Bytes(a), "camera");

    dng_string c = a;
    c.Append(" body");
    EXPECT_EQ(Bytes(a), "camera");
    EXPECT_EQ(Bytes(c), "camera body");

    // Setting the same text, or an operation that changes nothing, keeps the
    // storage.
    const char* before = a.Get();
    a.Set("camera");
    a.TrimTrailingBlanks();
    a.SetLineEndings('\n');
    EXPECT_EQ(a.Get(), before);

    dng_string empty;
    EXPECT_TRUE(empty == dng_string());
    EXPECT_FALSE(empty == a);
    EXPECT_TRUE(a == S("camera"));
}

TEST(DngString, SetUTF8RepairsMalformedSequences)
{
    struct Case
    {
        const char* input;
        const char* expected;
        bool valid;
    };
    const Case cases[] = {
        {"\xC3\x28", "\xEF\xBF\xBD", false},             // bad continuation swallows both
        {"a\xE2\x82", "a\xEF\xBF\xBD", false},           // truncated at the end: one U+FFFD
        {"\xC1\xBF", "\x7F", true},                       // overlong 0x7F is tolerated
        {"\xC0\x80", "\xEF\xBF\xBD", false},             // overlong NUL is not
        {"\x80z", "\xEF\xBF\xBDz", false},                // stray continuation byte
        {"\xF8\x88\x80\x80\x80", "\xEF\xBF\xBD", false}, // five-byte form beyond Unicode
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD", false},     // just above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        dng_string s;
        s.Set_UTF8(c.input);
        EXPECT_EQ(Bytes(s), c.expected);
        EXPECT_EQ(dng_string::IsUTF8(c.input), c.valid);
    }
}

TEST(DngString, SetUTF16HonoursByteOrderMarksAndSurrogates)
{
    struct Case
    {
        std::vector<uint16> units;
        const char* expected;
    };
    const Case cases[] = {
        {{0xFFFE, 0x4100, 0x0000}, "A"},
        {{0xFEFF, 0x0041, 0x00E9, 0x0000}, "A\xC3\xA9"},
        {{0xD83D, 0xDE00, 0x0000}, "\xF0\x9F\x98\x80"},
        {{0xFFFE, 0x3DD8, 0x00DE, 0x0000}, "\xF0\x9F\x98\x80"},
        {{0xD800, 0x0041, 0x0000}, "\xED\xA0\x80" "A"}, // unpaired surrogate kept
        {{0x20AC, 0x0000, 0x0041, 0x0000}, "\xE2\x82\xAC"},
        {{0xFEFF, 0x0000}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        dng_string s = S("old");
        s.Set_UTF16(c.units.data());
        EXPECT_EQ(Bytes(s), c.expected);
    }
    dng_string s = S("old");
    s.Set_UTF16(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(DngString, GetUTF16CountsUnitsAndTerminates)
{
    struct Case
    {
        const char* text;
        std::vector<uint16> units; // with the terminator
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", {0x20AC, 0}},
        {"a\xF0\x9F\x98\x80", {0x0061, 0xD83D, 0xDE00, 0}},
        {"\xC3\x28", {0xFFFD, 0}},
        {"", {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        dng_memory_data buffer;
        const uint32 count = S(c.text).Get_UTF16(buffer);
        ASSERT_EQ(count + 1, c.units.size());
        for (uint32 i = 0; i <= count; ++i)
            EXPECT_EQ(buffer.Buffer_uint16()[i], c.units[i]) << i;

        // Back through Set_UTF16 gives the (repaired) text again.
        dng_string back;
        back.Set_UTF16(buffer.Buffer_uint16());
        dng_string repaired;
        repaired.Set_UTF8(c.text);
        EXPECT_EQ(Bytes(back), Bytes(repaired));
    }
}

TEST(DngString, SystemAndJISEncodings)
{
    dng_string s;
    s.Set_SystemEncoding("caf\xE9 \x80");
    EXPECT_EQ(Bytes(s), "caf\xC3\xA9 \xE2\x82\xAC");

    s.Set_SystemEncoding("plain");
    EXPECT_EQ(Bytes(s), "plain");

    dng_memory_data buffer;
    EXPECT_EQ(S("caf\xC3\xA9").Get_SystemEncoding(buffer), 4u);
    EXPECT_EQ(std::string(buffer.Buffer_char()), "caf\xE9");
    EXPECT_EQ(S("ascii").Get_SystemEncoding(buffer), 5u);
    EXPECT_STREQ(buffer.Buffer_char(), "ascii");
    EXPECT_EQ(dng_string().Get_SystemEncoding(buffer), 0u);
    EXPECT_STREQ(buffer.Buffer_char(), "");

    // Valid UTF-8 stays; other 8-bit text is taken as the system encoding.
    s.Set_UTF8_or_System("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Bytes(s), "\xC3\xA9t\xC3\xA9");
    s.Set_UTF8_or_System("\xE9t\xE9");
    EXPECT_EQ(Bytes(s), "\xC3\xA9t\xC3\xA9");

    const char* kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC";
    s.Set_JIS_X0208_1990("\xC6\xFC\xCB\xDC");
    EXPECT_EQ(Bytes(s), kNihongo);
    s.Set_JIS_X0208_1990("\x93\xFA\x96\x7B");
    EXPECT_EQ(Bytes(s), kNihongo);
    s.Set_JIS_X0208_1990("ABC");
    EXPECT_EQ(Bytes(s), "ABC");
    s.Set_JIS_X0208_1990("\xFF\xFF");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(DngString, CompareOrdersForPeople)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool numbers;
        int32 expected;
    };
    const Case cases[] = {
        {"file2", "file10", true, -1},
        {"file2", "file10", false, 1},
        {"", "", false, 0},
        {"", "a", false, -1},
        {"a", "", false, 1},
        {"e\xCC\x81", "\xC3\xA9", false, 0}, // decomposed and composed e-acute
        {"banana", "Cherry", false, -1},
        {"Zebra", "cherry", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << " numbers=" << c.numbers);
        EXPECT_EQ(dng_string::Compare(S(c.a), S(c.b), c.numbers), c.expected);
    }
}

TEST(DngString, MatchingAndSearching)
{
    EXPECT_TRUE(S("TRUE").Matches("True", false));
    EXPECT_FALSE(S("True ").Matches("True", false));
    EXPECT_FALSE(S("TRUE").Matches("True", true));
    EXPECT_TRUE(dng_string::Matches("abc", "ABC", false));
    EXPECT_TRUE(S("IPHONE 16 PRO").StartsWith("iPhone 16 ", false));
    EXPECT_FALSE(S("IPHONE 16 PRO").StartsWith("iPhone 16 ", true));
    EXPECT_TRUE(S("abc").StartsWith(""));
    EXPECT_FALSE(S("ab").EndsWith("xab"));
    EXPECT_TRUE(S("Model.DNG").EndsWith(".dng", false));

    int32 offset = 7;
    EXPECT_TRUE(dng_string().Contains("", true, &offset));
    EXPECT_EQ(offset, 0);
    EXPECT_TRUE(S("abcabc").Contains("CA", false, &offset));
    EXPECT_EQ(offset, 2);
    EXPECT_FALSE(S("abc").Contains("abcd", true, &offset));
    EXPECT_EQ(offset, -1);
    EXPECT_FALSE(S("abc").Contains("C", true, &offset));
}

TEST(DngString, ModificationsProduceTheExpectedBytes)
{
    struct Case
    {
        const char* name;
        const char* input;
        void (*op)(dng_string&);
        const char* expected;
    };
    const Case cases[] = {
        {"truncate_keeps_whole_char", "a\xC3\xA9", [](dng_string& s) { s.Truncate(2); }, "a"},
        {"truncate_zero", "abc", [](dng_string& s) { s.Truncate(0); }, ""},
        {"truncate_all_continuation", "\xE2\x82\xAC", [](dng_string& s) { s.Truncate(2); }, ""},
        {"truncate_short_text", "ab", [](dng_string& s) { s.Truncate(5); }, "ab"},
        {"line_endings_lf", "a\r\nb\rc", [](dng_string& s) { s.SetLineEndings('\n'); },
         "a\nb\nc"},
        {"line_endings_cr", "a\n\rb\nc", [](dng_string& s) { s.SetLineEndings('\r'); },
         "a\rb\rc"},
        {"line_endings_untouched", "a\nb", [](dng_string& s) { s.SetLineEndings('\n'); },
         "a\nb"},
        {"control_chars", "a\tb\nc\x1F\x7F\r", [](dng_string& s) { s.RemoveControlChars(); },
         "ab\nc\x7F\r"},
        {"comma_numbers", "51\xC2\xB0" "30'12.5N",
         [](dng_string& s) { s.NormalizeAsCommaSeparatedNumbers(); }, "51,30,12.5,"},
        {"comma_numbers_keeps_e", "Ne1.5E-3 x",
         [](dng_string& s) { s.NormalizeAsCommaSeparatedNumbers(); }, ",e1.5E-3,"},
        {"trim_leading", "  a b ", [](dng_string& s) { EXPECT_TRUE(s.TrimLeadingBlanks()); },
         "a b "},
        {"trim_trailing_only_spaces", "a\t ",
         [](dng_string& s) { EXPECT_TRUE(s.TrimTrailingBlanks()); }, "a\t"},
        {"trim_nothing", "a", [](dng_string& s) { EXPECT_FALSE(s.TrimTrailingBlanks()); }, "a"},
        {"replace_first", "a-b-c",
         [](dng_string& s) { EXPECT_TRUE(s.Replace("-", "+")); }, "a+b-c"},
        {"replace_case_insensitive", "xABx",
         [](dng_string& s) { EXPECT_TRUE(s.Replace("ab", "", false)); }, "xx"},
        {"replace_empty_old_inserts", "b",
         [](dng_string& s) { EXPECT_TRUE(s.Replace("", "a")); }, "ab"},
        {"replace_missing", "abc",
         [](dng_string& s) { EXPECT_FALSE(s.Replace("z", "y")); }, "abc"},
        {"remove_prefix", "Camera Model",
         [](dng_string& s) { EXPECT_TRUE(s.RemovePrefix("camera ")); }, "Model"},
        {"replace_char", "a/b/c", [](dng_string& s) { s.ReplaceChar('/', ':'); }, "a:b:c"},
        {"upper", "ab\xC3\xA9z", [](dng_string& s) { s.SetUppercase(); }, "AB\xC3\xA9Z"},
        {"lower", "AB\xC3\x89Z", [](dng_string& s) { s.SetLowercase(); }, "ab\xC3\x89z"},
        {"append_to_empty", "", [](dng_string& s) { s.Append("x"); }, "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_string s = S(c.input);
        c.op(s);
        EXPECT_EQ(Bytes(s), c.expected);
        EXPECT_EQ(s.IsEmpty(), *c.expected == 0);
    }
}

TEST(DngString, ReplaceCharWithNulKeepsTheLength)
{
    dng_string s = S("a,b");
    s.ReplaceChar(',', '\0');
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(Bytes(s), std::string("a\0b", 3));
    EXPECT_FALSE(s.IsEmpty());
}

TEST(DngString, IsASCIIStopsAtTheFirstNul)
{
    EXPECT_TRUE(dng_string().IsASCII());
    EXPECT_TRUE(S("plain text").IsASCII());
    EXPECT_FALSE(S("caf\xC3\xA9").IsASCII());
}

TEST(DngLocalString, LocalTextPicksTheBestTranslation)
{
    dng_local_string text(S("Hi"));
    text.AddTranslation(S("de"), S("Hallo"));
    text.AddTranslation(S("x-default"), S("Hi"));
    text.AddTranslation(S("fr-CA"), S("Allo"));
    text.AddTranslation(S("fr"), S("Bonjour"));

    struct Case
    {
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"de-DE", "Hallo"},   // no full match; falls back to the two-byte step
        {"FR-ca", "Allo"},    // whole tag, ignoring case
        {"fr", "Allo"},       // two-byte step takes the first "fr..." entry
        {"d", "Hi"},          // too short for either step
        {"es-ES", "Hi"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(Bytes(text.LocalText(S(c.language))), c.expected);
    }
}

TEST(DngLocalString, EqualityTruncationAndReset)
{
    dng_local_string a(S("Hello"));
    a.AddTranslation(S(std::string(300, 'l').c_str()), S("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(a.Language(0).Length(), 255u);

    dng_local_string b(S("Hello"));
    EXPECT_NE(a, b);
    b.AddTranslation(S(std::string(255, 'l').c_str()), S("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(a, b);

    a.Truncate(3);
    EXPECT_EQ(Bytes(a.DefaultText()), "Hel");
    EXPECT_EQ(Bytes(a.Translation(0)), "Gr");
    EXPECT_EQ(a.Language(0).Length(), 255u);

    a.SetDefaultText(S("x"));
    EXPECT_EQ(a.TranslationCount(), 1u);
    a.Set("y");
    EXPECT_EQ(a.TranslationCount(), 0u);
    a.Clear();
    EXPECT_TRUE(a.DefaultText().IsEmpty());
}

} // namespace
