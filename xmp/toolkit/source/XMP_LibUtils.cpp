// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/XMP_LibUtils.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "xmp/toolkit/source/UnicodeConversions.hpp"

XMP_NamespaceTable* sRegisteredNamespaces = nullptr;

// ---------------------------------------------------------------------------
// Enforcement

// The core replaces this with the real lookup of its process-wide pair; the
// weak default keeps the utilities usable (and testable) on their own.
__attribute__((weak)) void XMP_GetAssertNotify(XMP_AssertNotifyProc* proc, void** context) {
    *proc = nullptr;
    *context = nullptr;
}

namespace {

// XMP_Error keeps only a pointer, so the composed text must outlive the
// throw; one buffer per thread is enough because the message is read before
// the next failure on that thread can happen.
thread_local std::string tEnforceMessage;

void ComposeEnforceMessage(const char* condition, const char* file, int line) {
    tEnforceMessage = "XMP_Enforce failed: (";
    tEnforceMessage += condition != nullptr ? condition : "";
    tEnforceMessage += ") in ";
    tEnforceMessage += file != nullptr ? file : "";
    tEnforceMessage += " at line ";
    tEnforceMessage += std::to_string(line);
}

}  // namespace

void XMP_NotifyEnforceFailure(const char* condition, const char* file, int line) noexcept {
    try {
        ComposeEnforceMessage(condition, file, line);
        XMP_AssertNotifyProc proc = nullptr;
        void* context = nullptr;
        XMP_GetAssertNotify(&proc, &context);
        if (proc != nullptr) proc(context, tEnforceMessage.c_str());
    } catch (...) {
        // A failing notification must not turn a report into a crash.
    }
}

void XMP_EnforceFailed(const char* condition, const char* file, int line) {
    XMP_NotifyEnforceFailure(condition, file, line);
    throw XMP_Error(kXMPErr_EnforceFailure, tEnforceMessage.c_str());
}

// ---------------------------------------------------------------------------
// Shared lock

#define CheckPthread(call) \
    do { \
        int err = (call); \
        if (err != 0) XMP_EnforceFailed("err == 0", __FILE__, __LINE__); \
    } while (false)

XMP_SharedLock::XMP_SharedLock() { Init(); }

XMP_SharedLock::~XMP_SharedLock() { Destroy(); }

void XMP_SharedLock::Init() {
    CheckPthread(pthread_mutex_init(&mutex_, nullptr));
    CheckPthread(pthread_cond_init(&readersCond_, nullptr));
    CheckPthread(pthread_cond_init(&writersCond_, nullptr));
    activeCount_ = 0;
    waitingReaders_ = 0;
    waitingWriters_ = 0;
    writing_ = false;
    heldForWriting_ = false;
}

void XMP_SharedLock::Destroy() noexcept {
    if (pthread_cond_destroy(&writersCond_) != 0) XMP_NotifyEnforceFailure("err == 0", __FILE__, __LINE__);
    if (pthread_cond_destroy(&readersCond_) != 0) XMP_NotifyEnforceFailure("err == 0", __FILE__, __LINE__);
    if (pthread_mutex_destroy(&mutex_) != 0) XMP_NotifyEnforceFailure("err == 0", __FILE__, __LINE__);
}

void XMP_SharedLock::Acquire(bool forWriting) {
    if (forWriting) {
        LockForWrite();
        heldForWriting_ = true;
    } else {
        LockForRead();
    }
}

void XMP_SharedLock::Release() {
    if (heldForWriting_) {
        heldForWriting_ = false;
        UnlockForWrite();
    } else {
        UnlockForRead();
    }
}

void XMP_SharedLock::LockForRead() {
    CheckPthread(pthread_mutex_lock(&mutex_));
    ++waitingReaders_;
    while (writing_ || waitingWriters_ > 0) {
        int err = pthread_cond_wait(&readersCond_, &mutex_);
        if (err != 0) {
            --waitingReaders_;
            pthread_mutex_unlock(&mutex_);
            XMP_EnforceFailed("err == 0", __FILE__, __LINE__);
        }
    }
    --waitingReaders_;
    ++activeCount_;
    CheckPthread(pthread_mutex_unlock(&mutex_));
}

void XMP_SharedLock::LockForWrite() {
    CheckPthread(pthread_mutex_lock(&mutex_));
    ++waitingWriters_;
    while (activeCount_ != 0) {
        int err = pthread_cond_wait(&writersCond_, &mutex_);
        if (err != 0) {
            --waitingWriters_;
            pthread_mutex_unlock(&mutex_);
            XMP_EnforceFailed("err == 0", __FILE__, __LINE__);
        }
    }
    --waitingWriters_;
    activeCount_ = 1;
    writing_ = true;
    CheckPthread(pthread_mutex_unlock(&mutex_));
}

// Called with the mutex held.
void XMP_SharedLock::WakeWaiters() {
    if (waitingWriters_ > 0) {
        CheckPthread(pthread_cond_signal(&writersCond_));
    } else if (waitingReaders_ > 0) {
        CheckPthread(pthread_cond_broadcast(&readersCond_));
    }
}

void XMP_SharedLock::UnlockForRead() {
    CheckPthread(pthread_mutex_lock(&mutex_));
    --activeCount_;
    WakeWaiters();
    CheckPthread(pthread_mutex_unlock(&mutex_));
}

void XMP_SharedLock::UnlockForWrite() {
    CheckPthread(pthread_mutex_lock(&mutex_));
    --activeCount_;
    writing_ = false;
    WakeWaiters();
    CheckPthread(pthread_mutex_unlock(&mutex_));
}

// ---------------------------------------------------------------------------
// XML names

bool IsXMLNameStartChar(XMP_Uns32 cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || (cp >= 0xC0 && cp <= 0xD6) ||
           (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) || (cp >= 0x370 && cp <= 0x37D) ||
           (cp >= 0x37F && cp <= 0x1FFF) || (cp >= 0x200C && cp <= 0x200D) || (cp >= 0x2070 && cp <= 0x218F) ||
           (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFDCF) ||
           (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
}

bool IsXMLNameChar(XMP_Uns32 cp) {
    return IsXMLNameStartChar(cp) || cp == '-' || cp == '.' || (cp >= '0' && cp <= '9') || cp == 0xB7 ||
           (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040);
}

void VerifySimpleXMLName(XMP_StringPtr begin, XMP_StringPtr end) {
    if (begin >= end) XMP_Throw("Empty XML name", kXMPErr_BadXPath);
    const auto* pos = reinterpret_cast<const XMP_Uns8*>(begin);
    const auto* stop = reinterpret_cast<const XMP_Uns8*>(end);
    bool first = true;
    while (pos < stop) {
        XMP_Uns32 cp = 0;
        size_t used = 0;
        try {
            CodePointFromUTF8(pos, static_cast<size_t>(stop - pos), &cp, &used);
        } catch (const XMP_Error&) {
            XMP_Throw("Bad XML name", kXMPErr_BadXPath);
        }
        if (used == 0) XMP_Throw("Bad XML name", kXMPErr_BadXPath);  // cut-off character
        if (first ? !IsXMLNameStartChar(cp) : !IsXMLNameChar(cp)) XMP_Throw("Bad XML name", kXMPErr_BadXPath);
        first = false;
        pos += used;
    }
}

// ---------------------------------------------------------------------------
// Namespace registry

XMP_NamespaceTable::XMP_NamespaceTable(const XMP_NamespaceTable& other) {
    XMP_AutoLock guard(&other.lock_, false);
    uriToPrefixMap_ = other.uriToPrefixMap_;
    prefixToURIMap_ = other.prefixToURIMap_;
}

bool XMP_NamespaceTable::Define(XMP_StringPtr uri, XMP_StringPtr suggestedPrefix, XMP_StringPtr* registeredPrefix,
                                XMP_StringLen* prefixLen) {
    XMP_AutoLock guard(&lock_, true);

    std::string uriText(uri != nullptr ? uri : "");
    std::string suggested(suggestedPrefix != nullptr ? suggestedPrefix : "");
    if (suggested.empty() || suggested.back() != ':') suggested += ':';
    const char* nameBegin = suggested.data();
    VerifySimpleXMLName(nameBegin, nameBegin + suggested.size() - 1);

    auto existing = uriToPrefixMap_.find(uriText);
    if (existing == uriToPrefixMap_.end()) {
        std::string chosen = suggested;
        const std::string base = suggested.substr(0, suggested.size() - 1);
        for (unsigned serial = 1; prefixToURIMap_.count(chosen) != 0; ++serial) {
            chosen = base + "_" + std::to_string(serial) + "_:";
        }
        existing = uriToPrefixMap_.emplace(uriText, chosen).first;
        prefixToURIMap_.emplace(chosen, uriText);
    }

    const std::string& prefix = existing->second;
    if (registeredPrefix != nullptr) *registeredPrefix = prefix.c_str();
    if (prefixLen != nullptr) *prefixLen = static_cast<XMP_StringLen>(prefix.size());
    return prefix == suggested;
}

bool XMP_NamespaceTable::GetPrefix(XMP_StringPtr uri, XMP_StringPtr* prefix, XMP_StringLen* prefixLen) const {
    XMP_AutoLock guard(&lock_, false);
    auto found = uriToPrefixMap_.find(std::string(uri != nullptr ? uri : ""));
    if (found == uriToPrefixMap_.end()) return false;
    if (prefix != nullptr) *prefix = found->second.c_str();
    if (prefixLen != nullptr) *prefixLen = static_cast<XMP_StringLen>(found->second.size());
    return true;
}

bool XMP_NamespaceTable::GetURI(XMP_StringPtr prefix, XMP_StringPtr* uri, XMP_StringLen* uriLen) const {
    XMP_AutoLock guard(&lock_, false);
    std::string key(prefix != nullptr ? prefix : "");
    if (key.empty() || key.back() != ':') key += ':';
    auto found = prefixToURIMap_.find(key);
    if (found == prefixToURIMap_.end()) return false;
    if (uri != nullptr) *uri = found->second.c_str();
    if (uriLen != nullptr) *uriLen = static_cast<XMP_StringLen>(found->second.size());
    return true;
}

// ---------------------------------------------------------------------------
// Text utilities

XMP_Int32 WriteClearText(const std::string& text, XMP_TextOutputProc outProc, void* context) {
    auto isClear = [](unsigned char c) { return (c >= 0x20 && c <= 0x7F) || c == '\t' || c == '\n'; };
    static const char kHex[] = "0123456789ABCDEF";
    const size_t size = text.size();
    size_t pos = 0;
    while (pos < size) {
        size_t runEnd = pos;
        if (isClear(static_cast<unsigned char>(text[pos]))) {
            while (runEnd < size && isClear(static_cast<unsigned char>(text[runEnd]))) ++runEnd;
            XMP_Int32 status = outProc(context, text.data() + pos, static_cast<XMP_StringLen>(runEnd - pos));
            if (status != 0) return status;
        } else {
            std::string encoded = "<";
            while (runEnd < size && !isClear(static_cast<unsigned char>(text[runEnd]))) {
                const auto byte = static_cast<unsigned char>(text[runEnd]);
                if (runEnd != pos) encoded += ' ';
                encoded += kHex[byte >> 4];
                encoded += kHex[byte & 0x0F];
                ++runEnd;
            }
            encoded += '>';
            XMP_Int32 status = outProc(context, encoded.data(), static_cast<XMP_StringLen>(encoded.size()));
            if (status != 0) return status;
        }
        pos = runEnd;
    }
    return 0;
}

namespace {

// Matches the pattern from `pat` against the candidate from `cand`.
bool MatchHere(const char* pat, const char* cand) {
    for (;;) {
        if (*pat == 0) return true;
        if (pat[0] == '$' && pat[1] == 0) return *cand == 0;
        if (*cand == 0) return false;
        const auto c = static_cast<unsigned char>(*cand);
        if (pat[0] == '\\' && (pat[1] == 'd' || pat[1] == 'w' || pat[1] == 'W')) {
            bool ok = (pat[1] == 'd') ? (c >= '0' && c <= '9') : (pat[1] == 'w') ? (c >= 'a' && c <= 'z')
                                                                                : (c >= 'A' && c <= 'Z');
            if (!ok) return false;
            pat += 2;
        } else {
            if (*pat != *cand) return false;
            ++pat;
        }
        ++cand;
    }
}

}  // namespace

bool MatchSimplePattern(XMP_StringPtr pattern, XMP_StringPtr candidate) {
    if (pattern == nullptr || *pattern == 0) return true;
    if (candidate == nullptr) return false;
    if (pattern[0] == '^') return MatchHere(pattern + 1, candidate);
    const char* start = candidate;
    do {
        if (MatchHere(pattern, start)) return true;
    } while (*start++ != 0);
    return false;
}

// ---------------------------------------------------------------------------
// Error translation

void MapErrorToDomainCode(XMP_Int32 errorID, XMP_Uns32* domain, XMP_Uns32* code) {
    XMP_Uns32 d = 1;
    XMP_Uns32 c = 10000;
    switch (errorID) {
        case 0: case 1: c = 9; break;
        case 3: case 4: case 5: c = 1; break;
        case 6: case 7: c = 3; break;
        case 9: c = 6; break;
        case 10: c = 7; break;
        case 11: c = 8; break;
        case 12: case 16: c = 10; break;
        case 13: c = 101; break;
        case 14: c = 200; break;
        case 15: d = 2; c = 1; break;
        case 101: case 102: case 103: d = 100; c = static_cast<XMP_Uns32>(errorID); break;
        case 104: c = 5; break;
        case 105: d = 100; c = 104; break;
        case 106: case 203: d = 101; c = 3; break;
        case 107: d = 102; c = 1; break;
        case 201: d = 101; c = 1; break;
        case 202: d = 101; c = 2; break;
        case 204: d = 100; c = 107; break;
        case 205: d = 100; c = 105; break;
        default: break;
    }
    *domain = d;
    *code = c;
}
