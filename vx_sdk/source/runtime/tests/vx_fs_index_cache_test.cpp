#include "vx_sdk/source/runtime/vx_fs_index_cache.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/runtime/vx_file_system.h"

namespace fs = std::filesystem;

namespace
{

void WriteAll(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Little-endian index builder.
struct index_bytes
{
    std::string b;
    index_bytes& u32(uint32 v)
    {
        for (int s = 0; s < 32; s += 8)
            b.push_back((char)(v >> s));
        return *this;
    }
    index_bytes& u64(uint64 v)
    {
        for (int s = 0; s < 64; s += 8)
            b.push_back((char)(v >> s));
        return *this;
    }
    index_bytes& text(const std::string& t)
    {
        u32((uint32)t.size());
        b += t;
        b.push_back('\0');
        return *this;
    }
};

// Keys are the file's text under "content"; a first line "name=X" also
// gives a display name. Objects are the file's text.
class text_cache : public vx_file_system_db_cache<std::string>
{
public:
    text_cache(vx_file_system& fileSystem, int32 limit, bool recursive = true)
        : vx_file_system_db_cache<std::string>(fileSystem, ".XMP", recursive, limit)
    {
    }

    std::map<std::string, int> fKeyReads;
    int fFileReads = 0;
    int fChangedCalls = 0;
    std::vector<uint32> fChanging;

protected:
    void ReadFileKeys(vx_file& file, vx_fs_keys& keys) override
    {
        const std::string text = ReadAll(file.Path().Get());
        ++fKeyReads[file.Path().Get()];
        keys[dng_string("content")] = dng_string(text.c_str());
        if (text.rfind("name=", 0) == 0)
            keys[dng_string("PresetName")] = dng_string(text.substr(5).c_str());
    }
    void* ReadFile(vx_file& file) override
    {
        ++fFileReads;
        return new std::string(ReadAll(file.Path().Get()));
    }
    void EntriesChanged() override { ++fChangedCalls; }
    void EntryChanging(uint32 index) override { fChanging.push_back(index); }
    bool SkipSubdirectory(vx_directory&, const dng_string& name) override
    {
        return name.Matches("skipped", true);
    }
};

class FsIndexCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vx_fsidx_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fRoot = std::string(tmpl) + "/";
        fFiles = fRoot + "files/";
        fIndex = fRoot + "index/";
        fs::create_directories(fIndex);
        WriteAll(fFiles + "b.XMP", "name=Zed 10");
        WriteAll(fFiles + "a.xmp", "name=Zed 9");
        WriteAll(fFiles + "~hidden.xmp", "x");
        WriteAll(fFiles + "other.txt", "x");
        WriteAll(fFiles + "sub/c.xmp", "plain");
        WriteAll(fFiles + "skipped/d.xmp", "x");
        WriteAll(fFiles + "~tmp/e.xmp", "x");
    }
    void TearDown() override { fs::remove_all(fRoot); }

    std::unique_ptr<text_cache> Make(int32 limit = -1)
    {
        auto cache = std::make_unique<text_cache>(fFileSystem, limit);
        vx_base_directory folder{dng_string(fFiles.c_str())};
        cache->AddDirectory(folder, "files");
        std::unique_ptr<vx_directory> index(new vx_base_directory(dng_string(fIndex.c_str())));
        cache->SetIndexDirectory(index);
        EXPECT_FALSE(index);
        return cache;
    }

    std::vector<std::string> Names(const text_cache& cache)
    {
        std::vector<std::string> out;
        for (const auto& e : cache.fEntries)
            out.push_back(e.fName.Get());
        return out;
    }

    void Touch(const std::string& path, int seconds)
    {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
    }

    std::string fRoot, fFiles, fIndex;
    vx_base_file_system fFileSystem;
};

TEST_F(FsIndexCacheTest, FirstScanFindsFilesReadsKeysAndWritesIndex)
{
    auto cache = Make();
    EXPECT_TRUE(cache->IncrementalScanAndSave(true, nullptr));
    const std::vector<std::string> expected = {fFiles + "a.xmp", fFiles + "b.XMP",
                                               fFiles + "sub/c.xmp"};
    EXPECT_EQ(Names(*cache), expected);
    EXPECT_EQ(cache->fKeyReads.size(), 3u);
    EXPECT_EQ(cache->fChangedCalls, 1);
    for (const auto& e : cache->fEntries)
    {
        EXPECT_EQ(e.fState, 1);
        EXPECT_NE(e.fTime, 0u);
    }

    // Display names: preset names compared with digits as numbers, else the
    // file name without its suffix.
    ASSERT_EQ(cache->fSortedNames.size(), 3u);
    EXPECT_STREQ(cache->fSortedNames[0].fName.Get(), "c");
    EXPECT_STREQ(cache->fSortedNames[1].fName.Get(), "Zed 9");
    EXPECT_EQ(cache->fSortedNames[1].fEntryIndex, 0u);
    EXPECT_STREQ(cache->fSortedNames[2].fName.Get(), "Zed 10");

    // The index holds exactly what a restore gives back.
    const std::string data = ReadAll(fIndex + "Index2.dat");
    dng_stream stream(data.data(), (uint32)data.size());
    std::vector<vx_fs_index_entry> restored;
    auto other = Make();
    ASSERT_TRUE(other->RestoreCache(stream, restored, false, nullptr, nullptr));
    ASSERT_EQ(restored.size(), 3u);
    for (size_t n = 0; n < 3; ++n)
    {
        EXPECT_EQ(restored[n].fName, cache->fEntries[n].fName);
        EXPECT_EQ(restored[n].fTime, cache->fEntries[n].fTime);
        EXPECT_EQ(restored[n].fKeys, cache->fEntries[n].fKeys);
        EXPECT_EQ(restored[n].fState, 1);
    }
}

TEST_F(FsIndexCacheTest, RestoreReadsOnlyChangedFiles)
{
    Make()->IncrementalScanAndSave(true, nullptr);

    auto cache = Make();
    EXPECT_FALSE(cache->IncrementalScanAndSave(true, nullptr));
    EXPECT_TRUE(cache->fKeyReads.empty());
    EXPECT_EQ(cache->fChangedCalls, 1);  // the first scan always tells
    EXPECT_EQ(cache->fEntries.size(), 3u);

    // Nothing changed: no index write, no notification.
    fs::remove(fIndex + "Index2.dat");
    EXPECT_FALSE(cache->IncrementalScanAndSave(false, nullptr));
    EXPECT_EQ(cache->fChangedCalls, 1);
    EXPECT_FALSE(fs::exists(fIndex + "Index2.dat"));

    // A new time drops keys and object; the file is read again.
    ASSERT_NE(cache->Object(0), nullptr);
    EXPECT_EQ(cache->fLoadedCount, 1u);
    Touch(fFiles + "a.xmp", 5);
    WriteAll(fFiles + "new.xmp", "n");
    fs::remove(fFiles + "sub/c.xmp");
    EXPECT_TRUE(cache->IncrementalScanAndSave(false, nullptr));
    EXPECT_EQ(cache->fKeyReads[fFiles + "a.xmp"], 1);
    EXPECT_EQ(cache->fKeyReads[fFiles + "new.xmp"], 1);
    EXPECT_EQ(cache->fKeyReads.size(), 2u);
    EXPECT_EQ(cache->fLoadedCount, 0u);
    EXPECT_EQ(cache->fEntries[0].fState, 1);
    EXPECT_EQ(cache->fChanging, (std::vector<uint32>{0, 2}));
    const std::vector<std::string> expected = {fFiles + "a.xmp", fFiles + "b.XMP",
                                               fFiles + "new.xmp"};
    EXPECT_EQ(Names(*cache), expected);
    EXPECT_TRUE(fs::exists(fIndex + "Index2.dat"));
}

TEST_F(FsIndexCacheTest, DamagedIndexIsIgnoredAndReplaced)
{
    const std::string good = index_bytes().u32(3).u32(1).text(fFiles + "a.xmp").u64(1).u32(0).b;
    const struct
    {
        const char* what;
        std::string data;
    } cases[] = {
        {"three bytes", "\x03\x00\x00"},
        {"other version", index_bytes().u32(4).u32(0).b},
        {"huge count", index_bytes().u32(3).u32(0xFFFFFFFF).text("x").b},
        {"name over the limit", index_bytes().u32(3).u32(1).u32(8192).b + std::string(9000, 'a')},
        {"name length wraps", index_bytes().u32(3).u32(1).u32(0xFFFFFFFF).b + std::string(64, 'a')},
        {"unterminated name", index_bytes().u32(3).u32(1).u32(1).b + "ab" + std::string(16, '\0')},
        {"huge key count", index_bytes().u32(3).u32(1).text("n").u64(1).u32(0x40000000).b},
        {"truncated entry", good.substr(0, good.size() - 2)},
        {"value over the limit",
         index_bytes().u32(3).u32(1).text("n").u64(1).u32(1).text("k").u32(8191).b +
             std::string(8200, 'v')},
    };
    for (const auto& c : cases)
    {
        WriteAll(fIndex + "Index2.dat", c.data);
        auto cache = Make();
        EXPECT_TRUE(cache->IncrementalScanAndSave(true, nullptr)) << c.what;
        EXPECT_EQ(cache->fKeyReads.size(), 3u) << c.what;

        // RestoreCache on its own appends nothing.
        dng_stream stream(c.data.data(), (uint32)c.data.size());
        std::vector<vx_fs_index_entry> restored;
        EXPECT_FALSE(cache->RestoreCache(stream, restored, false, nullptr, nullptr)) << c.what;
        EXPECT_TRUE(restored.empty()) << c.what;

        // The rebuilt index is whole again.
        auto again = Make();
        EXPECT_FALSE(again->IncrementalScanAndSave(true, nullptr)) << c.what;
        EXPECT_TRUE(again->fKeyReads.empty()) << c.what;
    }

    // The longest text the format allows still reads.
    const std::string longest = std::string(8191, 'k');
    const std::string data = index_bytes().u32(3).u32(1).text("n").u64(1).u32(1).text(longest).text("v").b;
    dng_stream stream(data.data(), (uint32)data.size());
    std::vector<vx_fs_index_entry> restored;
    EXPECT_TRUE(Make()->RestoreCache(stream, restored, false, nullptr, nullptr));
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].fKeys.begin()->first.Length(), 8191u);
}

TEST_F(FsIndexCacheTest, FailedIndexWriteKeepsOldIndex)
{
    Make()->IncrementalScanAndSave(true, nullptr);
    const std::string before = ReadAll(fIndex + "Index2.dat");

    // A stream that fails partway: WriteIndex reports it.
    class failing_stream : public dng_stream
    {
    public:
        failing_stream() : dng_stream(nullptr, 16) {}

    protected:
        uint64 DoGetLength() override { return 0; }
        void DoWrite(const void*, uint32, uint64) override { Throw_dng_error(dng_error_write_file); }
    };
    auto cache = Make();
    cache->IncrementalScanAndSave(true, nullptr);
    failing_stream failing;
    EXPECT_FALSE(cache->WriteIndex(failing));

    // The guard leaves neither a partial index nor a stray temporary when
    // the target cannot be replaced.
    fs::remove(fIndex + "Index2.dat");
    fs::create_directory(fIndex + "Index2.dat");
    WriteAll(fFiles + "z.xmp", "z");
    EXPECT_TRUE(cache->IncrementalScanAndSave(false, nullptr));
    EXPECT_TRUE(fs::is_directory(fIndex + "Index2.dat"));
    EXPECT_EQ(std::distance(fs::directory_iterator(fIndex), fs::directory_iterator()), 1);
}

TEST_F(FsIndexCacheTest, LoadedObjectsAreBoundedLeastRecentlyUsedFirst)
{
    auto cache = Make(2);
    cache->IncrementalScanAndSave(true, nullptr);
    for (uint32 n : {0u, 1u, 0u, 2u})
        ASSERT_NE(cache->Object(n), nullptr);
    // Entry 1 was used least recently when entry 2 came in.
    EXPECT_EQ(cache->fEntries[0].fState, 2);
    EXPECT_EQ(cache->fEntries[1].fState, 1);
    EXPECT_EQ(cache->fEntries[1].fLastUse, 0u);
    EXPECT_EQ(cache->fEntries[2].fState, 2);
    EXPECT_EQ(cache->fLoadedCount, 2u);
    EXPECT_EQ(cache->fFileReads, 3);

    // Copies are independent of the kept object.
    auto copy = cache->Object(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, "name=Zed 9");
    *copy = "changed";
    EXPECT_EQ(*cache->Object(0), "name=Zed 9");
    EXPECT_EQ(cache->fFileReads, 3);

    // Limit 0 keeps nothing and reads every time.
    auto none = Make(0);
    none->IncrementalScanAndSave(true, nullptr);
    none->Object(1);
    none->Object(1);
    EXPECT_EQ(none->fFileReads, 2);
    EXPECT_EQ(none->fLoadedCount, 0u);

    cache->ClearEntries();
    EXPECT_EQ(cache->fLoadedCount, 0u);
    EXPECT_TRUE(cache->fEntries.empty());
}

TEST_F(FsIndexCacheTest, HashedIndexNameDependsOnFolderOrder)
{
    const std::string other = fRoot + "other/";
    fs::create_directories(other);
    auto name = [&](const std::string& first, const std::string& second, uint32 version)
    {
        text_cache cache(fFileSystem, -1);
        cache.fHashedIndexName = true;
        cache.fVersion = version;
        cache.AddDirectory(vx_base_directory(dng_string(first.c_str())), "");
        cache.AddDirectory(vx_base_directory(dng_string(second.c_str())), "");
        return std::string(cache.IndexFileName().Get());
    };
    const std::string ab = name(fFiles, other, 7);
    EXPECT_EQ(ab.size(), std::string("Index_0123456789ABCDEF.dat").size());
    EXPECT_EQ(ab.rfind("Index_", 0), 0u);
    EXPECT_EQ(ab.find_first_not_of("0123456789ABCDEF", 6), 22u);
    EXPECT_NE(ab, name(other, fFiles, 7));
    EXPECT_NE(ab, name(fFiles, other, 8));
    EXPECT_EQ(ab, name(fFiles, other, 7));
    EXPECT_STREQ(Make()->IndexFileName().Get(), "Index2.dat");
}

TEST_F(FsIndexCacheTest, LegacyIndexEntriesAreRemappedAndNeverRewritten)
{
    const std::string legacy = fRoot + "legacy/";
    WriteAll(legacy + "Lenses/x.xmp", "old");
    WriteAll(legacy + "Index.dat", index_bytes()
                                       .u32(3)
                                       .u32(3)
                                       .text("C:\\Data\\CameraProfiles\\Lenses\\x.xmp")
                                       .u64(1)
                                       .u32(1).text("k").text("v")
                                       .text("C:\\Data\\CameraProfiles\\Lenses\\gone.xmp")
                                       .u64(1)
                                       .u32(0)
                                       // Leads out of the legacy folder to a file that exists.
                                       .text("/x/CameraProfiles/../files/a.xmp")
                                       .u64(1)
                                       .u32(0)
                                       .b);
    auto cache = Make();
    std::unique_ptr<vx_directory> folder(new vx_base_directory(dng_string(legacy.c_str())));
    cache->SetLegacyIndexDirectory(folder, "CameraProfiles");
    EXPECT_TRUE(cache->IncrementalScanAndSave(true, nullptr));

    ASSERT_EQ(cache->fLegacyRecords.size(), 3u);
    EXPECT_STREQ(cache->fLegacyRecords[2].fRelativePath.Get(), "../files/a.xmp");
    EXPECT_STREQ(cache->fLegacyRecords[0].fRelativePath.Get(), "Lenses/x.xmp");
    EXPECT_EQ(std::string(cache->fLegacyRecords[0].fName.Get()), legacy + "Lenses/x.xmp");
    EXPECT_STREQ(cache->fLegacyRecords[1].fName.Get(), "C:\\Data\\CameraProfiles\\Lenses\\gone.xmp");
    EXPECT_STREQ(cache->fLegacyRecords[1].fLeafName.Get(), "gone.xmp");
    EXPECT_EQ(cache->fLegacyRecords[0].fKeys.size(), 1u);

    // The found one is kept (not in any scanned folder), the missing one dropped.
    const auto names = Names(*cache);
    ASSERT_EQ(names.size(), 4u);
    for (const auto& e : cache->fEntries)
        EXPECT_EQ(e.fLegacy, e.fName.Matches((legacy + "Lenses/x.xmp").c_str(), true)) << e.fName.Get();
    EXPECT_NE(std::find(names.begin(), names.end(), legacy + "Lenses/x.xmp"), names.end());
    EXPECT_EQ(cache->fKeyReads.count(legacy + "Lenses/x.xmp"), 0u);

    const std::string data = ReadAll(fIndex + "Index2.dat");
    EXPECT_EQ(data.find("Lenses/x.xmp"), std::string::npos);
    EXPECT_EQ(data.substr(4, 4), index_bytes().u32(3).b);

    // Token rules.
    std::unique_ptr<vx_directory> again(new vx_base_directory(dng_string(legacy.c_str())));
    for (const char* token : {(const char*)nullptr, ""})
        EXPECT_THROW(cache->SetLegacyIndexDirectory(again, token), dng_exception);
    EXPECT_THROW(Make()->LegacyRelativePath(dng_string("a/b")), dng_exception);
    EXPECT_STREQ(cache->LegacyRelativePath(dng_string("no token here")).Get(), "");
}

TEST_F(FsIndexCacheTest, FolderLinkLoopsStopAtTheDepthLimit)
{
    fs::create_directory_symlink(fFiles, fFiles + "sub/loop");
    auto cache = Make();
    EXPECT_TRUE(cache->IncrementalScanAndSave(true, nullptr));
    // Each pass through the loop adds a few files; the depth limit ends it.
    EXPECT_GT(cache->fEntries.size(), 3u);
    EXPECT_LT(cache->fEntries.size(), 4u * vx_fs_index_limits::kMaxScanDepth);
}

// Cancels whenever it is polled inside the named task.
class cancel_in_task : public dng_abort_sniffer
{
public:
    explicit cancel_in_task(const char* task) : fTask(task) {}
    void StartTask(const char* name, real64) override { fStack.push_back(name ? name : ""); }
    void EndTask() override { fStack.pop_back(); }
    void Sniff() override
    {
        if (!fStack.empty() && fStack.back() == fTask)
            ThrowUserCanceled();
    }

private:
    std::string fTask;
    std::vector<std::string> fStack;
};

TEST_F(FsIndexCacheTest, CancellationPropagatesExceptWhileReadingTheIndex)
{
    Make()->IncrementalScanAndSave(true, nullptr);

    // A cancel while the current index is read only costs the shortcut.
    cancel_in_task inRestore("RestoreCache");
    auto cache = Make();
    EXPECT_TRUE(cache->IncrementalScanAndSave(true, &inRestore));
    EXPECT_EQ(cache->fKeyReads.size(), 3u);

    // From the legacy index, and from the scan itself, it propagates.
    const std::string legacy = fRoot + "legacy/";
    WriteAll(legacy + "Index.dat", index_bytes().u32(3).u32(1).text("T/a.xmp").u64(1).u32(0).b);
    auto withLegacy = Make();
    std::unique_ptr<vx_directory> folder(new vx_base_directory(dng_string(legacy.c_str())));
    withLegacy->SetLegacyIndexDirectory(folder, "T");
    for (const char* task : {"RestoreCache", "ScanDirectory", "scan-internal-process"})
    {
        cancel_in_task sniffer(task);
        try
        {
            (task[0] == 'R' ? withLegacy : cache)->IncrementalScanAndSave(true, &sniffer);
            ADD_FAILURE() << task;
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled) << task;
        }
    }
}

}  // namespace
