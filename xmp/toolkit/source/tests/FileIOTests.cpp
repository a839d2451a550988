// SPDX-License-Identifier: LicenseRef-Velvane
// Host file calls, stream utilities, the file-backed stream and progress.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xmp/toolkit/source/Host_IO.hpp"
#include "xmp/toolkit/source/XIO.hpp"
#include "xmp/toolkit/source/XMPFiles_IO.hpp"
#include "xmp/toolkit/source/XMP_ProgressTracker.hpp"

namespace fs = std::filesystem;

namespace {

struct Caught {
    XMP_Int32 id = -1;
    std::string message;
};

Caught Catch(const std::function<void()>& call) {
    Caught caught;
    try {
        call();
    } catch (const XMP_Error& error) {
        caught.id = error.GetID();
        caught.message = error.GetErrMsg() != nullptr ? error.GetErrMsg() : "";
    }
    return caught;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vv_fileio_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Files made read-only by a test must not stop the clean-up.
        std::error_code ec;
        for (auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// ---------------------------------------------------------------------------
// Host_IO

TEST_F(FileIOTest, TempFilesAreClaimedBesideTheSourceWithTheFirstFreeNumber) {
    const std::string source = Path("b.xmp");
    WriteAll(source, "x");
    EXPECT_EQ(Host_IO::CreateTemp(source.c_str()), source + "._00_");
    EXPECT_EQ(Host_IO::CreateTemp(source.c_str()), source + "._01_");

    // A link planted under the next name is skipped, never written through.
    const std::string victim = Path("victim");
    WriteAll(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), (source + "._02_").c_str()), 0);
    EXPECT_EQ(Host_IO::CreateTemp(source.c_str()), source + "._03_");
    EXPECT_EQ(ReadAll(victim), "keep");

    for (int n = 4; n < 100; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "._%02d_", n);
        WriteAll(source + suffix, "");
    }
    EXPECT_EQ(Host_IO::MakeTempPath(source.c_str()), "");
    const Caught full = Catch([&] { Host_IO::CreateTemp(source.c_str()); });
    EXPECT_EQ(full.id, kXMPErr_InternalFailure);
    EXPECT_EQ(full.message, "Host_IO::CreateTemp, cannot create temp file path");
}

TEST_F(FileIOTest, CreateOpenAndModes) {
    const std::string file = Path("f.txt");
    WriteAll(file, "old");
    EXPECT_FALSE(Host_IO::Create(file.c_str()));
    EXPECT_EQ(ReadAll(file), "old");
    const Caught onFolder = Catch([&] { Host_IO::Create(dir_.c_str()); });
    EXPECT_EQ(onFolder.id, kXMPErr_InternalFailure);
    EXPECT_EQ(onFolder.message, "Host_IO::Create, path exists but is not a file");
    EXPECT_TRUE(Host_IO::Create(Path("new").c_str()));
    EXPECT_EQ(Host_IO::GetFileMode(Path("new").c_str()), Host_IO::kFMode_IsFile);

    EXPECT_EQ(Host_IO::GetFileMode(dir_.c_str()), Host_IO::kFMode_IsFolder);
    EXPECT_EQ(Host_IO::GetFileMode("/dev/null"), Host_IO::kFMode_IsOther);
    EXPECT_EQ(Host_IO::GetFileMode(Path("absent").c_str()), Host_IO::kFMode_DoesNotExist);
    EXPECT_EQ(Host_IO::GetChildMode((dir_ + "/").c_str(), "f.txt"), Host_IO::kFMode_IsFile);

    EXPECT_EQ(Host_IO::Open(Path("absent").c_str(), true), Host_IO::noFileRef);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const Caught readOnlyFile = Catch([&] { Host_IO::Open(file.c_str(), false); });
    EXPECT_EQ(readOnlyFile.id, kXMPErr_FilePermission);
    const Host_IO::FileRef fd = Host_IO::Open(file.c_str(), true);
    ASSERT_NE(fd, Host_IO::noFileRef);
    EXPECT_EQ(Host_IO::Length(fd), 3);
    const Caught badMode = Catch([&] { Host_IO::Seek(fd, 0, 3); });
    EXPECT_EQ(badMode.message, "Host_IO::Seek, Invalid seek mode");
    const Caught tooLarge = Catch([&] {
        char byte = 0;
        Host_IO::Read(fd, &byte, 0x80000000U);
    });
    EXPECT_EQ(tooLarge.id, kXMPErr_EnforceFailure);
    Host_IO::Close(fd);

    EXPECT_TRUE(Host_IO::Writable(Path("absent").c_str(), false));
    EXPECT_TRUE(Host_IO::Writable(Path("absent").c_str(), true));  // the folder is writable
    EXPECT_FALSE(Host_IO::Writable("/dev/null", false));
}

TEST_F(FileIOTest, RenameRefusesToReplaceAndDeleteHandlesKinds) {
    WriteAll(Path("a"), "A");
    WriteAll(Path("b"), "B");
    const Caught exists = Catch([&] { Host_IO::Rename(Path("a").c_str(), Path("b").c_str()); });
    EXPECT_EQ(exists.message, "Host_IO::Rename, new path exists");
    EXPECT_EQ(ReadAll(Path("b")), "B");

    Host_IO::SwapData(Path("a").c_str(), Path("b").c_str());
    EXPECT_EQ(ReadAll(Path("a")), "B");
    EXPECT_EQ(ReadAll(Path("b")), "A");
    // A failing swap restores both names.
    const Caught missing = Catch([&] { Host_IO::SwapData(Path("a").c_str(), Path("absent").c_str()); });
    EXPECT_EQ(missing.id, kXMPErr_ExternalFailure);
    EXPECT_EQ(ReadAll(Path("a")), "B");

    fs::create_directory(Path("sub"));
    WriteAll(Path("sub/x"), "");
    const Caught notEmpty = Catch([&] { Host_IO::Delete(Path("sub").c_str()); });
    EXPECT_EQ(notEmpty.message, "Host_IO::Delete, rmdir failure");
    Host_IO::Delete(Path("sub/x").c_str());
    Host_IO::Delete(Path("sub").c_str());
    Host_IO::Delete(Path("absent").c_str());
    EXPECT_FALSE(Host_IO::Exists(Path("sub").c_str()));
}

TEST_F(FileIOTest, ModifyDateIsUTC) {
    WriteAll(Path("d"), "");
    struct timespec times[2] = {{0, 0}, {86400 * 365 + 3723, 0}};  // 1971-01-01 01:02:03 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("d").c_str(), times, 0), 0);
    XMP_DateTimeRecord date{};
    ASSERT_TRUE(Host_IO::GetModifyDate(Path("d").c_str(), &date));
    EXPECT_EQ(date.year, 1971);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.hour, 1);
    EXPECT_EQ(date.minute, 2);
    EXPECT_EQ(date.second, 3);
    EXPECT_TRUE(date.hasZone);
    EXPECT_EQ(date.zoneSign, kXMP_TimeIsUTC);
    EXPECT_FALSE(Host_IO::GetModifyDate(Path("absent").c_str(), &date));
}

// ---------------------------------------------------------------------------
// Path utilities

TEST(XIOPaths, SplitLeafName) {
    const struct {
        const char* in;
        const char* path;
        const char* leaf;
    } cases[] = {
        {"/a/b/", "/a", "b"}, {"/b", "", "b"}, {"b", "b", ""}, {"ab", "", "ab"}, {"/", "", ""}, {"", "", ""},
        {"a/b.c", "a", "b.c"},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        std::string leaf = "junk";
        XIO::SplitLeafName(&path, &leaf);
        EXPECT_EQ(path, c.path) << c.in;
        EXPECT_EQ(leaf, c.leaf) << c.in;
    }
}

TEST(XIOPaths, SplitFileExtension) {
    const struct {
        const char* in;
        bool lower;
        const char* path;
        const char* ext;
    } cases[] = {
        {"dir.v2/name", true, "dir", "v2/name"},
        {"Photo.JPG", true, "Photo", "jpg"},
        {"Photo.JPG", false, "Photo", "JPG"},
        {"name", true, "name", ""},
        {"a.b.Tif", true, "a.b", "tif"},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        std::string ext = "junk";
        XIO::SplitFileExtension(&path, &ext, c.lower);
        EXPECT_EQ(path, c.path) << c.in;
        EXPECT_EQ(ext, c.ext) << c.in;
    }
}

TEST_F(FileIOTest, MatchingChildrenAreSortedFilteredAndNeverHidden) {
    for (const char* name : {"b.xml", "a.XML", ".hidden.xml", "c.txt"}) WriteAll(Path(name), "");
    fs::create_directory(Path("folder.xml"));
    const struct {
        std::vector<std::string> patterns;
        bool folders;
        bool files;
        bool prefix;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, true, true, false, {}},
        {{""}, true, true, false, {"a.XML", "b.xml", "c.txt", "folder.xml"}},
        {{""}, false, true, false, {"a.XML", "b.xml", "c.txt"}},
        {{""}, true, false, false, {"folder.xml"}},
        {{""}, false, false, false, {}},
        {{"xml$", "^c"}, false, true, true, {dir_ + "/b.xml", dir_ + "/c.txt"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> result;
        GetMatchingChildren(result, dir_, c.patterns, c.folders, c.files, c.prefix);
        EXPECT_EQ(result, c.expected);
    }
    std::vector<std::string> none;
    GetMatchingChildren(none, Path("absent"), "", true, true, false);
    EXPECT_TRUE(none.empty());
}

// ---------------------------------------------------------------------------
// The file-backed stream and the stream utilities

class StreamTest : public FileIOTest {
protected:
    std::unique_ptr<XMPFiles_IO> OpenBytes(const std::string& bytes, bool readOnly) {
        WriteAll(Path("s.bin"), bytes);
        return std::unique_ptr<XMPFiles_IO>(XMPFiles_IO::New_XMPFiles_IO(Path("s.bin").c_str(), readOnly));
    }
};

TEST_F(StreamTest, ReadSeekTruncateBounds) {
    auto io = OpenBytes(std::string(30, 'r'), false);
    ASSERT_NE(io, nullptr);
    char buffer[20];
    io->Seek(-10, kXMP_SeekFromEnd);
    const Caught short1 = Catch([&] { io->Read(buffer, 20, true); });
    EXPECT_EQ(short1.message, "XMPFiles_IO::Read, not enough data");
    EXPECT_EQ(io->Read(buffer, 20, false), 10U);

    const Caught negative = Catch([&] { io->Seek(-1, kXMP_SeekFromStart); });
    EXPECT_EQ(negative.id, kXMPErr_EnforceFailure);
    EXPECT_NE(negative.message.find("(newOffset >= 0)"), std::string::npos);

    EXPECT_EQ(io->Seek(40, kXMP_SeekFromStart), 40);  // extends
    EXPECT_EQ(io->Length(), 40);
    EXPECT_EQ(fs::file_size(Path("s.bin")), 40U);

    const Caught longer = Catch([&] { io->Truncate(41); });
    EXPECT_EQ(longer.id, kXMPErr_EnforceFailure);
    io->Truncate(5);
    EXPECT_EQ(io->Length(), 5);
    EXPECT_EQ(io->Offset(), 5);  // pulled back from 40
    io->Seek(0, kXMP_SeekFromStart);
    io->Write("ABCDEFG", 7);
    EXPECT_EQ(io->Length(), 7);
    io->Close();
    EXPECT_EQ(ReadAll(Path("s.bin")), "ABCDEFG");
}

TEST_F(StreamTest, ReadOnlyStreamRefusesChanges) {
    auto io = OpenBytes("abc", true);
    ASSERT_NE(io, nullptr);
    const struct {
        const char* message;
        XMP_Int32 id;
        std::function<void()> call;
    } cases[] = {
        {"New_XMPFiles_IO, write not permitted on read only file", kXMPErr_FilePermission, [&] { io->Write("x", 1); }},
        {"New_XMPFiles_IO, truncate not permitted on read only file", kXMPErr_FilePermission,
         [&] { io->Truncate(1); }},
        {"XMPFiles_IO::Seek, read-only seek beyond EOF", kXMPErr_EnforceFailure, [&] { io->Seek(4, 0); }},
        {"XMPFiles_IO::DeriveTemp, can't derive from read-only", kXMPErr_InternalFailure, [&] { io->DeriveTemp(); }},
        {"XMPFiles_IO::AbsorbTemp, no temp to absorb", kXMPErr_InternalFailure, [&] { io->AbsorbTemp(); }},
    };
    for (const auto& c : cases) {
        const Caught caught = Catch(c.call);
        EXPECT_EQ(caught.id, c.id) << c.message;
        EXPECT_EQ(caught.message, c.message);
    }
    EXPECT_EQ(ReadAll(Path("s.bin")), "abc");

    const Caught folder = Catch([&] { XMPFiles_IO::New_XMPFiles_IO(dir_.c_str(), true); });
    EXPECT_EQ(folder.id, kXMPFiles_ErrPathNotAFile);
    EXPECT_EQ(XMPFiles_IO::New_XMPFiles_IO(Path("absent").c_str(), true), nullptr);
}

TEST_F(StreamTest, TemporaryReplacesTheFileOnlyWhenAbsorbed) {
    auto io = OpenBytes("original", false);
    ASSERT_EQ(::chmod(Path("s.bin").c_str(), 0600), 0);
    XMP_IO* temp = io->DeriveTemp();
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(io->DeriveTemp(), temp);
    EXPECT_TRUE(fs::exists(Path("s.bin._00_")));
    temp->Write("discarded", 9);
    io->DeleteTemp();
    EXPECT_FALSE(fs::exists(Path("s.bin._00_")));
    EXPECT_EQ(ReadAll(Path("s.bin")), "original");

    temp = io->DeriveTemp();
    temp->Write("replacement", 11);
    io->Seek(3, kXMP_SeekFromStart);
    io->AbsorbTemp();
    EXPECT_EQ(ReadAll(Path("s.bin")), "replacement");
    EXPECT_EQ(io->Offset(), 0);
    EXPECT_EQ(io->Length(), 11);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    struct stat info {};
    ASSERT_EQ(::stat(Path("s.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // A temporary left behind is removed with its owner.
    io->DeriveTemp();
    io.reset();
    EXPECT_FALSE(fs::exists(Path("s.bin._00_")));
}

TEST_F(StreamTest, MoveWithinOneStreamHandlesOverlapBothWays) {
    std::string bytes(200, 0);
    for (int i = 0; i < 200; ++i) bytes[i] = static_cast<char>(i);
    auto io = OpenBytes(bytes, false);
    XIO::Move(io.get(), 0, io.get(), 100, 200, nullptr, nullptr);
    io->Close();
    std::string moved = ReadAll(Path("s.bin"));
    ASSERT_EQ(moved.size(), 300U);
    EXPECT_EQ(moved.substr(100), bytes);
    EXPECT_EQ(moved.substr(0, 100), bytes.substr(0, 100));

    io = OpenBytes(bytes, false);
    XIO::Move(io.get(), 50, io.get(), 0, 150, nullptr, nullptr);
    io->Close();
    EXPECT_EQ(ReadAll(Path("s.bin")).substr(0, 150), bytes.substr(50));
}

TEST_F(StreamTest, CopyInPiecesWithAbort) {
    std::string bytes(150000, 'c');
    bytes[149999] = 'z';
    auto src = OpenBytes(bytes, true);
    WriteAll(Path("d.bin"), "");
    std::unique_ptr<XMPFiles_IO> dst(XMPFiles_IO::New_XMPFiles_IO(Path("d.bin").c_str(), false));
    int asked = 0;
    auto count = [](void* arg) {
        ++*static_cast<int*>(arg);
        return false;
    };
    XIO::Copy(src.get(), dst.get(), 0, count, &asked);
    XIO::Copy(src.get(), dst.get(), -5, count, &asked);
    EXPECT_EQ(asked, 0);
    XIO::Copy(src.get(), dst.get(), 150000, count, &asked);
    EXPECT_EQ(asked, 3);  // 64 KiB pieces
    dst->Close();
    EXPECT_EQ(ReadAll(Path("d.bin")), bytes);

    src->Seek(0, kXMP_SeekFromStart);
    const Caught aborted = Catch([&] {
        XIO::Copy(src.get(), dst.get(), 10, [](void*) { return true; }, nullptr);
    });
    EXPECT_EQ(aborted.id, kXMPErr_UserAbort);
    EXPECT_EQ(aborted.message, "XIO::Copy, user abort");
}

TEST_F(StreamTest, ReplaceTextFileInPlaceAndSafely) {
    for (bool safe : {false, true}) {
        for (const char* text : {"short", "a much longer replacement text"}) {
            auto io = OpenBytes("original content", false);
            XIO::ReplaceTextFile(io.get(), text, safe);
            io->Close();
            EXPECT_EQ(ReadAll(Path("s.bin")), text) << safe;
        }
    }
}

// ---------------------------------------------------------------------------
// Progress

struct Notice {
    float elapsed;
    float fraction;
    float toGo;
};

bool Record(void* context, float elapsed, float fraction, float toGo) {
    static_cast<std::vector<Notice>*>(context)->push_back({elapsed, fraction, toGo});
    return true;
}

TEST(ProgressTracker, NoticesFollowTheIntervalAndStartStopSetting) {
    std::vector<Notice> notices;
    ProgressCallbackInfo info;
    info.clientProc = &Record;
    info.context = &notices;
    info.interval = 0.0f;
    info.sendStartStop = true;

    XMP_ProgressTracker startStop(info);
    startStop.BeginWork();
    startStop.WorkComplete();
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_EQ(notices[0].fraction, 0.0f);
    EXPECT_EQ(notices[1].fraction, 1.0f);
    EXPECT_EQ(startStop.TotalWork(), 1.0f);

    notices.clear();
    info.sendStartStop = false;
    XMP_ProgressTracker periodic(info);
    periodic.BeginWork(100.0f);
    EXPECT_TRUE(notices.empty());
    periodic.AddWorkDone(25.0f);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_FLOAT_EQ(notices[0].fraction, 0.25f);
    EXPECT_GE(notices[0].toGo, 0.0f);

    // Without a total the fraction stays 0.
    notices.clear();
    XMP_ProgressTracker noTotal(info);
    noTotal.BeginWork();
    noTotal.AddWorkDone(5.0f);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].fraction, 0.0f);

    // A long interval holds the periodic notices back.
    notices.clear();
    info.interval = 3600.0f;
    XMP_ProgressTracker slow(info);
    slow.BeginWork(10.0f);
    slow.AddWorkDone(5.0f);
    slow.WorkComplete();
    EXPECT_TRUE(notices.empty());
}

TEST(ProgressTracker, StopAnswerAbortsAndWritesCountAsWork) {
    ProgressCallbackInfo info;
    info.clientProc = [](void*, float, float, float) { return false; };
    info.interval = 0.0f;
    XMP_ProgressTracker tracker(info);
    tracker.BeginWork(10.0f);
    const Caught caught = Catch([&] { tracker.AddWorkDone(1.0f); });
    EXPECT_EQ(caught.id, kXMPErr_ProgressAbort);
    EXPECT_EQ(caught.message, "Abort signaled by progress reporting callback");

    ProgressCallbackInfo silentInfo;
    XMP_ProgressTracker silent(silentInfo);
    silent.BeginWork(0.0f);
    silent.AddWorkDone(-3.0f);
    EXPECT_EQ(silent.WorkDone(), 0.0f);
}

TEST_F(StreamTest, WritesFeedTheTracker) {
    ProgressCallbackInfo info;
    info.clientProc = [](void*, float, float, float) { return true; };
    info.interval = 3600.0f;
    XMP_ProgressTracker tracker(info);
    tracker.BeginWork(0.0f);
    auto io = OpenBytes("", false);
    io->SetProgressTracker(&tracker);
    io->Write("12345", 5);
    XMP_IO* temp = io->DeriveTemp();
    temp->Write("678", 3);
    EXPECT_EQ(tracker.WorkDone(), 8.0f);
    io->DeleteTemp();
}

}  // namespace
