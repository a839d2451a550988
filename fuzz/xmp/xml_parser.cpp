// SPDX-License-Identifier: LicenseRef-Velvane
// Arbitrary bytes through the XML parser adapter, fed in pieces whose size
// the first input byte chooses, then written back out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "xmp/toolkit/source/XMLParserAdapter.hpp"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"

namespace {

// Accepts recoverable problems so that parsing goes on after them.
class AcceptingCallback : public GenericErrorCallback {
public:
    bool CanNotify() const override { return true; }
    bool CallClient(XMP_StringPtr, XMP_ErrorSeverity, XMP_Int32, XMP_StringPtr) const override { return true; }
};

void EnsureNamespaceTable() {
    if (sRegisteredNamespaces != nullptr) return;
    sRegisteredNamespaces = new XMP_NamespaceTable;
    sRegisteredNamespaces->Define(kXMP_NS_XML, "xml");
    sRegisteredNamespaces->Define(kXMP_NS_RDF, "rdf");
    sRegisteredNamespaces->Define(kXMP_NS_DC, "dc");
    sRegisteredNamespaces->Define(kXMP_NS_Meta, "x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureNamespaceTable();
    size_t piece = size;
    if (size > 0) {
        piece = (data[0] % 16 == 0) ? size : data[0] % 16;
        ++data;
        --size;
    }
    if (piece == 0) piece = 1;

    AcceptingCallback callback;
    std::unique_ptr<XMLParserAdapter> adapter(XMP_NewExpatAdapter(false));
    adapter->SetErrorCallback(&callback);
    try {
        for (size_t pos = 0; pos < size; pos += piece) {
            adapter->ParseBuffer(data + pos, std::min(piece, size - pos), false);
        }
        adapter->ParseBuffer(nullptr, 0, true);
        std::string out;
        adapter->tree.Serialize(&out);
        if (adapter->rootNode != nullptr) adapter->rootNode->Serialize(&out);
    } catch (const XMP_Error&) {
        // Fatal reports end the parse; that is an expected outcome.
    }
    return 0;
}
