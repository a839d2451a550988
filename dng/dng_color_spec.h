// Camera colour to the profile connection space (CIE XYZ, D50 white) for
// one negative, one camera profile and a chosen white balance. Between the
// profile's calibration illuminants the colour data are blended by colour
// temperature, or by three weights for a three-illuminant profile.
//
// Threads: one thread at a time per object; the negative and profile it was
// made from are only read during construction.
#pragma once
#include "dng/dng_illuminant.h"
#include "dng/dng_matrix.h"
#include "dng/dng_types.h"

class dng_camera_profile;
class dng_negative;

class dng_color_spec
{
  public:
    /// Takes the negative's channel count and, with two or more channels,
    /// the profile's illuminants and matrices with the negative's analog
    /// balance and (when the calibration signatures match) camera
    /// calibration folded in. A monochrome negative ignores the profile.
    /// Throws 100006 for a missing profile or one not valid for the channel
    /// count, 100000 "Using stubbed profile" for a stubbed profile unless
    /// `allowStubbed`, and the matrix errors (100007) of the products.
    dng_color_spec(const dng_negative& negative, const dng_camera_profile* profile,
                   bool allowStubbed = false);
    virtual ~dng_color_spec();
    dng_color_spec(const dng_color_spec&) = delete;
    dng_color_spec& operator=(const dng_color_spec&) = delete;

    uint32 Channels() const { return fChannels; }
    /// 1, 2 or 3 calibration illuminants in use.
    uint32 NumIlluminants() const { return fNumIlluminants; }
    /// Kelvin; illuminant 1 is the lower one with two illuminants, both 5000
    /// with one.
    real64 Temperature1() const { return fTemperature1; }
    real64 Temperature2() const { return fTemperature2; }

    /// Sets the white and recomputes the camera white, camera-to-PCS and
    /// PCS-to-camera matrices. Throws 100006 when the camera white or the
    /// PCS-to-camera scale would divide by zero, and the matrix errors.
    void SetWhiteXY(const dng_xy_point& white);
    const dng_xy_point& WhiteXY() const { return fWhiteXY; }
    /// Camera-space neutral of the white, largest entry 1, entries at least
    /// 0.001. Valid after SetWhiteXY.
    const dng_vector& CameraWhite() const { return fCameraWhite; }
    /// 3 x channels. Valid after SetWhiteXY.
    const dng_matrix& CameraToPCS() const { return fCameraToPCS; }
    /// Channels x 3; empty for a monochrome spec. Valid after SetWhiteXY.
    const dng_matrix& PCStoCamera() const { return fPCStoCamera; }

    /// The white whose camera neutral is `neutral`, found by iteration (at
    /// most 30 passes, the last one averaged); D50 for a monochrome spec.
    /// Throws the matrix errors.
    dng_xy_point NeutralToXY(const dng_vector& neutral);

  private:
    // The XYZ-to-camera matrix at a white, optionally with the blended
    // forward, reduction and calibration matrices. Throws 100000 "Bad
    // fNumIlluminants" for a count the rule does not handle.
    dng_matrix XYZtoCameraAt(const dng_xy_point& white, dng_matrix* forwardMatrix,
                               dng_matrix* reductionMatrix, dng_matrix* cameraCalibration);
    dng_matrix XYZtoCameraAt_SingleOrDual(const dng_xy_point& white,
                                            dng_matrix* forwardMatrix,
                                            dng_matrix* reductionMatrix,
                                            dng_matrix* cameraCalibration);
    dng_matrix XYZtoCameraAt_Triple(const dng_xy_point& white, dng_matrix* forwardMatrix,
                                      dng_matrix* reductionMatrix,
                                      dng_matrix* cameraCalibration);

    uint32 fChannels = 0;
    real64 fTemperature1 = 0.0;
    real64 fTemperature2 = 0.0;
    dng_illuminant_data fIlluminantData1;
    dng_illuminant_data fIlluminantData2;
    dng_illuminant_data fIlluminantData3;
    dng_matrix fColorMatrix1;
    dng_matrix fColorMatrix2;
    dng_matrix fColorMatrix3;
    dng_matrix fForwardMatrix1;
    dng_matrix fForwardMatrix2;
    dng_matrix fForwardMatrix3;
    dng_matrix fReductionMatrix1;
    dng_matrix fReductionMatrix2;
    dng_matrix fReductionMatrix3;
    dng_matrix fCameraCalibration1;
    dng_matrix fCameraCalibration2;
    dng_matrix fCameraCalibration3;
    dng_matrix fAnalogBalance;
    dng_xy_point fWhiteXY;
    dng_vector fCameraWhite;
    dng_matrix fCameraToPCS;
    dng_matrix fPCStoCamera;
    uint32 fNumIlluminants = 1;
};
