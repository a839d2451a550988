#include "vx_sdk/source/runtime/vx_area_task_pool.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tile_iterator.h"

namespace {

constexpr uint32 kAreaTaskThreadStack = 32768;

// The rectangle's size, negative sides counting as 0.
void AreaSize(const dng_rect& area, uint32& width, uint32& height)
{
    int32 w = 0, h = 0;
    if (!SafeInt32Sub(area.r, area.l, &w))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow computing rectangle width");
    if (!SafeInt32Sub(area.b, area.t, &h))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow computing rectangle height");
    width = w > 0 ? (uint32)w : 0;
    height = h > 0 ? (uint32)h : 0;
}

int32 CodeOfCurrentException()
{
    try
    {
        throw;
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    catch (...)
    {
        return dng_error_unknown;
    }
}

// True inside a handler whose exception says memory ran out.
bool IsOutOfMemory()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        return true;
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode() == dng_error_memory;
    }
    catch (...)
    {
        return false;
    }
}

uint32 CallerPriority(const dng_abort_sniffer* caller) { return caller ? caller->Priority() : 2; }

// Tiles in the order the workers should meet them: nested cells of the
// repeating tiles, each level row by row, so neighbours are processed close
// in time.
std::vector<dng_rect> ListTiles(const dng_area_task& task, const dng_rect& area, const dng_point& tileSize,
                                uint32 width, uint32 height)
{
    std::vector<dng_rect> tiles;
    if (tileSize.v > 0 && tileSize.h > 0)
    {
        uint64 across = ((uint64)width + (uint64)tileSize.h - 1) / (uint64)tileSize.h;
        uint64 down = ((uint64)height + (uint64)tileSize.v - 1) / (uint64)tileSize.v;
        tiles.reserve((size_t)(across * down));
    }
    dng_rect r1 = task.RepeatingTile1();
    dng_rect r2 = task.RepeatingTile2();
    dng_rect r3 = task.RepeatingTile3();
    if (r1.IsEmpty())
        r1 = area;
    if (r2.IsEmpty())
        r2 = area;
    if (r3.IsEmpty())
        r3 = area;
    dng_rect t1, t2, t3, tile;
    dng_tile_iterator i1(r3, area);
    while (i1.GetOneTile(t1))
    {
        dng_tile_iterator i2(r2, t1);
        while (i2.GetOneTile(t2))
        {
            dng_tile_iterator i3(r1, t2);
            while (i3.GetOneTile(t3))
            {
                dng_tile_iterator i4(tileSize, t3);
                while (i4.GetOneTile(tile))
                    tiles.push_back(tile);
            }
        }
    }
    return tiles;
}

bool TryDispatchPath(dng_area_task& task, const dng_rect& area, dng_memory_allocator* allocator,
                     dng_abort_sniffer* sniffer, dng_area_task_progress* progress)
{
    vx_area_task_error_slot slot{0};
    vx_area_task_pool_sniffer poolSniffer(sniffer, &slot);
    try
    {
        uint32 width = 0, height = 0;
        AreaSize(area, width, height);
        uint32 n = GetMaxWorkerThreads();
        uint32 m = task.MaxThreads();
        uint64 pixels = (uint64)width * height;
        if (n < 2 || m < 2 || pixels <= task.MinTaskArea())
            return false;
        uint32 threads = std::min(std::min(n, m), kMaxAreaTaskThreads);
        dng_point tileSize = task.FindTileSize(area);
        std::vector<dng_rect> tiles = ListTiles(task, area, tileSize, width, height);
        if (tiles.size() < threads)
            threads = (uint32)tiles.size();
        if (threads < 2)
            return false;

        task.Start(threads, area, tileSize, allocator, &poolSniffer);
        {
            vx_dispatch_parallel_for_area_task loop(task, area, tileSize, allocator, &poolSniffer, progress, &slot,
                                                    threads, std::move(tiles));
            loop.Run(threads, nullptr, true);
        }
        task.Finish(threads);
        if (int32 code = slot.load())
            Throw_dng_error(code);
        return true;
    }
    catch (...)
    {
        // Whatever went wrong, the caller hears the first recorded code. With
        // none recorded, running out of memory (in Start, Finish or the tile
        // list) is still reported as such: callers free memory and retry on
        // that code, and a general failure would hide it.
        int32 code = slot.load();
        if (!code && IsOutOfMemory())
            code = dng_error_memory;
        Throw_dng_error(code ? code : dng_error_unknown);
    }
}

bool TryThreadPath(dng_area_task& task, const dng_rect& area, dng_memory_allocator* allocator,
                   dng_abort_sniffer* sniffer, vx_message_queue* givenQueue, dng_area_task_progress* progress)
{
    uint32 n = GetMaxWorkerThreads();
    if (n < 2)
        return false;
    uint32 m = task.MaxThreads();
    uint32 minArea = task.MinTaskArea();
    uint32 width = 0, height = 0;
    AreaSize(area, width, height);
    if (m < 2 || (uint64)width * height <= minArea)
        return false;
    uint32 threads = std::min(std::min(n, m), kMaxAreaTaskThreads);
    dng_point cell = task.UnitCell();
    uint32 stripWidth = AreaTaskStripWidth(width, height, threads, minArea, cell.h > 0 ? (uint32)cell.h : 1);
    uint32 strips = (width + stripWidth - 1) / stripWidth;
    if (strips < 2)
        return false;

    dng_rect first = area;
    first.r = (int32)std::min<int64>((int64)area.l + stripWidth, area.r);
    dng_point tileSize = task.FindTileSize(first);
    task.Start(strips, area, tileSize, allocator, sniffer);

    vx_area_task_error_slot slot{0};
    bool priorityWait = sniffer && sniffer->SupportsPriorityWait();
    std::unique_ptr<vx_area_task_main_sniffer> mainSniffer;
    if (sniffer)
        mainSniffer.reset(new vx_area_task_main_sniffer(sniffer, &slot, priorityWait));
    vx_area_task_worker_sniffer workerSniffer(&slot, priorityWait);
    workerSniffer.SetPriority(CallerPriority(sniffer));

    // Declared before the threads: workers report to the queue until they end.
    std::unique_ptr<vx_message_queue> ownQueue;
    vx_message_queue* queue = givenQueue;
    if (!queue)
    {
        ownQueue = vx_message_queue::Create(nullptr);
        queue = ownQueue.get();
    }
    queue->SetWorkerCount((int32)strips);

    std::vector<std::unique_ptr<vx_area_task_thread>> workers;
    workers.reserve(strips);
    for (uint32 i = 0; i < strips; ++i)
    {
        if (slot.load() != 0)
        {
            queue->WorkerDone();
            continue;
        }
        try
        {
            std::string name = task.Name();
            if (!name.empty())
                name += " ";
            char index[40];
            std::snprintf(index, sizeof(index), "(thread index %u)\n", i);
            name += index;
            auto worker = std::make_unique<vx_area_task_thread>(name.c_str());
            worker->fTask = &task;
            worker->fStrip = area;
            worker->fStrip.l = (int32)((int64)area.l + (int64)i * stripWidth);
            worker->fStrip.r = (int32)std::min<int64>((int64)worker->fStrip.l + stripWidth, area.r);
            worker->fTileSize = tileSize;
            worker->fAllocator = allocator;
            worker->fSniffer = &workerSniffer;
            worker->fProgress = progress;
            worker->fErrorSlot = &slot;
            worker->fThreadIndex = i;
            worker->fQueue = queue;
            workers.push_back(std::move(worker));
            workers.back()->Start(kAreaTaskThreadStack);
        }
        catch (...)
        {
            queue->WorkerDone();
            RecordAreaTaskError(slot, CodeOfCurrentException());
        }
    }

    uint32 type = 0;
    void* payload = nullptr;
    vx_message_queue::message_type* message = nullptr;
    while (queue->GetMessage(type, payload, message, mainSniffer.get()))
    {
        if (vx_message_handler* handler = queue->Handler())
        {
            try
            {
                handler->HandleMessage(type, payload);
            }
            catch (...)
            {
            }
        }
        queue->DisposeMessage(message);
    }
    // Every worker has reported done; joining now keeps the threads' ends
    // ordered before the task's Finish.
    workers.clear();

    if (int32 code = slot.load())
        Throw_dng_error(code);
    task.Finish(strips);
    return true;
}

} // namespace

void RecordAreaTaskError(vx_area_task_error_slot& slot, int32 code)
{
    int32 expected = 0;
    slot.compare_exchange_strong(expected, code ? code : dng_error_unknown);
}

uint32 AreaTaskStripWidth(uint32 width, uint32 height, uint32 threads, uint32 minArea, uint32 unitCellWidth)
{
    uint64 s = ((uint64)width + threads - 1) / threads;
    uint64 byArea = height ? minArea / height : minArea;
    if (byArea > s)
        s = byArea;
    s = (s + 7) / 8 * 8;
    if (unitCellWidth > 1)
        s = (s + unitCellWidth - 1) / unitCellWidth * unitCellWidth;
    if (s > width)
        s = width;
    return (uint32)(s ? s : 1);
}

void PerformAreaTask(dng_area_task& task, const dng_rect& area, dng_memory_allocator* allocator,
                     dng_abort_sniffer* sniffer, vx_message_queue* queue, dng_area_task_progress* progress)
{
    if (!queue && gUseDispatchThreading && (!sniffer || sniffer->ThreadSafe()))
    {
        if (TryDispatchPath(task, area, allocator, sniffer, progress))
            return;
    }
    if (TryThreadPath(task, area, allocator, sniffer, queue, progress))
        return;
    dng_area_task::Perform(task, area, allocator, sniffer, progress);
}

// ---------------------------------------------------------------------------
// Sniffers

vx_area_task_main_sniffer::vx_area_task_main_sniffer(dng_abort_sniffer* caller, vx_area_task_error_slot* slot,
                                                     bool priorityWait)
    : fCaller(caller), fSlot(slot), fPriorityWait(priorityWait)
{
    SetPriority(CallerPriority(caller));
}

real64 vx_area_task_main_sniffer::MaxSniffDelay(real64 seconds) const
{
    return fCaller ? fCaller->MaxSniffDelay(seconds) : 1.0e9;
}

void vx_area_task_main_sniffer::Sniff()
{
    if (fSlot->load() != 0 || !fCaller)
        return;
    try
    {
        fCaller->Sniff();
    }
    catch (...)
    {
        RecordAreaTaskError(*fSlot, CodeOfCurrentException());
    }
}

vx_area_task_worker_sniffer::vx_area_task_worker_sniffer(vx_area_task_error_slot* slot, bool priorityWait)
    : fSlot(slot), fPriorityWait(priorityWait)
{
}

void vx_area_task_worker_sniffer::Sniff()
{
    if (fSlot->load() != 0)
        ThrowUserCanceled();
}

vx_area_task_pool_sniffer::vx_area_task_pool_sniffer(dng_abort_sniffer* caller, vx_area_task_error_slot* slot)
    : fCaller(caller), fSlot(slot)
{
    SetPriority(CallerPriority(caller));
}

void vx_area_task_pool_sniffer::Sniff()
{
    if (fSlot->load() != 0)
        ThrowUserCanceled();
    if (!fCaller)
        return;
    try
    {
        fCaller->Sniff();
    }
    catch (...)
    {
        RecordAreaTaskError(*fSlot, CodeOfCurrentException());
        throw;
    }
}

// ---------------------------------------------------------------------------
// Workers

vx_area_task_thread::vx_area_task_thread(const char* name) : vx_thread(name) {}

void vx_area_task_thread::Run()
{
    try
    {
        fTask->ProcessOnThread(fThreadIndex, fStrip, fTileSize, fSniffer, fProgress);
    }
    catch (...)
    {
        RecordAreaTaskError(*fErrorSlot, CodeOfCurrentException());
    }
    fQueue->WorkerDone();
}

vx_dispatch_parallel_for_area_task::vx_dispatch_parallel_for_area_task(
    dng_area_task& task, const dng_rect& area, const dng_point& tileSize, dng_memory_allocator* allocator,
    dng_abort_sniffer* sniffer, dng_area_task_progress* progress, vx_area_task_error_slot* slot,
    uint32 threadCount, std::vector<dng_rect>&& tiles)
    : fTask(task),
      fArea(area),
      fTileSize(tileSize),
      fAllocator(allocator),
      fSniffer(sniffer),
      fProgress(progress),
      fSlot(slot),
      fThreadCount(threadCount),
      fTiles(std::move(tiles))
{
}

bool vx_dispatch_parallel_for_area_task::NextTile(dng_rect& tile)
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fNextTile >= fTiles.size())
        return false;
    tile = fTiles[fNextTile++];
    return true;
}

void vx_dispatch_parallel_for_area_task::RunIteration(uint64 index)
{
    try
    {
        dng_rect tile;
        // A recorded failure stops the taking of tiles even when the task
        // itself never sniffs: nothing done after it would be used.
        while (fSlot->load() == 0 && NextTile(tile))
        {
            fTask.Process((uint32)index, tile, fSniffer);
            if (fProgress)
                fProgress->FinishedTile(tile);
        }
    }
    catch (...)
    {
        RecordAreaTaskError(*fSlot, CodeOfCurrentException());
    }
}
