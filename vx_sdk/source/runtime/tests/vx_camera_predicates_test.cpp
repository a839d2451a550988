#include <gtest/gtest.h>

#include "vx_sdk/source/runtime/vx_camera_predicates.h"

namespace {

using predicate = bool (*)(const dng_string&);

struct predicate_case
{
    const char* label;
    predicate test;
    const char* model;
    bool expected;
};

#define VX_CASE(fn, model, expected) {#fn, &fn, model, expected}

const predicate_case kCases[] = {
    // Empty text matches nothing, whatever the comparison kind.
    VX_CASE(IsSamsungGalaxyS7Model, "", false),
    VX_CASE(IsSonyXperia1IIIModel, "", false),
    VX_CASE(IsAppleIPhoneId8Group, "", false),
    VX_CASE(IsSamsungGalaxyS25FamilyCamera, "", false),

    // Case does not matter.
    VX_CASE(IsSamsungGalaxyS7Family, "samsung galaxy s7", true),
    VX_CASE(IsSamsungGalaxyS7Family, "SAMSUNG GALAXY S7 EDGE", true),
    VX_CASE(IsSamsungGalaxyS7Family, "Samsung Galaxy S7 Active", false),
    VX_CASE(IsSamsungGalaxyS7Model, "sm-g930f", true),

    // Contains against prefix.
    VX_CASE(IsSamsungGalaxyS7Model, "SM-G930F", true),
    VX_CASE(IsSamsungGalaxyS7Model, "XSM-G930F", true),
    VX_CASE(IsSonyXperia1IIIModel, "XQ-BC52XX", true),
    VX_CASE(IsSonyXperia1IIIModel, "AXQ-BC52", false),
    VX_CASE(IsSonyXperia1IIIModel, "AXQ-BC72", true),
    VX_CASE(IsGooglePixel3Model, "Pixel 3a", true),
    VX_CASE(IsGooglePixel3Model, "Pixel 3 XL", true),
    VX_CASE(IsGooglePixel6Model, "Pixel 6 Pro", false),
    VX_CASE(IsGooglePixel6ProModel, "pixel 6 pro", true),

    // Trailing spaces in name literals separate module names from bare names.
    VX_CASE(IsSamsungGalaxyS20FamilyCamera, "Samsung Galaxy S20", false),
    VX_CASE(IsSamsungGalaxyS20FamilyCamera, "Samsung Galaxy S20 Ultra Rear Wide Camera", true),
    VX_CASE(IsSamsungGalaxyS22FamilyCamera, "Samsung Galaxy S22", true),
    VX_CASE(IsXiaomiMixFold4Camera, "Xiaomi MIX Fold 4", false),
    VX_CASE(IsXiaomiMixFold4Camera, "Xiaomi MIX Fold 4 Rear Main Camera", true),
    VX_CASE(IsXiaomi14FamilyCamera, "Xiaomi 14T Pro", true),
    VX_CASE(IsLeicaShiftAssistantModel, "LEICA Leitz Phone 3 Wide Camera", true),
    VX_CASE(IsLeicaShiftAssistantModel, "leica q3 43", true),
    VX_CASE(IsLeicaShiftAssistantModel, "LEICA Q2", false),

    // The Z Fold7 name excludes the special edition in any case.
    VX_CASE(IsSamsungGalaxyZFold7Camera, "Samsung Galaxy Z Fold7 Rear Main Camera", true),
    VX_CASE(IsSamsungGalaxyZFold7Camera, "Samsung Galaxy Z Fold7 special EDITION Camera", false),
    VX_CASE(IsSamsungGalaxyZFoldSpecialEditionCamera,
            "Samsung Galaxy Z Fold Special Edition Rear Camera", true),

    // Apple identifiers are exact camera strings.
    VX_CASE(IsAppleIPhone16Plus, "iPhone17,4 back camera", true),
    VX_CASE(IsAppleIPhone16eOr16Or16Plus, "iPhone17,4 back camera", true),
    VX_CASE(IsAppleIPhone15Plus, "iPhone17,4 back camera", false),
    VX_CASE(IsAppleIPhone15Plus, "iPhone15,5 back camera", true),
    VX_CASE(IsAppleIPhone16Plus, "iPhone15,5 back camera", false),
    VX_CASE(IsAppleIPhone16eOr16Or16Plus, "iPhone15,5 back camera", false),
    VX_CASE(IsAppleIPhone12ProOrProMax, "iPhone13,3 back camera", true),
    VX_CASE(IsAppleIPhone12ProOrProMax, "iPhone13,3 back camera ", false),
    VX_CASE(IsAppleIPhone12Pro, "iPhone13,3 back camera ", false),
    VX_CASE(IsAppleIPhone12Pro, "IPHONE13,3 BACK TELEPHOTO CAMERA", true),
    VX_CASE(IsAppleIPhone17, "iPhone18,3 front ultra wide camera", true),
    VX_CASE(IsAppleIPadId8_9Or8_11, "iPad8,11 back camera", true),
    VX_CASE(IsAppleIPadId8_9Or8_11, "iPad8,1 back camera", false),

    // Samsung model codes held as plain prefixes.
    VX_CASE(IsSamsungGalaxyS20UltraModel, "SM-G988B", true),
    VX_CASE(IsSamsungGalaxyS20Model, "SM-G988B", false),
    VX_CASE(IsSamsungGalaxyS23Model, "Galaxy S23", true),
    VX_CASE(IsSamsungGalaxyS23Model, "Galaxy S23 Ultra", false),
    VX_CASE(IsSamsungGalaxyS24UltraModel, "SM-S928U1", true),
    VX_CASE(IsSamsungGalaxyZFold5Model, "SM-F946B", true),
    VX_CASE(IsSamsungGalaxyZFold6Model, "SCG28", true),
    VX_CASE(IsSamsungGalaxyZFold6Model, "SCG28X", false),

    // A few more vendors, one hit and one near miss each.
    VX_CASE(IsHuaweiP20ProModel, "CLT-L29", true),
    VX_CASE(IsHuaweiP9Lite, "Huawei P9 Lite ", false),
    VX_CASE(IsOnePlus12Model, "CPH2581EEA", true),
    VX_CASE(IsOnePlus12Model, "OnePlus 12R", false),
    VX_CASE(IsMotoGPower2021Model, "Moto G Power (2021)", true),
    VX_CASE(IsXiaomi15Model, "DADA", true),
    VX_CASE(IsLeitzPhone3Model, "LP-03-SHARP-SG", true),
    VX_CASE(IsLGWingCamera, "LG Wing Rear Gimbal Camera", true),
};

#undef VX_CASE

} // namespace

TEST(CameraPredicates, ModelTable)
{
    for (const predicate_case& c : kCases)
        EXPECT_EQ(c.test(dng_string(c.model)), c.expected) << c.label << "(\"" << c.model << "\")";
}
