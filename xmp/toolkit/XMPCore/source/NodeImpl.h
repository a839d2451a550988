// SPDX-License-Identifier: LicenseRef-Velvane
// What every concrete DOM node shares: its qualified name, the link to its
// parent, its qualifiers, change tracking and the parent pinning that keeps
// a tree alive while any node of it is held from outside.

#ifndef VV_XMP_NODE_IMPL_H
#define VV_XMP_NODE_IMPL_H

#include <atomic>
#include <mutex>
#include <string_view>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ThreadSafeImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"

namespace OvexaXMPCore_Int {

class NodeImpl : public virtual INode_I,
                 public virtual SharedObjectImpl,
                 public MemoryManagedObject,
                 public virtual ThreadSafeImpl {
public:
    using INode_I::GetQualifier;
    using INode_I::RemoveQualifier;

    /// Validates the namespace then the name. Throws domain 1 code 1 for an
    /// empty or null text, domain 100 code 102 for a name that is not an
    /// XML NCName (or "[]").
    NodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength);

    void Acquire() const noexcept override;
    void Release() const noexcept override;
    void AcquireInternal() const noexcept override;

    eNodeType GetParentNodeType() const override;
    spINode GetParent() override;
    void SetName(const char* name, sizet nameLength) override;
    spcIUTF8String GetName() const override;
    void SetNameSpace(const char* nameSpace, sizet nameSpaceLength) override;
    spcIUTF8String GetNameSpace() const override;
    /// Throws the toolkit's "not implemented" error until paths exist.
    spIPath GetPath() const override;
    sizet QualifiersCount() const noexcept override;
    spINodeIterator QualifiersIterator() override;
    eNodeType GetQualifierNodeType(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                   sizet nameLength) const override;
    spINode GetQualifier(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) override;
    void InsertQualifier(const spINode& node) override;
    spINode ReplaceQualifier(const spINode& node) override;
    spINode RemoveQualifier(const char* nameSpace, sizet nameSpaceLength, const char* name,
                            sizet nameLength) override;
    bool IsArrayItem() const override;
    bool IsQualifierNode() const override;
    sizet GetIndex() const override;
    bool HasQualifiers() const override;
    bool IsEmpty() const override;
    bool HasChanged() const override;
    void AcknowledgeChanges() const noexcept override;
    void Clear(bool contents = true, bool qualifiers = true) override;
    spISimpleNode ConvertToSimpleNode() override;
    spIStructureNode ConvertToStructureNode() override;
    spIArrayNode ConvertToArrayNode() override;
    spIMetadata ConvertToMetadata() override;
    spINode Clone(bool ignoreEmptyNodes = false, bool ignoreNodesWithOnlyQualifiers = false) const override;

    void ChangeParent(pINode_I parent) override;
    spINode GetQualifier(const spcIUTF8String& nameSpace, const spcIUTF8String& name) override;
    spINode RemoveQualifier(const spcIUTF8String& nameSpace, const spcIUTF8String& name) override;
    pINode_I GetRawParentPointer() override;
    void SetIndex(sizet index) override;
    void SetIsQualifierNode(bool isQualifierNode) override;
    void RegisterChange() override;
    bool UpdateChildQualifiedName(const spcIUTF8String& oldNameSpace, const spcIUTF8String& oldName,
                                  const spcIUTF8String& newNameSpace, const spcIUTF8String& newName) override;
    void UnRegisterChange() override;
    void SetQualifiers(const spIStructureNode& qualifiers) override;

    /// Empties the node's own content (value, items or fields).
    virtual void ClearContents() = 0;
    /// A new node of the same class and content without qualifiers, or
    /// empty when the cloning options drop it.
    virtual spINode CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                                  sizet qualifiersCount) const = 0;
    virtual void AcknowledgeChildChanges() const noexcept = 0;

    // Name rules shared with the factories.
    static void ValidateNameSpace(const char* nameSpace, sizet nameSpaceLength);
    static void ValidateName(const char* name, sizet nameLength);

protected:
    ~NodeImpl() noexcept override;

    /// A new library handle to `self` (takes a reference).
    template <typename T>
    static std::shared_ptr<T> Share(const T* self) {
        return CreateSharedPointer<T>(const_cast<T*>(self), "xmp/toolkit/XMPCore/source/NodeImpl", __LINE__);
    }

    /// Own strings, ignoring the array-item rule of GetName/GetNameSpace.
    spcIUTF8String RawName() const;
    spcIUTF8String RawNameSpace() const;

    spcIUTF8String fNameSpace;
    spcIUTF8String fName;
    sizet fIndex = 0;
    pINode_I fParent = nullptr;
    mutable spINode fStrongParent;
    // Guards fStrongParent and the writes of fParent. Taking a handle to a
    // node pins its parent from inside whatever lock the caller holds (often
    // the parent's own, shared), so pinning must not use the node locks.
    mutable std::mutex fPinMutex;
    spIStructureNode fQualifiers;
    mutable std::atomic<uint64> fChangeCount{0};
    bool fIsQualifierNode = false;

private:
    spIStructureNode EnsureQualifiers();
    spIStructureNode QualifiersHandle() const;
    void UpdateParentSharedPointer() const;
};

/// Byte-wise order of two strings (an empty handle counts as empty text):
/// negative, 0 or positive.
int CompareStrings(const spcIUTF8String& a, const spcIUTF8String& b) noexcept;

/// Wraps a node held by a child list or handed in by a caller into a new
/// library handle of its own (one more reference on the node).
spINode ShareNode(const spINode& node);

}  // namespace OvexaXMPCore_Int

#endif
