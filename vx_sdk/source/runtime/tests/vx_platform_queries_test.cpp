#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"
#include "vx_sdk/source/runtime/vx_memory.h"
#include "vx_sdk/source/runtime/vx_platform_queries.h"

namespace {

// Sets environment variables for one test and restores them afterwards.
class scoped_env
{
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        fSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env()
    {
        for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST(BaselineAllocator, NamedAndBehavesLikeTheBase)
{
    dng_string name;
    std::shared_ptr<dng_memory_allocator> allocator = MakeBaselineMemoryAllocator(name);
    EXPECT_STREQ(name.Get(), "baseline (vx_memory_allocator)");
    ASSERT_NE(dynamic_cast<vx_memory_allocator*>(allocator.get()), nullptr);

    for (uint32 size : {0u, 1u, 33u, 100000u})
    {
        std::unique_ptr<dng_memory_block> block(allocator->Allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->LogicalSize(), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->Buffer()) % 32, 0u) << size;
        if (size)
        {
            block->Buffer_uint8()[0] = 1;
            block->Buffer_uint8()[size - 1] = 2;
        }
    }

    try
    {
        std::unique_ptr<dng_memory_block> block(allocator->Allocate(0xFFFFFFF0u));
        FAIL() << "a size within the slack of 2^32 must not be served";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_overflow);
    }
}

TEST(PlatformQueries, ParentOfResourceFolder)
{
    struct parent_case
    {
        const char* resources;
        const char* parent;
    } cases[] = {
        {"/opt/velvane/bin", "/opt/velvane"},
        {"/opt/velvane/bin/", "/opt/velvane"},
        {"/bin", "/bin"},
        {"bin/", "bin/"},
        {"/", "/"},
        {"", ""},
        {"relative", "relative"},
        {"a/b", "a"},
    };
    for (const parent_case& c : cases)
        EXPECT_EQ(ParentOfResourceFolder(c.resources), c.parent) << c.resources;
}

TEST(PlatformQueries, FoldersFollowTheEnvironment)
{
    scoped_env env;
    env.Set("HOME", "/home/tester");
    env.Set("XDG_DATA_HOME", "~/data/");
    env.Set("XDG_CACHE_HOME", "/var/cache/tester");
    env.Set("TMPDIR", "/scratch/tmp/");
    env.Set("XDG_DOCUMENTS_DIR", "~/Docs");
    env.Set("XDG_DATA_DIRS", "/usr/share/local:/usr/share");
    env.Set("XDG_CONFIG_HOME", nullptr);

    vx_system_folders f = CollectSystemFolders();
    EXPECT_EQ(f.fHome, "/home/tester");
    EXPECT_EQ(f.fUserAppSupport, "/home/tester/data");
    EXPECT_EQ(f.fCaches, "/var/cache/tester");
    EXPECT_EQ(f.fTemporary, "/scratch/tmp");
    EXPECT_EQ(f.fDocuments, "/home/tester/Docs");
    EXPECT_EQ(f.fLocalAppSupport, "/usr/share/local");
    EXPECT_EQ(f.fLibrary, "/home/tester/.config");
    EXPECT_FALSE(f.fResources.empty());
    EXPECT_EQ(f.fBundleParent, ParentOfResourceFolder(f.fResources));

    env.Set("XDG_DATA_HOME", "");
    env.Set("XDG_CACHE_HOME", nullptr);
    env.Set("TMPDIR", nullptr);
    env.Set("XDG_DATA_DIRS", nullptr);
    f = CollectSystemFolders();
    EXPECT_EQ(f.fUserAppSupport, "/home/tester/.local/share");
    EXPECT_EQ(f.fCaches, "/home/tester/.cache");
    EXPECT_EQ(f.fTemporary, "/tmp");
    EXPECT_EQ(f.fLocalAppSupport, "/usr/local/share");
}

TEST(PlatformQueries, QueryFillsTheFolderCache)
{
    scoped_env env;
    env.Set("HOME", "/home/tester");
    env.Set("TMPDIR", "/scratch/tmp");
    env.Set("XDG_CACHE_HOME", "/var/cache/tester");
    SetSystemFoldersQuery(&QuerySystemFolders);
    ClearSystemFolders();
    EXPECT_STREQ(TemporaryFolder(), "/scratch/tmp/");
    EXPECT_STREQ(CachesFolder(), "/var/cache/tester/");
    EXPECT_STREQ(HomeFolder(), "/home/tester/");
    ClearSystemFolders();
    SetSystemFoldersQuery(nullptr);
}

TEST(PlatformQueries, PhysicalMemoryMatchesKernelTotal)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64 kib = 0;
    while (meminfo >> key)
    {
        if (key == "MemTotal:")
        {
            meminfo >> kib;
            break;
        }
        meminfo.ignore(1 << 12, '\n');
    }
    ASSERT_GT(kib, 0u);
    EXPECT_EQ(GetPhysicalMemory(), kib * 1024);
}

} // namespace
