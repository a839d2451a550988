// Feeds arbitrary bytes to the bzip2 extractor with a small output limit;
// whatever decodes must land in the file unchanged in size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_string.h"
#include "vx_sdk/source/runtime/vx_bzip2.h"
#include "vx_sdk/source/runtime/vx_file_system.h"

namespace {

struct temp_path
{
    std::string path;
    ~temp_path() { std::remove(path.c_str()); }
};

const std::string& OutputPath()
{
    static const temp_path temp{[]
    {
        char name[] = "/tmp/fuzz_bzip2_extract_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(name);
    }()};
    return temp.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    vx_base_file file(dng_string(OutputPath().c_str()));
    try
    {
        const uint32 written =
            DecompressBzip2ToFile(gDefaultDNGMemoryAllocator, data, (uint32)size, 1 << 20, file);
        if (written > (1u << 20))
            __builtin_trap();
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
