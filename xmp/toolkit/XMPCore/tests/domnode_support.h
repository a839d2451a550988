// SPDX-License-Identifier: LicenseRef-Velvane
// Small helpers for the concrete-node tests: a path object built from
// segments, and shorthand makers.

#ifndef VV_XMP_DOMNODE_SUPPORT_H
#define VV_XMP_DOMNODE_SUPPORT_H

#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/tests/dom_stub_nodes.h"
#include "xmp/toolkit/XMPCore/tests/dom_test_support.h"

namespace vv_domnode_test {

using namespace OvexaXMPCore;
using namespace OvexaXMPCore_Int;
using namespace vv_dom_test;

inline constexpr const char* kNS = "urn:vv:test:a";
inline constexpr const char* kNS2 = "urn:vv:test:b";

class TestSegment : public virtual IPathSegment_I, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    TestSegment(eSegmentType kind, std::string ns, std::string name, sizet index, std::string value)
        : fKind(kind), fNS(std::move(ns)), fName(std::move(name)), fIndex(index), fValue(std::move(value)) {}
    spcIUTF8String GetNameSpace() const override { return CreateUTF8String(fNS.c_str(), fNS.size()); }
    spcIUTF8String GetName() const override { return CreateUTF8String(fName.c_str(), fName.size()); }
    eSegmentType GetType() const override { return fKind; }
    sizet GetIndex() const noexcept override { return fIndex; }
    spcIUTF8String GetValue() const override { return CreateUTF8String(fValue.c_str(), fValue.size()); }
    spIPathSegment Clone() const override { return {}; }

private:
    eSegmentType fKind;
    std::string fNS, fName;
    sizet fIndex;
    std::string fValue;
};

struct Seg {
    eSegmentType kind;
    const char* ns;
    const char* name;
    sizet index;
    const char* value;
};

class TestPath : public virtual IPath_I, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    explicit TestPath(const std::vector<Seg>& segments) {
        for (const Seg& s : segments) {
            fSegments.push_back(CreateSharedPointer<IPathSegment_v1>(
                new TestSegment(s.kind, s.ns, s.name, s.index, s.value ? s.value : ""), "test", 1));
        }
    }
    spcINameSpacePrefixMap SetNameSpacePrefixMap(const spcINameSpacePrefixMap&) override { return {}; }
    spIUTF8String Serialize(const spcINameSpacePrefixMap&) const override { return {}; }
    void AppendPathSegment(const spcIPathSegment& segment) override { fSegments.push_back(segment); }
    spcIPathSegment RemovePathSegment(sizet) override { return {}; }
    spcIPathSegment GetPathSegment(sizet index) const override {
        return index >= 1 && index <= fSegments.size() ? fSegments[index - 1] : spcIPathSegment();
    }
    sizet Size() const noexcept override { return fSegments.size(); }
    void Clear() noexcept override { fSegments.clear(); }
    spIPath Clone(sizet, sizet) const override { return {}; }

private:
    std::vector<spcIPathSegment> fSegments;
};

inline spcIPath MakePath(const std::vector<Seg>& segments) {
    return CreateSharedPointer<IPath_v1>(new TestPath(segments), "test", 1);
}

inline spISimpleNode Simple(const char* name, const char* value = nullptr, const char* ns = kNS) {
    return CreateSimpleNode(ns, kNPos, name, kNPos, value, kNPos);
}
inline spIStructureNode Struct(const char* name, const char* ns = kNS) {
    return CreateStructureNode(ns, kNPos, name, kNPos);
}
inline spIArrayNode Ordered(const char* name, const char* ns = kNS) {
    return CreateOrderedArrayNode(ns, kNPos, name, kNPos);
}

inline std::string Value(const spINode& node) {
    if (!node) return "<none>";
    spISimpleNode simple = node->ConvertToSimpleNode();
    return simple ? Text(simple->GetValue()) : "<not simple>";
}

/// Names of the children an iterator visits, in order.
inline std::vector<std::string> Visit(spINodeIterator it) {
    std::vector<std::string> names;
    for (; it; it = it->Next()) names.push_back(Text(it->GetNode()->GetName()));
    return names;
}

inline uint64 HeldCount(const spINode& node) { return CountsOf(node.get()).held; }

}  // namespace vv_domnode_test

#endif
