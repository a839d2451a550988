#include "dng/dng_rgb_to_rgb_table_data.h"

#include "dng/dng_color_space.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_rect.h"
#include "dng/dng_reference.h"
#include "dng/dng_safe_arithmetic.h"

namespace
{

const dng_color_space* TableSpace(uint32 primaries)
{
    switch (primaries)
    {
        case dng_rgb_table::kPrimaries_sRGB:
            return &dng_space_sRGB::Get();
        case dng_rgb_table::kPrimaries_Ovexa1998:
            return &dng_space_OvexaRGB::Get();
        case dng_rgb_table::kPrimaries_P3:
            return &dng_space_DisplayP3::Get();
        case dng_rgb_table::kPrimaries_Rec2020:
            return &dng_space_Rec2020::Get();
        default:
            return nullptr;
    }
}

const dng_1d_function* EncodingFunction(uint32 gamma)
{
    switch (gamma)
    {
        case dng_rgb_table::kGamma_sRGB:
            return &dng_function_GammaEncode_sRGB::Get();
        case dng_rgb_table::kGamma_1_8:
            return &dng_function_GammaEncode_1_8::Get();
        case dng_rgb_table::kGamma_2_2:
            return &dng_function_GammaEncode_2_2::Get();
        case dng_rgb_table::kGamma_Rec709:
            return &dng_function_GammaEncode_Rec709::Get();
        default:
            return nullptr;
    }
}

void PutCurve(dng_stream& stream, const dng_1d_table& table)
{
    const real32* samples = table.Table();
    for (uint32 i = 0; i < table.Count() + 2; ++i)
        stream.Put_real32(samples[i]);
}

uint32 AreaExtent(int32 low, int32 high, const char* message)
{
    if (high <= low)
        return 0;
    int32 extent = 0;
    if (!SafeInt32Sub(high, low, &extent))
        Throw_dng_error(dng_error_unknown, message);
    return (uint32)extent;
}

} // namespace

dng_rgb_to_rgb_table_data::dng_rgb_to_rgb_table_data(dng_host& host, const dng_rgb_table& table)
    : fTable(table)
{
    if (const dng_color_space* space = TableSpace(fTable.fPrimaries))
    {
        const dng_color_space& proPhoto = dng_space_ProPhoto::Get();
        fHasMatrices = true;
        fToTableSpace = space->MatrixFromPCS() * proPhoto.MatrixToPCS();
        fFromTableSpace = proPhoto.MatrixFromPCS() * space->MatrixToPCS();
    }

    const dng_1d_function* encode = EncodingFunction(fTable.fGamma);
    const bool threeD = fTable.Dimensions() == dng_rgb_table::kDimensions_3D;
    if (threeD)
    {
        if (encode)
        {
            fEncodeTable = std::make_unique<dng_1d_table>(4096);
            fEncodeTable->Initialize(host.Allocator(), *encode, false);
            const dng_1d_inverse decode(*encode);
            fDecodeTable = std::make_unique<dng_1d_table>(4096);
            fDecodeTable->Initialize(host.Allocator(), decode, false);
        }
        return;
    }

    for (uint32 c = 0; c < 3; ++c)
    {
        const dng_rgb_to_rgb_1d_function channel(fTable, c);
        fChannelTables[c] = std::make_unique<dng_1d_table>(4096);
        if (encode)
        {
            const dng_1d_inverse decode(*encode);
            const dng_1d_concatenate encoded(*encode, channel);
            const dng_1d_concatenate roundTrip(encoded, decode);
            fChannelTables[c]->Initialize(host.Allocator(), roundTrip, false);
        }
        else
        {
            fChannelTables[c]->Initialize(host.Allocator(), channel, false);
        }
    }
}

dng_rgb_to_rgb_table_data::~dng_rgb_to_rgb_table_data()
{
    for (int c = 2; c >= 0; --c)
        fChannelTables[c].reset();
    fDecodeTable.reset();
    fEncodeTable.reset();
}

void dng_rgb_to_rgb_table_data::Process(dng_pixel_buffer& buffer, const dng_pixel_buffer* mask,
                                        uint32 maskPlane, const dng_rect& area,
                                        uint32 firstPlane, bool supportOverrange) const
{
    const uint32 rows = AreaExtent(area.t, area.b, "Overflow computing rectangle height");
    const uint32 cols = AreaExtent(area.l, area.r, "Overflow computing rectangle width");
    if (rows == 0 || cols == 0)
        return;

    real32* r = static_cast<real32*>(buffer.DirtyPixel(area.t, area.l, firstPlane));
    real32* g = static_cast<real32*>(buffer.DirtyPixel(area.t, area.l, firstPlane + 1));
    real32* b = static_cast<real32*>(buffer.DirtyPixel(area.t, area.l, firstPlane + 2));
    const real32* m = nullptr;
    int32 maskRowStep = 0;
    if (mask)
    {
        m = static_cast<const real32*>(mask->ConstPixel(area.t, area.l, maskPlane));
        maskRowStep = mask->fRowStep;
    }

    const dng_matrix* toTable = fHasMatrices ? &fToTableSpace : nullptr;
    const dng_matrix* fromTable = fHasMatrices ? &fFromTableSpace : nullptr;

    if (fTable.Dimensions() == dng_rgb_table::kDimensions_3D)
    {
        gDNGSuite.RGBTable3D(r, g, b, m, rows, cols, (real32)fTable.fAmount, buffer.fRowStep,
                             maskRowStep, fTable.Divisions(), fTable.SampleData(),
                             (int32)fTable.fGamutProcessing, toTable, fromTable,
                             fEncodeTable.get(), fDecodeTable.get(), supportOverrange);
    }
    else
    {
        gDNGSuite.RGBTable1D(r, g, b, m, rows, cols, buffer.fRowStep, maskRowStep,
                             fChannelTables[0].get(), fChannelTables[1].get(),
                             fChannelTables[2].get(), (int32)fTable.fGamutProcessing, toTable,
                             fromTable, supportOverrange);
    }
}

void dng_rgb_to_rgb_table_data::AddToFingerprint(dng_md5_printer_stream& printer) const
{
    printer.Put(fTable.Fingerprint().data, dng_fingerprint::kDNGFingerprintSize);
    if (fHasMatrices)
    {
        for (uint32 row = 0; row < 3; ++row)
        {
            for (uint32 col = 0; col < 3; ++col)
                printer.Put_real64(fToTableSpace[row][col]);
            for (uint32 col = 0; col < 3; ++col)
                printer.Put_real64(fFromTableSpace[row][col]);
        }
    }
    if (fEncodeTable && fDecodeTable)
    {
        PutCurve(printer, *fEncodeTable);
        PutCurve(printer, *fDecodeTable);
    }
    if (fTable.Dimensions() != dng_rgb_table::kDimensions_3D)
    {
        for (const auto& channel : fChannelTables)
            if (channel)
                PutCurve(printer, *channel);
    }
}
