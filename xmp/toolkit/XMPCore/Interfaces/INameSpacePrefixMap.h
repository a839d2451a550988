// SPDX-License-Identifier: LicenseRef-Velvane
// A two-way table between XML namespace prefixes and namespace URIs. Every
// pair is unique in both directions: inserting a pair drops any earlier pair
// that shared its prefix or its namespace. Lookups are exact, byte-wise and
// case-sensitive. Declaration order is the slot order clients are built
// against.
//
// Text arguments are a pointer and a byte length; kNPos means "up to the
// NUL". Argument errors (a null text or a zero length) are recoverable: they
// are made as domain 1, code 1, severity 1 and shown to the registered
// notifier; when it answers true (the default notifier does) the operation
// returns false or an empty handle and changes nothing, otherwise the error
// is thrown. A prefix that is not an XML name without colon is refused with
// domain 100, code 102 ("prefix is not a valid XML Name"), always thrown.
//
// Thread rule: a map locks itself once thread safety is enabled for it (the
// process-wide default map always is); otherwise the caller serialises access.

#ifndef VV_XMP_INAMESPACE_PREFIX_MAP_H
#define VV_XMP_INAMESPACE_PREFIX_MAP_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IThreadSafe.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class INameSpacePrefixMap_v1 : public virtual ISharedObject, public virtual IVersionable, public virtual IThreadSafe {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kINameSpacePrefixMapID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// Key kinds for the twins that serve a prefix and a namespace form:
    /// pass fNameSpaceKeyKind when the key is a namespace URI, any other
    /// value (fPrefixKeyKind) when it is a prefix.
    const uint32 fPrefixKeyKind{0};
    const uint32 fNameSpaceKeyKind{1};

    /// Enters the pair (prefix without the trailing colon); true when
    /// entered, false when an argument error was absorbed by the notifier.
    virtual bool Insert(const char* prefix, sizet prefixLength, const char* nameSpace, sizet nameSpaceLength) = 0;
    /// Removes the pair of that prefix; false when there is none.
    virtual bool RemovePrefix(const char* prefix, sizet prefixLength) = 0;
    /// Removes the pair of that namespace; false when there is none.
    virtual bool RemoveNameSpace(const char* nameSpace, sizet nameSpaceLength) = 0;
    virtual bool IsPrefixPresent(const char* prefix, sizet prefixLength) const = 0;
    virtual bool IsNameSpacePresent(const char* nameSpace, sizet nameSpaceLength) const = 0;
    /// The namespace stored for the prefix (the map's own string), or empty.
    virtual spcIUTF8String GetNameSpace(const char* prefix, sizet prefixLength) const = 0;
    /// The prefix stored for the namespace (the map's own string), or empty.
    virtual spcIUTF8String GetPrefix(const char* nameSpace, sizet nameSpaceLength) const = 0;
    /// Number of pairs.
    virtual sizet Size() const noexcept = 0;
    virtual void Clear() noexcept = 0;
    /// A new map with the same pairs; it is not thread-safe.
    virtual spINameSpacePrefixMap Clone() const = 0;

    virtual pINameSpacePrefixMap_base GetUnderlyingNameSpacePrefixMap() noexcept = 0;
    virtual OvexaXMPCore_Int::pINameSpacePrefixMap_I GetInternalNameSpacePrefixMap() noexcept = 0;

    virtual uint32 InsertSafe(const char* prefix, sizet prefixLength, const char* nameSpace, sizet nameSpaceLength,
                              pcIError_base& error) noexcept = 0;
    virtual uint32 RemoveSafe(uint32 keyType, const char* key, sizet keyLength, pcIError_base& error) noexcept = 0;
    virtual uint32 IsPresentSafe(uint32 keyType, const char* key, sizet keyLength,
                                 pcIError_base& error) const noexcept = 0;
    virtual pcIUTF8String_base GetSafe(uint32 keyType, const char* key, sizet keyLength,
                                       pcIError_base& error) const noexcept = 0;
    virtual pINameSpacePrefixMap_base CloneSafe(pcIError_base& error) const noexcept = 0;

protected:
    ~INameSpacePrefixMap_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
