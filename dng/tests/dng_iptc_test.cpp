#include "dng/dng_iptc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dng/dng_memory.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace
{

using Bytes = std::vector<uint8>;

Bytes DataSet(uint8 record, uint8 dataSet, const std::string& data)
{
    Bytes b = {0x1C, record, dataSet, uint8(data.size() >> 8), uint8(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

void Parse(dng_iptc& iptc, const Bytes& block)
{
    iptc.Parse(block.data(), uint32(block.size()), 0);
}

Bytes Spool(const dng_iptc& iptc, bool pad)
{
    std::unique_ptr<dng_memory_block> block(iptc.Spool(gDefaultDNGMemoryAllocator, pad));
    const uint8* p = block->Buffer_uint8();
    return Bytes(p, p + block->LogicalSize());
}

std::string Str(const dng_string& s) { return s.Get(); }

const std::string kUTF8Designation = "\x1B\x25\x47";
const std::string kEAcuteUTF8 = "\xC3\xA9";

TEST(IptcRoundTrip, SpoolThenParseGivesTheSameFields)
{
    dng_iptc source;
    source.fTitle.Set("Harbour");
    source.fUrgency = 3;
    source.fCategory.Set("NEW");
    source.fSupplementalCategories.Insert(0, dng_string("Boats"));
    source.fKeywords.Insert(0, dng_string("sea"));
    source.fKeywords.Insert(1, dng_string(("caf" + kEAcuteUTF8).c_str()));
    source.fInstructions.Set("None");
    source.fDateTimeCreated.SetDateTime(dng_date_time(2024, 7, 8, 9, 10, 11));
    source.fDateTimeCreated.SetZone(120);
    source.fDigitalCreationDateTime.SetDate(2023, 1, 2);
    source.fAuthors.Insert(0, dng_string("A. Person"));
    source.fAuthorsPosition.Set("Staff");
    source.fCity.Set("Porto");
    source.fState.Set("Norte");
    source.fCountry.Set("Portugal");
    source.fCountryCode.Set("PRT");
    source.fLocation.Set("Ribeira");
    source.fTransmissionReference.Set("T-1");
    source.fHeadline.Set("Boats at dusk");
    source.fCredit.Set("Agency");
    source.fSource.Set("Wire");
    source.fCopyrightNotice.Set("(c) 2024");
    source.fDescription.Set("Line one\nLine two");
    source.fCaptionWriter.Set("ED");

    const Bytes block = Spool(source, true);
    EXPECT_EQ(block.size() % 4, 0u);

    dng_iptc copy;
    Parse(copy, block);
    EXPECT_EQ(Str(copy.fTitle), "Harbour");
    EXPECT_EQ(copy.fUrgency, 3);
    EXPECT_EQ(Str(copy.fCategory), "NEW");
    ASSERT_EQ(copy.fSupplementalCategories.Count(), 1u);
    ASSERT_EQ(copy.fKeywords.Count(), 2u);
    EXPECT_EQ(Str(copy.fKeywords[1]), "caf" + kEAcuteUTF8);
    EXPECT_EQ(Str(copy.fInstructions), "None");
    EXPECT_EQ(copy.fDateTimeCreated.DateTime(), dng_date_time(2024, 7, 8, 9, 10, 11));
    EXPECT_EQ(copy.fDateTimeCreated.TimeZone(), 120);
    EXPECT_TRUE(copy.fDigitalCreationDateTime.IsDateOnly());
    EXPECT_EQ(copy.fDigitalCreationDateTime.DateTime().fDay, 2u);
    ASSERT_EQ(copy.fAuthors.Count(), 1u);
    EXPECT_EQ(Str(copy.fAuthors[0]), "A. Person");
    const std::pair<const dng_string*, const dng_string*> texts[] = {
        {&source.fAuthorsPosition, &copy.fAuthorsPosition},
        {&source.fCity, &copy.fCity},
        {&source.fState, &copy.fState},
        {&source.fCountry, &copy.fCountry},
        {&source.fCountryCode, &copy.fCountryCode},
        {&source.fLocation, &copy.fLocation},
        {&source.fTransmissionReference, &copy.fTransmissionReference},
        {&source.fHeadline, &copy.fHeadline},
        {&source.fCredit, &copy.fCredit},
        {&source.fSource, &copy.fSource},
        {&source.fCopyrightNotice, &copy.fCopyrightNotice},
        {&source.fDescription, &copy.fDescription},
        {&source.fCaptionWriter, &copy.fCaptionWriter},
    };
    for (const auto& [expected, actual] : texts)
        EXPECT_EQ(Str(*actual), Str(*expected));

    // The same block again: nothing is lost or doubled by a second trip.
    EXPECT_EQ(Spool(copy, true), block);
}

TEST(IptcSpool, LayoutLimitsAndPadding)
{
    dng_iptc iptc;
    iptc.fTitle.Set(std::string(70, 'T').c_str());
    const Bytes block = Spool(iptc, false);
    const Bytes expected = Cat({DataSet(1, 90, kUTF8Designation),
                                DataSet(2, 0, std::string("\x00\x04", 2)),
                                DataSet(2, 5, std::string(64, 'T'))});
    EXPECT_EQ(block, expected);

    dng_iptc shortTitle;
    shortTitle.fTitle.Set("ten chars!"); // 8 + 7 + 5 + 10 = 30 bytes
    const Bytes padded = Spool(shortTitle, true);
    ASSERT_EQ(padded.size(), 32u);
    EXPECT_EQ(padded[30], 0);
    EXPECT_EQ(padded[31], 0);
    EXPECT_EQ(Spool(shortTitle, false).size(), 30u);

    // Cutting never splits a character: 63 ASCII bytes + a 2-byte letter.
    dng_iptc split;
    split.fTitle.Set((std::string(63, 'a') + kEAcuteUTF8).c_str());
    const Bytes cut = Spool(split, false);
    EXPECT_EQ(cut.size(), 8u + 7u + 5u + 63u);

    // Line breaks go out as carriage returns; a date-only value has no time.
    dng_iptc lines;
    lines.fDescription.Set("a\nb");
    lines.fDateTimeCreated.SetDate(2024, 2, 29);
    const Bytes withLines = Spool(lines, false);
    const Bytes expectedLines = Cat({DataSet(1, 90, kUTF8Designation),
                                     DataSet(2, 0, std::string("\x00\x04", 2)),
                                     DataSet(2, 55, "20240229"), DataSet(2, 120, "a\rb")});
    EXPECT_EQ(withLines, expectedLines);
}

TEST(IptcParse, DataSetRules)
{
    dng_iptc iptc;
    Parse(iptc, Cat({DataSet(2, 5, "first"), DataSet(2, 5, "second"), DataSet(2, 25, "one"),
                     DataSet(2, 25, ""), DataSet(2, 25, "two"), DataSet(2, 10, "5"),
                     DataSet(2, 120, "a\r\nb\rc\x01 "), DataSet(3, 5, "other record"),
                     DataSet(2, 55, "20200101"), DataSet(2, 60, "1230")}));
    EXPECT_EQ(Str(iptc.fTitle), "second");
    ASSERT_EQ(iptc.fKeywords.Count(), 2u);
    EXPECT_EQ(Str(iptc.fKeywords[1]), "two");
    EXPECT_EQ(iptc.fUrgency, 5);
    EXPECT_EQ(Str(iptc.fDescription), "a\nb\nc");
    EXPECT_EQ(iptc.fDateTimeCreated.DateTime(), dng_date_time(2020, 1, 1, 12, 30, 0));
    EXPECT_FALSE(iptc.IsEmpty());

    struct Ignored
    {
        const char* name;
        Bytes block;
    };
    const Ignored ignored[] = {
        {"urgency of two characters", DataSet(2, 10, "12")},
        {"urgency letter", DataSet(2, 10, "A")},
        {"date of 7 characters", DataSet(2, 55, "2020011")},
        {"time of 3 characters", DataSet(2, 60, "123")},
        {"not a dataset marker", Cat({{0x1D}, DataSet(2, 5, "title")})},
        {"dataset after a bad marker", Cat({DataSet(2, 0, "\x04"), {0x00}, DataSet(2, 5, "x")})},
        {"too short for a header", {0x1C, 2, 5, 0}},
        {"record 1 running past the end", {0x1C, 1, 20, 0xFF, 0xFF, 'x'}},
    };
    for (const Ignored& c : ignored)
    {
        SCOPED_TRACE(c.name);
        dng_iptc fresh;
        Parse(fresh, c.block);
        EXPECT_TRUE(fresh.IsEmpty());
    }
}

TEST(IptcParse, DataSetRunningPastTheBlockThrows)
{
    // Only the block is visible to the parser, even when more memory
    // follows it.
    Bytes buffer = Cat({DataSet(2, 5, "ok"), {0x1C, 2, 120, 0x00, 0x08, 'a', 'b'},
                        Bytes(16, 'z')});
    dng_iptc iptc;
    ExpectDngError([&] { iptc.Parse(buffer.data(), uint32(buffer.size() - 16), 0); },
                   dng_error_end_of_file, "dng_stream::Get");
}

TEST(IptcParse, CharacterSetChoice)
{
    const std::string acute = "caf" + kEAcuteUTF8;

    dng_iptc plain;
    Parse(plain, DataSet(2, 5, acute));
    EXPECT_EQ(Str(plain.fTitle), acute);

    // One dataset that is not UTF-8 makes every text legacy-encoded.
    dng_iptc mixed;
    Parse(mixed, Cat({DataSet(2, 5, acute), DataSet(2, 120, "caf\xE9")}));
    EXPECT_NE(Str(mixed.fTitle), acute);
    EXPECT_FALSE(mixed.fTitle.IsEmpty());

    // A coded character set other than ESC % G forces legacy text too.
    dng_iptc declared;
    Parse(declared, Cat({DataSet(1, 90, "\x1B\x2E\x41"), DataSet(2, 5, acute)}));
    EXPECT_NE(Str(declared.fTitle), acute);

    // ESC % G keeps UTF-8 even when another dataset is malformed.
    dng_iptc forced;
    Parse(forced, Cat({DataSet(1, 90, kUTF8Designation), DataSet(2, 5, acute),
                       DataSet(2, 120, "caf\xE9")}));
    EXPECT_EQ(Str(forced.fTitle), acute);
}

} // namespace
