// The engine's native threads, scoped locks on standard mutexes, CPU and
// worker-thread counts, the owner-thread message queue, fences and
// serializers.

#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dng/dng_mutex.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_abort_sniffer;
class vx_dispatch_queue;

// ---------------------------------------------------------------------------
// Threads

/// A long-lived engine thread. The owner starts it once and, before joining
/// it (Terminate or the destructor), makes Run return through a stop flag of
/// its own. Each object counts itself as a thread resource.
class vx_thread : private dng_uncopyable
{
public:
    /// A null name becomes "vx_sdk". Creates no thread.
    explicit vx_thread(const char* name = nullptr);

    /// Joins like Terminate. Run must have returned or be about to.
    virtual ~vx_thread();

    /// Creates the thread, which names itself and calls Run. A stack size of
    /// 0 uses the platform default; a non-zero size below 512 KiB is raised
    /// to 512 KiB. Throws 100005 when the thread cannot be created (the
    /// object then stays not started). Called by the owner only.
    void Start(uint32 stackSize = 0);

    /// Joins the thread if it was started (does not ask it to finish). A
    /// join failure is reported, not thrown. Afterwards the object counts as
    /// not started, so a second call does nothing. Called by the owner only.
    void Terminate();

    bool Started() const { return fStarted; }
    const char* Name() const { return fName.Get(); }

protected:
    /// The thread's body, on the new thread. Must not let exceptions escape.
    virtual void Run() = 0;

private:
    static void* ThreadMain(void* object);

    dng_string fName;
    bool fStarted = false;
    pthread_t fThread{};
};

/// A thread that runs DoTask on each trigger, at the earliest `interval`
/// seconds after the latest trigger. Triggers that arrive while the job
/// waits or runs cause exactly one more pass.
class vx_repeated_task_thread : public vx_thread
{
public:
    vx_repeated_task_thread(const char* name, real64 intervalSeconds);
    ~vx_repeated_task_thread() override;

    /// Schedules one pass. Any thread; never blocks on the job.
    void Trigger();

    /// Ends the thread (noticed within 0.25 s even during the interval wait)
    /// and joins it. Called by the owner.
    void Stop();

protected:
    /// The repeated job, run on the thread with the thread's mutex held.
    /// Must not throw.
    virtual void DoTask() = 0;

    /// Guards the job's state; held by the thread except while it waits.
    std::mutex& Mutex() { return fMutex; }

private:
    void Run() override;
    void Wake();
    // Returns with the mutex held once triggered or stopping is set.
    void WaitForTrigger(std::unique_lock<std::mutex>& lock);

    std::atomic<bool> fTriggered{false};
    std::atomic<bool> fStopping{false};
    // Bumped by every Trigger and Stop; the thread sleeps on it, so a wake-up
    // between its flag test and its sleep is never lost.
    std::atomic<uint32> fWakeSequence{0};
    std::mutex fMutex;
    const real64 fInterval;
    std::atomic<real64> fLastTrigger{0.0};
};

/// Locks a std::mutex for the scope.
class vx_lock_std_mutex : private dng_uncopyable
{
public:
    explicit vx_lock_std_mutex(std::mutex& mutex) : fLock(mutex) {}
    virtual ~vx_lock_std_mutex() = default;

    std::unique_lock<std::mutex>& Lock() { return fLock; }

private:
    std::unique_lock<std::mutex> fLock;
};

/// Unlocks a held vx_lock_std_mutex for the scope and relocks it once at the
/// end. The constructor throws std::system_error when the lock does not own
/// its mutex.
class vx_unlock_std_mutex : private dng_uncopyable
{
public:
    explicit vx_unlock_std_mutex(vx_lock_std_mutex& lock) : fLock(lock.Lock()) { fLock.unlock(); }
    virtual ~vx_unlock_std_mutex()
    {
        if (!fRelocked)
        {
            fRelocked = true;
            fLock.lock();
        }
    }

private:
    std::unique_lock<std::mutex>& fLock;
    bool fRelocked = false;
};

/// Sleeps; 0 or less returns at once. Throws 100000 "Overflow in
/// Floor_uint32" for a duration whose parts do not fit 32 bits. An
/// interrupted sleep is not resumed.
void SleepSeconds(real64 seconds);

/// The logical (hyperthreading true) or physical processor count, at least 1.
uint32 MPProcessorCount(bool hyperthreading);

/// How many worker threads parallel engine work may use: the logical count
/// times the configuration's worker-thread factor, rounded up and kept
/// within [gMinWorkerThreads, min(gMaxWorkerThreads, 128)]. Throws 100000
/// "Overflow in Floor_uint32" when the product reaches 2^32.
uint32 GetMaxWorkerThreads();

/// The worker-thread count for a given logical count and factor.
uint32 WorkerThreadsFor(uint32 logicalCount, real32 factor);

/// Bounds of the worker-thread count (plain globals, set before start-up).
extern uint32 gMinWorkerThreads;
extern uint32 gMaxWorkerThreads;

/// Chooses dispatch work over native threads for serializers and area
/// tasks; copied from the configuration at start-up, cleared at
/// termination.
extern bool gUseDispatchThreading;

// ---------------------------------------------------------------------------
// Owner-thread message queue

/// Handles messages on the owner thread; reports failures through the
/// payload, never by throwing to the sender.
class vx_message_handler
{
public:
    virtual ~vx_message_handler() = default;
    virtual void HandleMessage(uint32 type, void* payload) = 0;
};

/// Rendezvous with the thread that owns a queue.
class vx_main_thread_rendezvous : private dng_uncopyable
{
public:
    virtual ~vx_main_thread_rendezvous() = default;
};

/// Lets other threads hand messages to the thread that made the queue, and
/// counts the workers that may still send. Owners destroy it only after all
/// senders have stopped.
class vx_message_queue : public vx_main_thread_rendezvous
{
public:
    struct message_type
    {
        uint32 fType = 0;
        void* fPayload = nullptr;
        message_type* fNext = nullptr;
        bool fSynchronous = false;
        virtual ~message_type() = default;
    };

    struct message_sync : message_type
    {
        message_sync();
        dng_mutex fMutex;
        dng_condition fCondition;
        bool fHandled = false;
    };

    /// A queue owned by the calling thread. The handler may be null and is
    /// not owned.
    static std::unique_ptr<vx_message_queue> Create(vx_message_handler* handler);

    /// Releases every waiting message: synchronous senders wake up without
    /// their message handled; posted messages are deleted unhandled.
    ~vx_message_queue() override;

    /// On the owner thread: calls the handler at once (exceptions
    /// swallowed). Elsewhere: queues the message and returns after the owner
    /// has disposed of it.
    virtual void SendSync(uint32 type, void* payload);

    /// As SendSync without waiting.
    virtual void Post(uint32 type, void* payload);

    /// Owner only. True with the oldest waiting message; false once the
    /// worker count is 0 and nothing waits. Without a sniffer it waits
    /// without limit; with one it sniffs after every MaxSniffDelay seconds
    /// without a message, and the sniffer's exception propagates.
    virtual bool GetMessage(uint32& type, void*& payload, message_type*& message,
                            dng_abort_sniffer* sniffer);

    /// Ends a received message's life (wakes its synchronous sender).
    virtual void DisposeMessage(message_type* message);

    /// The number of workers that may still send (−1: not counting).
    virtual void SetWorkerCount(int32 count);
    /// One worker finished sending; the owner's GetMessage ends at 0.
    virtual void WorkerDone();

    /// Receives and handles messages until GetMessage returns false.
    void RunMessageLoop(dng_abort_sniffer* sniffer);

    vx_message_handler* Handler() const { return fHandler; }
    bool OnOwnerThread() const;

private:
    explicit vx_message_queue(vx_message_handler* handler);
    void Append(message_type* message);
    void CallHandler(uint32 type, void* payload);

    vx_message_handler* fHandler;
    pthread_t fOwner;
    dng_mutex fMutex;
    dng_condition fCondition;
    int32 fWorkerCount = -1;
    message_type* fHead = nullptr;
    message_type* fTail = nullptr;
    bool fClosed = false;
};

// ---------------------------------------------------------------------------
// Fences and serializers

class vx_fence_impl
{
public:
    virtual ~vx_fence_impl() = default;
    virtual void Wait() = 0;
    virtual void Signal() = 0;
};

/// A one-shot gate: Wait returns once some thread has called Signal, and
/// at once ever after. Any number of threads.
class vx_fence : private dng_uncopyable
{
public:
    vx_fence();
    virtual ~vx_fence();
    void Wait();
    void Signal();

private:
    std::unique_ptr<vx_fence_impl> fImpl;
};

class vx_serializer_impl
{
public:
    virtual ~vx_serializer_impl() = default;
    virtual void Do(const std::function<void()>& function) = 0;
    virtual bool AlreadyHeldByThisThread() = 0;
};

/// Runs functions one at a time on behalf of one object and returns when the
/// function has run. With dispatch threading on and a (serial) queue given,
/// the function runs on that queue; otherwise on the calling thread under a
/// recursive mutex.
class vx_serializer : private dng_uncopyable
{
public:
    vx_serializer(const char* name, std::shared_ptr<vx_dispatch_queue> queue = nullptr);
    virtual ~vx_serializer();

    /// Mutex form: re-entrant on one thread; the function's exception reaches
    /// the caller unchanged. Dispatch form: must not be re-entered from the
    /// function (it would wait behind itself); a failure reaches the caller
    /// as a new dng_exception with the same code (100000 for anything but a
    /// dng_exception) and the message "serializer rethrow".
    void Do(const std::function<void()>& function);

    /// Mutex form: whether the calling thread is inside Do. Dispatch form:
    /// reports an error and throws 100000.
    bool AlreadyHeldByThisThread();

    const char* Name() const { return fName.Get(); }
    /// True when calls run on the dispatch queue.
    bool UsesDispatch() const;

private:
    dng_string fName;
    std::unique_ptr<vx_serializer_impl> fImpl;
    std::shared_ptr<vx_dispatch_queue> fQueue;
};
