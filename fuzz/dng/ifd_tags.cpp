// Random directory entries offered to dng_ifd over a memory stream: tag code
// (mostly ones the directory knows), field type, count and value position
// all come from the input. Then the directory is finalised, its geometry
// computed and its validity judged; only dng_exception may leave those, and
// the fixed-size parts of the directory must stay within their limits.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_memory.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"

namespace
{

constexpr uint32 kCodes[] = {
    tcNewSubFileType, tcImageWidth, tcImageLength, tcBitsPerSample, tcCompression,
    tcPhotometricInterpretation, tcFillOrder, tcStripOffsets, tcOrientation, tcSamplesPerPixel,
    tcRowsPerStrip, tcStripByteCounts, tcXResolution, tcYResolution, tcPlanarConfiguration,
    tcResolutionUnit, tcPredictor, tcTileWidth, tcTileLength, tcTileOffsets, tcTileByteCounts,
    tcSubIFDs, tcExtraSamples, tcSampleFormat, tcJPEGTables, tcJPEGInterchangeFormat,
    tcJPEGInterchangeFormatLength, tcYCbCrCoefficients, tcYCbCrSubSampling, tcYCbCrPositioning,
    tcReferenceBlackWhite, tcXMP, tcCFARepeatPatternDim, tcCFAPattern, tcCFAPlaneColor,
    tcCFALayout, tcLinearizationTable, tcBlackLevelRepeatDim, tcBlackLevel, tcBlackLevelDeltaH,
    tcBlackLevelDeltaV, tcWhiteLevel, tcDefaultScale, tcDefaultCropOrigin, tcDefaultCropSize,
    tcBaselineSharpness, tcBayerGreenSplit, tcChromaBlurRadius, tcAntiAliasStrength,
    tcBestQualityScale, tcActiveArea, tcMaskedAreas, tcNoiseReductionApplied,
    tcPreviewApplicationName, tcPreviewApplicationVersion, tcPreviewSettingsName,
    tcPreviewSettingsDigest, tcPreviewColorSpace, tcPreviewDateTime, tcSubTileBlockSize,
    tcRowInterleaveFactor, tcOpcodeList1, tcOpcodeList2, tcOpcodeList3, tcNoiseProfile,
    tcRawToPreviewGain, tcCacheVersion, tcDefaultUserCrop, tcEnhanceParams,
    tcProfileGainTableMap, tcSemanticName, tcSemanticInstanceID, tcMaskSubArea,
    tcProfileGainTableMap2, tcColumnInterleaveFactor, tcImageStats, tcJXLDistance, tcJXLEffort,
    tcJXLDecodeSpeed, tcGainMapMetadata};

constexpr size_t kEntrySize = 8;
constexpr size_t kMaxEntries = 32;

template <typename F>
void Tolerate(F&& f)
{
    try
    {
        f();
    }
    catch (const dng_exception&)
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool bigEndian = data[0] & 1;
    const uint32 colorPlanes = (data[0] >> 1) & 7;
    const uint32 backwardVersion = uint32(data[0] >> 4) << 16 | 0x01000000;
    const size_t entries = std::min<size_t>(data[1] % (kMaxEntries + 1), (size - 3) / kEntrySize);
    const bool semanticMask = data[2] & 1;
    const uint8_t* table = data + 3;
    const uint8_t* values = table + entries * kEntrySize;
    const uint32 valueSize = uint32(size - 3 - entries * kEntrySize);

    dng_host host;
    dng_ifd ifd;
    if (semanticMask)
        ifd.fNewSubFileType = dng_ifd::kSemanticMask;
    dng_stream stream(values, valueSize, 4096);
    TempBigEndian order(stream, bigEndian);

    for (size_t i = 0; i < entries; ++i)
    {
        const uint8_t* e = table + i * kEntrySize;
        const uint32 codeWord = uint32(e[0]) << 8 | e[1];
        const uint32 code = (codeWord & 0x8000) ? codeWord & 0x7FFF
                                                : kCodes[codeWord % std::size(kCodes)];
        const uint32 type = e[2] % 20;
        // Counts near 2^32 as well as small ones.
        const uint32 count = (e[3] & 0x80) ? 0xFFFFFF00u | e[4] : uint32(e[3]) << 8 | e[4];
        const uint32 offset = (uint32(e[5]) << 16 | uint32(e[6]) << 8 | e[7]) % (valueSize + 1);
        Tolerate([&] {
            stream.SetReadPosition(offset);
            ifd.ParseTag(host, stream, 0, code, type, count, offset);
        });
    }

    Tolerate([&] { ifd.PostParse(); });
    Tolerate([&] { ifd.TileByteCount(ifd.TileArea(ifd.TilesDown() / 2, ifd.TilesAcross() / 2)); });
    Tolerate([&] { ifd.MaxTileDataSize(); });
    Tolerate([&] {
        dng_shared shared;
        shared.fCameraProfile.fColorPlanes = colorPlanes;
        shared.fDNGBackwardVersion = backwardVersion;
        ifd.IsValidDNG(shared, 0);
        ifd.IsValidCFA(shared, 0);
    });
    Tolerate([&] { ifd.FindTileSize(4096, 16, 16); });

    std::unique_ptr<dng_ifd> clone(ifd.Clone());
    if (clone->fMaskedAreaCount > dng_ifd::kMaxMaskedAreas ||
        clone->fNoiseProfile.NumFunctions() > dng_ifd::kMaxNoiseFunctions)
        std::abort();
    for (uint32 bits : clone->fBitsPerSample)
        if (bits > 32)
            std::abort();
    if (clone->fGainMapMetadata &&
        clone->fGainMapMetadata->LogicalSize() > dng_ifd::kMaxGainMapMetadataBytes)
        std::abort();
    return 0;
}
