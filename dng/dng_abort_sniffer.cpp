#include "dng/dng_abort_sniffer.h"

dng_abort_sniffer::~dng_abort_sniffer() = default;

bool dng_abort_sniffer::ThreadSafe() const
{
    return false;
}

bool dng_abort_sniffer::SupportsPriorityWait() const
{
    return false;
}

real64 dng_abort_sniffer::MaxSniffDelay(real64) const
{
    return 0.1;
}

void dng_abort_sniffer::ShowProgressNow() {}

void dng_abort_sniffer::StartTask(const char*, real64) {}

void dng_abort_sniffer::EndTask() {}

void dng_abort_sniffer::UpdateProgress(real64) {}

void dng_abort_sniffer::SniffForAbort(dng_abort_sniffer* sniffer)
{
    if (!sniffer)
        return;
    if (sniffer->SupportsPriorityWait() && sniffer->Priority() <= 3)
        dng_priority_manager::Get().Wait(sniffer->Priority());
    sniffer->Sniff();
}

// ---------------------------------------------------------------------------

dng_sniffer_task::dng_sniffer_task(dng_abort_sniffer* sniffer, const char* name, real64 fraction)
    : fSniffer(sniffer)
{
    if (fSniffer)
        fSniffer->StartTask(name, fraction);
}

dng_sniffer_task::~dng_sniffer_task()
{
    if (fSniffer)
    {
        try
        {
            fSniffer->EndTask();
        }
        catch (...)
        {
            // A destructor may run during unwinding; the cancel that caused
            // it is already on its way out.
        }
    }
}

void dng_sniffer_task::UpdateProgress(real64 fraction)
{
    if (fSniffer)
        fSniffer->UpdateProgress(fraction);
}

// ---------------------------------------------------------------------------

namespace
{

uint32 PriorityIndex(uint32 priority)
{
    return priority > 4 ? 4 : priority;
}

} // namespace

dng_priority_manager::dng_priority_manager()
    : fMutex("dng_priority_manager::fMutex", kDNGMutexLevelLeaf)
{
}

dng_priority_manager& dng_priority_manager::Get()
{
    static dng_priority_manager manager;
    return manager;
}

uint32 dng_priority_manager::BusyLevelLocked() const
{
    for (uint32 level = 4; level >= 1; --level)
        if (fCounter[level])
            return level;
    return 0;
}

uint32 dng_priority_manager::BusyLevel()
{
    dng_lock_mutex lock(fMutex);
    return BusyLevelLocked();
}

void dng_priority_manager::Increment(uint32 priority)
{
    dng_lock_mutex lock(fMutex);
    ++fCounter[PriorityIndex(priority)];
}

void dng_priority_manager::Decrement(uint32 priority) noexcept
{
    const uint32 index = PriorityIndex(priority);
    bool wake = false;
    {
        // A release must not throw (it runs in destructors); a lock failure
        // here would mean a corrupted mutex, so take the raw lock.
        pthread_mutex_lock(fMutex.Native());
        const uint32 before = BusyLevelLocked();
        if (fCounter[index])
            --fCounter[index];
        if (fCounter[4] == 0)
            wake = BusyLevelLocked() < before;
        fMutex.Unlock();
    }
    if (wake)
        pthread_cond_broadcast(fCondition.Native());
}

void dng_priority_manager::Wait(uint32 priority)
{
    dng_lock_mutex lock(fMutex);
    while (fCounter[4] != 0 || priority < BusyLevelLocked())
        fCondition.Wait(fMutex, -1.0);
}

// ---------------------------------------------------------------------------

dng_priority_scope::dng_priority_scope(uint32 priority, const char* name) : fPriority(priority)
{
    fName.Set(name);
    dng_priority_manager::Get().Increment(fPriority);
}

dng_priority_scope::~dng_priority_scope()
{
    dng_priority_manager::Get().Decrement(fPriority);
}
