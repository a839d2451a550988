// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/StructureNodeImpl.h"

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/source/NodeIteratorImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/StructureNodeImpl";

int32 CompareText(const spcIUTF8String& a, const spcIUTF8String& b) { return CompareStrings(a, b); }

bool IsEmptyString(const spcIUTF8String& s) { return !s || s->Empty(); }

}  // namespace

bool StructureNodeImpl::QualifiedNameLess::operator()(const QualifiedName& a, const QualifiedName& b) const {
    const int32 byNameSpace = CompareText(a.first, b.first);
    if (byNameSpace != 0) return byNameSpace < 0;
    return CompareText(a.second, b.second) < 0;
}

StructureNodeImpl::StructureNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                     sizet nameLength)
    : NodeImpl(nameSpace, nameSpaceLength, name, nameLength),
      CompositeNodeImpl(nameSpace, nameSpaceLength, name, nameLength) {}

eNodeType StructureNodeImpl::GetNodeType() const { return kNTStructure; }

bool StructureNodeImpl::HasContent() const { return ChildCount() != 0; }

spIStructureNode StructureNodeImpl::ConvertToStructureNode() { return Share<IStructureNode_v1>(this); }

void StructureNodeImpl::AppendNode(const spINode& node) { InsertNode(node); }

sizet StructureNodeImpl::ChildCount() const noexcept {
    try {
        AutoSharedLock lock(fMutex);
        return fFields.size();
    } catch (...) {
        return 0;  // the lock failure was shown to the notifier
    }
}

spINodeIterator StructureNodeImpl::Iterator() {
    AutoSharedLock lock(fMutex);
    if (fFields.empty()) return spINodeIterator();
    return CreateStructureNodeIterator(fFields.begin(), fFields.end());
}

eNodeType StructureNodeImpl::GetChildNodeType(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                              sizet nameLength) const {
    spINode node = const_cast<StructureNodeImpl*>(this)->GetNode(nameSpace, nameSpaceLength, name, nameLength);
    return node ? node->GetNodeType() : kNTNone;
}

spINode StructureNodeImpl::GetNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                   sizet nameLength) {
    return GetNode(CreateUTF8String(nameSpace, nameSpaceLength), CreateUTF8String(name, nameLength));
}

spINode StructureNodeImpl::RemoveNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                      sizet nameLength) {
    return RemoveNode(CreateUTF8String(nameSpace, nameSpaceLength), CreateUTF8String(name, nameLength));
}

spINode StructureNodeImpl::GetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    return PlainGetNode(nameSpace, name);
}

spINode StructureNodeImpl::RemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    return PlainRemoveNode(nameSpace, name);
}

void StructureNodeImpl::InsertNode(const spINode& node) { PlainInsertNode(node); }

spINode StructureNodeImpl::PlainGetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    if (IsEmptyString(nameSpace) || IsEmptyString(name)) return spINode();
    AutoSharedLock lock(fMutex);
    auto found = fFields.find(QualifiedName(nameSpace, name));
    return found == fFields.end() ? spINode() : ShareNode(found->second);
}

void StructureNodeImpl::PlainInsertNode(const spINode& node) {
    if (!ValidateNewChild(node)) return;
    QualifiedName key(node->GetNameSpace(), node->GetName());
    AutoSharedLock lock(fMutex, true);
    if (fFields.count(key) != 0) {
        spIError_I error = MakeError(kDomainDataModel, 4, kSeverityError, kFile, __LINE__,
                                     "a node already exists with the same qualified name");
        AppendStringParameter(error, key.first);
        AppendStringParameter(error, key.second);
        NotifyAndThrow(error);
    }
    fFields.emplace(key, ShareNode(node));
    node->GetInternalNode()->ChangeParent(this);
}

spINode StructureNodeImpl::ReplaceNode(const spINode& node) {
    if (ValidateNewChild(node)) {
        spcIUTF8String nameSpace = node->GetNameSpace();
        spcIUTF8String name = node->GetName();
        if (GetNode(nameSpace, name)) {
            spINode old = RemoveNode(nameSpace, name);
            InsertNode(node);
            return old;
        }
    }
    spIError_I error = MakeError(kDomainDataModel, 5, kSeverityError, kFile, __LINE__,
                                 "no such node exists with the specified qualified name");
    AppendStringParameter(error, node->GetNameSpace());
    AppendStringParameter(error, node->GetName());
    NotifyAndThrow(error);
}

spINode StructureNodeImpl::PlainRemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    if (IsEmptyString(nameSpace) || IsEmptyString(name)) return spINode();
    spINode field;
    AutoSharedLock lock(fMutex, true);
    auto found = fFields.find(QualifiedName(nameSpace, name));
    if (found == fFields.end()) return spINode();
    field = ShareNode(found->second);
    fFields.erase(found);
    field->GetInternalNode()->ChangeParent(nullptr);
    return field;
}

bool StructureNodeImpl::UpdateChildQualifiedName(const spcIUTF8String& oldNameSpace, const spcIUTF8String& oldName,
                                                 const spcIUTF8String& newNameSpace,
                                                 const spcIUTF8String& newName) {
    AutoSharedLock lock(fMutex, true);
    QualifiedName newKey(newNameSpace, newName);
    if (fFields.count(newKey) != 0) return false;
    auto found = fFields.find(QualifiedName(oldNameSpace, oldName));
    if (found == fFields.end()) return true;
    spINode child = std::move(found->second);
    fFields.erase(found);
    fFields.emplace(std::move(newKey), std::move(child));
    return true;
}

void StructureNodeImpl::ClearContents() {
    AutoSharedLock lock(fMutex, true);
    for (auto& field : fFields) field.second->GetInternalNode()->ChangeParent(nullptr);
    fFields.clear();
}

std::vector<spINode> StructureNodeImpl::FieldsSnapshot() const {
    AutoSharedLock lock(fMutex);
    std::vector<spINode> fields;
    fields.reserve(fFields.size());
    for (const auto& field : fFields) fields.push_back(field.second);
    return fields;
}

spINode StructureNodeImpl::CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                                         sizet qualifiersCount) const {
    spIStructureNode copy = CreateStructureNode(RawNameSpace(), RawName());
    for (const spINode& field : FieldsSnapshot()) {
        spINode fieldCopy = field->Clone(ignoreEmptyNodes, ignoreNodesWithOnlyQualifiers);
        if (fieldCopy) copy->AppendNode(fieldCopy);
    }
    if (ignoreEmptyNodes && copy->ChildCount() == 0 && (ignoreNodesWithOnlyQualifiers || qualifiersCount == 0)) {
        return spINode();
    }
    return copy;
}

void StructureNodeImpl::AcknowledgeChildChanges() const noexcept {
    try {
        for (const spINode& field : FieldsSnapshot()) field->AcknowledgeChanges();
    } catch (...) {
    }
}

spIStructureNode CreateStructureNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    auto* node = new StructureNodeImpl(nameSpace ? nameSpace->CStr() : nullptr, nameSpace ? nameSpace->Size() : 0,
                                       name ? name->CStr() : nullptr, name ? name->Size() : 0);
    return CreateSharedPointer<IStructureNode_v1>(node, kFile, __LINE__);
}

}  // namespace OvexaXMPCore_Int
