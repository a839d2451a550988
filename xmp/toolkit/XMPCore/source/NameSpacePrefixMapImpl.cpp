// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/NameSpacePrefixMapImpl.h"

#include <cstring>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/NameSpacePrefixMapImpl";

// Argument errors are recoverable: the notifier decides whether the caller
// gets a failure value (true: absorbed) or the error thrown.
bool ArgumentErrorAbsorbed(const spIError_I& error) {
    if (NotifyError(error)) return true;
    throw spcIError(error);
}

spIError_I MakeArgumentError(const char* message, uint64 line) {
    spIError_I error = CreateError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityWarning);
    error->SetLocation(kFile, line);
    error->SetMessage(message, kNPos);
    return error;
}

// Resolves the kNPos length and checks one text argument. Returns false
// when the operation is to give up quietly.
bool CheckText(const char* text, sizet& length, const char* nullMessage, const char* zeroMessage, uint64 line) {
    if (text == nullptr) {
        spIError_I error = MakeArgumentError(nullMessage, line);
        error->AppendParameter(static_cast<const void*>(text));
        return !ArgumentErrorAbsorbed(error);
    }
    if (length == kNPos) length = std::strlen(text);
    if (length == 0) {
        spIError_I error = MakeArgumentError(zeroMessage, line);
        error->AppendParameter(length);
        return !ArgumentErrorAbsorbed(error);
    }
    return true;
}

// The argument checks of every operation: the prefix when the operation
// takes one (`prefixLength` not null), then the namespace when it takes one,
// stopping at the first failure. Lengths of kNPos become the texts' strlen.
bool ValidatePrefixAndNameSpace(const char* prefix, sizet* prefixLength, const char* nameSpace,
                                sizet* nameSpaceLength, uint64 line) {
    if (prefixLength != nullptr && !CheckText(prefix, *prefixLength, "prefix is NULL", "prefixLength is 0", line)) {
        return false;
    }
    if (nameSpaceLength != nullptr &&
        !CheckText(nameSpace, *nameSpaceLength, "nameSpace is NULL", "nameSpaceLength is 0", line)) {
        return false;
    }
    return true;
}

bool CheckPrefix(const char* prefix, sizet& length, uint64 line) {
    return ValidatePrefixAndNameSpace(prefix, &length, nullptr, nullptr, line);
}

bool CheckNameSpace(const char* nameSpace, sizet& length, uint64 line) {
    return ValidatePrefixAndNameSpace(nullptr, nullptr, nameSpace, &length, line);
}

// Decodes one UTF-8 character at `pos`. Overlong forms, surrogates, values
// above U+10FFFF and sequences cut off by `length` are malformed.
bool DecodeUTF8(const unsigned char* text, sizet length, sizet& pos, uint32& codePoint) noexcept {
    const unsigned char lead = text[pos];
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    }
    sizet count;
    uint32 minimum;
    if ((lead & 0xE0) == 0xC0) {
        count = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    if (length - pos < count) return false;
    for (sizet i = 1; i < count; ++i) {
        const unsigned char next = text[pos + i];
        if ((next & 0xC0) != 0x80) return false;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    pos += count;
    return true;
}

bool IsNameStartChar(uint32 c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32 c) noexcept {
    return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

[[noreturn]] void ThrowBadPrefix(const char* prefix, sizet prefixLength, uint64 line) {
    spIError_I error = MakeError(kDomainDataModel, 102, kSeverityError, kFile, line, "prefix is not a valid XML Name");
    error->AppendParameter(prefix, prefixLength);
    NotifyAndThrow(error);
}

std::shared_ptr<NameSpacePrefixMapImpl> MakeMap(uint64 line) {
    return CreateSharedPointer(new NameSpacePrefixMapImpl(), kFile, line);
}

}  // namespace

bool IsValidNCName(const char* text, sizet length) noexcept {
    if (text == nullptr || length == 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    sizet pos = 0;
    bool first = true;
    while (pos < length) {
        uint32 c = 0;
        if (!DecodeUTF8(bytes, length, pos, c)) return false;
        if (!(first ? IsNameStartChar(c) : IsNameChar(c))) return false;
        first = false;
    }
    return true;
}

spcIUTF8String NameSpacePrefixMapImpl::Find(const StringTable& table, const spcIUTF8String& key) {
    auto it = table.find(key);
    return it == table.end() ? spcIUTF8String() : it->second;
}

bool NameSpacePrefixMapImpl::Remove(StringTable& keyed, StringTable& inverse, const spcIUTF8String& key) {
    auto it = keyed.find(key);
    if (it == keyed.end()) return false;
    spcIUTF8String other = it->second;
    keyed.erase(it);
    inverse.erase(other);
    return true;
}

bool NameSpacePrefixMapImpl::Insert(const char* prefix, sizet prefixLength, const char* nameSpace,
                                    sizet nameSpaceLength) {
    if (!ValidatePrefixAndNameSpace(prefix, &prefixLength, nameSpace, &nameSpaceLength, __LINE__)) return false;
    if (!IsValidNCName(prefix, prefixLength)) ThrowBadPrefix(prefix, prefixLength, __LINE__);

    spcIUTF8String prefixString = CreateUTF8String(prefix, prefixLength);
    spcIUTF8String nameSpaceString = CreateUTF8String(nameSpace, nameSpaceLength);

    AutoSharedLock lock(fMutex, true);
    // A pair is unique both ways, so any pair sharing the prefix or the
    // namespace gives way to the new one.
    Remove(fPrefixNameSpaceMap, fNameSpacePrefixMap, prefixString);
    Remove(fNameSpacePrefixMap, fPrefixNameSpaceMap, nameSpaceString);
    auto entered = fNameSpacePrefixMap.emplace(nameSpaceString, prefixString).first;
    try {
        fPrefixNameSpaceMap.emplace(prefixString, nameSpaceString);
    } catch (...) {
        // Keep the two tables inverse to each other even when memory runs out.
        fNameSpacePrefixMap.erase(entered);
        throw;
    }
    return true;
}

bool NameSpacePrefixMapImpl::RemovePrefix(const char* prefix, sizet prefixLength) {
    if (!CheckPrefix(prefix, prefixLength, __LINE__)) return false;
    spcIUTF8String key = CreateUTF8String(prefix, prefixLength);
    AutoSharedLock lock(fMutex, true);
    return Remove(fPrefixNameSpaceMap, fNameSpacePrefixMap, key);
}

bool NameSpacePrefixMapImpl::RemoveNameSpace(const char* nameSpace, sizet nameSpaceLength) {
    if (!CheckNameSpace(nameSpace, nameSpaceLength, __LINE__)) return false;
    spcIUTF8String key = CreateUTF8String(nameSpace, nameSpaceLength);
    AutoSharedLock lock(fMutex, true);
    return Remove(fNameSpacePrefixMap, fPrefixNameSpaceMap, key);
}

bool NameSpacePrefixMapImpl::IsPrefixPresent(const char* prefix, sizet prefixLength) const {
    if (!CheckPrefix(prefix, prefixLength, __LINE__)) return false;
    spcIUTF8String key = CreateUTF8String(prefix, prefixLength);
    AutoSharedLock lock(fMutex, true);
    return fPrefixNameSpaceMap.count(key) != 0;
}

bool NameSpacePrefixMapImpl::IsNameSpacePresent(const char* nameSpace, sizet nameSpaceLength) const {
    if (!CheckNameSpace(nameSpace, nameSpaceLength, __LINE__)) return false;
    spcIUTF8String key = CreateUTF8String(nameSpace, nameSpaceLength);
    AutoSharedLock lock(fMutex, true);
    return fNameSpacePrefixMap.count(key) != 0;
}

spcIUTF8String NameSpacePrefixMapImpl::GetNameSpace(const char* prefix, sizet prefixLength) const {
    if (!CheckPrefix(prefix, prefixLength, __LINE__)) return spcIUTF8String();
    spcIUTF8String key = CreateUTF8String(prefix, prefixLength);
    AutoSharedLock lock(fMutex, true);
    return Find(fPrefixNameSpaceMap, key);
}

spcIUTF8String NameSpacePrefixMapImpl::GetPrefix(const char* nameSpace, sizet nameSpaceLength) const {
    if (!CheckNameSpace(nameSpace, nameSpaceLength, __LINE__)) return spcIUTF8String();
    spcIUTF8String key = CreateUTF8String(nameSpace, nameSpaceLength);
    AutoSharedLock lock(fMutex, true);
    return Find(fNameSpacePrefixMap, key);
}

spcIUTF8String NameSpacePrefixMapImpl::GetNameSpace(const spcIUTF8String& prefix) const {
    if (!prefix) {
        if (ArgumentErrorAbsorbed(MakeArgumentError("prefix is NULL", __LINE__))) return spcIUTF8String();
    }
    if (prefix->Size() == 0) {
        if (ArgumentErrorAbsorbed(MakeArgumentError("prefixLength is 0", __LINE__))) return spcIUTF8String();
    }
    AutoSharedLock lock(fMutex, true);
    return Find(fPrefixNameSpaceMap, prefix);
}

spcIUTF8String NameSpacePrefixMapImpl::GetPrefix(const spcIUTF8String& nameSpace) const {
    if (!nameSpace) {
        if (ArgumentErrorAbsorbed(MakeArgumentError("nameSpace is NULL", __LINE__))) return spcIUTF8String();
    }
    AutoSharedLock lock(fMutex, true);
    return Find(fNameSpacePrefixMap, nameSpace);
}

sizet NameSpacePrefixMapImpl::Size() const noexcept {
    AutoSharedLock lock(fMutex, false);
    return fPrefixNameSpaceMap.size();
}

void NameSpacePrefixMapImpl::Clear() noexcept {
    AutoSharedLock lock(fMutex, true);
    fPrefixNameSpaceMap.clear();
    fNameSpacePrefixMap.clear();
}

spINameSpacePrefixMap NameSpacePrefixMapImpl::Clone() const {
    std::shared_ptr<NameSpacePrefixMapImpl> clone = MakeMap(__LINE__);
    AutoSharedLock lock(fMutex, false);
    // The strings are never changed after insertion, so the clone shares them.
    clone->fPrefixNameSpaceMap = fPrefixNameSpaceMap;
    clone->fNameSpacePrefixMap = fNameSpacePrefixMap;
    return clone;
}

void NameSpacePrefixMapImpl::Merge(const spcINameSpacePrefixMap& otherMap) {
    if (!otherMap) return;
    const auto* other = dynamic_cast<const NameSpacePrefixMapImpl*>(otherMap.get());
    if (other == nullptr) {
        // Only maps of this library expose their pairs; anything else cannot
        // be walked, and pretending to merge it would lose the pairs silently.
        spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                     "otherMap is not a namespace prefix map of this library");
        NotifyAndThrow(error);
    }
    // Walk a snapshot: merging a map into itself would otherwise erase the
    // entry under the iterator.
    std::vector<std::pair<spcIUTF8String, spcIUTF8String>> pairs(other->fPrefixNameSpaceMap.begin(),
                                                                 other->fPrefixNameSpaceMap.end());
    for (const auto& [prefix, nameSpace] : pairs) {
        Insert(prefix->CStr(), prefix->Size(), nameSpace->CStr(), nameSpace->Size());
    }
}

namespace {

// The process-wide default map. The holder is a function-local static so
// that its release runs once at process exit even when shut-down never
// drops it.
std::shared_ptr<NameSpacePrefixMapImpl>& DefaultMapHolder() noexcept {
    static std::shared_ptr<NameSpacePrefixMapImpl> holder;
    return holder;
}

spINameSpacePrefixMap AccessDefaultNameSpacePrefixMap(bool drop) {
    std::shared_ptr<NameSpacePrefixMapImpl>& holder = DefaultMapHolder();
    if (drop) {
        holder.reset();
        return spINameSpacePrefixMap();
    }
    if (!holder) {
        std::shared_ptr<NameSpacePrefixMapImpl> map = MakeMap(__LINE__);
        map->EnableThreadSafety();
        holder = std::move(map);
    }
    return holder;
}

}  // namespace

spINameSpacePrefixMap CreateNameSpacePrefixMap() { return MakeMap(__LINE__); }

spINameSpacePrefixMap GetDefaultNameSpacePrefixMap() { return AccessDefaultNameSpacePrefixMap(false); }

void CreateDefaultNameSpacePrefixMap() { AccessDefaultNameSpacePrefixMap(false); }

void DestroyDefaultNameSpacePrefixMap() noexcept { DefaultMapHolder().reset(); }

bool InsertInDefaultNameSpacePrefixMap(const char* prefix, sizet prefixLength, const char* nameSpace,
                                       sizet nameSpaceLength) {
    return AccessDefaultNameSpacePrefixMap(false)->Insert(prefix, prefixLength, nameSpace, nameSpaceLength);
}

}  // namespace OvexaXMPCore_Int
