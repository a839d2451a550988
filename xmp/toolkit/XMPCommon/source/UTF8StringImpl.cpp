// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/UTF8StringImpl.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/UTF8StringImpl";
constexpr uint64 kSourcePositionLine = 28;
constexpr uint64 kResizeLimitLine = 105;
constexpr uint64 kResizeMemoryLine = 111;
constexpr uint64 kSubstrMemoryLine = 197;
constexpr uint64 kPositionLine = 231;
constexpr uint64 kCreateLine = 237;

// Two to the power 64, minus 9: the largest size a text may be asked for.
constexpr sizet kResizeLimit = 0xFFFFFFFFFFFFFFF7ULL;

sizet BufferLength(const char* buf, sizet count) noexcept { return count == kNPos ? std::strlen(buf) : count; }

void CheckPosition(sizet pos, sizet size) {
    if (pos <= size) return;
    spIError_I error = MakeError(kDomainGeneral, kGECIndexOutOfBounds, kSeverityError, kFile, kPositionLine,
                                 "pos mentioned is out of bounds");
    error->AppendParameter(static_cast<uint64>(pos));
    error->AppendParameter(static_cast<uint64>(size));
    NotifyAndThrow(error);
}

void CheckSourcePosition(sizet srcPos, sizet srcSize) {
    if (srcPos <= srcSize) return;
    spIError_I error = MakeError(kDomainGeneral, kGECIndexOutOfBounds, kSeverityError, kFile, kSourcePositionLine,
                                 "srcPos is greater than length of source");
    error->AppendParameter(static_cast<uint64>(srcPos));
    error->AppendParameter(static_cast<uint64>(srcSize));
    NotifyAndThrow(error);
}

[[noreturn]] void ThrowAllocationFailure(uint64 line) {
    NotifyAndThrow(MakeError(kDomainMemory, kMMECAllocationFailure, kSeverityError, kFile, line,
                             "failed to allocate required memory"));
}

// The checked bytes of a source: copied out, so that a string used as its
// own source is not read while it changes.
tstring SourceBytes(const spcIUTF8String& src, sizet srcPos, sizet count) {
    sizet srcSize = src->Size();
    CheckSourcePosition(srcPos, srcSize);
    sizet n = std::min(count, srcSize - srcPos);
    return tstring(src->CStr() + srcPos, n);
}

int32 CompareBytes(const char* a, sizet aSize, const char* b, sizet bSize) noexcept {
    sizet common = std::min(aSize, bSize);
    int result = common ? std::memcmp(a, b, common) : 0;
    if (result != 0) return result < 0 ? -1 : 1;
    if (aSize < bSize) return -1;
    if (aSize > bSize) return 1;
    return 0;
}
}  // namespace

spIUTF8String UTF8StringImpl::Self() {
    if (auto self = weak_from_this().lock()) return self;
    // Nothing holds the string: a pointer of our own would destroy it.
    if (GetRefCount() == 0) return spIUTF8String();
    // Only references handed across the boundary hold it; count one more
    // for the new pointer, which also renews the shared-from-this link.
    AddHeldReference();
    return std::shared_ptr<UTF8StringImpl>(this, [](UTF8StringImpl* p) { p->Release(); },
                                           TAllocator<UTF8StringImpl>());
}

spIUTF8String UTF8StringImpl::Append(const char* buf, sizet count) {
    if (buf != nullptr && count != 0) fText.append(buf, BufferLength(buf, count));
    return Self();
}

spIUTF8String UTF8StringImpl::Append(const spcIUTF8String& src, sizet srcPos, sizet count) {
    if (src && count != 0) fText.append(SourceBytes(src, srcPos, count));
    return Self();
}

spIUTF8String UTF8StringImpl::Assign(const char* buf, sizet count) {
    if (buf == nullptr || count == 0)
        fText.clear();
    else
        fText.assign(tstring(buf, BufferLength(buf, count)));
    return Self();
}

spIUTF8String UTF8StringImpl::Assign(const spcIUTF8String& src, sizet srcPos, sizet count) {
    if (!src || count == 0)
        fText.clear();
    else
        fText = SourceBytes(src, srcPos, count);
    return Self();
}

spIUTF8String UTF8StringImpl::Insert(sizet pos, const char* buf, sizet count) {
    if (buf != nullptr && count != 0) {
        CheckPosition(pos, fText.size());
        fText.insert(pos, tstring(buf, BufferLength(buf, count)));
    }
    return Self();
}

spIUTF8String UTF8StringImpl::Insert(sizet pos, const spcIUTF8String& src, sizet srcPos, sizet count) {
    if (src && count != 0) {
        CheckPosition(pos, fText.size());
        fText.insert(pos, SourceBytes(src, srcPos, count));
    }
    return Self();
}

spIUTF8String UTF8StringImpl::Erase(sizet pos, sizet count) {
    if (count != 0) {
        CheckPosition(pos, fText.size());
        fText.erase(pos, count);
    }
    return Self();
}

void UTF8StringImpl::Resize(sizet size) {
    if (size >= kResizeLimit) {
        spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile,
                                     kResizeLimitLine, "n is equal or greater than max_size");
        error->AppendParameter(static_cast<uint64>(size));
        error->AppendParameter(static_cast<uint64>(kResizeLimit));
        NotifyAndThrow(error);
    }
    try {
        fText.resize(size);
    } catch (...) {
        ThrowAllocationFailure(kResizeMemoryLine);
    }
}

spIUTF8String UTF8StringImpl::Replace(sizet pos, sizet count, const char* buf, sizet srcCount) {
    if (count != 0 && buf != nullptr && srcCount != 0) {
        CheckPosition(pos, fText.size());
        fText.replace(pos, count, tstring(buf, BufferLength(buf, srcCount)));
    }
    return Self();
}

spIUTF8String UTF8StringImpl::Replace(sizet pos, sizet count, const spcIUTF8String& src, sizet srcPos,
                                      sizet srcCount) {
    if (srcCount != 0 && count != 0 && src) {
        CheckPosition(pos, fText.size());
        fText.replace(pos, count, SourceBytes(src, srcPos, srcCount));
    }
    return Self();
}

sizet UTF8StringImpl::Copy(char* buf, sizet len, sizet pos) const {
    if (buf == nullptr || len == 0) return 0;
    CheckPosition(pos, fText.size());
    sizet n = std::min(len, fText.size() - pos);
    if (n) std::memcpy(buf, fText.data() + pos, n);
    return n;
}

sizet UTF8StringImpl::Find(const char* buf, sizet pos, sizet count) const {
    if (buf == nullptr || count == 0 || pos > fText.size()) return kNPos;
    return fText.find(buf, pos, BufferLength(buf, count));
}

// Counts beyond the source's size are limited to it rather than reading
// past the source's text.
sizet UTF8StringImpl::Find(const spcIUTF8String& src, sizet pos, sizet count) const {
    if (!src || count == 0 || src->Size() == 0 || pos > fText.size()) return kNPos;
    return fText.find(src->CStr(), pos, std::min(count, src->Size()));
}

sizet UTF8StringImpl::RFind(const char* buf, sizet pos, sizet count) const {
    if (buf == nullptr || count == 0) return kNPos;
    return fText.rfind(buf, pos, BufferLength(buf, count));
}

sizet UTF8StringImpl::RFind(const spcIUTF8String& src, sizet pos, sizet count) const {
    if (!src || count == 0 || src->Size() == 0) return kNPos;
    return fText.rfind(src->CStr(), pos, std::min(count, src->Size()));
}

int32 UTF8StringImpl::Compare(sizet pos, sizet len, const char* buf, sizet count) const {
    if (buf == nullptr) return -1;
    CheckPosition(pos, fText.size());
    return CompareBytes(fText.data() + pos, std::min(len, fText.size() - pos), buf, BufferLength(buf, count));
}

int32 UTF8StringImpl::Compare(sizet pos, sizet len, const spcIUTF8String& src, sizet srcPos, sizet srcCount) const {
    if (!src) return -1;
    CheckPosition(pos, fText.size());
    sizet srcSize = src->Size();
    CheckSourcePosition(srcPos, srcSize);
    if (srcCount == kNPos) throw std::out_of_range("source count must be given");
    return CompareBytes(fText.data() + pos, std::min(len, fText.size() - pos), src->CStr() + srcPos,
                        std::min(srcCount, srcSize - srcPos));
}

spIUTF8String UTF8StringImpl::Substr(sizet pos, sizet count) const {
    CheckPosition(pos, fText.size());
    sizet n = std::min(count, fText.size() - pos);
    try {
        return CreateUTF8String(fText.data() + pos, n);
    } catch (...) {
        ThrowAllocationFailure(kSubstrMemoryLine);
    }
}

bool UTF8StringImpl::Empty() const { return fText.empty(); }
const char* UTF8StringImpl::CStr() const noexcept { return fText.c_str(); }
void UTF8StringImpl::Clear() noexcept { fText.clear(); }
sizet UTF8StringImpl::Size() const noexcept { return fText.size(); }

spIUTF8String CreateUTF8String(const char* buf, sizet count) {
    auto string = CreateSharedPointer<UTF8StringImpl>(new UTF8StringImpl(), kFile, kCreateLine);
    string->Assign(buf, count);
    return string;
}

bool UTF8StringLess::operator()(const spcIUTF8String& a, const spcIUTF8String& b) const noexcept {
    if (!a || !b) return !a && b;
    // Byte by byte over the whole common length (a NUL byte is a byte like
    // any other), then the shorter first.
    return CompareBytes(a->CStr(), a->Size(), b->CStr(), b->Size()) < 0;
}

}  // namespace OvexaXMPCore_Int
