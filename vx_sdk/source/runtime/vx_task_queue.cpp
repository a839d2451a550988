#include "vx_sdk/source/runtime/vx_task_queue.h"

#include <chrono>
#include <cmath>
#include <string>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_runtime_clock_pvt.h"
#include "vx_sdk/source/runtime/vx_runtime_log.h"

vx_task_queue_sniffer::vx_task_queue_sniffer(uint32 priority, const std::atomic<bool>* cancelCurrent)
    : fCancelCurrent(cancelCurrent)
{
    SetPriority(priority);
}

void vx_task_queue_sniffer::PeriodicSniff()
{
    if (fCancelCurrent->load())
        ThrowUserCanceled();
}

vx_task_queue::vx_task_queue(const char* threadName, const char* mutexName, uint32 mutexLockLevel,
                             int32 snifferPriority)
    : vx_thread(threadName), fPriority(snifferPriority), fMutex(mutexName, mutexLockLevel)
{
}

vx_task_queue::~vx_task_queue() { vx_task_queue::Terminate(); }

real64 vx_task_queue::DeliveryBudget() const { return 1.0 / 60.0; }

void vx_task_queue::AddTask(std::unique_ptr<vx_base_task>& task)
{
    if (!task)
        return;
    {
        dng_lock_mutex lock(fMutex);
        if (!Started())
            Start(0);

        const int32 priority = task->Priority();
        const size_t n = fBackground.size();
        size_t replaced = n;
        size_t insertAt = n;
        // Walking backwards keeps the indices still to visit valid while
        // superseded tasks are erased.
        for (size_t k = n; k-- > 0;)
        {
            if (task->Supersedes(*fBackground[k]))
            {
                fBackground.erase(fBackground.begin() + (ptrdiff_t)k);
                replaced = k;
            }
            else if (fBackground[k]->Priority() < priority)
            {
                insertAt = k;
            }
        }
        // A recorded insertion point above an erased index is never the
        // smaller one, so erasures cannot leave it stale.
        const size_t position = replaced < insertAt ? replaced : insertAt;
        if (position == n)
            fBackground.push_back(std::move(task));
        else
            fBackground.insert(fBackground.begin() + (ptrdiff_t)position, std::move(task));

        if (fCurrent && fCurrent->Priority() < priority)
        {
            fCurrent->Interrupted();
            fCancelCurrent.store(true);
        }
    }
    fWorkAvailable.Signal();
    if (!fAsynchronous)
        DeliverAll(nullptr);
}

void vx_task_queue::Run()
{
    fMutex.Lock();
    for (;;)
    {
        while (fBackground.empty() && !fStopping)
            fWorkAvailable.Wait(fMutex);
        if (fStopping)
            break;

        std::unique_ptr<vx_base_task> task = std::move(fBackground.front());
        fBackground.erase(fBackground.begin());
        fCurrent = task.get();
        fMutex.Unlock();

        bool failed = false;
        try
        {
            vx_task_queue_sniffer sniffer((uint32)fPriority, &fCancelCurrent);
            dng_abort_sniffer::SniffForAbort(&sniffer);
            task->Run(&sniffer);
        }
        catch (const dng_exception& e)
        {
            failed = true;
            if (e.ErrorCode() != dng_error_user_canceled)
                RuntimeReport(kVXRuntimeError, "vx_task_queue", "Task", "dng_exception (%d) in %s",
                              (int)e.ErrorCode(), task->Name());
        }
        catch (...)
        {
            failed = true;
            RuntimeReport(kVXRuntimeError, "vx_task_queue", "Task", "Exception in %s", task->Name());
        }

        fMutex.Lock();
        if (failed || fCancelCurrent.load())
            task.reset();
        else
            fForeground.push_back(std::move(task));
        fCancelCurrent.store(false);
        fCurrent = nullptr;
        fMutex.Unlock();

        fTaskDone.Broadcast();
        fMutex.Lock();
    }
    fMutex.Unlock();
}

void vx_task_queue::CancelAll(bool wait)
{
    std::vector<std::unique_ptr<vx_base_task>> doomedBackground;
    std::vector<std::unique_ptr<vx_base_task>> doomedForeground;
    {
        dng_lock_mutex lock(fMutex);
        doomedBackground.swap(fBackground);
        doomedForeground.swap(fForeground);
        if (fCurrent)
        {
            fCancelCurrent.store(true);
            while (wait && fCurrent)
                fTaskDone.Wait(fMutex);
        }
    }
}

void vx_task_queue::PruneSuperseded()
{
    dng_lock_mutex lock(fMutex);
    vx_base_task* running = fCurrent && !fCancelCurrent.load() ? fCurrent : nullptr;
    for (size_t i = 0; i < fForeground.size();)
    {
        const vx_base_task& finished = *fForeground[i];
        bool redundant = running && finished.IsSupersededBy(*running);
        for (size_t j = i + 1; !redundant && j < fForeground.size(); ++j)
            redundant = finished.IsSupersededBy(*fForeground[j]);
        for (size_t j = 0; !redundant && j < fBackground.size(); ++j)
            redundant = finished.IsSupersededBy(*fBackground[j]);
        if (redundant)
            fForeground.erase(fForeground.begin() + (ptrdiff_t)i);
        else
            ++i;
    }
    if (running)
    {
        for (const auto& queued : fBackground)
        {
            if (running->IsSupersededBy(*queued))
            {
                fCancelCurrent.store(true);
                break;
            }
        }
    }
}

void vx_task_queue::DeliverAll(dng_abort_sniffer* sniffer)
{
    const real64 budget = DeliveryBudget();
    PruneSuperseded();
    for (;;)
    {
        dng_abort_sniffer::SniffForAbort(sniffer);
        std::unique_ptr<vx_base_task> task;
        {
            dng_lock_mutex lock(fMutex);
            if (fForeground.empty())
            {
                bool busy = !fBackground.empty() || (fCurrent && !fCancelCurrent.load());
                if (!busy)
                    return;
                fTaskDone.Wait(fMutex, budget);
            }
            if (!fForeground.empty())
            {
                task = std::move(fForeground.front());
                fForeground.erase(fForeground.begin());
            }
        }
        if (task)
        {
            try
            {
                dng_abort_sniffer::SniffForAbort(sniffer);
                task->Deliver();
            }
            catch (...)
            {
            }
        }
    }
}

void vx_task_queue::DeliverFinished()
{
    const real64 budget = DeliveryBudget();
    const real64 start = VXMonotonicSeconds();
    for (;;)
    {
        std::unique_ptr<vx_base_task> candidate;
        {
            dng_lock_mutex lock(fMutex);
            if (fForeground.empty())
                return;
            candidate = std::move(fForeground.front());
            fForeground.erase(fForeground.begin());
            for (size_t i = 0; i < fForeground.size();)
            {
                if (candidate->IsSupersededBy(*fForeground[i]))
                {
                    candidate = std::move(fForeground[i]);
                    fForeground.erase(fForeground.begin() + (ptrdiff_t)i);
                }
                else
                {
                    ++i;
                }
            }
        }
        try
        {
            candidate->Deliver();
        }
        catch (...)
        {
        }
        const real64 elapsed = std::fabs(VXMonotonicSeconds() - start);
        candidate.reset();
        if (elapsed >= budget)
            return;
    }
}

void vx_task_queue::Terminate()
{
    CancelAll(true);
    {
        dng_lock_mutex lock(fMutex);
        fStopping = true;
    }
    fWorkAvailable.Signal();
    vx_thread::Terminate();
}

void vx_task_queue::SetAsynchronous(bool asynchronous)
{
    {
        dng_lock_mutex lock(fMutex);
        if (fAsynchronous == asynchronous)
            return;
        fAsynchronous = asynchronous;
    }
    if (!asynchronous)
        DeliverAll(nullptr);
}

void vx_task_queue::DescribeState(vx_task_queue_state_sink& sink)
{
    dng_lock_mutex lock(fMutex);
    const std::string name = Name();
    sink.SetBool((name + "_RunningBackgroundTask").c_str(), fCurrent != nullptr);
    sink.SetCount((name + "_ForegroundQueueCount").c_str(), (uint32)fForeground.size());
    sink.SetCount((name + "_BackgroundQueueCount").c_str(), (uint32)fBackground.size());
}

vx_opengl_task_queue::vx_opengl_task_queue(const char* threadName, const char* mutexName, uint32 mutexLockLevel,
                                           int32 snifferPriority, std::shared_ptr<void> context)
    : vx_task_queue(threadName, mutexName, mutexLockLevel, snifferPriority), fContext(std::move(context))
{
}

void vx_opengl_task_queue::QueueTask(std::unique_ptr<vx_base_task>& task) { AddTask(task); }

void vx_opengl_task_queue::SetContext(std::shared_ptr<void> context)
{
    CancelAll(true);
    fContext = std::move(context);
}
