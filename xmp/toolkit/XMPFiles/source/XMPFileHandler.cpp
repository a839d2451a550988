// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPFiles/source/XMPFileHandler.hpp"

#include "xmp/toolkit/XMPFiles/source/XMPFiles.hpp"

namespace {

constexpr XMP_OptionBits kNotTypicalEmbedding =
    kXMPFiles_HandlerOwnsFile | kXMPFiles_UsesSidecarXMP | kXMPFiles_FolderBasedFormat;

// The base operations serve handlers that embed XMP in the one file the
// front end opened by path; anything else must override them.
void CheckTypicalEmbedding(const XMPFileHandler& handler, XMP_StringPtr notTypical, XMP_StringPtr clientIO) {
    if ((handler.handlerFlags & kNotTypicalEmbedding) != 0) XMP_Throw(notTypical, kXMPErr_InternalFailure);
    if (handler.parent == nullptr || handler.parent->filePath.empty()) XMP_Throw(clientIO, kXMPErr_InternalFailure);
}

}  // namespace

XMPFileHandler::XMPFileHandler(XMPFiles* parent) : parent(parent) {
    if (parent != nullptr) xmpMeta.SetErrorCallback(&ErrorNotifyAdaptor, &parent->errorCallback, 1);
}

XMPFileHandler::~XMPFileHandler() = default;

bool XMPFileHandler::GetFileModDate(XMP_DateTimeRecord* modDate) {
    CheckTypicalEmbedding(*this, "Base implementation of GetFileModDate only for typical embedding handlers",
                          "GetFileModDate cannot be used with client-provided I/O");
    return Host_IO::GetModifyDate(parent->filePath.c_str(), modDate);
}

void XMPFileHandler::FillMetadataFiles(std::vector<std::string>* metadataFiles) {
    CheckTypicalEmbedding(*this, "Base implementation of FillMetadataFiles only for typical embedding handlers",
                          "FillMetadataFiles cannot be used with client-provided I/O");
    metadataFiles->push_back(parent->filePath);
}

void XMPFileHandler::FillAssociatedResources(std::vector<std::string>* resourceList) {
    CheckTypicalEmbedding(*this, "GetAssociatedResources is not implemented for this file format",
                          "GetAssociatedResources cannot be used with client-provided I/O");
    resourceList->push_back(parent->filePath);
}

bool XMPFileHandler::IsMetadataWritable() {
    CheckTypicalEmbedding(*this, "IsMetadataWritable is not implemented for this file format",
                          "IsMetadataWritable cannot be used with client-provided I/O");
    try {
        return Host_IO::Writable(parent->filePath.c_str(), false);
    } catch (const XMP_Error&) {
        return false;
    }
}

void XMPFileHandler::ProcessXMP() {
    if (!hasXMP || xmpProcessed) return;
    if ((handlerFlags & kXMPFiles_CanReconcile) != 0) {
        XMP_Throw("Reconciling file handlers must implement ProcessXMP", kXMPErr_InternalFailure);
    }
    SXMPUtils::RemoveProperties(&xmpMeta, nullptr, nullptr, 1);
    xmpMeta.ParseFromBuffer(xmpPacket.c_str(), static_cast<XMP_StringLen>(xmpPacket.size()), 0);
    xmpProcessed = true;
}

void FillPacketInfo(const std::string& packet, XMP_PacketInfo* info) {
    const size_t n = packet.size();
    if (n == 0) return;
    const auto* b = reinterpret_cast<const XMP_Uns8*>(packet.data());

    XMP_Uns8 form = kXMP_Char8Bit;
    if (n == 1) {
        form = kXMP_Char8Bit;
    } else if (n < 4) {
        if (b[0] == 0) {
            form = kXMP_Char16BitBig;
        } else if (b[1] == 0) {
            form = kXMP_Char16BitLittle;
        } else if (b[0] == 0xFE && b[1] == 0xFF) {
            form = kXMP_Char16BitBig;
        } else if (b[0] == 0xFF && b[1] == 0xFE) {
            form = kXMP_Char16BitLittle;
        }
    } else if (b[0] == 0xFF) {
        if (b[1] != 0xFE) {
            form = kXMP_CharUnknown;
        } else {
            form = (b[2] == 0 && b[3] == 0) ? kXMP_Char32BitLittle : kXMP_Char16BitLittle;
        }
    } else if (b[0] == 0xFE) {
        form = b[1] == 0xFF ? kXMP_Char16BitBig : kXMP_CharUnknown;
    } else if (b[0] == 0x00) {
        if (b[1] != 0) {
            form = kXMP_Char16BitBig;
        } else if (b[2] == 0xFE) {
            form = b[3] == 0xFF ? kXMP_Char32BitBig : kXMP_CharUnknown;
        } else if (b[2] != 0) {
            form = kXMP_CharUnknown;
        } else {
            form = b[3] != 0 ? kXMP_Char32BitBig : kXMP_CharUnknown;
        }
    } else {
        if (b[1] != 0) {
            form = kXMP_Char8Bit;
        } else if (b[2] != 0 || b[3] != 0) {
            form = kXMP_Char16BitLittle;
        } else {
            form = kXMP_Char32BitLittle;
        }
    }
    info->charForm = form;

    size_t unit = 1;
    if (form == kXMP_Char16BitBig || form == kXMP_Char16BitLittle) unit = 2;
    if (form == kXMP_Char32BitBig || form == kXMP_Char32BitLittle) unit = 4;

    const size_t lt = packet.rfind('<');
    if (lt == std::string::npos || n - lt < 18 * unit) return;

    static const char kTrailer[] = "<?xpacket end=";
    for (size_t i = 0; i < 13; ++i) {
        const size_t at = lt + i * unit;
        if (b[at] != static_cast<XMP_Uns8>(kTrailer[i])) return;
        for (size_t k = 1; k < unit; ++k) {
            if (b[at + k] != 0) return;
        }
    }
    info->hasWrapper = true;
    if (b[lt + 15 * unit] == 'w') info->writable = true;

    // The padding is what lies between the last '>' before the trailer and
    // the trailer itself.
    for (size_t k = 1; k * unit <= lt; ++k) {
        if (b[lt - k * unit] == '>') {
            info->padding = static_cast<XMP_Int32>((k - 1) * unit);
            break;
        }
    }
}

void ReadXMPPacket(XMPFileHandler* handler) {
    const XMP_Int32 length = handler->packetInfo.length;
    if (length == 0) XMP_Throw("ReadXMPPacket - No XMP packet", kXMPErr_BadXMP);
    if (length < 0) XMP_Throw("ReadXMPPacket - No XMP packet", kXMPErr_BadXMP);
    handler->xmpPacket.assign(static_cast<size_t>(length), ' ');
    XMP_IO* fileRef = handler->parent->fileIO;
    fileRef->Seek(handler->packetInfo.offset, kXMP_SeekFromStart);
    fileRef->Read(handler->xmpPacket.data(), static_cast<XMP_Uns32>(length), true);
}
