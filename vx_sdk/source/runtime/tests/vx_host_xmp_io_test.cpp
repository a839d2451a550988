#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_info.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_shared.h"
#include "dng/dng_xmp.h"
#include "dng/dng_xmp_sdk.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace fs = std::filesystem;

namespace
{

constexpr const char* kOwner = "SidecarForExtension";

// A negative as the DNG layer makes it, with nothing read into it: the host
// queries under test only pass it on or read its empty records.
dng_negative& PlainNegative()
{
    static dng_host host;
    static std::unique_ptr<dng_negative> negative(host.MakeNegative());
    return *negative;
}

dng_error_code CodeOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return dng_error_none;
}

// A sidecar naming its owner in element form, which the quick text search
// does not recognise, so ownership comes from parsing.
std::string ElementFormSidecar(const char* owner)
{
    std::string text = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                       "<rdf:Description rdf:about=\"\" xmlns:tessary=\"";
    text += kXMP_NS_Tessary;
    text += "\">";
    if (owner)
        text +=
            std::string("<tessary:SidecarForExtension>") + owner + "</tessary:SidecarForExtension>";
    text += "<tessary:Label>element</tessary:Label></rdf:Description></rdf:RDF>";
    return text;
}

std::string AttributeFormSidecar(const char* owner)
{
    std::string text = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                       "<rdf:Description rdf:about=\"\" xmlns:tessary=\"";
    text += kXMP_NS_Tessary;
    text += "\" tessary:Label=\"attribute\" tessary:SidecarForExtension=\"";
    text += owner;
    text += "\"/></rdf:RDF>";
    return text;
}

class SidecarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dng_xmp_sdk::InitializeSDK();
        fPath = fs::temp_directory_path() /
                ("vx_sidecar_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fPath);
        fs::create_directories(fPath);
        fFolder = std::make_unique<vx_base_directory>(dng_string((fPath.string() + "/").c_str()));
    }
    void TearDown() override { fs::remove_all(fPath); }

    void Write(const char* name, const std::string& content)
    {
        std::ofstream(fPath / name, std::ios::binary) << content;
    }
    std::string Read(const char* name)
    {
        std::ifstream in(fPath / name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fPath))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<dng_xmp> Settings(const char* label)
    {
        auto xmp = std::make_unique<dng_xmp>(gDefaultDNGMemoryAllocator);
        xmp->Set(kXMP_NS_Tessary, "Label", label);
        return xmp;
    }

    std::string Label(const dng_xmp& xmp)
    {
        dng_string s;
        xmp.GetString(kXMP_NS_Tessary, "Label", s);
        return s.Get();
    }

    fs::path fPath;
    std::unique_ptr<vx_base_directory> fFolder;
};

TEST(FileNames, SidecarNames)
{
    const struct
    {
        const char* image;
        const char* plain;
        const char* extended;
    } cases[] = {
        {"IMG_1.NEF", "IMG_1.xmp", "IMG_1.nef_xmp"},
        {"photo.jpeg", "photo.xmp", "photo.jpeg_xmp"},
        {"clip.mpeg4", "clip.mpeg4.xmp", "clip.mpeg4.xmp"}, // five letters: no extension
        {"notes", "notes.xmp", "notes.xmp"},
        {"a.b.CR3", "a.b.xmp", "a.b.cr3_xmp"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(SidecarName(dng_string(c.image), false).Get(), c.plain) << c.image;
        EXPECT_STREQ(SidecarName(dng_string(c.image), true).Get(), c.extended) << c.image;
    }
}

TEST(FileNames, SanitizeAndSuffix)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a:b", "a-b"},
        {"a/b\\c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {".hidden", "_.hidden"},
        {"~lock", "_~lock"},
        {"con", "con_"},
        {"Lpt9", "Lpt9_"},
        {"COM0", "COM0"},
        {"CONCERT", "CONCERT"},
        {"plain.jpg", "plain.jpg"},
    };
    for (const auto& c : cases)
    {
        dng_string name(c.in);
        SanitizeFileName(name);
        EXPECT_STREQ(name.Get(), c.out) << c.in;
    }
    dng_string longName(std::string(300, 'x').c_str());
    SanitizeFileName(longName);
    EXPECT_EQ(longName.Length(), 251u);

    const struct
    {
        const char* in;
        const char* suffix;
        const char* out;
    } suffixes[] = {{"IMG", ".xmp", "IMG.xmp"}, {"IMG.XMP", ".xmp", "IMG.XMP"}, {"", ".x", ".x"}};
    for (const auto& c : suffixes)
    {
        dng_string name(c.in);
        EnsureSuffix(name, c.suffix);
        EXPECT_STREQ(name.Get(), c.out) << c.in;
    }
}

TEST(FileNames, RawExtensions)
{
    std::vector<dng_string> list = RawExtensionList();
    ASSERT_EQ(list.size(), 39u);
    EXPECT_STREQ(list.front().Get(), "TIF");
    EXPECT_STREQ(list[31].Get(), "NEFX");
    EXPECT_STREQ(list.back().Get(), "AVIF");

    const struct
    {
        const char* name;
        bool raw;
    } cases[] = {{"a.nef", true},   {"a.NEFX", true}, {"a.tif", true},
                 {"a.tiff", false}, {"a.jpg", false}, {"a.heic", true},
                 {"NEF", false},    {"a.3fr", true},  {"a.", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRawExtension(dng_string(c.name)), c.raw) << c.name;
}

TEST_F(SidecarTest, UniqueNames)
{
    Write("x.jpg", "");
    Write("x_1.jpg", "");
    Write("notes", "");
    const struct
    {
        const char* name;
        const char* unique;
    } cases[] = {{"x.jpg", "x_2.jpg"}, {"y.jpg", "y.jpg"}, {"notes", "notes_1."}};
    for (const auto& c : cases)
        EXPECT_STREQ(UniqueFileNameInDirectory(*fFolder, dng_string(c.name)).Get(), c.unique)
            << c.name;

    dng_string_list names;
    names.Insert(0, dng_string("IMG.JPG"));
    names.Insert(1, dng_string("img_1.jpg"));
    EXPECT_STREQ(UniqueFileNameInList(names, dng_string("img.jpg")).Get(), "img_2.jpg");

    // A long base is cut so the candidate stays a legal name.
    std::string longBase(254, 'n');
    dng_string_list taken;
    taken.Insert(0, dng_string((longBase + ".tif").c_str()));
    dng_string unique = UniqueFileNameInList(taken, dng_string((longBase + ".tif").c_str()));
    EXPECT_EQ(unique.Length(), 255u);
    EXPECT_TRUE(unique.EndsWith("n_1.tif", true)) << unique.Get();
}

TEST_F(SidecarTest, OwnershipOfThePlainSidecar)
{
    const struct
    {
        std::string sidecar;
        const char* image;
        bool extended;
    } cases[] = {
        {AttributeFormSidecar("JPG"), "IMG_1.NEF", true},
        {AttributeFormSidecar("JPG"), "IMG_1.jpg", false},
        {AttributeFormSidecar("NEF"), "IMG_1.NEF", false},
        {ElementFormSidecar("JPG"), "IMG_1.NEF", true},
        {ElementFormSidecar("nef"), "IMG_1.NEF", false},
        {ElementFormSidecar(nullptr), "IMG_1.NEF", false},
        {ElementFormSidecar(nullptr), "IMG_1.PNG", true},
        {ElementFormSidecar(nullptr), "IMG_1.psb", true},
        {"not xmp at all", "IMG_1.NEF", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sidecar + " / " + c.image);
        Write("IMG_1.xmp", c.sidecar);
        EXPECT_EQ(UsesExtensionSidecar(dng_string(c.image), *fFolder), c.extended);

        std::unique_ptr<dng_xmp> handed;
        EXPECT_EQ(UsesExtensionSidecar(dng_string(c.image), *fFolder, &handed), c.extended);
        bool parsable = c.sidecar[0] == '<';
        EXPECT_EQ(handed != nullptr, !c.extended && parsable);
    }
    fs::remove(fPath / "IMG_1.xmp");
    EXPECT_FALSE(UsesExtensionSidecar(dng_string("IMG_1.NEF"), *fFolder)) << "no sidecar";
    Write("noext.xmp", AttributeFormSidecar("JPG"));
    EXPECT_FALSE(UsesExtensionSidecar(dng_string("noext"), *fFolder)) << "no extension";
}

TEST_F(SidecarTest, WriteReadDeleteRoundTrip)
{
    const dng_string nef("IMG_1.NEF"), jpg("IMG_1.JPG");
    dng_fingerprint digest;
    digest.data[3] = 0xAB;

    dng_string written = WriteSidecarXMP(nef, *fFolder, *Settings("raw"), digest, nullptr);
    EXPECT_EQ(std::string(written.Get()), (fPath / "IMG_1.xmp").string());
    std::string text = Read("IMG_1.xmp");
    EXPECT_NE(text.find("tessary:SidecarForExtension=\"NEF\""), std::string::npos) << text;
    EXPECT_EQ(text.find("<?xpacket"), std::string::npos) << "sidecars are not packets";

    // A second image of the same base name finds the plain sidecar taken.
    written = WriteSidecarXMP(jpg, *fFolder, *Settings("jpeg"), dng_fingerprint(), nullptr);
    EXPECT_EQ(std::string(written.Get()), (fPath / "IMG_1.jpg_xmp").string());
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.jpg_xmp", "IMG_1.xmp"}));

    const struct
    {
        const dng_string& image;
        const char* file;
        const char* label;
    } reads[] = {{nef, "IMG_1.xmp", "raw"}, {jpg, "IMG_1.jpg_xmp", "jpeg"}};
    for (const auto& r : reads)
    {
        std::unique_ptr<dng_xmp> xmp;
        dng_string path = ReadSidecarXMP(r.image, *fFolder, xmp);
        EXPECT_EQ(std::string(path.Get()), (fPath / r.file).string());
        ASSERT_NE(xmp, nullptr);
        EXPECT_EQ(Label(*xmp), r.label);
        EXPECT_FALSE(xmp->Exists(kXMP_NS_Tessary, kOwner)) << "the owner mark is not handed out";
        dng_fingerprint stored;
        EXPECT_EQ(xmp->GetFingerprint(kXMP_NS_Tessary, "EmbeddedXMPDigest", stored),
                  r.image == nef);
        if (r.image == nef)
        {
            EXPECT_EQ(stored, digest);
        }
    }

    EXPECT_TRUE(DeleteSidecarXMP(jpg, *fFolder));
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.xmp"}));
    EXPECT_TRUE(DeleteSidecarXMP(jpg, *fFolder));
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.xmp"}))
        << "the NEF's sidecar is not the JPEG's";
    EXPECT_TRUE(DeleteSidecarXMP(nef, *fFolder));
    EXPECT_TRUE(Files().empty());

    std::unique_ptr<dng_xmp> none;
    EXPECT_TRUE(ReadSidecarXMP(nef, *fFolder, none).IsEmpty());
    EXPECT_EQ(none, nullptr);
}

TEST_F(SidecarTest, WritesTheMetadatasXMP)
{
    vx_host host;
    dng_metadata metadata(host);
    metadata.GetXMP()->Set(kXMP_NS_Tessary, "Label", "from metadata");
    dng_fingerprint digest;
    digest.data[0] = 0x5A;
    metadata.SetEmbeddedXMPDigest(digest);

    WriteSidecarXMP(dng_string("shot.RAF"), *fFolder, metadata);
    std::unique_ptr<dng_xmp> xmp;
    ReadSidecarXMP(dng_string("shot.RAF"), *fFolder, xmp);
    ASSERT_NE(xmp, nullptr);
    EXPECT_EQ(Label(*xmp), "from metadata");
    dng_fingerprint stored;
    EXPECT_TRUE(xmp->GetFingerprint(kXMP_NS_Tessary, "EmbeddedXMPDigest", stored));
    EXPECT_EQ(stored, digest);
    EXPECT_FALSE(metadata.GetXMP()->Exists(kXMP_NS_Tessary, kOwner))
        << "the caller's XMP is not changed";
}

TEST_F(SidecarTest, PlainSidecarReplacesAStaleExtendedOne)
{
    Write("IMG_1.cr2_xmp", AttributeFormSidecar("CR2"));
    WriteSidecarXMP(dng_string("IMG_1.CR2"), *fFolder, *Settings("new"), dng_fingerprint(),
                    nullptr);
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.xmp"}));
}

TEST_F(SidecarTest, DamagedSidecarReadsAsNone)
{
    Write("IMG_1.nef_xmp", "<rdf:RDF><broken");
    std::unique_ptr<dng_xmp> xmp;
    EXPECT_TRUE(ReadSidecarXMP(dng_string("IMG_1.NEF"), *fFolder, xmp).IsEmpty());
    EXPECT_EQ(xmp, nullptr);
}

TEST_F(SidecarTest, FailingWriterLeavesTheOldSidecar)
{
    const std::string old = AttributeFormSidecar("NEF");
    Write("IMG_1.xmp", old);
    EXPECT_EQ(CodeOf(
                  [&]
                  {
                      CoordinatedSidecarWrite(
                          *fFolder, dng_string("IMG_1.NEF"), dng_string("IMG_1.xmp"),
                          [](dng_stream& stream)
                          {
                              stream.Put("partial", 7);
                              stream.Flush();
                              Throw_dng_error(dng_error_write_file, "disk full");
                          });
                  }),
              dng_error_write_file);
    EXPECT_EQ(Read("IMG_1.xmp"), old);
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.xmp"})) << "no temporary left behind";

    // A failing writer of a new sidecar leaves no file at all.
    EXPECT_EQ(CodeOf(
                  [&]
                  {
                      CoordinatedSidecarWrite(*fFolder, dng_string("B.NEF"), dng_string("B.xmp"),
                                              [](dng_stream&) { ThrowUserCanceled(); });
                  }),
              dng_error_user_canceled);
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.xmp"}));
}

TEST_F(SidecarTest, CompanionFiles)
{
    for (const char* name :
         {"IMG_1.CRW", "IMG_1.THM", "IMG_1.xmp", "scan.TIFF", "scan.xmp", "pic.psd", "pic.xmp",
          "IMG_2.NEF", "IMG_2.nef_xmp", "IMG_2.nef_vln", "IMG_3.DNG", "IMG_3.THM"})
        Write(name, "");
    Write("IMG_1.xmp", AttributeFormSidecar("CRW"));
    Write("scan.xmp", AttributeFormSidecar("TIFF"));
    const struct
    {
        const char* image;
        std::vector<std::string> companions;
    } cases[] = {
        {"IMG_1.CRW", {"IMG_1.xmp", "IMG_1.THM"}},
        {"scan.TIFF", {"scan.xmp"}},
        {"pic.psd", {}}, // its XMP is embedded
        {"IMG_2.NEF", {"IMG_2.nef_xmp", "IMG_2.nef_vln"}},
        {"IMG_3.DNG", {}}, // no THM for DNG
    };
    for (const auto& c : cases)
    {
        dng_string_list list;
        CollectCompanionFiles(dng_string(c.image), *fFolder, list);
        std::vector<std::string> got;
        for (uint32 i = 0; i < list.Count(); ++i)
            got.push_back(list[i].Get());
        EXPECT_EQ(got, c.companions) << c.image;
    }

    // Whether a plain big-table sidecar belongs to the image needs its
    // format's reader.
    Write("IMG_1.vln", "");
    dng_string_list list;
    EXPECT_EQ(CodeOf([&] { CollectCompanionFiles(dng_string("IMG_1.CRW"), *fFolder, list); }),
              dng_error_not_yet_implemented);
}

// ---------------------------------------------------------------------------
// Byte I/O adapter

std::string Contents(dng_stream& stream)
{
    stream.Flush();
    std::string text((size_t)stream.Length(), '\0');
    stream.SetReadPosition(0);
    stream.Get(text.data(), (uint32)text.size());
    return text;
}

// Runs an adapter call that must fail and answers the XMP_Error's message.
std::string AdapterFailure(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const XMP_Error& e)
    {
        EXPECT_EQ(e.GetID(), kXMPErr_EnforceFailure);
        return e.GetErrMsg() ? e.GetErrMsg() : "";
    }
    return "(no error)";
}

TEST(XMPByteIO, StreamOperations)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.Put("0123456789", 10);
    int32 slot = 0;
    vx_XMP_IO_stream io(&stream, &slot);

    char buffer[16] = {};
    EXPECT_EQ(io.Seek(6, kXMP_SeekFromStart), 6);
    EXPECT_EQ(io.Read(buffer, 8), 4u) << "cut to what remains";
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(io.Seek(-3, kXMP_SeekFromEnd), 7);
    EXPECT_EQ(io.Seek(-2, kXMP_SeekFromCurrent), 5);
    io.Write("ab", 2);
    EXPECT_EQ(io.Offset(), 7);
    EXPECT_EQ(io.Length(), 10);
    EXPECT_EQ(io.Seek(12, kXMP_SeekFromStart), 12) << "seeking past the end extends";
    EXPECT_EQ(io.Length(), 12);
    io.Truncate(8);
    EXPECT_EQ(io.Offset(), 8) << "the position follows a cut";
    EXPECT_EQ(Contents(stream), "01234ab7");
    EXPECT_EQ(slot, 0);

    // Failures: XMP_Error named after the operation; the first engine code
    // stays in the slot.
    const struct
    {
        std::function<void()> call;
        const char* name;
    } failures[] = {
        {[&] { io.Seek(0, kXMP_SeekFromStart), io.Read(buffer, 9, true); },
         "vx_XMP_IO_stream::Read"},
        {[&] { io.Seek(-1, kXMP_SeekFromStart); }, "vx_XMP_IO_stream::Seek"},
        {[&] { io.Seek(-9, kXMP_SeekFromEnd); }, "vx_XMP_IO_stream::Seek"},
        {[&] { io.Truncate(-1); }, "vx_XMP_IO_stream::Truncate"},
        {[&] { io.Truncate(9); }, "vx_XMP_IO_stream::Truncate"},
        {[&] { io.DeriveTemp(); }, "vx_XMP_IO_stream::DeriveTemp"},
        {[&] { io.AbsorbTemp(); }, "vx_XMP_IO_stream::AbsorbTemp"},
        {[&] { io.DeleteTemp(); }, "vx_XMP_IO_stream::DeleteTemp"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(AdapterFailure(f.call), f.name);
    EXPECT_EQ(slot, dng_error_end_of_file) << "the first error wins";
    EXPECT_EQ(io.Length(), 8) << "failed operations change nothing";
}

TEST_F(SidecarTest, TemporaryFileReplacesTheTarget)
{
    Write("IMG_1.JPG", "old content, longer than the new");
    Write("IMG_1.tmp", "someone else's");
    vx_host host;
    std::unique_ptr<vx_file> file(fFolder->OpenFile("IMG_1.JPG", false, false));
    std::unique_ptr<dng_stream> target(file->OpenStream(kFileAccessReadWrite, 8192, true));
    int32 slot = 0;
    {
        vx_XMP_IO io(host, &slot, dng_string("IMG_1.JPG"), fFolder.get(), target);
        char head[3];
        EXPECT_EQ(io.Read(head, 3), 3u);
        XMP_IO* temp = io.DeriveTemp();
        EXPECT_EQ(io.DeriveTemp(), temp) << "one temporary at a time";
        EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.JPG", "IMG_1.tmp", "IMG_1_1.tmp"}));
        temp->Write("new", 3);
        io.AbsorbTemp();
        EXPECT_EQ(target, nullptr) << "the target's stream is closed before the rename";
    }
    EXPECT_EQ(Read("IMG_1.JPG"), "new");
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.JPG", "IMG_1.tmp"}));
    EXPECT_EQ(slot, 0);

    // A temporary that is deleted, or abandoned, leaves no file.
    target.reset(file->OpenStream(kFileAccessReadWrite, 8192, true));
    {
        vx_XMP_IO io(host, &slot, dng_string("IMG_1.JPG"), fFolder.get(), target);
        io.DeriveTemp()->Write("x", 1);
        io.DeleteTemp();
        EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.JPG", "IMG_1.tmp"}));
        io.DeriveTemp()->Write("y", 1);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_1.JPG", "IMG_1.tmp"}));
    EXPECT_EQ(Read("IMG_1.JPG"), "new");

    std::unique_ptr<dng_stream> none;
    EXPECT_EQ(CodeOf([&] { vx_XMP_IO io(host, &slot, dng_string("IMG_1.JPG"), nullptr, none); }),
              dng_error_unknown);
    EXPECT_EQ(CodeOf([&] { vx_XMP_IO io(host, &slot, dng_string(), fFolder.get(), none); }),
              dng_error_unknown);
}

// The sandbox is decided once per process, so the sandboxed run happens in
// a fresh child process that sets the variable before anything asks.
TEST_F(SidecarTest, SandboxedUpdateWritesInPlace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Write("IMG_1.PSD", "old content, longer than the new");
    auto run = [&]() -> int
    {
        setenv("APP_SANDBOX_CONTAINER_ID", "test", 1);
        if (!IsSandboxed())
            return 2;
        vx_host host;
        std::unique_ptr<vx_file> file(fFolder->OpenFile("IMG_1.PSD", false, false));
        std::unique_ptr<dng_stream> target(file->OpenStream(kFileAccessReadWrite, 8192, true));
        int32 slot = 0;
        vx_XMP_IO io(host, &slot, dng_string("IMG_1.PSD"), fFolder.get(), target);
        io.DeriveTemp()->Write("new", 3);
        if (Files() != std::vector<std::string>{"IMG_1.PSD"})
            return 3; // nothing may be created beside the image
        io.AbsorbTemp();
        target.reset();
        if (Read("IMG_1.PSD") != "new")
            return 4;
        return Files() == std::vector<std::string>{"IMG_1.PSD"} ? 0 : 5;
    };
    EXPECT_EXIT(
        {
            int result = run();
            fs::remove_all(fPath);
            std::_Exit(result);
        },
        testing::ExitedWithCode(0), "");
}

// A big table of raw bytes, for sidecars that carry tables.
class bytes_table : public dng_big_table
{
  public:
    explicit bytes_table(const std::string& bytes) : dng_big_table(nullptr), fBytes(bytes)
    {
        RecomputeFingerprint();
    }
    bool IsValid() const override { return !fBytes.empty(); }
    bool GetStream(dng_stream& stream) override
    {
        fBytes.resize(stream.Length());
        stream.Get(fBytes.data(), (uint32)fBytes.size());
        return true;
    }
    void PutStream(dng_stream& stream, bool) const override
    {
        stream.Put(fBytes.data(), (uint32)fBytes.size());
    }
    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}
    std::string fBytes;
};

// A sidecar (owner in attribute form, or none) that carries `table`.
std::string SidecarWithTable(const char* owner, const dng_big_table& table)
{
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    xmp.Set(kXMP_NS_Tessary, "Label", "tables");
    if (owner)
        xmp.Set(kXMP_NS_Tessary, kOwner, owner);
    dng_big_table_storage keepNothing;
    table.WriteToXMP(xmp, kXMP_NS_VXS, "LookTable", keepNothing);
    std::unique_ptr<dng_memory_block> bytes(xmp.Serialize(false, 0, 0, false, true));
    return std::string(bytes->Buffer_char(), bytes->LogicalSize());
}

TEST_F(SidecarTest, BigTablesOfTheSidecarThatIsRead)
{
    const bytes_table table("table content that travels inside the sidecar");
    const std::string property = std::string("Table_") + table.Fingerprint().ToHexString().Get();

    const struct
    {
        const char* label;
        const char* file;
        const char* owner; // of the plain sidecar
        bool read;
    } cases[] = {
        {"extended sidecar", "IMG_1.nef_xmp", nullptr, true},
        {"plain sidecar owned by the image", "IMG_1.xmp", "NEF", true},
        {"plain sidecar without owner", "IMG_1.xmp", nullptr, true},
        {"plain sidecar of another image", "IMG_1.xmp", "JPG", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const auto& name : Files())
            fs::remove(fPath / name);
        Write(c.file, SidecarWithTable(c.owner, table));

        std::unique_ptr<dng_xmp> xmp;
        dng_big_table_dictionary dictionary;
        dng_string path = ReadSidecarXMP(dng_string("IMG_1.NEF"), *fFolder, xmp, &dictionary);
        EXPECT_EQ(!path.IsEmpty(), c.read);
        EXPECT_EQ(dictionary.HasTable(table.Fingerprint()), c.read);
        if (!c.read)
            continue;
        EXPECT_EQ(Label(*xmp), "tables");
        EXPECT_FALSE(xmp->Exists(kXMP_NS_VXS, property.c_str()));

        // The same sidecar read without a dictionary keeps the table text.
        std::unique_ptr<dng_xmp> plain;
        EXPECT_FALSE(ReadSidecarXMP(dng_string("IMG_1.NEF"), *fFolder, plain).IsEmpty());
        EXPECT_TRUE(plain->Exists(kXMP_NS_VXS, property.c_str()));
    }

    // The ownership test hands tables over only with the XMP.
    Write("IMG_1.xmp", SidecarWithTable("NEF", table));
    dng_big_table_dictionary dictionary;
    std::unique_ptr<dng_xmp> xmp;
    EXPECT_FALSE(UsesExtensionSidecar(dng_string("IMG_1.NEF"), *fFolder, nullptr, &dictionary));
    EXPECT_TRUE(dictionary.IsEmpty());
    EXPECT_FALSE(UsesExtensionSidecar(dng_string("IMG_1.NEF"), *fFolder, &xmp, &dictionary));
    EXPECT_TRUE(dictionary.HasTable(table.Fingerprint()));

    // A damaged sidecar adds nothing.
    Write("IMG_1.xmp", "<rdf:RDF tessary:SidecarForExtension=\"NEF\" <<<");
    dng_big_table_dictionary untouched;
    std::unique_ptr<dng_xmp> none;
    EXPECT_TRUE(ReadSidecarXMP(dng_string("IMG_1.NEF"), *fFolder, none, &untouched).IsEmpty());
    EXPECT_TRUE(untouched.IsEmpty());
}

// The XMP packet embedded in a TIFF or DNG file.
std::unique_ptr<dng_xmp> EmbeddedXMP(dng_host& host, const std::string& file)
{
    dng_stream stream(file.data(), (uint32)file.size());
    dng_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    const auto& xmpBlock = info.fShared->fXMP;
    EXPECT_NE(xmpBlock.fCount, 0u);
    EXPECT_LE(xmpBlock.fOffset + xmpBlock.fCount, file.size());
    auto xmp = std::make_unique<dng_xmp>(host.Allocator());
    xmp->Parse(host, file.data() + xmpBlock.fOffset, (uint32)xmpBlock.fCount);
    return xmp;
}

std::string Fixture(const char* name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/dng/tests/data/update/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(SidecarTest, DNGAndTIFFFilesAreUpdatedInPlace)
{
    vx_host_factories saved = HostFactories();
    int32 kind = 0;
    HostFactories().fSourceKind = [&](const dng_negative&) { return kind; };

    vx_host host;
    std::unique_ptr<dng_negative> negative(host.MakeNegative());
    dng_metadata metadata(host);
    dng_xmp& xmp = *metadata.GetXMP();
    xmp.Set(kXMP_NS_Tessary, "Label", "updated");
    xmp.Set(kXMP_NS_Tessary, kOwner, "TIF");
    xmp.Set(kXMP_NS_Tessary, "EmbeddedXMPDigest", "00112233445566778899AABBCCDDEEFF");
    xmp.Set(XMP_NS_DNG, "DNGOnly", "1");
    xmp.Set(kXMP_NS_DC, "creator", "nobody"); // not an array: must not matter
    xmp.Set(kXMP_NS_TIFF, "ImageWidth", "4");

    const struct
    {
        const char* fixture;
        int32 kind;
        bool toStream;
    } cases[] = {
        {"tiff_ii.tif", kSourceKindTIFF, false}, {"tiff_mm.tif", kSourceKindTIFF, true},
        {"dng_mm.dng", kSourceKindDNG, false},   {"dng_mm.dng", kSourceKindDNG, true},
        {"bigtiff_ii.tif", kSourceKindTIFF, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.fixture) + (c.toStream ? " (stream)" : " (file)"));
        kind = c.kind;
        const std::string original = Fixture(c.fixture);
        std::string updated;
        if (c.toStream)
        {
            dng_memory_stream stream(gDefaultDNGMemoryAllocator);
            stream.Put(original.data(), (uint32)original.size());
            stream.Flush();
            UpdateEmbeddedMetadata(host, stream, *negative, metadata);
            updated = Contents(stream);
        }
        else
        {
            Write(c.fixture, original);
            UpdateEmbeddedMetadata(host, dng_string(c.fixture), fFolder.get(), *negative,
                                   metadata);
            updated = Read(c.fixture);
        }
        ASSERT_NE(updated, original);
        std::unique_ptr<dng_xmp> embedded = EmbeddedXMP(host, updated);
        EXPECT_EQ(Label(*embedded), "updated");
        EXPECT_FALSE(embedded->Exists(kXMP_NS_Tessary, kOwner));
        EXPECT_FALSE(embedded->Exists(kXMP_NS_Tessary, "EmbeddedXMPDigest"));
        EXPECT_FALSE(embedded->Exists(XMP_NS_DNG, "DNGOnly"));
        EXPECT_FALSE(embedded->Exists(kXMP_NS_TIFF, "ImageWidth"));
    }
    // The caller's metadata is not changed by the clean-up.
    EXPECT_TRUE(xmp.Exists(kXMP_NS_Tessary, kOwner));
    EXPECT_TRUE(xmp.Exists(XMP_NS_DNG, "DNGOnly"));

    // A file that is missing or not a TIFF fails with the file system's or
    // the parser's error and leaves no stray file.
    kind = kSourceKindTIFF;
    Write("text.tif", "not a tiff file at all");
    const std::vector<std::string> before = Files();
    EXPECT_EQ(CodeOf([&] { UpdateEmbeddedMetadata(host, dng_string("missing.tif"), fFolder.get(),
                                                   *negative, metadata); }),
              dng_error_file_not_found);
    EXPECT_EQ(CodeOf([&] { UpdateEmbeddedMetadata(host, dng_string("text.tif"), fFolder.get(),
                                                   *negative, metadata); }),
              dng_error_bad_format);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Read("text.tif"), "not a tiff file at all");
    HostFactories() = saved;
}

TEST_F(SidecarTest, EmbeddedUpdateRulesForANegative)
{
    vx_host_factories saved = HostFactories();
    vx_host host;
    std::unique_ptr<dng_negative> negative(host.MakeNegative());
    EXPECT_EQ(CodeOf([&] { (void)CanUpdateEmbeddedMetadata(*negative, false); }),
              dng_error_not_yet_implemented);
    EXPECT_EQ(CodeOf([&] { (void)UsesEngineMetadataWriter(*negative); }),
              dng_error_not_yet_implemented);

    int32 kind = kSourceKindHEIF;
    int32 state = 0;
    HostFactories().fSourceKind = [&](const dng_negative&) { return kind; };
    HostFactories().fReadState = [&](const dng_negative&) { return state; };

    // The HEIF rule reads the camera make from the negative's EXIF.
    dng_exif* exif = negative->Metadata().GetExif();
    ASSERT_NE(exif, nullptr);
    exif->fMake.Set("");
    EXPECT_FALSE(CanUpdateEmbeddedMetadata(*negative, false));
    exif->fMake.Set("Canon");
    EXPECT_TRUE(CanUpdateEmbeddedMetadata(*negative, false));
    exif->fMake.Set("xiaomi");
    EXPECT_FALSE(CanUpdateEmbeddedMetadata(*negative, false));
    negative->Metadata().ResetExif(nullptr);
    EXPECT_FALSE(CanUpdateEmbeddedMetadata(*negative, false));

    kind = kSourceKindJPEG;
    state = 3;
    EXPECT_FALSE(CanUpdateEmbeddedMetadata(*negative, false));
    EXPECT_TRUE(CanUpdateEmbeddedMetadata(*negative, true));
    EXPECT_FALSE(UsesEngineMetadataWriter(*negative));
    kind = kSourceKindTIFF;
    EXPECT_TRUE(UsesEngineMetadataWriter(*negative));
    HostFactories() = saved;
}

TEST(XMPByteIO, DestinationStreamTakesExactlyTheResult)
{
    vx_host host;
    dng_memory_stream destination(gDefaultDNGMemoryAllocator);
    destination.Put("0123456789", 10);
    int32 slot = 0;
    vx_XMP_IO io(host, &slot, destination);
    XMP_IO* temp = io.DeriveTemp();
    temp->Write("abc", 3);
    io.AbsorbTemp();
    EXPECT_EQ(Contents(destination), "abc");
    io.AbsorbTemp(); // nothing left to absorb
    EXPECT_EQ(Contents(destination), "abc");
}

TEST(EmbeddedMetadata, WhoMayUpdateIt)
{
    const struct
    {
        int32 kind, readState;
        const char* make;
        bool force, allowed;
    } cases[] = {
        {kSourceKindDNG, 0, "", false, true},
        {kSourceKindJPEG, 0, "", false, true},
        {kSourceKindJXL, 0, "", false, true},
        {kSourceKindTIFF, 0, "", false, true},
        {kSourceKindPSD, 0, "", false, true},
        {kSourceKindPSB, 0, "", false, true},
        {kSourceKindPNG, 0, "", false, true},
        {kSourceKindVendorRaw, 0, "", false, false},
        {kSourceKindAVIF, 0, "", false, false},
        {10, 0, "", false, false},
        {kSourceKindHEIF, 0, "", false, false},
        {kSourceKindHEIF, 0, "sony", false, false},
        {kSourceKindHEIF, 0, "XIAOMI", false, false},
        {kSourceKindHEIF, 0, "Nikon Corporation", false, false},
        {kSourceKindHEIF, 0, "Canon", false, true},
        {kSourceKindJPEG, 2, "", false, false},
        {kSourceKindJPEG, 2, "", true, true},
        {kSourceKindJPEG, 4, "", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanUpdateEmbeddedMetadataFor(c.kind, c.readState, dng_string(c.make), c.force),
                  c.allowed)
            << c.kind << " " << c.readState << " " << c.make << " " << c.force;

    for (int32 kind = -1; kind <= 10; ++kind)
        EXPECT_EQ(UsesEngineMetadataWriterFor(kind), kind == 1 || kind == 3 || kind == 5) << kind;
}

TEST(EmbeddedMetadata, UpdateNeedsALocationAndAWriter)
{
    vx_host_factories saved = HostFactories();
    int32 kind = kSourceKindJPEG;
    HostFactories().fSourceKind = [&](const dng_negative&) { return kind; };

    vx_host host;
    vx_base_directory folder(dng_string("/tmp/"));
    const dng_negative& negative = PlainNegative();
    dng_metadata metadata(host);
    EXPECT_EQ(
        CodeOf([&]
               { UpdateEmbeddedMetadata(host, dng_string("a.jpg"), nullptr, negative, metadata); }),
        dng_error_unknown);
    EXPECT_EQ(
        CodeOf([&] { UpdateEmbeddedMetadata(host, dng_string(), &folder, negative, metadata); }),
        dng_error_unknown);

    const struct
    {
        int32 kind;
        dng_error_code code;
    } cases[] = {{kSourceKindJXL, dng_error_not_yet_implemented},
                 {kSourceKindJPEG, dng_error_not_yet_implemented},
                 {kSourceKindHEIF, dng_error_not_yet_implemented},
                 {kSourceKindPNG, dng_error_not_yet_implemented},
                 {kSourceKindVendorRaw, dng_error_unknown},
                 {10, dng_error_unknown}};
    for (const auto& c : cases)
    {
        kind = c.kind;
        EXPECT_EQ(CodeOf(
                      [&] {
                          UpdateEmbeddedMetadata(host, dng_string("a.jpg"), &folder, negative,
                                                 metadata);
                      }),
                  c.code)
            << c.kind;
    }
    HostFactories() = saved;
}

} // namespace
