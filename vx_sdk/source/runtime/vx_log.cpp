#include "vx_sdk/source/runtime/vx_log.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dng/dng_date_time.h"
#include "dng/dng_string.h"
#include "vx_sdk/source/runtime/vx_log_files.h"
#include "vx_sdk/source/runtime/vx_runtime_log.h"

namespace {

// Each formatted piece goes through a fixed stack buffer, so one report never
// allocates more than its line.
constexpr size_t kLogBufferSize = 8192;

void WriteStandard(std::FILE* file, const char* text)
{
    if (file)
        std::fputs(text, file);
}

const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

bool vx_log_filter::Accepts(uint32 severity, uint32 level) const
{
    bool on = severity == kLogInfo      ? fInfo
              : severity == kLogWarning ? fWarning
              : severity == kLogError   ? fError
                                        : false;
    return on && fThreshold >= level;
}

vx_log_manager& vx_log_manager::Get()
{
    static vx_log_manager manager;
    return manager;
}

vx_log_manager::vx_log_manager() : fMutex("vx_log_manager", 0x70000000)
{
    fStdErrFilter.fWarning = true;
    fStdErrFilter.fError = true;
}

vx_log_manager::~vx_log_manager() { CloseStreams(); }

void vx_log_manager::Log(uint32 severity, uint32 category, uint32 level, uint32 indent,
                         const char* path, int32 line, const char* function, const char* prefix,
                         const char* suffix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(severity, category, level, indent, path, line, function, prefix, suffix, format, args);
    va_end(args);
}

void vx_log_manager::LogV(uint32 severity, uint32 category, uint32 level, uint32 indent,
                          const char* path, int32 line, const char* function, const char* prefix,
                          const char* suffix, const char* format, va_list args)
{
    if (severity > kLogError)
        return;

    bool locked = false;
    try
    {
        fMutex.Lock();
        locked = true;

        std::string text;
        char buffer[kLogBufferSize];

        if (fShowTimestamp)
        {
            dng_date_time_info now;
            CurrentDateTimeAndZone(now);
            dng_string iso = now.Encode_ISO_8601();
            if (!iso.IsEmpty())
            {
                text += iso.Get();
                text += ": ";
            }
        }

        if (fShowLocation && path)
        {
            if (function)
                std::snprintf(buffer, sizeof(buffer), "%s:%d (%s): ", FileNameOf(path), (int)line,
                              function);
            else
                std::snprintf(buffer, sizeof(buffer), "%s:%d: ", path, (int)line);
            text += buffer;
        }

        if (indent)
            text.append(indent, ' ');

        if (prefix)
            text += prefix;

        if (format)
        {
            va_list copy;
            va_copy(copy, args);
            int n = std::vsnprintf(buffer, sizeof(buffer), format, copy);
            va_end(copy);
            if (n > 0)
                text += buffer;
        }

        if (suffix)
        {
            size_t suffixLength = std::strlen(suffix);
            if (!text.empty() && text.back() == '\n' && suffixLength && suffix[suffixLength - 1] == '\n')
                text.pop_back();
            text += suffix;
        }

        // Standard outputs stop at the first zero byte, as a C string would.
        if (fStdOutFilter.Accepts(severity, level))
            WriteStandard(stdout, text.c_str());
        if (fStdErrFilter.Accepts(severity, level))
            WriteStandard(stderr, text.c_str());

        for (uint32 i = 0; i < kStreamCount; ++i)
            if (fStream[i] && fStreamFilter[i].Accepts(severity, level))
                fStream[i]->Put(text.data(), (uint32)text.size());

        if (severity == kLogWarning || severity == kLogError || fUnbuffered)
            FlushStreams();

        fMutex.Unlock();
    }
    catch (...)
    {
        std::fputs("vx_log_manager::Log failed", stderr);
        if (locked)
            fMutex.Unlock();
    }
}

void vx_log_manager::Flush()
{
    dng_lock_mutex lock(fMutex);
    FlushStreams();
}

void vx_log_manager::FlushStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (uint32 i = 0; i < kStreamCount; ++i)
    {
        if (!fStream[i])
            continue;
        try
        {
            fStream[i]->Flush();
        }
        catch (...)
        {
            std::fprintf(stderr, "Can't flush log stream index %u\n", i);
        }
    }
}

void vx_log_manager::SetStream(bool enable, std::unique_ptr<dng_stream>& stream, uint32 index)
{
    if (index >= kStreamCount)
    {
        std::fprintf(stderr, "Invalid streamIndex %u\n", index);
        return;
    }
    dng_lock_mutex lock(fMutex);
    fStreamFilter[index].fInfo = enable;
    fStreamFilter[index].fWarning = enable;
    fStreamFilter[index].fError = enable;
    if (enable && stream && stream.get() != fStream[index].get())
    {
        if (fStream[index])
        {
            try
            {
                fStream[index]->Flush();
            }
            catch (...)
            {
                std::fprintf(stderr, "Can't flush log stream index %u\n", index);
            }
        }
        fStream[index] = std::move(stream);
    }
}

void vx_log_manager::SetStreamFilter(const vx_log_filter& filter, uint32 index)
{
    if (index >= kStreamCount)
    {
        std::fprintf(stderr, "Invalid streamIndex %u", index);
        return;
    }
    dng_lock_mutex lock(fMutex);
    fStreamFilter[index] = filter;
}

void vx_log_manager::IncreaseVerbosity()
{
    dng_lock_mutex lock(fMutex);
    auto raise = [](vx_log_filter& filter) {
        filter.fThreshold = filter.fThreshold + 1 >= 2 ? 2 : filter.fThreshold + 1;
    };
    raise(fStdErrFilter);
    raise(fStdOutFilter);
    for (vx_log_filter& filter : fStreamFilter)
        raise(filter);
}

void vx_log_manager::SetShowLocation(bool show)
{
    dng_lock_mutex lock(fMutex);
    fShowLocation = show;
}

void vx_log_manager::SetShowTimestamp(bool show)
{
    dng_lock_mutex lock(fMutex);
    fShowTimestamp = show;
}

void vx_log_manager::ReadUnbufferedMarker()
{
    std::string folder;
    if (!GetLogsFolder(true, folder))
        return;
    if (LogsFolderFileExists(folder, "UnbufferedLogging"))
        fUnbuffered = true;
}

void vx_log_manager::CloseStreams()
{
    for (uint32 i = 0; i < kStreamCount; ++i)
    {
        if (!fStream[i])
            continue;
        try
        {
            fStream[i]->Flush();
        }
        catch (...)
        {
            std::fprintf(stderr, "Can't flush log stream index %u\n", i);
        }
        fStream[i].reset();
    }
}

void vx_log_manager::FlushAndCloseStreams()
{
    FlushStreams();
    CloseStreams();
}

vx_log_filter vx_log_manager::StandardErrorFilter()
{
    dng_lock_mutex lock(fMutex);
    return fStdErrFilter;
}

vx_log_filter vx_log_manager::StandardOutputFilter()
{
    dng_lock_mutex lock(fMutex);
    return fStdOutFilter;
}

vx_log_filter vx_log_manager::StreamFilter(uint32 index)
{
    dng_lock_mutex lock(fMutex);
    return index < kStreamCount ? fStreamFilter[index] : vx_log_filter();
}

bool vx_log_manager::HasStream(uint32 index)
{
    dng_lock_mutex lock(fMutex);
    return index < kStreamCount && fStream[index] != nullptr;
}

bool vx_log_manager::Unbuffered()
{
    dng_lock_mutex lock(fMutex);
    return fUnbuffered;
}

void LogEngineError(const char* path, int32 line, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vx_log_manager::Get().LogV(kLogError, kLogCategoryEngine, 0, 0, path, line, function,
                               "*** Error: ", " ***\n", format, args);
    va_end(args);
}

void LogEngineWarning(const char* path, int32 line, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vx_log_manager::Get().LogV(kLogWarning, kLogCategoryEngine, 0, 0, path, line, function,
                               "*** Warning: ", " ***\n", format, args);
    va_end(args);
}

void LogInfo(uint32 category, uint32 level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vx_log_manager::Get().LogV(kLogInfo, category, level, 0, nullptr, 0, nullptr, nullptr, nullptr,
                               format, args);
    va_end(args);
}

void RuntimeReportToLog(uint32 severity, const char* sourceFile, const char* function,
                        const char* message)
{
    vx_log_manager& log = vx_log_manager::Get();
    if (severity == kVXRuntimeError)
        log.Log(kLogError, kLogCategoryEngine, 0, 0, sourceFile, 0, function, "*** Error: ",
                " ***\n", "%s", message);
    else if (severity == kVXRuntimeWarning)
        log.Log(kLogWarning, kLogCategoryEngine, 0, 0, sourceFile, 0, function, "*** Warning: ",
                " ***\n", "%s", message);
    else
        log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "%s",
                message);
}
