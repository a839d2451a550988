// Time recorders: per-operation histories of recent durations (or seconds
// per pixel) that give the user an estimate of how long a long operation
// will take, kept from one run to the next in "TimeEstimates.xmp".

#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "dng/dng_md5.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_memory_allocator;
class dng_stream;
class vx_directory;
class vx_time_recorder_manager;

/// Limits of a recorder's history: 5 values for a recorder made on demand,
/// at most 50 from the file so that an estimate stays cheap.
constexpr uint32 kTimeRecorderDefaultEntries = 5;
constexpr uint32 kTimeRecorderMaxEntries = 50;

/// One operation's history, newest value first. Any thread: the recorder's
/// own lock makes AddTime, Estimate, IsEmpty and Times atomic to each other.
class vx_time_recorder : private dng_uncopyable
{
public:
    vx_time_recorder(const dng_string& name, uint32 maxEntries);
    virtual ~vx_time_recorder() = default;

    const dng_string& Name() const { return fName; }
    uint32 MaxEntries() const { return fMaxEntries; }

    /// True when nothing has been recorded.
    virtual bool IsEmpty();

    /// Records a value as the newest, dropping the oldest when full.
    virtual void AddTime(real64 value);

    /// Weighted mean with weight 1 for the newest value and each older one
    /// weighted max(decay, 0.1) times the one after it; 0 when empty.
    virtual real64 Estimate(real64 decay);

    /// A copy of the values, newest first.
    std::deque<real64> Times();

    /// The recorder named `name` in `manager`. With `load` and a manager
    /// not yet loaded, the file is read first. A missing recorder is made
    /// (5 entries) when `create` is set, else the result is empty. Never
    /// throws: failures are logged as "vx_time_recorder::Get failed" and
    /// give an empty pointer. Any thread.
    static std::shared_ptr<vx_time_recorder> Get(vx_time_recorder_manager& manager,
                                                 const char* name, bool create, bool load);

private:
    friend class vx_time_recorder_manager;

    const dng_string fName;
    std::mutex fMutex;
    std::deque<real64> fTimes;
    uint32 fMaxEntries;
};

using vx_time_recorder_map =
    std::unordered_map<dng_string, std::shared_ptr<vx_time_recorder>, dng_string_hash>;

/// All recorders of the process and their file. Lookups, the merge of a
/// read and whole writes are serialised by one process-wide mutex, taken
/// before any recorder's lock.
class vx_time_recorder_manager : private dng_uncopyable
{
public:
    vx_time_recorder_manager();
    virtual ~vx_time_recorder_manager() = default;

    /// The process's manager, made on first call. Any thread.
    static vx_time_recorder_manager& Get();

    /// "Default".
    virtual const char* Name() const { return "Default"; }

    /// Loads the recorders from the file, replacing those of the same
    /// names. A missing file leaves the manager not loaded; an unreadable
    /// or damaged one is logged and still counts as loaded. Never throws.
    virtual void Read();

    /// Merges the recorders of a file held in `stream` into the map.
    /// Damaged content is logged ("vx_time_recorder_manager::Read-2
    /// failed") and leaves the map as it was. Never throws.
    virtual void ReadStream(dng_memory_allocator& allocator, dng_stream& stream);

    /// Replaces the file with all recorders. The new file is written beside
    /// the old one and renamed into place, so a failed write leaves the old
    /// file whole. Failures are logged; never throws.
    virtual void Write();

    /// Writes the file's bytes into `stream` and sets its length to them.
    /// False, logged as "vx_time_recorder_manager::Write failed", when
    /// anything failed. Never throws.
    virtual bool WriteStream(dng_memory_allocator& allocator, dng_stream& stream);

    /// The folder of the file (the support folder "GPU", made when
    /// missing), owned by the caller; null when it cannot be had.
    virtual vx_directory* Directory();

    /// "TimeEstimates.xmp".
    virtual const char* FileName() const { return "TimeEstimates.xmp"; }

    bool Loaded() const { return fLoaded; }

    /// A copy of the map, taken under the process-wide mutex.
    vx_time_recorder_map Recorders();

private:
    friend class vx_time_recorder;

    bool fLoaded = false;
    vx_time_recorder_map fRecorders;
};

/// Deletes the process's manager without writing (engine termination).
void DestroyTimeRecorderManager();

/// Stores the current monotonic time in seconds in `start`.
void StartTimeRecording(real64& start);

/// Records the time since `start` in `recorder` (nothing when null). Never
/// throws, so that timing never fails the work it times.
void FinishTimeRecording(real64 start, const std::shared_ptr<vx_time_recorder>& recorder);
