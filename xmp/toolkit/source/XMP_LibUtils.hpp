// SPDX-License-Identifier: LicenseRef-Velvane
// Library utilities under the whole toolkit: the shared lock, the namespace
// registry, the enforcement check, clear-text output and a tiny pattern
// matcher, plus the translation of error ids into common-layer error pairs.

#ifndef VV_XMP_LIBUTILS_HPP
#define VV_XMP_LIBUTILS_HPP

#include <pthread.h>

#include <map>
#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"

// ---------------------------------------------------------------------------
// Enforcement

/// Procedure called before an enforcement failure is thrown: (context, message).
using XMP_AssertNotifyProc = void (*)(void* context, const char* message);

/// Copies the process-wide assertion-notification procedure and context.
/// The toolkit core provides the real one; without the core linked in, a
/// default that reports no procedure is used.
void XMP_GetAssertNotify(XMP_AssertNotifyProc* proc, void** context);

/// Notifies the assertion procedure (if any) and throws XMP_Error 7 with
/// "XMP_Enforce failed: (<cond>) in <file> at line <line>". The message is
/// kept in thread-local storage so that the static-text rule of XMP_Error
/// holds until the next enforcement failure on the same thread.
[[noreturn]] void XMP_EnforceFailed(const char* condition, const char* file, int line);

/// Same report without the throw; used where nothing may be thrown.
void XMP_NotifyEnforceFailure(const char* condition, const char* file, int line) noexcept;

#define XMP_Enforce(c) \
    do { \
        if (!(c)) XMP_EnforceFailed(#c, __FILE__, __LINE__); \
    } while (false)

// ---------------------------------------------------------------------------
// Shared lock

/// Readers-writer lock with writer preference: once a writer waits, new
/// readers wait too. Not reentrant: a holder must not acquire it again in
/// either mode. Every failing POSIX call is an enforcement failure (error 7).
class XMP_SharedLock {
public:
    /// Initialises the lock (calls Init).
    XMP_SharedLock();
    /// Destroys the lock (calls Destroy). Must not be held.
    ~XMP_SharedLock();
    XMP_SharedLock(const XMP_SharedLock&) = delete;
    XMP_SharedLock& operator=(const XMP_SharedLock&) = delete;

    /// Blocks until held; for writing exclusively, else shared.
    void Acquire(bool forWriting);
    /// Releases in the mode of the matching Acquire.
    void Release();

    void LockForRead();
    void LockForWrite();
    void UnlockForRead();
    void UnlockForWrite();

private:
    void Init();
    void Destroy() noexcept;
    void WakeWaiters();

    pthread_mutex_t mutex_;
    pthread_cond_t readersCond_;
    pthread_cond_t writersCond_;
    XMP_Int32 activeCount_ = 0;
    XMP_Int32 waitingReaders_ = 0;
    XMP_Int32 waitingWriters_ = 0;
    bool writing_ = false;
    bool heldForWriting_ = false;
};

/// Holds a shared lock for the life of a scope.
class XMP_AutoLock {
public:
    XMP_AutoLock(XMP_SharedLock* lock, bool forWriting) : lock_(lock) { lock_->Acquire(forWriting); }
    ~XMP_AutoLock() { lock_->Release(); }
    XMP_AutoLock(const XMP_AutoLock&) = delete;
    XMP_AutoLock& operator=(const XMP_AutoLock&) = delete;

private:
    XMP_SharedLock* lock_;
};

// ---------------------------------------------------------------------------
// Namespace registry

/// Registry of namespace URIs and their prefixes. Every stored prefix ends
/// with ':'; URI and prefix map one to one. All operations lock the table
/// themselves (writing for Define, reading otherwise), so the table may be
/// shared between threads; the lock is always the innermost one taken.
class XMP_NamespaceTable {
public:
    XMP_NamespaceTable() = default;
    /// Copies another table under its read lock.
    XMP_NamespaceTable(const XMP_NamespaceTable& other);
    XMP_NamespaceTable& operator=(const XMP_NamespaceTable&) = delete;
    virtual ~XMP_NamespaceTable() = default;

    /// Registers `uri` with `suggestedPrefix` (a trailing ':' is optional).
    /// An already registered URI keeps its prefix; a prefix taken by another
    /// URI is replaced by "<prefix>_<n>_:" for the first free n from 1.
    /// Hands out the registered prefix (pointing into the table) and its
    /// length when asked. Returns true when the suggested prefix was used.
    /// Throws XMP_Error 102 "Empty XML name" or "Bad XML name" when the
    /// prefix is not an XML name without colon; nothing is registered then.
    bool Define(XMP_StringPtr uri, XMP_StringPtr suggestedPrefix, XMP_StringPtr* registeredPrefix = nullptr,
                XMP_StringLen* prefixLen = nullptr);

    /// Looks up the prefix (with its colon) of a URI; false if unregistered.
    bool GetPrefix(XMP_StringPtr uri, XMP_StringPtr* prefix = nullptr, XMP_StringLen* prefixLen = nullptr) const;

    /// Looks up the URI of a prefix given with or without its colon.
    bool GetURI(XMP_StringPtr prefix, XMP_StringPtr* uri = nullptr, XMP_StringLen* uriLen = nullptr) const;

private:
    mutable XMP_SharedLock lock_;
    std::map<std::string, std::string> uriToPrefixMap_;
    std::map<std::string, std::string> prefixToURIMap_;
};

/// The process-wide registry; created and filled by toolkit start-up and
/// deleted by the final shut-down. Null outside that span.
extern XMP_NamespaceTable* sRegisteredNamespaces;

/// Throws XMP_Error 102 "Empty XML name" or "Bad XML name" unless the UTF-8
/// text [begin, end) is an XML name without colon.
void VerifySimpleXMLName(XMP_StringPtr begin, XMP_StringPtr end);

/// True for the XML 1.0 NameStartChar set without ':'.
bool IsXMLNameStartChar(XMP_Uns32 cp);
/// True for the XML 1.0 NameChar set without ':'.
bool IsXMLNameChar(XMP_Uns32 cp);

// ---------------------------------------------------------------------------
// Text utilities

/// Output procedure: (context, bytes, length); 0 means go on.
using XMP_TextOutputProc = XMP_Int32 (*)(void* context, XMP_StringPtr buffer, XMP_StringLen bufferSize);

/// Writes `text` through `outProc`: runs of printable ASCII, tab and line feed
/// as they are, runs of other bytes as "<XX XX ...>" in upper-case hex.
/// Returns the first non-zero status of the procedure, else 0.
XMP_Int32 WriteClearText(const std::string& text, XMP_TextOutputProc outProc, void* context);

/// Matches `candidate` against a tiny pattern: '^' anchors at the start,
/// a final '$' at the end, \d a digit, \w a lower-case and \W an upper-case
/// ASCII letter; other characters match themselves. An empty pattern matches
/// everything; a null candidate matches nothing.
bool MatchSimplePattern(XMP_StringPtr pattern, XMP_StringPtr candidate);

// ---------------------------------------------------------------------------
// Error translation

/// Translates a toolkit error id into the common layer's (domain, code) pair.
void MapErrorToDomainCode(XMP_Int32 errorID, XMP_Uns32* domain, XMP_Uns32* code);

#endif  // VV_XMP_LIBUTILS_HPP
