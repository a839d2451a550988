// Running one area task over the engine's worker threads: either as a
// parallel loop on the dispatch pool that takes tiles from a precomputed list,
// or on native threads, one vertical strip each, while the calling thread
// serves its message queue and is the only one to ask the caller's sniffer.
//
// Errors cross threads as codes in one shared slot, set once by
// compare-and-swap from 0: the first error wins, and while it is set every
// other worker's next sniff throws 100003.

#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_area_task.h"
#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "vx_sdk/source/runtime/vx_dispatch.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"

class dng_memory_allocator;

/// The shared error slot: 0, or the first error code recorded.
using vx_area_task_error_slot = std::atomic<int32>;

/// Records `code` when the slot is still 0; later codes are dropped.
void RecordAreaTaskError(vx_area_task_error_slot& slot, int32 code);

/// Runs `task` over `area` and returns once every tile is processed.
/// Chooses the dispatch path when no message queue is given, dispatch
/// threading is on and the sniffer is null or thread-safe; else native
/// threads; work too small to split (at most MinTaskArea pixels, fewer than
/// two workers or tiles) runs on the calling thread through
/// dng_area_task::Perform. Throws dng_exception with the first error any
/// worker recorded (100003 when the caller's sniffer cancelled first).
/// Start is always called; Finish after success, and on the dispatch path
/// also after a worker failed. `allocator`, `sniffer`, `queue` and
/// `progress` may be null; a given queue must belong to the calling thread,
/// which handles its messages until all workers ended. The progress object
/// is called from several threads at once.
void PerformAreaTask(dng_area_task& task, const dng_rect& area, dng_memory_allocator* allocator,
                     dng_abort_sniffer* sniffer, vx_message_queue* queue,
                     dng_area_task_progress* progress);

/// Width of the thread path's strips: max(ceil(width / threads), minArea /
/// height), rounded up to a multiple of 8 and then of the unit cell width,
/// at most `width`. `threads` and `height` must be at least 1.
uint32 AreaTaskStripWidth(uint32 width, uint32 height, uint32 threads, uint32 minArea,
                          uint32 unitCellWidth);

/// Sniffer of the calling thread on the thread path. Turns a cancellation
/// of the caller's sniffer into an error code in the slot instead of
/// throwing, so the calling thread keeps serving messages until every
/// worker has stopped.
class vx_area_task_main_sniffer : public dng_abort_sniffer
{
public:
    /// Takes the caller's priority (2 without a caller's sniffer).
    vx_area_task_main_sniffer(dng_abort_sniffer* caller, vx_area_task_error_slot* slot, bool priorityWait);

    bool SupportsPriorityWait() const override { return fPriorityWait; }
    /// The caller's answer; 1e9 seconds without a caller.
    real64 MaxSniffDelay(real64 seconds) const override;
    /// Never throws.
    void Sniff() override;

private:
    dng_abort_sniffer* fCaller;
    vx_area_task_error_slot* fSlot;
    bool fPriorityWait;
};

/// Sniffer of the native worker threads: throws 100003 once the slot holds
/// an error; never calls the caller's sniffer.
class vx_area_task_worker_sniffer : public dng_abort_sniffer
{
public:
    vx_area_task_worker_sniffer(vx_area_task_error_slot* slot, bool priorityWait);

    bool ThreadSafe() const override { return true; }
    bool SupportsPriorityWait() const override { return fPriorityWait; }
    void Sniff() override;

private:
    vx_area_task_error_slot* fSlot;
    bool fPriorityWait;
};

/// Sniffer shared by every worker of a parallel loop: throws 100003 once
/// the slot holds an error, else asks the caller's sniffer (which must be
/// thread-safe) and records what it throws before passing it on.
class vx_area_task_pool_sniffer : public dng_abort_sniffer
{
public:
    /// Takes the caller's priority, 2 without a caller's sniffer.
    vx_area_task_pool_sniffer(dng_abort_sniffer* caller, vx_area_task_error_slot* slot);

    bool ThreadSafe() const override { return true; }
    bool SupportsPriorityWait() const override { return true; }
    void Sniff() override;

private:
    dng_abort_sniffer* fCaller;
    vx_area_task_error_slot* fSlot;
};

/// One strip of the thread path on its own native thread.
class vx_area_task_thread : public vx_thread
{
public:
    explicit vx_area_task_thread(const char* name);

    dng_area_task* fTask = nullptr;
    dng_rect fStrip;
    dng_point fTileSize;
    dng_memory_allocator* fAllocator = nullptr;
    dng_abort_sniffer* fSniffer = nullptr;
    dng_area_task_progress* fProgress = nullptr;
    vx_area_task_error_slot* fErrorSlot = nullptr;
    uint32 fThreadIndex = 0;
    vx_message_queue* fQueue = nullptr;

protected:
    /// Processes the strip, records a failure and always reports the worker
    /// done to the queue.
    void Run() override;
};

/// The parallel-loop body of the dispatch path: each iteration takes tiles
/// from the shared list until it is empty or a sniff throws.
class vx_dispatch_parallel_for_area_task : public vx_dispatch_parallel_for_task
{
public:
    vx_dispatch_parallel_for_area_task(dng_area_task& task, const dng_rect& area, const dng_point& tileSize,
                                       dng_memory_allocator* allocator, dng_abort_sniffer* sniffer,
                                       dng_area_task_progress* progress, vx_area_task_error_slot* slot,
                                       uint32 threadCount, std::vector<dng_rect>&& tiles);

    void RunIteration(uint64 index) override;

private:
    bool NextTile(dng_rect& tile);

    dng_area_task& fTask;
    dng_rect fArea;
    dng_point fTileSize;
    dng_memory_allocator* fAllocator;
    dng_abort_sniffer* fSniffer;
    dng_area_task_progress* fProgress;
    vx_area_task_error_slot* fSlot;
    uint32 fThreadCount;

    std::vector<dng_rect> fTiles;
    size_t fNextTile = 0;
    std::mutex fMutex;
};
