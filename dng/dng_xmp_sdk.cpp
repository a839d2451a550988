// SPDX-License-Identifier: LicenseRef-Velvane

#include "dng/dng_xmp_sdk.h"

#include <cstring>
#include <new>
#include <string>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_string.h"
#include "dng/dng_string_list.h"

class dng_xmp_sdk_holder
{
public:
    std::unique_ptr<SXMPMeta> fMeta;
};

namespace {

bool gXMPToolkitReady = false;

// The toolkit's entries report std::bad_alloc as a standard-library failure
// carrying the exception's text, so that text is the only trace of it.
bool IsOutOfMemory(const XMP_Error& error)
{
    if (error.GetID() == kXMPErr_NoMemory)
        return true;
    return error.GetID() == kXMPErr_StdException && error.GetErrMsg() != nullptr &&
           std::strcmp(error.GetErrMsg(), std::bad_alloc().what()) == 0;
}

// Called inside a catch block: maps the failure in flight by the fatal policy.
[[noreturn]] void ThrowFatal()
{
    try
    {
        throw;
    }
    catch (const dng_exception&)
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull();
    }
    catch (const XMP_Error& error)
    {
        if (IsOutOfMemory(error))
            ThrowMemoryFull();
        ThrowProgramError();
    }
    catch (...)
    {
        ThrowProgramError();
    }
}

// Called inside a catch block: exhausted memory leaves as 100005, anything
// else is dropped (quiet and lenient policies).
void ThrowIfOutOfMemory()
{
    try
    {
        throw;
    }
    catch (const dng_exception& error)
    {
        if (error.ErrorCode() == dng_error_memory)
            throw;
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull();
    }
    catch (const XMP_Error& error)
    {
        if (IsOutOfMemory(error))
            ThrowMemoryFull();
    }
    catch (...)
    {
    }
}

// Text written into XMP: one line-end byte and no stray control characters.
std::string Normalized(const dng_string& s)
{
    dng_string copy(s);
    copy.SetLineEndings('\n');
    copy.RemoveControlChars();
    return std::string(copy.Get(), copy.Length());
}

const dng_xmp_namespace kEngineNamespaces[] = {
    {XMP_NS_VXX, "vxx"},
    {XMP_NS_VXSS, "vxss"},
    {XMP_NS_VXD, "vxd"},
    {XMP_NS_VXLCP, "vxlcp"},
    {XMP_NS_VFS, "vfs"},
    {XMP_NS_BZ, "bz"},
    {XMP_NS_STCAMERA, "stCamera"},
    {XMP_NS_DNG, "dng"},
    {XMP_NS_PANORAMA, "panorama"},
    {XMP_NS_GPANO, "GPano"},
    {XMP_NS_MWG_RS, "mwg-rs"},
    {XMP_NS_HDRGM, "hdrgm"},
    {XMP_NS_HDRGAINMAP, "HDRGainMap"},
    {XMP_NS_APDI, "apdi"},
    {XMP_NS_HDR_METADATA, "hdr_metadata"},
    {XMP_NS_DCTERMS, "dcterms"},
};

// Fixed texts the history recorder gets in place of real file paths.
constexpr const char* kOldPath = "old path";
constexpr const char* kNewPath = "new path";

constexpr uint32 kJPEGSegmentLimit = 65504;

// Recoverable reports of the RDF layer (a node that is not valid RDF, a bad
// attribute, an unknown construct) name parts of a packet that the toolkit
// skips: the packet is read with every other property, as other programs
// read it. Text that is not well-formed XML cannot be read past the fault,
// which would leave a truncated object; that is refused, and the caller
// reports the packet as bad format.
bool SkipRecoverableParseErrors(void*, XMP_ErrorSeverity severity, XMP_Int32 id, XMP_StringPtr)
{
    return severity == kXMPErrSev_Recoverable && id != kXMPErr_BadXML;
}

} // namespace

dng_xmp_sdk::dng_xmp_sdk()
    : fPrivate(new dng_xmp_sdk_holder)
{
}

dng_xmp_sdk::dng_xmp_sdk(const dng_xmp_sdk& other)
    : fPrivate(nullptr)
{
    auto holder = std::make_unique<dng_xmp_sdk_holder>();
    if (other.fPrivate->fMeta)
        holder->fMeta = std::make_unique<SXMPMeta>(other.fPrivate->fMeta->Clone(0));
    fPrivate = holder.release();
}

dng_xmp_sdk::~dng_xmp_sdk()
{
    delete fPrivate;
}

void dng_xmp_sdk::InitializeSDK(const dng_xmp_namespace* extraNamespaces, const char* softwareAgent)
{
    if (gXMPToolkitReady)
        return;

    bool coreStarted = false;
    try
    {
        if (!SXMPMeta::Initialize(nullptr, nullptr))
            ThrowProgramError();
        coreStarted = true;

        for (const dng_xmp_namespace& ns : kEngineNamespaces)
            SXMPMeta::RegisterNamespace(ns.fullName, ns.shortName, nullptr);

        if (extraNamespaces != nullptr)
            for (const dng_xmp_namespace* ns = extraNamespaces; ns->fullName != nullptr; ++ns)
                SXMPMeta::RegisterNamespace(ns->fullName, ns->shortName, nullptr);

        if (!SXMPFiles::Initialize(0))
            ThrowProgramError();

        if (softwareAgent != nullptr)
            SXMPDocOps::SetSoftwareAgent(softwareAgent);
    }
    catch (...)
    {
        // The core counts its starts; a retry must not leave it started twice.
        if (coreStarted)
            SXMPMeta::Terminate();
        ThrowFatal();
    }

    gXMPToolkitReady = true;
}

void dng_xmp_sdk::TerminateSDK()
{
    if (!gXMPToolkitReady)
        return;
    try
    {
        SXMPFiles::Terminate();
    }
    catch (...)
    {
    }
    try
    {
        SXMPMeta::Terminate();
    }
    catch (...)
    {
    }
    gXMPToolkitReady = false;
}

bool dng_xmp_sdk::IsSDKReady()
{
    return gXMPToolkitReady;
}

bool dng_xmp_sdk::HasMeta() const
{
    return fPrivate->fMeta != nullptr;
}

void dng_xmp_sdk::MakeMeta()
{
    fPrivate->fMeta.reset();
    InitializeSDK();
    try
    {
        fPrivate->fMeta = std::make_unique<SXMPMeta>();
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::NeedMeta()
{
    if (!HasMeta())
        MakeMeta();
}

SXMPMeta& dng_xmp_sdk::GetPrivateMeta()
{
    NeedMeta();
    return *fPrivate->fMeta;
}

void dng_xmp_sdk::TakeMeta(dng_xmp_sdk* other)
{
    fPrivate->fMeta.reset();
    if (other != nullptr && other != this)
        fPrivate->fMeta = std::move(other->fPrivate->fMeta);
}

void dng_xmp_sdk::Parse(dng_host& host, const char* buffer, uint32 count)
{
    MakeMeta();
    try
    {
        try
        {
            // That one length value tells the toolkit to read up to a NUL,
            // which an outside buffer need not contain.
            if (count == kXMP_UseNullTermination)
                ThrowBadFormat();
            // Skippable nodes stay skipped; malformed XML is bad format.
            fPrivate->fMeta->SetErrorCallback(&SkipRecoverableParseErrors, nullptr, 0);
            fPrivate->fMeta->ParseFromBuffer(buffer, count, 0);
            fPrivate->fMeta->SetErrorCallback(nullptr);
        }
        catch (...)
        {
            ThrowFatal();
        }
    }
    catch (const dng_exception& error)
    {
        fPrivate->fMeta.reset();
        if (host.IsTransientError(error.ErrorCode()))
            throw;
        ThrowBadFormat();
    }
}

bool dng_xmp_sdk::Exists(const char* ns, const char* path) const
{
    if (!HasMeta())
        return false;
    try
    {
        return fPrivate->fMeta->DoesPropertyExist(ns, path);
    }
    catch (...)
    {
        return false;
    }
}

bool dng_xmp_sdk::HasNameSpace(const char* ns) const
{
    if (!HasMeta())
        return false;
    try
    {
        SXMPIterator iter(*fPrivate->fMeta, ns, "", 0);
        std::string stepNS;
        std::string stepPath;
        return iter.Next(&stepNS, &stepPath, nullptr, nullptr);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::Remove(const char* ns, const char* path)
{
    if (!HasMeta())
        return;
    try
    {
        fPrivate->fMeta->DeleteProperty(ns, path);
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
}

void dng_xmp_sdk::RemoveProperties(const char* ns)
{
    if (!HasMeta())
        return;
    try
    {
        SXMPUtils::RemoveProperties(fPrivate->fMeta.get(), ns, nullptr, kUtil_IncludeInternal);
    }
    catch (...)
    {
    }
}

bool dng_xmp_sdk::IsEmptyString(const char* ns, const char* path)
{
    if (!HasMeta())
        return false;
    try
    {
        std::string value;
        XMP_OptionBits options = 0;
        if (fPrivate->fMeta->GetProperty(ns, path, &value, &options))
            return (options & kXMP_CompositeBits) == 0 && value.empty();
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return false;
}

bool dng_xmp_sdk::IsEmptyArray(const char* ns, const char* path)
{
    if (!HasMeta())
        return false;
    try
    {
        XMP_OptionBits options = 0;
        if (!fPrivate->fMeta->GetProperty(ns, path, nullptr, &options) || (options & kXMP_PropIsArrayValue) == 0)
            return false;
        std::string item;
        XMP_OptionBits itemOptions = 0;
        if (!fPrivate->fMeta->GetArrayItem(ns, path, 1, &item, &itemOptions))
            return true;
        if ((itemOptions & kXMP_CompositeBits) != 0 || !item.empty())
            return false;
        return !fPrivate->fMeta->DoesArrayItemExist(ns, path, 2);
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return false;
}

int32 dng_xmp_sdk::CountArrayItems(const char* ns, const char* path) const
{
    if (!HasMeta())
        return 0;
    try
    {
        return fPrivate->fMeta->CountArrayItems(ns, path);
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return 0;
}

void dng_xmp_sdk::ComposeArrayItemPath(const char* ns, const char* arrayName, int32 itemNumber,
                                       dng_string& s) const
{
    // Paths spell namespace prefixes, so the registry must be up even
    // before any metadata object exists.
    InitializeSDK();
    try
    {
        std::string path;
        SXMPUtils::ComposeArrayItemPath(ns, arrayName, itemNumber, &path);
        s.Set(path.c_str());
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::ComposeStructFieldPath(const char* ns, const char* structName, const char* fieldNS,
                                         const char* fieldName, dng_string& s) const
{
    // Paths spell namespace prefixes, so the registry must be up even
    // before any metadata object exists.
    InitializeSDK();
    try
    {
        std::string path;
        SXMPUtils::ComposeStructFieldPath(ns, structName, fieldNS, fieldName, &path);
        s.Set(path.c_str());
    }
    catch (...)
    {
        ThrowFatal();
    }
}

bool dng_xmp_sdk::GetNamespacePrefix(const char* uri, dng_string& s) const
{
    if (!HasMeta())
        return false;
    try
    {
        std::string prefix;
        if (!SXMPMeta::GetNamespacePrefix(uri, &prefix))
            prefix.clear();
        s.Set(prefix.c_str());
        return true;
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return false;
}

bool dng_xmp_sdk::GetString(const char* ns, const char* path, dng_string& s) const
{
    if (!HasMeta())
        return false;
    try
    {
        std::string value;
        if (fPrivate->fMeta->GetProperty(ns, path, &value, nullptr))
        {
            s.Set(value.c_str());
            return true;
        }
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return false;
}

bool dng_xmp_sdk::GetStructField(const char* ns, const char* path, const char* fieldNS, const char* fieldName,
                                 dng_string& s) const
{
    if (!HasMeta())
        return false;
    try
    {
        std::string value;
        if (fPrivate->fMeta->GetStructField(ns, path, fieldNS, fieldName, &value, nullptr))
        {
            s.Set(value.c_str());
            return true;
        }
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return false;
}

bool dng_xmp_sdk::GetLocalizedText(const char* ns, const char* path, dng_string& s, bool /*quiet*/) const
{
    if (!HasMeta())
        return false;
    try
    {
        std::string value;
        bool found = false;
        // A property that is no alternative text makes the toolkit complain;
        // such a property may still be a plain empty text, checked below.
        try
        {
            found = fPrivate->fMeta->GetLocalizedText(ns, path, "x-default", "x-default", nullptr, &value, nullptr);
        }
        catch (...)
        {
            ThrowIfOutOfMemory();
        }
        if (found)
        {
            s.Set(value.c_str());
            return true;
        }
        if (fPrivate->fMeta->GetProperty(ns, path, &value, nullptr) && value.empty())
        {
            s.Clear();
            return true;
        }
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return false;
}

bool dng_xmp_sdk::GetLocalString(const char* ns, const char* path, dng_local_string& s) const
{
    dng_string defaultText;
    if (!GetLocalizedText(ns, path, defaultText, true))
        return false;
    s.SetDefaultText(defaultText);

    try
    {
        const int32 count = CountArrayItems(ns, path);
        for (int32 index = 2; index <= count; ++index)
        {
            dng_string itemPath;
            ComposeArrayItemPath(ns, path, index, itemPath);
            std::string language;
            if (!fPrivate->fMeta->GetQualifier(ns, itemPath.Get(), kXMP_NS_XML, "lang", &language, nullptr) ||
                language.empty() || dng_string::Matches(language.c_str(), "x-default", false))
                continue;
            std::string text;
            if (fPrivate->fMeta->GetProperty(ns, itemPath.Get(), &text, nullptr))
                s.AddTranslation(dng_string(language.c_str()), dng_string(text.c_str()));
        }
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return true;
}

bool dng_xmp_sdk::GetStringList(const char* ns, const char* path, dng_string_list& list,
                                dng_abort_sniffer* sniffer) const
{
    if (!HasMeta())
        return false;
    bool added = false;
    try
    {
        for (XMP_Index index = 1;; ++index)
        {
            std::string item;
            if (!fPrivate->fMeta->GetArrayItem(ns, path, index, &item, nullptr))
                break;
            if (list.Count() % 1024 == 0)
                dng_abort_sniffer::SniffForAbort(sniffer);
            list.Insert(list.Count(), dng_string(item.c_str()));
            added = true;
        }
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    return added;
}

void dng_xmp_sdk::RemoveUnreadableArray(const char* ns, const char* path)
{
    if (!HasMeta())
        return;
    try
    {
        if (!fPrivate->fMeta->DoesPropertyExist(ns, path))
            return;
    }
    catch (...)
    {
        return;
    }
    bool unreadable = false;
    try
    {
        std::string item;
        XMP_OptionBits options = 0;
        for (XMP_Index index = 1; fPrivate->fMeta->GetArrayItem(ns, path, index, &item, &options); ++index)
        {
            // The toolkit hands out a composite item as an empty text; for a
            // list of texts it is as unreadable as a failed call.
            if ((options & kXMP_CompositeBits) != 0)
            {
                unreadable = true;
                break;
            }
        }
    }
    catch (...)
    {
        unreadable = true;
    }
    if (unreadable)
    {
        try
        {
            fPrivate->fMeta->DeleteProperty(ns, path);
        }
        catch (...)
        {
        }
    }
}

void dng_xmp_sdk::Set(const char* ns, const char* path, const char* text)
{
    NeedMeta();
    try
    {
        fPrivate->fMeta->SetProperty(ns, path, text, 0);
        return;
    }
    catch (...)
    {
        // Typically a composite property in the way: clear it and try again.
    }
    Remove(ns, path);
    try
    {
        fPrivate->fMeta->SetProperty(ns, path, text, 0);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::SetString(const char* ns, const char* path, const dng_string& s)
{
    const std::string text = Normalized(s);
    Set(ns, path, text.c_str());
}

void dng_xmp_sdk::SetStringList(const char* ns, const char* path, const dng_string_list& list, bool isBag)
{
    Remove(ns, path);
    if (list.Count() == 0)
        return;
    NeedMeta();
    try
    {
        const XMP_OptionBits arrayOptions = isBag ? kXMP_PropIsArrayValue : kXMP_PropArrayOrdered;
        for (uint32 index = 0; index < list.Count(); ++index)
            fPrivate->fMeta->AppendArrayItem(ns, path, arrayOptions, Normalized(list[index]), 0);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::AppendArrayItem(const char* ns, const char* arrayName, const char* itemValue, bool isBag,
                                  bool propIsStruct)
{
    NeedMeta();
    try
    {
        fPrivate->fMeta->AppendArrayItem(ns, arrayName, isBag ? kXMP_PropIsArrayValue : kXMP_PropArrayOrdered,
                                         itemValue, propIsStruct ? kXMP_PropValueIsStruct : 0);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::SetLocalizedText(const char* ns, const char* path, const dng_string& s)
{
    NeedMeta();
    Remove(ns, path);
    try
    {
        fPrivate->fMeta->SetLocalizedText(ns, path, "x-default", "x-default", Normalized(s), 0);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::SetLocalString(const char* ns, const char* path, const dng_local_string& s)
{
    SetLocalizedText(ns, path, s.DefaultText());
    try
    {
        for (uint32 k = 0; k < s.TranslationCount(); ++k)
        {
            dng_string itemPath;
            ComposeArrayItemPath(ns, path, static_cast<int32>(k + 2), itemPath);
            fPrivate->fMeta->SetProperty(ns, itemPath.Get(), s.Translation(k).Get(), 0);
            fPrivate->fMeta->SetQualifier(ns, itemPath.Get(), kXMP_NS_XML, "lang", s.Language(k).Get(), 0);
        }
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::SetStructField(const char* ns, const char* structName, const char* fieldNS,
                                 const char* fieldName, const char* text)
{
    NeedMeta();
    try
    {
        fPrivate->fMeta->SetStructField(ns, structName, fieldNS, fieldName, text, 0);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

bool dng_xmp_sdk::IteratePaths(dng_xmp_iterate_paths_callback callback, void* callbackData, const char* ns,
                               const char* path, bool immediateChildrenOnly) const
{
    if (!HasMeta())
        return true;
    try
    {
        SXMPIterator iter(*fPrivate->fMeta, ns, path, immediateChildrenOnly ? kXMP_IterChildrenOnly : 0);
        std::string stepNS;
        std::string stepPath;
        while (iter.Next(&stepNS, &stepPath, nullptr, nullptr))
        {
            if (!callback(stepNS.c_str(), stepPath.c_str(), callbackData))
                return false;
        }
        return true;
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::DuplicateSubtree(const dng_xmp_sdk& source, const char* ns, const char* path,
                                   const char* destNS, const char* destPath)
{
    if (!source.HasMeta())
        return;
    NeedMeta();
    try
    {
        SXMPUtils::DuplicateSubtree(*source.fPrivate->fMeta, fPrivate->fMeta.get(), ns, path, destNS, destPath, 0);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

dng_memory_block* dng_xmp_sdk::Serialize(dng_memory_allocator& allocator, bool asPacket, uint32 targetBytes,
                                         uint32 padBytes, bool forJPEG, bool compact) const
{
    if (!HasMeta())
        return nullptr;

    const XMP_OptionBits baseOptions = compact ? kXMP_UseCompactFormat : 0;
    std::string text;
    bool haveText = false;

    if (asPacket && targetBytes != 0)
    {
        try
        {
            fPrivate->fMeta->SerializeToBuffer(&text, baseOptions | kXMP_ExactPacketLength, targetBytes, "", " ",
                                               0);
            haveText = true;
        }
        catch (...)
        {
            // Too big for the target: the padded form below will do.
        }
    }

    try
    {
        if (!haveText)
            fPrivate->fMeta->SerializeToBuffer(&text, baseOptions | (asPacket ? 0 : kXMP_OmitPacketWrapper),
                                               asPacket ? padBytes : 0, "", " ", 0);

        if (forJPEG && targetBytes <= kJPEGSegmentLimit && padBytes != 0 && asPacket &&
            text.size() > kJPEGSegmentLimit)
        {
            // A pad of 0 would select the serializer's default padding and
            // grow the packet; 1 is the least padding it honours.
            const uint64 excess = text.size() - kJPEGSegmentLimit;
            const uint32 newPad = padBytes > excess ? static_cast<uint32>(padBytes - excess) : 1;
            fPrivate->fMeta->SerializeToBuffer(&text, baseOptions, newPad, "", " ", 0);
        }
    }
    catch (...)
    {
        ThrowFatal();
    }

    if (text.empty())
        return nullptr;
    if (text.size() > 0xFFFFFFFFull)
        ThrowMemoryFull();

    dng_memory_block* block = allocator.Allocate(static_cast<uint32>(text.size()));
    std::memcpy(block->Buffer(), text.data(), text.size());
    return block;
}

void dng_xmp_sdk::PackageForJPEG(dng_memory_allocator& allocator, std::unique_ptr<dng_memory_block>& stdBlock,
                                 std::unique_ptr<dng_memory_block>& extBlock, dng_string& extDigest) const
{
    if (!HasMeta())
        return;

    std::string standardText;
    std::string extendedText;
    std::string digest;
    try
    {
        SXMPUtils::PackageForJPEG(*fPrivate->fMeta, &standardText, &extendedText, &digest);
    }
    catch (...)
    {
        ThrowFatal();
    }

    auto copyToBlock = [&allocator](const std::string& text) {
        if (text.size() > 0xFFFFFFFFull)
            ThrowMemoryFull();
        std::unique_ptr<dng_memory_block> block(allocator.Allocate(static_cast<uint32>(text.size())));
        std::memcpy(block->Buffer(), text.data(), text.size());
        return block;
    };

    if (!standardText.empty())
        stdBlock = copyToBlock(standardText);

    if (!extendedText.empty())
    {
        if (digest.size() != 32)
            ThrowProgramError();
        extBlock = copyToBlock(extendedText);
        extDigest.Set(digest.c_str());
    }
}

void dng_xmp_sdk::MergeFromJPEG(const dng_xmp_sdk* other)
{
    if (other == nullptr || !other->HasMeta())
        return;
    NeedMeta();
    try
    {
        SXMPUtils::MergeFromJPEG(fPrivate->fMeta.get(), *other->fPrivate->fMeta);
    }
    catch (...)
    {
        ThrowFatal();
    }
}

void dng_xmp_sdk::DocOpsOpenXMP(const char* srcMIME)
{
    if (srcMIME == nullptr || srcMIME[0] == 0)
        return;
    NeedMeta();
    try
    {
        SXMPDocOps docOps;
        docOps.OpenXMP(fPrivate->fMeta.get(), srcMIME);
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    Set(kXMP_NS_DC, "format", srcMIME);
}

void dng_xmp_sdk::DocOpsPrepareForSave(const char* srcMIME, const char* dstMIME, bool newPath)
{
    NeedMeta();
    try
    {
        SXMPDocOps docOps;
        docOps.OpenXMP(fPrivate->fMeta.get(), srcMIME, kOldPath);
        const XMP_StringPtr parts[] = {"/"};
        docOps.NoteChangedParts(parts, 1);
        docOps.PrepareForSave(dstMIME, newPath ? kNewPath : kOldPath);
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
    Set(kXMP_NS_DC, "format", dstMIME);
}

void dng_xmp_sdk::DocOpsUpdateMetadata(const char* srcMIME)
{
    NeedMeta();
    try
    {
        SXMPDocOps docOps;
        docOps.OpenXMP(fPrivate->fMeta.get(), srcMIME);
        const XMP_StringPtr parts[] = {"/metadata"};
        docOps.NoteChangedParts(parts, 1);
        docOps.PrepareForSave(srcMIME);
    }
    catch (...)
    {
        ThrowIfOutOfMemory();
    }
}
