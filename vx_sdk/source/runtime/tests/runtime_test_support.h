// Helpers shared by the runtime's tests: bounded waiting and capture of the
// runtime's report lines.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vx_sdk/source/runtime/vx_runtime_log.h"

namespace vx_test {

/// Polls the predicate until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& predicate, double seconds = 10.0)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Runs a call that may block and ends the process when it does not return
/// in time: a hung wait must fail the run, not stall it, and the call's
/// stack objects cannot be abandoned safely.
inline void Bounded(const std::function<void()>& call, double seconds = 20.0)
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
    {
        std::fprintf(stderr, "blocking call did not return within %.1f s\n", seconds);
        std::abort();
    }
    runner.join();
    done.get();
}

struct report
{
    uint32 severity;
    std::string file;
    std::string function;
    std::string message;
};

/// Captures every runtime report while it lives.
class report_capture
{
public:
    report_capture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().clear();
        fPrevious = SetRuntimeReportSink(&Sink);
    }
    ~report_capture() { SetRuntimeReportSink(fPrevious); }

    std::vector<report> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<report> out;
        out.swap(Reports());
        return out;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<report>& Reports()
    {
        static std::vector<report> r;
        return r;
    }
    static void Sink(uint32 severity, const char* file, const char* function, const char* message)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().push_back({severity, file, function, message});
    }

    vx_runtime_report_sink fPrevious;
};

} // namespace vx_test
