#include "dng/dng_area_task.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_utils.h"

namespace
{

uint32 CeilDiv(uint32 a, uint32 b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

// One dimension of the tile-size rule.
uint32 TileExtent(uint32 repeat, int32 maxExtent, int32 unit)
{
    const uint32 maxSize = maxExtent > 0 ? (uint32)maxExtent : 0;
    // A unit cell below 1 cannot align anything; treat it as 1 rather than
    // divide by zero.
    const uint32 cell = unit > 0 ? (uint32)unit : 1;

    uint32 count = CeilDiv(repeat, Max_uint32(Min_uint32(repeat, maxSize), 1));
    if (count < 1)
        count = 1;

    uint32 extent = CeilDiv(repeat, count);

    if (cell != 1)
        extent = RoundUpUint32ToMultiple(extent, cell);

    if (extent > maxSize)
        extent = maxSize - maxSize % cell;

    return extent;
}

} // namespace

dng_area_task::dng_area_task(const char* name) : fName(name ? name : "dng_area_task") {}

dng_area_task::~dng_area_task() = default;

dng_base_tile_iterator* dng_area_task::MakeTileIterator(uint32, const dng_rect& pattern,
                                                        const dng_rect& area) const
{
    return new dng_tile_iterator(pattern, area);
}

dng_base_tile_iterator* dng_area_task::MakeTileIterator(uint32, const dng_point& tileSize,
                                                        const dng_rect& area) const
{
    return new dng_tile_iterator(tileSize, area);
}

dng_point dng_area_task::FindTileSize(const dng_rect& area) const
{
    dng_rect patterns[3] = {RepeatingTile1(), RepeatingTile2(), RepeatingTile3()};

    uint32 repeatV = 0xFFFFFFFF;
    uint32 repeatH = 0xFFFFFFFF;
    for (dng_rect& pattern : patterns)
    {
        if (pattern.IsEmpty())
            pattern = area;
        repeatV = Min_uint32(repeatV, pattern.H());
        repeatH = Min_uint32(repeatH, pattern.W());
    }

    const dng_point maxSize = MaxTileSize();
    const dng_point unit = UnitCell();

    const uint32 height = TileExtent(repeatV, maxSize.v, unit.v);
    const uint32 width = TileExtent(repeatH, maxSize.h, unit.h);

    return dng_point(ConvertUint32ToInt32(height), ConvertUint32ToInt32(width));
}

template <typename Visit>
void dng_area_task::WalkTiles(uint32 threadIndex, const dng_rect& area, const dng_point& tileSize,
                              Visit&& visit)
{
    dng_rect pattern1 = RepeatingTile1();
    dng_rect pattern2 = RepeatingTile2();
    dng_rect pattern3 = RepeatingTile3();
    if (pattern1.IsEmpty())
        pattern1 = area;
    if (pattern2.IsEmpty())
        pattern2 = area;
    if (pattern3.IsEmpty())
        pattern3 = area;

    std::unique_ptr<dng_base_tile_iterator> iter3(MakeTileIterator(threadIndex, pattern3, area));
    dng_rect tile3;
    while (iter3->GetOneTile(tile3))
    {
        std::unique_ptr<dng_base_tile_iterator> iter2(
            MakeTileIterator(threadIndex, pattern2, tile3));
        dng_rect tile2;
        while (iter2->GetOneTile(tile2))
        {
            std::unique_ptr<dng_base_tile_iterator> iter1(
                MakeTileIterator(threadIndex, pattern1, tile2));
            dng_rect tile1;
            while (iter1->GetOneTile(tile1))
            {
                std::unique_ptr<dng_base_tile_iterator> iter0(
                    MakeTileIterator(threadIndex, tileSize, tile1));
                dng_rect tile0;
                while (iter0->GetOneTile(tile0))
                    visit(tile0);
            }
        }
    }
}

void dng_area_task::ProcessOnThread(uint32 threadIndex, const dng_rect& area,
                                    const dng_point& tileSize, dng_abort_sniffer* sniffer,
                                    dng_area_task_progress* progress)
{
    WalkTiles(threadIndex, area, tileSize,
              [&](const dng_rect& tile)
              {
                  dng_abort_sniffer::SniffForAbort(sniffer);
                  Process(threadIndex, tile, sniffer);
                  if (progress)
                      progress->FinishedTile(tile);
              });
}

void dng_area_task::Perform(dng_area_task& task, const dng_rect& area,
                            dng_memory_allocator* allocator, dng_abort_sniffer* sniffer,
                            dng_area_task_progress* progress)
{
    if (!allocator)
        allocator = &gDefaultDNGMemoryAllocator;

    const dng_point tileSize = task.FindTileSize(area);

    task.Start(1, area, tileSize, allocator, sniffer);
    task.ProcessOnThread(0, area, tileSize, sniffer, progress);
    task.Finish(1);
}

void dng_area_task::PerformThreaded(dng_area_task& task, const dng_rect& area, uint32 threads,
                                    dng_memory_allocator* allocator, dng_abort_sniffer* sniffer,
                                    dng_area_task_progress* progress)
{
    if (!allocator)
        allocator = &gDefaultDNGMemoryAllocator;

    const uint64 pixels = (uint64)area.H() * area.W();
    const bool snifferShared = !sniffer || sniffer->ThreadSafe();

    if (threads < 2 || task.MaxThreads() < 2 || pixels <= task.MinTaskArea() || !snifferShared)
    {
        Perform(task, area, allocator, sniffer, progress);
        return;
    }

    const dng_point tileSize = task.FindTileSize(area);

    std::vector<dng_rect> tiles;
    task.WalkTiles(0, area, tileSize, [&](const dng_rect& tile) { tiles.push_back(tile); });

    if (tiles.size() < 2)
    {
        Perform(task, area, allocator, sniffer, progress);
        return;
    }

    uint32 threadCount = Min_uint32(threads, task.MaxThreads(), kMaxAreaTaskThreads);
    if (tiles.size() < threadCount)
        threadCount = (uint32)tiles.size();

    task.Start(threadCount, area, tileSize, allocator, sniffer);

    // Threads take runs of neighbouring tiles rather than single tiles:
    // neighbours in walk order share cache lines at their common edge, and
    // writing both at once from two cores makes those lines bounce between
    // them. Four runs per thread keep the load balanced.
    const size_t runLength = Max_uint32((uint32)(tiles.size() / ((size_t)threadCount * 4)), 1);

    std::mutex cursorMutex;
    size_t cursor = 0;
    std::atomic<dng_error_code> firstError{dng_error_none};

    auto worker = [&](uint32 threadIndex)
    {
        while (firstError.load(std::memory_order_acquire) == dng_error_none)
        {
            size_t first;
            size_t end;
            {
                std::lock_guard<std::mutex> lock(cursorMutex);
                if (cursor >= tiles.size())
                    return;
                first = cursor;
                end = std::min(tiles.size(), cursor + runLength);
                cursor = end;
            }

            dng_error_code code = dng_error_none;
            try
            {
                for (size_t index = first; index < end; ++index)
                {
                    if (firstError.load(std::memory_order_relaxed) != dng_error_none)
                        return;
                    const dng_rect& tile = tiles[index];
                    dng_abort_sniffer::SniffForAbort(sniffer);
                    task.Process(threadIndex, tile, sniffer);
                    if (progress)
                        progress->FinishedTile(tile);
                }
            }
            catch (const dng_exception& e)
            {
                code = e.ErrorCode();
            }
            catch (...)
            {
                code = dng_error_unknown;
            }

            if (code != dng_error_none)
            {
                dng_error_code expected = dng_error_none;
                firstError.compare_exchange_strong(expected, code, std::memory_order_acq_rel);
                return;
            }
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(threadCount);
    try
    {
        for (uint32 index = 0; index < threadCount; ++index)
            workers.emplace_back(worker, index);
    }
    catch (...)
    {
        // A thread that cannot start must not leave the others running
        // against a task that is about to be destroyed.
        dng_error_code expected = dng_error_none;
        firstError.compare_exchange_strong(expected, dng_error_memory);
    }
    for (std::thread& thread : workers)
        thread.join();

    if (const dng_error_code code = firstError.load(); code != dng_error_none)
        Throw_dng_error(code);

    task.Finish(threadCount);
}

dng_get_buffer_task::dng_get_buffer_task(const dng_image& image, dng_pixel_buffer& buffer,
                                         uint32 edge)
    : dng_area_task("dng_get_buffer_task"), fImage(image), fBuffer(buffer), fEdge(edge)
{
}

void dng_get_buffer_task::Process(uint32, const dng_rect& tile, dng_abort_sniffer*)
{
    dng_pixel_buffer piece = fBuffer.Narrowed(tile);
    fImage.Get(piece, fEdge, 1, 1);
}

dng_put_buffer_task::dng_put_buffer_task(const dng_pixel_buffer& buffer, dng_image& image)
    : dng_area_task("dng_put_buffer_task"), fBuffer(buffer), fImage(image)
{
}

void dng_put_buffer_task::Process(uint32, const dng_rect& tile, dng_abort_sniffer*)
{
    dng_pixel_buffer piece = fBuffer.Narrowed(tile);
    fImage.Put(piece);
}
