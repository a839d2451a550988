// SPDX-License-Identifier: LicenseRef-Velvane
// A DOM serializer that forwards to a serializer object of client code
// across the toolkit's boundary and turns what the client reports into
// toolkit errors.

#ifndef VV_XMP_CLIENT_DOM_SERIALIZER_WRAPPER_IMPL_H
#define VV_XMP_CLIENT_DOM_SERIALIZER_WRAPPER_IMPL_H

#include <memory>

#include "xmp/toolkit/XMPCore/Interfaces/IClientDOMSerializer.h"
#include "xmp/toolkit/XMPCore/source/DOMSerializerImpl.h"

namespace OvexaXMPCore_Int {

/// The client object as the wrappers share it: the last holder to go calls
/// its Dispose (position 4), once.
typedef std::shared_ptr<IClientDOMSerializer_v1> spIClientDOMSerializer;

class ClientDOMSerializerWrapperImpl : public virtual DOMSerializerImpl {
public:
    explicit ClientDOMSerializerWrapperImpl(spIClientDOMSerializer client);

    /// Positions 8 and 9, as for the client parser wrapper.
    void Configure();

    /// A new string filled by the client's serialize (position 7), handed
    /// the node (null for an empty handle), the default prefix map or, when
    /// `map` is given, a copy of the default map merged with `map`, this
    /// serializer's configuration and ReportClientError. Client errors are
    /// thrown as they came back; a raised exception flag throws domain 1
    /// code 200. Errors of the map merge pass through.
    spIUTF8String Serialize(const spINode& node, const spcINameSpacePrefixMap& map) override;

    /// Client serializers take no classic options: always empty.
    spIUTF8String SerializeWithOptions(const spINode& node, uint32 options, uint32 padding, const char* newline,
                                       const char* indent, int32 baseIndent,
                                       const spcINameSpacePrefixMap& map) const override;

    /// The client's answer (position 10).
    uint32 ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const override;

    /// A wrapper sharing the same client object, not asking it again.
    DOMSerializerImpl* CreateEmpty() const override;

protected:
    ~ClientDOMSerializerWrapperImpl() noexcept override = default;

private:
    spIClientDOMSerializer fClient;
};

/// Wraps `serializer` in a new, configured ClientDOMSerializerWrapperImpl.
/// Ownership and errors as for CreateClientDOMParser.
spIDOMSerializer_I CreateClientDOMSerializer(pIClientDOMSerializer_base serializer);

}  // namespace OvexaXMPCore_Int

#endif
