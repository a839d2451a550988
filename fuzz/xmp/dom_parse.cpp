// SPDX-License-Identifier: LicenseRef-Velvane
// Arbitrary bytes through the DOM's RDF parser, configured by the first
// byte, then written back out by the RDF serializer and parsed again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl.h"
#include "xmp/toolkit/XMPCore/source/RDFDOMParserImpl.h"
#include "xmp/toolkit/XMPCore/source/RDFDOMSerializerImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

using namespace OvexaXMPCore_Int;

bool GoOn(void*, void*, std::uint8_t, std::int32_t, const char*) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = XMPMeta::Initialize();
  if (!initialized) return 0;

  std::uint8_t control = 0;
  if (size > 0) {
    control = data[0];
    ++data;
    --size;
  }

  XMPMeta owner;  // lends its error-callback record to the parser
  if (control & 0x40) owner.SetErrorCallback(&GoOn, reinterpret_cast<void*>(&GoOn), nullptr, 0);

  try {
    spIDOMImplementationRegistry_I registry = GetDOMImplementationRegistry();
    spIDOMParser parser = registry->GetParser("rdf");
    parser->SetParameter(kRDFParserRequireXMPMeta, (control & 0x10) != 0);
    parser->SetParameter(kRDFParserStrictAliasing, (control & 0x20) != 0);
    parser->GetInternalDOMParser()->SetErrorCallbackInfo(&owner.errorCallback);

    spIMetadata metadata = parser->Parse(reinterpret_cast<const char*>(data), size);
    if (!metadata) return 0;

    spIDOMSerializer serializer = registry->GetSerializer("rdf");
    serializer->SetParameter(kRDFSerializerUseCompactFormat, (control & 0x01) != 0);
    serializer->SetParameter(kRDFSerializerEncoding, static_cast<std::uint64_t>(control & 0x02 ? 16 : 8));
    spIUTF8String packet = serializer->Serialize(metadata, spcINameSpacePrefixMap());

    spIMetadata again = registry->GetParser("rdf")->Parse(packet->CStr(), packet->Size());
    if (!again) return 0;
  } catch (const spcIError&) {
    // Refused packets are expected outcomes of the toolkit's own error type.
  } catch (const XMP_Error&) {
    // Trees that RDF cannot express are refused by the classic writer.
  }
  return 0;
}
