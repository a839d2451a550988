// The engine's single log: one formatting operation, one mutex, and a fixed
// set of outputs (standard output, standard error, eight owned streams),
// each with its own severity and level filter.

#pragma once

#include <cstdarg>
#include <memory>

#include "dng/dng_mutex.h"
#include "dng/dng_stream.h"
#include "dng/dng_types.h"

enum : uint32
{
    kLogInfo = 0,
    kLogWarning = 1,
    kLogError = 2
};

/// Report categories; they travel with a report but change neither its
/// formatting nor its routing.
enum : uint32
{
    kLogCategoryEngine = 1,
    kLogCategoryGPU = 2,
    kLogCategoryDisplay = 6
};

/// Which reports one output receives: a report passes when the switch of
/// its severity is on and its level is at most the threshold.
struct vx_log_filter
{
    bool fInfo = false;
    bool fWarning = false;
    bool fError = false;
    uint32 fThreshold = 0;

    /// True when a report of this severity (0..2) and level passes.
    bool Accepts(uint32 severity, uint32 level) const;

    bool operator==(const vx_log_filter&) const = default;
};

class vx_log_manager : private dng_uncopyable
{
public:
    static constexpr uint32 kStreamCount = 8;

    /// The process's manager, built on first use (thread-safe) and destroyed
    /// at exit. Tests may build private instances with the constructor.
    static vx_log_manager& Get();

    /// Standard error takes warnings and errors of level 0; every other
    /// output takes nothing; no streams; location, time and unbuffered off.
    vx_log_manager();

    /// Closes the streams still present.
    ~vx_log_manager();

    /// Formats one report and writes it to each output whose filter accepts
    /// it. The line is: time (when on), location (when on and a path is
    /// given), `indent` spaces, prefix, the formatted message (cut to 8191
    /// bytes), suffix; a message ending in "\n" followed by a suffix that
    /// also ends in "\n" loses its own line end. Severity above 2 does
    /// nothing. Warnings and errors (and everything in unbuffered mode) flush
    /// all outputs. Any thread; lines never interleave. Never throws: a
    /// failure writes "vx_log_manager::Log failed" to standard error.
    void Log(uint32 severity, uint32 category, uint32 level, uint32 indent, const char* path,
             int32 line, const char* function, const char* prefix, const char* suffix,
             const char* format, ...) __attribute__((format(printf, 11, 12)));

    /// Log with the arguments already collected.
    void LogV(uint32 severity, uint32 category, uint32 level, uint32 indent, const char* path,
              int32 line, const char* function, const char* prefix, const char* suffix,
              const char* format, va_list args) __attribute__((format(printf, 11, 0)));

    /// Flushes every output under the mutex.
    void Flush();

    /// Flushes standard output, standard error and each present stream; a
    /// stream that fails to flush is named on standard error and the others
    /// still flush. Takes no lock: the caller holds it or runs alone.
    void FlushStreams();

    /// Sets all three severity switches of stream filter `index` to
    /// `enable` (the threshold stays). With enable true and a stream that
    /// differs from the slot's, the slot's stream is flushed and destroyed
    /// and `stream` moves into the slot; otherwise `stream` stays with the
    /// caller. An index above 7 writes "Invalid streamIndex %u\n" to standard
    /// error and changes nothing. Any thread.
    void SetStream(bool enable, std::unique_ptr<dng_stream>& stream, uint32 index);

    /// Replaces stream filter `index`; above 7 it only writes "Invalid
    /// streamIndex %u" to standard error. Any thread.
    void SetStreamFilter(const vx_log_filter& filter, uint32 index);

    /// Raises the threshold of every filter by one, but to no more than 2.
    void IncreaseVerbosity();

    /// Switch the source location ("file:line (function): ") and the local
    /// ISO 8601 time at the start of later lines. Any thread.
    void SetShowLocation(bool show);
    void SetShowTimestamp(bool show);

    /// Sets unbuffered mode when the logs folder holds the file
    /// "UnbufferedLogging"; a missing folder changes nothing. No lock: for
    /// engine start-up only.
    void ReadUnbufferedMarker();

    /// Flushes (failures named on standard error), destroys and empties each
    /// present stream. No lock: for engine termination only.
    void CloseStreams();

    /// FlushStreams, then CloseStreams. No lock: for engine termination.
    void FlushAndCloseStreams();

    /// Read-only views for diagnostics and tests. Each takes the mutex.
    vx_log_filter StandardErrorFilter();
    vx_log_filter StandardOutputFilter();
    vx_log_filter StreamFilter(uint32 index);
    bool HasStream(uint32 index);
    bool Unbuffered();

private:
    dng_mutex fMutex;
    bool fShowLocation = false;
    bool fShowTimestamp = false;
    bool fUnbuffered = false;
    vx_log_filter fStdErrFilter;
    vx_log_filter fStdOutFilter;
    vx_log_filter fStreamFilter[kStreamCount];
    std::unique_ptr<dng_stream> fStream[kStreamCount];
};

/// Engine error and warning reports (category 1, level 0) with their fixed
/// prefix ("*** Error: ", "*** Warning: ") and suffix (" ***\n") through the
/// process's manager. Never throw.
void LogEngineError(const char* path, int32 line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void LogEngineWarning(const char* path, int32 line, const char* function, const char* format,
                      ...) __attribute__((format(printf, 4, 5)));

/// An information line: no location, prefix or suffix; the format carries
/// its own "\n". Never throws.
void LogInfo(uint32 category, uint32 level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/// A sink for the runtime's thread and queue reports that hands them to the
/// process's manager as engine errors, warnings or information lines;
/// installed with SetRuntimeReportSink once the log is set up.
void RuntimeReportToLog(uint32 severity, const char* sourceFile, const char* function,
                        const char* message);
