#include "vx_sdk/source/runtime/vx_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"

#include "platform/tests/replace_crash_support.h"

namespace fs = std::filesystem;

namespace {

int32 CodeOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch folder and a vx_base_directory on it.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vx_fs_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fRoot = std::string(tmpl) + "/";
        fDir = std::make_unique<vx_base_directory>(dng_string(fRoot.c_str()));
    }
    void TearDown() override { fs::remove_all(fRoot); }

    std::unique_ptr<vx_file> File(const char* name, bool create = false)
    {
        return std::unique_ptr<vx_file>(fDir->OpenFile(name, create, false));
    }

    std::string fRoot;
    std::unique_ptr<vx_base_directory> fDir;
    vx_base_file_system fFileSystem;
};

} // namespace

TEST(FilePathTest, PathHelpers)
{
    struct
    {
        const char* path;
        const char* parent;  // null: throws
        const char* leaf;
        const char* withSlash;
        const char* withoutSlash;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", "/a/b/c.txt/", "/a/b/c.txt"},
        {"/a/b/", "/a/", "", "/a/b/", "/a/b"},
        {"/x", "/", "x", "/x/", "/x"},
        {"/", nullptr, "", "/", ""},
        {"abc", nullptr, "abc", "abc/", "abc"},
    };
    for (const auto& c : cases)
    {
        dng_string path(c.path);
        if (c.parent)
            EXPECT_STREQ(ParentPath(path).Get(), c.parent) << c.path;
        else
            EXPECT_EQ(CodeOf([&] { ParentPath(path); }), dng_error_unknown) << c.path;
        EXPECT_STREQ(LeafName(path).Get(), c.leaf) << c.path;
        dng_string a = path, b = path;
        EnsureTrailingSlash(a);
        RemoveTrailingSlash(b);
        EXPECT_STREQ(a.Get(), c.withSlash) << c.path;
        EXPECT_STREQ(b.Get(), c.withoutSlash) << c.path;
    }
}

TEST(FilePathTest, ExtensionIsAfterTheLastDotAmongTheFinalCharacters)
{
    struct
    {
        const char* name;
        uint32 maxLength;
        const char* extension;
        const char* replaced;  // with ".xmp"
    } cases[] = {
        {"IMG_1.NEF", 4, "NEF", "IMG_1.xmp"},
        {"photo.tiff", 4, "tiff", "photo.xmp"},
        {"photo.jpeg2", 4, "", "photo.jpeg2.xmp"},  // dot outside the last five characters
        {"a.b.c", 4, "c", "a.b.xmp"},
        {"notes", 4, "", "notes.xmp"},
        {"trailing.", 4, "", "trailing.xmp"},
        {".x", 4, "x", ".xmp"},
        {"", 4, "", ".xmp"},
        {"file.longer", 6, "longer", "file.xmp"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(GetExtension(dng_string(c.name), c.maxLength).Get(), c.extension) << c.name;
        EXPECT_STREQ(ReplaceExtension(dng_string(c.name), ".xmp", c.maxLength).Get(), c.replaced) << c.name;
    }
}

TEST_F(FileSystemTest, FileStepErrorsByEntryKind)
{
    fs::create_directory(fRoot + "sub");
    WriteAll(fRoot + "plain", "x");

    EXPECT_FALSE(fDir->FileExists("sub"));
    EXPECT_EQ(CodeOf([&] { File("sub"); }), dng_error_not_a_file);
    EXPECT_EQ(CodeOf([&] { File("missing"); }), dng_error_file_not_found);
    EXPECT_TRUE(fDir->FileExists("plain"));
    // A file's name with a folder's trailing "/" does not open the file.
    EXPECT_EQ(CodeOf([&] { File("plain/"); }), dng_error_file_not_found);
    EXPECT_EQ(CodeOf([&] { File("plain/", true); }), dng_error_file_not_found);
    EXPECT_EQ(CodeOf([&] { fFileSystem.OpenFile((fRoot + "plain/").c_str(), false, false); }),
              dng_error_file_not_found);
    EXPECT_FALSE(fDir->FileExists("plain/"));

    // Without a folder that exists the file cannot be made.
    EXPECT_EQ(CodeOf([&] { File("nofolder/new", true); }), dng_error_create_file_failed);

    auto made = File("new", true);
    EXPECT_STREQ(made->Path().Get(), (fRoot + "new").c_str());
    EXPECT_STREQ(made->Name().Get(), "new");
    EXPECT_TRUE(fs::is_regular_file(fRoot + "new"));
    EXPECT_EQ(fs::file_size(fRoot + "new"), 0u);
    std::unique_ptr<vx_directory> parent(made->Parent());
    EXPECT_TRUE(parent->SameAs(*fDir));

    // Find keeps what the owner held when nothing is found.
    std::unique_ptr<vx_file> held(new vx_base_file(dng_string("/held")));
    EXPECT_FALSE(fDir->FindFile("sub", held));
    EXPECT_STREQ(held->Path().Get(), "/held");
    EXPECT_TRUE(fDir->FindFile("plain", held));
    EXPECT_STREQ(held->Path().Get(), (fRoot + "plain").c_str());
}

TEST_F(FileSystemTest, SubfolderStep)
{
    WriteAll(fRoot + "plain", "x");
    EXPECT_EQ(CodeOf([&] { delete fDir->OpenSubdirectory("plain", true, false); }), dng_error_directory_not_found);
    EXPECT_EQ(CodeOf([&] { delete fDir->OpenSubdirectory("missing", false, true); }), dng_error_directory_not_found);
    std::unique_ptr<vx_directory> held;
    EXPECT_FALSE(fDir->FindSubdirectory("plain", held));
    EXPECT_FALSE(fDir->FindSubdirectory("missing", held));
    EXPECT_EQ(held, nullptr);

    std::unique_ptr<vx_directory> made(fDir->OpenSubdirectory("made", true, false));
    EXPECT_STREQ(made->Path().Get(), (fRoot + "made/").c_str());
    struct stat info;
    ASSERT_EQ(stat((fRoot + "made").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(fDir->FindSubdirectory("made", held));

    // A parent that is missing cannot take a subfolder.
    vx_base_directory gone(dng_string((fRoot + "gone/").c_str()));
    EXPECT_EQ(CodeOf([&] { delete gone.OpenSubdirectory("x", true, false); }), dng_error_create_directory_failed);
}

TEST_F(FileSystemTest, ConcurrentCreatorsOfOneSubfolderAllSucceed)
{
    for (int round = 0; round < 20; ++round)
    {
        std::string name = "race" + std::to_string(round);
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                vx_base_directory dir(dng_string(fRoot.c_str()));
                try
                {
                    delete dir.OpenSubdirectory(name.c_str(), true, false);
                }
                catch (...)
                {
                    ++failures;
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(failures.load(), 0) << name;
    }
}

TEST_F(FileSystemTest, SpecialDirectories)
{
    fs::create_directories(fRoot + "caches");
    fs::create_directories(fRoot + "lib");
    SetSystemFolders("", (fRoot + "user").c_str(), (fRoot + "caches").c_str(), fRoot.c_str(), "", "",
                     fRoot.c_str(), "", (fRoot + "lib").c_str());

    EXPECT_EQ(fFileSystem.SpecialDirectory(9, false, true), nullptr);
    EXPECT_EQ(CodeOf([&] { fFileSystem.SpecialDirectory(9, false, false); }), dng_error_unknown);
    // The user's application-support folder does not exist here.
    EXPECT_EQ(fFileSystem.SpecialDirectory(kUserApplicationSupport, true, true), nullptr);
    EXPECT_EQ(CodeOf([&] { fFileSystem.SpecialDirectory(kUserApplicationSupport, false, false); }),
              dng_error_directory_not_found);
    EXPECT_EQ(fFileSystem.SpecialDirectory(kEngineCaches, false, true), nullptr);

    const struct
    {
        uint32 which;
        std::string path;
    } cases[] = {
        {kTemporary, fRoot},
        {kHome, fRoot},
        {kEngineCaches, fRoot + "caches/Ovexa Velvane/"},
        {kEngineCaches2, fRoot + "caches/Ovexa Velvane 2/"},
        {kBigTableGroupCache, fRoot + "caches/Ovexa Velvane BigTableGroupCache/"},
        {kUserPreferences, fRoot + "lib/Preferences/"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<vx_directory> dir(fFileSystem.SpecialDirectory(c.which, true, false));
        ASSERT_NE(dir, nullptr) << c.which;
        EXPECT_EQ(std::string(dir->Path().Get()), c.path) << c.which;
    }
    ClearSystemFolders();
}

TEST_F(FileSystemTest, OpenByPath)
{
    WriteAll(fRoot + "plain", "x");
    EXPECT_TRUE(fFileSystem.FileExists((fRoot + "plain").c_str()));
    EXPECT_FALSE(fFileSystem.FileExists(fRoot.c_str()));
    EXPECT_FALSE(fFileSystem.FileExists((fRoot + "missing").c_str()));
    EXPECT_EQ(CodeOf([&] { fFileSystem.OpenFile(fRoot.c_str(), false, false); }), dng_error_not_a_file);

    std::string noSlash = fRoot.substr(0, fRoot.size() - 1);
    std::unique_ptr<vx_directory> dir(fFileSystem.OpenDirectory(noSlash.c_str(), false));
    EXPECT_STREQ(dir->Path().Get(), fRoot.c_str());
    EXPECT_EQ(fFileSystem.OpenDirectory((fRoot + "plain").c_str(), true), nullptr);
    EXPECT_EQ(CodeOf([&] { fFileSystem.OpenDirectory("", false); }), dng_error_directory_not_found);

    EXPECT_EQ(CodeOf([&] { vx_base_directory::NativePath(*dir); }), 0);
    struct other_dir : vx_base_directory
    {
        using vx_base_directory::vx_base_directory;
    };
    struct foreign_file : vx_file
    {
        dng_stream* OpenStream(uint32, uint32, bool) override { return nullptr; }
        vx_directory* Parent() const override { return nullptr; }
        dng_string Name() const override { return dng_string(); }
        void Delete(bool) override {}
        dng_string Path() const override { return dng_string(); }
        vx_file_time CreationTime() const override { return 0; }
        vx_file_time ModificationTime() const override { return 0; }
        void ReplaceWith(vx_file&) override {}
        bool SameAs(const vx_file&) const override { return false; }
    } foreign;
    EXPECT_EQ(CodeOf([&] { vx_base_file::NativePath(foreign); }), dng_error_unknown);
}

TEST_F(FileSystemTest, ListWithAndWithoutTimes)
{
    dng_string_list files, subs;
    std::vector<uint64> times;
    vx_base_directory missing(dng_string((fRoot + "missing/").c_str()));
    files.Insert(0, dng_string("kept"));
    EXPECT_FALSE(missing.List(files, &subs, &times));
    EXPECT_EQ(files.Count(), 1u);
    EXPECT_EQ(subs.Count(), 0u);
    EXPECT_TRUE(times.empty());

    WriteAll(fRoot + "a", "1");
    fs::create_directory(fRoot + "d");
    ASSERT_EQ(symlink((fRoot + "nowhere").c_str(), (fRoot + "dangling").c_str()), 0);
    struct timespec stamp[2] = {{1000, 5}, {1234567, 890}};
    ASSERT_EQ(utimensat(AT_FDCWD, (fRoot + "a").c_str(), stamp, 0), 0);

    auto names = [](const dng_string_list& l) {
        std::set<std::string> s;
        for (uint32 i = 0; i < l.Count(); ++i)
            s.insert(l[i].Get());
        return s;
    };

    dng_string_list f1, s1;
    std::vector<uint64> t1;
    ASSERT_TRUE(fDir->List(f1, &s1, &t1));
    EXPECT_EQ(names(f1), (std::set<std::string>{"a"}));
    EXPECT_EQ(names(s1), (std::set<std::string>{"d"}));
    ASSERT_EQ(t1.size(), 1u);
    EXPECT_EQ(t1[0], ((uint64)1234567 << 32) | 890u);

    dng_string_list f2;
    ASSERT_TRUE(fDir->List(f2, nullptr, nullptr));
    EXPECT_EQ(names(f2), (std::set<std::string>{"a", "dangling"}));
}

TEST_F(FileSystemTest, FileTimes)
{
    auto file = File("t", true);
    struct timespec stamp[2] = {{1000, 0}, {0x12345678, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, (fRoot + "t").c_str(), stamp, 0), 0);
    EXPECT_EQ(file->ModificationTime(), ((uint64)0x12345678 << 32) | 999999999u);

    // The birth time is what statx reports, or 0 where it reports none.
    struct statx info;
    ASSERT_EQ(statx(AT_FDCWD, (fRoot + "t").c_str(), 0, STATX_BTIME, &info), 0);
    if (info.stx_mask & STATX_BTIME)
    {
        uint64 seconds = file->CreationTime() >> 32;
        EXPECT_NEAR((double)seconds, (double)time(nullptr), 60.0);
    }
    else
    {
        EXPECT_EQ(file->CreationTime(), 0u);
    }

    vx_base_file missing(dng_string((fRoot + "missing").c_str()));
    EXPECT_EQ(missing.CreationTime(), 0u);
    EXPECT_EQ(missing.ModificationTime(), 0u);
    uint64 now = fFileSystem.CurrentTime();
    EXPECT_NEAR((double)(now >> 32), (double)time(nullptr), 2.0);
    EXPECT_LT(now & 0xFFFFFFFFu, 1000000000u);
}

TEST_F(FileSystemTest, StreamAccessRules)
{
    WriteAll(fRoot + "f", "old contents");
    auto file = File("f");

    EXPECT_EQ(CodeOf([&] { delete file->OpenStream(4, 8192, false); }), dng_error_unknown);
    vx_base_file missing(dng_string((fRoot + "missing").c_str()));
    EXPECT_EQ(CodeOf([&] { delete missing.OpenStream(kFileAccessRead, 8192, false); }), dng_error_file_not_found);
    EXPECT_EQ(CodeOf([&] { delete missing.OpenStream(kFileAccessReadWrite, 8192, false); }),
              dng_error_write_access_denied);

    {
        std::unique_ptr<dng_stream> s(file->OpenStream(kFileAccessRead, 8192, false));
        EXPECT_EQ(s->Length(), 12u);
        s->Put("zz", 2);
        EXPECT_EQ(CodeOf([&] { s->Flush(); }), dng_error_write_access_denied);
    }
    EXPECT_EQ(ReadAll(fRoot + "f"), "old contents");

    {
        std::unique_ptr<dng_stream> s(file->OpenStream(kFileAccessWrite, 8192, false));
        EXPECT_EQ(s->Length(), 0u);
        s->Put("new", 3);
        s->Flush();
    }
    EXPECT_EQ(ReadAll(fRoot + "f"), "new");

    {
        std::unique_ptr<dng_stream> s(file->OpenStream(kFileAccessReadWrite, 8192, false));
        s->SetReadPosition(1);
        s->Put("EW!", 3);
        s->Flush();
        s->SetLength(10);  // grows the file itself, not only the stream
        EXPECT_EQ(fs::file_size(fRoot + "f"), 10u);
        s->SetLength(2);
        EXPECT_EQ(fs::file_size(fRoot + "f"), 2u);
    }
    EXPECT_EQ(ReadAll(fRoot + "f"), "nE");
}

TEST_F(FileSystemTest, ReadBeyondATruncatedFileIsAccessDenied)
{
    WriteAll(fRoot + "f", std::string(100, 'a'));
    auto file = File("f");
    std::unique_ptr<dng_stream> s(file->OpenStream(kFileAccessRead, 8192, false));
    EXPECT_EQ(s->Length(), 100u);
    ASSERT_EQ(truncate((fRoot + "f").c_str(), 10), 0);
    uint8 buffer[50];
    s->SetReadPosition(40);
    EXPECT_EQ(CodeOf([&] { s->Get(buffer, 50); }), dng_error_access_denied);
}

TEST_F(FileSystemTest, ReplaceWithMovesSourceAndKeepsTargetMode)
{
    WriteAll(fRoot + "new1", "one");
    auto source = File("new1");
    vx_base_file absent(dng_string((fRoot + "target1").c_str()));
    absent.ReplaceWith(*source);
    EXPECT_EQ(ReadAll(fRoot + "target1"), "one");
    EXPECT_FALSE(fs::exists(fRoot + "new1"));

    WriteAll(fRoot + "new2", "two");
    ASSERT_EQ(chmod((fRoot + "new2").c_str(), 0600), 0);
    ASSERT_EQ(chmod((fRoot + "target1").c_str(), 0640), 0);
    auto source2 = File("new2");
    auto target = File("target1");
    target->ReplaceWith(*source2);
    EXPECT_EQ(ReadAll(fRoot + "target1"), "two");
    struct stat info;
    ASSERT_EQ(stat((fRoot + "target1").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    vx_base_file gone(dng_string((fRoot + "gone").c_str()));
    EXPECT_EQ(CodeOf([&] { target->ReplaceWith(gone); }), dng_error_write_access_denied);
    EXPECT_EQ(CodeOf([&] { gone.Delete(false); }), dng_error_delete_file_failed);
}

TEST_F(FileSystemTest, WriteGuardPublishesOnlyCommittedWrites)
{
    enum writer_kind
    {
        kThrowBeforeWriting,
        kThrowAfterTruncating,
        kThrowMidway,
        kSucceed
    };
    const struct
    {
        const char* label;
        bool existing;
        writer_kind writer;
        const char* expected;  // null: no file
    } cases[] = {
        {"new file, writer throws", false, kThrowAfterTruncating, nullptr},
        {"new file, writer throws midway", false, kThrowMidway, nullptr},
        {"new file, success", false, kSucceed, "written"},
        {"existing, throws untouched", true, kThrowBeforeWriting, "original"},
        {"existing, throws after truncating", true, kThrowAfterTruncating, "original"},
        {"existing, throws midway", true, kThrowMidway, "original"},
        {"existing, success", true, kSucceed, "written"},
    };
    for (const auto& c : cases)
    {
        std::string target = fRoot + "out.xmp";
        fs::remove(target);
        if (c.existing)
            WriteAll(target, "original");
        try
        {
            vx_file_ref guard(*fDir, "out.xmp");
            if (c.writer == kThrowBeforeWriting)
                Throw_dng_error(dng_error_unknown);
            std::unique_ptr<dng_stream> s(guard.File().OpenStream(kFileAccessWrite, 8192, false));
            if (c.writer == kThrowAfterTruncating)
                Throw_dng_error(dng_error_write_file);
            s->Put("writ", 4);
            s->Flush();
            if (c.writer == kThrowMidway)
                Throw_dng_error(dng_error_write_file);
            s->Put("ten", 3);
            s->Flush();
            s.reset();
            guard.Commit();
            EXPECT_TRUE(guard.Committed());
            EXPECT_STREQ(guard.File().Path().Get(), target.c_str());
        }
        catch (const dng_exception&)
        {
        }
        if (c.expected)
            EXPECT_EQ(ReadAll(target), c.expected) << c.label;
        else
            EXPECT_FALSE(fs::exists(target)) << c.label;
        // No temporary is left behind in any case.
        size_t entries = std::distance(fs::directory_iterator(fRoot), fs::directory_iterator());
        EXPECT_EQ(entries, c.expected ? 1u : 0u) << c.label;
    }
}

TEST_F(FileSystemTest, WriteGuardSeesOldContentsAndRejectsFolders)
{
    WriteAll(fRoot + "f", "abcdef");
    {
        vx_file_ref guard(nullptr, dng_string((fRoot + "f").c_str()));
        std::unique_ptr<dng_stream> s(guard.File().OpenStream(kFileAccessReadWrite, 8192, false));
        EXPECT_EQ(s->Length(), 6u);
        s->SetReadPosition(2);
        s->Put("XY", 2);
        s->Flush();
        s.reset();
        EXPECT_EQ(ReadAll(fRoot + "f"), "abcdef");  // nothing visible before the commit
        guard.Commit();
    }
    EXPECT_EQ(ReadAll(fRoot + "f"), "abXYef");

    // A link stays a link; the file it points to gets the new contents.
    ASSERT_EQ(symlink((fRoot + "f").c_str(), (fRoot + "link").c_str()), 0);
    {
        vx_file_ref guard(*fDir, "link");
        std::unique_ptr<dng_stream> s(guard.File().OpenStream(kFileAccessWrite, 8192, false));
        s->Put("via link", 8);
        s->Flush();
        s.reset();
        guard.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(fRoot + "link"));
    EXPECT_EQ(ReadAll(fRoot + "f"), "via link");

    fs::create_directory(fRoot + "d");
    EXPECT_EQ(CodeOf([&] { vx_file_ref guard(*fDir, "d"); }), dng_error_not_a_file);
    EXPECT_EQ(CodeOf([&] { vx_file_ref guard(*fDir, "d/"); }), dng_error_not_a_file);
    EXPECT_EQ(CodeOf([&] { vx_file_ref guard(*fDir, "nod/"); }), dng_error_create_file_failed);
    EXPECT_EQ(CodeOf([&] { vx_file_ref guard(nullptr, dng_string((fRoot + "none/f").c_str())); }),
              dng_error_directory_not_found);
}

// The guard's temporary holds the old contents from the start, so it has
// the file's permissions from the start, and the committed file keeps them.
TEST_F(FileSystemTest, WriteGuardTemporaryIsNoMoreReadableThanTheFile)
{
    for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                           fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read})
    {
        SCOPED_TRACE((int)mode);
        const std::string target = fRoot + "private.xmp";
        WriteAll(target, "secret");
        fs::permissions(target, mode);
        vx_file_ref guard(*fDir, "private.xmp");
        EXPECT_EQ(fs::status(guard.File().Path().Get()).permissions(), mode);
        std::unique_ptr<dng_stream> s(guard.File().OpenStream(kFileAccessWrite, 8192, false));
        s->Put("public", 6);
        s->Flush();
        s.reset();
        guard.Commit();
        EXPECT_EQ(fs::status(target).permissions(), mode);
        EXPECT_EQ(ReadAll(target), "public");
    }
}

TEST_F(FileSystemTest, WriteGuardTemporaryKeepsTheExtension)
{
    vx_file_ref guard(*fDir, "photo.final.jpg");
    const std::string name = guard.File().Name().Get();
    EXPECT_NE(name, "photo.final.jpg");
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    EXPECT_EQ(name.rfind(".photo.final", 0), 0u);
    vx_file_ref plain(*fDir, "README");
    EXPECT_EQ(std::string(plain.File().Name().Get()).rfind(".README.vxtmp-", 0), 0u);
}

// A commit that fails at, or dies between, any of its steps leaves the
// complete old or the complete new file under the target's name; a link to
// a file not made yet gets its file and stays a link.
TEST_F(FileSystemTest, WriteGuardCommitIsAllOrNothing)
{
    const std::string target = fRoot + "out.xmp";
    auto write = [&] {
        vx_file_ref guard(*fDir, "out.xmp");
        std::unique_ptr<dng_stream> s(guard.File().OpenStream(kFileAccessWrite, 8192, false));
        s->Put("brand new contents", 18);
        s->Flush();
        s.reset();
        guard.Commit();
    };
    for (vv_replace_step step : vv_test::kAllReplaceSteps)
    {
        SCOPED_TRACE(vv_test::StepName(step));
        const bool beforeRename = step <= vv_replace_step::kRename;
        WriteAll(target, "old");
        {
            vv_test::ScopedReplaceHook hook([step](vv_replace_step s) { return s == step ? EIO : 0; });
            EXPECT_EQ(CodeOf(write), dng_error_write_access_denied);
        }
        EXPECT_EQ(ReadAll(target), beforeRename ? "old" : "brand new contents");
        EXPECT_EQ(std::distance(fs::directory_iterator(fRoot), fs::directory_iterator()), 1);

        WriteAll(target, "old");
        EXPECT_EQ(vv_test::RunWriteDyingAt(step, write), vv_test::kDiedAtStep);
        EXPECT_EQ(ReadAll(target), beforeRename ? "old" : "brand new contents");
        vv_test::RemoveAllBut(fRoot, "out.xmp");
    }

    fs::remove(target);
    fs::create_symlink("later.xmp", target);
    write();
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(ReadAll(fRoot + "later.xmp"), "brand new contents");
}

TEST(FileSystemInstanceTest, InitializeTwiceKeepsTheFirstAndTerminateClears)
{
    ASSERT_EQ(vx_file_system::Get(), nullptr);
    InitializeFileSystem();
    vx_file_system* first = vx_file_system::Get();
    ASSERT_NE(first, nullptr);
    InitializeFileSystem();
    EXPECT_EQ(vx_file_system::Get(), first);
    TerminateFileSystem();
    EXPECT_EQ(vx_file_system::Get(), nullptr);
    TerminateFileSystem();
    EXPECT_EQ(vx_file_system::Get(), nullptr);
}
