#include "dng/dng_mutex.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/time.h>

#include "dng/dng_exceptions.h"

dng_mutex::dng_mutex(const char* name, uint32 lockLevel) : fLockLevel(lockLevel), fName(name)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        ThrowMemoryFull("dng_mutex");
    const bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(&fMutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok)
        ThrowMemoryFull("dng_mutex");
}

dng_mutex::~dng_mutex()
{
    pthread_mutex_destroy(&fMutex);
}

void dng_mutex::Lock()
{
    if (pthread_mutex_lock(&fMutex) != 0)
        ThrowProgramError("pthread_mutex_lock failed");
}

void dng_mutex::Unlock() noexcept
{
    pthread_mutex_unlock(&fMutex);
}

dng_lock_mutex::dng_lock_mutex(dng_mutex* mutex) : fMutex(mutex)
{
    if (fMutex)
        fMutex->Lock();
}

dng_lock_mutex::~dng_lock_mutex()
{
    if (fMutex)
        fMutex->Unlock();
}

dng_unlock_mutex::dng_unlock_mutex(dng_mutex* mutex) : fMutex(mutex)
{
    if (fMutex)
        fMutex->Unlock();
}

dng_unlock_mutex::~dng_unlock_mutex()
{
    // Returning without the lock would let the caller touch guarded state
    // unprotected; there is no way to report from here, so stop instead.
    if (fMutex && pthread_mutex_lock(fMutex->Native()) != 0)
        std::abort();
}

dng_condition::dng_condition()
{
    if (pthread_cond_init(&fCondition, nullptr) != 0)
        ThrowProgramError("pthread_cond_init failed");
}

dng_condition::~dng_condition()
{
    pthread_cond_destroy(&fCondition);
}

bool dng_condition::Wait(dng_mutex& mutex, real64 timeoutSeconds)
{
    if (timeoutSeconds < 0.0)
    {
        if (pthread_cond_wait(&fCondition, mutex.Native()) != 0)
            ThrowProgramError("pthread_cond_wait failed");
        return true;
    }

    // Clamp absurd time-outs so the deadline arithmetic cannot overflow;
    // a century is "without limit" for any real caller.
    const real64 seconds = Min_real64(timeoutSeconds, 3.0e9);

    timeval now;
    gettimeofday(&now, nullptr);
    const real64 whole = std::floor(seconds);
    int64 sec = (int64)now.tv_sec + (int64)whole;
    int64 nsec = (int64)now.tv_usec * 1000 + (int64)((seconds - whole) * 1.0e9);
    if (nsec >= 1000000000)
    {
        sec += nsec / 1000000000;
        nsec %= 1000000000;
    }

    timespec deadline;
    deadline.tv_sec = (time_t)sec;
    deadline.tv_nsec = (long)nsec;

    const int result = pthread_cond_timedwait(&fCondition, mutex.Native(), &deadline);
    if (result == ETIMEDOUT)
        return false;
    if (result != 0)
        ThrowProgramError("pthread_cond_timedwait failed");
    return true;
}

void dng_condition::Signal()
{
    if (pthread_cond_signal(&fCondition) != 0)
        ThrowProgramError("pthread_cond_signal failed");
}

void dng_condition::Broadcast()
{
    if (pthread_cond_broadcast(&fCondition) != 0)
        ThrowProgramError("pthread_cond_broadcast failed");
}
