// Parallel loops over an integer index range. The range is split into
// contiguous sub-ranges and dressed up as an image area of 16 x 16 squares,
// one per sub-range, so that the host's area-task drivers spread it over
// threads.
//
// Threads: ProcessRange (and a range function) is called concurrently for
// different sub-ranges and must be safe for that.

#pragma once

#include <functional>
#include <vector>

#include "dng/dng_area_task.h"
#include "dng/dng_utils.h"

class dng_host;

class dng_range_parallel_task : public dng_area_task, private dng_uncopyable
{
  public:
    /// What a range function receives for one sub-range.
    struct range
    {
        uint32 fIndex = 0;
        int32 fBegin = 0;
        /// Exclusive.
        int32 fEnd = 0;
        dng_abort_sniffer* fSniffer = nullptr;
        /// The host's allocator, or the process-wide default one.
        dng_memory_allocator* fAllocator = nullptr;
    };

    /// A range and how finely it may be split.
    struct params
    {
        int32 fStart = 0;
        int32 fStop = 0;
        /// 0 is taken as 1.
        uint32 fMinItemsPerTask = 1;
        /// 0: no limit of the caller's own.
        uint32 fMaxThreads = 0;
    };

    using function = std::function<void(const range&)>;

    /// A task over [start, stop). Throws 100000 "Invalid start/stop index
    /// values" unless stop > start (callers test for an empty range first).
    /// A null name gives "dng_range_parallel_task".
    dng_range_parallel_task(dng_host& host, int32 start, int32 stop, const char* name = nullptr);

    /// Calls StartRanges.
    void Start(uint32 threadCount, const dng_rect& area, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;

    /// Maps the tile to its sub-range and calls ProcessRange.
    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

    /// Most sub-ranges wanted. Base: the host's area-task thread count.
    virtual uint32 RangeMaxThreads() const;
    /// Fewest indexes worth a sub-range of their own. Base: 1.
    virtual uint32 MinItemsPerTask() const { return 1; }
    /// Once on the calling thread before any ProcessRange. Base: nothing.
    virtual void StartRanges(uint32 threadCount, dng_memory_allocator* allocator,
                             dng_abort_sniffer* sniffer)
    {
    }
    /// One sub-range [begin, end), numbered `index`.
    virtual void ProcessRange(uint32 index, int32 begin, int32 end, dng_abort_sniffer* sniffer) = 0;

    /// Splits the range into min(host threads, RangeMaxThreads, range /
    /// MinItemsPerTask) sub-ranges with rounded boundaries and has the host
    /// run them; returns when all are done, exceptions passing through.
    void Run();

    /// The boundaries of the last Run's sub-ranges (count + 1 entries).
    const std::vector<int32>& Splits() const { return fSplits; }

    /// Runs `func` over the range's sub-ranges through the host. The
    /// function is called concurrently for different sub-ranges; an empty
    /// function raises std::bad_function_call. Errors as the constructor and
    /// Run.
    static void Do(dng_host& host, const params& range, const char* name, const function& func);

  protected:
    dng_host& fHost;
    int32 fStart;
    int32 fStop;

  private:
    std::vector<int32> fSplits;
};

/// The function form behind Do.
class dng_range_parallel_func_task : public dng_range_parallel_task
{
  public:
    dng_range_parallel_func_task(dng_host& host, int32 start, int32 stop, const char* name,
                                 uint32 minItemsPerTask, uint32 maxThreads, const function& func);

    uint32 RangeMaxThreads() const override;
    uint32 MinItemsPerTask() const override { return fMinItemsPerTask; }
    void ProcessRange(uint32 index, int32 begin, int32 end, dng_abort_sniffer* sniffer) override;

  private:
    uint32 fMinItemsPerTask;
    uint32 fMaxThreads;
    const function& fFunction;
};
