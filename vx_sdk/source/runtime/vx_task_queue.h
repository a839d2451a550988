// Task queues: one background thread that runs tasks' background parts in
// priority order, and a list of finished tasks whose foreground parts the
// client runs on its own thread. Newer tasks can make queued, running or
// finished ones redundant; a task of higher priority interrupts a running
// one.

#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_mutex.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"
#include "vx_sdk/source/runtime/vx_sniffer.h"

class dng_abort_sniffer;

/// A unit of work of a task queue.
class vx_base_task
{
public:
    virtual ~vx_base_task() = default;

    /// Names the task in log lines.
    virtual const char* Name() const = 0;

    /// The background part, on the queue's thread. Should sniff the sniffer
    /// regularly: it throws 100003 once the task is cancelled.
    virtual void Run(dng_abort_sniffer* sniffer) = 0;

    /// The foreground part, on the thread that delivers finished tasks.
    virtual void Deliver() = 0;

    /// True when this task has become useless because of the other one.
    virtual bool IsSupersededBy(const vx_base_task& other) const = 0;

    /// True when this task makes the other one useless; by default the
    /// other's IsSupersededBy(this).
    virtual bool Supersedes(const vx_base_task& other) const { return other.IsSupersededBy(*this); }

    /// Larger runs earlier.
    virtual int32 Priority() const { return 0; }

    /// Called on the running task (on the adding thread) just before a task
    /// of higher priority cancels it.
    virtual void Interrupted() {}
};

/// Receives the values of vx_task_queue::DescribeState.
class vx_task_queue_state_sink
{
public:
    virtual ~vx_task_queue_state_sink() = default;
    virtual void SetBool(const char* key, bool value) = 0;
    virtual void SetCount(const char* key, uint32 value) = 0;
};

/// The sniffer a queue gives each running task: it throws 100003 once the
/// queue's cancel-current flag is set.
class vx_task_queue_sniffer : public vx_sniffer
{
public:
    vx_task_queue_sniffer(uint32 priority, const std::atomic<bool>* cancelCurrent);
    bool ThreadSafe() const override { return true; }

protected:
    void PeriodicSniff() override;

private:
    const std::atomic<bool>* fCancelCurrent;
};

class vx_task_queue : public vx_thread
{
public:
    /// The mutex name must outlive the queue (a literal). No thread yet: it
    /// starts with the first task.
    vx_task_queue(const char* threadName, const char* mutexName, uint32 mutexLockLevel, int32 snifferPriority);

    /// Terminates the queue if the owner did not (deleting unfinished
    /// tasks), then joins.
    ~vx_task_queue() override;

    /// Deletes every queued and finished task unrun and undelivered; cancels
    /// the running task and, with wait, blocks until the thread is done with
    /// it.
    virtual void CancelAll(bool wait);

    /// Deletes finished tasks that a later finished, the running or a queued
    /// task supersedes, and cancels the running task when a queued one
    /// supersedes it.
    virtual void PruneSuperseded();

    /// On the calling thread, delivers finished tasks and waits for running
    /// and queued work until nothing is left. Delivery exceptions are
    /// swallowed; a cancel of the sniffer (may be null) between deliveries
    /// propagates.
    virtual void DeliverAll(dng_abort_sniffer* sniffer);

    /// Delivers finished tasks (skipping those a later finished one
    /// supersedes) until none is left or the delivery budget is used. Never
    /// waits for the thread.
    virtual void DeliverFinished();

    /// Cancels everything (waiting for the running task), stops and joins
    /// the thread.
    virtual void Terminate();

    /// Switching to synchronous first delivers everything; in synchronous
    /// mode AddTask returns after the task has been delivered.
    virtual void SetAsynchronous(bool asynchronous);

    /// Reports "<thread name>_RunningBackgroundTask",
    /// "<thread name>_ForegroundQueueCount" and
    /// "<thread name>_BackgroundQueueCount".
    virtual void DescribeState(vx_task_queue_state_sink& sink);

    /// Takes the task over (task becomes null) and queues it before the
    /// first queued task of lower priority, or in place of the earliest
    /// queued task it supersedes when that is earlier; superseded queued
    /// tasks are deleted. A running task of lower priority is interrupted.
    /// Starts the thread on first use; when that fails, throws 100005 and
    /// the task stays with the caller.
    virtual void AddTask(std::unique_ptr<vx_base_task>& task);

    /// Seconds DeliverFinished may spend (1/60 s).
    virtual real64 DeliveryBudget() const;

protected:
    void Run() override;

private:
    bool fStopping = false;
    std::atomic<bool> fAsynchronous{true};
    const int32 fPriority;
    std::atomic<bool> fCancelCurrent{false};
    dng_mutex fMutex;
    dng_condition fWorkAvailable;
    dng_condition fTaskDone;
    std::vector<std::unique_ptr<vx_base_task>> fBackground;
    std::vector<std::unique_ptr<vx_base_task>> fForeground;
    vx_base_task* fCurrent = nullptr;
};

/// A task queue whose tasks draw through a shared drawing context.
class vx_opengl_task_queue : public vx_task_queue
{
public:
    vx_opengl_task_queue(const char* threadName, const char* mutexName, uint32 mutexLockLevel,
                         int32 snifferPriority, std::shared_ptr<void> context);

    /// The same as AddTask.
    virtual void QueueTask(std::unique_ptr<vx_base_task>& task);

    /// Cancels everything (waiting), then replaces the context.
    virtual void SetContext(std::shared_ptr<void> context);

    const std::shared_ptr<void>& Context() const { return fContext; }

private:
    std::shared_ptr<void> fContext;
};
