// SPDX-License-Identifier: LicenseRef-Velvane
// The file front end and the handler registry, driven by two tiny handlers:
// "VTST" files (the tag, then the packet) through the front end's stream, and
// "OWNX" files that the handler reads and writes itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPFiles/source/HandlerCatalog.hpp"
#include "xmp/toolkit/XMPFiles/source/XMPFiles.hpp"
#include "xmp/toolkit/public/include/TXMPFiles.hpp"
#include "xmp/toolkit/source/XMPFiles_IO.hpp"
#include "platform/tests/replace_crash_support.h"

namespace fs = std::filesystem;

namespace {

constexpr XMP_FileFormat kVTST = 0x56545354;  // 'VTST'
constexpr XMP_FileFormat kOWNX = 0x4F574E58;  // 'OWNX'
constexpr XMP_FileFormat kPNG = 0x504E4720;   // 'PNG '

bool gFailUpdate = false;            // UpdateFile writes half, then fails
bool gFailWithStd = false;           // ... with a standard exception, not an XMP_Error
std::vector<XMP_FileFormat> gChecks;  // formats whose check ran, in order

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class StreamHandler : public XMPFileHandler {
public:
    explicit StreamHandler(XMPFiles* parent, XMP_OptionBits flags) : XMPFileHandler(parent) {
        handlerFlags = flags;
        defaultCharForm = kXMP_Char8Bit;
    }
    void CacheFileData() override {
        XMP_IO* io = parent->fileIO;
        const XMP_Int64 length = io->Length();
        if (length <= 4) return;
        packetInfo.offset = 4;
        packetInfo.length = static_cast<XMP_Int32>(length - 4);
        ReadXMPPacket(this);
        hasXMP = true;
    }
    void UpdateFile(bool) override {
        XMP_IO* io = parent->fileIO;
        io->Seek(4, kXMP_SeekFromStart);
        if (gFailUpdate) {
            io->Write("BROKEN", 6);
            if (gFailWithStd) throw std::bad_alloc();
            XMP_Throw("test handler update failure", kXMPErr_WriteError);
        }
        io->Write(xmpPacket.data(), static_cast<XMP_Uns32>(xmpPacket.size()));
        io->Truncate(4 + static_cast<XMP_Int64>(xmpPacket.size()));
    }
    void WriteTempFile(XMP_IO* temp) override {
        temp->Write("VTST", 4);
        temp->Write(xmpPacket.data(), static_cast<XMP_Uns32>(xmpPacket.size()));
    }
};

constexpr XMP_OptionBits kStreamFlags = kXMPFiles_CanInjectXMP | kXMPFiles_CanExpand | kXMPFiles_AllowsSafeUpdate;
XMP_OptionBits gStreamFlags = kStreamFlags;

bool CheckTag(XMP_FileFormat format, XMP_IO* io, const char* tag) {
    gChecks.push_back(format);
    if (io == nullptr) return false;
    char head[4] = {};
    io->Seek(0, kXMP_SeekFromStart);
    return io->Read(head, 4, false) == 4 && std::string(head, 4) == tag;
}

class OwningHandler : public XMPFileHandler {
public:
    explicit OwningHandler(XMPFiles* parent) : XMPFileHandler(parent) {
        handlerFlags = kXMPFiles_HandlerOwnsFile | kXMPFiles_CanInjectXMP | kXMPFiles_CanExpand;
        defaultCharForm = kXMP_Char8Bit;
    }
    void CacheFileData() override {
        std::string bytes = ReadAll(parent->filePath);
        xmpPacket = bytes.substr(4);
        hasXMP = !xmpPacket.empty();
        packetInfo.offset = 4;
        packetInfo.length = static_cast<XMP_Int32>(xmpPacket.size());
    }
    void UpdateFile(bool) override { WriteAll(parent->filePath, "OWNX" + xmpPacket); }
    void WriteTempFile(XMP_IO*) override { XMP_Throw("not used", kXMPErr_Unimplemented); }
};

void RegisterTestHandlers() {
    HandlerCatalog& catalog = HandlerCatalog::Instance();
    ASSERT_TRUE(catalog.AddNormalEntry(
        kVTST, kStreamFlags,
        [](XMP_FileFormat f, const std::string&, XMP_IO* io, XMPFiles*) { return CheckTag(f, io, "VTST"); },
        [](XMPFiles* parent) -> XMPFileHandler* { return new StreamHandler(parent, gStreamFlags); }));
    ASSERT_TRUE(catalog.AddNormalEntry(
        kPNG, kStreamFlags,
        [](XMP_FileFormat f, const std::string&, XMP_IO* io, XMPFiles*) { return CheckTag(f, io, "PNG!"); },
        [](XMPFiles* parent) -> XMPFileHandler* { return new StreamHandler(parent, gStreamFlags); }));
    ASSERT_TRUE(catalog.AddOwningEntry(
        kOWNX, kXMPFiles_HandlerOwnsFile | kXMPFiles_CanInjectXMP,
        [](XMP_FileFormat f, const std::string& path, XMP_IO* io, XMPFiles*) {
            gChecks.push_back(f);
            return io == nullptr && ReadAll(path).rfind("OWNX", 0) == 0;
        },
        [](XMPFiles* parent) -> XMPFileHandler* { return new OwningHandler(parent); }));
}

struct Notice {
    XMP_Int32 id;
    XMP_ErrorSeverity severity;
    std::string message;
};

bool Wrapper(XMPFiles_ErrorCallbackProc proc, void* context, XMP_StringPtr path, XMP_ErrorSeverity severity,
             XMP_Int32 cause, XMP_StringPtr message) {
    return proc(context, path, severity, cause, message);
}

bool Collect(void* context, XMP_StringPtr, XMP_ErrorSeverity severity, XMP_Int32 cause, XMP_StringPtr message) {
    static_cast<std::vector<Notice>*>(context)->push_back({cause, severity, message != nullptr ? message : ""});
    return true;
}

struct Caught {
    XMP_Int32 id = -1;
    std::string message;
    bool notified = false;
};

Caught Catch(const std::function<void()>& call) {
    Caught caught;
    try {
        call();
    } catch (const XMP_Error& error) {
        caught.id = error.GetID();
        caught.message = error.GetErrMsg() != nullptr ? error.GetErrMsg() : "";
        caught.notified = error.IsNotified();
    }
    return caught;
}

class XMPFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XMPFiles::Initialize(0));
        RegisterTestHandlers();
        char pattern[] = "/tmp/vv_xmpfiles_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        gFailUpdate = false;
        gFailWithStd = false;
        gStreamFlags = kStreamFlags;
        gChecks.clear();
        SXMPMeta meta;
        meta.SetProperty(kXMP_NS_XMP, "CreatorTool", "first");
        meta.SerializeToBuffer(&packet_, 0, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        XMPFiles::Terminate();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string MakeFile(const std::string& name, const std::string& tag) {
        WriteAll(Path(name), tag + packet_);
        return Path(name);
    }
    void Listen(XMPFiles& files) { files.SetErrorCallback(&Wrapper, &Collect, &notices_, 0); }

    std::string dir_;
    std::string packet_;
    std::vector<Notice> notices_;
};

SXMPMeta Changed(const char* value) {
    SXMPMeta meta;
    meta.SetProperty(kXMP_NS_XMP, "CreatorTool", value);
    return meta;
}

std::string CreatorOf(XMPFiles& files) {
    SXMPMeta meta;
    EXPECT_TRUE(files.GetXMP(&meta));
    std::string value;
    meta.GetProperty(kXMP_NS_XMP, "CreatorTool", &value, nullptr);
    return value;
}

// ---------------------------------------------------------------------------
// Registry

TEST(HandlerCatalogTest, FormatOfExtensionIsExactAndLowerCase) {
    const struct {
        const char* ext;
        XMP_FileFormat format;
    } cases[] = {
        {"jpg", 0x4A504547}, {"jpeg", 0x4A504547}, {"JPG", kXMP_UnknownFile}, {"dng", 0x54494646},
        {"mp2", 0x4D504547}, {"dvr-ms", 0x4D504547}, {"avc1", 0x48454946},   {"", kXMP_UnknownFile},
        {"xyz", kXMP_UnknownFile}, {"webp", 0x57454250},
    };
    for (const auto& c : cases) EXPECT_EQ(HandlerCatalog::FormatOfExtension(c.ext), c.format) << c.ext;
}

TEST(HandlerCatalogTest, RegistrationAndReplacement) {
    HandlerCatalog::Discard();
    HandlerCatalog& catalog = HandlerCatalog::Instance();
    auto ctor = [](XMPFiles*) -> XMPFileHandler* { return nullptr; };
    EXPECT_TRUE(catalog.AddNormalEntry(kVTST, 1, nullptr, ctor));
    EXPECT_FALSE(catalog.AddOwningEntry(kVTST, 2, nullptr, ctor));         // present already
    EXPECT_FALSE(catalog.AddNormalEntry(kOWNX, 3, nullptr, ctor, true));   // nothing to replace
    EXPECT_TRUE(catalog.AddOwningEntry(kVTST, 4, nullptr, ctor, true));    // moves to another table
    EXPECT_FALSE(catalog.AddNormalEntry(kVTST, 5, nullptr, ctor, true));   // replaced once only
    EXPECT_TRUE(catalog.IsDisplaced(kVTST));
    EXPECT_EQ(catalog.StandardEntry(kVTST)->flags, 1U);
    EXPECT_EQ(catalog.EntryForFormat(kVTST, "")->flags, 4U);
    EXPECT_TRUE(catalog.NormalEntries().empty());
    catalog.DropEntry(kVTST);
    EXPECT_EQ(catalog.EntryForFormat(kVTST, ""), nullptr);
    HandlerCatalog::Discard();
}

TEST(HandlerCatalogTest, FolderFormatOfPath) {
    const struct {
        const char* root;
        const char* gp;
        const char* parent;
        const char* leaf;
        XMP_FileFormat format;
    } cases[] = {
        {"/r", "CONTENTS", "CLIP", "0001AB", 0x50322020},    // 'P2  '
        {"/r", "CONTENTS", "CLIP", "0001AB01", 0x41564355},  // 'AVCU'
        {"/x/BPAV", "CLPR", "CLIPFOLDER", "c", 0x58444358},  // 'XDCX'
        {"/x/proav", "CLPR", "CLIPFOLDER", "c", 0x58444353}, // 'XDCS'
        {"/r", "ANY", "EDIT", "c", 0x58444346},              // 'XDCF'
        {"/r", "BDMV", "STREAM", "c", 0x41564844},           // 'AVHD'
        {"/r", "OTHER", "PLACE", "c", kXMP_UnknownFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HandlerCatalog::FolderFormatOfPath(c.root, c.gp, c.parent, c.leaf), c.format) << c.root << c.gp;
    }
}

TEST_F(XMPFilesTest, IdentificationByFormatExtensionAndContent) {
    MakeFile("tagged.bin", "VTST");
    MakeFile("image.png", "VTST");  // misnamed: the PNG check refuses, the trial finds VTST
    MakeFile("real.png", "PNG!");
    MakeFile("owned.bin", "OWNX");
    MakeFile("nothing.bin", "NONE");
    const struct {
        const char* name;
        XMP_FileFormat given;
        XMP_OptionBits flags;
        bool opens;
        XMP_FileFormat format;
        std::vector<XMP_FileFormat> checks;
    } cases[] = {
        {"tagged.bin", kXMP_UnknownFile, 0, true, kVTST, {kPNG, kVTST}},
        {"tagged.bin", kVTST, 0, true, kVTST, {kVTST}},
        {"image.png", kXMP_UnknownFile, 0, true, kVTST, {kPNG, kPNG, kVTST}},
        {"real.png", kXMP_UnknownFile, 0, true, kPNG, {kPNG}},
        {"owned.bin", kXMP_UnknownFile, 0, true, kOWNX, {kPNG, kVTST, kOWNX}},
        {"tagged.bin", kPNG, kXMPFiles_OpenStrictly | kXMPFiles_OpenUseSmartHandler, false, 0, {kPNG}},
        {"nothing.bin", kXMP_UnknownFile, kXMPFiles_OpenUseSmartHandler, false, 0, {kPNG, kVTST, kOWNX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gChecks.clear();
        XMPFiles files;
        EXPECT_EQ(files.OpenFile(Path(c.name).c_str(), c.given, c.flags), c.opens);
        if (c.opens) {
            EXPECT_EQ(files.format, c.format);
        }
        EXPECT_EQ(gChecks, c.checks);
        files.CloseFile();
    }
}

TEST_F(XMPFilesTest, ClientStreamTriesOnlyNormalHandlers) {
    MakeFile("owned.bin", "OWNX");
    std::unique_ptr<XMPFiles_IO> io(XMPFiles_IO::New_XMPFiles_IO(Path("owned.bin").c_str(), true));
    XMPFiles files;
    // No handler fits and no packet scanner is built: the fallback says so.
    const Caught caught = Catch([&] { files.OpenFile(io.get(), kXMP_UnknownFile, 0); });
    EXPECT_EQ(caught.id, kXMPErr_Unimplemented);
    EXPECT_EQ(gChecks, (std::vector<XMP_FileFormat>{kPNG, kVTST}));
    EXPECT_FALSE(files.OpenFile(io.get(), kXMP_UnknownFile, kXMPFiles_OpenUseSmartHandler));
}

// ---------------------------------------------------------------------------
// Open flags and path notices

TEST_F(XMPFilesTest, OpenRefusalsAndNotices) {
    const std::string tagged = MakeFile("tagged.bin", "VTST");
    MakeFile("raw.NEF", "VTST");
    const struct {
        const char* what;
        std::string path;
        XMP_OptionBits flags;
        XMP_Int32 noticeId;
        const char* message;
    } cases[] = {
        {"folder", dir_, 0, kXMPFiles_ErrPathNotAFile, "XMPFiles: path specified is not a file"},
        {"raw extension", Path("raw.NEF"), 0, kXMPFiles_ErrRejectedExtension,
         "XMPFiles: rejected file extension specified"},
        {"absent", Path("absent.bin"), 0, kXMPErr_NoFile, "XMPFiles: file does not exist"},
        {"absent, generic fallback", Path("absent.bin"), kXMPFiles_OpenUseGenericFallback, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notices_.clear();
        XMPFiles files;
        Listen(files);
        EXPECT_FALSE(files.OpenFile(c.path.c_str(), kXMP_UnknownFile, c.flags));
        EXPECT_EQ(files.handler, nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(notices_.empty());
        } else {
            ASSERT_FALSE(notices_.empty());
            EXPECT_EQ(notices_.back().id, c.noticeId);
            EXPECT_EQ(notices_.back().message, c.message);
            EXPECT_EQ(notices_.back().severity, kXMPErrSev_Recoverable);
        }
    }

    XMPFiles files;
    const Caught optimize = Catch([&] { files.OpenFile(tagged.c_str(), kVTST, kXMPFiles_OptimizeFileLayout); });
    EXPECT_EQ(optimize.id, kXMPErr_BadParam);
    EXPECT_EQ(optimize.message, "OptimizeFileLayout requires OpenForUpdate");
    ASSERT_TRUE(files.OpenFile(tagged.c_str(), kVTST, 0));
    const Caught twice = Catch([&] { files.OpenFile(tagged.c_str(), kVTST, 0); });
    EXPECT_EQ(twice.message, "File already open");
    EXPECT_EQ(files.fileIO, nullptr);  // a read-only open releases the file at once
    const Caught readOnly = Catch([&] { files.PutXMP(Changed("x")); });
    EXPECT_EQ(readOnly.id, kXMPErr_BadObject);
    EXPECT_EQ(readOnly.message, "XMPFiles::PutXMP - Not open for update");
}

TEST_F(XMPFilesTest, ClientAnswerFalseRaisesTheNoticeOnce) {
    XMPFiles files;
    files.SetErrorCallback(&Wrapper, [](void* ctx, XMP_StringPtr, XMP_ErrorSeverity, XMP_Int32 id, XMP_StringPtr) {
        static_cast<std::vector<XMP_Int32>*>(ctx)->push_back(id);
        return false;
    }, &notices_, 0);
    std::vector<XMP_Int32> ids;
    files.errorCallback.context = &ids;
    const Caught caught = Catch([&] { files.OpenFile(dir_.c_str(), kXMP_UnknownFile, 0); });
    EXPECT_EQ(caught.id, kXMPFiles_ErrPathNotAFile);
    EXPECT_TRUE(caught.notified);
    EXPECT_EQ(ids, std::vector<XMP_Int32>{kXMPFiles_ErrPathNotAFile});
}

// ---------------------------------------------------------------------------
// Reading, putting and closing

TEST_F(XMPFilesTest, GetXMPHandsOutRawPacketOrCopy) {
    const std::string path = MakeFile("tagged.bin", "VTST");
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, 0));
    std::string packet;
    XMP_PacketInfo info;
    ASSERT_TRUE(files.GetXMP(nullptr, &packet, nullptr, &info));
    EXPECT_FALSE(files.handler->xmpProcessed);  // unparsed
    EXPECT_EQ(packet, packet_);
    EXPECT_EQ(info.offset, 4);
    EXPECT_EQ(info.length, static_cast<XMP_Int32>(packet_.size()));
    EXPECT_TRUE(info.hasWrapper);
    EXPECT_TRUE(info.writable);

    SXMPMeta copy;
    copy.SetProperty(kXMP_NS_XMP, "Label", "dropped");
    EXPECT_EQ(CreatorOf(files), "first");
    ASSERT_TRUE(files.GetXMP(&copy));
    EXPECT_FALSE(copy.DoesPropertyExist(kXMP_NS_XMP, "Label"));
    copy.SetProperty(kXMP_NS_XMP, "CreatorTool", "changed");  // the copy is independent
    EXPECT_EQ(CreatorOf(files), "first");
    files.CloseFile();
    const Caught closed = Catch([&] { files.GetXMP(nullptr); });
    EXPECT_EQ(closed.message, "XMPFiles::GetXMP - No open file");
}

TEST_F(XMPFilesTest, UpdatesInPlaceAndSafely) {
    for (XMP_OptionBits closeFlags : {XMP_OptionBits{0}, kXMPFiles_UpdateSafely}) {
        for (XMP_OptionBits extra : {XMP_OptionBits{0}, kXMPFiles_CanRewrite}) {
            SCOPED_TRACE(closeFlags * 10 + extra);
            gStreamFlags = kStreamFlags | extra;
            const std::string path = MakeFile("tagged.bin", "VTST");
            XMPFiles files;
            ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
            SXMPMeta meta = Changed("second");
            files.PutXMP(meta);
            meta.SetProperty(kXMP_NS_XMP, "CreatorTool", "later");  // not staged
            files.CloseFile(closeFlags);
            EXPECT_EQ(files.handler, nullptr);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
            XMPFiles reread;
            ASSERT_TRUE(reread.OpenFile(path.c_str(), kVTST, 0));
            EXPECT_EQ(CreatorOf(reread), "second");
        }
    }
}

TEST_F(XMPFilesTest, FailedSafeUpdateLeavesTheFileByteIdentical) {
    const std::string path = MakeFile("tagged.bin", "VTST");
    const std::string before = ReadAll(path);
    XMPFiles files;
    Listen(files);
    ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
    files.PutXMP(Changed("second"));
    gFailUpdate = true;
    const Caught caught = Catch([&] { files.CloseFile(kXMPFiles_UpdateSafely); });
    EXPECT_EQ(caught.id, kXMPErr_WriteError);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // temp gone
    EXPECT_EQ(files.handler, nullptr);
    EXPECT_EQ(files.fileIO, nullptr);
    ASSERT_FALSE(notices_.empty());
    EXPECT_EQ(notices_.back().severity, kXMPErrSev_FileFatal);

    // The same failure in place damages the file: the safe form is what protects it.
    XMPFiles inPlace;
    ASSERT_TRUE(inPlace.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
    inPlace.PutXMP(Changed("second"));
    EXPECT_EQ(Catch([&] { inPlace.CloseFile(0); }).id, kXMPErr_WriteError);
    EXPECT_NE(ReadAll(path), before);
}

TEST_F(XMPFilesTest, FailedSafeUpdateCleansUpOnAnyException) {
    const std::string path = MakeFile("tagged.bin", "VTST");
    const std::string before = ReadAll(path);
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
    files.PutXMP(Changed("second"));
    gFailUpdate = true;
    gFailWithStd = true;
    EXPECT_THROW(files.CloseFile(kXMPFiles_UpdateSafely), std::bad_alloc);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // temp gone
    EXPECT_EQ(files.handler, nullptr);
    EXPECT_EQ(files.fileIO, nullptr);
}

// A safe update that fails at, or dies between, any step of replacing the
// file leaves the complete old or the complete new file under its name.
TEST_F(XMPFilesTest, SafeUpdateIsAllOrNothingAtEveryStep) {
    for (XMP_OptionBits extra : {XMP_OptionBits{0}, kXMPFiles_CanRewrite}) {
        gStreamFlags = kStreamFlags | extra;
        for (vv_replace_step step : vv_test::kAllReplaceSteps) {
            SCOPED_TRACE(std::string(vv_test::StepName(step)) + (extra ? " rewrite" : " update"));
            const std::string path = MakeFile("tagged.bin", "VTST");
            const std::string before = ReadAll(path);
            auto update = [&] {
                XMPFiles files;
                if (!files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate)) throw 1;
                files.PutXMP(Changed("second"));
                files.CloseFile(kXMPFiles_UpdateSafely);
            };
            auto isOldOrNew = [&](bool mustBeOld) {
                const std::string now = ReadAll(path);
                if (now == before) return true;
                if (mustBeOld) return false;
                XMPFiles reread;
                return reread.OpenFile(path.c_str(), kVTST, 0) && CreatorOf(reread) == "second";
            };
            {
                vv_test::ScopedReplaceHook hook([step](vv_replace_step s) { return s == step ? EIO : 0; });
                EXPECT_ANY_THROW(update());
            }
            EXPECT_TRUE(isOldOrNew(step <= vv_replace_step::kRename));
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

            MakeFile("tagged.bin", "VTST");
            EXPECT_EQ(vv_test::RunWriteDyingAt(step, update), vv_test::kDiedAtStep);
            EXPECT_TRUE(isOldOrNew(step <= vv_replace_step::kRename));
            vv_test::RemoveAllBut(dir_, "tagged.bin");
        }
    }
}

TEST_F(XMPFilesTest, SafeUpdateThroughALinkKeepsTheLink) {
    fs::create_directory(Path("store"));
    const std::string real = MakeFile("store/tagged.bin", "VTST");
    const std::string link = Path("link.bin");
    fs::create_symlink("store/tagged.bin", link);
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(link.c_str(), kVTST, kXMPFiles_OpenForUpdate));
    files.PutXMP(Changed("second"));
    files.CloseFile(kXMPFiles_UpdateSafely);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "store/tagged.bin");
    XMPFiles reread;
    ASSERT_TRUE(reread.OpenFile(real.c_str(), kVTST, 0));
    EXPECT_EQ(CreatorOf(reread), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("store")), fs::directory_iterator()), 1);
}

TEST_F(XMPFilesTest, CloseWithoutChangesDoesNotWrite) {
    const std::string path = MakeFile("tagged.bin", "VTST");
    gFailUpdate = true;  // any UpdateFile call would fail the close
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
    files.CloseFile(kXMPFiles_UpdateSafely);
    ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate | kXMPFiles_OptimizeFileLayout));
    EXPECT_EQ(Catch([&] { files.CloseFile(0); }).id, kXMPErr_WriteError);
}

TEST_F(XMPFilesTest, OwningHandlerRefusesSafeUpdateAndStaysOpen) {
    const std::string path = MakeFile("owned.bin", "OWNX");
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(path.c_str(), kXMP_UnknownFile, kXMPFiles_OpenForUpdate));
    EXPECT_EQ(files.fileIO, nullptr);
    files.PutXMP(Changed("owned"));
    const Caught refused = Catch([&] { files.CloseFile(kXMPFiles_UpdateSafely); });
    EXPECT_EQ(refused.id, kXMPErr_Unavailable);
    EXPECT_EQ(refused.message, "XMPFiles::CloseFile - Safe update not supported");
    EXPECT_NE(files.handler, nullptr);
    EXPECT_EQ(ReadAll(path), "OWNX" + packet_);
    files.CloseFile(0);
    EXPECT_EQ(files.handler, nullptr);
    EXPECT_NE(ReadAll(path).find("owned"), std::string::npos);
}

TEST_F(XMPFilesTest, PutXMPInjectionRules) {
    WriteAll(Path("empty.bin"), "VTST");
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(Path("empty.bin").c_str(), kVTST, kXMPFiles_OpenForUpdate));
    EXPECT_FALSE(files.GetXMP(nullptr));
    files.handler->handlerFlags &= ~kXMPFiles_CanInjectXMP;
    const Caught inject = Catch([&] { files.PutXMP(Changed("x")); });
    EXPECT_EQ(inject.id, kXMPErr_Unavailable);
    EXPECT_EQ(inject.message, "XMPFiles::PutXMP - Can't inject XMP");
    files.handler->handlerFlags |= kXMPFiles_CanInjectXMP;
    files.handler->defaultCharForm = kXMP_CharUnknown;
    const Caught form = Catch([&] { files.PutXMP(Changed("x")); });
    EXPECT_EQ(form.message, "XMPFiles::PutXMP - No standard character form");
    files.handler->defaultCharForm = kXMP_Char8Bit;
    files.PutXMP(packet_.c_str(), static_cast<XMP_StringLen>(packet_.size()));
    files.CloseFile();
    EXPECT_NE(ReadAll(Path("empty.bin")).find("first"), std::string::npos);
}

TEST_F(XMPFilesTest, ExactLengthRewriteKeepsThePacketSize) {
    SXMPMeta meta = Changed("first");
    meta.SerializeToBuffer(&packet_, 0, 4000);
    const std::string path = MakeFile("padded.bin", "VTST");
    gStreamFlags = kXMPFiles_CanInjectXMP | kXMPFiles_PrefersInPlace | kXMPFiles_AllowsSafeUpdate;
    XMPFiles files;
    ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
    files.PutXMP(Changed("a slightly longer value"));
    EXPECT_EQ(files.handler->xmpPacket.size(), packet_.size());
    files.CloseFile();
    EXPECT_EQ(fs::file_size(path), 4 + packet_.size());
}

// ---------------------------------------------------------------------------
// Packet analysis

TEST(FillPacketInfoTest, CharacterFormsAndTrailer) {
    const struct {
        std::string bytes;
        XMP_Uns8 form;
    } forms[] = {
        {"<", kXMP_Char8Bit},
        {std::string("\0<", 2), kXMP_Char16BitBig},
        {std::string("<\0", 2), kXMP_Char16BitLittle},
        {std::string("\xFF\xFE\x41\x42", 4), kXMP_Char16BitLittle},
        {std::string("\xFF\xFE\0\0", 4), kXMP_Char32BitLittle},
        {std::string("\xFE\xFF\0<", 4), kXMP_Char16BitBig},
        {std::string("\0\0\xFE\xFF", 4), kXMP_Char32BitBig},
        {std::string("\0\0\0<", 4), kXMP_Char32BitBig},
        {std::string("\0\0\0\0", 4), kXMP_CharUnknown},
        {std::string("<\0\0\0", 4), kXMP_Char32BitLittle},
        {"<?xp", kXMP_Char8Bit},
    };
    for (const auto& c : forms) {
        XMP_PacketInfo info;
        FillPacketInfo(c.bytes, &info);
        EXPECT_EQ(info.charForm, c.form) << c.bytes.size();
    }

    for (char access : {'w', 'r'}) {
        const std::string packet = std::string("<x:xmpmeta/>") + "          " + "<?xpacket end='" + access + "'?>";
        XMP_PacketInfo info;
        info.offset = 77;
        FillPacketInfo(packet, &info);
        EXPECT_EQ(info.charForm, kXMP_Char8Bit);
        EXPECT_TRUE(info.hasWrapper);
        EXPECT_EQ(info.writable != 0, access == 'w');
        EXPECT_EQ(info.padding, 10);
        EXPECT_EQ(info.offset, 77);
    }

    // UTF-16 big-endian: the '<' found is the low byte of its unit.
    std::string wide;
    for (char c : std::string("<a/>    <?xpacket end='w'?>")) {
        wide += '\0';
        wide += c;
    }
    XMP_PacketInfo info;
    FillPacketInfo(wide, &info);
    EXPECT_EQ(info.charForm, kXMP_Char16BitBig);
    EXPECT_TRUE(info.hasWrapper);
    EXPECT_TRUE(info.writable);
    EXPECT_EQ(info.padding, 8);
}

// ---------------------------------------------------------------------------
// Client wrapper through the C-level entries

TEST_F(XMPFilesTest, ClientWrapperRoundTrip) {
    using SXMPFiles = TXMPFiles<std::string>;
    ASSERT_TRUE(SXMPFiles::Initialize(0));
    const std::string path = MakeFile("tagged.bin", "VTST");
    {
        SXMPFiles files;
        ASSERT_TRUE(files.OpenFile(path.c_str(), kVTST, kXMPFiles_OpenForUpdate));
        SXMPMeta meta;
        ASSERT_TRUE(files.GetXMP(&meta));
        meta.SetProperty(kXMP_NS_XMP, "CreatorTool", "wrapped");
        files.PutXMP(meta);
        files.CloseFile(kXMPFiles_UpdateSafely);
    }
    {
        std::unique_ptr<XMPFiles_IO> io(XMPFiles_IO::New_XMPFiles_IO(path.c_str(), true));
        SXMPFiles files;
        ASSERT_TRUE(files.OpenFile(io.get(), kVTST, 0));
        SXMPMeta meta;
        ASSERT_TRUE(files.GetXMP(&meta));
        std::string value;
        EXPECT_TRUE(meta.GetProperty(kXMP_NS_XMP, "CreatorTool", &value, nullptr));
        EXPECT_EQ(value, "wrapped");
        try {
            files.PutXMP(meta);
            ADD_FAILURE() << "read-only put accepted";
        } catch (const XMP_Error& error) {
            EXPECT_EQ(error.GetID(), kXMPErr_BadObject);
            EXPECT_STREQ(error.GetErrMsg(), "XMPFiles::PutXMP - Not open for update");
        }
        files.CloseFile();
    }
    WXMP_Result r{};
    WXMPFiles_CloseFile(nullptr, 0, &r);
    EXPECT_EQ(r.int32Result, static_cast<XMP_Uns32>(kXMPErr_BadParam));
    EXPECT_STREQ(static_cast<const char*>(r.pointerResult), "XMP");
    SXMPFiles::Terminate();
}

}  // namespace
