// SPDX-License-Identifier: LicenseRef-Velvane
// The root of a DOM tree: a structure without parent that also carries the
// packet's about URI and, while the "alias" feature is on, resolves the
// classic core's registered aliases to their base properties.

#ifndef VV_XMP_METADATA_IMPL_H
#define VV_XMP_METADATA_IMPL_H

#include <atomic>

#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/source/StructureNodeImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"

namespace OvexaXMPCore_Int {

class MetadataImpl : public virtual IMetadata_I, public virtual StructureNodeImpl {
public:
    using StructureNodeImpl::GetNode;
    using StructureNodeImpl::RemoveNode;

    MetadataImpl();

    eNodeType GetParentNodeType() const override;
    spINode GetParent() override;
    /// The root has no name or namespace: these do nothing.
    void SetName(const char* name, sizet nameLength) override;
    spcIUTF8String GetName() const override;
    void SetNameSpace(const char* nameSpace, sizet nameSpaceLength) override;
    spcIUTF8String GetNameSpace() const override;
    spIMetadata ConvertToMetadata() override;

    void InsertNode(const spINode& node) override;
    /// Throws domain 100 code 5 when there is no field to replace.
    spINode ReplaceNode(const spINode& node) override;
    spINode GetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) override;
    spINode RemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) override;

    spcIUTF8String GetAboutURI() const override;
    void SetAboutURI(const char* uri, sizet uriLength) noexcept override;
    void EnableFeature(const char* key, sizet keyLength) const noexcept override;
    void DisableFeature(const char* key, sizet keyLength) const noexcept override;

    void ClearContents() override;
    spINode CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                          sizet qualifiersCount) const override;

protected:
    ~MetadataImpl() noexcept override = default;

private:
    bool IsAlias(const spcIUTF8String& nameSpace, const spcIUTF8String& name, XMP_ExpandedXPath& path) const;
    spINode FindAliasBaseNode(const XMP_ExpandedXPath& path);
    void InsertAliasedNode(const spINode& node, const XMP_ExpandedXPath& path);
    bool AliasMode() const { return fAliasMode.load(); }

    spIUTF8String fAboutURI;
    mutable std::atomic<bool> fAliasMode{false};
};

}  // namespace OvexaXMPCore_Int

#endif
