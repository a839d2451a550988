#include "dng/dng_color_spec.h"

#include <cmath>
#include <utility>

#include "dng/dng_camera_profile.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_image_utils.h"
#include "dng/dng_negative.h"
#include "dng/dng_temperature.h"
#include "dng/dng_utils.h"

namespace
{

// g x a + (1 - g) x b, with the ends taken exactly.
dng_matrix Blend(real64 g, const dng_matrix& a, const dng_matrix& b)
{
    if (g >= 1.0)
        return a;
    if (g <= 0.0)
        return b;
    return g * a + (1.0 - g) * b;
}

// The blend of two optional matrices: both present blend, one present wins,
// neither gives an empty matrix.
dng_matrix BlendOptional(real64 g, const dng_matrix& a, const dng_matrix& b)
{
    if (a.NotEmpty() && b.NotEmpty())
        return Blend(g, a, b);
    if (a.NotEmpty())
        return a;
    return b;
}

dng_matrix Weighted(real64 w1, const dng_matrix& a, real64 w2, const dng_matrix& b, real64 w3,
                    const dng_matrix& c)
{
    return w1 * a + w2 * b + w3 * c;
}

void NormalizeIfPresent(dng_matrix& forward)
{
    if (forward.NotEmpty())
        NormalizeForwardMatrix(forward);
}

bool ZeroOrNaN(real64 x)
{
    return x == 0.0 || std::isnan(x);
}

} // namespace

dng_color_spec::dng_color_spec(const dng_negative& negative, const dng_camera_profile* profile,
                               bool allowStubbed)
    : fChannels(negative.ColorChannels())
{
    if (fChannels <= 1)
        return;

    if (!profile || !profile->IsValid(fChannels))
        ThrowBadFormat();
    if (profile->WasStubbed() && !allowStubbed)
        Throw_dng_error(dng_error_unknown, "Using stubbed profile");

    fTemperature1 = IlluminantToTemperature(profile->CalibrationIlluminant1(),
                                            profile->IlluminantData1());
    fTemperature2 = IlluminantToTemperature(profile->CalibrationIlluminant2(),
                                            profile->IlluminantData2());

    fIlluminantData1 =
        dng_illuminant_data(profile->CalibrationIlluminant1(), &profile->IlluminantData1());
    fIlluminantData2 =
        dng_illuminant_data(profile->CalibrationIlluminant2(), &profile->IlluminantData2());
    fIlluminantData3 =
        dng_illuminant_data(profile->CalibrationIlluminant3(), &profile->IlluminantData3());

    fColorMatrix1 = profile->ColorMatrix1();
    fColorMatrix2 = profile->ColorMatrix2();
    fColorMatrix3 = profile->ColorMatrix3();
    fForwardMatrix1 = profile->ForwardMatrix1();
    fForwardMatrix2 = profile->ForwardMatrix2();
    fForwardMatrix3 = profile->ForwardMatrix3();
    fReductionMatrix1 = profile->ReductionMatrix1();
    fReductionMatrix2 = profile->ReductionMatrix2();
    fReductionMatrix3 = profile->ReductionMatrix3();

    fCameraCalibration1.SetIdentity(fChannels);
    fCameraCalibration2.SetIdentity(fChannels);
    fCameraCalibration3.SetIdentity(fChannels);
    if (negative.CameraCalibrationSignature() == profile->ProfileCalibrationSignature())
    {
        const auto takeIfFits = [this](const dng_matrix& source, dng_matrix& target) {
            if (source.Rows() == fChannels && source.Cols() == fChannels)
                target = source;
        };
        takeIfFits(negative.CameraCalibration1(), fCameraCalibration1);
        takeIfFits(negative.CameraCalibration2(), fCameraCalibration2);
        takeIfFits(negative.CameraCalibration3(), fCameraCalibration3);
    }

    fAnalogBalance = dng_matrix(fChannels, fChannels);
    for (uint32 j = 0; j < fChannels; ++j)
        fAnalogBalance[j][j] = negative.AnalogBalance(j);

    NormalizeIfPresent(fForwardMatrix1);
    fColorMatrix1 = fAnalogBalance * fCameraCalibration1 * fColorMatrix1;

    const bool useMultiple = profile->HasColorMatrix2() && fTemperature1 > 0.0 &&
                             fTemperature2 > 0.0 && fTemperature1 != fTemperature2;
    if (useMultiple)
    {
        // A third matrix without a third light source cannot be placed on the
        // chromaticity plane: it is no third illuminant, as everywhere else.
        if (profile->IlluminantCount() == 3)
        {
            fNumIlluminants = 3;
            NormalizeIfPresent(fForwardMatrix2);
            NormalizeIfPresent(fForwardMatrix3);
            fColorMatrix2 = fAnalogBalance * fCameraCalibration2 * fColorMatrix2;
            fColorMatrix3 = fAnalogBalance * fCameraCalibration3 * fColorMatrix3;
        }
        else
        {
            fNumIlluminants = 2;
            NormalizeIfPresent(fForwardMatrix2);
            fColorMatrix2 = fAnalogBalance * fCameraCalibration2 * fColorMatrix2;
            if (fTemperature1 > fTemperature2)
            {
                std::swap(fTemperature1, fTemperature2);
                std::swap(fColorMatrix1, fColorMatrix2);
                std::swap(fForwardMatrix1, fForwardMatrix2);
                std::swap(fReductionMatrix1, fReductionMatrix2);
                std::swap(fCameraCalibration1, fCameraCalibration2);
            }
        }
    }
    else
    {
        fNumIlluminants = 1;
        fTemperature1 = 5000.0;
        fTemperature2 = 5000.0;
        fColorMatrix2 = fColorMatrix3 = fColorMatrix1;
        fForwardMatrix2 = fForwardMatrix3 = fForwardMatrix1;
        fReductionMatrix2 = fReductionMatrix3 = fReductionMatrix1;
        fCameraCalibration2 = fCameraCalibration3 = fCameraCalibration1;
    }
}

dng_color_spec::~dng_color_spec() = default;

dng_matrix dng_color_spec::XYZtoCameraAt(const dng_xy_point& white, dng_matrix* forwardMatrix,
                                           dng_matrix* reductionMatrix,
                                           dng_matrix* cameraCalibration)
{
    if (fNumIlluminants == 3)
        return XYZtoCameraAt_Triple(white, forwardMatrix, reductionMatrix, cameraCalibration);
    return XYZtoCameraAt_SingleOrDual(white, forwardMatrix, reductionMatrix, cameraCalibration);
}

dng_matrix dng_color_spec::XYZtoCameraAt_SingleOrDual(const dng_xy_point& white,
                                                        dng_matrix* forwardMatrix,
                                                        dng_matrix* reductionMatrix,
                                                        dng_matrix* cameraCalibration)
{
    if (fNumIlluminants != 1 && fNumIlluminants != 2)
        Throw_dng_error(dng_error_unknown, "Bad fNumIlluminants");

    real64 temperature = 0.0;
    real64 tint = 0.0;
    XYtoTemperature(white, temperature, tint);

    // Weight of illuminant 1, linear in inverse temperature.
    real64 g;
    if (temperature <= fTemperature1)
        g = 1.0;
    else if (temperature >= fTemperature2)
        g = 0.0;
    else
    {
        g = (1.0 / temperature - 1.0 / fTemperature2) /
            (1.0 / fTemperature1 - 1.0 / fTemperature2);
        if (g >= 1.0)
            g = 1.0;
        else if (g <= 0.0)
            g = 0.0;
    }

    if (forwardMatrix)
        *forwardMatrix = BlendOptional(g, fForwardMatrix1, fForwardMatrix2);
    if (reductionMatrix)
        *reductionMatrix = BlendOptional(g, fReductionMatrix1, fReductionMatrix2);
    if (cameraCalibration)
        *cameraCalibration = Blend(g, fCameraCalibration1, fCameraCalibration2);

    return Blend(g, fColorMatrix1, fColorMatrix2);
}

dng_matrix dng_color_spec::XYZtoCameraAt_Triple(const dng_xy_point& white,
                                                  dng_matrix* forwardMatrix,
                                                  dng_matrix* reductionMatrix,
                                                  dng_matrix* cameraCalibration)
{
    if (fNumIlluminants != 3)
        Throw_dng_error(dng_error_unknown, "Bad fNumIlluminants");

    real64 w1 = 0.0, w2 = 0.0, w3 = 0.0;
    CalculateTripleIlluminantWeights(white, fIlluminantData1, fIlluminantData2, fIlluminantData3,
                                     w1, w2, w3);

    // Empty optional matrices stay empty: the weighted sum of empty
    // matrices is not defined.
    if (forwardMatrix)
        *forwardMatrix = fForwardMatrix1.IsEmpty()
                             ? dng_matrix()
                             : Weighted(w1, fForwardMatrix1, w2, fForwardMatrix2, w3,
                                        fForwardMatrix3);
    if (reductionMatrix)
        *reductionMatrix = fReductionMatrix1.IsEmpty()
                               ? dng_matrix()
                               : Weighted(w1, fReductionMatrix1, w2, fReductionMatrix2, w3,
                                          fReductionMatrix3);
    if (cameraCalibration)
        *cameraCalibration = Weighted(w1, fCameraCalibration1, w2, fCameraCalibration2, w3,
                                      fCameraCalibration3);

    return Weighted(w1, fColorMatrix1, w2, fColorMatrix2, w3, fColorMatrix3);
}

void dng_color_spec::SetWhiteXY(const dng_xy_point& white)
{
    if (fChannels <= 1)
    {
        fWhiteXY = white;
        fCameraWhite.SetIdentity(1);
        fCameraToPCS = PCStoXYZ().AsColumn();
        fPCStoCamera.Clear();
        return;
    }

    dng_matrix forward;
    dng_matrix reduction;
    dng_matrix calibration;
    const dng_matrix xyzToCamera = XYZtoCameraAt(white, &forward, &reduction, &calibration);

    dng_vector cameraWhite = xyzToCamera * XYtoXYZ(white);
    const real64 whiteScale = cameraWhite.MaxEntry();
    if (ZeroOrNaN(whiteScale))
        ThrowBadFormat();
    cameraWhite.Scale(1.0 / whiteScale);
    for (uint32 j = 0; j < cameraWhite.Count(); ++j)
        cameraWhite[j] = Pin_real64(0.001, cameraWhite[j], 1.0);

    dng_matrix pcsToCamera = xyzToCamera * MapWhiteMatrix(D50_xy_coord(), white);
    const real64 pcsScale = (pcsToCamera * PCStoXYZ()).MaxEntry();
    if (ZeroOrNaN(pcsScale))
        ThrowBadFormat();
    pcsToCamera.Scale(1.0 / pcsScale);

    dng_matrix cameraToPCS;
    if (forward.NotEmpty())
    {
        const dng_matrix individualToReference = Invert(fAnalogBalance * calibration);
        const dng_vector refCameraWhite = individualToReference * cameraWhite;
        cameraToPCS = forward * Invert(refCameraWhite.AsDiagonal()) * individualToReference;
    }
    else
        cameraToPCS = reduction.NotEmpty() ? Invert(pcsToCamera, reduction) : Invert(pcsToCamera);

    // Commit only once every step has succeeded.
    fWhiteXY = white;
    fCameraWhite = cameraWhite;
    fPCStoCamera = pcsToCamera;
    fCameraToPCS = cameraToPCS;
}

dng_xy_point dng_color_spec::NeutralToXY(const dng_vector& neutral)
{
    if (fChannels <= 1)
        return D50_xy_coord();

    constexpr uint32 kMaxPasses = 30;
    dng_xy_point last = D50_xy_coord();
    for (uint32 pass = 1; pass <= kMaxPasses; ++pass)
    {
        const dng_matrix xyzToCamera = XYZtoCameraAt(last, nullptr, nullptr, nullptr);
        const dng_xy_point next = XYZtoXY(dng_vector_3(Invert(xyzToCamera) * neutral));
        if (std::fabs(next.x - last.x) + std::fabs(next.y - last.y) < 1.0e-7)
            return next;
        if (pass == kMaxPasses)
            last = dng_xy_point((last.x + next.x) * 0.5, (last.y + next.y) * 0.5);
        else
            last = next;
    }
    return last;
}
