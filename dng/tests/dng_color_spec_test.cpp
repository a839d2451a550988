// Colour specification: illuminant ordering, interpolation weights by
// temperature, the round trip between whites and camera neutrals, camera
// calibration selection and the construction errors.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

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

// ---- an independent double-precision reference ---------------------------
// Plain arrays and the textbook formulas, so that a fault in the matrix
// classes or in the colour spec cannot hide in both sides of a comparison.

using M3 = std::array<std::array<double, 3>, 3>;
using V3 = std::array<double, 3>;

M3 Mul(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

V3 Mul(const M3& a, const V3& v)
{
    V3 r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            r[i] += a[i][k] * v[k];
    return r;
}

M3 Inverse(const M3& m)
{
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    M3 r;
    r[0] = {c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
    r[1] = {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
    r[2] = {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
    return r;
}

M3 Sum(double a, const M3& x, double b, const M3& y, double c = 0.0, const M3& z = M3{})
{
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a * x[i][j] + b * y[i][j] + c * z[i][j];
    return r;
}

M3 FromMatrix(const dng_matrix& m)
{
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i][j];
    return r;
}

V3 XYZOf(const dng_xy_point& w)
{
    return {w.x / w.y, 1.0, (1.0 - w.x - w.y) / w.y};
}

const V3 kD50 = {0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585};

// Von Kries scaling in the Bradford cone space, taking XYZ seen under D50 to
// XYZ seen under `white`; each cone gain is held to [0.1, 10] so a white
// far off the locus cannot blow a channel up.
M3 AdaptD50To(const dng_xy_point& white)
{
    const M3 bradford = {{{0.8951, 0.2664, -0.1614},
                          {-0.7502, 1.7135, 0.0367},
                          {0.0389, -0.0685, 1.0296}}};
    const V3 from = Mul(bradford, kD50);
    const V3 to = Mul(bradford, XYZOf(white));
    M3 gain{};
    for (int i = 0; i < 3; ++i)
        gain[i][i] = std::clamp(std::max(to[i], 0.0) / from[i], 0.1, 10.0);
    return Mul(Inverse(bradford), Mul(gain, bradford));
}

struct Reference
{
    V3 cameraWhite;
    M3 pcsToCamera;
    M3 cameraToPCS;
};

// XYZ-to-camera matrix (and forward matrix, may be all zero) already blended
// for the white.
Reference ReferenceAt(const dng_xy_point& white, const M3& xyzToCamera, const M3* forward)
{
    Reference r;
    r.cameraWhite = Mul(xyzToCamera, XYZOf(white));
    const double top = std::max({r.cameraWhite[0], r.cameraWhite[1], r.cameraWhite[2]});
    for (double& v : r.cameraWhite)
        v = std::clamp(v / top, 0.001, 1.0);

    r.pcsToCamera = Mul(xyzToCamera, AdaptD50To(white));
    const V3 d50Camera = Mul(r.pcsToCamera, kD50);
    const double scale = std::max({d50Camera[0], d50Camera[1], d50Camera[2]});
    r.pcsToCamera = Sum(1.0 / scale, r.pcsToCamera, 0.0, r.pcsToCamera);

    if (forward)
    {
        M3 unwhite{};
        for (int i = 0; i < 3; ++i)
            unwhite[i][i] = 1.0 / r.cameraWhite[i];
        r.cameraToPCS = Mul(*forward, unwhite);
    }
    else
        r.cameraToPCS = Inverse(r.pcsToCamera);
    return r;
}

// Forward matrix scaled row by row so that camera (1, 1, 1) lands on D50.
M3 NormalizedForward(const M3& f)
{
    M3 r;
    for (int i = 0; i < 3; ++i)
    {
        const double rowSum = f[i][0] + f[i][1] + f[i][2];
        for (int j = 0; j < 3; ++j)
            r[i][j] = f[i][j] * kD50[i] / rowSum;
    }
    return r;
}

double InverseTemperatureWeight(double t, double lo, double hi)
{
    if (t <= lo)
        return 1.0;
    if (t >= hi)
        return 0.0;
    return (1.0 / t - 1.0 / hi) / (1.0 / lo - 1.0 / hi);
}

double TemperatureOf(const dng_xy_point& xy, double* tint = nullptr)
{
    real64 t = 0.0, u = 0.0;
    XYtoTemperature(xy, t, u);
    if (tint)
        *tint = u;
    return t;
}

void ExpectSpecMatches(const dng_color_spec& spec, const Reference& want, double tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(spec.CameraWhite()[i], want.cameraWhite[i], tolerance) << "white " << i;
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(spec.PCStoCamera()[i][j], want.pcsToCamera[i][j], tolerance)
                << "PCS to camera " << i << "," << j;
            EXPECT_NEAR(spec.CameraToPCS()[i][j], want.cameraToPCS[i][j], tolerance)
                << "camera to PCS " << i << "," << j;
        }
    }
}

// Colour matrices of the size and shape a real Bayer camera has: strong
// negative cross terms, green row dominant, under tungsten (A) and daylight
// (D65) and a cool white fluorescent tube in between.
dng_matrix_3by3 CameraMatrixA()
{
    return dng_matrix_3by3(1.0912, -0.4486, -0.0368, -0.3614, 1.1478, 0.2471, -0.0423, 0.1211,
                           0.7286);
}
dng_matrix_3by3 CameraMatrixD65()
{
    return dng_matrix_3by3(0.8324, -0.2976, -0.0487, -0.4378, 1.2021, 0.2611, -0.0791, 0.1552,
                           0.6327);
}
dng_matrix_3by3 CameraMatrixFluorescent()
{
    return dng_matrix_3by3(0.9611, -0.3802, -0.0410, -0.4102, 1.1890, 0.2486, -0.0611, 0.1398,
                           0.6794);
}

const std::pair<real64, real64> kWhites[] = {{2400.0, 0.0},  {2850.0, 0.0},  {3400.0, 12.0},
                                              {4150.0, -6.0}, {4600.0, -10.0}, {5800.0, 5.0},
                                              {6500.0, 0.0},  {9000.0, -4.0}};

// White adaptation, interpolation and both ways between camera and PCS,
// checked entry by entry at whites across the range. Adapting the wrong way
// round (from the white to D50) moves entries by tenths.
TEST_F(ColorSpecTest, DualIlluminantMatchesIndependentReference)
{
    const dng_matrix_3by3 forwardA(0.7147, 0.1591, 0.0905, 0.2811, 0.7704, -0.0515, 0.0192,
                                   -0.2010, 1.0069);
    const dng_matrix_3by3 forwardD(0.7310, 0.1202, 0.1131, 0.2987, 0.7440, -0.0427, 0.0265,
                                   -0.1533, 0.9519);
    for (bool withForward : {false, true})
    {
        SCOPED_TRACE(withForward ? "forward matrices" : "colour matrices only");
        // Daylight listed first, as many files do.
        auto profile = DualProfile(21, CameraMatrixD65(), 17, CameraMatrixA());
        if (withForward)
        {
            profile->SetForwardMatrix1(forwardD);
            profile->SetForwardMatrix2(forwardA);
        }
        dng_color_spec spec(negative, profile.get());
        ASSERT_EQ(spec.NumIlluminants(), 2u);
        const M3 a = FromMatrix(profile->ColorMatrix2());
        const M3 d = FromMatrix(profile->ColorMatrix1());
        const M3 fa = NormalizedForward(FromMatrix(profile->ForwardMatrix2()));
        const M3 fd = NormalizedForward(FromMatrix(profile->ForwardMatrix1()));

        for (const auto& [temperature, tint] : kWhites)
        {
            SCOPED_TRACE(testing::Message() << temperature << "K tint " << tint);
            const dng_xy_point white = TemperatureToXY(temperature, tint);
            const double g = InverseTemperatureWeight(TemperatureOf(white), 2850.0, 6500.0);
            const M3 forward = Sum(g, fa, 1.0 - g, fd);
            spec.SetWhiteXY(white);
            ExpectSpecMatches(spec, ReferenceAt(white, Sum(g, a, 1.0 - g, d),
                                                withForward ? &forward : nullptr),
                              1e-9);
        }
    }
}

// Three calibration lights: the weights come from distances in mapped
// temperature and tint, shaped so a white near one light takes it whole.
TEST_F(ColorSpecTest, TripleIlluminantMatchesIndependentReference)
{
    auto profile = DualProfile(17, CameraMatrixA(), 21, CameraMatrixD65());
    profile->SetCalibrationIlluminant3(14);
    profile->SetColorMatrix3(CameraMatrixFluorescent());
    ASSERT_EQ(profile->IlluminantCount(), 3u);
    dng_color_spec spec(negative, profile.get());
    ASSERT_EQ(spec.NumIlluminants(), 3u);

    const M3 m[3] = {FromMatrix(profile->ColorMatrix1()), FromMatrix(profile->ColorMatrix2()),
                     FromMatrix(profile->ColorMatrix3())};
    const dng_xy_point lights[3] = {dng_xy_point(0.4476, 0.4074), dng_xy_point(0.3127, 0.329),
                                    dng_xy_point(0.37417, 0.37281)};

    auto weights = [&](const dng_xy_point& white, double w[3]) {
        double tint0 = 0.0;
        const double f0 = std::min(1500.0 / TemperatureOf(white, &tint0), 1.0);
        double r[3], sum = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            double tint = 0.0;
            const double f = std::min(1500.0 / TemperatureOf(lights[k], &tint), 1.0);
            const double d = (f0 - f) * (f0 - f) + 0.005 * 0.005 * (tint0 - tint) * (tint0 - tint);
            r[k] = 1.0 / (d + 1e-8);
            sum += r[k];
        }
        double shaped[3], total = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            const double n = r[k] / sum;
            shaped[k] = std::clamp(((3.0 - 2.0 * n) * n * n - 0.02) * 1.0204081632653061, 0.0,
                                   1.0);
            total += shaped[k];
        }
        w[0] = shaped[0] / total;
        w[1] = shaped[1] / total;
        w[2] = std::max(1.0 - w[0] - w[1], 0.0);
    };

    // The given whites, plus those off the locus where all three lights get
    // a real share (the shaping hands near whites to one light alone).
    std::vector<std::pair<real64, real64>> whites(std::begin(kWhites), std::end(kWhites));
    uint32 threeWay = 0;
    for (real64 temperature = 3000.0; temperature <= 6000.0 && threeWay < 6; temperature += 250.0)
        for (real64 tint = -80.0; tint <= 80.0 && threeWay < 6; tint += 10.0)
        {
            double w[3];
            weights(TemperatureToXY(temperature, tint), w);
            if (w[0] > 0.05 && w[1] > 0.05 && w[2] > 0.05)
            {
                whites.emplace_back(temperature, tint);
                ++threeWay;
            }
        }
    EXPECT_GT(threeWay, 0u) << "no white blended all three lights";

    for (const auto& [temperature, tint] : whites)
    {
        SCOPED_TRACE(testing::Message() << temperature << "K tint " << tint);
        const dng_xy_point white = TemperatureToXY(temperature, tint);
        double w[3];
        weights(white, w);
        spec.SetWhiteXY(white);
        ExpectSpecMatches(spec, ReferenceAt(white, Sum(w[0], m[0], w[1], m[1], w[2], m[2]), nullptr),
                          1e-7);
    }

    // At each light's own white that light's matrix alone is used.
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        spec.SetWhiteXY(lights[k]);
        ExpectSpecMatches(spec, ReferenceAt(lights[k], m[k], nullptr), 1e-6);
    }
}

// A third matrix without a third light source is not a third illuminant:
// the profile, the colour spec and the hue/saturation blend all use two.
TEST_F(ColorSpecTest, ThirdMatrixWithoutThirdLightIsIgnored)
{
    auto profile = DualProfile(17, CameraMatrixA(), 21, CameraMatrixD65());
    profile->SetColorMatrix3(CameraMatrixFluorescent());
    EXPECT_EQ(profile->IlluminantCount(), 2u);

    auto dual = DualProfile(17, CameraMatrixA(), 21, CameraMatrixD65());
    dng_color_spec spec(negative, profile.get());
    dng_color_spec plain(negative, dual.get());
    EXPECT_EQ(spec.NumIlluminants(), 2u);
    for (const auto& [temperature, tint] : kWhites)
    {
        const dng_xy_point white = TemperatureToXY(temperature, tint);
        spec.SetWhiteXY(white);
        plain.SetWhiteXY(white);
        EXPECT_EQ(spec.PCStoCamera(), plain.PCStoCamera()) << temperature;
        EXPECT_EQ(spec.CameraWhite(), plain.CameraWhite()) << temperature;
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
