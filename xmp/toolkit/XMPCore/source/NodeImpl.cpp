// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/NodeImpl.h"

#include <cstring>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"
#include "xmp/toolkit/XMPCore/source/PathImpl.h"
#include "xmp/toolkit/XMPCore/source/PathSegmentImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/NodeImpl";

// The qualifier container is a private structure: clients never see these.
constexpr const char* kQualifiersNameSpace = "http://qualifiers";
constexpr const char* kQualifiersName = "_qualifiers_";

// Appends (pointer, length, text-when-not-null), the parameters of the
// empty-text errors.
[[noreturn]] void ThrowEmptyText(const char* message, const char* text, sizet length, uint64 line) {
    spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, line, message);
    error->AppendParameter(static_cast<const void*>(text));
    error->AppendParameter(static_cast<uint64>(length));
    if (text != nullptr) error->AppendParameter(text, length == kNPos ? std::strlen(text) : length);
    NotifyAndThrow(error);
}

bool IsEmptyText(const char* text, sizet length) {
    return text == nullptr || length == 0 || (length == kNPos && text[0] == '\0');
}

// One code point from UTF-8; false for a malformed or truncated sequence.
bool DecodeUTF8(const unsigned char* p, sizet left, uint32& cp, sizet& used) {
    const unsigned char lead = p[0];
    sizet extra;
    if (lead < 0x80) {
        cp = lead;
        used = 1;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1F;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07;
        extra = 3;
    } else {
        return false;
    }
    if (extra >= left) return false;
    for (sizet i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    used = extra + 1;
    return true;
}

bool InRange(uint32 cp, uint32 lo, uint32 hi) { return cp >= lo && cp <= hi; }

bool IsNameStartChar(uint32 cp) {
    return InRange(cp, 'a', 'z') || InRange(cp, 'A', 'Z') || cp == '_' || InRange(cp, 0xC0, 0xD6) ||
           InRange(cp, 0xD8, 0xF6) || InRange(cp, 0xF8, 0x2FF) || InRange(cp, 0x370, 0x37D) ||
           InRange(cp, 0x37F, 0x1FFF) || InRange(cp, 0x200C, 0x200D) || InRange(cp, 0x2070, 0x218F) ||
           InRange(cp, 0x2C00, 0x2FEF) || InRange(cp, 0x3001, 0xD7FF) || InRange(cp, 0xF900, 0xFDCF) ||
           InRange(cp, 0xFDF0, 0xFFFD) || InRange(cp, 0x10000, 0xEFFFF);
}

bool IsNameChar(uint32 cp) {
    return IsNameStartChar(cp) || InRange(cp, '0', '9') || cp == '-' || cp == '.' || cp == 0xB7 ||
           InRange(cp, 0x300, 0x36F) || InRange(cp, 0x203F, 0x2040);
}

bool IsNCName(const char* text, sizet length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    sizet pos = 0;
    bool first = true;
    while (pos < length) {
        uint32 cp = 0;
        sizet used = 0;
        if (!DecodeUTF8(p + pos, length - pos, cp, used)) return false;
        if (first ? !IsNameStartChar(cp) : !IsNameChar(cp)) return false;
        first = false;
        pos += used;
    }
    return true;
}

}  // namespace

void NodeImpl::ValidateNameSpace(const char* nameSpace, sizet nameSpaceLength) {
    if (IsEmptyText(nameSpace, nameSpaceLength)) {
        ThrowEmptyText("nameSpace can't be null or empty", nameSpace, nameSpaceLength, __LINE__);
    }
}

void NodeImpl::ValidateName(const char* name, sizet nameLength) {
    if (IsEmptyText(name, nameLength)) ThrowEmptyText("name can't be null or empty", name, nameLength, __LINE__);
    if (nameLength == kNPos) nameLength = std::strlen(name);
    if (nameLength == 2 && name[0] == '[' && name[1] == ']') return;
    if (!IsNCName(name, nameLength)) {
        spIError_I error =
            MakeError(kDomainDataModel, 102, kSeverityError, kFile, __LINE__, "name is not a valid XML Name");
        error->AppendParameter(name, nameLength);
        NotifyAndThrow(error);
    }
}

NodeImpl::NodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) {
    ValidateNameSpace(nameSpace, nameSpaceLength);
    ValidateName(name, nameLength);
    fNameSpace = CreateUTF8String(nameSpace, nameSpaceLength);
    fName = CreateUTF8String(name, nameLength);
}

NodeImpl::~NodeImpl() noexcept = default;

// ---------------------------------------------------------------------------
// Reference counting and parent pinning

void NodeImpl::UpdateParentSharedPointer() const {
    if (!fStrongParent && fParent != nullptr && GetRefCount() >= 2) {
        fStrongParent = CreateSharedPointer<INode_v1>(fParent, kFile, __LINE__);
    }
}

void NodeImpl::Acquire() const noexcept {
    SharedObjectImpl::Acquire();
    std::lock_guard<std::mutex> pin(fPinMutex);
    UpdateParentSharedPointer();
}

void NodeImpl::AcquireInternal() const noexcept {
    SharedObjectImpl::AcquireInternal();
    std::lock_guard<std::mutex> pin(fPinMutex);
    UpdateParentSharedPointer();
}

void NodeImpl::Release() const noexcept {
    // The parent handle goes only after our lock is given back: dropping it
    // may destroy the parent, which releases this node in turn.
    spINode parent;
    {
        std::lock_guard<std::mutex> pin(fPinMutex);
        if (fStrongParent && GetRefCount() <= 2) parent.swap(fStrongParent);
    }
    parent.reset();
    SharedObjectImpl::Release();
}

// ---------------------------------------------------------------------------
// Names and parent

spcIUTF8String NodeImpl::RawName() const {
    AutoSharedLock lock(fMutex);
    return fName;
}

spcIUTF8String NodeImpl::RawNameSpace() const {
    AutoSharedLock lock(fMutex);
    return fNameSpace;
}

eNodeType NodeImpl::GetParentNodeType() const {
    pINode_I parent;
    {
        AutoSharedLock lock(fMutex);
        parent = fParent;
    }
    return parent ? parent->GetNodeType() : kNTNone;
}

spINode NodeImpl::GetParent() {
    pINode_I parent;
    bool isQualifier;
    {
        AutoSharedLock lock(fMutex);
        parent = fParent;
        isQualifier = fIsQualifierNode;
    }
    if (parent == nullptr) return spINode();
    if (isQualifier) {
        pINode_I owner = parent->GetRawParentPointer();
        return owner ? CreateSharedPointer<INode_v1>(owner, kFile, __LINE__) : spINode();
    }
    return CreateSharedPointer<INode_v1>(parent, kFile, __LINE__);
}

void NodeImpl::SetName(const char* name, sizet nameLength) {
    ValidateName(name, nameLength);
    spcIUTF8String newName = CreateUTF8String(name, nameLength);
    spcIUTF8String oldName = RawName();
    spcIUTF8String nameSpace = RawNameSpace();
    if (CompareStrings(newName, oldName) == 0) return;
    pINode_I parent = GetRawParentPointer();
    if (parent != nullptr && !parent->UpdateChildQualifiedName(nameSpace, oldName, nameSpace, newName)) {
        spIError_I error = MakeError(kDomainDataModel, 4, kSeverityError, kFile, __LINE__,
                                     "One of the sibling have same name and nameSpace combination");
        AppendStringParameter(error, nameSpace);
        AppendStringParameter(error, oldName);
        AppendStringParameter(error, nameSpace);
        AppendStringParameter(error, newName);
        NotifyAndThrow(error);
    }
    {
        AutoSharedLock lock(fMutex, true);
        fName = newName;
    }
    RegisterChange();
}

void NodeImpl::SetNameSpace(const char* nameSpace, sizet nameSpaceLength) {
    ValidateNameSpace(nameSpace, nameSpaceLength);
    spcIUTF8String newNameSpace = CreateUTF8String(nameSpace, nameSpaceLength);
    spcIUTF8String oldNameSpace = RawNameSpace();
    spcIUTF8String name = RawName();
    if (CompareStrings(newNameSpace, oldNameSpace) == 0) return;
    pINode_I parent = GetRawParentPointer();
    if (parent != nullptr && !parent->UpdateChildQualifiedName(oldNameSpace, name, newNameSpace, name)) {
        spIError_I error = MakeError(kDomainDataModel, 4, kSeverityError, kFile, __LINE__,
                                     "One of the sibling have same name and nameSpace combination");
        AppendStringParameter(error, oldNameSpace);
        AppendStringParameter(error, name);
        AppendStringParameter(error, newNameSpace);
        AppendStringParameter(error, name);
        NotifyAndThrow(error);
    }
    {
        AutoSharedLock lock(fMutex, true);
        fNameSpace = newNameSpace;
    }
    RegisterChange();
}

spcIUTF8String NodeImpl::GetName() const {
    // Items report the qualified name of their array.
    if (IsArrayItem()) {
        pINode_I parent = const_cast<NodeImpl*>(this)->GetRawParentPointer();
        if (parent != nullptr) return parent->GetName();
    }
    return RawName();
}

spcIUTF8String NodeImpl::GetNameSpace() const {
    if (IsArrayItem()) {
        pINode_I parent = const_cast<NodeImpl*>(this)->GetRawParentPointer();
        if (parent != nullptr) return parent->GetNameSpace();
    }
    return RawNameSpace();
}

spIPath NodeImpl::GetPath() const {
    // Walk up through GetParent (which skips the qualifier container) and
    // collect one step per node that has a parent; the root adds nothing.
    std::vector<spIPathSegment> steps;
    spINode holder;  // keeps the current ancestor alive while we read it
    INode_v1* node = const_cast<NodeImpl*>(this);
    for (;;) {
        spINode parent = node->GetParent();
        if (!parent) break;
        if (node->IsQualifierNode()) {
            steps.push_back(CreateQualifierPathSegment(node->GetNameSpace(), node->GetName()));
        } else if (node->IsArrayItem()) {
            steps.push_back(CreateArrayIndexPathSegment(node->GetNameSpace(), node->GetIndex()));
        } else {
            steps.push_back(CreatePropertyPathSegment(node->GetNameSpace(), node->GetName()));
        }
        holder = parent;
        node = holder.get();
    }
    spIPath path = CreatePath();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) path->AppendPathSegment(*step);
    return path;
}

pINode_I NodeImpl::GetRawParentPointer() {
    AutoSharedLock lock(fMutex);
    return fParent;
}

bool NodeImpl::IsArrayItem() const {
    AutoSharedLock lock(fMutex);
    return fIndex != 0;
}

bool NodeImpl::IsQualifierNode() const {
    AutoSharedLock lock(fMutex);
    return fIsQualifierNode;
}

sizet NodeImpl::GetIndex() const {
    AutoSharedLock lock(fMutex);
    return fIndex;
}

void NodeImpl::SetIndex(sizet index) {
    AutoSharedLock lock(fMutex, true);
    fIndex = index;
}

void NodeImpl::SetIsQualifierNode(bool isQualifierNode) {
    AutoSharedLock lock(fMutex, true);
    fIsQualifierNode = isQualifierNode;
}

bool NodeImpl::UpdateChildQualifiedName(const spcIUTF8String&, const spcIUTF8String&, const spcIUTF8String&,
                                        const spcIUTF8String&) {
    return true;
}

// ---------------------------------------------------------------------------
// Qualifiers

spIStructureNode NodeImpl::QualifiersHandle() const {
    AutoSharedLock lock(fMutex);
    return fQualifiers;
}

spIStructureNode NodeImpl::EnsureQualifiers() {
    spIStructureNode qualifiers;
    {
        AutoSharedLock lock(fMutex, true);
        if (!fQualifiers) fQualifiers = CreateStructureNode(kQualifiersNameSpace, kNPos, kQualifiersName, kNPos);
        qualifiers = fQualifiers;
    }
    qualifiers->GetInternalNode()->ChangeParent(this);
    return qualifiers;
}

void NodeImpl::SetQualifiers(const spIStructureNode& qualifiers) {
    AutoSharedLock lock(fMutex, true);
    fQualifiers = qualifiers;
}

sizet NodeImpl::QualifiersCount() const noexcept {
    spIStructureNode qualifiers = QualifiersHandle();
    return qualifiers ? qualifiers->ChildCount() : 0;
}

bool NodeImpl::HasQualifiers() const { return QualifiersCount() != 0; }

spINodeIterator NodeImpl::QualifiersIterator() {
    spIStructureNode qualifiers = QualifiersHandle();
    return qualifiers ? qualifiers->Iterator() : spINodeIterator();
}

eNodeType NodeImpl::GetQualifierNodeType(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                         sizet nameLength) const {
    spIStructureNode qualifiers = QualifiersHandle();
    return qualifiers ? qualifiers->GetChildNodeType(nameSpace, nameSpaceLength, name, nameLength) : kNTNone;
}

spINode NodeImpl::GetQualifier(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) {
    spIStructureNode qualifiers = QualifiersHandle();
    return qualifiers ? qualifiers->GetNode(nameSpace, nameSpaceLength, name, nameLength) : spINode();
}

spINode NodeImpl::GetQualifier(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    spIStructureNode qualifiers = QualifiersHandle();
    return qualifiers ? qualifiers->GetInternalStructureNode()->GetNode(nameSpace, name) : spINode();
}

void NodeImpl::InsertQualifier(const spINode& node) {
    spIStructureNode qualifiers = EnsureQualifiers();
    qualifiers->InsertNode(node);
    node->GetInternalNode()->SetIsQualifierNode(true);
}

spINode NodeImpl::ReplaceQualifier(const spINode& node) {
    spIStructureNode qualifiers = EnsureQualifiers();
    spINode old = qualifiers->ReplaceNode(node);
    node->GetInternalNode()->SetIsQualifierNode(true);
    return old;
}

spINode NodeImpl::RemoveQualifier(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                  sizet nameLength) {
    return EnsureQualifiers()->RemoveNode(nameSpace, nameSpaceLength, name, nameLength);
}

spINode NodeImpl::RemoveQualifier(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    return EnsureQualifiers()->GetInternalStructureNode()->RemoveNode(nameSpace, name);
}

// ---------------------------------------------------------------------------
// Content

bool NodeImpl::IsEmpty() const { return HasContent() ? false : !HasQualifiers(); }

void NodeImpl::Clear(bool contents, bool qualifiers) {
    if (qualifiers) {
        spIStructureNode container = QualifiersHandle();
        if (container) container->Clear(true, true);
    }
    if (contents) {
        ClearContents();
        RegisterChange();
    }
}

spISimpleNode NodeImpl::ConvertToSimpleNode() { return spISimpleNode(); }
spIStructureNode NodeImpl::ConvertToStructureNode() { return spIStructureNode(); }
spIArrayNode NodeImpl::ConvertToArrayNode() { return spIArrayNode(); }
spIMetadata NodeImpl::ConvertToMetadata() { return spIMetadata(); }

spINode NodeImpl::Clone(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers) const {
    spIStructureNode qualifiers = QualifiersHandle();
    spIStructureNode qualifiersCopy;
    if (qualifiers && qualifiers->ChildCount() != 0) {
        spINode copy = qualifiers->Clone(ignoreEmptyNodes, ignoreNodesWithOnlyQualifiers);
        if (copy) qualifiersCopy = copy->ConvertToStructureNode();
    }
    const sizet copied = qualifiersCopy ? qualifiersCopy->ChildCount() : 0;
    spINode result = CloneContents(ignoreEmptyNodes, ignoreNodesWithOnlyQualifiers, copied);
    if (result && copied != 0) {
        pINode_I target = result->GetInternalNode();
        target->SetQualifiers(qualifiersCopy);
        qualifiersCopy->GetInternalNode()->ChangeParent(target);
        for (spINodeIterator it = qualifiersCopy->Iterator(); it; it = it->Next()) {
            it->GetNode()->GetInternalNode()->SetIsQualifierNode(true);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Change tracking

void NodeImpl::RegisterChange() {
    if (fChangeCount.fetch_add(1) + 1 == 1) {
        pINode_I parent = GetRawParentPointer();
        if (parent != nullptr) parent->RegisterChange();
    }
}

void NodeImpl::UnRegisterChange() {
    uint64 count = fChangeCount.load();
    while (count != 0 && !fChangeCount.compare_exchange_weak(count, count - 1)) {
    }
    if (fChangeCount.load() == 0) {
        pINode_I parent = GetRawParentPointer();
        if (parent != nullptr) parent->UnRegisterChange();
    }
}

bool NodeImpl::HasChanged() const { return fChangeCount.load() != 0; }

void NodeImpl::AcknowledgeChanges() const noexcept {
    try {
        pINode_I parent;
        {
            AutoSharedLock lock(fMutex);
            parent = fParent;
        }
        if (fChangeCount.load() >= 2 && parent != nullptr) parent->UnRegisterChange();
        AcknowledgeChildChanges();
        spIStructureNode qualifiers = QualifiersHandle();
        if (qualifiers) qualifiers->AcknowledgeChanges();
        AutoSharedLock lock(fMutex, true);
        fChangeCount.store(0);
    } catch (...) {
        // A lock failure was already shown to the notifier; nothing can be
        // reported from a noexcept operation.
    }
}

void NodeImpl::ChangeParent(pINode_I parent) {
    spINode droppedParent;  // released after our lock is given back
    {
        AutoSharedLock lock(fMutex, true);
        const uint64 changes = fChangeCount.load();
        bool hadStrongParent = false;
        {
            std::lock_guard<std::mutex> pin(fPinMutex);
            if (fStrongParent) {
                if (fStrongParent->GetInternalNode() == parent) return;
                droppedParent.swap(fStrongParent);
                hadStrongParent = true;
            }
        }
        if (hadStrongParent) {
            if (changes >= 2) {
                if (fParent != nullptr) fParent->UnRegisterChange();
                if (parent != nullptr) parent->RegisterChange();
            }
        } else if (changes >= 2) {
            if (fParent != nullptr) fParent->UnRegisterChange();
            if (parent != nullptr) {
                parent->RegisterChange();
                parent->RegisterChange();
            }
        } else if (parent != nullptr) {
            parent->RegisterChange();
        }
        {
            std::lock_guard<std::mutex> pin(fPinMutex);
            fParent = parent;
            UpdateParentSharedPointer();
        }
        if (parent == nullptr) {
            fIsQualifierNode = false;
            fIndex = 0;
        }
    }
}

int CompareStrings(const spcIUTF8String& a, const spcIUTF8String& b) noexcept {
    const std::string_view left = a ? std::string_view(a->CStr(), a->Size()) : std::string_view();
    const std::string_view right = b ? std::string_view(b->CStr(), b->Size()) : std::string_view();
    return left.compare(right);
}

spINode ShareNode(const spINode& node) {
    return CreateSharedPointer<INode_v1>(node.get(), kFile, __LINE__);
}

}  // namespace OvexaXMPCore_Int
