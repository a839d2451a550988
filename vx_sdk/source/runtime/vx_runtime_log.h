// Error and warning lines of the runtime's threads and queues. Until the
// engine's log manager exists these go to standard error; the sink can be
// replaced so that the log manager (or a test) receives them instead.

#pragma once

#include <cstdarg>

#include "dng/dng_types.h"

enum vx_runtime_severity : uint32
{
    kVXRuntimeInfo = 0,
    kVXRuntimeWarning = 1,
    kVXRuntimeError = 2
};

/// Receives one formatted report: severity, source file stem (e.g.
/// "vx_mp_support"), function name and the message after printf-style
/// formatting. Called on whatever thread reported; must not throw.
using vx_runtime_report_sink = void (*)(uint32 severity, const char* sourceFile,
                                        const char* function, const char* message);

/// Installs a sink and returns the previous one; null restores the default
/// (standard error, "*** Error: " / "*** Warning: " prefix). Thread-safe.
vx_runtime_report_sink SetRuntimeReportSink(vx_runtime_report_sink sink);

/// Formats and hands one report to the current sink. Never throws: a failure
/// to format only loses the line.
void RuntimeReport(uint32 severity, const char* sourceFile, const char* function,
                   const char* format, ...) __attribute__((format(printf, 4, 5)));
