// The dispatch platform the engine's queues run on: one process-wide pool of
// std::threads fed by five priority lanes, serial and concurrent queues over
// it, counting groups and a blocking parallel loop. Only vx_dispatch and the
// serializers use it directly.
//
// The pool keeps at most Width() jobs executing at once. A pool thread that
// blocks inside this layer (a group wait, the tail of a parallel loop) stops
// counting as executing for that time, and a stand-in thread is woken or
// started, so work that waits for other queued work cannot starve the pool.

#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "dng/dng_types.h"

namespace vx_dispatch_platform {

/// Quality-of-service classes; each maps to one lane of the pool.
enum : uint32
{
    kQoSBackground = 0x09,
    kQoSUtility = 0x11,
    kQoSDefault = 0x15,
    kQoSUserInitiated = 0x19,
    kQoSUserInteractive = 0x21
};

/// Global priorities of the four global concurrent queues.
enum : int32
{
    kGlobalPriorityHigh = 2,
    kGlobalPriorityDefault = 0,
    kGlobalPriorityLow = -2,
    kGlobalPriorityBackground = -32768
};

/// Lane 0 (background) to 4 (user-interactive); unknown classes use lane 2.
uint32 LaneForQoS(uint32 qos);

/// How many jobs the pool executes at once when nobody blocks.
uint32 Width();

/// Marks the calling pool thread as blocked for the scope (nothing on other
/// threads). Lets the pool start a stand-in.
class blocking_scope
{
public:
    blocking_scope();
    ~blocking_scope();
    blocking_scope(const blocking_scope&) = delete;
    blocking_scope& operator=(const blocking_scope&) = delete;

private:
    bool fActive;
};

/// Counts blocks between submission and the end of their completion step.
class group
{
public:
    void Enter();
    void Leave();

    /// Blocks until the count is 0. When called from a block that is itself
    /// counted in this group, waits until that block is the only one left:
    /// a group released from its own last block must not wait for itself.
    void Wait();

    /// The group counting the block the calling thread runs, or null.
    static group* Current();

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    uint64 fCount = 0;
};

/// A queue of blocks. Serial queues run one block at a time in submission
/// order; concurrent ones hand every block to the pool at once.
class queue : public std::enable_shared_from_this<queue>
{
public:
    /// Use Make: serial queues need a shared reference while they drain.
    static std::shared_ptr<queue> Make(const char* label, bool serial, uint32 qos);

    /// Runs the function on a pool thread; the group (may be null) counts
    /// the block until the function has returned. The function must not
    /// throw (its exception would end the process).
    void Async(std::shared_ptr<group> grp, std::function<void()> fn);

    bool Serial() const { return fSerial; }
    uint32 QoS() const { return fQoS; }
    uint32 Lane() const { return LaneForQoS(fQoS); }
    const std::string& Label() const { return fLabel; }

    queue(const char* label, bool serial, uint32 qos);

private:
    void Drain();

    std::string fLabel;
    bool fSerial;
    uint32 fQoS;
    std::mutex fMutex;
    std::deque<std::function<void()>> fPending;
    bool fDraining = false;
};

/// The global concurrent queue of a global priority (unknown: default).
std::shared_ptr<queue> GlobalQueue(int32 globalPriority);

/// Calls fn(context, i) once for every i in [0, count), spread over the pool
/// and the calling thread, and returns when all calls have returned. A null
/// queue runs in the lane of the calling pool thread (lane 2 for other
/// threads). fn must not throw.
void Apply(size_t count, const queue* q, void* context, void (*fn)(void*, size_t));

} // namespace vx_dispatch_platform
