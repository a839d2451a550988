// SPDX-License-Identifier: LicenseRef-Velvane
// The namespace prefix map: two ordered tables kept inverse to each other.

#ifndef VV_XMP_NAMESPACE_PREFIX_MAP_IMPL_H
#define VV_XMP_NAMESPACE_PREFIX_MAP_IMPL_H

#include <map>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ThreadSafeImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"

namespace OvexaXMPCore_Int {

class NameSpacePrefixMapImpl : public virtual INameSpacePrefixMap_I,
                               public virtual SharedObjectImpl,
                               public MemoryManagedObject,
                               public virtual ThreadSafeImpl {
public:
    NameSpacePrefixMapImpl() = default;

    using INameSpacePrefixMap_I::GetNameSpace;
    using INameSpacePrefixMap_I::GetPrefix;

    bool Insert(const char* prefix, sizet prefixLength, const char* nameSpace, sizet nameSpaceLength) override;
    bool RemovePrefix(const char* prefix, sizet prefixLength) override;
    bool RemoveNameSpace(const char* nameSpace, sizet nameSpaceLength) override;
    bool IsPrefixPresent(const char* prefix, sizet prefixLength) const override;
    bool IsNameSpacePresent(const char* nameSpace, sizet nameSpaceLength) const override;
    spcIUTF8String GetNameSpace(const char* prefix, sizet prefixLength) const override;
    spcIUTF8String GetPrefix(const char* nameSpace, sizet nameSpaceLength) const override;
    sizet Size() const noexcept override;
    void Clear() noexcept override;
    spINameSpacePrefixMap Clone() const override;

    spcIUTF8String GetNameSpace(const spcIUTF8String& prefix) const override;
    spcIUTF8String GetPrefix(const spcIUTF8String& nameSpace) const override;
    void Merge(const spcINameSpacePrefixMap& otherMap) override;

protected:
    ~NameSpacePrefixMapImpl() noexcept override = default;

private:
    typedef std::map<spcIUTF8String, spcIUTF8String, UTF8StringLess,
                     TAllocator<std::pair<const spcIUTF8String, spcIUTF8String>>>
        StringTable;

    bool Remove(StringTable& keyed, StringTable& inverse, const spcIUTF8String& key);
    static spcIUTF8String Find(const StringTable& table, const spcIUTF8String& key);

    StringTable fNameSpacePrefixMap;  // namespace URI -> prefix
    StringTable fPrefixNameSpaceMap;  // prefix -> namespace URI
};

/// True when the `length` bytes at `text` form an XML name without colon
/// (decoded as UTF-8; malformed UTF-8 is not a name).
bool IsValidNCName(const char* text, sizet length) noexcept;

}  // namespace OvexaXMPCore_Int

#endif
