// SPDX-License-Identifier: LicenseRef-Velvane
// A DOM parser that forwards to a parser object of client code across the
// toolkit's boundary and turns what the client reports into toolkit errors.

#ifndef VV_XMP_CLIENT_DOM_PARSER_WRAPPER_IMPL_H
#define VV_XMP_CLIENT_DOM_PARSER_WRAPPER_IMPL_H

#include <memory>

#include "xmp/toolkit/XMPCore/Interfaces/IClientDOMParser.h"
#include "xmp/toolkit/XMPCore/source/DOMParserImpl.h"

namespace OvexaXMPCore_Int {

/// The client object as the wrappers share it: the last holder to go calls
/// its Dispose (position 4), once.
typedef std::shared_ptr<IClientDOMParser_v1> spIClientDOMParser;

class ClientDOMParserWrapperImpl : public virtual DOMParserImpl {
public:
    explicit ClientDOMParserWrapperImpl(spIClientDOMParser client);

    /// Asks the client whether its keys are case-sensitive (position 8) and
    /// sets the key folding to match, then lets it declare its parameters
    /// (position 9). A client error is thrown as it came back; a raised
    /// exception flag throws domain 1 code 200.
    void Configure();

    /// The client's parse (position 7) with this parser's configuration and
    /// ReportClientError; empty when the client returns null without an
    /// error. Client errors as for Configure.
    spINode ParseToNode(const char* buffer, sizet bufferLength) override;

    /// The client's answer (position 10). Client errors as for Configure.
    uint32 ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const override;

    /// A wrapper sharing the same client object; the client is not asked
    /// again (Clone copies the configuration, key folding included).
    DOMParserImpl* CreateEmpty() const override;

protected:
    ~ClientDOMParserWrapperImpl() noexcept override = default;

private:
    spIClientDOMParser fClient;
};

/// Wraps `parser` in a new, configured ClientDOMParserWrapperImpl (see
/// Configure). The object passes to the toolkit with the call: it is
/// disposed once, when the last wrapper sharing it goes, and at once when
/// this throws. Errors: null `parser` throws domain 1 code 1 (notified);
/// client errors as for Configure; std::bad_alloc.
spIDOMParser_I CreateClientDOMParser(pIClientDOMParser_base parser);

/// Throws what a client reported after one call: its error (taking over the
/// reference it carries) as it is, else domain 1 code 200 "Unknown Exception
/// caught in the client code" (notified, located at `file`/`line`) for a
/// non-zero flag. Does nothing when neither was reported.
void CheckClientReport(pcIError_base error, uint32 unknownExceptionCaught, const char* file, uint64 line);

}  // namespace OvexaXMPCore_Int

#endif
