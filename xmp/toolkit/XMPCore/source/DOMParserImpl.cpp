// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/DOMParserImpl.h"

#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/DOMParserImpl";

[[noreturn]] void Raise(eErrorDomain domain, eErrorCode code, const char* message, uint64 line,
                        std::initializer_list<uint64> parameters = {}) {
    spIError_I error = MakeError(domain, code, kSeverityError, kFile, line, message);
    for (uint64 parameter : parameters) error->AppendParameter(parameter);
    NotifyAndThrow(error);
}

// The node's metadata view when it has one. A lookup that fails counts as
// no, whichever form its error takes.
spIMetadata AsMetadata(const spINode& node) {
    void* found = nullptr;
    try {
        found = node->FindInterface(kIMetadataID, 1);
    } catch (const spIError_I&) {
        return spIMetadata();
    } catch (const spcIError&) {
        return spIMetadata();
    }
    if (found == nullptr) return spIMetadata();
    return spIMetadata(node, static_cast<IMetadata_v1*>(found));
}

ICompositeNode_v1* AsComposite(const spINode& node) {
    return static_cast<ICompositeNode_v1*>(node->FindInterface(kICompositeNodeID, 1));
}

// The nodes a parse result contributes: a root's children, each detached
// from the root as it is taken, or the result itself.
class ResultNodes {
public:
    explicit ResultNodes(const spINode& result) : fRoot(AsMetadata(result)) {
        if (!fRoot) {
            fNodes.push_back(result);
            return;
        }
        for (spINodeIterator it = fRoot->Iterator(); it; it = it->Next()) fNodes.push_back(it->GetNode());
    }

    sizet Count() const { return fNodes.size(); }

    spINode Take(sizet i) {
        const spINode& node = fNodes[i];
        if (fRoot) {
            spcIUTF8String nameSpace = node->GetNameSpace();
            spcIUTF8String name = node->GetName();
            fRoot->RemoveNode(nameSpace->CStr(), nameSpace->Size(), name->CStr(), name->Size());
        }
        return node;
    }

private:
    spIMetadata fRoot;
    std::vector<spINode> fNodes;
};

spINode NamesakeChild(const spIStructureNode& structure, const spINode& node) {
    spcIUTF8String nameSpace = node->GetNameSpace();
    spcIUTF8String name = node->GetName();
    return structure->GetNode(nameSpace->CStr(), nameSpace->Size(), name->CStr(), name->Size());
}

}  // namespace

DOMParserImpl::DOMParserImpl() : fSharedMutex(CreateSharedMutex()) {}

spIMetadata DOMParserImpl::Parse(const char* buffer, sizet bufferLength) {
    spINode node = ParseToNode(buffer, bufferLength);
    if (!node) return spIMetadata();
    switch (node->GetNodeType()) {
        case kNTStructure:
            if (spIMetadata metadata = AsMetadata(node)) return metadata;
            [[fallthrough]];
        case kNTSimple:
        case kNTArray: {
            spIMetadata metadata = CreateMetadata();
            metadata->AppendNode(node);
            return metadata;
        }
        default:
            Raise(kDomainGeneral, kGECUnexpectedNullPointer, "Unhandled situation occured", __LINE__);
    }
}

void DOMParserImpl::ParseWithAction(const char* buffer, sizet bufferLength, eActionType actionType,
                                    spINode& node) {
    spINode result = ParseToNode(buffer, bufferLength);
    if (!result) return;
    const eActionType action = actionType & 0xFF;

    if (action == kActionReplace) {
        if (node && node->IsArrayItem() && node->GetNodeType() != result->GetNodeType()) {
            Raise(kDomainDataModel, 6, "node type is different than what currently array can hold", __LINE__,
                  {static_cast<uint64>(node->GetNodeType()), static_cast<uint64>(result->GetNodeType())});
        }
        node = result;
        return;
    }
    if (action > kActionReplace) Raise(kDomainGeneral, kGECNotImplemented, "Not yet implemented", __LINE__, {action});
    if (!node) Raise(kDomainParser, 4, "Context Node is invalid", __LINE__);

    if (action == kActionInsertBefore || action == kActionInsertAfter) {
        if (!node->IsArrayItem()) Raise(kDomainParser, 6, "Context Node's Parent is non array node", __LINE__);
        spIArrayNode array = node->GetParent()->ConvertToArrayNode();
        ResultNodes nodes(result);
        spINode previous;
        for (sizet i = 0; i < nodes.Count(); ++i) {
            spINode placed = nodes.Take(i);
            const sizet index = action == kActionInsertBefore ? node->GetIndex()
                                : previous                    ? previous->GetIndex() + 1
                                                              : node->GetIndex() + 1;
            array->InsertNodeAtIndex(placed, index);
            previous = placed;
        }
        return;
    }

    const eNodeType contextType = node->GetNodeType();
    if (contextType != kNTArray && contextType != kNTStructure) {
        Raise(kDomainParser, 5, "Context Node is non composite", __LINE__, {static_cast<uint64>(contextType)});
    }
    ResultNodes nodes(result);
    if (action == kActionAppendChildren) {
        ICompositeNode_v1* composite = AsComposite(node);
        for (sizet i = 0; i < nodes.Count(); ++i) composite->AppendNode(nodes.Take(i));
        return;
    }
    if (contextType == kNTArray) {
        // Replacing and merging mean the same for items, which have no names.
        node->Clear(true, true);
        ICompositeNode_v1* composite = AsComposite(node);
        for (sizet i = 0; i < nodes.Count(); ++i) composite->AppendNode(nodes.Take(i));
        return;
    }
    spIStructureNode structure = node->ConvertToStructureNode();
    for (sizet i = 0; i < nodes.Count(); ++i) {
        spINode placed = nodes.Take(i);
        if (action == kActionReplaceChildren || NamesakeChild(structure, placed)) {
            structure->ReplaceNode(placed);
        } else {
            structure->AppendNode(placed);
        }
    }
}

spIDOMParser DOMParserImpl::Clone() const {
    DOMParserImpl* fresh = CreateEmpty();
    spIDOMParser_I clone = CreateSharedPointer<IDOMParser_I>(fresh, kFile, __LINE__);
    CopyConfigurationTo(*fresh);
    return clone;
}

void DOMParserImpl::SetErrorCallbackInfo(void* errorCallbackInfo) { fErrorCallbackInfo = errorCallbackInfo; }

spISharedMutex DOMParserImpl::GetMutex() const { return fSharedMutex; }

}  // namespace OvexaXMPCore_Int
