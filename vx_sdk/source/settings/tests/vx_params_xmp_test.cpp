// The settings reader and writer over XMP, the structured reader and writer,
// and the packet they produce as other tools read it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

const char* const kNS = kXMP_NS_VXS;

class SettingsXMP : public ::testing::Test
{
  protected:
    dng_xmp fXMP{gDefaultDNGMemoryAllocator};
    vx_xmp_params_writer fWriter{fXMP, kNS};
    vx_xmp_params_reader fReader{fXMP, kNS};

    std::string Raw(const char* key)
    {
        dng_string s;
        return fXMP.GetString(kNS, key, s) ? s.Get() : std::string("<absent>");
    }

    void SetList(const char* key, std::initializer_list<const char*> items)
    {
        dng_string_list list;
        for (const char* i : items)
            list.Insert(list.Count(), dng_string(i));
        fXMP.SetStringList(kNS, key, list, false);
    }

    std::vector<std::string> List(const char* key)
    {
        dng_string_list list;
        std::vector<std::string> out;
        if (fXMP.GetStringList(kNS, key, list))
            for (uint32 i = 0; i < list.Count(); ++i)
                out.push_back(list[i].Get());
        return out;
    }
};

TEST_F(SettingsXMP, ScalarForms)
{
    fWriter.Set_int32("A", 5, true);
    fWriter.Set_int32("B", 0, true);
    fWriter.Set_int32("C", -5, true);
    fWriter.Set_real64("D", 1.5, 6, true, false);
    fWriter.Set_real64("E", 2.0, 6, true, false);
    fWriter.Set_real64("F", 0.5, 2, false, true);
    fWriter.Set_uint32("G", 4294967295u);
    fWriter.Set_bool("H", true);
    EXPECT_EQ(Raw("A"), "+5");
    EXPECT_EQ(Raw("B"), "0");
    EXPECT_EQ(Raw("C"), "-5");
    EXPECT_EQ(Raw("D"), "1.5");
    EXPECT_EQ(Raw("E"), "2");
    EXPECT_EQ(Raw("F"), "+0.50");
    EXPECT_EQ(Raw("G"), "4294967295");
    EXPECT_EQ(Raw("H"), "True");

    int32 i = 0;
    EXPECT_TRUE(fReader.Get_int32("A", i));
    EXPECT_EQ(i, 5);
    real64 r = 0;
    EXPECT_TRUE(fReader.Get_real64("F", r));
    EXPECT_EQ(r, 0.5);
    bool b = false;
    EXPECT_TRUE(fReader.GetBoolean("H", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(fReader.Get_int32("Missing", i));

    dng_fingerprint print;
    fWriter.SetFingerprint("P", print);
    EXPECT_FALSE(fXMP.Exists(kNS, "P"));
    print.data[0] = 0xAB;
    fWriter.SetFingerprint("P", print);
    EXPECT_EQ(Raw("P"), "AB000000000000000000000000000000");
}

TEST_F(SettingsXMP, KeyPrefix)
{
    vx_xmp_params_writer w(fXMP, kNS, "Preset/vxs:Parameters/vxs:");
    fXMP.Set(kNS, "Preset/vxs:Name", "x");
    w.Set_int32("Exposure2012", 3, false);
    dng_string s;
    EXPECT_TRUE(fXMP.GetString(kNS, "Preset/vxs:Parameters/vxs:Exposure2012", s));
    EXPECT_STREQ(s.Get(), "3");
}

TEST_F(SettingsXMP, ToneCurveReading)
{
    // 21 valid points: not read at all.
    {
        dng_string_list list;
        for (int i = 0; i < 21; ++i)
        {
            char buf[32];
            std::snprintf(buf, sizeof(buf), "%d, %d", i * 10, i * 10);
            list.Insert(list.Count(), dng_string(buf));
        }
        fXMP.SetStringList(kNS, "Long", list, false);
        vx_tone_curve curve;
        curve.SetEmpty();
        EXPECT_FALSE(fReader.Get_toneCurve("Long", curve));
        EXPECT_TRUE(curve.IsEmpty());
    }
    // A negative value ends the list: only (0, 0) remains, which is invalid.
    {
        SetList("Neg", {"0, 0", "128, -3", "255, 255"});
        vx_tone_curve curve;
        curve.SetEmpty();
        EXPECT_FALSE(fReader.Get_toneCurve("Neg", curve));
    }
    // Into a complete set with one channel missing: the master is stored and
    // the channels become the identity.
    {
        SetList("ToneCurvePV2012", {"0, 10", "255, 245"});
        SetList("ToneCurvePV2012Green", {"0, 0", "128, 140", "255, 255"});
        SetList("ToneCurvePV2012Blue", {"0, 0", "128, 120", "255, 255"});
        vx_tone_curve curve;
        curve.SetDefault();
        curve.fList[1].fPoints[1].fOutput = 200;
        EXPECT_TRUE(fReader.Get_toneCurve("ToneCurvePV2012", curve));
        EXPECT_EQ(curve.fList[0].fPoints[0].fOutput, 10);
        for (uint32 c = 1; c < 4; ++c)
            EXPECT_TRUE(curve.fList[c].IsDefault()) << c;
    }
    // Into a cleared set with only the blue curve present.
    {
        SetList("ToneCurveBlue", {"0, 5", "255, 250"});
        vx_tone_curve curve;
        curve.SetEmpty();
        EXPECT_TRUE(fReader.Get_toneCurve("ToneCurve", curve));
        EXPECT_EQ(curve.fList[3].fCount, 2u);
        EXPECT_EQ(curve.fList[0].fCount, 0u);
        EXPECT_EQ(curve.fList[1].fCount, 0u);
    }
}

TEST_F(SettingsXMP, ToneCurveWriting)
{
    vx_tone_curve curve;
    curve.SetDefault();
    curve.fList[0].SetEmpty();
    curve.fList[0].Add(0, 0);
    curve.fList[0].Add(64, 50);
    curve.fList[0].Add(255, 255);
    curve.fList[2].SetEmpty(); // not valid: neither written nor removed
    SetList("ToneCurvePV2012Green", {"keep"});
    fWriter.Set_curve("ToneCurvePV2012", curve, "ToneCurveName2012", "Custom");
    EXPECT_EQ(Raw("ToneCurveName2012"), "Custom");
    EXPECT_EQ(List("ToneCurvePV2012"), (std::vector<std::string>{"0, 0", "64, 50", "255, 255"}));
    EXPECT_EQ(List("ToneCurvePV2012Red"), (std::vector<std::string>{"0, 0", "255, 255"}));
    EXPECT_EQ(List("ToneCurvePV2012Green"), (std::vector<std::string>{"keep"}));

    vx_tone_curve back;
    back.SetEmpty();
    EXPECT_TRUE(fReader.Get_toneCurve("ToneCurvePV2012", back));
    EXPECT_EQ(back.fList[0], curve.fList[0]);
    EXPECT_EQ(back.fList[1], curve.fList[1]);
}

TEST_F(SettingsXMP, PointColours)
{
    vx_point_color_list empty;
    empty.fPresent = 1;
    fWriter.Set_point_colors("PointColors", empty);
    fWriter.Set_color_variance("ColorVariance", empty);
    const std::vector<std::string> items = List("PointColors");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::count(items[0].begin(), items[0].end(), ','), 18);
    EXPECT_EQ(items[0].substr(0, 11), "-1.000000, ");
    EXPECT_EQ(List("ColorVariance"), (std::vector<std::string>{"-50.000000"}));

    vx_point_color_list back;
    back.fLowerLimit = -0.25f;
    EXPECT_TRUE(fReader.Get_pointColors("PointColors", back));
    EXPECT_EQ(back.fPresent, 1);
    EXPECT_EQ(back.Count(), 0u);
    std::vector<real32> variance;
    EXPECT_TRUE(fReader.Get_colorVariance("ColorVariance", variance));
    EXPECT_EQ(variance, std::vector<real32>{-50.0f});

    // A list that is not present leaves no property.
    vx_point_color_list absent;
    fWriter.Set_point_colors("Absent", absent);
    EXPECT_FALSE(fXMP.Exists(kNS, "Absent"));

    // Entries round-trip (the variance travels separately); an item with 18
    // numbers ends the reading.
    vx_point_color_entry e;
    e.fSrcHue = 2.0f;
    e.fSrcSat = 0.5f;
    e.fSrcLum = 0.2f;
    e.fHueShift = 0.25f;
    e.fVariance = 0.5f;
    e.fRangeAmount = 0.5f;
    e.fHueRange = {0.0f, 0.25f, 0.75f, 1.0f};
    e.fSatRange = {0.0f, 0.25f, 0.75f, 1.0f};
    e.fLumRange = {0.0f, 0.25f, 0.75f, 1.0f};
    vx_point_color_list list;
    list.Add(e);
    list.Add(e);
    fWriter.Set_point_colors("PC", list);
    std::vector<std::string> two = List("PC");
    ASSERT_EQ(two.size(), 2u);
    std::string cut = two[1].substr(0, two[1].rfind(','));
    SetList("PC", {two[0].c_str(), cut.c_str(), two[0].c_str()});
    vx_point_color_list read;
    EXPECT_TRUE(fReader.Get_pointColors("PC", read));
    ASSERT_EQ(read.Count(), 1u);
    vx_point_color_entry expected = e;
    expected.fVariance = 0.0f;
    EXPECT_TRUE(vx_point_color_list::EntriesEqual(read.fEntries[0], expected));

    // Invalid entries are skipped, valid ones kept.
    vx_point_color_entry bad = e;
    bad.fSrcHue = 7.0f;
    vx_point_color_list mixed;
    mixed.fPresent = 1;
    mixed.fEntries = {bad, e};
    fWriter.Set_point_colors("Mixed", mixed);
    vx_point_color_list mixedBack;
    EXPECT_TRUE(fReader.Get_pointColors("Mixed", mixedBack));
    EXPECT_EQ(mixedBack.Count(), 1u);

    // Only invalid entries in two items: nothing is read.
    mixed.fEntries = {bad, bad};
    fWriter.Set_point_colors("Bad", mixed);
    vx_point_color_list untouched;
    EXPECT_FALSE(fReader.Get_pointColors("Bad", untouched));
    EXPECT_EQ(untouched.fPresent, 0);
}

TEST_F(SettingsXMP, PiecewiseCurves)
{
    vx_piecewise_function f;
    f.Add(0.0, 0.0);
    fWriter.Set_piecewise("PW", f);
    EXPECT_FALSE(fXMP.Exists(kNS, "PW"));
    f.Add(1.0, 0.5);
    fWriter.Set_piecewise("PW", f);
    EXPECT_EQ(List("PW"), (std::vector<std::string>{"0.000000, 0.000000", "1.000000, 0.500000"}));
    dng_piecewise_linear back;
    EXPECT_TRUE(fReader.Get_piecewiseCurve("PW", back));
    EXPECT_EQ(back.Y, (std::vector<real64>{0.0, 0.5}));

    SetList("One", {"0.5, 0.5"});
    EXPECT_FALSE(fReader.Get_piecewiseCurve("One", back));
}

TEST_F(SettingsXMP, LaterBlocksAbsentAndPresent)
{
    vx_redeye_params redeye;
    vx_lens_blur_params blur;
    vx_ai_look_params ai;
    vx_local_correction_list corrections;
    vx_retouch_params retouch;
    vx_filter_list filters;
    vx_depth_map_info depth;
    EXPECT_FALSE(fReader.Get_redEyeInfo("RedEyeInfo", redeye));
    EXPECT_FALSE(fReader.Get_lensBlur("LensBlur", blur));
    EXPECT_FALSE(fReader.Get_aiLook("AILook", ai));
    EXPECT_FALSE(fReader.Get_localCorrection("MaskGroupBasedCorrections", corrections));
    EXPECT_FALSE(fReader.Get_retouchInfo("RetouchInfo", retouch));
    EXPECT_FALSE(fReader.ReadFilters("FilterList", filters));
    EXPECT_FALSE(fReader.Get_depthMapInfo("DepthMapInfo", depth));
    EXPECT_FALSE(fReader.HasFilters("FilterList"));

    // Writing the absent blocks leaves nothing behind.
    fXMP.Set(kNS, "RedEyeInfo", "stale");
    fWriter.Set_redeye("RedEyeInfo", redeye);
    fWriter.Set_retouchCurrent("RetouchAreas", retouch);
    fWriter.Set_localCorrection("MaskGroupBasedCorrections", corrections);
    fWriter.Set_aiLook("AILook", ai);
    fWriter.Set_depthMapInfo("DepthMapInfo", depth);
    fWriter.Set_lensBlur("LensBlur", blur);
    EXPECT_FALSE(fXMP.HasNameSpace(kNS));

    // Content for them cannot be read yet, and says so.
    SetList("RedEyeInfo", {"1, 2, 3"});
    try
    {
        fReader.Get_redEyeInfo("RedEyeInfo", redeye);
        FAIL();
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_not_yet_implemented);
        EXPECT_NE(std::string(e.what()).find("red-eye"), std::string::npos);
    }
}

TEST_F(SettingsXMP, StructuredWriterAndReader)
{
    {
        vx_xmp_structured_writer w(fXMP, kNS, "Look");
        w.WriteReal("A", 2, true, true, 0.5);
        w.WriteReal("B", 2, true, true, -1.25);
        w.WriteReal("C", 2, false, true, 0.5);
        w.WriteInteger("D", 0, true);
        w.WriteInteger("E", 3, true);
        w.WriteUnsigned("F", 4294967295u);
        w.WriteBoolean("G", false);
        w.WriteReference("CorrectionReferenceX", 0.5);
        w.WriteIdentifier("CorrectionID", dng_string("id"));
        std::unique_ptr<vx_structured_pop> params(w.BeginStruct("Parameters"));
        w.WriteText("Name", "inner");
        params.reset();
        std::unique_ptr<vx_structured_pop> array(w.BeginArray("Spots"));
        for (uint32 i = 1; i <= 2; ++i)
        {
            std::unique_ptr<vx_structured_pop> item(w.BeginArrayItem(i));
            w.WriteInteger("SpotType", (int32)i, false);
        }
        array.reset();
        EXPECT_EQ(w.fPathStack.size(), 1u);
    }
    dng_string s;
    const std::pair<const char*, const char*> fields[] = {
        {"A", "+0.5"}, {"B", "-1.25"},      {"C", "+0.50"}, {"D", "0"},
        {"E", "+3"},   {"F", "4294967295"}, {"G", "false"}};
    for (const auto& f : fields)
    {
        ASSERT_TRUE(fXMP.GetStructField(kNS, "Look", kNS, f.first, s)) << f.first;
        EXPECT_STREQ(s.Get(), f.second) << f.first;
    }
    EXPECT_FALSE(fXMP.GetStructField(kNS, "Look", kNS, "CorrectionReferenceX", s));
    EXPECT_FALSE(fXMP.GetStructField(kNS, "Look", kNS, "CorrectionID", s));
    EXPECT_TRUE(fXMP.GetString(kNS, "Look/vxs:Parameters/vxs:Name", s));
    EXPECT_TRUE(fXMP.GetString(kNS, "Look/vxs:Spots[2]/vxs:SpotType", s));
    EXPECT_STREQ(s.Get(), "2");

    fXMP.SetStructField(kNS, "Look", kNS, "T1", "TRUE");
    fXMP.SetStructField(kNS, "Look", kNS, "T2", "trueish");
    fXMP.SetStructField(kNS, "Look", kNS, "R", "1.5mm");
    vx_xmp_structured_reader r(fXMP, kNS, "Look");
    bool b = false;
    EXPECT_TRUE(r.ReadBoolean("T1", b));
    EXPECT_TRUE(b);
    b = false;
    EXPECT_FALSE(r.ReadBoolean("T2", b));
    EXPECT_FALSE(r.ReadBoolean("Missing", b));
    real64 x = 0;
    EXPECT_TRUE(r.ReadReal("R", x));
    EXPECT_EQ(x, 1.5);
    uint32 u = 0;
    EXPECT_TRUE(r.ReadUnsigned("F", u));
    EXPECT_EQ(u, 4294967295u);

    vx_structured_pop_holder pop;
    EXPECT_TRUE(r.BeginStruct("Nowhere", pop));
    int32 i = 0;
    EXPECT_FALSE(r.ReadInteger("X", i));
    pop.reset();
    EXPECT_TRUE(r.BeginArray("Spots", pop));
    ASSERT_EQ(r.CountArrayItems(), 2u);
    vx_structured_pop_holder item;
    EXPECT_TRUE(r.BeginArrayItem(1, item));
    EXPECT_TRUE(r.ReadInteger("SpotType", i));
    EXPECT_EQ(i, 1);
    item.reset();
    pop.reset();
    EXPECT_TRUE(r.BeginStruct("A", pop)); // a simple property, not an array
    EXPECT_EQ(r.CountArrayItems(), 0u);
}

// ---------------------------------------------------------------------------
// The packet as other tools read it.

bool HaveTool(const char* probe)
{
    return std::system(probe) == 0;
}

// Runs a program with fixed arguments (no shell) and returns its standard
// output, or nothing when it failed.
bool RunTool(std::vector<std::string> args, std::string& out)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    out.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof(buf))) > 0)
        out.append(buf, (size_t)n);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RequireTool(const char* name, const char* probe)
{
    if (HaveTool(probe))
        return true;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true")
        ADD_FAILURE() << name << " is required when CI=true";
    return false;
}

TEST_F(SettingsXMP, PacketReadByOtherTools)
{
    const bool xmllint = RequireTool("xmllint", "xmllint --version >/dev/null 2>&1");
    const bool exiftool = RequireTool("exiftool", "exiftool -ver >/dev/null 2>&1");
    if (!xmllint && !exiftool)
        GTEST_SKIP() << "neither xmllint nor exiftool installed";

    vx_adjust_params r(1);
    r.fValues[7] = 50;
    r.fValues[9] = -35;
    SetWhiteBalanceMode(r.fWhiteBalance, kWB_Custom, dng_xy_point());
    SetIncrementalTempTint(r.fWhiteBalance, 0, 0);
    vx_white_balance wb;
    SetWhiteBalanceFromTempTint(wb, 5500, -7, false, nullptr, kWB_Custom);

    vx_params::WriteProcessVersion(r.fProcessVersion, fWriter);
    fWriter.Set_real64("Exposure2012", r.fValues[7] / 100.0, 2, false, true);
    fWriter.Set_int32("Highlights2012", r.fValues[9], true);
    fWriter.Set_int32("Shadows2012", 12, true);
    WriteWhiteBalanceKeys(wb, fWriter, false, 0);
    fWriter.Set_curve("ToneCurve", *r.fToneCurve[0], "ToneCurveName", "Medium Contrast");
    vx_point_color_entry e;
    e.fSrcHue = 1.5f;
    e.fSrcSat = 0.5f;
    e.fSrcLum = 0.25f;
    e.fHueShift = 0.125f;
    e.fSatShift = 0.375f;
    e.fLumShift = -0.5f;
    e.fVariance = -0.25f;
    e.fRangeAmount = 0.875f;
    e.fHueRange = {0.0f, 0.25f, 0.75f, 1.0f};
    e.fSatRange = {0.125f, 0.25f, 0.5f, 0.625f};
    e.fLumRange = {0.0f, 0.5f, 0.625f, 0.75f};
    vx_point_color_list pc;
    pc.Add(e);
    fWriter.Set_point_colors("PointColors", pc);
    fWriter.Set_color_variance("ColorVariance", pc);

    std::unique_ptr<dng_memory_block> block(fXMP.Serialize(false, 0, 0, false, false));
    ASSERT_TRUE(block);
    const std::string packet(block->Buffer_char(), block->LogicalSize());
    const size_t begin = packet.find("<rdf:RDF");
    const size_t end = packet.find("</rdf:RDF>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string rdf = packet.substr(begin, end + 10 - begin);

    char path[] = "/tmp/vv_settings_xmp_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string file = std::string(path) + ".xmp";
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << rdf << "\n";
    }
    std::string out;
    if (xmllint)
    {
        EXPECT_TRUE(RunTool({"xmllint", "--noout", file}, out)) << rdf;
        std::ofstream whole(std::string(path) + ".full.xml");
        whole << packet;
        whole.close();
        EXPECT_TRUE(RunTool({"xmllint", "--noout", std::string(path) + ".full.xml"}, out))
            << packet;
        unlink((std::string(path) + ".full.xml").c_str());
    }
    if (exiftool)
    {
        ASSERT_TRUE(RunTool({"exiftool", "-n", "-s", "-G1", "-sep", "|", file}, out));
        std::map<std::string, std::string> tags;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("[XMP-vxs]", 0) != 0)
                continue;
            const size_t colon = line.find(" : ");
            std::string key = line.substr(9, colon - 9);
            key.erase(0, key.find_first_not_of(' '));
            key.erase(key.find_last_not_of(' ') + 1);
            tags[key] = line.substr(colon + 3);
        }
        EXPECT_EQ(tags["ProcessVersion"], "15.4");
        EXPECT_EQ(tags["Exposure2012"], "+0.50");
        EXPECT_EQ(tags["Highlights2012"], "-35");
        EXPECT_EQ(tags["Shadows2012"], "+12");
        EXPECT_EQ(tags["WhiteBalance"], "Custom");
        EXPECT_EQ(tags["Temperature"], "5500");
        EXPECT_EQ(tags["Tint"], "-7");
        EXPECT_EQ(tags["ToneCurveName"], "Medium Contrast");
        EXPECT_EQ(tags["ToneCurve"], "0, 0|32, 22|64, 56|128, 128|192, 196|255, 255");
        EXPECT_EQ(tags["ToneCurveRed"], "0, 0|255, 255");
        EXPECT_EQ(tags["PointColors"],
                  "1.500000, 0.500000, 0.250000, 0.125000, 0.375000, -0.500000, 0.875000, "
                  "0.000000, 0.250000, 0.750000, 1.000000, 0.125000, 0.250000, 0.500000, 0.625000, "
                  "0.000000, 0.500000, 0.625000, 0.750000");
        EXPECT_EQ(tags["ColorVariance"], "-0.250000");
    }
    unlink(file.c_str());
    unlink(path);
}

} // namespace
