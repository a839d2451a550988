// SPDX-License-Identifier: LicenseRef-Velvane
// The process-wide catalogue of format handlers and the choice of the handler
// that serves a file being opened.

#ifndef VV_XMP_HANDLER_CATALOG_HPP
#define VV_XMP_HANDLER_CATALOG_HPP

#include <map>
#include <string>

#include "xmp/toolkit/XMPFiles/source/XMPFileHandler.hpp"

/// Entries by format code, in ascending code order.
using XMPFileHandlerTable = std::map<XMP_FileFormat, XMPFileHandlerInfo>;

/// The handler catalogue. Built, filled and discarded only inside the file
/// layer's start-up and shut-down (and by plug-in registration at start-up);
/// read without a lock in between.
class HandlerCatalog {
public:
    /// The catalogue, made empty on first use.
    static HandlerCatalog& Instance();
    /// Destroys the catalogue; the next Instance makes a new, empty one.
    static void Discard();

    /// Registers the handlers linked into this build, each without
    /// replacement. Throws 9 "Failure initializing linked-in file handlers"
    /// after all calls when any was refused.
    void AddLinkedInHandlers();

    /// Register one entry; false when the format is present already (no
    /// replacement), or when a replacement finds nothing to replace or the
    /// format was replaced before. A replaced entry moves to the displaced set.
    bool AddFolderEntry(XMP_FileFormat format, XMP_OptionBits flags, CheckFolderFormatProc checkProc,
                        XMPFileHandlerCTor handlerCTor, bool replaceExisting = false);
    bool AddNormalEntry(XMP_FileFormat format, XMP_OptionBits flags, CheckFileFormatProc checkProc,
                        XMPFileHandlerCTor handlerCTor, bool replaceExisting = false);
    bool AddOwningEntry(XMP_FileFormat format, XMP_OptionBits flags, CheckFileFormatProc checkProc,
                        XMPFileHandlerCTor handlerCTor, bool replaceExisting = false);
    /// Removes the format from the first of the folder, normal and owning tables holding it.
    void DropEntry(XMP_FileFormat format);

    /// The format of a file-name extension (without dot; compared exactly, so
    /// callers lower-case first). Unknown when none.
    static XMP_FileFormat FormatOfExtension(const std::string& extension, bool addIfMissing = false);
    /// The entry of `format` (or, for the unknown format, of the extension's
    /// format) from the normal, owning, then folder table; null when none.
    const XMPFileHandlerInfo* EntryForFormat(XMP_FileFormat format, const std::string& extension) const;
    /// The entry of a format, the displaced one first; null when none.
    const XMPFileHandlerInfo* StandardEntry(XMP_FileFormat format) const;
    bool IsDisplaced(XMP_FileFormat format) const;

    /// The entry of the handler that is to serve the file being opened by
    /// `parent`, or null. May create or delete the parent's own stream and
    /// sets its format and open flags. Check procedures' exceptions pass.
    const XMPFileHandlerInfo* ChooseHandler(XMPFiles* parent, const std::string& filePath, XMP_FileFormat format,
                                            XMP_OptionBits openOptions);

    /// The folder format whose layout `rootPath` holds, or unknown.
    static XMP_FileFormat FolderFormatOfRoot(const std::string& rootPath);
    /// The folder format of a file at root/gp/parent/leaf (gp and parent in upper case).
    static XMP_FileFormat FolderFormatOfPath(const std::string& rootPath, const std::string& gpName,
                                             const std::string& parentName, const std::string& leafName);
    /// The first folder entry whose check accepts (all of them, in code order,
    /// for the unknown format); null when none.
    const XMPFileHandlerInfo* TryFolderEntry(XMP_FileFormat format, const std::string& rootPath,
                                             const std::string& gpName, const std::string& parentName,
                                             const std::string& leafName, XMPFiles* parent) const;

    const XMPFileHandlerTable& FolderEntries() const { return folderEntries; }
    const XMPFileHandlerTable& NormalEntries() const { return normalEntries; }
    const XMPFileHandlerTable& OwningEntries() const { return owningEntries; }

private:
    HandlerCatalog() = default;
    bool AddEntry(XMPFileHandlerTable* table, const XMPFileHandlerInfo& info, bool replaceExisting);
    const XMPFileHandlerInfo* FindIn(const XMPFileHandlerTable& table, XMP_FileFormat format) const;

    XMPFileHandlerTable folderEntries;
    XMPFileHandlerTable normalEntries;
    XMPFileHandlerTable owningEntries;
    XMPFileHandlerTable displacedEntries;
};

#endif  // VV_XMP_HANDLER_CATALOG_HPP
