// Output and working colour spaces: linear matrices to and from the D50
// connection space (XYZ) and the encoding function of each space.
//
// Every fixed space exists once per process, is built on first use of its
// Get under a one-time guard and is immutable afterwards, so instances are
// shared between threads freely.

#pragma once

#include "dng/dng_1d_function.h"
#include "dng/dng_matrix.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_color_space : private dng_uncopyable
{
  public:
    virtual ~dng_color_space();

    /// Linear to encoded values of the space. Default: the identity.
    virtual const dng_1d_function& GammaFunction() const;

    /// The space's built-in ICC profile. Default: size 0, data null, false.
    virtual bool ICCProfile(uint32& size, const uint8*& data) const;

    /// 3 x 3 (RGB) or 3 x 1 (grey): linear space values to XYZ.
    const dng_matrix& MatrixToPCS() const { return fMatrixToPCS; }

    /// 3 x 3 (RGB) or 1 x 3 (grey): XYZ to linear space values.
    const dng_matrix& MatrixFromPCS() const { return fMatrixFromPCS; }

    bool IsMonochrome() const { return fMatrixToPCS.Cols() == 1; }

  protected:
    dng_color_space() = default;

    /// Rescales the rows of a 3 x 3 matrix so that RGB (1, 1, 1) lands
    /// exactly on the D50 white, and stores it with its inverse. Throws
    /// 100007 for a singular matrix or one that is not 3 x 3.
    void SetMatrixToPCS(const dng_matrix& m);

    /// Makes a grey space: grey g maps to g times the D50 white, and XYZ
    /// reads back as its Y.
    void SetMonochrome();

  private:
    dng_matrix fMatrixToPCS;
    dng_matrix fMatrixFromPCS;
};

#define DNG_DECLARE_SPACE(NAME)                                                                  \
    class NAME : public dng_color_space                                                          \
    {                                                                                            \
      public:                                                                                    \
        NAME();                                                                                  \
        const dng_1d_function& GammaFunction() const override;                                   \
        bool ICCProfile(uint32& size, const uint8*& data) const override;                        \
        static const dng_color_space& Get();                                                     \
    }

/// Gamma-encoded RGB spaces with a built-in profile.
DNG_DECLARE_SPACE(dng_space_sRGB);
DNG_DECLARE_SPACE(dng_space_OvexaRGB);
DNG_DECLARE_SPACE(dng_space_ColorMatch);
DNG_DECLARE_SPACE(dng_space_DisplayP3);
DNG_DECLARE_SPACE(dng_space_Rec2020);
DNG_DECLARE_SPACE(dng_space_ProPhoto);
/// Grey spaces (gamma 1.8 and 2.2).
DNG_DECLARE_SPACE(dng_space_GrayGamma18);
DNG_DECLARE_SPACE(dng_space_GrayGamma22);
/// Linear spaces; their matrices equal those of the encoded siblings.
DNG_DECLARE_SPACE(dng_space_sRGB_Linear);
DNG_DECLARE_SPACE(dng_space_OvexaRGB_Linear);
DNG_DECLARE_SPACE(dng_space_ProPhoto_Linear);
DNG_DECLARE_SPACE(dng_space_Gray_Linear);
DNG_DECLARE_SPACE(dng_space_Rec2020_Linear);
DNG_DECLARE_SPACE(dng_space_LinearP3);

#undef DNG_DECLARE_SPACE

/// Ovexa RGB primaries, linear, without an ICC profile.
class dng_space_fakeRGB : public dng_color_space
{
  public:
    dng_space_fakeRGB();
    static const dng_color_space& Get();
};

/// sRGB primaries and matrices with the Rec. 709 two-part encoding and a
/// compact version 4 display profile of its own.
class dng_space_Rec709 : public dng_space_sRGB
{
  public:
    dng_space_Rec709() = default;

    /// The process-wide Rec. 709 function object.
    const dng_1d_function& GammaFunction() const override;

    /// A fixed 504-byte profile (built once, shared); always true.
    bool ICCProfile(uint32& size, const uint8*& data) const override;

    /// The process-wide instance, built on first use under a one-time
    /// guard; immutable and shareable between threads.
    static const dng_color_space& Get();
};
