// Feeds arbitrary bytes to the folder-index reader as a current index and as
// a legacy index. A bad index must read as "not read" with nothing appended;
// a good one must write back and read again to the same entries.
//
// Seeds (little-endian): an empty version-3 index, one entry with one key,
// and one legacy entry whose path carries the token.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "vx_sdk/source/runtime/vx_fs_index_cache.h"

namespace {

class keyless_cache : public vx_file_system_db_cache<int>
{
public:
    explicit keyless_cache(vx_file_system& fs) : vx_file_system_db_cache<int>(fs, ".dat", false, 1) {}

protected:
    void ReadFileKeys(vx_file&, vx_fs_keys&) override {}
    void* ReadFile(vx_file&) override { return new int(0); }
};

vx_base_file_system& FileSystem()
{
    static vx_base_file_system fs;
    return fs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    try
    {
        keyless_cache cache(FileSystem());
        std::unique_ptr<vx_directory> legacy(new vx_base_directory(dng_string("/nonexistent-fuzz/")));
        cache.SetLegacyIndexDirectory(legacy, "Token");

        for (bool remap : {false, true})
        {
            dng_stream stream(data, (uint32)size);
            std::vector<vx_fs_index_entry> entries;
            std::vector<vx_fs_legacy_record> records;
            const bool read = cache.RestoreCache(stream, entries, remap, &records, nullptr);
            if (!read && (!entries.empty() || !records.empty()))
                std::abort();
            if (!read || remap)
                continue;

            cache.fEntries = std::move(entries);
            dng_memory_stream out(gDefaultDNGMemoryAllocator);
            if (!cache.WriteIndex(out))
                std::abort();
            out.SetReadPosition(0);
            std::vector<vx_fs_index_entry> again;
            if (!cache.RestoreCache(out, again, false, nullptr, nullptr) ||
                again.size() != cache.fEntries.size())
                std::abort();
            for (size_t n = 0; n < again.size(); ++n)
                if (again[n].fName != cache.fEntries[n].fName ||
                    again[n].fTime != cache.fEntries[n].fTime ||
                    again[n].fKeys != cache.fEntries[n].fKeys)
                    std::abort();
        }
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
