#include "dng/dng_masked_rgb_tables.h"

#include <cmath>
#include <map>
#include <string>
#include <cstring>

#include "dng/dng_camera_profile.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_negative.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_rgb_to_rgb_table_data.h"
#include "dng/dng_stream.h"

namespace
{

// Stored primaries codes differ from the table's own numbering.
const uint32 kStoredToPrimaries[5] = {
    dng_rgb_table::kPrimaries_sRGB, dng_rgb_table::kPrimaries_Ovexa1998,
    dng_rgb_table::kPrimaries_P3, dng_rgb_table::kPrimaries_Rec2020,
    dng_rgb_table::kPrimaries_ProPhoto};
const uint32 kPrimariesToStored[5] = {0, 1, 4, 2, 3};

uint32 SampleBytes(uint32 pixelType)
{
    return pixelType == dng_masked_rgb_table::kPixelType_UInt8    ? 1
           : pixelType == dng_masked_rgb_table::kPixelType_UInt16 ? 2
                                                                  : 4;
}

uint16 FloatToSample(real32 v)
{
    // Stored floats are meant to lie in 0..1; out-of-range values are
    // clamped rather than wrapped, and NaN counts as 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 65535;
    return (uint16)(int32)(v * 65535.0f + 0.5f);
}

} // namespace

dng_masked_rgb_table::dng_masked_rgb_table(const dng_string& semanticName, uint32 pixelType,
                                           const dng_rgb_table& table)
    : fSemanticName(semanticName), fPixelType(pixelType), fTable(table)
{
    Validate();
}

void dng_masked_rgb_table::Validate() const
{
    if (fSemanticName.Length() > 65535)
        Throw_dng_error(dng_error_bad_format, "TableSemanticName too long in RGBTables");
    if (fPixelType > kPixelType_Float32)
        Throw_dng_error(dng_error_bad_format, "Invalid PixelType in RGBTables");
    if (fTable.Divisions() < kMinDivisions || fTable.Divisions() > kMaxDivisions)
        Throw_dng_error(dng_error_bad_format, "Invalid Divisions in RGBTables");
    if (fTable.fGamma > dng_rgb_table::kGamma_Rec709)
        Throw_dng_error(dng_error_bad_format, "Unsupported GammaEncoding in RGBTables");
    if (fTable.fPrimaries > dng_rgb_table::kPrimaries_Rec2020)
        Throw_dng_error(dng_error_bad_format, "Unsupported ColorPrimaries in RGBTables");
    if (fTable.fGamutProcessing >= dng_rgb_table::kGamutProcessing_Count)
        Throw_dng_error(dng_error_bad_format, "Unsupported GamutExtension in RGBTables");
    if (fTable.Dimensions() != dng_rgb_table::kDimensions_3D)
        Throw_dng_error(dng_error_unknown, "RGBTables must have dimension value of 3");
}

void dng_masked_rgb_table::Parse(dng_host& host, dng_stream& stream)
{
    const uint32 nameLength = stream.Get_uint16();
    std::vector<char> name(nameLength + 1, 0);
    stream.Get(name.data(), nameLength);
    fSemanticName.Set(name.data());

    const uint32 divisions = stream.Get_uint8();
    if (divisions < kMinDivisions || divisions > kMaxDivisions)
        Throw_dng_error(dng_error_bad_format, "Invalid Divisions in RGBTables");

    fPixelType = stream.Get_uint8();
    if (fPixelType > kPixelType_Float32)
        Throw_dng_error(dng_error_bad_format, "Invalid PixelType in RGBTables");

    const uint32 gamma = stream.Get_uint8();
    if (gamma > dng_rgb_table::kGamma_Rec709)
        Throw_dng_error(dng_error_unknown, "Unexpected GammaEncoding value");

    const uint32 storedPrimaries = stream.Get_uint8();
    if (storedPrimaries > 4)
        Throw_dng_error(dng_error_unknown, "unsupported ColorPrimaries value");
    const uint32 primaries = kStoredToPrimaries[storedPrimaries];

    const uint32 gamut = stream.Get_uint8();
    if (gamut > dng_rgb_table::kGamutProcessing_Extend)
        Throw_dng_error(dng_error_unknown, "Unexpected GamutExtension value");

    // At most 32³ × 3 × 4 bytes, so the size never overflows.
    const uint32 count = divisions * divisions * divisions;
    const uint32 bytesPer = SampleBytes(fPixelType);
    const uint32 size = count * 3 * bytesPer;
    std::shared_ptr<dng_memory_block> stored(host.Allocate(size));
    fStoredSamples = stored;
    stream.Get(stored->Buffer(), size);

    dng_ref_counted_block samples(count * 8);
    uint16* out = static_cast<uint16*>(samples.Buffer());
    const uint8* in = stored->Buffer_uint8();
    for (uint32 n = 0; n < count; ++n, out += 4)
    {
        for (uint32 c = 0; c < 3; ++c, in += bytesPer)
        {
            uint16 v;
            if (fPixelType == kPixelType_UInt8)
                v = (uint16)(in[0] * 257);
            else if (fPixelType == kPixelType_UInt16)
                v = (uint16)(in[0] | (in[1] << 8));
            else
            {
                const uint32 bits = (uint32)in[0] | ((uint32)in[1] << 8) |
                                    ((uint32)in[2] << 16) | ((uint32)in[3] << 24);
                real32 f;
                std::memcpy(&f, &bits, 4);
                v = FloatToSample(f);
            }
            out[c] = v;
        }
        out[3] = 0;
    }

    fTable.Set(dng_rgb_table::kDimensions_3D, divisions, samples);
    fTable.SetGamutProcessing(gamut);
    fTable.SetGamma(gamma);
    fTable.SetPrimaries(primaries);
}

void dng_masked_rgb_table::PutStream(dng_stream& stream) const
{
    const uint32 nameLength = fSemanticName.Length();
    stream.Put_uint16((uint16)nameLength);
    stream.Put(fSemanticName.Get(), nameLength);

    stream.Put_uint8((uint8)fTable.Divisions());
    stream.Put_uint8((uint8)fPixelType);

    if (fTable.fGamma > dng_rgb_table::kGamma_Rec709)
        Throw_dng_error(dng_error_unknown, "unsupported gamma_enum value");
    stream.Put_uint8((uint8)fTable.fGamma);
    if (fTable.fPrimaries > dng_rgb_table::kPrimaries_Rec2020)
        Throw_dng_error(dng_error_unknown, "unsupported primaries_enum value");
    stream.Put_uint8((uint8)kPrimariesToStored[fTable.fPrimaries]);
    if (fTable.fGamutProcessing > dng_rgb_table::kGamutProcessing_Extend)
        Throw_dng_error(dng_error_unknown, "unsupported gamut_enum value");
    stream.Put_uint8((uint8)fTable.fGamutProcessing);

    if (fStoredSamples)
    {
        stream.Put(fStoredSamples->Buffer(), fStoredSamples->LogicalSize());
        return;
    }

    if (fPixelType > kPixelType_Float32)
        Throw_dng_error(dng_error_unknown,
                        "Unsupported PixelType in dng_masked_rgb_table::PutStream");

    const uint32 d = fTable.Divisions();
    const uint32 count = d * d * d;
    const uint16* s = fTable.SampleData();
    if (!s || fTable.Samples().LogicalSize() < count * 8)
        ThrowProgramError("masked RGB table without samples");
    const real32 scale = 1.0f / 65535.0f;
    for (uint32 n = 0; n < count; ++n, s += 4)
    {
        for (uint32 c = 0; c < 3; ++c)
        {
            const uint32 v = s[c];
            uint8 bytes[4];
            if (fPixelType == kPixelType_UInt8)
            {
                stream.Put_uint8((uint8)((v + 128) / 257));
                continue;
            }
            if (fPixelType == kPixelType_UInt16)
            {
                bytes[0] = (uint8)v;
                bytes[1] = (uint8)(v >> 8);
                stream.Put(bytes, 2);
                continue;
            }
            const real32 f = (real32)v * scale;
            uint32 bits;
            std::memcpy(&bits, &f, 4);
            for (uint32 k = 0; k < 4; ++k)
                bytes[k] = (uint8)(bits >> (8 * k));
            stream.Put(bytes, 4);
        }
    }
}

void dng_masked_rgb_table::FingerprintToStream(dng_md5_printer_stream& printer) const
{
    printer.Process("dng_masked_rgb_table", 20);
    printer.Put_uint32(fSemanticName.Length());
    if (fSemanticName.Length())
        printer.Process(fSemanticName.Get(), fSemanticName.Length());
    printer.Put_uint32(fPixelType);
    printer.Process(fTable.Fingerprint().data, dng_fingerprint::kDNGFingerprintSize);
}

// ---------------------------------------------------------------------------

dng_masked_rgb_tables::dng_masked_rgb_tables(
    std::vector<std::shared_ptr<const dng_masked_rgb_table>> tables, uint32 compositeMethod)
    : fCompositeMethod(compositeMethod), fTables(std::move(tables))
{
    Validate();
}

void dng_masked_rgb_tables::Validate() const
{
    if (fTables.size() > kMaxTables)
        Throw_dng_error(dng_error_bad_format, "Too many tables in RGBTables");
    uint32 background = 0;
    for (const auto& table : fTables)
    {
        if (!table)
            Throw_dng_error(dng_error_unknown, "Invalid table pointer in RGBTables");
        table->Validate();
        if (table->SemanticName().Length() == 0)
            ++background;
    }
    if (background > 1)
        Throw_dng_error(dng_error_bad_format,
                        "Only one table in RGBTables can have empty semantic name");
}

void dng_masked_rgb_tables::PutStream(dng_stream& stream) const
{
    stream.Put_uint32((uint32)fTables.size());
    stream.Put_uint32(fCompositeMethod);
    for (const auto& table : fTables)
        table->PutStream(stream);
}

void dng_masked_rgb_tables::FingerprintToStream(dng_md5_printer_stream& printer) const
{
    printer.Process("dng_masked_rgb_tables", 21);
    printer.Put_uint32((uint32)fTables.size());
    for (const auto& table : fTables)
        table->FingerprintToStream(printer);
    printer.Put_uint32(fCompositeMethod);
}

std::unique_ptr<dng_masked_rgb_tables> ParseMaskedRGBTables(dng_host& host, dng_stream& stream,
                                                            bool withoutCompositeMethod)
{
    const uint32 count = stream.Get_uint32();
    if (count == 0)
        return nullptr;
    if (count > dng_masked_rgb_tables::kMaxTables)
        Throw_dng_error(dng_error_bad_format, "RGBTables: numTables too large");

    uint32 compositeMethod = dng_masked_rgb_tables::kCompositeMethod_Independent;
    if (!withoutCompositeMethod)
    {
        compositeMethod = stream.Get_uint32();
        if (compositeMethod > dng_masked_rgb_tables::kCompositeMethod_Sequential)
            Throw_dng_error(dng_error_bad_format, "RGBTables: invalid composite method");
    }

    std::vector<std::shared_ptr<const dng_masked_rgb_table>> tables;
    for (uint32 i = 0; i < count; ++i)
    {
        auto table = std::make_shared<dng_masked_rgb_table>();
        table->Parse(host, stream);
        tables.push_back(std::move(table));
    }
    return std::make_unique<dng_masked_rgb_tables>(std::move(tables), compositeMethod);
}

// ---------------------------------------------------------------------------

dng_masked_rgb_table_render_data::dng_masked_rgb_table_render_data(const dng_negative& negative,
                                                                   const dng_camera_profile& profile)
{
    if (!profile.HasMaskedRGBTables() || profile.MaskedRGBTables()->Tables().empty())
        return;
    const std::shared_ptr<const dng_masked_rgb_tables>& tables = profile.MaskedRGBTables();

    fSequential = tables->CompositeMethod() == dng_masked_rgb_tables::kCompositeMethod_Sequential;

    // The first mask of a name wins.
    std::map<std::string, uint32> maskByName;
    for (uint32 i = 0; i < negative.SemanticMaskCount(); ++i)
        maskByName.emplace(negative.SemanticMask(i).fSemanticName.Get(), i);

    for (const std::shared_ptr<const dng_masked_rgb_table>& table : tables->Tables())
    {
        if (!table)
            ThrowProgramError("bad table");
        if (table->SemanticName().IsEmpty())
        {
            if (fBackgroundTable)
                ThrowProgramError("already have a background table");
            fBackgroundTable = table;
            if (fSequential)
                fEntries.push_back({table, dng_semantic_mask()});
            continue;
        }
        const auto found = maskByName.find(table->SemanticName().Get());
        if (found != maskByName.end())
            fEntries.push_back({table, negative.SemanticMask(found->second)});
    }

    fBackgroundIndex = (uint32)fEntries.size();
    if (fSequential)
    {
        for (uint32 i = 0; i < fEntries.size(); ++i)
        {
            if (!fEntries[i].fMask.fMask)
            {
                fBackgroundIndex = i;
                break;
            }
        }
        const bool haveMaskless = fBackgroundIndex < fEntries.size();
        if (haveMaskless != (fBackgroundTable != nullptr))
            ThrowProgramError("inconsistent background table info for sequential");
    }
}

dng_masked_rgb_table_render_data::~dng_masked_rgb_table_render_data() = default;

void dng_masked_rgb_table_render_data::PrepareTableData(dng_host& host)
{
    fTableData.clear();
    for (const entry& e : fEntries)
        fTableData.emplace_back(host.MakeRGBToRGBTableData(e.fTable->Table()));
    if (fBackgroundTable)
        fBackgroundTableData.reset(host.MakeRGBToRGBTableData(fBackgroundTable->Table()));
}
