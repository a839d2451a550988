// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/MetadataConverterUtilsImpl.h"

#include <charconv>
#include <string>

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta_Parse_pvt.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr char kArrayItemName[] = "[]";
constexpr char kDOMArrayItemName[] = "arrayItem";

// Counts generated prefixes of the conversion running now; reset whenever a
// generated-prefix map is made.
uint64 sGeneratedPrefixCounter = 0;

std::string ToStd(const spcIUTF8String& text) { return text ? std::string(text->CStr(), text->Size()) : std::string(); }

bool Equals(const spcIUTF8String& text, const char* literal) { return text && ToStd(text) == literal; }

ICompositeNode_v1* AsComposite(const spINode& node) {
    return static_cast<ICompositeNode_v1*>(node->FindInterface(kICompositeNodeID, 1));
}

// Answers the prefix a new schema node gets. The generated map answers
// first; the conversion's own map next, so that the schema's declared
// prefix is always the one its property names carry (a schema node without
// a prefix would be written as an empty namespace declaration).
// Schema nodes keep their prefix with its colon, as the classic core's own
// lookups store it.
struct SchemaPrefixSource {
    INameSpacePrefixMap_I* generated;
    const INameSpacePrefixMap_I* names;
    std::string answer;  // keeps the handed-out text alive
};

bool SchemaPrefix(void* context, const char* nameSpace, const char** prefix, uint32* prefixLength) {
    auto* source = static_cast<SchemaPrefixSource*>(context);
    const char* found = nullptr;
    uint32 foundLength = 0;
    if (LookUpGeneratedPrefix(source->generated, nameSpace, &found, &foundLength)) {
        source->answer.assign(found, foundLength);
    } else if (source->names != nullptr) {
        spcIUTF8String known = source->names->GetPrefix(CreateUTF8String(nameSpace, kNPos));
        if (!known) return false;
        source->answer = ToStd(known);
    } else {
        return false;
    }
    source->answer += ':';
    *prefix = source->answer.c_str();
    *prefixLength = static_cast<uint32>(source->answer.size());
    return true;
}

// Places a new classic qualifier as the RDF parser does: xml:lang first,
// rdf:type right after it, all others at the end.
void PlaceQualifier(XMP_Node* parent, std::unique_ptr<XMP_Node> qualifier, const spcIUTF8String& nameSpace,
                    const spcIUTF8String& name) {
    XMP_NodeOffspring& qualifiers = parent->qualifiers;
    if (Equals(nameSpace, kXMP_NS_XML) && Equals(name, "lang")) {
        qualifiers.insert(qualifiers.begin(), qualifier.get());
        parent->options |= kXMP_PropHasLangQual;
    } else if (Equals(nameSpace, kXMP_NS_RDF) && Equals(name, "type")) {
        std::size_t position = (parent->options & kXMP_PropHasLangQual) ? 1 : 0;
        if (position > qualifiers.size()) position = qualifiers.size();
        qualifiers.insert(qualifiers.begin() + static_cast<std::ptrdiff_t>(position), qualifier.get());
        parent->options |= kXMP_PropHasTypeQual;
    } else {
        qualifiers.push_back(qualifier.get());
    }
    qualifier.release();
    parent->options |= kXMP_PropHasQualNodes;
}

// Makes the classic node of `node` below `parent` (steps shared by all
// kinds) and returns it; `treeRoot` receives the alias mark.
XMP_Node* MakeClassicNode(const spINode& node, XMP_Node* parent, const std::string& value, uint32 options,
                          const spcINameSpacePrefixMap& map, spINameSpacePrefixMap& generatedMap, bool topLevel,
                          bool isQualifier) {
    const bool arrayItem = node->IsArrayItem();
    if (isQualifier) {
        const std::string name = arrayItem ? std::string(kArrayItemName)
                                           : ToStd(QualifiedNameForClassic(node, map, generatedMap));
        auto qualifier = std::make_unique<XMP_Node>(parent, name, value, options | kXMP_PropIsQualNode);
        XMP_Node* made = qualifier.get();
        PlaceQualifier(parent, std::move(qualifier), node->GetNameSpace(), node->GetName());
        return made;
    }

    // An item's name is its array's, which already has its prefix.
    std::string name = kArrayItemName;
    if (topLevel || !arrayItem) name = ToStd(QualifiedNameForClassic(node, map, generatedMap));

    if (topLevel) {
        XMP_Node* treeRoot = parent;
        const std::string nameSpace = ToStd(node->GetNameSpace());
        SchemaPrefixSource source{generatedMap ? generatedMap->GetInternalNameSpacePrefixMap() : nullptr,
                                  map ? const_cast<INameSpacePrefixMap_v1*>(map.get())->GetInternalNameSpacePrefixMap()
                                      : nullptr,
                                  std::string()};
        parent = LocateSchemaNode(treeRoot, nameSpace.c_str(), true, nullptr, &SchemaPrefix, &source);
        parent->options &= ~kXMP_NodeNewImplicit;

        std::string tablePrefix;
        if (XMP_LookupPrefix(nameSpace, &tablePrefix) && sRegisteredAliases != nullptr &&
            sRegisteredAliases->count(tablePrefix + ToStd(node->GetName())) != 0) {
            treeRoot->options |= kXMP_TreeHasAliasNames;
            options |= kXMP_PropIsAliasName;
        }
    }

    auto child = std::make_unique<XMP_Node>(parent, name, value, options);
    parent->children.push_back(child.get());
    return child.release();
}

void ConvertChildren(const spINodeIterator& first, XMP_Node* parent, const spcINameSpacePrefixMap& map,
                     spINameSpacePrefixMap& generatedMap, bool topLevel, bool isQualifier) {
    for (spINodeIterator it = first; it; it = it->Next()) {
        ConvertDOMNodeToClassic(it->GetNode(), parent, map, generatedMap, topLevel, isQualifier);
    }
}

}  // namespace

spIMetadata ConvertXMPMetaToMetadata(const XMPMeta* xmpMeta) {
    spIMetadata metadata = CreateMetadata();
    if (xmpMeta != nullptr) {
        const XMP_Node& root = xmpMeta->tree;
        metadata->SetAboutURI(root.name.c_str(), root.name.size());
        for (const XMP_Node* schema : root.children) {
            for (const XMP_Node* property : schema->children) ConvertClassicNodeToDOM(metadata, property, false);
        }
    }
    metadata->AcknowledgeChanges();
    return metadata;
}

void ConvertClassicNodeToDOM(const spINode& parent, const XMP_Node* node, bool isQualifier) {
    const char* nameSpace = nullptr;
    const char* name = nullptr;
    uint32 nameSpaceLength = 0;
    uint32 nameLength = 0;
    GetNodeNamespaceAndLocalName(node, &nameSpace, &nameSpaceLength, &name, &nameLength);
    if (nameSpaceLength == 0 && nameLength == 0) {
        nameSpace = kXMP_NS_RDF;
        nameSpaceLength = static_cast<uint32>(sizeof(kXMP_NS_RDF) - 1);
        name = kDOMArrayItemName;
        nameLength = static_cast<uint32>(sizeof(kDOMArrayItemName) - 1);
    }

    const uint32 options = node->options;
    spINode made;
    if (options & kXMP_PropValueIsStruct) {
        made = CreateStructureNode(nameSpace, nameSpaceLength, name, nameLength);
        for (const XMP_Node* child : node->children) ConvertClassicNodeToDOM(made, child, false);
    } else if (options & kXMP_PropIsArrayValue) {
        if (options & kXMP_PropArrayAlternative) {
            made = CreateAlternativeArrayNode(nameSpace, nameSpaceLength, name, nameLength);
        } else if (options & kXMP_PropArrayOrdered) {
            made = CreateOrderedArrayNode(nameSpace, nameSpaceLength, name, nameLength);
        } else {
            made = CreateUnorderedArrayNode(nameSpace, nameSpaceLength, name, nameLength);
        }
        for (const XMP_Node* item : node->children) ConvertClassicNodeToDOM(made, item, false);
    } else if (options & (kXMP_PropArrayOrdered | kXMP_PropArrayAlternative | kXMP_PropArrayLangAlt)) {
        return;  // array form bits without the array bit: no DOM kind fits
    } else {
        spISimpleNode simple =
            CreateSimpleNode(nameSpace, nameSpaceLength, name, nameLength, node->value.data(), node->value.size());
        simple->SetURIType((options & kXMP_PropValueIsURIRef) != 0);
        made = simple;
    }

    for (const XMP_Node* qualifier : node->qualifiers) ConvertClassicNodeToDOM(made, qualifier, true);

    if (isQualifier) {
        parent->InsertQualifier(made);
    } else {
        AsComposite(parent)->AppendNode(made);
    }
}

std::unique_ptr<XMPMeta> ConvertMetadataToXMPMeta(const spINode& node) {
    return ConvertMetadataToXMPMeta(node, spcINameSpacePrefixMap(), 0);
}

std::unique_ptr<XMPMeta> ConvertMetadataToXMPMeta(const spINode& node, const spcINameSpacePrefixMap& map,
                                                  uint32 parseOptions) {
    auto xmpMeta = std::make_unique<XMPMeta>();

    spcINameSpacePrefixMap names = GetDefaultNameSpacePrefixMap();
    if (map) {
        spINameSpacePrefixMap merged = names->Clone();
        merged->GetInternalNameSpacePrefixMap()->Merge(map);
        names = merged;
    }

    spINameSpacePrefixMap generatedMap;
    if (node) ConvertDOMNodeToClassic(node, &xmpMeta->tree, names, generatedMap, true, false);

    XMP_Node* tree = &xmpMeta->tree;
    ArrayifyDCProperties(tree);
    if (tree->options & kXMP_TreeHasAliasNames) ResolveParsedAliases(tree, parseOptions, &xmpMeta->errorCallback);
    RepairParsedProperties(xmpMeta.get());
    for (std::size_t i = tree->children.size(); i > 0; --i) {
        XMP_Node* schema = tree->children[i - 1];
        if (!schema->children.empty()) continue;
        tree->children.erase(tree->children.begin() + static_cast<std::ptrdiff_t>(i - 1));
        delete schema;
    }
    return xmpMeta;
}

void ConvertDOMNodeToClassic(const spINode& node, XMP_Node* parent, const spcINameSpacePrefixMap& map,
                             spINameSpacePrefixMap& generatedMap, bool topLevel, bool isQualifier) {
    XMP_Node* made = nullptr;
    switch (node->GetNodeType()) {
        case kNTStructure: {
            spIMetadata metadata = topLevel ? node->ConvertToMetadata() : spIMetadata();
            bool childrenAtTopLevel = false;
            if (metadata) {
                spcIUTF8String about = metadata->GetAboutURI();
                parent->name = ToStd(about);
                made = parent;
                childrenAtTopLevel = true;
            } else {
                made = MakeClassicNode(node, parent, std::string(), 0, map, generatedMap, topLevel, isQualifier);
            }
            made->options |= kXMP_PropValueIsStruct;
            ConvertChildren(AsComposite(node)->Iterator(), made, map, generatedMap, childrenAtTopLevel, false);
            break;
        }
        case kNTArray: {
            spIArrayNode array = node->ConvertToArrayNode();
            uint32 options = kXMP_PropIsArrayValue;
            const eArrayForm form = array->GetArrayForm();
            if (form == kAFAlternative) {
                options |= kXMP_PropArrayOrdered | kXMP_PropArrayAlternative;
            } else if (form == kAFOrdered) {
                options |= kXMP_PropArrayOrdered;
            }
            made = MakeClassicNode(node, parent, std::string(), options, map, generatedMap, topLevel, isQualifier);
            ConvertChildren(array->Iterator(), made, map, generatedMap, false, false);
            // An alternative whose items all carry xml:lang is alternative
            // text in any namespace, as the RDF parser marks it; only the
            // Dublin Core ones would get the bit from the normalisation.
            if (form == kAFAlternative) MarkAltTextArray(made);
            break;
        }
        case kNTSimple: {
            spISimpleNode simple = node->ConvertToSimpleNode();
            const uint32 options = simple->IsURIType() ? kXMP_PropValueIsURIRef : 0;
            made = MakeClassicNode(node, parent, ToStd(simple->GetValue()), options, map, generatedMap, topLevel,
                                   isQualifier);
            break;
        }
        default:
            return;
    }

    if (node->HasQualifiers()) ConvertChildren(node->QualifiersIterator(), made, map, generatedMap, false, true);
}

spIUTF8String QualifiedNameForClassic(const spINode& node, const spcINameSpacePrefixMap& map,
                                      spINameSpacePrefixMap& generatedMap) {
    spcIUTF8String nameSpace = node->GetNameSpace();
    spcIUTF8String prefix =
        map ? const_cast<INameSpacePrefixMap_v1*>(map.get())->GetInternalNameSpacePrefixMap()->GetPrefix(nameSpace)
            : spcIUTF8String();
    if (!prefix) {
        if (generatedMap) {
            prefix = generatedMap->GetInternalNameSpacePrefixMap()->GetPrefix(nameSpace);
        } else {
            generatedMap = CreateNameSpacePrefixMap();
            sGeneratedPrefixCounter = 0;
        }
    }
    if (!prefix) {
        char text[24] = {'n', 's'};
        std::size_t length = 0;
        do {
            ++sGeneratedPrefixCounter;
            const auto done = std::to_chars(text + 2, text + sizeof(text), sGeneratedPrefixCounter);
            length = static_cast<std::size_t>(done.ptr - text);
        } while (generatedMap->IsPrefixPresent(text, length));
        generatedMap->Insert(text, length, nameSpace->CStr(), nameSpace->Size());
        prefix = CreateUTF8String(text, length);
    }
    spIUTF8String qualifiedName = CreateUTF8String(prefix->CStr(), prefix->Size());
    qualifiedName->Append(":", 1);
    qualifiedName->Append(node->GetName());
    return qualifiedName;
}

bool LookUpGeneratedPrefix(void* map, const char* nameSpace, const char** prefix, uint32* prefixLength) {
    if (map == nullptr) return false;
    auto* generated = static_cast<INameSpacePrefixMap_I*>(map);
    spcIUTF8String found = generated->GetPrefix(nameSpace, kNPos);
    if (!found) return false;
    // The map holds the same string object, so the text outlives this call.
    *prefix = found->CStr();
    *prefixLength = static_cast<uint32>(found->Size());
    return true;
}

}  // namespace OvexaXMPCore_Int
