// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPFiles/source/HandlerCatalog.hpp"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "xmp/toolkit/XMPFiles/source/XMPFiles.hpp"
#include "xmp/toolkit/source/Host_IO.hpp"
#include "xmp/toolkit/source/XIO.hpp"

namespace {

constexpr XMP_FileFormat FourCC(const char (&code)[5]) {
    return (static_cast<XMP_FileFormat>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<XMP_FileFormat>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<XMP_FileFormat>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<XMP_FileFormat>(static_cast<unsigned char>(code[3]));
}

struct ExtensionRow {
    const char* extension;
    XMP_FileFormat format;
};

// Lower-case extensions, first match wins.
const ExtensionRow kExtensionTable[] = {
    {"pdf", FourCC("PDF ")},   {"ps", FourCC("PS  ")},    {"eps", FourCC("EPS ")},   {"jpg", FourCC("JPEG")},
    {"jpeg", FourCC("JPEG")},  {"jpx", FourCC("JPX ")},   {"tif", FourCC("TIFF")},   {"tiff", FourCC("TIFF")},
    {"dng", FourCC("TIFF")},   {"gif", FourCC("GIF ")},   {"giff", FourCC("GIF ")},  {"png", FourCC("PNG ")},
    {"swf", FourCC("SWF ")},   {"flv", FourCC("FLV ")},   {"aif", FourCC("AIFF")},   {"mov", FourCC("MOV ")},
    {"avi", FourCC("AVI ")},   {"cin", FourCC("CIN ")},   {"wav", FourCC("WAV ")},   {"mp3", FourCC("MP3 ")},
    {"mp4", FourCC("MP4 ")},   {"m4v", FourCC("MP4 ")},   {"m4a", FourCC("MP4 ")},   {"f4v", FourCC("MP4 ")},
    {"3gp", FourCC("MP4 ")},   {"3g2", FourCC("MP4 ")},   {"crm", FourCC("MP4 ")},   {"wma", FourCC("WMAV")},
    {"wmv", FourCC("WMAV")},   {"mxf", FourCC("MXF ")},   {"r3d", FourCC("RED ")},   {"mpg", FourCC("MPEG")},
    {"mpeg", FourCC("MPEG")},  {"mp2", FourCC("MPEG")},   {"mod", FourCC("MPEG")},   {"m2v", FourCC("MPEG")},
    {"mpa", FourCC("MPEG")},   {"mpv", FourCC("MPEG")},   {"m2p", FourCC("MPEG")},   {"m2a", FourCC("MPEG")},
    {"m2t", FourCC("MPEG")},   {"mpe", FourCC("MPEG")},   {"vob", FourCC("MPEG")},   {"ms-pvr", FourCC("MPEG")},
    {"dvr-ms", FourCC("MPEG")}, {"heic", FourCC("HEIF")}, {"heif", FourCC("HEIF")},  {"avc1", FourCC("HEIF")},
    {"html", FourCC("HTML")},  {"xml", FourCC("XML ")},   {"txt", FourCC("text")},   {"text", FourCC("text")},
    {"svg", FourCC("SVG ")},   {"psd", FourCC("PSD ")},   {"qltd", FourCC("QLTD")},  {"qltt", FourCC("QLTD")},
    {"ucf", FourCC("UCF ")},   {"webp", FourCC("WEBP")},
};

void ToUpperASCII(std::string* text) {
    for (char& c : *text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

bool IsFolder(const std::string& path) { return Host_IO::GetFileMode(path.c_str()) == Host_IO::kFMode_IsFolder; }
bool IsFile(const std::string& path) { return Host_IO::GetFileMode(path.c_str()) == Host_IO::kFMode_IsFile; }

bool OneOf(const std::string& value, std::initializer_list<const char*> choices) {
    for (const char* choice : choices) {
        if (value == choice) return true;
    }
    return false;
}

HandlerCatalog* sCatalog = nullptr;

}  // namespace

HandlerCatalog& HandlerCatalog::Instance() {
    if (sCatalog == nullptr) sCatalog = new HandlerCatalog();
    return *sCatalog;
}

void HandlerCatalog::Discard() {
    delete sCatalog;
    sCatalog = nullptr;
}

void HandlerCatalog::AddLinkedInHandlers() {
    // The format handlers are built as separate pieces; each one adds its
    // registration here when it is linked in. None is linked in yet, so the
    // catalogue starts empty and opens fall back to the front end's own
    // choices (scanning, the generic handler, or a refusal).
    bool allOK = true;
    if (!allOK) XMP_Throw("Failure initializing linked-in file handlers", kXMPErr_InternalFailure);
}

const XMPFileHandlerInfo* HandlerCatalog::FindIn(const XMPFileHandlerTable& table, XMP_FileFormat format) const {
    auto found = table.find(format);
    return found == table.end() ? nullptr : &found->second;
}

bool HandlerCatalog::AddEntry(XMPFileHandlerTable* table, const XMPFileHandlerInfo& info, bool replaceExisting) {
    if (!replaceExisting) {
        if (folderEntries.count(info.format) != 0 || normalEntries.count(info.format) != 0 ||
            owningEntries.count(info.format) != 0) {
            return false;
        }
        table->emplace(info.format, info);
        return true;
    }
    if (displacedEntries.count(info.format) != 0) return false;
    const XMPFileHandlerInfo* existing = FindIn(folderEntries, info.format);
    if (existing == nullptr) existing = FindIn(normalEntries, info.format);
    if (existing == nullptr) existing = FindIn(owningEntries, info.format);
    if (existing == nullptr) return false;
    displacedEntries.emplace(info.format, *existing);
    DropEntry(info.format);
    table->emplace(info.format, info);
    return true;
}

bool HandlerCatalog::AddFolderEntry(XMP_FileFormat format, XMP_OptionBits flags, CheckFolderFormatProc checkProc,
                                    XMPFileHandlerCTor handlerCTor, bool replaceExisting) {
    XMPFileHandlerInfo info;
    info.format = format;
    info.flags = flags;
    info.folderCheckProc = checkProc;
    info.handlerCTor = handlerCTor;
    return AddEntry(&folderEntries, info, replaceExisting);
}

bool HandlerCatalog::AddNormalEntry(XMP_FileFormat format, XMP_OptionBits flags, CheckFileFormatProc checkProc,
                                    XMPFileHandlerCTor handlerCTor, bool replaceExisting) {
    XMPFileHandlerInfo info;
    info.format = format;
    info.flags = flags;
    info.checkProc = checkProc;
    info.handlerCTor = handlerCTor;
    return AddEntry(&normalEntries, info, replaceExisting);
}

bool HandlerCatalog::AddOwningEntry(XMP_FileFormat format, XMP_OptionBits flags, CheckFileFormatProc checkProc,
                                    XMPFileHandlerCTor handlerCTor, bool replaceExisting) {
    XMPFileHandlerInfo info;
    info.format = format;
    info.flags = flags;
    info.checkProc = checkProc;
    info.handlerCTor = handlerCTor;
    return AddEntry(&owningEntries, info, replaceExisting);
}

void HandlerCatalog::DropEntry(XMP_FileFormat format) {
    if (folderEntries.erase(format) != 0) return;
    if (normalEntries.erase(format) != 0) return;
    owningEntries.erase(format);
}

XMP_FileFormat HandlerCatalog::FormatOfExtension(const std::string& extension, bool addIfMissing) {
    if (!extension.empty()) {
        for (const ExtensionRow& row : kExtensionTable) {
            if (extension == row.extension) return row.format;
        }
    }
    // Plug-in handlers would name further formats here; the plug-in layer is
    // not part of this build, and without it the answer is unknown.
    (void)addIfMissing;
    return kXMP_UnknownFile;
}

const XMPFileHandlerInfo* HandlerCatalog::EntryForFormat(XMP_FileFormat format, const std::string& extension) const {
    if (format == kXMP_UnknownFile) {
        format = FormatOfExtension(extension, false);
        if (format == kXMP_UnknownFile) return nullptr;
    }
    if (const XMPFileHandlerInfo* e = FindIn(normalEntries, format)) return e;
    if (const XMPFileHandlerInfo* e = FindIn(owningEntries, format)) return e;
    return FindIn(folderEntries, format);
}

const XMPFileHandlerInfo* HandlerCatalog::StandardEntry(XMP_FileFormat format) const {
    if (const XMPFileHandlerInfo* e = FindIn(displacedEntries, format)) return e;
    if (const XMPFileHandlerInfo* e = FindIn(folderEntries, format)) return e;
    if (const XMPFileHandlerInfo* e = FindIn(normalEntries, format)) return e;
    return FindIn(owningEntries, format);
}

bool HandlerCatalog::IsDisplaced(XMP_FileFormat format) const { return displacedEntries.count(format) != 0; }

XMP_FileFormat HandlerCatalog::FolderFormatOfRoot(const std::string& rootPath) {
    if (IsFolder(rootPath + "/CONTENTS/AVCLIP")) return FourCC("AVCU");
    if (IsFolder(rootPath + "/CONTENTS/CLIP")) return FourCC("P2  ");
    if (IsFolder(rootPath + "/Clip") && IsFile(rootPath + "/MEDIAPRO.XML")) return FourCC("XDCF");
    if (IsFolder(rootPath + "/PROAV/CLPR")) return FourCC("XDCS");
    if (IsFolder(rootPath + "/BPAV/CLPR")) return FourCC("XDCX");
    if (IsFolder(rootPath + "/VIDEO/HVR")) return FourCC("SHDV");
    if (IsFolder(rootPath + "/BDMV/CLIPINF")) return FourCC("AVHD");
    if (IsFolder(rootPath + "/CONTENTS/CLIPS001")) return FourCC("CNXF");
    return kXMP_UnknownFile;
}

XMP_FileFormat HandlerCatalog::FolderFormatOfPath(const std::string& rootPath, const std::string& gpName,
                                                  const std::string& parentName, const std::string& leafName) {
    std::string rootName = rootPath;
    std::string rootLeaf;
    XIO::SplitLeafName(&rootName, &rootLeaf);
    ToUpperASCII(&rootLeaf);

    if (gpName == "CONTENTS" && leafName.size() == 8 && OneOf(parentName, {"CLIP", "ICON", "PROXY", "AVCLIP"})) {
        return FourCC("AVCU");
    }
    if (gpName == "CONTENTS" && OneOf(parentName, {"CLIP", "ICON", "VIDEO", "AUDIO", "VOICE", "PROXY"})) {
        return FourCC("P2  ");
    }
    if (gpName == "CLPR" && rootLeaf == "BPAV") return FourCC("XDCX");
    if (OneOf(parentName, {"CLIP", "EDIT", "SUB"})) return FourCC("XDCF");
    if (OneOf(gpName, {"CLPR", "EDTR"}) && rootLeaf == "PROAV") return FourCC("XDCS");
    if (gpName == "VIDEO" && parentName == "HVR") return FourCC("SHDV");
    if (gpName == "BDMV" && OneOf(parentName, {"CLIPINF", "STREAM"})) return FourCC("AVHD");
    if (gpName == "CLIPS001" && rootLeaf == "CONTENTS") return FourCC("CNXF");
    return kXMP_UnknownFile;
}

const XMPFileHandlerInfo* HandlerCatalog::TryFolderEntry(XMP_FileFormat format, const std::string& rootPath,
                                                         const std::string& gpName, const std::string& parentName,
                                                         const std::string& leafName, XMPFiles* parent) const {
    if (format == kXMP_UnknownFile) {
        for (const auto& [code, entry] : folderEntries) {
            if (entry.folderCheckProc != nullptr &&
                entry.folderCheckProc(code, rootPath, gpName, parentName, leafName, parent)) {
                return &entry;
            }
        }
        return nullptr;
    }
    const XMPFileHandlerInfo* entry = FindIn(folderEntries, format);
    if (entry != nullptr && entry->folderCheckProc != nullptr &&
        entry->folderCheckProc(format, rootPath, gpName, parentName, leafName, parent)) {
        return entry;
    }
    return nullptr;
}

const XMPFileHandlerInfo* HandlerCatalog::ChooseHandler(XMPFiles* parent, const std::string& filePath,
                                                        XMP_FileFormat format, XMP_OptionBits openOptions) {
    const bool readOnly = (openOptions & kXMPFiles_OpenForUpdate) == 0;
    const bool havePath = !filePath.empty();
    Host_IO::FileMode fileMode = Host_IO::kFMode_DoesNotExist;
    std::string folderPath;
    std::string leafName;
    std::string extension;

    // 1. Path checks.
    if (havePath) {
        fileMode = Host_IO::GetFileMode(filePath.c_str());
        if (fileMode == Host_IO::kFMode_IsFolder || fileMode == Host_IO::kFMode_IsOther) return nullptr;
        folderPath = filePath;
        XIO::SplitLeafName(&folderPath, &leafName);
        if (leafName.empty()) return nullptr;
        if (fileMode == Host_IO::kFMode_IsFile) XIO::SplitFileExtension(&leafName, &extension, true);
    }

    // 2.
    parent->format = kXMP_UnknownFile;
    parent->openFlags = openOptions;

    auto ensureStream = [&]() -> bool {
        if (parent->fileIO == nullptr) parent->OpenOwnStream(readOnly);
        return parent->fileIO != nullptr;
    };

    // 3. The given format.
    if (format != kXMP_UnknownFile) {
        const XMPFileHandlerInfo* entry = EntryForFormat(format, std::string());
        bool folderFormat = false;
        if (entry != nullptr) {
            if (parent->fileIO == nullptr && (entry->flags & kXMPFiles_HandlerOwnsFile) == 0) {
                if (!ensureStream()) return nullptr;
            }
            parent->format = format;
            folderFormat = (entry->flags & kXMPFiles_FolderBasedFormat) != 0;
            if (!folderFormat) {
                const bool skipCheck =
                    (entry->flags & (kXMPFiles_HandlerOwnsFile | kXMPFiles_UsesSidecarXMP)) != 0 && !havePath;
                if (!skipCheck && entry->checkProc != nullptr &&
                    entry->checkProc(format, filePath, parent->fileIO, parent)) {
                    return entry;
                }
            }
        }
        if (!folderFormat && (openOptions & kXMPFiles_OpenStrictly) != 0) return nullptr;
    }

    // 4. Folder formats.
    if (havePath) {
        if (fileMode == Host_IO::kFMode_IsFile) {
            std::string rootPath = folderPath;
            std::string parentName;
            std::string gpName;
            XIO::SplitLeafName(&rootPath, &parentName);
            XIO::SplitLeafName(&rootPath, &gpName);
            const std::string origGPName = gpName;
            ToUpperASCII(&parentName);
            ToUpperASCII(&gpName);
            const XMP_FileFormat folderFormat = FolderFormatOfPath(rootPath, gpName, parentName, leafName);
            parent->format = folderFormat;
            if (folderFormat != kXMP_UnknownFile) {
                const std::string& checkGP = folderFormat == FourCC("XDCF") ? origGPName : gpName;
                const XMPFileHandlerInfo* entry = FindIn(folderEntries, folderFormat);
                if (entry != nullptr && entry->folderCheckProc != nullptr &&
                    entry->folderCheckProc(folderFormat, rootPath, checkGP, parentName, leafName, parent)) {
                    return entry;
                }
            }
        } else {
            const std::string& rootPath = folderPath;
            if (!IsFolder(rootPath)) return nullptr;
            XMP_FileFormat folderFormat = FolderFormatOfRoot(rootPath);
            parent->format = folderFormat;
            if (folderFormat == kXMP_UnknownFile) return nullptr;
            const XMPFileHandlerInfo* entry = TryFolderEntry(folderFormat, rootPath, "", "", leafName, parent);
            if (entry != nullptr) return entry;
            if (folderFormat == FourCC("AVCU")) {
                parent->format = FourCC("P2  ");
                return TryFolderEntry(FourCC("P2  "), rootPath, "", "", leafName, parent);
            }
            return nullptr;
        }
    }

    // 5. The extension.
    if (havePath) {
        const XMPFileHandlerInfo* entry = EntryForFormat(kXMP_UnknownFile, extension);
        if (entry != nullptr && (entry->flags & kXMPFiles_FolderBasedFormat) == 0) {
            const bool owns = (entry->flags & kXMPFiles_HandlerOwnsFile) != 0;
            if (parent->fileIO != nullptr && owns) {
                parent->ReleaseOwnStream();
            } else if (parent->fileIO == nullptr && !owns) {
                if (!ensureStream()) return nullptr;
            }
            parent->format = entry->format;
            if (entry->checkProc != nullptr && entry->checkProc(entry->format, filePath, parent->fileIO, parent)) {
                return entry;
            }
        }
    }

    // 6. Every normal handler.
    if (!ensureStream()) return nullptr;
    for (const auto& [code, entry] : normalEntries) {
        parent->format = kXMP_UnknownFile;
        if (entry.checkProc != nullptr && entry.checkProc(code, filePath, parent->fileIO, parent)) return &entry;
    }

    // 7. Every owning handler, for paths only.
    if (!havePath) return nullptr;
    parent->ReleaseOwnStream();
    for (const auto& [code, entry] : owningEntries) {
        parent->format = kXMP_UnknownFile;
        if (entry.checkProc != nullptr && entry.checkProc(code, filePath, nullptr, parent)) return &entry;
    }
    return nullptr;
}
