// Depth-map info: equality, copy on write in the record, its settings keys
// and structure, cache-request bytes and digests.

#include <gtest/gtest.h>

#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_rect.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

const char* const kNS = kXMP_NS_VXS;

std::unique_ptr<dng_image> SmallImage(uint16 value)
{
    auto image =
        std::make_unique<dng_simple_image>(dng_rect(4, 4), 1, ttShort, gDefaultDNGMemoryAllocator);
    image->SetConstant(value, dng_rect(4, 4));
    return image;
}

dng_fingerprint Digest(uint8 b)
{
    dng_fingerprint f;
    f.data[0] = b;
    f.data[15] = 1;
    return f;
}

TEST(DepthMapInfo, EqualityAndTables)
{
    vx_depth_map_info a(1), b(1);
    EXPECT_EQ(a, b);
    b.fTables[0].fRememberedDigest = Digest(9);
    EXPECT_EQ(a, b); // remembered digests do not count
    EXPECT_TRUE(b.HasRememberedDigest(0));

    b.SetTableImage(vx_depth_map_info::kRawDepth, SmallImage(100), Digest(1), 3);
    EXPECT_NE(a, b);
    EXPECT_FALSE(b.HasRememberedDigest(0));
    EXPECT_TRUE(b.fTables[0].IsPresent());
    EXPECT_NE(b.TableImagePointer(0), nullptr);
    b.SetTableImage(vx_depth_map_info::kRawDepth, SmallImage(100), Digest(1), 2);
    EXPECT_EQ(b.fTables[0].fVersion, 3u); // the larger version stays

    vx_depth_map_info c = b; // tables share their images
    EXPECT_EQ(c, b);
    EXPECT_EQ(c.TableImagePointer(0), b.TableImagePointer(0));

    b.SetTableImage(vx_depth_map_info::kRawDepth, nullptr, Digest(1), 7);
    EXPECT_FALSE(b.fTables[0].fTable.IsValid());
    EXPECT_TRUE(b.fTables[0].fInputDigest.IsNull());
    EXPECT_EQ(b.fTables[0].fVersion, 0u);

    vx_big_table_digest_set set;
    c.fTables[2].fRememberedDigest = Digest(5);
    c.CollectDigests(set);
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_TRUE(set.Contains(c.fTables[0].fTable.Fingerprint()));
    EXPECT_TRUE(set.Contains(Digest(5)));

    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    c.AddToCacheRequest(stream);
    EXPECT_EQ(stream.Length(), 4u + 16u + 16u + 4u);
}

TEST(DepthMapInfo, RecordAccessors)
{
    vx_adjust_params r(1);
    const auto shared = r.fDepthMapInfo;
    r.SetDepthMapSourceKind(0);
    EXPECT_EQ(r.fDepthMapInfo, shared);
    r.SetDepthMapSourceKind(2);
    r.NewDepthMapInfo(true);
    EXPECT_EQ(r.DepthMapSourceKind(), 2u);
    r.NewDepthMapInfo(false);
    EXPECT_EQ(r.DepthMapSourceKind(), 0u);

    r.fLensBlur.fActive = true;
    EXPECT_TRUE(r.LensBlurActive(false));
    EXPECT_FALSE(r.LensBlurActive(true));
    EXPECT_FALSE(r.DepthFocusReady());
    EXPECT_TRUE(r.UsesDepth());
    EXPECT_FALSE(r.HasUsableDepthMap());

    vx_adjust_params target(1);
    target.CopyLensBlur(r, true, false);
    EXPECT_TRUE(target.fLensBlur.fActive);
    EXPECT_EQ(target.fDepthMapInfo, r.fDepthMapInfo);

    r.ClearLensBlur();
    EXPECT_FALSE(r.fLensBlur.fGiven);
    EXPECT_FALSE(r.fCorrections[1].fPresent);
    r.SetDepthMapSourceKind(1);
    r.ResetDepthMapInfo();
    EXPECT_EQ(r.DepthMapSourceKind(), 0u);
    EXPECT_TRUE(r.fCorrections[1].fPresent);

    r.fDepthMapInfo.reset();
    EXPECT_THROW(r.DepthMapInfo(), dng_exception);
}

class DepthXMP : public ::testing::Test
{
  protected:
    dng_xmp fXMP{gDefaultDNGMemoryAllocator};
    vx_xmp_params_writer fWriter{fXMP, kNS};
    vx_xmp_params_reader fReader{fXMP, kNS};
};

TEST_F(DepthXMP, FlatKeys)
{
    fXMP.Set(kNS, "DepthSource", "3");
    vx_depth_map_info info(2);
    EXPECT_FALSE(info.ReadFromSettings(fReader));
    EXPECT_EQ(info.fKind, 2u);

    // A table named by a digest that no storage holds: missing, remembered,
    // and not written again.
    fXMP.Set(kNS, "DepthSource", "1");
    fXMP.SetFingerprint(kNS, "BaseRawDepthTable", Digest(7));
    fXMP.SetFingerprint(kNS, "BaseRawDepthInputDigest", Digest(8));
    vx_depth_map_info read;
    EXPECT_TRUE(read.ReadFromSettings(fReader));
    EXPECT_EQ(read.fKind, 1u);
    EXPECT_TRUE(read.fTables[0].fTable.IsMissing());
    EXPECT_EQ(read.fTables[0].fRememberedDigest, Digest(7));
    EXPECT_FALSE(read.fTables[0].IsPresent());

    dng_xmp out(gDefaultDNGMemoryAllocator);
    vx_xmp_params_writer writer(out, kNS);
    EXPECT_TRUE(read.WriteToSettings(writer));
    EXPECT_TRUE(out.Exists(kNS, "DepthSource"));
    EXPECT_FALSE(out.Exists(kNS, "BaseRawDepthTable"));

    vx_depth_map_info none;
    EXPECT_FALSE(none.WriteToSettings(writer));
}

TEST_F(DepthXMP, StructureWithATable)
{
    vx_depth_map_info info(1);
    info.SetTableImage(vx_depth_map_info::kHighlightGuide, SmallImage(7), Digest(3), 2);
    fWriter.Set_depthMapInfo("DepthMapInfo", info);
    dng_string s;
    ASSERT_TRUE(fXMP.GetString(kNS, "DepthMapInfo/vxs:DepthSource", s));
    EXPECT_STREQ(s.Get(), "1");
    ASSERT_TRUE(fXMP.GetString(kNS, "DepthMapInfo/vxs:BaseHighlightGuideTable", s));
    const dng_fingerprint print = dng_xmp::DecodeFingerprint(s);
    EXPECT_EQ(print, info.fTables[2].fTable.Fingerprint());
    dng_string tableName("Table_");
    tableName.Append(dng_xmp::EncodeFingerprint(print).Get());
    EXPECT_TRUE(fXMP.Exists(kNS, tableName.Get()));
    EXPECT_FALSE(fXMP.Exists(kNS, "DepthMapInfo/vxs:BaseRawDepthTable"));

    // Kind 0 removes the structure.
    fWriter.Set_depthMapInfo("DepthMapInfo", vx_depth_map_info(0));
    EXPECT_FALSE(fXMP.Exists(kNS, "DepthMapInfo"));
}

TEST_F(DepthXMP, StructureKindOnly)
{
    fXMP.SetStructField(kNS, "DepthMapInfo", kNS, "DepthSource", "2");
    vx_depth_map_info info;
    EXPECT_FALSE(fReader.Get_depthMapInfo("DepthMapInfo", info)); // no table present
    EXPECT_EQ(info.fKind, 2u);
    fXMP.SetStructField(kNS, "DepthMapInfo", kNS, "DepthSource", "9");
    vx_depth_map_info keep(1);
    EXPECT_FALSE(fReader.Get_depthMapInfo("DepthMapInfo", keep));
    EXPECT_EQ(keep.fKind, 1u);
}

} // namespace

TEST(DepthMapInfo, SetTableImageFromCopiesTheSource)
{
    const std::unique_ptr<dng_image> source = SmallImage(300);
    vx_depth_map_info a(1), b(1);
    a.SetTableImageFrom(vx_depth_map_info::kHighlightGuide, *source, Digest(2), 4);
    b.SetTableImage(vx_depth_map_info::kHighlightGuide, SmallImage(300), Digest(2), 4);
    EXPECT_EQ(a, b);
    ASSERT_NE(a.TableImagePointer(2), nullptr);
    EXPECT_NE(a.TableImagePointer(2), source.get());
    EXPECT_EQ(a.fTables[2].fVersion, 4u);
    EXPECT_EQ(a.fTables[2].fInputDigest, Digest(2));
}
