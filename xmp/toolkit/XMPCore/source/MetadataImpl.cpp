// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/MetadataImpl.h"

#include <cstring>
#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/MetadataImpl";
constexpr const char* kRootNameSpace = "http://metadata";
constexpr const char* kRootName = "_metadata_";
constexpr uint32 kSchemaStepFlag = 0x80000000u;

const char* NameAfterPrefix(const std::string& qualifiedName) {
    const auto colon = qualifiedName.find(':');
    return colon == std::string::npos ? qualifiedName.c_str() : qualifiedName.c_str() + colon + 1;
}

uint32 StepKind(const XPathStep& step) { return step.options & kStep_KindMask; }

bool HasXDefaultLanguage(const spINode& item) {
    try {
        spINode lang = item->GetQualifier(kXMP_NS_XML, kNPos, "lang", kNPos);
        if (!lang) return false;
        spISimpleNode simple = lang->ConvertToSimpleNode();
        if (!simple) return false;
        spcIUTF8String value = simple->GetValue();
        return value && std::string_view(value->CStr(), value->Size()) == "x-default";
    } catch (const spcIError&) {
        return false;  // an item whose qualifier cannot be read is skipped
    }
}

spINode FirstXDefaultItem(const spIArrayNode& array) {
    const sizet count = array->ChildCount();
    for (sizet i = 1; i <= count; ++i) {
        spINode item = array->GetNodeAtIndex(i);
        if (item && HasXDefaultLanguage(item)) return item;
    }
    return spINode();
}

void AddXDefaultLanguage(const spINode& item) {
    item->InsertQualifier(CreateSimpleNode(kXMP_NS_XML, kNPos, "lang", kNPos, "x-default", kNPos));
}

}  // namespace

MetadataImpl::MetadataImpl()
    : NodeImpl(kRootNameSpace, kNPos, kRootName, kNPos),
      CompositeNodeImpl(kRootNameSpace, kNPos, kRootName, kNPos),
      StructureNodeImpl(kRootNameSpace, kNPos, kRootName, kNPos),
      fAboutURI(CreateUTF8String(nullptr, 0)) {}

eNodeType MetadataImpl::GetParentNodeType() const { return kNTNone; }
spINode MetadataImpl::GetParent() { return spINode(); }
void MetadataImpl::SetName(const char*, sizet) {}
spcIUTF8String MetadataImpl::GetName() const { return CreateUTF8String(nullptr, 0); }
void MetadataImpl::SetNameSpace(const char*, sizet) {}
spcIUTF8String MetadataImpl::GetNameSpace() const { return CreateUTF8String(nullptr, 0); }
spIMetadata MetadataImpl::ConvertToMetadata() { return Share<IMetadata_v1>(this); }

spcIUTF8String MetadataImpl::GetAboutURI() const {
    AutoSharedLock lock(fMutex);
    return fAboutURI;
}

void MetadataImpl::SetAboutURI(const char* uri, sizet uriLength) noexcept {
    try {
        AutoSharedLock lock(fMutex, true);
        fAboutURI->Assign(uri, uriLength);
    } catch (...) {
        // Lock failures were shown to the notifier; a noexcept operation
        // cannot report more.
    }
}

void MetadataImpl::EnableFeature(const char* key, sizet keyLength) const noexcept {
    if (key == nullptr) return;
    if (keyLength == kNPos) keyLength = std::strlen(key);
    if (keyLength == 5 && std::memcmp(key, "alias", 5) == 0) fAliasMode.store(true);
}

void MetadataImpl::DisableFeature(const char* key, sizet keyLength) const noexcept {
    if (key == nullptr) return;
    if (keyLength == kNPos) keyLength = std::strlen(key);
    if (keyLength == 5 && std::memcmp(key, "alias", 5) == 0) fAliasMode.store(false);
}

void MetadataImpl::ClearContents() {
    StructureNodeImpl::ClearContents();
    AutoSharedLock lock(fMutex, true);
    fAboutURI->Clear();
}

spINode MetadataImpl::CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers, sizet) const {
    spIMetadata copy = CreateMetadata();
    for (const spINode& field : FieldsSnapshot()) {
        spINode fieldCopy = field->Clone(ignoreEmptyNodes, ignoreNodesWithOnlyQualifiers);
        if (fieldCopy) copy->AppendNode(fieldCopy);
    }
    spcIUTF8String about = GetAboutURI();
    copy->SetAboutURI(about->CStr(), about->Size());
    return copy;
}

// ---------------------------------------------------------------------------
// Aliases

bool MetadataImpl::IsAlias(const spcIUTF8String& nameSpace, const spcIUTF8String& name,
                           XMP_ExpandedXPath& path) const {
    if (!nameSpace || !name || sRegisteredAliases == nullptr) return false;
    spINameSpacePrefixMap map = GetDefaultNameSpacePrefixMap();
    if (!map) return false;
    spcIUTF8String prefix = map->GetPrefix(nameSpace->CStr(), nameSpace->Size());
    if (!prefix || prefix->Empty()) return false;
    std::string qualified(prefix->CStr(), prefix->Size());
    qualified += ':';
    qualified.append(name->CStr(), name->Size());
    const auto found = sRegisteredAliases->find(qualified);
    if (found == sRegisteredAliases->end()) return false;
    path = found->second;
    return true;
}

spINode MetadataImpl::FindAliasBaseNode(const XMP_ExpandedXPath& path) {
    if (path.empty()) {
        NotifyAndThrow(MakeError(kDomainGeneral, kGECInternalFailure, kSeverityError, kFile, __LINE__, "Empty XPath"));
    }
    if ((path[0].options & kSchemaStepFlag) == 0 || path.size() < 2) return spINode();
    spINode base = PlainGetNode(CreateUTF8String(path[0].text.c_str(), path[0].text.size()),
                                CreateUTF8String(NameAfterPrefix(path[1].text), kNPos));
    if (!base || path.size() == 2) return base;
    spIArrayNode array = base->ConvertToArrayNode();
    if (!array) return spINode();
    switch (StepKind(path[2])) {
        case kStep_QualSelector:
            return FirstXDefaultItem(array);
        case kStep_ArrayIndex:
            return array->GetNodeAtIndex(1);
        default:
            return spINode();
    }
}

void MetadataImpl::InsertAliasedNode(const spINode& node, const XMP_ExpandedXPath& path) {
    spcIUTF8String value;
    if (spISimpleNode simple = node ? node->ConvertToSimpleNode() : spISimpleNode()) value = simple->GetValue();
    if (path.empty()) {
        NotifyAndThrow(MakeError(kDomainDataModel, 102, kSeverityError, kFile, __LINE__, "Empty XPath"));
    }
    if ((path[0].options & kSchemaStepFlag) == 0 || path.size() < 2) return;
    spcIUTF8String baseNameSpace = CreateUTF8String(path[0].text.c_str(), path[0].text.size());
    spcIUTF8String baseName = CreateUTF8String(NameAfterPrefix(path[1].text), kNPos);
    spINode base = PlainGetNode(baseNameSpace, baseName);

    auto newItem = [&]() -> spINode {
        spISimpleNode item = CreateSimpleNode(baseNameSpace->CStr(), baseNameSpace->Size(), baseName->CStr(),
                                              baseName->Size(), nullptr, 0);
        if (value) item->SetValue(value->CStr(), value->Size());
        return item;
    };

    if (path.size() == 2) {
        if (!base) PlainInsertNode(newItem());
        return;
    }
    const uint32 kind = StepKind(path[2]);
    if (kind != kStep_ArrayIndex && kind != kStep_QualSelector) return;
    spIArrayNode array;
    if (!base) {
        array = kind == kStep_ArrayIndex
                    ? CreateOrderedArrayNode(baseNameSpace->CStr(), baseNameSpace->Size(), baseName->CStr(),
                                             baseName->Size())
                    : CreateAlternativeArrayNode(baseNameSpace->CStr(), baseNameSpace->Size(), baseName->CStr(),
                                                 baseName->Size());
        PlainInsertNode(array);
    } else {
        array = base->ConvertToArrayNode();
        // A base of another kind cannot take an item; it is left as it is.
        if (!array) return;
    }
    if (kind == kStep_ArrayIndex) {
        if (!array->GetNodeAtIndex(1)) array->InsertNodeAtIndex(newItem(), 1);
        return;
    }
    if (FirstXDefaultItem(array)) return;
    if (spINode first = array->GetNodeAtIndex(1)) {
        AddXDefaultLanguage(first);
        return;
    }
    spINode item = newItem();
    array->InsertNodeAtIndex(item, 1);
    AddXDefaultLanguage(item);
}

void MetadataImpl::InsertNode(const spINode& node) {
    XMP_ExpandedXPath path;
    if (AliasMode() && node && IsAlias(node->GetNameSpace(), node->GetName(), path)) {
        InsertAliasedNode(node, path);
        return;
    }
    PlainInsertNode(node);
}

spINode MetadataImpl::GetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    XMP_ExpandedXPath path;
    if (AliasMode() && IsAlias(nameSpace, name, path)) return FindAliasBaseNode(path);
    return PlainGetNode(nameSpace, name);
}

spINode MetadataImpl::RemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    XMP_ExpandedXPath path;
    if (AliasMode() && IsAlias(nameSpace, name, path)) {
        spINode base = FindAliasBaseNode(path);
        if (!base) return spINode();
        return PlainRemoveNode(base->GetNameSpace(), base->GetName());
    }
    return PlainRemoveNode(nameSpace, name);
}

spINode MetadataImpl::ReplaceNode(const spINode& node) {
    if (!AliasMode()) return StructureNodeImpl::ReplaceNode(node);
    XMP_ExpandedXPath path;
    bool isAlias = false;
    spcIUTF8String nameSpace, name;
    if (node) {
        nameSpace = node->GetNameSpace();
        name = node->GetName();
        isAlias = IsAlias(nameSpace, name, path);
    }
    spcIUTF8String keyNameSpace = nameSpace, keyName = name;
    if (isAlias) {
        if (spINode base = FindAliasBaseNode(path)) {
            keyNameSpace = base->GetNameSpace();
            keyName = base->GetName();
        }
    }
    bool found = false;
    try {
        found = ValidateNewChild(node) && GetNode(keyNameSpace, keyName);
    } catch (const spcIError&) {
        found = false;
    }
    if (!found) {
        spIError_I error = MakeError(kDomainDataModel, 5, kSeverityError, kFile, __LINE__,
                                     "no such node exists with the specified qualified name");
        AppendStringParameter(error, nameSpace);
        AppendStringParameter(error, name);
        NotifyAndThrow(error);
    }
    spINode old = RemoveNode(keyNameSpace, keyName);
    if (isAlias) {
        InsertAliasedNode(node, path);
    } else {
        InsertNode(node);
    }
    return old;
}

}  // namespace OvexaXMPCore_Int
