// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/ArrayNodeImpl.h"

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCore/source/NodeIteratorImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ArrayNodeImpl";

[[noreturn]] void ThrowBadIndex(const char* message, sizet index, sizet count, uint64 line) {
    spIError_I error = MakeError(kDomainGeneral, kGECIndexOutOfBounds, kSeverityError, kFile, line, message);
    error->AppendParameter(static_cast<uint64>(index));
    error->AppendParameter(static_cast<uint64>(count));
    NotifyAndThrow(error);
}

}  // namespace

ArrayNodeImpl::ArrayNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                             eArrayForm form)
    : NodeImpl(nameSpace, nameSpaceLength, name, nameLength),
      CompositeNodeImpl(nameSpace, nameSpaceLength, name, nameLength),
      fForm(form) {}

eNodeType ArrayNodeImpl::GetNodeType() const { return kNTArray; }

bool ArrayNodeImpl::HasContent() const { return ChildCount() != 0; }

spIArrayNode ArrayNodeImpl::ConvertToArrayNode() { return Share<IArrayNode_v1>(this); }

void ArrayNodeImpl::AppendNode(const spINode& node) { InsertNodeAtIndex(node, ChildCount() + 1); }

sizet ArrayNodeImpl::ChildCount() const noexcept {
    try {
        AutoSharedLock lock(fMutex);
        return fItems.size();
    } catch (...) {
        return 0;  // the lock failure was shown to the notifier
    }
}

spINodeIterator ArrayNodeImpl::Iterator() {
    AutoSharedLock lock(fMutex);
    if (fItems.empty()) return spINodeIterator();
    return CreateArrayNodeIterator(fItems.begin(), fItems.end());
}

eArrayForm ArrayNodeImpl::GetArrayForm() const { return fForm; }

eNodeType ArrayNodeImpl::GetChildNodeType() const {
    AutoSharedLock lock(fMutex);
    return fItems.empty() ? kNTAll : fItems.front()->GetNodeType();
}

spINode ArrayNodeImpl::GetNodeAtIndex(sizet index) {
    AutoSharedLock lock(fMutex);
    if (index - 1 < fItems.size()) return ShareNode(fItems[index - 1]);
    return spINode();
}

void ArrayNodeImpl::InsertNodeAtIndex(const spINode& node, sizet index) {
    {
        AutoSharedLock lock(fMutex);
        if (index == 0 || fItems.size() < index - 1) ThrowBadIndex("Trying to insert a node at an invalid index", index, fItems.size(), __LINE__);
    }
    if (!ValidateNewChild(node)) return;
    AutoSharedLock lock(fMutex, true);
    fItems.insert(fItems.begin() + static_cast<std::ptrdiff_t>(index - 1), ShareNode(node));
    pINode_I child = node->GetInternalNode();
    child->SetIndex(index);
    child->ChangeParent(this);
    for (sizet i = index; i < fItems.size(); ++i) fItems[i]->GetInternalNode()->SetIndex(i + 1);
}

spINode ArrayNodeImpl::ReplaceNodeAtIndex(const spINode& node, sizet index) {
    ValidateNewChild(node);
    if (GetNodeAtIndex(index)) {
        spINode old = RemoveNodeAtIndex(index);
        InsertNodeAtIndex(node, index);
        return old;
    }
    ThrowBadIndex("Trying to replace a node at an invalid index", index, ChildCount(), __LINE__);
}

spINode ArrayNodeImpl::RemoveNodeAtIndex(sizet index) {
    spINode item = GetNodeAtIndex(index);
    if (!item) return spINode();
    AutoSharedLock lock(fMutex, true);
    fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(index - 1));
    item->GetInternalNode()->ChangeParent(nullptr);
    for (sizet i = index - 1; i < fItems.size(); ++i) fItems[i]->GetInternalNode()->SetIndex(i + 1);
    return item;
}

void ArrayNodeImpl::ClearContents() {
    AutoSharedLock lock(fMutex, true);
    for (const spINode& item : fItems) item->GetInternalNode()->ChangeParent(nullptr);
    fItems.clear();
}

spINode ArrayNodeImpl::CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                                     sizet qualifiersCount) const {
    spIArrayNode copy = CreateArrayNode(RawNameSpace(), RawName(), fForm);
    Items items;
    {
        AutoSharedLock lock(fMutex);
        items = fItems;
    }
    for (const spINode& item : items) {
        spINode itemCopy = item->Clone(ignoreEmptyNodes, ignoreNodesWithOnlyQualifiers);
        if (itemCopy) copy->AppendNode(itemCopy);
    }
    if (ignoreEmptyNodes && copy->ChildCount() == 0 && (ignoreNodesWithOnlyQualifiers || qualifiersCount == 0)) {
        return spINode();
    }
    return copy;
}

bool ArrayNodeImpl::ValidateNewChild(const spINode& node) {
    CompositeNodeImpl::ValidateNewChild(node);
    const eNodeType itemKind = GetChildNodeType();
    if (itemKind != kNTAll && node->GetNodeType() != itemKind) {
        spIError_I error = MakeError(kDomainDataModel, 6, kSeverityError, kFile, __LINE__,
                                     "node type is different than what currently array can hold");
        error->AppendParameter(static_cast<uint32>(itemKind));
        error->AppendParameter(static_cast<uint32>(node->GetNodeType()));
        NotifyAndThrow(error);
    }
    return true;
}

void ArrayNodeImpl::AcknowledgeChildChanges() const noexcept {
    try {
        AutoSharedLock lock(fMutex);
        for (const spINode& item : fItems) item->AcknowledgeChanges();
    } catch (...) {
    }
}

spIArrayNode CreateArrayNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name, eArrayForm form) {
    auto* node = new ArrayNodeImpl(nameSpace ? nameSpace->CStr() : nullptr, nameSpace ? nameSpace->Size() : 0,
                                   name ? name->CStr() : nullptr, name ? name->Size() : 0, form);
    return CreateSharedPointer<IArrayNode_v1>(node, kFile, __LINE__);
}

}  // namespace OvexaXMPCore_Int
