// The fixed colour spaces.

#include "dng/dng_color_space.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_illuminant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Primaries as D50 XYZ columns (R, G, B); rows sum close to the D50 white.
// Function-level statics: spaces may be asked for during other files'
// static initialisation.
const dng_matrix& kSRGB()
{
    static const dng_matrix_3by3 m(0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141);
    return m;
}
const dng_matrix& kOvexaRGB()
{
    static const dng_matrix_3by3 m(0.6097, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0195, 0.0609, 0.7446);
    return m;
}
const dng_matrix& kColorMatch()
{
    static const dng_matrix_3by3 m(0.5094, 0.3208, 0.1339, 0.2749, 0.6581, 0.0670, 0.0243, 0.1087, 0.6919);
    return m;
}
const dng_matrix& kDisplayP3()
{
    static const dng_matrix_3by3 m(0.5151, 0.2920, 0.1571, 0.2412, 0.6922, 0.0666, -0.0010, 0.0419, 0.7843);
    return m;
}
const dng_matrix& kRec2020()
{
    static const dng_matrix_3by3 m(0.6735, 0.1657, 0.1251, 0.2791, 0.6753, 0.0456, -0.0019, 0.0300, 0.7971);
    return m;
}
const dng_matrix& kProPhoto()
{
    static const dng_matrix_3by3 m(0.7977, 0.1352, 0.0313, 0.2880, 0.7119, 0.0001, 0.0, 0.0, 0.8249);
    return m;
}

const dng_1d_function& Rec2020Gamma()
{
    static const dng_function_GammaEncode_TwoPart instance(1.099296826809443, 0.0180539685108078,
                                                          4.5, 0.45);
    return instance;
}

enum class curve_kind
{
    gamma,        // one u8Fixed8 gamma
    sampledSRGB,  // 1024 samples of the sRGB decoding curve
    paraSRGB,     // parametric type 3, sRGB parameters
    paraRec709,   // parametric type 3, Rec. 709 parameters
};

struct profile_layout
{
    const char* description;
    uint32 version;       // header encoding, e.g. 0x02100000
    const dng_matrix* m;  // colorant columns; null for grey
    bool whiteD50;        // media white D50 instead of D65
    curve_kind curve;
    uint16 gamma256;      // gamma x 256 for curve_kind::gamma
};

class icc_writer
{
  public:
    void U8(uint8 x) { fData.push_back(x); }
    void U16(uint16 x)
    {
        U8(uint8(x >> 8));
        U8(uint8(x));
    }
    void U32(uint32 x)
    {
        U16(uint16(x >> 16));
        U16(uint16(x));
    }
    void Sig(const char* s)
    {
        for (int i = 0; i < 4; i++)
            U8(uint8(s[i]));
    }
    void S15Fixed16(real64 x) { U32(uint32(int32(std::lround(x * 65536.0)))); }
    void Pad()
    {
        while (fData.size() % 4)
            U8(0);
    }
    std::vector<uint8>& Data() { return fData; }

  private:
    std::vector<uint8> fData;
};

struct icc_tag
{
    const char* sig;
    std::vector<uint8> data;
};

std::vector<uint8> TextTag(const char* text, bool v4, bool description)
{
    icc_writer w;
    const size_t len = std::strlen(text);
    if (v4)
    {
        // One English record in UTF-16BE; our texts are ASCII.
        w.Sig("mluc");
        w.U32(0);
        w.U32(1);
        w.U32(12);
        w.U16(uint16('e' << 8 | 'n'));
        w.U16(uint16('U' << 8 | 'S'));
        w.U32(uint32(2 * len));
        w.U32(28);
        for (size_t i = 0; i < len; i++)
            w.U16(uint16(uint8(text[i])));
    }
    else if (description)
    {
        w.Sig("desc");
        w.U32(0);
        w.U32(uint32(len + 1));
        for (size_t i = 0; i <= len; i++)
            w.U8(uint8(text[i]));
        w.U32(0);  // Unicode language
        w.U32(0);  // Unicode count
        w.U16(0);  // ScriptCode code
        w.U8(0);   // ScriptCode count
        for (int i = 0; i < 67; i++)
            w.U8(0);
    }
    else
    {
        w.Sig("text");
        w.U32(0);
        for (size_t i = 0; i <= len; i++)
            w.U8(uint8(text[i]));
    }
    return w.Data();
}

std::vector<uint8> XYZTag(real64 x, real64 y, real64 z)
{
    icc_writer w;
    w.Sig("XYZ ");
    w.U32(0);
    w.S15Fixed16(x);
    w.S15Fixed16(y);
    w.S15Fixed16(z);
    return w.Data();
}

std::vector<uint8> CurveTag(const profile_layout& layout)
{
    icc_writer w;
    if (layout.curve == curve_kind::gamma)
    {
        w.Sig("curv");
        w.U32(0);
        w.U32(1);
        w.U16(layout.gamma256);
    }
    else if (layout.curve == curve_kind::sampledSRGB)
    {
        w.Sig("curv");
        w.U32(0);
        w.U32(1024);
        const dng_1d_function& srgb = dng_function_GammaEncode_sRGB::Get();
        for (uint32 i = 0; i < 1024; i++)
        {
            const real64 lin = srgb.EvaluateInverse(i / 1023.0);
            w.U16(uint16(std::lround(std::clamp(lin, 0.0, 1.0) * 65535.0)));
        }
    }
    else
    {
        const bool srgb = layout.curve == curve_kind::paraSRGB;
        w.Sig("para");
        w.U32(0);
        w.U16(3);
        w.U16(0);
        w.S15Fixed16(srgb ? 2.4 : 1.0 / 0.45);
        w.S15Fixed16(srgb ? 1.0 / 1.055 : 1.0 / 1.099);
        w.S15Fixed16(srgb ? 0.055 / 1.055 : 0.099 / 1.099);
        w.S15Fixed16(srgb ? 1.0 / 12.92 : 1.0 / 4.5);
        w.S15Fixed16(srgb ? 0.04045 : 0.081);
    }
    return w.Data();
}

// Bradford adaptation from the media white to the D50 connection white.
std::vector<uint8> ChadTag(const dng_vector_3& white)
{
    const dng_matrix_3by3 bradford(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389,
                                   -0.0685, 1.0296);
    const dng_vector_3 d50(0.9642, 1.0, 0.8249);
    const dng_vector src = bradford * white;
    const dng_vector dst = bradford * d50;
    const dng_matrix_3by3 scale(dst[0] / src[0], dst[1] / src[1], dst[2] / src[2]);
    const dng_matrix chad = Invert(bradford) * scale * bradford;
    icc_writer w;
    w.Sig("sf32");
    w.U32(0);
    for (uint32 r = 0; r < 3; r++)
        for (uint32 c = 0; c < 3; c++)
            w.S15Fixed16(chad[r][c]);
    return w.Data();
}

std::vector<uint8> BuildProfile(const profile_layout& layout)
{
    const bool v4 = layout.version >= 0x04000000;
    const bool grey = layout.m == nullptr;
    const dng_vector_3 white =
        layout.whiteD50 ? dng_vector_3(0.9642, 1.0, 0.8249) : dng_vector_3(0.9505, 1.0, 1.0891);

    std::vector<icc_tag> tags;
    tags.push_back({"desc", TextTag(layout.description, v4, true)});
    tags.push_back({"cprt", TextTag("No copyright, use freely", v4, false)});
    tags.push_back({"wtpt", XYZTag(white[0], white[1], white[2])});
    if (v4 && !layout.whiteD50)
        tags.push_back({"chad", ChadTag(white)});
    if (grey)
    {
        tags.push_back({"kTRC", CurveTag(layout)});
    }
    else
    {
        const dng_matrix& m = *layout.m;
        tags.push_back({"rXYZ", XYZTag(m[0][0], m[1][0], m[2][0])});
        tags.push_back({"gXYZ", XYZTag(m[0][1], m[1][1], m[2][1])});
        tags.push_back({"bXYZ", XYZTag(m[0][2], m[1][2], m[2][2])});
        const std::vector<uint8> curve = CurveTag(layout);
        tags.push_back({"rTRC", curve});
        tags.push_back({"gTRC", curve});
        tags.push_back({"bTRC", curve});
    }

    // Tag data follows the header and the tag table, each item 4-aligned;
    // the three identical curves share one copy.
    uint32 offset = 128 + 4 + 12 * uint32(tags.size());
    std::vector<uint32> offsets;
    icc_writer body;
    for (size_t i = 0; i < tags.size(); i++)
    {
        if (i > 0 && tags[i].data == tags[i - 1].data)
        {
            offsets.push_back(offsets.back());
            continue;
        }
        offsets.push_back(offset + uint32(body.Data().size()));
        for (uint8 b : tags[i].data)
            body.U8(b);
        body.Pad();
    }
    const uint32 total = offset + uint32(body.Data().size());

    icc_writer w;
    w.U32(total);
    w.U32(0);
    w.U32(layout.version);
    w.Sig("mntr");
    w.Sig(grey ? "GRAY" : "RGB ");
    w.Sig("XYZ ");
    // Fixed creation date keeps the bytes reproducible.
    const uint16 date[6] = {2026, 1, 1, 0, 0, 0};
    for (uint16 d : date)
        w.U16(d);
    w.Sig("acsp");
    for (int i = 0; i < 6; i++)
        w.U32(0); // platform, flags, manufacturer, model, attributes
    w.U32(0);     // rendering intent
    w.S15Fixed16(0.9642);
    w.S15Fixed16(1.0);
    w.S15Fixed16(0.8249);
    while (w.Data().size() < 128)
        w.U8(0);
    w.U32(uint32(tags.size()));
    for (size_t i = 0; i < tags.size(); i++)
    {
        w.Sig(tags[i].sig);
        w.U32(offsets[i]);
        w.U32(uint32(tags[i].data.size()));
    }
    for (uint8 b : body.Data())
        w.U8(b);
    return w.Data();
}

} // namespace

dng_color_space::~dng_color_space() = default;

const dng_1d_function& dng_color_space::GammaFunction() const { return dng_1d_identity::Get(); }

bool dng_color_space::ICCProfile(uint32& size, const uint8*& data) const
{
    size = 0;
    data = nullptr;
    return false;
}

void dng_color_space::SetMatrixToPCS(const dng_matrix& m)
{
    if (m.Rows() != 3 || m.Cols() != 3)
        ThrowMatrixMath("colour space matrix must be 3 x 3");

    dng_vector_3 ones(1.0, 1.0, 1.0);
    const dng_vector w = m * ones;
    const dng_vector_3 pcs = PCStoXYZ();
    const dng_matrix_3by3 scale(pcs[0] / w[0], pcs[1] / w[1], pcs[2] / w[2]);

    const dng_matrix toPCS = scale * m;
    // Inverted before storing so a singular matrix leaves the space unset.
    const dng_matrix fromPCS = Invert(toPCS);
    fMatrixToPCS = toPCS;
    fMatrixFromPCS = fromPCS;
}

void dng_color_space::SetMonochrome()
{
    const dng_vector_3 pcs = PCStoXYZ();
    dng_matrix toPCS(3, 1);
    toPCS[0][0] = pcs[0];
    toPCS[1][0] = pcs[1];
    toPCS[2][0] = pcs[2];
    dng_matrix fromPCS(1, 3);
    fromPCS[0][1] = 1.0;
    fMatrixToPCS = toPCS;
    fMatrixFromPCS = fromPCS;
}

// A function-level static is built under the compiler's one-time guard; a
// throwing constructor leaves it unbuilt for the next caller.
#define DNG_DEFINE_SPACE(NAME, SETUP, GAMMA, ...)                                                \
    NAME::NAME() { SETUP; }                                                                      \
    const dng_1d_function& NAME::GammaFunction() const { return GAMMA; }                         \
    bool NAME::ICCProfile(uint32& size, const uint8*& data) const                                \
    {                                                                                            \
        static const std::vector<uint8> profile = BuildProfile(profile_layout{__VA_ARGS__});        \
        size = uint32(profile.size());                                                           \
        data = profile.data();                                                                   \
        return true;                                                                             \
    }                                                                                            \
    const dng_color_space& NAME::Get()                                                           \
    {                                                                                            \
        static const NAME instance;                                                              \
        return instance;                                                                         \
    }

DNG_DEFINE_SPACE(dng_space_sRGB, SetMatrixToPCS(kSRGB()), dng_function_GammaEncode_sRGB::Get(),
                 "sRGB IEC61966-2.1", 0x02100000, &kSRGB(), false, curve_kind::sampledSRGB, 0)
DNG_DEFINE_SPACE(dng_space_OvexaRGB, SetMatrixToPCS(kOvexaRGB()),
                 dng_function_GammaEncode_2_2::Get(), "Ovexa RGB (1998)", 0x02100000, &kOvexaRGB(),
                 false, curve_kind::gamma, 563)
DNG_DEFINE_SPACE(dng_space_ColorMatch, SetMatrixToPCS(kColorMatch()),
                 dng_function_GammaEncode_1_8::Get(), "ColorMatch RGB", 0x02100000, &kColorMatch(),
                 true, curve_kind::gamma, 461)
DNG_DEFINE_SPACE(dng_space_DisplayP3, SetMatrixToPCS(kDisplayP3()),
                 dng_function_GammaEncode_sRGB::Get(), "Display P3", 0x04000000, &kDisplayP3(),
                 false, curve_kind::paraSRGB, 0)
DNG_DEFINE_SPACE(dng_space_Rec2020, SetMatrixToPCS(kRec2020()), Rec2020Gamma(), "Rec. 2020",
                 0x04000000, &kRec2020(), false, curve_kind::paraRec709, 0)
DNG_DEFINE_SPACE(dng_space_ProPhoto, SetMatrixToPCS(kProPhoto()),
                 dng_function_GammaEncode_1_8::Get(), "ProPhoto RGB", 0x02100000, &kProPhoto(),
                 true, curve_kind::gamma, 461)
DNG_DEFINE_SPACE(dng_space_GrayGamma18, SetMonochrome(), dng_function_GammaEncode_1_8::Get(),
                 "Gray Gamma 1.8", 0x02100000, nullptr, false, curve_kind::gamma, 461)
DNG_DEFINE_SPACE(dng_space_GrayGamma22, SetMonochrome(), dng_function_GammaEncode_2_2::Get(),
                 "Gray Gamma 2.2", 0x02100000, nullptr, false, curve_kind::gamma, 563)
DNG_DEFINE_SPACE(dng_space_sRGB_Linear, SetMatrixToPCS(dng_space_sRGB::Get().MatrixToPCS()),
                 dng_1d_identity::Get(), "sRGB IEC61966-2.1 (Linear RGB Profile)", 0x02400000,
                 &kSRGB(), false, curve_kind::gamma, 256)
DNG_DEFINE_SPACE(dng_space_OvexaRGB_Linear,
                 SetMatrixToPCS(dng_space_OvexaRGB::Get().MatrixToPCS()), dng_1d_identity::Get(),
                 "Ovexa RGB (1998) (Linear RGB Profile)", 0x02400000, &kOvexaRGB(), false,
                 curve_kind::gamma, 256)
DNG_DEFINE_SPACE(dng_space_ProPhoto_Linear,
                 SetMatrixToPCS(dng_space_ProPhoto::Get().MatrixToPCS()), dng_1d_identity::Get(),
                 "Linear ProPhoto", 0x02100000, &kProPhoto(), true, curve_kind::gamma, 256)
DNG_DEFINE_SPACE(dng_space_Gray_Linear, SetMonochrome(), dng_1d_identity::Get(),
                 "Gray Gamma 1.0", 0x02100000, nullptr, false, curve_kind::gamma, 256)
DNG_DEFINE_SPACE(dng_space_Rec2020_Linear, SetMatrixToPCS(kRec2020()), dng_1d_identity::Get(),
                 "Linear Rec. 2020", 0x02100000, &kRec2020(), false, curve_kind::gamma, 256)
DNG_DEFINE_SPACE(dng_space_LinearP3, SetMatrixToPCS(kDisplayP3()), dng_1d_identity::Get(),
                 "Linear P3", 0x02100000, &kDisplayP3(), false, curve_kind::gamma, 256)

#undef DNG_DEFINE_SPACE

dng_space_fakeRGB::dng_space_fakeRGB() { SetMatrixToPCS(kOvexaRGB()); }

const dng_color_space& dng_space_fakeRGB::Get()
{
    static const dng_space_fakeRGB instance;
    return instance;
}

namespace {

std::vector<uint8> BuildRec709Profile()
{
    // Parameters come from the encoding itself so the profile decodes what
    // GammaFunction encodes (to the precision of the format).
    const auto& rec709 =
        static_cast<const dng_function_GammaEncode_TwoPart&>(dng_function_GammaEncode_Rec709::Get());

    icc_writer curve;
    curve.Sig("para");
    curve.U32(0);
    curve.U16(3);
    curve.U16(0);
    curve.S15Fixed16(1.0 / rec709.Power());
    curve.S15Fixed16(1.0 / rec709.Alpha());
    curve.S15Fixed16((rec709.Alpha() - 1.0) / rec709.Alpha());
    curve.S15Fixed16(1.0 / rec709.Slope());
    curve.S15Fixed16(rec709.Beta() * rec709.Slope());

    // Fixed four-place colorants (blue Z is 0.7139, not the matrix's 0.7141)
    // so the profile bytes never drift with the matrix code.
    const icc_tag tags[] = {
        {"cprt", TextTag("No copyright; anyone may copy and use it", true, false)},
        {"desc", TextTag("Rec. 709", true, true)},
        {"wtpt", XYZTag(0.9505, 1.0, 1.0891)},
        {"rXYZ", XYZTag(0.4361, 0.2225, 0.0139)},
        {"gXYZ", XYZTag(0.3851, 0.7169, 0.0971)},
        {"bXYZ", XYZTag(0.1431, 0.0606, 0.7139)},
        {"rTRC", curve.Data()},
        {"gTRC", curve.Data()},
        {"bTRC", curve.Data()},
    };
    const uint32 tagCount = uint32(std::size(tags));

    uint32 offset = 128 + 4 + 12 * tagCount;
    std::vector<uint32> offsets;
    icc_writer body;
    for (uint32 i = 0; i < tagCount; i++)
    {
        if (i > 0 && tags[i].data == tags[i - 1].data)
        {
            offsets.push_back(offsets.back());
            continue;
        }
        offsets.push_back(offset + uint32(body.Data().size()));
        for (uint8 b : tags[i].data)
            body.U8(b);
        body.Pad();
    }
    const uint32 total = offset + uint32(body.Data().size());

    icc_writer w;
    w.U32(total);
    w.Sig("VVLN"); // preferred colour management module
    w.U32(0x04000000);
    w.Sig("mntr");
    w.Sig("RGB ");
    w.Sig("XYZ ");
    const uint16 date[6] = {2022, 1, 31, 14, 32, 4};
    for (uint16 d : date)
        w.U16(d);
    w.Sig("acsp");
    w.Sig("APPL"); // primary platform
    for (int i = 0; i < 5; i++)
        w.U32(0); // flags, manufacturer, model, attributes (8 bytes)
    w.U32(1);     // relative colorimetric
    w.S15Fixed16(0.9642);
    w.S15Fixed16(1.0);
    w.S15Fixed16(0.8249);
    w.Sig("VVLN"); // creator
    while (w.Data().size() < 128)
        w.U8(0); // profile ID left zero (not computed), reserved bytes
    w.U32(tagCount);
    for (uint32 i = 0; i < tagCount; i++)
    {
        w.Sig(tags[i].sig);
        w.U32(offsets[i]);
        w.U32(uint32(tags[i].data.size()));
    }
    for (uint8 b : body.Data())
        w.U8(b);
    return w.Data();
}

} // namespace

const dng_1d_function& dng_space_Rec709::GammaFunction() const
{
    return dng_function_GammaEncode_Rec709::Get();
}

bool dng_space_Rec709::ICCProfile(uint32& size, const uint8*& data) const
{
    static const std::vector<uint8> profile = BuildRec709Profile();
    size = uint32(profile.size());
    data = profile.data();
    return true;
}

const dng_color_space& dng_space_Rec709::Get()
{
    static const dng_space_Rec709 instance;
    return instance;
}
