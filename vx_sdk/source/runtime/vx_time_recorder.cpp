#include "vx_sdk/source/runtime/vx_time_recorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image_utils.h"
#include "dng/dng_memory.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_memory.h"

#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

// Guards the manager pointer, the map, the merge of a read and a whole
// write. Never held while parsing or opening files.
std::mutex& RecorderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<vx_time_recorder_manager>& ManagerPointer()
{
    static std::unique_ptr<vx_time_recorder_manager> manager;
    return manager;
}

dng_memory_allocator& EngineAllocator()
{
    return gEngineAllocator ? *gEngineAllocator : gDefaultDNGMemoryAllocator;
}

const char* const kRecorderList = "Recorders/vxs:RecorderList";

// "%u": optional leading blanks and "+", then digits.
bool ParseUnsigned(const char* text, uint32& value)
{
    while (*text == ' ' || *text == '\t' || *text == '\n')
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::char_traits<char>::length(text);
    return std::from_chars(text, end, value).ec == std::errc();
}

// "%lf" without the locale; values that are not finite are no time at all.
bool ParseTime(const char* text, real64& value)
{
    while (*text == ' ' || *text == '\t' || *text == '\n')
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::char_traits<char>::length(text);
    return std::from_chars(text, end, value).ec == std::errc() && std::isfinite(value);
}

std::string ItemPath(int32 item, const char* field)
{
    return std::string(kRecorderList) + "[" + std::to_string(item) + "]/vxs:" + field;
}

}  // namespace

// ---------------------------------------------------------------------------

vx_time_recorder::vx_time_recorder(const dng_string& name, uint32 maxEntries)
    : fName(name), fMaxEntries(std::max<uint32>(maxEntries, 1))
{
}

bool vx_time_recorder::IsEmpty()
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fTimes.empty();
}

void vx_time_recorder::AddTime(real64 value)
{
    std::lock_guard<std::mutex> lock(fMutex);
    while (fTimes.size() >= fMaxEntries)
        fTimes.pop_back();
    fTimes.push_front(value);
}

real64 vx_time_recorder::Estimate(real64 decay)
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fTimes.empty())
        return 0.0;
    const real64 factor = std::max(decay, 0.1);
    real64 weight = 1.0;
    real64 sum = 0.0;
    real64 weights = 0.0;
    for (real64 value : fTimes)
    {
        sum += weight * value;
        weights += weight;
        weight *= factor;
    }
    return sum / weights;
}

std::deque<real64> vx_time_recorder::Times()
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fTimes;
}

std::shared_ptr<vx_time_recorder> vx_time_recorder::Get(vx_time_recorder_manager& manager,
                                                        const char* name, bool create, bool load)
{
    // Read takes the mutex for its merge, so it must run first.
    if (load && !manager.fLoaded)
        manager.Read();
    try
    {
        std::lock_guard<std::mutex> lock(RecorderMutex());
        const dng_string key(name ? name : "");
        auto found = manager.fRecorders.find(key);
        if (found != manager.fRecorders.end())
            return found->second;
        if (!create)
            return nullptr;
        auto recorder = std::make_shared<vx_time_recorder>(key, kTimeRecorderDefaultEntries);
        manager.fRecorders[key] = recorder;
        return recorder;
    }
    catch (...)
    {
        LogEngineError(__FILE__, __LINE__, "Get", "vx_time_recorder::Get failed");
        return nullptr;
    }
}

// ---------------------------------------------------------------------------

vx_time_recorder_manager::vx_time_recorder_manager()
{
    fRecorders.max_load_factor(1.0f);
}

vx_time_recorder_manager& vx_time_recorder_manager::Get()
{
    std::lock_guard<std::mutex> lock(RecorderMutex());
    std::unique_ptr<vx_time_recorder_manager>& manager = ManagerPointer();
    if (!manager)
        manager = std::make_unique<vx_time_recorder_manager>();
    return *manager;
}

void DestroyTimeRecorderManager()
{
    std::unique_ptr<vx_time_recorder_manager> old;
    {
        std::lock_guard<std::mutex> lock(RecorderMutex());
        old = std::move(ManagerPointer());
    }
}

vx_time_recorder_map vx_time_recorder_manager::Recorders()
{
    std::lock_guard<std::mutex> lock(RecorderMutex());
    return fRecorders;
}

vx_directory* vx_time_recorder_manager::Directory()
{
    try
    {
        const std::string path = GetAppSupportFolder(kSupportGPU, true, true, false);
        if (path.empty())
            return nullptr;
        return new vx_base_directory(dng_string(path.c_str()));
    }
    catch (...)
    {
        return nullptr;
    }
}

void vx_time_recorder_manager::Read()
{
    try
    {
        std::unique_ptr<vx_directory> folder(Directory());
        if (!folder)
            Throw_dng_error(dng_error_unknown, nullptr, "Cannot get time recorder directory");
        std::unique_ptr<vx_file> file;
        if (!folder->FindFile(FileName(), file))
            return;
        std::unique_ptr<dng_stream> stream(file->OpenStream(kFileAccessRead, 8192, false));
        if (!stream)
        {
            LogEngineWarning(__FILE__, __LINE__, "Read", "Cannot open time recorder file for reading");
            return;
        }
        ReadStream(EngineAllocator(), *stream);
        fLoaded = true;
    }
    catch (...)
    {
        LogEngineError(__FILE__, __LINE__, "Read", "vx_time_recorder_manager::Read failed");
    }
}

void vx_time_recorder_manager::ReadStream(dng_memory_allocator& allocator, dng_stream& stream)
{
    try
    {
        stream.SetReadPosition(0);
        // A file written with no recorders holds no bytes at all.
        if (stream.Length() == 0)
            return;
        std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(allocator));
        dng_host host(&allocator);
        dng_xmp xmp(allocator);
        xmp.Parse(host, block->Buffer(), block->LogicalSize());

        std::vector<std::shared_ptr<vx_time_recorder>> read;
        const int32 count = xmp.CountArrayItems(kXMP_NS_VXS, kRecorderList);
        for (int32 item = 1; item <= count; ++item)
        {
            dng_string name;
            xmp.GetString(kXMP_NS_VXS, ItemPath(item, "name").c_str(), name);

            uint32 maxEntries = kTimeRecorderDefaultEntries;
            dng_string text;
            if (xmp.GetString(kXMP_NS_VXS, ItemPath(item, "max_entries").c_str(), text) &&
                ParseUnsigned(text.Get(), maxEntries))
            {
                maxEntries = std::min(maxEntries, kTimeRecorderMaxEntries);
                if (maxEntries == 0)
                    maxEntries = kTimeRecorderDefaultEntries;
            }
            else
            {
                maxEntries = kTimeRecorderDefaultEntries;
            }

            dng_string_list times;
            xmp.GetStringList(kXMP_NS_VXS, ItemPath(item, "times").c_str(), times);
            const uint32 n = times.Count();
            const uint32 k = std::min(n, maxEntries);
            auto recorder = std::make_shared<vx_time_recorder>(name, maxEntries);
            for (uint32 i = n - k; i < n; ++i)
            {
                real64 value;
                if (ParseTime(times[i].Get(), value) && value >= 0.0)
                    recorder->fTimes.push_back(value);
            }
            if (!name.IsEmpty() && !recorder->fTimes.empty())
                read.push_back(std::move(recorder));
        }

        std::lock_guard<std::mutex> lock(RecorderMutex());
        vx_time_recorder_map merged = fRecorders;
        for (auto& recorder : read)
            merged[recorder->Name()] = recorder;
        fRecorders.swap(merged);
    }
    catch (...)
    {
        LogEngineError(__FILE__, __LINE__, "Read", "vx_time_recorder_manager::Read-2 failed");
    }
}

void vx_time_recorder_manager::Write()
{
    try
    {
        std::unique_ptr<vx_directory> folder(Directory());
        if (!folder)
            Throw_dng_error(dng_error_unknown, nullptr, "Cannot get time recorder directory");

        // Written beside the old file and renamed into place only once
        // complete, so a failed write cannot leave a truncated file.
        vx_file_ref guard(*folder, FileName());
        bool written;
        {
            std::unique_ptr<dng_stream> stream(guard.File().OpenStream(kFileAccessWrite, 8192, false));
            if (!stream)
                Throw_dng_error(dng_error_unknown, nullptr, "Cannot open file for writing");
            written = WriteStream(EngineAllocator(), *stream);
        }
        if (written)
            guard.Commit();
    }
    catch (...)
    {
        LogEngineError(__FILE__, __LINE__, "Write", "vx_time_recorder_manager::Write failed");
    }
}

bool vx_time_recorder_manager::WriteStream(dng_memory_allocator& allocator, dng_stream& stream)
{
    try
    {
        std::lock_guard<std::mutex> lock(RecorderMutex());
        dng_xmp xmp(allocator);
        int32 item = 0;
        for (const auto& [name, recorder] : fRecorders)
        {
            if (!recorder)
                continue;
            ++item;
            xmp.AppendArrayItem(kXMP_NS_VXS, kRecorderList, nullptr, false, true);
            xmp.Set(kXMP_NS_VXS, ItemPath(item, "name").c_str(), recorder->Name().Get());
            char buffer[256];
            std::snprintf(buffer, sizeof(buffer), "%u", recorder->MaxEntries());
            xmp.Set(kXMP_NS_VXS, ItemPath(item, "max_entries").c_str(), buffer);

            dng_string_list times;
            for (real64 value : recorder->Times())
            {
                // Fixed notation has no locale-dependent parts beyond the
                // point, which to_chars never localises.
                auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value,
                                            std::chars_format::fixed, 14);
                if (result.ec != std::errc())
                    Throw_dng_error(dng_error_unknown, nullptr, "Time too large to print");
                *result.ptr = 0;
                times.Insert(times.Count(), dng_string(buffer));
            }
            if (times.Count())
                xmp.SetStringList(kXMP_NS_VXS, ItemPath(item, "times").c_str(), times, false);
        }

        std::unique_ptr<dng_memory_block> block(xmp.Serialize(false, 0, 4096, false, true));
        const uint32 size = block ? block->LogicalSize() : 0;
        stream.SetWritePosition(0);
        if (size)
            stream.Put(block->Buffer(), size);
        stream.SetLength(size);
        stream.Flush();
        return true;
    }
    catch (...)
    {
        LogEngineError(__FILE__, __LINE__, "Write", "vx_time_recorder_manager::Write failed");
        return false;
    }
}

// ---------------------------------------------------------------------------

void StartTimeRecording(real64& start)
{
    start = TickTimeInSeconds();
}

void FinishTimeRecording(real64 start, const std::shared_ptr<vx_time_recorder>& recorder)
{
    try
    {
        if (recorder)
            recorder->AddTime(TickTimeInSeconds() - start);
    }
    catch (...)
    {
    }
}
