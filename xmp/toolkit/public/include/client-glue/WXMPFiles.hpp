// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of the toolkit's file layer. None raises: each fills the
// result record (message null on success; on failure the error id in
// int32Result, its message, and "XMP" in pointerResult for toolkit errors;
// id 13 for standard-library exceptions, 14 "Caught unknown exception").

#ifndef VV_WXMPFILES_HPP
#define VV_WXMPFILES_HPP

#include "xmp/toolkit/public/include/XMP_FilesOptions.h"
#include "xmp/toolkit/public/include/XMP_IO.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMP_Common.hpp"

/// Opaque handle of a file object as clients see it.
struct WXMP_FilesObject;
using XMPFilesRef = WXMP_FilesObject*;

/// Starts the file layer (counted); int32Result = success.
void WXMPFiles_Initialize(XMP_OptionBits options, WXMP_Result* wResult) noexcept;
/// Balances one WXMPFiles_Initialize; swallows every failure.
void WXMPFiles_Terminate() noexcept;

/// A new file object in pointerResult, reference count 1.
void WXMPFiles_CTor(WXMP_Result* wResult) noexcept;
/// Drops one reference; the object is destroyed at 0. Never fails.
void WXMPFiles_DecrementRefCount(XMPFilesRef xmpObjRef) noexcept;

/// Opens the file behind a client stream; int32Result = opened.
void WXMPFiles_OpenFile(XMPFilesRef xmpObjRef, XMP_IO* clientIO, XMP_FileFormat format, XMP_OptionBits openFlags,
                        WXMP_Result* wResult) noexcept;
/// Opens a path; int32Result = opened.
void WXMPFiles_OpenFile(XMPFilesRef xmpObjRef, XMP_StringPtr filePath, XMP_FileFormat format,
                        XMP_OptionBits openFlags, WXMP_Result* wResult) noexcept;
/// Writes a staged update and closes.
void WXMPFiles_CloseFile(XMPFilesRef xmpObjRef, XMP_OptionBits closeFlags, WXMP_Result* wResult) noexcept;
/// Copies the file's XMP into `xmpRef` (may be null); int32Result = the file has XMP.
void WXMPFiles_GetXMP(XMPFilesRef xmpObjRef, XMPMetaRef xmpRef, WXMP_Result* wResult) noexcept;
/// Stages new XMP: the object `xmpRef`, or when it is null the packet text.
void WXMPFiles_PutXMP(XMPFilesRef xmpObjRef, XMPMetaRef xmpRef, XMP_StringPtr xmpPacket, XMP_StringLen xmpPacketLen,
                      WXMP_Result* wResult) noexcept;

#endif  // VV_WXMPFILES_HPP
