// SPDX-License-Identifier: LicenseRef-Velvane
// Minimal node, path and iterator objects built the way the DOM's own
// implementations are (interface classes plus the common layer's shared
// object and lock bases), to drive the interface layer on its own. Every
// plain operation first runs Hit(), so a test can make it fail with a
// public error or with a foreign exception.

#ifndef VV_XMP_DOM_STUB_NODES_H
#define VV_XMP_DOM_STUB_NODES_H

#include <new>
#include <string>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ThreadSafeImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"

namespace vv_dom_test {

using namespace OvexaXMPCore;
using namespace OvexaXMPCore_Int;

enum class Failure { kNone, kPublicError, kBadAlloc };

/// What the last plain operation was given.
struct CallRecord {
    bool flagA = false;
    bool flagB = false;
    sizet index = 0;
    std::string text;
    bool nodeGiven = false;
    bool pathGiven = false;
    uint64 nodeHeldDuringCall = 0;
};

class StubBase {
public:
    mutable Failure fFailure = Failure::kNone;
    mutable CallRecord fCall;
    mutable spIError_I fThrown;  // the public error last thrown

    void Hit() const {
        if (fFailure == Failure::kBadAlloc) throw std::bad_alloc();
        if (fFailure == Failure::kPublicError) {
            fThrown = MakeError(kDomainDataModel, 5, kSeverityError, "stub", 1, "stub failure");
            throw spcIError(fThrown);
        }
    }
    template <typename P>
    void Record(const std::shared_ptr<P>& node) const {
        fCall.nodeGiven = static_cast<bool>(node);
        if (node) {
            auto* impl = dynamic_cast<const SharedObjectImpl*>(node.get());
            fCall.nodeHeldDuringCall = impl ? impl->GetRefCount() : 0;
        }
    }
};

class StubPath : public virtual IPath_I, public virtual SharedObjectImpl, public MemoryManagedObject, public StubBase {
public:
    spcINameSpacePrefixMap SetNameSpacePrefixMap(const spcINameSpacePrefixMap&) override { Hit(); return {}; }
    spIUTF8String Serialize(const spcINameSpacePrefixMap&) const override { Hit(); return CreateUTF8String("/a", kNPos); }
    void AppendPathSegment(const spcIPathSegment&) override { Hit(); }
    spcIPathSegment RemovePathSegment(sizet) override { Hit(); return {}; }
    spcIPathSegment GetPathSegment(sizet) const override { Hit(); return {}; }
    sizet Size() const noexcept override { return 0; }
    void Clear() noexcept override {}
    spIPath Clone(sizet, sizet) const override { Hit(); return {}; }
};

class StubNode : public virtual INode_I,
                 public virtual SharedObjectImpl,
                 public virtual ThreadSafeImpl,
                 public MemoryManagedObject,
                 public StubBase {
public:
    using INode_I::GetQualifier;
    using INode_I::RemoveQualifier;

    eNodeType fKind = kNTSimple;
    spINode fParent;
    bool fFlag = false;

    eNodeType GetNodeType() const override { Hit(); return fKind; }
    eNodeType GetParentNodeType() const override { Hit(); return fParent ? fParent->GetNodeType() : kNTNone; }
    spINode GetParent() override { Hit(); return fParent; }
    void SetName(const char* name, sizet length) override { Hit(); fCall.text.assign(name, length); }
    spcIUTF8String GetName() const override { Hit(); return CreateUTF8String("name", kNPos); }
    void SetNameSpace(const char* ns, sizet length) override { Hit(); fCall.text.assign(ns, length); }
    spcIUTF8String GetNameSpace() const override { Hit(); return CreateUTF8String("ns:", kNPos); }
    spIPath GetPath() const override { Hit(); return {}; }
    sizet QualifiersCount() const noexcept override { return 0; }
    spINodeIterator QualifiersIterator() override { Hit(); return {}; }
    eNodeType GetQualifierNodeType(const char*, sizet, const char* name, sizet nameLength) const override {
        Hit();
        fCall.text.assign(name, nameLength);
        return kNTArray;
    }
    spINode GetQualifier(const char*, sizet, const char*, sizet) override { Hit(); return {}; }
    void InsertQualifier(const spINode& node) override { Hit(); Record(node); }
    spINode ReplaceQualifier(const spINode& node) override { Hit(); Record(node); return node; }
    spINode RemoveQualifier(const char*, sizet, const char*, sizet) override { Hit(); return {}; }
    bool IsArrayItem() const override { Hit(); return fFlag; }
    bool IsQualifierNode() const override { Hit(); return fFlag; }
    sizet GetIndex() const override { Hit(); return 7; }
    bool HasQualifiers() const override { Hit(); return fFlag; }
    bool HasContent() const override { Hit(); return fFlag; }
    bool IsEmpty() const override { Hit(); return fFlag; }
    bool HasChanged() const override { Hit(); return fFlag; }
    void AcknowledgeChanges() const noexcept override {}
    void Clear(bool contents, bool qualifiers) override {
        Hit();
        fCall.flagA = contents;
        fCall.flagB = qualifiers;
    }
    spISimpleNode ConvertToSimpleNode() override { Hit(); return {}; }
    spIStructureNode ConvertToStructureNode() override { Hit(); return {}; }
    spIArrayNode ConvertToArrayNode() override { Hit(); return {}; }
    spIMetadata ConvertToMetadata() override { Hit(); return {}; }
    spINode Clone(bool a, bool b) const override {
        Hit();
        fCall.flagA = a;
        fCall.flagB = b;
        return {};
    }

    void ChangeParent(pINode_I) override {}
    spINode GetQualifier(const spcIUTF8String&, const spcIUTF8String&) override { return {}; }
    spINode RemoveQualifier(const spcIUTF8String&, const spcIUTF8String&) override { return {}; }
    pINode_I GetRawParentPointer() override { return nullptr; }
    void SetIndex(sizet) override {}
    void SetIsQualifierNode(bool) override {}
    void RegisterChange() override {}
    bool UpdateChildQualifiedName(const spcIUTF8String&, const spcIUTF8String&, const spcIUTF8String&,
                                  const spcIUTF8String&) override {
        return true;
    }
    void UnRegisterChange() override {}
    void SetQualifiers(const spIStructureNode&) override {}
};

class StubSimpleNode : public virtual ISimpleNode_I, public virtual StubNode {
public:
    spcIUTF8String GetValue() const override { Hit(); return CreateUTF8String("value", kNPos); }
    void SetValue(const char* value, sizet length) override { Hit(); fCall.text.assign(value, length); }
    bool IsURIType() const override { Hit(); return fFlag; }
    void SetURIType(bool isURI) override { Hit(); fCall.flagA = isURI; }
};

class StubCompositeNode : public virtual ICompositeNode_I, public virtual StubNode {
public:
    eNodeType GetNodeTypeAtPath(const spcIPath& path) const override {
        Hit();
        fCall.pathGiven = static_cast<bool>(path);
        return kNTStructure;
    }
    spINode GetNodeAtPath(const spcIPath& path) override {
        Hit();
        fCall.pathGiven = static_cast<bool>(path);
        return {};
    }
    void AppendNode(const spINode& node) override { Hit(); Record(node); }
    void InsertNodeAtPath(const spINode& node, const spcIPath& path) override {
        Hit();
        Record(node);
        fCall.pathGiven = static_cast<bool>(path);
    }
    spINode ReplaceNodeAtPath(const spINode& node, const spcIPath&) override { Hit(); Record(node); return {}; }
    spINode RemoveNodeAtPath(const spcIPath&) override { Hit(); return {}; }
    spINodeIterator Iterator() override { Hit(); return {}; }
    sizet ChildCount() const noexcept override { return 0; }
};

class StubArrayNode : public virtual IArrayNode_I, public virtual StubCompositeNode {
public:
    StubArrayNode() { fKind = kNTArray; }
    eArrayForm GetArrayForm() const override { Hit(); return kAFAlternative; }
    eNodeType GetChildNodeType() const override { Hit(); return kNTAll; }
    spINode GetNodeAtIndex(sizet index) override {
        Hit();
        fCall.index = index;
        return fChild;
    }
    void InsertNodeAtIndex(const spINode& node, sizet index) override {
        Hit();
        Record(node);
        fCall.index = index;
    }
    spINode ReplaceNodeAtIndex(const spINode& node, sizet) override { Hit(); Record(node); return {}; }
    spINode RemoveNodeAtIndex(sizet) override { Hit(); return {}; }
    spINode fChild;
};

class StubStructureNode : public virtual IStructureNode_I, public virtual StubCompositeNode {
public:
    using IStructureNode_I::GetNode;
    using IStructureNode_I::RemoveNode;
    StubStructureNode() { fKind = kNTStructure; }
    eNodeType GetChildNodeType(const char*, sizet, const char*, sizet) const override { Hit(); return kNTSimple; }
    spINode GetNode(const char*, sizet, const char*, sizet) override { Hit(); return {}; }
    void InsertNode(const spINode& node) override { Hit(); Record(node); }
    spINode ReplaceNode(const spINode& node) override { Hit(); Record(node); return {}; }
    spINode RemoveNode(const char*, sizet, const char*, sizet) override { Hit(); return {}; }
    spINode GetNode(const spcIUTF8String&, const spcIUTF8String&) override { return {}; }
    spINode RemoveNode(const spcIUTF8String&, const spcIUTF8String&) override { return {}; }
};

class StubMetadata : public virtual IMetadata_I, public virtual StubStructureNode {
public:
    spcIUTF8String GetAboutURI() const override { Hit(); return CreateUTF8String("about", kNPos); }
    void SetAboutURI(const char*, sizet) noexcept override {}
    void EnableFeature(const char*, sizet) const noexcept override {}
    void DisableFeature(const char*, sizet) const noexcept override {}
};

class StubIterator : public virtual INodeIterator_I,
                     public virtual SharedObjectImpl,
                     public MemoryManagedObject,
                     public StubBase {
public:
    eNodeType GetNodeType() const override { Hit(); return fNode ? kNTSimple : kNTNone; }
    spINode GetNode() override { Hit(); return fNode; }
    spINodeIterator Next() override { Hit(); return {}; }
    spINode fNode;
};

template <typename T>
std::shared_ptr<T> Make() {
    return CreateSharedPointer(new T(), "stub", 1);
}

}  // namespace vv_dom_test

#endif
