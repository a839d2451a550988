// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/public/include/client-glue/WXMPFiles.hpp"

#include <exception>
#include <string>

#include "xmp/toolkit/XMPFiles/source/XMPFiles.hpp"

namespace {

// The message must stay readable after the entry returns; one copy per
// thread lives until that thread's next failing entry.
thread_local std::string tFailureText;

template <class Body>
void Run(WXMP_Result* wResult, Body body) noexcept {
    wResult->message = nullptr;
    try {
        body();
    } catch (const XMP_Error& error) {
        wResult->int32Result = static_cast<XMP_Uns32>(error.GetID());
        tFailureText = error.GetErrMsg() != nullptr ? error.GetErrMsg() : "";
        wResult->message = tFailureText.c_str();
        wResult->pointerResult = const_cast<char*>("XMP");
    } catch (const std::exception& error) {
        wResult->int32Result = kXMPErr_StdException;
        try {
            tFailureText = error.what();
        } catch (...) {
            tFailureText.clear();
        }
        wResult->message = tFailureText.c_str();
    } catch (...) {
        wResult->int32Result = kXMPErr_UnknownException;
        wResult->message = "Caught unknown exception";
    }
}

XMPFiles* Files(XMPFilesRef ref) {
    if (ref == nullptr) XMP_Throw("Null file object", kXMPErr_BadParam);
    return reinterpret_cast<XMPFiles*>(ref);
}

// Runs `body` on the object under its lock for writing.
template <class Body>
void RunLocked(XMPFilesRef ref, WXMP_Result* wResult, Body body) noexcept {
    Run(wResult, [&] {
        XMPFiles* files = Files(ref);
        XMP_AutoLock guard(&files->lock, true);
        body(files);
    });
}

}  // namespace

void WXMPFiles_Initialize(XMP_OptionBits options, WXMP_Result* wResult) noexcept {
    Run(wResult, [&] { wResult->int32Result = XMPFiles::Initialize(options, nullptr, nullptr) ? 1 : 0; });
}

void WXMPFiles_Terminate() noexcept {
    try {
        XMPFiles::Terminate();
    } catch (...) {
    }
}

void WXMPFiles_CTor(WXMP_Result* wResult) noexcept {
    Run(wResult, [&] {
        auto* files = new XMPFiles;
        files->clientRefCount = 1;
        wResult->pointerResult = files;
    });
}

void WXMPFiles_DecrementRefCount(XMPFilesRef xmpObjRef) noexcept {
    if (xmpObjRef == nullptr) return;
    auto* files = reinterpret_cast<XMPFiles*>(xmpObjRef);
    bool destroy = false;
    try {
        XMP_AutoLock guard(&files->lock, true);
        --files->clientRefCount;
        destroy = files->clientRefCount <= 0;
    } catch (...) {
        return;
    }
    if (destroy) delete files;
}

void WXMPFiles_OpenFile(XMPFilesRef xmpObjRef, XMP_IO* clientIO, XMP_FileFormat format, XMP_OptionBits openFlags,
                        WXMP_Result* wResult) noexcept {
    RunLocked(xmpObjRef, wResult,
              [&](XMPFiles* files) { wResult->int32Result = files->OpenFile(clientIO, format, openFlags) ? 1 : 0; });
}

void WXMPFiles_OpenFile(XMPFilesRef xmpObjRef, XMP_StringPtr filePath, XMP_FileFormat format,
                        XMP_OptionBits openFlags, WXMP_Result* wResult) noexcept {
    RunLocked(xmpObjRef, wResult,
              [&](XMPFiles* files) { wResult->int32Result = files->OpenFile(filePath, format, openFlags) ? 1 : 0; });
}

void WXMPFiles_CloseFile(XMPFilesRef xmpObjRef, XMP_OptionBits closeFlags, WXMP_Result* wResult) noexcept {
    RunLocked(xmpObjRef, wResult, [&](XMPFiles* files) { files->CloseFile(closeFlags); });
}

void WXMPFiles_GetXMP(XMPFilesRef xmpObjRef, XMPMetaRef xmpRef, WXMP_Result* wResult) noexcept {
    RunLocked(xmpObjRef, wResult, [&](XMPFiles* files) {
        if (xmpRef == nullptr) {
            wResult->int32Result = files->GetXMP(nullptr, nullptr, nullptr, nullptr) ? 1 : 0;
        } else {
            SXMPMeta meta(xmpRef);
            wResult->int32Result = files->GetXMP(&meta, nullptr, nullptr, nullptr) ? 1 : 0;
        }
    });
}

void WXMPFiles_PutXMP(XMPFilesRef xmpObjRef, XMPMetaRef xmpRef, XMP_StringPtr xmpPacket, XMP_StringLen xmpPacketLen,
                      WXMP_Result* wResult) noexcept {
    RunLocked(xmpObjRef, wResult, [&](XMPFiles* files) {
        if (xmpRef != nullptr) {
            files->PutXMP(SXMPMeta(xmpRef));
        } else {
            files->PutXMP(xmpPacket, xmpPacketLen);
        }
    });
}
