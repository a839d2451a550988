// Area tasks: the way every heavy image operation runs. A task says how it
// wants an image area cut up (thread limit, smallest area worth splitting,
// unit cell, largest processing tile, tile patterns of its images) and what
// to do with one piece; a host cuts the area, runs the pieces on one or more
// threads and calls the task's Start and Finish hooks.
//
// What every driver guarantees a task:
// - FindTileSize is asked once; every tile given to Process lies inside the
//   area, inside one cell of each repeating tile and within the tile size.
// - Start runs once on the calling thread before any Process, with the
//   number of threads that will be used (1 .. MaxThreads).
// - Every processing tile is passed to Process exactly once. Calls with
//   different thread indexes may run at the same time; calls with the same
//   index never overlap, so state indexed by the thread index needs no lock.
// - Finish runs once on the calling thread after every Process returned,
//   and only when none failed.
// - A failure ends the run with an exception to the caller.

#pragma once

#include <memory>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_string.h"
#include "dng/dng_tile_iterator.h"
#include "dng/dng_types.h"

/// Told about each processing tile once it is done.
class dng_area_task_progress
{
  public:
    virtual ~dng_area_task_progress() = default;

    /// Called after each processing tile, on the thread that processed it.
    virtual void FinishedTile(const dng_rect& tile) = 0;
};

/// Most threads any driver splits an area task over, and the number of
/// per-thread scratch slots tasks keep.
constexpr uint32 kMaxAreaTaskThreads = 128;

class dng_area_task
{
  public:
    /// A null name gives "dng_area_task".
    explicit dng_area_task(const char* name = nullptr);
    virtual ~dng_area_task();

    dng_area_task(const dng_area_task&) = delete;
    dng_area_task& operator=(const dng_area_task&) = delete;

    const char* Name() const { return fName.Get(); }

    /// Most threads the task may run on.
    virtual uint32 MaxThreads() const { return fMaxThreads; }
    /// Areas of at most this many pixels are not worth splitting.
    virtual uint32 MinTaskArea() const { return fMinTaskArea; }
    /// Processing tiles are multiples of this cell.
    virtual dng_point UnitCell() const { return fUnitCell; }
    /// Largest processing tile.
    virtual dng_point MaxTileSize() const { return fMaxTileSize; }

    /// Tile patterns imposed by the task's images; processing tiles never
    /// straddle a cell of any of them. Empty: no pattern.
    virtual dng_rect RepeatingTile1() const { return dng_rect(); }
    virtual dng_rect RepeatingTile2() const { return dng_rect(); }
    virtual dng_rect RepeatingTile3() const { return dng_rect(); }

    /// Once, on the calling thread, before any Process.
    virtual void Start(uint32 threadCount, const dng_rect& area, const dng_point& tileSize,
                       dng_memory_allocator* allocator, dng_abort_sniffer* sniffer)
    {
    }

    /// One processing tile on thread `threadIndex`. Poll the sniffer in long
    /// loops.
    virtual void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) = 0;

    /// Once, on the calling thread, after every Process returned without
    /// failure.
    virtual void Finish(uint32 threadCount) {}

    /// Iterators of the walk; new objects owned by the caller.
    virtual dng_base_tile_iterator* MakeTileIterator(uint32 threadIndex, const dng_rect& pattern,
                                                     const dng_rect& area) const;
    virtual dng_base_tile_iterator* MakeTileIterator(uint32 threadIndex, const dng_point& tileSize,
                                                     const dng_rect& area) const;

    /// The processing tile size for the area: each repeating-tile cell cut
    /// into the fewest equal pieces not larger than MaxTileSize, rounded up
    /// to the unit cell and cut back to the maximum.
    dng_point FindTileSize(const dng_rect& area) const;

    /// Processes every tile of the area on the calling thread, in walk
    /// order: row order within each cell of RepeatingTile3, 2 and 1. Before
    /// each tile the sniffer is polled (100003 when cancelled); after it the
    /// progress object, if any, is told.
    void ProcessOnThread(uint32 threadIndex, const dng_rect& area, const dng_point& tileSize,
                         dng_abort_sniffer* sniffer, dng_area_task_progress* progress);

    /// The single-threaded driver: Start(1), ProcessOnThread(0), Finish(1).
    /// Exceptions pass through unchanged.
    static void Perform(dng_area_task& task, const dng_rect& area, dng_memory_allocator* allocator,
                        dng_abort_sniffer* sniffer, dng_area_task_progress* progress);

    /// The threaded driver for hosts that offer worker threads. Runs
    /// single-threaded through Perform when `threads` or MaxThreads is below
    /// 2, the area has at most MinTaskArea pixels, fewer than 2 tiles result,
    /// or the sniffer is not declared safe for several threads. Otherwise
    /// lists every tile in walk order and lets min(threads, MaxThreads,
    /// tiles, 128) worker threads take short runs of consecutive tiles from
    /// the list, in list order, until none is left; after the workers
    /// stop, the first failure is thrown as a dng_exception carrying its code
    /// and no text (100000 for a foreign exception) and Finish is skipped.
    /// The progress object, if any, is called from the worker threads.
    static void PerformThreaded(dng_area_task& task, const dng_rect& area, uint32 threads,
                                dng_memory_allocator* allocator, dng_abort_sniffer* sniffer,
                                dng_area_task_progress* progress);

  protected:
    uint32 fMaxThreads = kMaxAreaTaskThreads;
    uint32 fMinTaskArea = 256 * 256;
    dng_point fUnitCell = dng_point(1, 1);
    dng_point fMaxTileSize = dng_point(256, 256);

  private:
    template <typename Visit>
    void WalkTiles(uint32 threadIndex, const dng_rect& area, const dng_point& tileSize,
                   Visit&& visit);

    dng_string fName;
};

/// Fills a pixel buffer from an image tile by tile (along the image's own
/// tiles), with an edge option for the parts outside the image.
class dng_get_buffer_task : public dng_area_task
{
  public:
    dng_get_buffer_task(const dng_image& image, dng_pixel_buffer& buffer, uint32 edge);

    dng_rect RepeatingTile1() const override { return fImage.RepeatingTile(); }
    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    const dng_image& fImage;
    dng_pixel_buffer& fBuffer;
    uint32 fEdge;
};

/// Writes a pixel buffer into an image tile by tile.
class dng_put_buffer_task : public dng_area_task
{
  public:
    dng_put_buffer_task(const dng_pixel_buffer& buffer, dng_image& image);

    dng_rect RepeatingTile1() const override { return fImage.RepeatingTile(); }
    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    const dng_pixel_buffer& fBuffer;
    dng_image& fImage;
};
