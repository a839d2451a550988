#include "dng/dng_range_parallel_task.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_safe_arithmetic.h"

namespace
{

// Each sub-range is one square processing tile of this size.
constexpr int32 kRangeCell = 16;

} // namespace

dng_range_parallel_task::dng_range_parallel_task(dng_host& host, int32 start, int32 stop,
                                                 const char* name)
    : dng_area_task(name ? name : "dng_range_parallel_task"), fHost(host), fStart(start),
      fStop(stop)
{
    if (stop <= start)
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid start/stop index values");

    fMinTaskArea = kRangeCell * kRangeCell;
    fUnitCell = dng_point(kRangeCell, kRangeCell);
    fMaxTileSize = dng_point(kRangeCell, kRangeCell);
}

void dng_range_parallel_task::Start(uint32 threadCount, const dng_rect&, const dng_point&,
                                    dng_memory_allocator* allocator, dng_abort_sniffer* sniffer)
{
    StartRanges(threadCount, allocator, sniffer);
}

void dng_range_parallel_task::Process(uint32, const dng_rect& tile, dng_abort_sniffer* sniffer)
{
    const uint32 k = (uint32)(tile.l / kRangeCell);
    if ((size_t)k + 1 < fSplits.size())
        ProcessRange(k, fSplits[k], fSplits[k + 1], sniffer);
}

uint32 dng_range_parallel_task::RangeMaxThreads() const
{
    return fHost.AreaTaskThreadCount();
}

void dng_range_parallel_task::Run()
{
    const uint32 threads = Min_uint32(fHost.AreaTaskThreadCount(), RangeMaxThreads());

    // stop > start is guaranteed by the constructor, so the range is
    // positive; it may still exceed int32 (e.g. [-2^31, 2^31 - 1)).
    const uint32 range = (uint32)((int64)fStop - (int64)fStart);

    uint32 count = range / Max_uint32(MinItemsPerTask(), 1);
    if (count < 1)
        count = 1;
    uint32 n = Min_uint32(threads, count);
    if (n < 1)
        n = 1;

    fSplits.assign(n + 1, fStop);
    const real64 step = (real64)range / (real64)n;
    real64 sum = 0.0;
    for (uint32 i = 0; i < n; ++i)
    {
        fSplits[i] = ConvertDoubleToInt32((real64)fStart + (real64)Round_int32(sum));
        sum += step;
    }
    fSplits[n] = fStop;

    const dng_rect area(0, 0, kRangeCell, SafeInt32Mult(kRangeCell, ConvertUint32ToInt32(n)));
    fHost.RunAreaTask(*this, area, nullptr);
}

void dng_range_parallel_task::Do(dng_host& host, const params& range, const char* name,
                                 const function& func)
{
    dng_range_parallel_func_task task(host, range.fStart, range.fStop, name,
                                      Max_uint32(range.fMinItemsPerTask, 1), range.fMaxThreads,
                                      func);
    task.Run();
}

dng_range_parallel_func_task::dng_range_parallel_func_task(dng_host& host, int32 start, int32 stop,
                                                           const char* name, uint32 minItemsPerTask,
                                                           uint32 maxThreads, const function& func)
    : dng_range_parallel_task(host, start, stop, name),
      fMinItemsPerTask(Max_uint32(minItemsPerTask, 1)), fMaxThreads(maxThreads), fFunction(func)
{
}

uint32 dng_range_parallel_func_task::RangeMaxThreads() const
{
    return fMaxThreads != 0 ? fMaxThreads : fHost.AreaTaskThreadCount();
}

void dng_range_parallel_func_task::ProcessRange(uint32 index, int32 begin, int32 end,
                                                dng_abort_sniffer* sniffer)
{
    range r;
    r.fIndex = index;
    r.fBegin = begin;
    r.fEnd = end;
    r.fSniffer = sniffer;
    r.fAllocator = &fHost.Allocator();
    fFunction(r);
}
