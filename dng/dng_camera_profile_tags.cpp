#include "dng/dng_camera_profile_tags.h"

#include <bit>
#include <functional>

#include "dng/dng_camera_profile.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_negative.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint16 kProfileBlockMagic = 17234;
constexpr uint32 kProfileBlockHeaderSize = 8;

typedef std::function<void(dng_stream&)> block_writer;

// An UNDEFINED value produced by an encoder. The encoder runs once at
// construction (into a block from the host's allocator) to fix the count,
// and again when the directory is put, so that the value follows the byte
// order of the file it lands in: the readers take these blocks in the
// file's order.
class tag_encoded_block : public tiff_tag
{
  public:
    tag_encoded_block(uint16 code, std::shared_ptr<const dng_memory_block> block,
                      block_writer writer)
        : tiff_tag(code, ttUndefined, block ? block->LogicalSize() : 0), fBlock(std::move(block)),
          fWriter(std::move(writer))
    {
    }

    void Put(dng_stream& stream) const override { fWriter(stream); }

  private:
    std::shared_ptr<const dng_memory_block> fBlock;
    block_writer fWriter;
};

std::shared_ptr<const dng_memory_block> Encode(dng_host& host, const block_writer& writer)
{
    dng_memory_stream stream(host.Allocator(), nullptr, 65536);
    writer(stream);
    stream.Flush();
    return std::shared_ptr<const dng_memory_block>(stream.AsMemoryBlock(host.Allocator()));
}

bool MapCounts(const dng_hue_sat_map& map)
{
    return map.HueDivisions() != 0 && map.SatDivisions() >= 2 && map.ValDivisions() != 0 &&
           map.GetConstDeltas() != nullptr;
}

uint32 MapValueCount(const dng_hue_sat_map& map)
{
    return SafeUnsignedMult(
        SafeUnsignedMult(map.HueDivisions(), map.SatDivisions(), map.ValDivisions()), 3u);
}

} // namespace

// ---- dng_calibration_tag_set -----------------------------------------------

namespace
{
// Calibration tags; only this tag set writes them.
enum : uint16
{
    kTagCameraCalibration1 = 50723,
    kTagCameraCalibration2 = 50724,
    kTagCameraCalibration3 = 52530,
    kTagCameraCalibrationSignature = 50931,
    kTagAsShotProfileName = 50934,
    kTagAnalogBalance = 50727,
    kTagAsShotNeutral = 50728,
    kTagAsShotWhiteXY = 50729,
    kTagLinearResponseLimit = 50734
};
} // namespace

void dng_calibration_tag_set::Add(dng_tiff_directory& directory, std::unique_ptr<tiff_tag> tag)
{
    directory.Add(tag.get());
    fTags.push_back(std::move(tag));
}

dng_calibration_tag_set::dng_calibration_tag_set(dng_tiff_directory& directory,
                                                 const dng_negative& negative)
    : fChannels(negative.ColorChannels())
{
    if (fChannels <= 1)
        return;
    // The rational arrays hold one entry per channel.
    if (fChannels > kMaxChannels)
        ThrowProgramError("Bad color channel count");

    bool addedMatrix = false;
    const auto addMatrix = [&](uint16 code, const dng_matrix& m)
    {
        if (m.Rows() * m.Cols() == fChannels * fChannels)
        {
            Add(directory, std::make_unique<tag_matrix>(code, m));
            addedMatrix = true;
        }
    };
    addMatrix(kTagCameraCalibration1, negative.CameraCalibration1());
    addMatrix(kTagCameraCalibration2, negative.CameraCalibration2());
    addMatrix(kTagCameraCalibration3, negative.CameraCalibration3());

    if (addedMatrix && !negative.CameraCalibrationSignature().IsEmpty())
        Add(directory, std::make_unique<tag_string>(kTagCameraCalibrationSignature,
                                                    negative.CameraCalibrationSignature()));

    if (!negative.AsShotProfileName().IsEmpty())
        Add(directory,
            std::make_unique<tag_string>(kTagAsShotProfileName, negative.AsShotProfileName()));

    for (uint32 channel = 0; channel < fChannels; ++channel)
        fAnalogBalance[channel] = negative.AnalogBalanceRational(channel);
    Add(directory,
        std::make_unique<tag_urational_ptr>(kTagAnalogBalance, fAnalogBalance, fChannels));

    if (negative.HasCameraNeutral())
    {
        for (uint32 channel = 0; channel < fChannels; ++channel)
            fAsShotNeutral[channel] = negative.CameraNeutralRational(channel);
        Add(directory,
            std::make_unique<tag_urational_ptr>(kTagAsShotNeutral, fAsShotNeutral, fChannels));
    }
    else if (negative.CameraWhiteXY().x > 0.0 && negative.CameraWhiteXY().y > 0.0)
    {
        negative.CameraWhiteXYRational(fAsShotWhiteXY[0], fAsShotWhiteXY[1]);
        Add(directory, std::make_unique<tag_urational_ptr>(kTagAsShotWhiteXY, fAsShotWhiteXY, 2));
    }

    fLinearResponseLimit = negative.LinearResponseLimitR();
    Add(directory, std::make_unique<tag_urational>(kTagLinearResponseLimit, fLinearResponseLimit));
}

dng_calibration_tag_set::~dng_calibration_tag_set() = default;

// ---- dng_profile_tag_set ---------------------------------------------------

void dng_profile_tag_set::Add(dng_tiff_directory& directory, std::unique_ptr<tiff_tag> tag)
{
    directory.Add(tag.get());
    fTags.push_back(std::move(tag));
}

dng_profile_tag_set::dng_profile_tag_set(dng_host& host, dng_tiff_directory& directory,
                                         const dng_camera_profile& profile)
{
    if (!profile.HasColorMatrix1())
        return;

    const uint32 channels = profile.ColorMatrix1().Rows();

    auto addIlluminantSet = [&](uint16 lightCode, uint16 dataCode, uint16 colorCode,
                                uint16 forwardCode, uint16 reductionCode, uint32 light,
                                const dng_illuminant_data& data, const dng_matrix& color,
                                const dng_matrix& forward, const dng_matrix& reduction)
    {
        Add(directory, std::make_unique<tag_uint16>(lightCode, (uint16)light));

        if (light == 255 && data.IsValid())
        {
            const block_writer writer = [data](dng_stream& s) { data.Put(s); };
            std::shared_ptr<const dng_memory_block> block = Encode(host, writer);
            if (block->LogicalSize() < data.TagCount())
                Throw_dng_error(dng_error_unknown, nullptr, "illuminant data block too small");
            Add(directory, std::make_unique<tag_encoded_block>(dataCode, block, writer));
        }

        Add(directory, std::make_unique<tag_matrix>(colorCode, color));
        if (forward.Rows() * forward.Cols() == channels * 3)
            Add(directory, std::make_unique<tag_matrix>(forwardCode, forward));
        if (channels > 3 && reduction.Rows() * reduction.Cols() == channels * 3)
            Add(directory, std::make_unique<tag_matrix>(reductionCode, reduction));
    };

    addIlluminantSet(tcCalibrationIlluminant1, tcIlluminantData1, tcColorMatrix1,
                     tcForwardMatrix1, tcReductionMatrix1, profile.CalibrationIlluminant1(),
                     profile.IlluminantData1(), profile.ColorMatrix1(), profile.ForwardMatrix1(),
                     profile.ReductionMatrix1());

    const bool threeIlluminants = profile.IlluminantCount() == 3;
    if (profile.HasColorMatrix2())
    {
        addIlluminantSet(tcCalibrationIlluminant2, tcIlluminantData2, tcColorMatrix2,
                         tcForwardMatrix2, tcReductionMatrix2, profile.CalibrationIlluminant2(),
                         profile.IlluminantData2(), profile.ColorMatrix2(),
                         profile.ForwardMatrix2(), profile.ReductionMatrix2());
        if (threeIlluminants)
            addIlluminantSet(tcCalibrationIlluminant3, tcIlluminantData3, tcColorMatrix3,
                             tcForwardMatrix3, tcReductionMatrix3,
                             profile.CalibrationIlluminant3(), profile.IlluminantData3(),
                             profile.ColorMatrix3(), profile.ForwardMatrix3(),
                             profile.ReductionMatrix3());
    }

    auto addText = [&](uint16 code, const dng_string& text)
    {
        if (!text.IsEmpty())
            Add(directory, std::make_unique<tag_string>(code, text, false));
    };
    addText(tcProfileName, profile.Name());
    addText(tcProfileGroupName, profile.ProfileGroupName());
    addText(tcProfileCalibrationSignature, profile.ProfileCalibrationSignature());
    Add(directory, std::make_unique<tag_uint32>(tcProfileEmbedPolicy, profile.EmbedPolicy()));
    addText(tcProfileCopyright, profile.Copyright());

    const dng_hue_sat_map& map1 = profile.HueSatDeltas1();
    const dng_hue_sat_map& map2 = profile.HueSatDeltas2();
    const dng_hue_sat_map& map3 = profile.HueSatDeltas3();
    const bool counts1 = MapCounts(map1);
    const bool counts2 = MapCounts(map2) && profile.HasColorMatrix2();
    const bool counts3 = MapCounts(map3) && threeIlluminants;
    if (counts1 || counts2 || counts3)
    {
        // A lone third map brings its own divisions: a reader checks each
        // map's value count against these.
        const dng_hue_sat_map& dims = counts1 ? map1 : counts2 ? map2 : map3;
        dims.GetDivisions(fHueSatMapDims[0], fHueSatMapDims[1], fHueSatMapDims[2]);
        Add(directory,
            std::make_unique<tag_uint32_ptr>(tcProfileHueSatMapDims, fHueSatMapDims, 3));
        if (profile.HueSatMapEncoding() != 0)
            Add(directory, std::make_unique<tag_uint32>(tcProfileHueSatMapEncoding,
                                                        profile.HueSatMapEncoding()));

        auto addMap = [&](bool counts, uint16 code, const dng_hue_sat_map& map)
        {
            if (counts)
                Add(directory, std::make_unique<tag_data_ptr>(code, ttFloat, MapValueCount(map),
                                                              map.GetConstDeltas()));
        };
        addMap(counts1, tcProfileHueSatMapData1, map1);
        addMap(counts2, tcProfileHueSatMapData2, map2);
        addMap(counts3, tcProfileHueSatMapData3, map3);
    }

    const dng_hue_sat_map& look = profile.LookTable();
    if (MapCounts(look))
    {
        look.GetDivisions(fLookTableDims[0], fLookTableDims[1], fLookTableDims[2]);
        Add(directory,
            std::make_unique<tag_uint32_ptr>(tcProfileLookTableDims, fLookTableDims, 3));
        Add(directory, std::make_unique<tag_data_ptr>(tcProfileLookTableData, ttFloat,
                                                      MapValueCount(look), look.GetConstDeltas()));
        if (profile.LookTableEncoding() != 0)
            Add(directory, std::make_unique<tag_uint32>(tcProfileLookTableEncoding,
                                                        profile.LookTableEncoding()));
    }

    const dng_srational& offset = profile.BaselineExposureOffset();
    if (offset.d != 0 && offset.As_real64() != 0.0)
        Add(directory, std::make_unique<tag_srational>(tcBaselineExposureOffset, offset));

    if (profile.DefaultBlackRender() != 0)
        Add(directory,
            std::make_unique<tag_uint32>(tcDefaultBlackRender, profile.DefaultBlackRender()));

    const dng_profile_tone_curve& curve = profile.ToneCurve();
    if (curve.IsValid())
    {
        const uint32 values = SafeUnsignedMult((uint32)curve.fCoord.size(), 2u);
        fToneCurveData.Allocate(values, sizeof(real32));
        real32* out = fToneCurveData.Buffer_real32();
        for (const dng_point_real64& point : curve.fCoord)
        {
            *out++ = (real32)point.h;
            *out++ = (real32)point.v;
        }
        Add(directory, std::make_unique<tag_data_ptr>(tcProfileToneCurve, ttFloat, values,
                                                      fToneCurveData.Buffer()));
    }

    if (profile.Tag52549() != 0)
        Add(directory, std::make_unique<tag_uint32>(tcProfile52549, profile.Tag52549()));

    if (profile.HasProfileGainTableMap())
    {
        std::shared_ptr<const dng_gain_table_map> map = profile.ProfileGainTableMap();
        const block_writer writer = [map](dng_stream& s) { map->PutStream(s, true); };
        Add(directory, std::make_unique<tag_encoded_block>(tcProfileGainTableMap2,
                                                           Encode(host, writer), writer));
        fAddedGainTableMap = true;
    }

    const dng_camera_profile_dynamic_range& range = profile.ProfileDynamicRange();
    if (range.IsValid() &&
        !(range.fVersion == 1 && range.fDynamicRange == 0 && range.fHintMaxOutputValue == 0.0f))
    {
        const dng_camera_profile_dynamic_range copy = range;
        const block_writer writer = [copy](dng_stream& s) { copy.PutStream(s); };
        Add(directory, std::make_unique<tag_encoded_block>(tcProfileDynamicRange,
                                                           Encode(host, writer), writer));
    }

    if (profile.HasMaskedRGBTables() && !profile.MaskedRGBTables()->Tables().empty())
    {
        std::shared_ptr<const dng_masked_rgb_tables> tables = profile.MaskedRGBTables();
        const block_writer writer = [tables](dng_stream& s) { tables->PutStream(s); };
        Add(directory,
            std::make_unique<tag_encoded_block>(tcRGBTables, Encode(host, writer), writer));
    }
}

dng_profile_tag_set::~dng_profile_tag_set() = default;

// ---- tiff_dng_extended_color_profile ---------------------------------------

tiff_dng_extended_color_profile::tiff_dng_extended_color_profile(const dng_camera_profile& profile,
                                                                 bool includeModelRestriction)
    : fProfile(profile)
{
    dng_host host;
    fProfileTagSet = std::make_unique<dng_profile_tag_set>(host, *this, fProfile);

    if (includeModelRestriction && !fProfile.UniqueCameraModelRestriction().IsEmpty())
    {
        fUniqueCameraModel = std::make_unique<tag_string>(
            tcUniqueCameraModel, fProfile.UniqueCameraModelRestriction(), true);
        Add(fUniqueCameraModel.get());
    }
}

tiff_dng_extended_color_profile::~tiff_dng_extended_color_profile() = default;

uint64 tiff_dng_extended_color_profile::BlockSize() const
{
    return SafeAdd((uint64)kProfileBlockHeaderSize, Size());
}

void tiff_dng_extended_color_profile::PutBlock(dng_stream& stream) const
{
    const bool bigEndian = stream.SwapBytes() == (std::endian::native == std::endian::little);
    stream.Put_uint16(bigEndian ? 0x4D4D : 0x4949);
    stream.Put_uint16(kProfileBlockMagic);
    stream.Put_uint32(kProfileBlockHeaderSize);
    Put(stream, kOffsetsFromExplicitBase, kProfileBlockHeaderSize);
}
