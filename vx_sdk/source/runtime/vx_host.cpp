#include "vx_sdk/source/runtime/vx_host.h"

#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_image.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_tag_types.h"
#include "vx_sdk/source/runtime/vx_area_task_pool.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_memory.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"
#include "vx_sdk/source/runtime/vx_sniffer.h"

namespace
{

dng_memory_allocator* EngineAllocatorOr(dng_memory_allocator* allocator)
{
    return allocator ? allocator : gEngineAllocator;
}

bool TransientCode(dng_error_code code)
{
    return code == dng_error_user_canceled || code == dng_error_memory;
}

} // namespace

bool SourceKindIsRaw(int32 kind)
{
    return kind == kSourceKindVendorRaw || kind == kSourceKindDNG || kind == kSourceKindHEIF;
}

vx_host_factories& HostFactories()
{
    static vx_host_factories factories;
    return factories;
}

vx_host_sniffer_owner::vx_host_sniffer_owner(dng_abort_sniffer* given)
{
    if (!given)
        fOwnedSniffer = std::make_unique<vx_default_sniffer>();
}

vx_host::vx_host(dng_memory_allocator* allocator, dng_abort_sniffer* sniffer, int32 gpuMode,
                 bool gpuCacheSwitch)
    : vx_host_sniffer_owner(sniffer), dng_host(EngineAllocatorOr(allocator), Pick(sniffer)),
      fGPUMode(gpuMode), fGPUCacheSwitch(gpuCacheSwitch)
{
}

vx_host::~vx_host() = default;

// ---------------------------------------------------------------------------
// DNG save rules

uint32 DNGVersionForCompatibility(uint32 compatibility)
{
    static const struct
    {
        uint32 fBelow;
        uint32 fVersion;
    } table[] = {
        {0x05040000, 0x01010000}, {0x06060000, 0x01030000}, {0x0D020000, 0x01040000},
        {0x0F030000, 0x01060000}, {0x10000000, 0x01070000},
    };
    for (const auto& row : table)
        if (compatibility < row.fBelow)
            return row.fVersion;
    return 0x01070100;
}

bool LinearSaveRequired(uint32 compatibility, const vx_linear_save_facts& facts)
{
    if (compatibility == 0)
        return false;
    if (facts.fHasEnhanceParams && compatibility < 0x0B020000)
        return true;
    if (facts.fSixBySixPattern && compatibility < 0x07010000)
        return true;
    if (facts.fModelName.Matches("Fujifilm FinePix S5Pro", false) && compatibility < 0x04010000)
        return true;
    if (facts.fModelName.Matches("Fujifilm IS Pro", false) && compatibility < 0x04060000)
        return true;
    if (facts.fColorFilterLayout >= 6 && compatibility < 0x05040000)
        return true;
    return false;
}

uint32 vx_host::DNGVersionToSave()
{
    if (fCompatibility == 0)
        return dng_host::DNGVersionToSave();
    return DNGVersionForCompatibility(fCompatibility);
}

bool vx_host::SaveAsLinearDNG(const dng_negative& negative) const
{
    if (fCompatibility == 0)
        return dng_host::SaveAsLinearDNG(negative);
    return LinearSaveRequired(fCompatibility, LinearSaveFactsOf(negative));
}

vx_linear_save_facts LinearSaveFactsOf(const dng_negative& negative)
{
    vx_linear_save_facts facts;
    facts.fHasEnhanceParams = !negative.EnhanceParams().IsEmpty();
    facts.fModelName = negative.ModelName();
    if (const dng_mosaic_info* mosaic = negative.GetMosaicInfo(); mosaic && mosaic->IsMosaic())
    {
        // The cameras with the 6 by 6 colour filter pattern are exactly the
        // ones whose mosaic repeats every 6 by 6 photosites.
        facts.fSixBySixPattern = mosaic->fCFAPatternSize.v == 6 && mosaic->fCFAPatternSize.h == 6;
        facts.fColorFilterLayout = (int32)mosaic->fCFALayout;
    }
    return facts;
}

bool vx_host::CompatibleWith12_4() const
{
    return fCompatibility == 0 || fCompatibility >= 0x0C040000;
}

void vx_host::CheckCMYKAllowed() const
{
    if (!fAllowCMYK)
        Throw_dng_error(dng_error_unsupported_mode, "Unsupported color mode");
}

// ---------------------------------------------------------------------------
// Area tasks and factories

void vx_host::RunAreaTask(dng_area_task& task, const dng_rect& area,
                          dng_area_task_progress* progress)
{
    PerformAreaTask(task, area, &Allocator(), Sniffer(), fMessageQueue, progress);
}

uint32 vx_host::AreaTaskThreadCount()
{
    return GetMaxWorkerThreads();
}

dng_exif* vx_host::MakeExif()
{
    auto& make = HostFactories().fMakeExif;
    return make ? make(*this) : dng_host::MakeExif();
}

dng_xmp* vx_host::MakeXMP()
{
    auto& make = HostFactories().fMakeXMP;
    return make ? make(*this) : dng_host::MakeXMP();
}

dng_shared* vx_host::MakeShared()
{
    auto& make = HostFactories().fMakeShared;
    return make ? make(*this) : dng_host::MakeShared();
}

dng_ifd* vx_host::MakeIFD()
{
    auto& make = HostFactories().fMakeIFD;
    return make ? make(*this) : dng_host::MakeIFD();
}

dng_negative* vx_host::MakeNegative()
{
    auto& make = HostFactories().fMakeNegative;
    return make ? make(*this) : dng_host::MakeNegative();
}

dng_image* vx_host::MakeImage(const dng_rect& bounds, uint32 planes, uint32 pixelType)
{
    auto& make = HostFactories().fMakeImage;
    return make ? make(*this, bounds, planes, pixelType)
                : dng_host::MakeImage(bounds, planes, pixelType);
}

dng_image* vx_host::MakeImageOnDevice(const dng_rect& bounds, uint32 planes, uint32 pixelType,
                                      const std::shared_ptr<vx_gpu_device>& device)
{
    if (!device)
        return MakeImage(bounds, planes, pixelType);
    auto& make = HostFactories().fMakeImageOnDevice;
    if (!make)
        ThrowNotYetImplemented("vx_host::MakeImageOnDevice: GPU images");
    return make(*this, bounds, planes, pixelType, device);
}

bool vx_host::CanUseGPUFor(const vx_gpu_device_holder& object) const
{
    if (fGPUMode == 0 || !object.GPUDevice())
        return false;
    if (!ComputeQueueSharedPtr(object))
        return false;
    std::shared_ptr<vx_gpu_system> system = SystemSharedPtr(object);
    if (!system || !system->CanCompute())
        return false;
    if (fGPUMode == 3)
        return true;
    auto& ready = HostFactories().fGPUComputeReady;
    return ready && ready();
}

std::shared_ptr<vx_gpu_compute_queue> vx_host::GPUDeviceFor(const vx_gpu_device_holder& object) const
{
    return CanUseGPUFor(object) ? ComputeQueueSharedPtr(object) : nullptr;
}

dng_opcode* vx_host::MakeOpcode(uint32 opcodeID, dng_stream& stream)
{
    const vx_host_factories& factories = HostFactories();
    if (opcodeID < std::size(factories.fMakeOpcode) && factories.fMakeOpcode[opcodeID])
    {
        uint64 start = stream.Position();
        if (dng_opcode* made = factories.fMakeOpcode[opcodeID](*this, opcodeID, stream))
            return made;
        // The engine's maker declined this opcode: the plain DNG one reads it
        // again from its start.
        stream.SetReadPosition(start);
    }
    return dng_host::MakeOpcode(opcodeID, stream);
}

dng_rgb_to_rgb_table_data* vx_host::MakeRGBToRGBTableData(const dng_rgb_table& table)
{
    auto& make = HostFactories().fMakeRGBToRGBTableData;
    return make ? make(*this, table) : dng_host::MakeRGBToRGBTableData(table);
}

void vx_host::ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative,
                              std::unique_ptr<dng_image>& image)
{
    auto& apply = HostFactories().fApplyOpcodeList;
    if (apply)
        apply(*this, list, negative, image);
    else
        dng_host::ApplyOpcodeList(list, negative, image);
}

void vx_host::ResampleImage(const dng_image& src, dng_image& dst)
{
    auto& resample = HostFactories().fResampleImage;
    if (resample)
        resample(*this, src, dst);
    else
        dng_host::ResampleImage(src, dst);
}

int32 vx_host::SourceKind(const dng_negative& negative) const
{
    auto& kind = HostFactories().fSourceKind;
    return kind ? kind(negative) : -1;
}

dng_jxl_encode_settings* vx_host::MakeJXLEncodeSettings(uint32 kind, const dng_image& image,
                                                        const dng_negative* negative)
{
    std::unique_ptr<dng_jxl_encode_settings> settings(
        dng_host::MakeJXLEncodeSettings(kind, image, negative));
    if (kind != 2 && kind != 4 && kind != 5)
        return settings.release();

    if (negative && SourceKind(*negative) == kSourceKindHEIF)
    {
        settings->fDistance = 2.0f;
        settings->fEffort = 7;
    }
    if (fJXLQuality >= 1 && fJXLQuality <= 5)
    {
        static const real32 integerDistance[5] = {2.0f, 1.0f, 0.5f, 0.1f, 0.01f};
        static const real32 floatDistance[5] = {3.0f, 2.0f, 1.0f, 0.5f, 0.01f};
        bool isFloat = image.PixelType() == ttFloat;
        settings->fDistance = (isFloat ? floatDistance : integerDistance)[fJXLQuality - 1];
    }
    if (fJXLEffort >= 1 && fJXLEffort <= 3)
    {
        static const uint32 effort[3] = {1, 3, 7};
        settings->fEffort = effort[fJXLEffort - 1];
    }
    return settings.release();
}

// ---------------------------------------------------------------------------
// Location and the file

void vx_host::SetDirectory(vx_directory* directory)
{
    fFileDirectory.reset(directory);
}

void vx_host::SetDirectoryCopy(const vx_directory* directory)
{
    fFileDirectory.reset(directory ? directory->Clone() : nullptr);
}

void vx_host::SetReportPipeRunProgress(bool report)
{
    fReportPipeRunProgress = report;
    if (report && !Sniffer())
        LogEngineWarning(
            __FILE__, __LINE__, "SetReportPipeRunProgress",
            "Pipe run progress reporting enabled on a vx_host without a sniffer instance "
            "to report it though.");
}

dng_fingerprint vx_host::FileFingerprint()
{
    if (fFingerprintKnown || !HasLocation())
        return fFileFingerprint;
    auto& compute = HostFactories().fFileContentFingerprint;
    if (!compute)
        ThrowNotYetImplemented("FileContentFingerprint");
    std::unique_ptr<vx_file> file(fFileDirectory->OpenFile(fFileName, false, false));
    fFileFingerprint = compute(*file);
    fFingerprintKnown = true;
    return fFileFingerprint;
}

void vx_host::SetFileFingerprint(const dng_fingerprint& fingerprint)
{
    if (fingerprint.IsNull())
        return;
    fFileFingerprint = fingerprint;
    fFingerprintKnown = true;
}

vx_file* vx_host::OpenTHMFile()
{
    if (!HasLocation())
        return nullptr;
    try
    {
        dng_string name = ReplaceExtension(fFileName, ".THM", 4);
        std::unique_ptr<vx_file> file;
        if (fFileDirectory->FindFile(name, file))
            return file.release();
    }
    catch (...)
    {
    }
    return nullptr;
}

dng_memory_block* vx_host::ReadTHMFile()
{
    try
    {
        std::unique_ptr<vx_file> file(OpenTHMFile());
        if (!file)
            return nullptr;
        std::unique_ptr<dng_stream> stream(file->OpenStream(kFileAccessRead, 8192, true));
        if (stream->Length() == 0)
            return nullptr;
        return stream->AsMemoryBlock(Allocator());
    }
    catch (const dng_exception& e)
    {
        if (IsTransientError(e.ErrorCode()))
            throw;
    }
    catch (...)
    {
    }
    return nullptr;
}

dng_stream* vx_host::OpenCompanionJPEG()
{
    if (!fAllowCompanionJPEG || !HasLocation())
        return nullptr;
    try
    {
        dng_string name = ReplaceExtension(fFileName, ".JPG", 4);
        std::unique_ptr<vx_file> file;
        if (!fFileDirectory->FindFile(name, file))
            return nullptr;
        return file->OpenStream(kFileAccessRead, 64 * 1024, true);
    }
    catch (const dng_exception& e)
    {
        if (IsTransientError(e.ErrorCode()))
            throw;
    }
    catch (...)
    {
    }
    return nullptr;
}

vx_file_time vx_host::SidecarFileTime()
{
    if (!HasLocation())
        return 0;
    return SidecarModificationTime(fFileName, *fFileDirectory);
}

vx_file_time vx_host::FileModificationTime()
{
    if (!HasLocation())
        return 0;
    std::unique_ptr<vx_file> file;
    if (!fFileDirectory->FindFile(fFileName, file))
        return 0;
    return file->ModificationTime();
}

dng_fingerprint vx_host::NegativeCacheKey(const dng_negative& negative)
{
    dng_fingerprint print;
    try
    {
        print = FileFingerprint();
    }
    catch (const dng_exception& e)
    {
        if (TransientCode(e.ErrorCode()))
            throw;
        return dng_fingerprint();
    }
    catch (...)
    {
        return dng_fingerprint();
    }
    if (print.IsNull())
        return dng_fingerprint();
    if (SourceKind(negative) == kSourceKindDNG)
        return print;
    if (!HasLocation())
        return dng_fingerprint();

    auto& identity = HostFactories().fFileIdentityDigest;
    if (!identity)
        ThrowNotYetImplemented("FileIdentityDigest");
    std::unique_ptr<vx_file> file(fFileDirectory->OpenFile(fFileName, false, false));
    dng_fingerprint digest = identity(*file);

    dng_md5_printer md5;
    md5.Process(print.data, 16);
    md5.Process(digest.data, 16);
    return md5.Result();
}

bool ReadNegativeFromCache(vx_host& host, dng_negative& negative)
{
    const vx_host_factories& factories = HostFactories();
    if (!factories.fNegativeCacheRead || !factories.fSourceKind)
        return false;
    if (!SourceKindIsRaw(factories.fSourceKind(negative)))
        return false;
    if (!host.ForPreview() || host.PreferredSize() == 0 || host.KeepStage2())
        return false;
    dng_fingerprint key = host.NegativeCacheKey(negative);
    if (key.IsNull())
        return false;
    return factories.fNegativeCacheRead(host, negative, key);
}

void vx_host::WriteNegativeToCache(const dng_negative& negative)
{
    const vx_host_factories& factories = HostFactories();
    if (!fWriteNegativeCache || !factories.fNegativeCacheWrite || !factories.fSourceKind ||
        KeepStage2())
        return;
    if (!SourceKindIsRaw(factories.fSourceKind(negative)))
        return;
    if (factories.fNegativeCacheExcluded && factories.fNegativeCacheExcluded(negative))
        return;
    dng_fingerprint key = NegativeCacheKey(negative);
    if (!key.IsNull())
        factories.fNegativeCacheWrite(*this, negative, key);
}

bool vx_host::SkipDNGSidecars()
{
    ThrowNotYetImplemented("vx_host::SkipDNGSidecars: default-settings keeper");
}

void vx_host::SaveSettingsToDatabase(const dng_negative& negative, uint32 options)
{
    if (fUseSettingsDatabase)
        ThrowNotYetImplemented("vx_host::SaveSettingsToDatabase: settings database");
}
