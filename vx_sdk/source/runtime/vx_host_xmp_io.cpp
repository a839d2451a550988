// Sidecar and companion files, and the entry points that rewrite XMP
// embedded in image files.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_update_meta.h"
#include "dng/dng_xmp.h"
#include "dng/dng_xmp_sdk.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

constexpr const char* kSidecarForExtension = "SidecarForExtension";
constexpr const char* kEmbeddedXMPDigest = "EmbeddedXMPDigest";

// Sidecars are read whole; anything this large is not one of ours.
constexpr uint64 kMaxSidecarBytes = 0xFFFFFFFFull;

const char* const kRawExtensions[] = {
    "TIF", "CRW", "NEF", "RAF", "ORF", "MRW",  "DCR", "MOS", "RAW",  "PEF",  "SRF", "DNG", "X3F",
    "CR2", "ERF", "SR2", "KDC", "MFW", "MEF",  "ARW", "NRW", "RW2",  "RWL",  "IIQ", "3FR", "FFF",
    "SRW", "GPR", "DXO", "ARQ", "CR3", "NEFX", "ORI", "AXR", "HEIC", "HEIF", "HIF", "JXL", "AVIF"};

bool EndsWithAny(const dng_string& name, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes)
        if (name.EndsWith(suffix, false))
            return true;
    return false;
}

dng_string Upper(dng_string s)
{
    s.SetUppercase();
    return s;
}

bool FileIn(vx_directory& directory, const dng_string& name, std::unique_ptr<vx_file>& file)
{
    file.reset();
    return directory.FindFile(name, file);
}

// Reads the whole sidecar through the coordinated read.
std::unique_ptr<dng_memory_block> ReadWholeSidecar(vx_host& host, vx_directory& directory,
                                                   const dng_string& image, vx_file& sidecar)
{
    std::unique_ptr<dng_stream> stream(CoordinatedSidecarRead(directory, image, sidecar));
    uint64 length = stream->Length();
    if (length >= kMaxSidecarBytes)
        ThrowBadFormat("sidecar too large");
    // One spare byte so the bytes can be searched as text.
    std::unique_ptr<dng_memory_block> block(host.Allocate((uint32)length + 1));
    stream->SetReadPosition(0);
    stream->Get(block->Buffer(), (uint32)length);
    block->Buffer_uint8()[length] = 0;
    return block;
}

// Parses a sidecar read by ReadWholeSidecar. With `tables`, the big tables
// embedded in it are collected there.
std::unique_ptr<dng_xmp> ParseSidecar(vx_host& host, const dng_memory_block& block,
                                      dng_big_table_dictionary* tables = nullptr)
{
    std::unique_ptr<dng_xmp> xmp(host.MakeXMP());
    if (tables)
        ExtractBigTablesFromXMP(host, *xmp, *tables, block.Buffer(), block.LogicalSize() - 1);
    else
        xmp->Parse(host, block.Buffer(), block.LogicalSize() - 1);
    return xmp;
}

// The value of the owner property read straight from the bytes, when the
// sidecar spells it in attribute form; false when it does not.
bool QuickOwner(const char* text, std::string& owner)
{
    static const char kKey[] = "tessary:SidecarForExtension=\"";
    const char* at = std::strstr(text, kKey);
    if (!at)
        return false;
    at += sizeof(kKey) - 1;
    for (uint32 i = 0; i <= 4 && at[i]; ++i)
    {
        if (at[i] == '"')
        {
            owner.assign(at, i);
            return true;
        }
    }
    return false;
}

dng_string BigTableSidecarName(const dng_string& image, bool extended)
{
    dng_string ext = GetExtension(image, 4);
    if (extended && !ext.IsEmpty())
    {
        dng_string name = ReplaceExtension(image, ".", 4);
        ext.SetLowercase();
        name.Append(ext.Get());
        name.Append("_vln");
        return name;
    }
    return ReplaceExtension(image, ".vln", 4);
}

bool InList(const dng_string_list& names, const dng_string& name)
{
    for (uint32 i = 0; i < names.Count(); ++i)
        if (names[i].Matches(name.Get(), false))
            return true;
    return false;
}

template <typename Taken>
dng_string UniqueName(const dng_string& name, uint32 maxExtensionLength, Taken taken)
{
    if (!taken(name))
        return name;
    dng_string ext = GetExtension(name, maxExtensionLength);
    std::string base = name.Get();
    if (!ext.IsEmpty())
        base.resize(base.size() - ext.Length() - 1);
    for (uint32 n = 1;; ++n)
    {
        char suffix[16];
        int suffixLength = std::snprintf(suffix, sizeof(suffix), "_%u.", n);
        size_t room = 255 - std::min<size_t>(255, ext.Length() + (size_t)suffixLength);
        std::string candidate = base.substr(0, std::min(base.size(), room));
        candidate += suffix;
        candidate += ext.Get();
        dng_string result(candidate.c_str());
        if (!taken(result))
            return result;
        if (n == 0xFFFFFFFFu)
            ThrowProgramError("no unique file name");
    }
}

} // namespace

// ---------------------------------------------------------------------------
// File names

void EnsureSuffix(dng_string& name, const char* suffix)
{
    if (!name.EndsWith(suffix, false))
        name.Append(suffix);
}

void SanitizeFileName(dng_string& name)
{
    std::string s = name.Get();
    for (char& c : s)
    {
        if (c == ':')
            c = '-';
        else if (std::strchr("/\\*?\"<>|", c) && c != 0)
            c = '_';
    }
    if (!s.empty() && (s[0] == '.' || s[0] == '~'))
        s.insert(0, "_");

    static const char* const kReserved[] = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* reserved : kReserved)
    {
        if (dng_string::Matches(s.c_str(), reserved, false))
        {
            s += "_";
            break;
        }
    }
    name.Set(s.c_str());
    name.Truncate(251);
}

dng_string UniqueFileNameInDirectory(vx_directory& directory, const dng_string& name,
                                     uint32 maxExtensionLength)
{
    return UniqueName(name, maxExtensionLength,
                      [&](const dng_string& candidate) { return directory.FileExists(candidate); });
}

dng_string UniqueFileNameInList(const dng_string_list& names, const dng_string& name,
                                uint32 maxExtensionLength)
{
    return UniqueName(name, maxExtensionLength,
                      [&](const dng_string& candidate) { return InList(names, candidate); });
}

bool IsRawExtension(const dng_string& name)
{
    dng_string ext = GetExtension(name, 4);
    if (ext.IsEmpty())
        return false;
    for (const char* raw : kRawExtensions)
        if (ext.Matches(raw, false))
            return true;
    return false;
}

std::vector<dng_string> RawExtensionList()
{
    std::vector<dng_string> list;
    for (const char* raw : kRawExtensions)
        list.emplace_back(raw);
    return list;
}

bool IsSandboxed()
{
    static const bool sandboxed = std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
    return sandboxed;
}

// ---------------------------------------------------------------------------
// Coordinated access

dng_stream* CoordinatedSidecarRead(vx_directory& directory, const dng_string& image,
                                   vx_file& sidecar)
{
    return sidecar.OpenStream(kFileAccessRead, 8192, true);
}

dng_string CoordinatedSidecarWrite(vx_directory& directory, const dng_string& image,
                                   const dng_string& sidecarName,
                                   const std::function<void(dng_stream&)>& writer)
{
    vx_file_ref guard(directory, sidecarName.Get());
    {
        std::unique_ptr<dng_stream> stream(guard.File().OpenStream(kFileAccessWrite, 8192, true));
        writer(*stream);
        stream->Flush();
    }
    guard.Commit();
    dng_string path = directory.Path();
    path.Append(sidecarName.Get());
    return path;
}

void CoordinatedSidecarDelete(vx_directory& directory, const dng_string& image, vx_file& sidecar)
{
    sidecar.Delete(false);
}

// ---------------------------------------------------------------------------
// Sidecars

dng_string SidecarName(const dng_string& image, bool extended)
{
    dng_string ext = GetExtension(image, 4);
    if (extended && !ext.IsEmpty())
    {
        dng_string name = ReplaceExtension(image, ".", 4);
        ext.SetLowercase();
        name.Append(ext.Get());
        name.Append("_xmp");
        return name;
    }
    return ReplaceExtension(image, ".xmp", 4);
}

vx_file_time SidecarModificationTime(const dng_string& image, vx_directory& directory)
{
    std::unique_ptr<vx_file> file;
    if (FileIn(directory, SidecarName(image, true), file) ||
        FileIn(directory, SidecarName(image, false), file))
        return file->ModificationTime();
    return 0;
}

bool UsesExtensionSidecar(const dng_string& image, vx_directory& directory,
                          std::unique_ptr<dng_xmp>* xmp, dng_big_table_dictionary* dictionary)
{
    try
    {
        dng_string ext = GetExtension(image, 4);
        std::unique_ptr<vx_file> plain;
        if (ext.IsEmpty() || !FileIn(directory, SidecarName(image, false), plain))
            return false;

        vx_host host;
        std::unique_ptr<dng_memory_block> bytes = ReadWholeSidecar(host, directory, image, *plain);

        std::string owner;
        if (QuickOwner(bytes->Buffer_char(), owner))
        {
            if (!ext.Matches(owner.c_str(), false))
                return true;
            if (!xmp)
                return false;
        }

        // Tables are collected apart and reach the caller only with the XMP
        // they belong to.
        dng_big_table_dictionary tables;
        std::unique_ptr<dng_xmp> parsed =
            ParseSidecar(host, *bytes, dictionary && xmp ? &tables : nullptr);
        dng_string recorded;
        if (parsed->GetString(kXMP_NS_Tessary, kSidecarForExtension, recorded))
        {
            if (!ext.Matches(recorded.Get(), false))
                return true;
        }
        else if (EndsWithAny(image, {".JPG", ".JPEG", ".PNG", ".TIFF", ".PSD", ".PSB"}))
        {
            return true;
        }
        if (xmp)
        {
            *xmp = std::move(parsed);
            if (dictionary)
                tables.CopyTo(*dictionary);
        }
        return false;
    }
    catch (...)
    {
        return false;
    }
}

dng_string ReadSidecarXMP(const dng_string& image, vx_directory& directory,
                          std::unique_ptr<dng_xmp>& xmp, dng_big_table_dictionary* dictionary)
{
    try
    {
        vx_host host;
        std::unique_ptr<dng_xmp> read;
        dng_big_table_dictionary tables;
        std::unique_ptr<vx_file> sidecar;
        bool found = FileIn(directory, SidecarName(image, true), sidecar);
        if (!found && FileIn(directory, SidecarName(image, false), sidecar))
            found = !UsesExtensionSidecar(image, directory, xmp ? nullptr : &read,
                                          dictionary ? &tables : nullptr);
        if (!found)
            return dng_string();

        if (!xmp)
        {
            if (!read)
                read = ParseSidecar(host, *ReadWholeSidecar(host, directory, image, *sidecar),
                                    dictionary ? &tables : nullptr);
            xmp = std::move(read);
        }
        xmp->Remove(kXMP_NS_Tessary, kSidecarForExtension);
        if (dictionary)
            tables.CopyTo(*dictionary);
        return sidecar->Path();
    }
    catch (const dng_exception& e)
    {
        if (e.ErrorCode() == dng_error_user_canceled || e.ErrorCode() == dng_error_memory)
            throw;
    }
    catch (...)
    {
    }
    return dng_string();
}

dng_string WriteSidecarXMP(const dng_string& image, vx_directory& directory, const dng_xmp& xmp,
                           const dng_fingerprint& embeddedXMPDigest, const char* sourceMIMEType)
{
    bool extended = UsesExtensionSidecar(image, directory);

    std::unique_ptr<dng_xmp> copy(xmp.Clone());
    dng_string ext = GetExtension(image, 4);
    if (ext.IsEmpty())
        copy->Remove(kXMP_NS_Tessary, kSidecarForExtension);
    else
        copy->SetString(kXMP_NS_Tessary, kSidecarForExtension, Upper(ext));
    copy->SetFingerprint(kXMP_NS_Tessary, kEmbeddedXMPDigest, embeddedXMPDigest);
    if (sourceMIMEType)
        copy->DocOpsUpdateMetadata(sourceMIMEType);

    std::unique_ptr<dng_memory_block> bytes;
    try
    {
        bytes.reset(copy->Serialize(false, 0, 4096, false, true));
    }
    catch (...)
    {
    }
    if (!bytes)
        Throw_dng_error(dng_error_unknown, nullptr, "sidecar XMP could not be serialised");

    dng_string path = CoordinatedSidecarWrite(
        directory, image, SidecarName(image, extended),
        [&](dng_stream& stream) { stream.Put(bytes->Buffer(), bytes->LogicalSize()); });

    // A stale extended sidecar goes only once the plain one is safely
    // written, so a failed write never loses both.
    std::unique_ptr<vx_file> stale;
    if (!extended && FileIn(directory, SidecarName(image, true), stale))
        CoordinatedSidecarDelete(directory, image, *stale);
    return path;
}

dng_string WriteSidecarXMP(const dng_string& image, vx_directory& directory,
                           const dng_metadata& metadata)
{
    const dng_xmp* xmp = metadata.GetXMP();
    if (!xmp)
        Throw_dng_error(dng_error_unknown, nullptr, "sidecar XMP could not be serialised");
    return WriteSidecarXMP(image, directory, *xmp, metadata.EmbeddedXMPDigest(),
                           metadata.SourceMIME().IsEmpty() ? nullptr : metadata.SourceMIME().Get());
}

bool DeleteSidecarXMP(const dng_string& image, vx_directory& directory)
{
    std::unique_ptr<vx_file> sidecar;
    if (FileIn(directory, SidecarName(image, true), sidecar))
        CoordinatedSidecarDelete(directory, image, *sidecar);
    else if (FileIn(directory, SidecarName(image, false), sidecar) &&
             !UsesExtensionSidecar(image, directory))
        CoordinatedSidecarDelete(directory, image, *sidecar);
    return true;
}

void CollectCompanionFiles(const dng_string& image, vx_directory& directory, dng_string_list& list)
{
    bool raw = IsRawExtension(image);
    std::unique_ptr<vx_file> file;
    auto add = [&] { list.Insert(list.Count(), file->Name()); };

    if (raw || EndsWithAny(image, {".JPG", ".JPEG", ".TIFF", ".PNG"}))
    {
        if (FileIn(directory, SidecarName(image, true), file))
            add();
        else if (FileIn(directory, SidecarName(image, false), file) &&
                 !UsesExtensionSidecar(image, directory))
            add();
    }
    if (raw || EndsWithAny(image, {".JPG", ".JPEG", ".HEIC"}))
    {
        if (FileIn(directory, BigTableSidecarName(image, true), file))
            add();
        else if (FileIn(directory, BigTableSidecarName(image, false), file))
            ThrowNotYetImplemented("OwnsBigTableSidecar");
    }
    if (raw && !EndsWithAny(image, {".DNG", ".TIF", ".TIFF", ".JPG", ".JPEG", ".HEIC"}))
    {
        if (FileIn(directory, ReplaceExtension(image, ".THM", 4), file))
            add();
    }
}

// ---------------------------------------------------------------------------
// Byte I/O for the XMP toolkit

namespace
{

constexpr XMP_Int32 kAdapterError = kXMPErr_EnforceFailure;

// Runs one adapter operation with the error rules of the adapter: engine
// errors leave their code in the slot, everything surfaces as XMP_Error.
template <typename Op> auto Guarded(const char* name, int32* slot, Op op) -> decltype(op())
{
    try
    {
        return op();
    }
    catch (const dng_exception& e)
    {
        if (slot && *slot == 0)
            *slot = e.ErrorCode();
    }
    catch (...)
    {
    }
    throw XMP_Error(kAdapterError, name);
}

} // namespace

vx_XMP_IO_stream::vx_XMP_IO_stream(dng_stream* stream, int32* errorSlot)
    : fStream(stream), fErrorSlot(errorSlot)
{
}

vx_XMP_IO_stream::~vx_XMP_IO_stream() = default;

dng_stream& vx_XMP_IO_stream::Stream(const char* operation)
{
    if (!fStream)
        ThrowProgramError(operation);
    return *fStream;
}

XMP_Uns32 vx_XMP_IO_stream::Read(void* buffer, XMP_Uns32 count, bool readAll)
{
    return Guarded("vx_XMP_IO_stream::Read", fErrorSlot,
                   [&]
                   {
                       dng_stream& stream = Stream("closed stream");
                       if (!readAll)
                       {
                           uint64 length = stream.Length();
                           uint64 position = stream.Position();
                           uint64 left = position < length ? length - position : 0;
                           count = (XMP_Uns32)std::min<uint64>(count, left);
                       }
                       stream.Get(buffer, count);
                       return count;
                   });
}

void vx_XMP_IO_stream::Write(const void* buffer, XMP_Uns32 count)
{
    Guarded("vx_XMP_IO_stream::Write", fErrorSlot,
            [&] { Stream("closed stream").Put(buffer, count); });
}

XMP_Int64 vx_XMP_IO_stream::Seek(XMP_Int64 offset, XMP_SeekMode mode)
{
    return Guarded("vx_XMP_IO_stream::Seek", fErrorSlot,
                   [&]
                   {
                       dng_stream& stream = Stream("closed stream");
                       int64 origin = 0;
                       if (mode == kXMP_SeekFromCurrent)
                           origin = (int64)stream.Position();
                       else if (mode == kXMP_SeekFromEnd)
                       {
                           stream.Flush();
                           origin = (int64)stream.Length();
                       }
                       int64 target;
                       if (__builtin_add_overflow(origin, (int64)offset, &target))
                           ThrowOverflow("vx_XMP_IO_stream::Seek");
                       if (target < 0)
                           ThrowProgramError("Negative vx_XMP_IO_stream::Seek");
                       if ((uint64)target > stream.Length())
                       {
                           stream.Flush();
                           if ((uint64)target > stream.Length())
                               stream.SetLength((uint64)target);
                       }
                       stream.SetReadPosition((uint64)target);
                       return (XMP_Int64)target;
                   });
}

XMP_Int64 vx_XMP_IO_stream::Length()
{
    return Guarded("vx_XMP_IO_stream::Length", fErrorSlot,
                   [&]
                   {
                       dng_stream& stream = Stream("closed stream");
                       stream.Flush();
                       return (XMP_Int64)stream.Length();
                   });
}

void vx_XMP_IO_stream::Truncate(XMP_Int64 length)
{
    Guarded("vx_XMP_IO_stream::Truncate", fErrorSlot,
            [&]
            {
                dng_stream& stream = Stream("closed stream");
                if (length < 0)
                    ThrowProgramError("vx_XMP_IO_stream::Truncate negative length");
                stream.Flush();
                if ((uint64)length > stream.Length())
                    ThrowProgramError("vx_XMP_IO_stream::Truncate past end");
                if (stream.Position() > (uint64)length)
                    stream.SetReadPosition((uint64)length);
                stream.SetLength((uint64)length);
            });
}

XMP_IO* vx_XMP_IO_stream::DeriveTemp()
{
    throw XMP_Error(kAdapterError, "vx_XMP_IO_stream::DeriveTemp");
}

void vx_XMP_IO_stream::AbsorbTemp()
{
    throw XMP_Error(kAdapterError, "vx_XMP_IO_stream::AbsorbTemp");
}

void vx_XMP_IO_stream::DeleteTemp()
{
    throw XMP_Error(kAdapterError, "vx_XMP_IO_stream::DeleteTemp");
}

vx_XMP_IO::vx_XMP_IO(vx_host& host, int32* errorSlot, const dng_string& fileName,
                     vx_directory* directory, std::unique_ptr<dng_stream>& targetStreamSlot)
    : vx_XMP_IO_stream(targetStreamSlot.get(), errorSlot), fHost(host), fFileName(fileName),
      fDirectory(directory), fTargetStreamSlot(&targetStreamSlot)
{
    if (!directory)
        Throw_dng_error(dng_error_unknown, nullptr, "vx_XMP_IO: rawDirectory");
    if (fileName.IsEmpty())
        Throw_dng_error(dng_error_unknown, nullptr, "vx_XMP_IO: rawFileName");
}

vx_XMP_IO::vx_XMP_IO(vx_host& host, int32* errorSlot, dng_stream& destination)
    : vx_XMP_IO_stream(&destination, errorSlot), fHost(host), fDestinationStream(&destination)
{
}

vx_XMP_IO::~vx_XMP_IO()
{
    DeleteTempQuietly();
}

void vx_XMP_IO::DeleteTempQuietly() noexcept
{
    try
    {
        DeleteTemp();
    }
    catch (...)
    {
    }
}

XMP_IO* vx_XMP_IO::DeriveTemp()
{
    if (fTempIO)
        return fTempIO.get();
    try
    {
        return Guarded(
            "vx_XMP_IO::DeriveTemp", fErrorSlot,
            [&]() -> XMP_IO*
            {
                if (!fDestinationStream)
                    fSandboxed = IsSandboxed();
                if (!fDestinationStream && !fSandboxed)
                {
                    dng_string name = UniqueFileNameInDirectory(
                        *fDirectory, ReplaceExtension(fFileName, ".tmp", 4), 4);
                    fTempFile.reset(fDirectory->OpenFile(name, true, false));
                    fTempStream.reset(fTempFile->OpenStream(kFileAccessReadWrite, 8192, true));
                    fTempStream->SetSniffer(fHost.Sniffer());
                }
                else
                {
                    fTempStream = std::make_unique<dng_memory_stream>(fHost.Allocator(),
                                                                      fHost.Sniffer(), 64 * 1024);
                }
                fTempIO = std::make_unique<vx_XMP_IO_stream>(fTempStream.get(), fErrorSlot);
                return fTempIO.get();
            });
    }
    catch (...)
    {
        DeleteTempQuietly();
        throw;
    }
}

void vx_XMP_IO::AbsorbTemp()
{
    if (!fTempIO)
        return;
    try
    {
        Guarded(
            "vx_XMP_IO::AbsorbTemp", fErrorSlot,
            [&]
            {
                fTempIO.reset();
                fTempStream->Flush();
                if (fDestinationStream)
                {
                    // The destination ends up exactly the result: a longer
                    // earlier content would otherwise trail behind it.
                    fTempStream->DuplicateStream(*fDestinationStream);
                    DeleteTemp();
                }
                else if (fSandboxed)
                {
                    std::unique_ptr<vx_file> target(fDirectory->OpenFile(fFileName, false, false));
                    std::unique_ptr<dng_stream> out(
                        target->OpenStream(kFileAccessReadWrite, 8192, true));
                    fTempStream->DuplicateStream(*out);
                    out->Flush();
                    out.reset();
                    DeleteTemp();
                }
                else
                {
                    fTempStream.reset();
                    fTargetStreamSlot->reset();
                    fStream = nullptr;
                    std::unique_ptr<vx_file> target(fDirectory->OpenFile(fFileName, false, false));
                    target->ReplaceWith(*fTempFile);
                    fTempFile.reset();
                }
            });
    }
    catch (...)
    {
        DeleteTempQuietly();
        throw;
    }
}

void vx_XMP_IO::DeleteTemp()
{
    fTempIO.reset();
    fTempStream.reset();
    if (fTempFile)
    {
        try
        {
            fTempFile->Delete(true);
        }
        catch (...)
        {
        }
        fTempFile.reset();
    }
}

// ---------------------------------------------------------------------------
// Embedded metadata

bool CanUpdateEmbeddedMetadataFor(int32 sourceKind, int32 readState, const dng_string& cameraMake,
                                  bool force)
{
    if (!force && readState >= 1 && readState <= 3)
        return false;
    switch (sourceKind)
    {
    case kSourceKindDNG:
    case kSourceKindJPEG:
    case kSourceKindJXL:
    case kSourceKindTIFF:
    case kSourceKindPSD:
    case kSourceKindPSB:
    case kSourceKindPNG:
        return true;
    case kSourceKindHEIF:
        return !(cameraMake.IsEmpty() || cameraMake.Matches("Sony", false) ||
                 cameraMake.Matches("Xiaomi", false) ||
                 cameraMake.Matches("NIKON CORPORATION", false));
    default:
        return false;
    }
}

bool UsesEngineMetadataWriterFor(int32 sourceKind)
{
    return sourceKind == kSourceKindDNG || sourceKind == kSourceKindJXL ||
           sourceKind == kSourceKindTIFF;
}

namespace
{

int32 NegativeSourceKind(const dng_negative& negative)
{
    auto& kind = HostFactories().fSourceKind;
    if (!kind)
        ThrowNotYetImplemented("UpdateEmbeddedMetadata: engine negative");
    return kind(negative);
}

// The copy of the metadata that goes into the file: what belongs only to a
// DNG or to a sidecar is taken out, and EXIF is rebuilt from the XMP so the
// two blocks of the file agree.
std::unique_ptr<dng_metadata> MetadataForFile(vx_host& host, const dng_metadata& metadata)
{
    std::unique_ptr<dng_metadata> copy(metadata.Clone(host.Allocator()));
    if (dng_xmp* xmp = copy->GetXMP())
    {
        xmp->ClearIPTCDigest();
        xmp->ClearImageInfo();
        xmp->RemoveProperties(XMP_NS_DNG);
        xmp->Remove(kXMP_NS_Tessary, kSidecarForExtension);
        xmp->Remove(kXMP_NS_Tessary, kEmbeddedXMPDigest);
        if (!copy->SourceMIME().IsEmpty())
            xmp->DocOpsUpdateMetadata(copy->SourceMIME().Get());
        copy->ResetExif(host.MakeExif());
        xmp->SyncWithExif(*copy->GetExif(), nullptr, false, false);
    }
    else
    {
        copy->ResetExif(host.MakeExif());
    }
    return copy;
}

// Throws unless the kind's writer is one this build has: 100000 for kinds
// no writer takes, 100001 for writers not built yet.
void RequireWriter(int32 kind)
{
    switch (kind)
    {
    case kSourceKindDNG:
    case kSourceKindTIFF:
        return;
    case kSourceKindJXL:
        ThrowNotYetImplemented("UpdateEmbeddedMetadata: JPEG XL writer");
    case kSourceKindJPEG:
    case kSourceKindAVIF:
    case kSourceKindHEIF:
    case kSourceKindPSD:
    case kSourceKindPSB:
    case kSourceKindPNG:
        ThrowNotYetImplemented("UpdateEmbeddedMetadata: XMP file handlers");
    default:
        Throw_dng_error(dng_error_unknown, nullptr, "UpdateMetadata: unsupported source kind");
    }
}

// The DNG layer's in-place update of a DNG or TIFF file on `stream`.
void UpdateTIFFFile(vx_host& host, dng_stream& stream, const dng_negative& negative,
                    const dng_metadata& metadata)
{
    try
    {
        UpdateTIFFMetadataInPlace(host, stream, negative, *MetadataForFile(host, metadata));
        stream.Flush();
    }
    catch (const dng_exception&)
    {
        throw;
    }
    catch (...)
    {
        Throw_dng_error(dng_error_bad_format, nullptr, "UpdateEmbeddedMetadata");
    }
}

} // namespace

bool CanUpdateEmbeddedMetadata(const dng_negative& negative, bool force)
{
    const vx_host_factories& factories = HostFactories();
    if (!factories.fSourceKind || !factories.fReadState)
        ThrowNotYetImplemented("CanUpdateEmbeddedMetadata: engine negative");
    const dng_exif* exif = negative.Metadata().GetExif();
    return CanUpdateEmbeddedMetadataFor(factories.fSourceKind(negative),
                                        factories.fReadState(negative),
                                        exif ? exif->fMake : dng_string(), force);
}

bool UsesEngineMetadataWriter(const dng_negative& negative)
{
    return UsesEngineMetadataWriterFor(NegativeSourceKind(negative));
}

void UpdateEmbeddedMetadata(vx_host& host, const dng_string& image, vx_directory* directory,
                            const dng_negative& negative, const dng_metadata& metadata)
{
    if (!directory)
        Throw_dng_error(dng_error_unknown, nullptr, "UpdateMetadata: rawDirectory");
    if (image.IsEmpty())
        Throw_dng_error(dng_error_unknown, nullptr, "UpdateMetadata: rawFileName");
    RequireWriter(NegativeSourceKind(negative));
    std::unique_ptr<vx_file> file(directory->OpenFile(image, false, false));
    std::unique_ptr<dng_stream> stream(file->OpenStream(kFileAccessReadWrite, 8192, true));
    UpdateTIFFFile(host, *stream, negative, metadata);
}

void UpdateEmbeddedMetadata(vx_host& host, dng_stream& destination, const dng_negative& negative,
                            const dng_metadata& metadata)
{
    RequireWriter(NegativeSourceKind(negative));
    UpdateTIFFFile(host, destination, negative, metadata);
}
