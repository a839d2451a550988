// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/SimpleNodeImpl.h"

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/SimpleNodeImpl";
}

SimpleNodeImpl::SimpleNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                               const char* value, sizet valueLength)
    : NodeImpl(nameSpace, nameSpaceLength, name, nameLength),
      fValue(value ? CreateUTF8String(value, valueLength) : CreateUTF8String(nullptr, 0)) {}

eNodeType SimpleNodeImpl::GetNodeType() const { return kNTSimple; }

bool SimpleNodeImpl::HasContent() const {
    AutoSharedLock lock(fMutex);
    return !fValue->Empty();
}

spISimpleNode SimpleNodeImpl::ConvertToSimpleNode() { return Share<ISimpleNode_v1>(this); }

spcIUTF8String SimpleNodeImpl::GetValue() const {
    AutoSharedLock lock(fMutex);
    return fValue;
}

void SimpleNodeImpl::SetValue(const char* value, sizet valueLength) {
    AutoSharedLock lock(fMutex, true);
    fValue->Assign(value, valueLength);
    RegisterChange();
}

bool SimpleNodeImpl::IsURIType() const {
    AutoSharedLock lock(fMutex);
    return fIsURI;
}

void SimpleNodeImpl::SetURIType(bool isURI) {
    AutoSharedLock lock(fMutex, true);
    fIsURI = isURI;
    RegisterChange();
}

void SimpleNodeImpl::ClearContents() {
    AutoSharedLock lock(fMutex, true);
    fValue->Clear();
    RegisterChange();
}

spINode SimpleNodeImpl::CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                                      sizet qualifiersCount) const {
    spcIUTF8String value = GetValue();
    if (ignoreEmptyNodes && value->Empty() && (ignoreNodesWithOnlyQualifiers || qualifiersCount == 0)) {
        return spINode();
    }
    spISimpleNode copy = CreateSimpleNode(RawNameSpace(), RawName(), value);
    copy->SetURIType(IsURIType());
    return copy;
}

void SimpleNodeImpl::AcknowledgeChildChanges() const noexcept {}

spISimpleNode CreateSimpleNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name,
                               const spcIUTF8String& value) {
    auto* node = new SimpleNodeImpl(nameSpace ? nameSpace->CStr() : nullptr, nameSpace ? nameSpace->Size() : 0,
                                    name ? name->CStr() : nullptr, name ? name->Size() : 0,
                                    value ? value->CStr() : nullptr, value ? value->Size() : 0);
    return CreateSharedPointer<ISimpleNode_v1>(node, kFile, __LINE__);
}

}  // namespace OvexaXMPCore_Int
