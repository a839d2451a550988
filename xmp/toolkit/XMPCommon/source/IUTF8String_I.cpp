// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"

#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"

namespace OvexaXMPCore_Int {

namespace {
// Positions that errors raised here carry; clients match on them.
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/IUTF8String_I";
constexpr uint64 kAssignBufferLine = 19;
constexpr uint64 kAssignSourceLine = 24;
constexpr uint64 kAppendBufferLine = 29;
constexpr uint64 kAppendSourceLine = 34;
constexpr uint64 kInsertBufferLine = 39;
constexpr uint64 kInsertSourceLine = 44;
constexpr uint64 kEraseLine = 49;
constexpr uint64 kResizeLine = 56;
constexpr uint64 kReplaceBufferLine = 61;
constexpr uint64 kReplaceSourceLine = 66;
constexpr uint64 kCopyLine = 73;
constexpr uint64 kFindBufferLine = 80;
constexpr uint64 kFindSourceLine = 87;
constexpr uint64 kRFindBufferLine = 94;
constexpr uint64 kRFindSourceLine = 101;
constexpr uint64 kCompareBufferLine = 108;
constexpr uint64 kCompareSourceLine = 115;
constexpr uint64 kSubstrLine = 120;
constexpr uint64 kEmptyLine = 125;
constexpr uint64 kFindInterfaceSafeLine = 136;
constexpr uint64 kVersionUnavailableLine = 152;
constexpr uint64 kInterfaceUnavailableLine = 158;

spcIUTF8String Hold(pcIUTF8String_base src) { return WrapRawArgument(src); }
}  // namespace

void* IUTF8String_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IUTF8String_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return CallSafe<void*>(error, nullptr, kFile, kFindInterfaceSafeLine,
                           [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IUTF8String_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    if (interfaceID == kIUTF8StringID) {
        if (interfaceVersion == kInternalInterfaceVersion) return static_cast<IUTF8String_I*>(this);
        if (interfaceVersion == 1) return static_cast<IUTF8String_v1*>(this);
        throw MakeInterfaceVersionNotAvailableError(kIUTF8StringID, interfaceVersion, kFile, kVersionUnavailableLine);
    }
    if (isTopLevel) throw MakeInterfaceNotAvailableError(kIUTF8StringID, interfaceID, kFile, kInterfaceUnavailableLine);
    return nullptr;
}

pIUTF8String_base IUTF8String_I::GetUnderlyingString() const noexcept { return const_cast<IUTF8String_I*>(this); }

pIUTF8String_base IUTF8String_I::AssignSafe(const char* buf, sizet count, pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kAssignBufferLine, [&] { return Assign(buf, count); });
}

pIUTF8String_base IUTF8String_I::AssignSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                            pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kAssignSourceLine,
                                                   [&] { return Assign(Hold(src), srcPos, count); });
}

pIUTF8String_base IUTF8String_I::AppendSafe(const char* buf, sizet count, pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kAppendBufferLine, [&] { return Append(buf, count); });
}

pIUTF8String_base IUTF8String_I::AppendSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                            pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kAppendSourceLine,
                                                   [&] { return Append(Hold(src), srcPos, count); });
}

pIUTF8String_base IUTF8String_I::InsertSafe(sizet pos, const char* buf, sizet count, pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kInsertBufferLine,
                                                   [&] { return Insert(pos, buf, count); });
}

pIUTF8String_base IUTF8String_I::InsertSafe(sizet pos, pcIUTF8String_base src, sizet srcPos, sizet count,
                                            pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kInsertSourceLine,
                                                   [&] { return Insert(pos, Hold(src), srcPos, count); });
}

pIUTF8String_base IUTF8String_I::EraseSafe(sizet pos, sizet count, pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kEraseLine, [&] { return Erase(pos, count); });
}

void IUTF8String_I::ResizeSafe(sizet size, pcIError_base& error) noexcept {
    CallSafeVoid(error, kFile, kResizeLine, [&] { Resize(size); });
}

pIUTF8String_base IUTF8String_I::ReplaceSafe(sizet pos, sizet count, const char* buf, sizet srcCount,
                                             pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kReplaceBufferLine,
                                                   [&] { return Replace(pos, count, buf, srcCount); });
}

pIUTF8String_base IUTF8String_I::ReplaceSafe(sizet pos, sizet count, pcIUTF8String_base src, sizet srcPos,
                                             sizet srcCount, pcIError_base& error) noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kReplaceSourceLine,
                                                   [&] { return Replace(pos, count, Hold(src), srcPos, srcCount); });
}

sizet IUTF8String_I::CopySafe(char* buf, sizet len, sizet pos, pcIError_base& error) const noexcept {
    return CallSafe<sizet>(error, 0, kFile, kCopyLine, [&] { return Copy(buf, len, pos); });
}

sizet IUTF8String_I::FindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept {
    return CallSafe<sizet>(error, 0, kFile, kFindBufferLine, [&] { return Find(buf, pos, count); });
}

sizet IUTF8String_I::FindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept {
    return CallSafe<sizet>(error, 0, kFile, kFindSourceLine, [&] { return Find(Hold(src), pos, count); });
}

sizet IUTF8String_I::RFindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept {
    return CallSafe<sizet>(error, 0, kFile, kRFindBufferLine, [&] { return RFind(buf, pos, count); });
}

sizet IUTF8String_I::RFindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept {
    return CallSafe<sizet>(error, 0, kFile, kRFindSourceLine, [&] { return RFind(Hold(src), pos, count); });
}

int32 IUTF8String_I::CompareSafe(sizet pos, sizet len, const char* buf, sizet count,
                                 pcIError_base& error) const noexcept {
    return CallSafe<int32>(error, 0, kFile, kCompareBufferLine, [&] { return Compare(pos, len, buf, count); });
}

int32 IUTF8String_I::CompareSafe(sizet pos, sizet len, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                                 pcIError_base& error) const noexcept {
    return CallSafe<int32>(error, 0, kFile, kCompareSourceLine,
                           [&] { return Compare(pos, len, Hold(src), srcPos, srcCount); });
}

pIUTF8String_base IUTF8String_I::SubstrSafe(sizet pos, sizet count, pcIError_base& error) const noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kSubstrLine, [&] { return Substr(pos, count); });
}

uint32 IUTF8String_I::EmptySafe(pcIError_base& error) const noexcept {
    return CallSafeBool(error, kFile, kEmptyLine, [&] { return Empty(); });
}

}  // namespace OvexaXMPCore_Int
