#include "vx_sdk/source/runtime/vx_runtime_log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

void DefaultSink(uint32 severity, const char* sourceFile, const char* function, const char* message)
{
    const char* prefix = severity == kVXRuntimeError     ? "*** Error: "
                         : severity == kVXRuntimeWarning ? "*** Warning: "
                                                         : "";
    std::string line(prefix);
    line += message;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    // One write per line so that lines of different threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::atomic<vx_runtime_report_sink> gSink{&DefaultSink};

} // namespace

vx_runtime_report_sink SetRuntimeReportSink(vx_runtime_report_sink sink)
{
    vx_runtime_report_sink previous = gSink.exchange(sink ? sink : &DefaultSink);
    return previous == &DefaultSink ? nullptr : previous;
}

void RuntimeReport(uint32 severity, const char* sourceFile, const char* function,
                   const char* format, ...)
{
    try
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        if (n < 0)
            return;
        gSink.load()(severity, sourceFile ? sourceFile : "", function ? function : "", buffer);
    }
    catch (...)
    {
    }
}
