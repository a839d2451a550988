// The base of every task the batch queue runs: what it reads and writes, a
// status for the status panes (text, type, error code), the two-phase state
// of the GPU pipeline, and the traits through which the engine reaches the
// plug-in that made the task.

#pragma once

#include <memory>
#include <mutex>

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "vx_sdk/source/runtime/vx_serial_queue.h"

class dng_memory_allocator;
class vx_batch_queue;
class vx_BatchTask;

/// Status types of a batch task.
enum : int32
{
    kBatchStatusWaiting = 0,
    kBatchStatusProcessing = 1,
    kBatchStatusFinished = 2,
    kBatchStatusAborted = 3,
    kBatchStatusFailed = 4
};

/// Message keys of the status texts the engine itself sets.
extern const char* const kBatchStatusWaitingKey;     ///< "$$$/Qvan/QueueStatus/Waiting=Waiting"
extern const char* const kBatchStatusProcessingKey;  ///< "$$$/Qvan/QueueStatus/Processing=Processing"
extern const char* const kBatchStatusConvertedKey;   ///< "$$$/Qvan/QueueStatus/Converted=Converted"
extern const char* const kBatchStatusFinishedKey;    ///< "$$$/Qvan/QueueStatus/Finished=Finished"
extern const char* const kBatchStatusAbortedKey;     ///< "$$$/Qvan/QueueStatus/Aborted=Aborted"

/// What batch tasks need from the plug-in. One instance serves all tasks and
/// outlives them; tasks do not own it. Called from the interface thread
/// (construction) and from the queue's workers (status changes, completion),
/// so every operation must be safe from any thread.
class vx_BatchTaskTraits
{
public:
    virtual ~vx_BatchTaskTraits() = default;

    /// The allocator of the task's background-task base (may be null).
    virtual dng_memory_allocator* Allocator() = 0;

    /// The queue the tasks run on, or null. A queue in dispatch mode relies
    /// on this returning itself for every task added to it.
    virtual vx_batch_queue* BatchQueue() = 0;

    /// Display text for a message key (a key begins with "$$$/"); other
    /// texts are shown as given.
    virtual dng_string LocalizeStatus(const char* text) = 0;

    /// Display text of an engine error code.
    virtual dng_string ErrorMessage(int32 code) = 0;

    /// A candidate output name for attempt `index` (0, 1, ...) built from
    /// `fileName`; a different name for each index.
    virtual dng_string NumberedFileName(const dng_string& fileName, uint32 index) = 0;

    /// Told when a CPU task has finished, with its error code (0 success).
    virtual void TaskFinished(vx_BatchTask* task, int32 code) = 0;
};

/// A copy of a task's status for a status pane.
struct vx_batch_task_status
{
    dng_string fSourceName;
    dng_string fOutputName;
    dng_string fStatusText;
    int32 fStatusType = kBatchStatusWaiting;
    int32 fStatusCode = 0;
};

/// One unit of batch work. Held through std::shared_ptr. Status changes
/// come from the worker running the task, status reads from the interface
/// thread; both are serialised by the task's own status mutex.
class vx_BatchTask : public vx_RawBackgroundTask
{
public:
    /// A task that reads `sourceName` in `sourceDirectory` and writes into
    /// `outputDirectory`. Both folders are copied. The output name is made
    /// unique: while a file of the candidate name exists in the output
    /// folder, or an unfinished task of the traits' queue writes into the
    /// same folder under the same name (letter case ignored), the candidate
    /// becomes traits.NumberedFileName(outputName, n) for n = 0, 1, ...
    /// This runs under the process-wide gRawBackgroundMutex, taken before
    /// the queue's mutex. Status: waiting. Priority 1 with priority waiting.
    /// Throws 100000 "Missing folder in vx_BatchTask" when either folder is
    /// null; exceptions of the traits pass through.
    vx_BatchTask(const vx_directory* sourceDirectory, const dng_string& sourceName,
                 const vx_directory* outputDirectory, const dng_string& outputName,
                 vx_BatchTaskTraits& traits);

    /// A task without folders and names (photo merges); no unique naming.
    explicit vx_BatchTask(vx_BatchTaskTraits& traits);

    ~vx_BatchTask() override;

    /// Status aborted: the aborted text, type 3, code 100003.
    void SetAborted() override;

    /// The work. On the GPU pipeline it is called once per phase; Phase()
    /// tells which.
    void Run() override = 0;

    /// True makes the queue run this task alone among the exclusive ones.
    virtual bool IsExclusive() const { return false; }

    /// True sends the task through the queue's two-phase GPU pipeline.
    virtual bool UsesGPU() const { return false; }

    /// Stores traits.LocalizeStatus(text), the type and the code (100003 for
    /// type 3, `code` for type 4, else 0) and marks the status changed.
    void SetStatus(const char* text, int32 type, int32 code);

    /// Status failed with `message`, or with the traits' text for 100000
    /// when the message is empty; the code is kept either way.
    void SetError(const char* message, int32 code);

    /// Copies display names, text, type and code, and clears the changed
    /// mark.
    void GetStatus(vx_batch_task_status& status);

    /// True when the status changed since the last GetStatus.
    bool StatusChanged() const { return fStatusChanged.load(); }

    /// Finished (state 3) with status type 2, 3 or 4 respectively.
    bool Succeeded() const;
    bool WasAborted() const;
    bool Failed() const;

    /// The output folder (null for merge tasks).
    const vx_directory* OutputDirectory() const { return fOutputDirectory.get(); }
    const vx_directory* SourceDirectory() const { return fSourceDirectory.get(); }
    /// The output name chosen at construction.
    const dng_string& OutputName() const { return fOutputName; }
    const dng_string& SourceName() const { return fSourceName; }

    vx_BatchTaskTraits& Traits() const { return *fTraits; }

    /// 0 preparation, 1 rendering (GPU pipeline only).
    int32 Phase() const { return fPhase; }
    /// Slots of the GPU pipeline, -1 when none.
    int32 PrerenderSlot() const { return fPrerenderSlot; }
    int32 RenderSlot() const { return fRenderSlot; }

private:
    friend class vx_batch_queue;
    friend class vx_batch_job_base_task;
    friend class vx_batch_job_rendering_task;

    bool FinishedWithStatus(int32 type) const;

    std::unique_ptr<vx_directory> fSourceDirectory;
    dng_string fSourceName;
    std::unique_ptr<vx_directory> fOutputDirectory;
    dng_string fOutputName;
    dng_string fDisplaySourceName;
    dng_string fDisplayOutputName;
    dng_string fStatusText;
    int32 fStatusType = kBatchStatusWaiting;
    int32 fStatusCode = 0;
    vx_BatchTaskTraits* fTraits;
    std::atomic<bool> fStatusChanged{false};
    mutable std::mutex fStatusMutex;
    // Written only by the queue's pipeline steps, which hand the task from
    // one job to the next.
    int32 fPhase = 0;
    int32 fPrerenderSlot = -1;
    int32 fRenderSlot = -1;
};
