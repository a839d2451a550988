#include "dng/dng_host.h"

#include "dng/dng_negative.h"

#include <new>

#include "dng/dng_image.h"
#include "dng/dng_rgb_to_rgb_table_data.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_xmp.h"

#include "dng/dng_area_task.h"
#include "dng/dng_bad_pixels.h"
#include "dng/dng_gain_map.h"
#include "dng/dng_lens_correction.h"
#include "dng/dng_misc_opcodes.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_resample.h"
#include "dng/dng_vignette_opcode.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_ifd.h"
#include "dng/dng_shared.h"

namespace
{

constexpr uint32 kPixelTypeFloat = 11;

// Preferred-size bands whose minimum snaps to a common preview size, so that
// readers can reuse a slightly smaller embedded image.
struct SizeBand
{
    uint32 first;
    uint32 last;
    uint32 minimum; // 0: the preferred size itself
};

constexpr SizeBand kSizeBands[] = {
    {0, 159, 0},        {160, 256, 160},    {257, 489, 0},      {490, 512, 490},
    {513, 979, 0},      {980, 1024, 980},   {1025, 1469, 0},    {1470, 1536, 1470},
    {1537, 1959, 0},    {1960, 2048, 1960}, {2049, 2399, 0},    {2400, 2560, 2400},
    {2561, 2880, 2448}, {2881, 3000, 2560}, {3001, 3479, 0},    {3480, 4096, 3480},
    {4097, 4500, 3824}, {4501, 5120, 4352}, {6528, 7680, 6528},
};

uint32 MinimumForPreferred(uint32 preferred)
{
    for (const SizeBand& band : kSizeBands)
        if (preferred >= band.first && preferred <= band.last)
            return band.minimum ? band.minimum : preferred;
    return preferred;
}

// The parse objects are large; running out of memory while making one is
// reported as the layer's memory error (new has already released the
// half-made object).
template <typename T>
T* MakeParseObject(const char* operation)
{
    try
    {
        return new T;
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull(operation);
    }
}

} // namespace

dng_host::dng_host(dng_memory_allocator* allocator, dng_abort_sniffer* sniffer)
    : fAllocator(allocator), fSniffer(sniffer)
{
}

dng_host::~dng_host() = default;

dng_memory_allocator& dng_host::Allocator() const
{
    return fAllocator ? *fAllocator : gDefaultDNGMemoryAllocator;
}

dng_memory_block* dng_host::Allocate(uint32 logicalSize)
{
    return Allocator().Allocate(logicalSize);
}

void dng_host::SniffForAbort()
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
}

uint32 dng_host::DNGVersionToSave()
{
    return fSaveDNGVersion;
}

bool dng_host::SaveAsLinearDNG(const dng_negative&) const
{
    return fSaveLinearDNG;
}

bool dng_host::IsTransientError(dng_error_code code)
{
    return code == dng_error_user_canceled || code == dng_error_memory;
}

void dng_host::RunAreaTask(dng_area_task& task, const dng_rect& area,
                           dng_area_task_progress* progress)
{
    dng_area_task::Perform(task, area, &Allocator(), fSniffer, progress);
}

uint32 dng_host::AreaTaskThreadCount()
{
    return 1;
}

dng_exif* dng_host::MakeExif()
{
    return MakeParseObject<dng_exif>("dng_host::MakeExif");
}

dng_xmp* dng_host::MakeXMP()
{
    return new dng_xmp(Allocator());
}

dng_shared* dng_host::MakeShared()
{
    return MakeParseObject<dng_shared>("dng_host::MakeShared");
}

dng_ifd* dng_host::MakeIFD()
{
    return MakeParseObject<dng_ifd>("dng_host::MakeIFD");
}

dng_negative* dng_host::MakeNegative()
{
    return dng_negative::Make(*this);
}

dng_image* dng_host::MakeImage(const dng_rect& bounds, uint32 planes, uint32 pixelType)
{
    return new dng_simple_image(bounds, planes, pixelType, Allocator());
}

dng_opcode* dng_host::MakeOpcode(uint32 opcodeID, dng_stream& stream)
{
    switch (opcodeID)
    {
        case dngOpcode_WarpRectilinear:
            return new dng_opcode_WarpRectilinear(stream);
        case dngOpcode_WarpFisheye:
            return new dng_opcode_WarpFisheye(stream);
        case dngOpcode_FixVignetteRadial:
            return new dng_opcode_FixVignetteRadial(stream);
        case dngOpcode_FixBadPixelsConstant:
            return new dng_opcode_FixBadPixelsConstant(stream);
        case dngOpcode_FixBadPixelsList:
            return new dng_opcode_FixBadPixelsList(stream);
        case dngOpcode_TrimBounds:
            return new dng_opcode_TrimBounds(stream);
        case dngOpcode_MapTable:
            return new dng_opcode_MapTable(*this, stream);
        case dngOpcode_MapPolynomial:
            return new dng_opcode_MapPolynomial(stream);
        case dngOpcode_GainMap:
            return new dng_opcode_GainMap(*this, stream);
        case dngOpcode_DeltaPerRow:
            return new dng_opcode_DeltaPerRow(*this, stream);
        case dngOpcode_DeltaPerColumn:
            return new dng_opcode_DeltaPerColumn(*this, stream);
        case dngOpcode_ScalePerRow:
            return new dng_opcode_ScalePerRow(*this, stream);
        case dngOpcode_ScalePerColumn:
            return new dng_opcode_ScalePerColumn(*this, stream);
        case dngOpcode_WarpRectilinear2:
            return new dng_opcode_WarpRectilinear2(stream);
        default:
            return new dng_opcode_Unknown(*this, opcodeID, stream);
    }
}

dng_rgb_to_rgb_table_data* dng_host::MakeRGBToRGBTableData(const dng_rgb_table& table)
{
    return new dng_rgb_to_rgb_table_data(*this, table);
}

void dng_host::ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative,
                               std::unique_ptr<dng_image>& image)
{
    list.Apply(*this, OpcodeStateOfNegative(negative), image);
}

void dng_host::ResampleImage(const dng_image& src, dng_image& dst)
{
    ResampleImageWithKernel(*this, src, dst, src.Bounds(), dst.Bounds(),
                            dng_resample_bicubic::Get());
}

dng_jxl_encode_settings* dng_host::MakeJXLEncodeSettings(uint32 kind, const dng_image& image,
                                                         const dng_negative*)
{
    return new dng_jxl_encode_settings(JXLEncodeSettingsFor(kind, image.Bounds(), image.PixelType()));
}

void dng_host::ValidateSizes()
{
    if (fMaximumSize != 0)
    {
        fMinimumSize = Min_uint32(fMinimumSize, fMaximumSize);
        if (fPreferredSize == 0)
            fPreferredSize = fMaximumSize;
        else
        {
            fPreferredSize = Min_uint32(fPreferredSize, fMaximumSize);
            fMinimumSize = Min_uint32(fMinimumSize, fPreferredSize);
        }
    }
    else if (fPreferredSize != 0)
    {
        fMinimumSize = Min_uint32(fMinimumSize, fPreferredSize);
    }

    if (fMinimumSize == 0 && fPreferredSize != 0)
        fMinimumSize = MinimumForPreferred(fPreferredSize);
}

void dng_host::SetJXLEncodeSettings(const dng_jxl_encode_settings& settings)
{
    fJXLEncodeSettings = std::make_shared<const dng_jxl_encode_settings>(settings);
}

dng_jxl_encode_settings dng_host::JXLEncodeSettingsFor(uint32 kind, const dng_rect& bounds,
                                                       uint32 pixelType) const
{
    const bool isFloat = pixelType == kPixelTypeFloat;
    dng_jxl_encode_settings s;

    auto lossless = [&s](uint32 effort)
    {
        s.fDistance = 0.0f;
        if (effort)
            s.fEffort = effort;
        s.fKeepOriginalProfile = true;
    };

    switch (kind)
    {
    case 0:
        s.fDistance = 0.2f;
        break;
    case 1:
    case 3:
    case 7:
    case 17:
        lossless(0);
        break;
    case 2:
        if (fJXLEncodeSettings)
            return *fJXLEncodeSettings;
        s.fDistance = isFloat ? 1.0f : 0.01f;
        break;
    case 4:
        if (fJXLEncodeSettings)
            return *fJXLEncodeSettings;
        s.fDistance = isFloat ? 1.0f : 0.5f;
        break;
    case 5:
    {
        if (fJXLEncodeSettings)
            return *fJXLEncodeSettings;
        const uint64 area = (uint64)bounds.W() * bounds.H();
        if (isFloat)
            s.fDistance = area < 5000000 ? 2.0f : 1.0f;
        else
            s.fDistance = area < 5000000 ? 1.0f : 0.5f;
        break;
    }
    case 6:
        s.fDistance = isFloat ? 0.5f : 0.1f;
        break;
    case 8:
        s.fDistance = isFloat ? 0.5f : 0.01f;
        break;
    case 9:
    case 11:
    case 13:
        if (isFloat)
            s.fDistance = 1.0f;
        else
            lossless(kind == 9 ? 1 : 3);
        break;
    case 10:
        lossless(1);
        break;
    case 12:
    case 14:
        lossless(3);
        break;
    case 15:
        s.fDistance = 2.0f;
        break;
    case 16:
        s.fDistance = 1.0f;
        break;
    default:
        break;
    }
    return s;
}
