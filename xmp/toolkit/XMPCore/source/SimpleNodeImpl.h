// SPDX-License-Identifier: LicenseRef-Velvane
// A leaf node holding one UTF-8 value and a flag marking it as a URI.

#ifndef VV_XMP_SIMPLE_NODE_IMPL_H
#define VV_XMP_SIMPLE_NODE_IMPL_H

#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/source/NodeImpl.h"

namespace OvexaXMPCore_Int {

class SimpleNodeImpl : public virtual ISimpleNode_I, public virtual NodeImpl {
public:
    /// `value` may be null (empty value). Throws the name errors of NodeImpl.
    SimpleNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                   const char* value, sizet valueLength);

    eNodeType GetNodeType() const override;
    bool HasContent() const override;
    spISimpleNode ConvertToSimpleNode() override;

    /// The value string itself: later changes show through the handle.
    spcIUTF8String GetValue() const override;
    /// Always registers a change, even for the current value.
    void SetValue(const char* value, sizet valueLength) override;
    bool IsURIType() const override;
    void SetURIType(bool isURI) override;

    void ClearContents() override;
    spINode CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                          sizet qualifiersCount) const override;
    void AcknowledgeChildChanges() const noexcept override;

protected:
    ~SimpleNodeImpl() noexcept override = default;

private:
    spIUTF8String fValue;
    bool fIsURI = false;
};

/// Internal maker from shared strings; an empty `value` gives an empty value.
spISimpleNode CreateSimpleNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name,
                               const spcIUTF8String& value);

}  // namespace OvexaXMPCore_Int

#endif
