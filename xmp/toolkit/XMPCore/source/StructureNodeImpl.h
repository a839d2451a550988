// SPDX-License-Identifier: LicenseRef-Velvane
// A structure: fields keyed by (namespace, name), iterated in byte order of
// the namespace first and the name second, whatever the insertion order.

#ifndef VV_XMP_STRUCTURE_NODE_IMPL_H
#define VV_XMP_STRUCTURE_NODE_IMPL_H

#include <map>
#include <utility>

#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/CompositeNodeImpl.h"

namespace OvexaXMPCore_Int {

class StructureNodeImpl : public virtual IStructureNode_I, public virtual CompositeNodeImpl {
public:
    using IStructureNode_I::GetNode;
    using IStructureNode_I::RemoveNode;

    /// Namespace, then name.
    using QualifiedName = std::pair<spcIUTF8String, spcIUTF8String>;
    struct QualifiedNameLess {
        bool operator()(const QualifiedName& a, const QualifiedName& b) const;
    };
    using Fields = std::map<QualifiedName, spINode, QualifiedNameLess,
                            TAllocator<std::pair<const QualifiedName, spINode>>>;

    StructureNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength);

    eNodeType GetNodeType() const override;
    bool HasContent() const override;
    spIStructureNode ConvertToStructureNode() override;

    void AppendNode(const spINode& node) override;
    spINodeIterator Iterator() override;
    sizet ChildCount() const noexcept override;

    eNodeType GetChildNodeType(const char* nameSpace, sizet nameSpaceLength, const char* name,
                               sizet nameLength) const override;
    spINode GetNode(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) override;
    /// Throws domain 100 code 4 when a field of that qualified name exists.
    void InsertNode(const spINode& node) override;
    /// Throws domain 100 code 5 when no field of that qualified name exists.
    spINode ReplaceNode(const spINode& node) override;
    spINode RemoveNode(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) override;
    spINode GetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) override;
    spINode RemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) override;

    bool UpdateChildQualifiedName(const spcIUTF8String& oldNameSpace, const spcIUTF8String& oldName,
                                  const spcIUTF8String& newNameSpace, const spcIUTF8String& newName) override;
    void ClearContents() override;
    spINode CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                          sizet qualifiersCount) const override;
    void AcknowledgeChildChanges() const noexcept override;

protected:
    ~StructureNodeImpl() noexcept override = default;

    /// Structure forms without the alias handling of the metadata root.
    void PlainInsertNode(const spINode& node);
    spINode PlainGetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name);
    spINode PlainRemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name);
    /// Copies of the fields in key order, taken under the shared lock.
    std::vector<spINode> FieldsSnapshot() const;

private:
    Fields fFields;
};

/// Internal maker from shared strings.
spIStructureNode CreateStructureNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name);

}  // namespace OvexaXMPCore_Int

#endif
