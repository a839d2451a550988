#include "vx_sdk/source/runtime/vx_batch_task.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_mutex.h"
#include "vx_sdk/source/runtime/vx_batch_queue.h"

const char* const kBatchStatusWaitingKey = "$$$/Qvan/QueueStatus/Waiting=Waiting";
const char* const kBatchStatusProcessingKey = "$$$/Qvan/QueueStatus/Processing=Processing";
const char* const kBatchStatusConvertedKey = "$$$/Qvan/QueueStatus/Converted=Converted";
const char* const kBatchStatusFinishedKey = "$$$/Qvan/QueueStatus/Finished=Finished";
const char* const kBatchStatusAbortedKey = "$$$/Qvan/QueueStatus/Aborted=Aborted";

namespace {

constexpr uint32 kBatchTaskPriority = 1;

std::unique_ptr<vx_directory> CopyFolder(const vx_directory* folder)
{
    if (!folder)
        Throw_dng_error(dng_error_unknown, nullptr, "Missing folder in vx_BatchTask");
    return std::unique_ptr<vx_directory>(folder->Clone());
}

bool NameCollides(vx_directory& folder, vx_batch_queue* queue, const dng_string& candidate)
{
    if (folder.FileExists(candidate))
        return true;
    return queue && queue->OutputInUse(folder, candidate);
}

} // namespace

vx_BatchTask::vx_BatchTask(const vx_directory* sourceDirectory, const dng_string& sourceName,
                           const vx_directory* outputDirectory, const dng_string& outputName,
                           vx_BatchTaskTraits& traits)
    : vx_RawBackgroundTask(traits.Allocator(), kBatchTaskPriority, true),
      fSourceDirectory(CopyFolder(sourceDirectory)),
      fSourceName(sourceName),
      fOutputDirectory(CopyFolder(outputDirectory)),
      fOutputName(outputName),
      fTraits(&traits)
{
    {
        // One process-wide lock, so two tasks built at once on different
        // threads cannot both settle on the same free name.
        dng_lock_mutex lock(gRawBackgroundMutex);
        vx_batch_queue* queue = fTraits->BatchQueue();
        dng_string candidate = outputName;
        uint32 index = 0;
        while (NameCollides(*fOutputDirectory, queue, candidate))
            candidate = fTraits->NumberedFileName(outputName, index++);
        fOutputName = candidate;
    }
    fDisplaySourceName = fSourceName;
    fDisplayOutputName = fOutputName;
    SetStatus(kBatchStatusWaitingKey, kBatchStatusWaiting, 0);
}

vx_BatchTask::vx_BatchTask(vx_BatchTaskTraits& traits)
    : vx_RawBackgroundTask(traits.Allocator(), kBatchTaskPriority, true), fTraits(&traits)
{
    SetStatus(kBatchStatusWaitingKey, kBatchStatusWaiting, 0);
}

vx_BatchTask::~vx_BatchTask() = default;

void vx_BatchTask::SetStatus(const char* text, int32 type, int32 code)
{
    // Localise outside the lock: the traits belong to the plug-in and may
    // take locks of their own.
    dng_string localized = fTraits->LocalizeStatus(text ? text : "");
    std::lock_guard<std::mutex> lock(fStatusMutex);
    fStatusText = localized;
    fStatusType = type;
    fStatusCode = type == kBatchStatusAborted ? dng_error_user_canceled
                  : type == kBatchStatusFailed ? code
                                               : 0;
    fStatusChanged.store(true);
}

void vx_BatchTask::SetError(const char* message, int32 code)
{
    if (message && message[0])
    {
        SetStatus(message, kBatchStatusFailed, code);
        return;
    }
    dng_string text = fTraits->ErrorMessage(dng_error_unknown);
    SetStatus(text.Get(), kBatchStatusFailed, code);
}

void vx_BatchTask::SetAborted()
{
    SetStatus(kBatchStatusAbortedKey, kBatchStatusAborted, dng_error_user_canceled);
}

void vx_BatchTask::GetStatus(vx_batch_task_status& status)
{
    std::lock_guard<std::mutex> lock(fStatusMutex);
    status.fSourceName = fDisplaySourceName;
    status.fOutputName = fDisplayOutputName;
    status.fStatusText = fStatusText;
    status.fStatusType = fStatusType;
    status.fStatusCode = fStatusCode;
    fStatusChanged.store(false);
}

bool vx_BatchTask::FinishedWithStatus(int32 type) const
{
    if (State() != kStateDone)
        return false;
    std::lock_guard<std::mutex> lock(fStatusMutex);
    return fStatusType == type;
}

bool vx_BatchTask::Succeeded() const { return FinishedWithStatus(kBatchStatusFinished); }

bool vx_BatchTask::WasAborted() const { return FinishedWithStatus(kBatchStatusAborted); }

bool vx_BatchTask::Failed() const { return FinishedWithStatus(kBatchStatusFailed); }
