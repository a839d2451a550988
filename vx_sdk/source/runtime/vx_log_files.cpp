#include "vx_sdk/source/runtime/vx_log_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace {

// A write stream straight over a file descriptor: when the log manager
// flushes a stream the bytes reach the system at once, with no second
// (stdio) buffer that a crash would lose.
class log_file_stream : public dng_stream
{
public:
    log_file_stream(const std::string& path, uint32 bufferSize)
        : dng_stream(nullptr, bufferSize)
    {
        fFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fFile < 0)
            Throw_dng_error(dng_error_open_file, "Could not create log file", path.c_str());
    }

    ~log_file_stream() override { close(fFile); }

protected:
    uint64 DoGetLength() override
    {
        struct stat info;
        if (fstat(fFile, &info) != 0)
            Throw_dng_error(dng_error_read_file, "log file length");
        return (uint64)info.st_size;
    }

    void DoWrite(const void* data, uint32 count, uint64 offset) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (count)
        {
            ssize_t n = pwrite(fFile, bytes, count, (off_t)offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Throw_dng_error(dng_error_write_file, "log file write");
            bytes += n;
            offset += (uint64)n;
            count -= (uint32)n;
        }
    }

    void DoSetLength(uint64 length) override
    {
        if (ftruncate(fFile, (off_t)length) != 0)
            Throw_dng_error(dng_error_write_file, "log file length");
    }

private:
    int fFile = -1;
};

// Log lines reach the files through the stream's own buffer; warnings and
// errors flush it at once.
constexpr uint32 kLogFileBufferSize = 8192;

void OpenLogPair(vx_log_manager& log, const std::string& folder, const std::string& base,
                 uint32 firstIndex)
{
    for (uint32 i = 0; i < 2; ++i)
    {
        char name[1024];
        std::snprintf(name, sizeof(name), "%s v%u.txt", base.c_str(), i);
        std::string path = folder + name;
        // Creates the file or empties the one of an earlier start.
        std::unique_ptr<dng_stream> stream =
            std::make_unique<log_file_stream>(path, kLogFileBufferSize);
        log.SetStream(true, stream, firstIndex + i);
        vx_log_filter filter;
        filter.fInfo = filter.fWarning = filter.fError = true;
        filter.fThreshold = i;
        log.SetStreamFilter(filter, firstIndex + i);
    }
}

} // namespace

bool LogsFolderFileExists(const std::string& folder, const char* name)
{
    struct stat info;
    std::string path = folder + name;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string LogNameBase(const vx_config& config)
{
    if (!config.fLogName.IsEmpty())
        return config.fLogName.Get();
    if (!config.fClientName.IsEmpty())
        return config.fClientName.Get();
    return "Velvane";
}

void InitializeFileLogging(const vx_config& config, vx_log_manager& log)
{
    std::string folder;
    if (!GetLogsFolder(true, folder))
    {
        std::fputs("Could not get logging directory\n", stderr);
        Throw_dng_error(dng_error_unknown, "Could not get logging directory");
    }

    std::string base = LogNameBase(config);
    uint32 next = 0;

    if (config.fLogLatestFiles)
    {
        char latest[1024];
        std::snprintf(latest, sizeof(latest), "%s Log Latest", base.c_str());
        OpenLogPair(log, folder, latest, 0);
        next = 2;
    }

    if (config.fLogDatedFiles)
    {
        dng_date_time_info now;
        CurrentDateTimeAndZone(now);
        const dng_date_time& t = now.DateTime();
        char dated[1024];
        std::snprintf(dated, sizeof(dated), "%s Log %u.%u.%u.%03u %04u-%02u-%02u-%02u%02u%02u",
                      base.c_str(), kVXVersionMajor, kVXVersionMinor, kVXVersionRevision,
                      kVXVersionBuild, t.fYear, t.fMonth, t.fDay, t.fHour, t.fMinute, t.fSecond);
        OpenLogPair(log, folder, dated, next);
    }
}

void SetUpEngineLogging(const vx_config& config, vx_log_manager& log)
{
    log.ReadUnbufferedMarker();
    uint32 steps = config.fLogVerbosity < 2 ? config.fLogVerbosity : 2;
    for (uint32 i = 0; i < steps; ++i)
        log.IncreaseVerbosity();
    log.SetShowLocation(config.fLogShowLocation);
    log.SetShowTimestamp(config.fLogShowTimestamp);
    if (config.fLogLatestFiles || config.fLogDatedFiles)
    {
        try
        {
            InitializeFileLogging(config, log);
        }
        catch (...)
        {
            std::fputs("InitializeFileLogging failed\n", stderr);
        }
    }
}

bool GetLogsFolder(bool create, std::string& folder)
{
    try
    {
        folder = GetAppSupportFolder(kSupportLogs, create, true, true);
    }
    catch (...)
    {
        folder.clear();
    }
    return !folder.empty();
}
