// Colour specification: illuminant ordering, interpolation weights by
// temperature, the round trip between whites and camera neutrals, camera
// calibration selection and the construction errors.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "dng/dng_camera_profile.h"
#include "dng/dng_color_spec.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_negative.h"
#include "dng/dng_temperature.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;
using dng_test::ExpectDngException;

// Colour matrices whose largest D50 response is already 1, so the profile
// keeps them as given. Matrix A is meant for tungsten, D for daylight.
dng_matrix_3by3 MatrixA()
{
    return dng_matrix_3by3(0.6, -0.1, 0.0, -0.3, 1.2, 0.1, 0.05, 0.2, 0.4);
}
dng_matrix_3by3 MatrixD()
{
    return dng_matrix_3by3(0.8, -0.2, 0.0, -0.4, 1.25, 0.15, 0.0, 0.15, 0.7);
}

std::unique_ptr<dng_camera_profile> DualProfile(uint32 light1, const dng_matrix& m1,
                                                uint32 light2, const dng_matrix& m2)
{
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetName("Dual");
    profile->SetCalibrationIlluminant1(light1);
    profile->SetCalibrationIlluminant2(light2);
    profile->SetColorMatrix1(m1);
    profile->SetColorMatrix2(m2);
    return profile;
}

class test_negative : public dng_negative
{
  public:
    explicit test_negative(dng_host& host, uint32 channels = 3) : dng_negative(host)
    {
        SetColorChannels(channels);
    }
    void SetCalibration3(const dng_matrix& m) { fCameraCalibration3 = m; }
};

dng_vector Normalized(const dng_vector& v)
{
    dng_vector r(v);
    r.Scale(1.0 / r.MaxEntry());
    return r;
}

void ExpectVectorNear(const dng_vector& a, const dng_vector& b, real64 tolerance)
{
    ASSERT_EQ(a.Count(), b.Count());
    for (uint32 i = 0; i < a.Count(); ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

class ColorSpecTest : public ::testing::Test
{
  protected:
    dng_host host;
    test_negative negative{host};
};

TEST_F(ColorSpecTest, IlluminantsAreOrderedByTemperature)
{
    struct Case
    {
        uint32 light1, light2;
        uint32 illuminants;
        real64 t1, t2;
    };
    const Case cases[] = {
        {17, 21, 2, 2850.0, 6500.0}, // A, D65
        {21, 17, 2, 2850.0, 6500.0}, // D65 first ends up second
        {1, 1, 1, 5000.0, 5000.0},   // equal illuminants: single
        {17, 0, 1, 5000.0, 5000.0},  // unknown second illuminant
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.light1 << "/" << c.light2);
        auto profile = DualProfile(c.light1, MatrixA(), c.light2, MatrixD());
        dng_color_spec spec(negative, profile.get());
        EXPECT_EQ(spec.NumIlluminants(), c.illuminants);
        EXPECT_EQ(spec.Temperature1(), c.t1);
        EXPECT_EQ(spec.Temperature2(), c.t2);
    }
}

// Weight g of the tungsten matrix, linear in inverse temperature between
// 2850 K and 6500 K, held at the ends.
TEST_F(ColorSpecTest, DualIlluminantBlendFollowsInverseTemperature)
{
    const real64 halfway = 2.0 / (1.0 / 2850.0 + 1.0 / 6500.0);
    const real64 quarter = 1.0 / (0.25 / 2850.0 + 0.75 / 6500.0);
    struct Case
    {
        real64 temperature;
        real64 g;
    };
    const Case cases[] = {{2000.0, 1.0}, {2850.0, 1.0}, {halfway, 0.5},
                          {quarter, 0.25}, {6500.0, 0.0}, {10000.0, 0.0}};

    // Listed daylight first to check that the swap moves the sets too.
    auto profile = DualProfile(21, MatrixD(), 17, MatrixA());
    dng_color_spec spec(negative, profile.get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.temperature);
        const dng_xy_point white = TemperatureToXY(c.temperature, 0.0);
        spec.SetWhiteXY(white);
        const dng_vector xyz = XYtoXYZ(white);
        const dng_matrix blended = c.g * profile->ColorMatrix2() +
                                   (1.0 - c.g) * profile->ColorMatrix1();
        ExpectVectorNear(spec.CameraWhite(), Normalized(blended * xyz), 1e-9);
        EXPECT_EQ(spec.WhiteXY(), white);
    }
}

TEST_F(ColorSpecTest, NeutralAndWhiteRoundTrip)
{
    auto profile = DualProfile(17, MatrixA(), 21, MatrixD());
    dng_color_spec spec(negative, profile.get());
    for (real64 temperature : {2600.0, 3200.0, 4300.0, 5000.0, 6000.0, 7500.0})
    {
        SCOPED_TRACE(temperature);
        const dng_xy_point white = TemperatureToXY(temperature, 5.0);
        spec.SetWhiteXY(white);
        const dng_vector neutral = spec.CameraWhite();
        for (uint32 i = 0; i < neutral.Count(); ++i)
            ASSERT_GT(neutral[i], 0.001) << "clamped; the round trip would not hold";
        const dng_xy_point back = spec.NeutralToXY(neutral);
        EXPECT_NEAR(back.x, white.x, 1e-6);
        EXPECT_NEAR(back.y, white.y, 1e-6);
    }
}

TEST_F(ColorSpecTest, D50NeutralConvergesToD50)
{
    auto profile = DualProfile(17, MatrixA(), 21, MatrixD());
    dng_color_spec spec(negative, profile.get());
    spec.SetWhiteXY(D50_xy_coord());
    const dng_vector neutral = spec.CameraWhite();
    const dng_xy_point xy = spec.NeutralToXY(neutral);
    EXPECT_NEAR(xy.x, 0.3457, 1e-7);
    EXPECT_NEAR(xy.y, 0.3585, 1e-7);
    spec.SetWhiteXY(xy);
    ExpectVectorNear(spec.CameraWhite(), neutral, 1e-6);
}

TEST_F(ColorSpecTest, MatricesAreConsistentWithTheWhite)
{
    // Without a forward matrix camera-to-PCS inverts PCS-to-camera; with
    // one it maps the camera white onto the D50 white.
    for (bool withForward : {false, true})
    {
        SCOPED_TRACE(withForward);
        auto profile = DualProfile(17, MatrixA(), 21, MatrixD());
        if (withForward)
        {
            profile->SetForwardMatrix1(
                dng_matrix_3by3(0.6, 0.2643, 0.1, 0.25, 0.7, 0.05, 0.0, 0.1251, 0.7));
            profile->SetForwardMatrix2(
                dng_matrix_3by3(0.65, 0.2143, 0.1, 0.3, 0.65, 0.05, 0.0, 0.0751, 0.75));
        }
        dng_color_spec spec(negative, profile.get());
        spec.SetWhiteXY(TemperatureToXY(4000.0, 0.0));
        ASSERT_EQ(spec.CameraToPCS().Rows(), 3u);
        ASSERT_EQ(spec.PCStoCamera().Cols(), 3u);
        if (withForward)
            ExpectVectorNear(spec.CameraToPCS() * spec.CameraWhite(), PCStoXYZ(), 1e-9);
        else
            EXPECT_TRUE((spec.CameraToPCS() * spec.PCStoCamera()).AlmostIdentity(1e-9));
        // The PCS white maps to a camera value whose largest entry is 1.
        EXPECT_NEAR((spec.PCStoCamera() * PCStoXYZ()).MaxEntry(), 1.0, 1e-12);
    }
}

TEST_F(ColorSpecTest, CalibrationAppliesOnlyWithMatchingSignatureAndSize)
{
    struct Case
    {
        const char* negativeSignature;
        const char* profileSignature;
        bool fullSize;
        bool applied;
    };
    const Case cases[] = {
        {"", "", true, true},
        {"sig", "sig", true, true},
        {"sig", "SIG", true, false},
        {"sig", "", true, false},
        {"sig", "sig", false, false},
    };
    const dng_xy_point white = TemperatureToXY(2850.0, 0.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.negativeSignature << "|" << c.profileSignature << "|"
                                        << c.fullSize);
        test_negative neg(host);
        neg.SetCameraCalibrationSignature(c.negativeSignature);
        if (c.fullSize)
            neg.SetCameraCalibration1(dng_matrix_3by3(1.0, 2.0, 1.0));
        else
            neg.SetCameraCalibration1(dng_matrix_4by4(dng_matrix_3by3(1.0, 2.0, 1.0)));
        auto profile = DualProfile(17, MatrixA(), 21, MatrixD());
        profile->SetProfileCalibrationSignature(dng_string(c.profileSignature));
        dng_color_spec spec(neg, profile.get());
        spec.SetWhiteXY(white);

        dng_vector expected = profile->ColorMatrix1() * XYtoXYZ(white);
        if (c.applied)
            expected[1] *= 2.0;
        ExpectVectorNear(spec.CameraWhite(), Normalized(expected), 1e-9);
    }
}

TEST_F(ColorSpecTest, AnalogBalanceScalesTheCameraWhite)
{
    negative.SetAnalogBalance(dng_vector_3(1.0, 1.0, 2.0));
    auto profile = DualProfile(17, MatrixA(), 21, MatrixD());
    dng_color_spec spec(negative, profile.get());
    const dng_xy_point white = TemperatureToXY(2850.0, 0.0);
    spec.SetWhiteXY(white);
    dng_vector expected = profile->ColorMatrix1() * XYtoXYZ(white);
    expected[2] *= 2.0;
    ExpectVectorNear(spec.CameraWhite(), Normalized(expected), 1e-9);
}

TEST_F(ColorSpecTest, CameraWhiteIsClampedBelow)
{
    // The third channel sees nothing of a deep red white.
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetCalibrationIlluminant1(21);
    profile->SetColorMatrix1(dng_matrix_3by3(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -0.2, 1.2));
    dng_color_spec spec(negative, profile.get());
    spec.SetWhiteXY(dng_xy_point(0.7, 0.29));
    EXPECT_EQ(spec.CameraWhite().MinEntry(), 0.001);
    EXPECT_EQ(spec.CameraWhite().MaxEntry(), 1.0);
}

TEST_F(ColorSpecTest, MonochromeNeedsNoProfile)
{
    test_negative mono(host, 1);
    dng_color_spec spec(mono, nullptr);
    EXPECT_EQ(spec.NeutralToXY(dng_vector_3(1.0, 0.5, 0.25)), D50_xy_coord());
    spec.SetWhiteXY(dng_xy_point(0.31, 0.33));
    ASSERT_EQ(spec.CameraWhite().Count(), 1u);
    EXPECT_EQ(spec.CameraWhite()[0], 1.0);
    EXPECT_EQ(spec.CameraToPCS(), PCStoXYZ().AsColumn());
    EXPECT_TRUE(spec.PCStoCamera().IsEmpty());
}

TEST_F(ColorSpecTest, ConstructionErrors)
{
    dng_camera_profile noMatrix;
    noMatrix.SetCalibrationIlluminant1(21);

    auto fourColour = DualProfile(17, MatrixA(), 21, MatrixD());
    test_negative fourChannels(host, 4);

    auto stubbed = DualProfile(17, MatrixA(), 21, MatrixD());
    stubbed->Stub();

    ExpectDngError([&] { dng_color_spec(negative, nullptr); }, dng_error_bad_format, nullptr);
    ExpectDngError([&] { dng_color_spec(negative, &noMatrix); }, dng_error_bad_format, nullptr);
    ExpectDngError([&] { dng_color_spec(fourChannels, fourColour.get()); }, dng_error_bad_format,
                   nullptr);
    ExpectDngException([&] { dng_color_spec(negative, stubbed.get()); }, dng_error_unknown,
                       "Using stubbed profile", nullptr);

    dng_color_spec allowed(negative, stubbed.get(), true);
    EXPECT_EQ(allowed.NumIlluminants(), 2u);
}

TEST_F(ColorSpecTest, MakeColorSpecUsesTheNamedProfile)
{
    std::unique_ptr<dng_camera_profile> tungsten = std::make_unique<dng_camera_profile>();
    tungsten->SetName("Tungsten");
    tungsten->SetCalibrationIlluminant1(17);
    tungsten->SetColorMatrix1(MatrixA());
    std::unique_ptr<dng_camera_profile> daylight = std::make_unique<dng_camera_profile>();
    daylight->SetName("Daylight");
    daylight->SetCalibrationIlluminant1(21);
    daylight->SetColorMatrix1(MatrixD());
    const dng_matrix daylightMatrix = daylight->ColorMatrix1();
    negative.AddProfile(tungsten);
    negative.AddProfile(daylight);

    auto spec = negative.MakeColorSpec(dng_profile_id("Daylight"));
    const dng_xy_point white = TemperatureToXY(5000.0, 0.0);
    spec->SetWhiteXY(white);
    ExpectVectorNear(spec->CameraWhite(), Normalized(daylightMatrix * XYtoXYZ(white)), 1e-9);

    test_negative mono(host, 1);
    auto monoSpec = mono.MakeColorSpec(dng_profile_id("Daylight"));
    EXPECT_EQ(monoSpec->Channels(), 1u);
}

} // namespace
