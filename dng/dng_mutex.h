// Named recursive mutexes, scoped lock/unlock and condition variables over
// POSIX threads.

#pragma once

#include <pthread.h>

#include "dng/dng_types.h"
#include "dng/dng_utils.h"

/// Lock level of leaf locks: held only briefly, nothing is locked under them.
constexpr uint32 kDNGMutexLevelLeaf = 0x70000000;
/// Lock level of mutexes outside the system's lock order.
constexpr uint32 kDNGMutexLevelIgnore = 0x7FFFFFFF;

/// A recursive mutex with a static name and a lock level, recorded for
/// diagnostics only: locking does not check the order.
class dng_mutex : private dng_uncopyable
{
  public:
    /// The name must outlive the mutex (a literal). Throws 100005 when the
    /// platform mutex cannot be created.
    explicit dng_mutex(const char* name, uint32 lockLevel = kDNGMutexLevelIgnore);
    virtual ~dng_mutex();

    const char* Name() const { return fName; }
    uint32 LockLevel() const { return fLockLevel; }

    /// Throws 100000 when the platform call fails.
    void Lock();
    /// No error check: used by destructors.
    void Unlock() noexcept;

    pthread_mutex_t* Native() { return &fMutex; }

  private:
    pthread_mutex_t fMutex;
    uint32 fLockLevel;
    const char* fName;
};

/// Locks for the scope. A null mutex does nothing.
class dng_lock_mutex : private dng_uncopyable
{
  public:
    /// Throws 100000 when locking fails.
    explicit dng_lock_mutex(dng_mutex* mutex);
    explicit dng_lock_mutex(dng_mutex& mutex) : dng_lock_mutex(&mutex) {}
    ~dng_lock_mutex();

  private:
    dng_mutex* fMutex;
};

/// Unlocks a mutex the caller holds for the scope and locks it again at its
/// end (a failure to relock ends the process, since a destructor cannot
/// throw). A null mutex does nothing.
class dng_unlock_mutex : private dng_uncopyable
{
  public:
    explicit dng_unlock_mutex(dng_mutex* mutex);
    explicit dng_unlock_mutex(dng_mutex& mutex) : dng_unlock_mutex(&mutex) {}
    ~dng_unlock_mutex();

  private:
    dng_mutex* fMutex;
};

/// A condition variable used with a dng_mutex.
class dng_condition : private dng_uncopyable
{
  public:
    /// Throws 100000 when the platform condition cannot be created.
    dng_condition();
    ~dng_condition();

    /// The caller holds the mutex (once: a recursive hold of depth > 1
    /// is not released by the wait). A negative timeout waits without limit
    /// and returns true. Otherwise the deadline is the wall-clock time now
    /// plus the timeout; returns false exactly when the wait ended by the
    /// deadline, true otherwise (spurious wake-ups included, so callers
    /// re-check their predicate). Throws 100000 on platform failure.
    bool Wait(dng_mutex& mutex, real64 timeoutSeconds = -1.0);

    /// Throw 100000 on platform failure.
    void Signal();
    void Broadcast();

    pthread_cond_t* Native() { return &fCondition; }

  private:
    pthread_cond_t fCondition;
};
