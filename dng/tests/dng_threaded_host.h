// Test and benchmark support: a host whose area tasks run on a fixed number
// of threads, to show that results do not depend on the thread count and to
// measure how work scales with it.

#pragma once

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"

namespace dng_test
{

class threaded_host : public dng_host
{
public:
    explicit threaded_host(uint32 threads, dng_abort_sniffer* sniffer = nullptr)
        : dng_host(nullptr, sniffer), fThreads(threads)
    {
    }

    void RunAreaTask(dng_area_task& task, const dng_rect& area,
                     dng_area_task_progress* progress = nullptr) override
    {
        dng_area_task::PerformThreaded(task, area, fThreads, &Allocator(), Sniffer(), progress);
    }

    uint32 AreaTaskThreadCount() override { return fThreads; }

private:
    uint32 fThreads;
};

} // namespace dng_test
