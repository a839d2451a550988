// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a namespace prefix map, the makers of maps and the
// process-wide default map that mirrors every registered namespace.

#ifndef VV_XMP_INAMESPACE_PREFIX_MAP_I_H
#define VV_XMP_INAMESPACE_PREFIX_MAP_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IThreadSafe_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap.h"

namespace OvexaXMPCore_Int {

class INameSpacePrefixMap_I : public virtual INameSpacePrefixMap_v1,
                              public virtual OvexaXMPCommon_Int::ISharedObject_I,
                              public virtual OvexaXMPCommon_Int::IThreadSafe_I {
public:
    using INameSpacePrefixMap_v1::GetNameSpace;
    using INameSpacePrefixMap_v1::GetPrefix;

    /// Answers kINameSpacePrefixMapID only.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    /// String-object forms of the lookups. An empty prefix handle or an
    /// empty prefix is an argument error; for the namespace only an empty
    /// handle is.
    virtual spcIUTF8String GetNameSpace(const spcIUTF8String& prefix) const = 0;
    virtual spcIUTF8String GetPrefix(const spcIUTF8String& nameSpace) const = 0;
    /// Inserts every pair of `otherMap` (in prefix order) with Insert's
    /// checks and replacement rules; an empty handle changes nothing.
    /// Locks only this map; the caller keeps `otherMap` unchanged meanwhile.
    virtual void Merge(const spcINameSpacePrefixMap& otherMap) = 0;

    pINameSpacePrefixMap_base GetUnderlyingNameSpacePrefixMap() noexcept override;
    pINameSpacePrefixMap_I GetInternalNameSpacePrefixMap() noexcept override;

    uint32 InsertSafe(const char* prefix, sizet prefixLength, const char* nameSpace, sizet nameSpaceLength,
                      pcIError_base& error) noexcept override;
    uint32 RemoveSafe(uint32 keyType, const char* key, sizet keyLength, pcIError_base& error) noexcept override;
    uint32 IsPresentSafe(uint32 keyType, const char* key, sizet keyLength, pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetSafe(uint32 keyType, const char* key, sizet keyLength,
                               pcIError_base& error) const noexcept override;
    pINameSpacePrefixMap_base CloneSafe(pcIError_base& error) const noexcept override;

    /// Wrap a map pointer handed in across the boundary (Acquire now,
    /// Release when dropped); null gives an empty handle.
    static spINameSpacePrefixMap MakeShared(pINameSpacePrefixMap_base map);
    static spcINameSpacePrefixMap MakeShared(pcINameSpacePrefixMap_base map);

protected:
    ~INameSpacePrefixMap_I() noexcept override = default;
};

/// A new, empty map that is not thread-safe. Throws std::bad_alloc.
spINameSpacePrefixMap CreateNameSpacePrefixMap();

/// The process-wide default map, made (thread-safe) on first use. The
/// holder is not locked: it is set up before other threads use the toolkit.
spINameSpacePrefixMap GetDefaultNameSpacePrefixMap();

/// Makes the default map when it does not exist yet (toolkit start-up,
/// before any namespace is registered).
void CreateDefaultNameSpacePrefixMap();

/// Drops the process's reference to the default map (toolkit shut-down);
/// the map dies with its last holder. Never throws.
void DestroyDefaultNameSpacePrefixMap() noexcept;

/// Insert on the default map; called for every namespace the toolkit
/// registers, while its registry lock is held.
bool InsertInDefaultNameSpacePrefixMap(const char* prefix, sizet prefixLength, const char* nameSpace,
                                       sizet nameSpaceLength);

}  // namespace OvexaXMPCore_Int

#endif
