#include "vx_sdk/source/runtime/vx_camera_predicates.h"

#include <cstddef>

namespace {

enum vx_match_kind
{
    kExact,
    kPrefix,
    kContains
};

struct vx_model_entry
{
    vx_match_kind kind;
    const char* text;
};

template <size_t N>
bool MatchesAny(const dng_string& model, const vx_model_entry (&entries)[N])
{
    for (const vx_model_entry& entry : entries)
    {
        switch (entry.kind)
        {
            case kExact:
                if (model.Matches(entry.text, false))
                    return true;
                break;
            case kPrefix:
                if (model.StartsWith(entry.text, false))
                    return true;
                break;
            case kContains:
                if (model.Contains(entry.text, false))
                    return true;
                break;
        }
    }
    return false;
}

} // namespace

bool IsAppleIPhoneId8Group(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone8,1 back camera"},
        {kExact, "iPhone8,2 back camera"},
        {kExact, "iPhone8,4 back camera"},
        {kExact, "iPad6,3 back camera"},
        {kExact, "iPad6,4 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneId9Group(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone9,1 back camera"},
        {kExact, "iPhone9,1 back telephoto camera"},
        {kExact, "iPhone9,2 back camera"},
        {kExact, "iPhone9,2 back telephoto camera"},
        {kExact, "iPhone9,3 back camera"},
        {kExact, "iPhone9,3 back telephoto camera"},
        {kExact, "iPhone9,4 back camera"},
        {kExact, "iPhone9,4 back telephoto camera"},
        {kExact, "iPad7,1 back camera"},
        {kExact, "iPad7,2 back camera"},
        {kExact, "iPad7,3 back camera"},
        {kExact, "iPad7,4 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone8Or8Plus(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone10,1 back camera"},
        {kExact, "iPhone10,4 back camera"},
        {kExact, "iPhone10,2 back camera"},
        {kExact, "iPhone10,2 back telephoto camera"},
        {kExact, "iPhone10,5 back camera"},
        {kExact, "iPhone10,5 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone8(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone10,1 back camera"},
        {kExact, "iPhone10,4 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone8Plus(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone10,2 back camera"},
        {kExact, "iPhone10,2 back telephoto camera"},
        {kExact, "iPhone10,5 back camera"},
        {kExact, "iPhone10,5 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneSE(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone12,8 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneSE3(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,6 front camera"},
        {kExact, "iPhone14,6 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneX(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone10,3 back camera"},
        {kExact, "iPhone10,3 back telephoto camera"},
        {kExact, "iPhone10,6 back camera"},
        {kExact, "iPhone10,6 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneXR(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone11,8 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneXSOrXSMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone11,2 back camera"},
        {kExact, "iPhone11,2 back telephoto camera"},
        {kExact, "iPhone11,4 back camera"},
        {kExact, "iPhone11,4 back telephoto camera"},
        {kExact, "iPhone11,6 back camera"},
        {kExact, "iPhone11,6 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneXS(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone11,2 back camera"},
        {kExact, "iPhone11,2 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneXSMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone11,4 back camera"},
        {kExact, "iPhone11,4 back telephoto camera"},
        {kExact, "iPhone11,6 back camera"},
        {kExact, "iPhone11,6 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone11(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone12,1 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone11ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone12,3 back camera"},
        {kExact, "iPhone12,3 back telephoto camera"},
        {kExact, "iPhone12,5 back camera"},
        {kExact, "iPhone12,5 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone11Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone12,3 back camera"},
        {kExact, "iPhone12,3 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone11ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone12,5 back camera"},
        {kExact, "iPhone12,5 back telephoto camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone12(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone13,2 back camera"},
        {kExact, "iPhone13,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone12Mini(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone13,1 back camera"},
        {kExact, "iPhone13,1 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone12ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone13,3 front camera"},
        {kExact, "iPhone13,3 back camera"},
        {kExact, "iPhone13,3 back telephoto camera"},
        {kExact, "iPhone13,3 back ultra wide camera"},
        {kExact, "iPhone13,4 front camera"},
        {kExact, "iPhone13,4 back camera"},
        {kExact, "iPhone13,4 back telephoto camera"},
        {kExact, "iPhone13,4 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone12Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone13,3 front camera"},
        {kExact, "iPhone13,3 back camera"},
        {kExact, "iPhone13,3 back telephoto camera"},
        {kExact, "iPhone13,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone12ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone13,4 front camera"},
        {kExact, "iPhone13,4 back camera"},
        {kExact, "iPhone13,4 back telephoto camera"},
        {kExact, "iPhone13,4 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone13(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,5 back camera"},
        {kExact, "iPhone14,5 front camera"},
        {kExact, "iPhone14,5 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone13Mini(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,4 back camera"},
        {kExact, "iPhone14,4 front camera"},
        {kExact, "iPhone14,4 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone13ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,2 front camera"},
        {kExact, "iPhone14,2 back camera"},
        {kExact, "iPhone14,2 back telephoto camera"},
        {kExact, "iPhone14,2 back ultra wide camera"},
        {kExact, "iPhone14,3 front camera"},
        {kExact, "iPhone14,3 back camera"},
        {kExact, "iPhone14,3 back telephoto camera"},
        {kExact, "iPhone14,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone13Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,2 front camera"},
        {kExact, "iPhone14,2 back camera"},
        {kExact, "iPhone14,2 back telephoto camera"},
        {kExact, "iPhone14,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone13ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,3 front camera"},
        {kExact, "iPhone14,3 back camera"},
        {kExact, "iPhone14,3 back telephoto camera"},
        {kExact, "iPhone14,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone14(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,7 back camera"},
        {kExact, "iPhone14,7 front camera"},
        {kExact, "iPhone14,7 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone14Plus(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone14,8 back camera"},
        {kExact, "iPhone14,8 front camera"},
        {kExact, "iPhone14,8 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone14ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone15,2 front camera"},
        {kExact, "iPhone15,2 back camera"},
        {kExact, "iPhone15,2 back telephoto camera"},
        {kExact, "iPhone15,2 back ultra wide camera"},
        {kExact, "iPhone15,3 front camera"},
        {kExact, "iPhone15,3 back camera"},
        {kExact, "iPhone15,3 back telephoto camera"},
        {kExact, "iPhone15,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone14Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone15,2 front camera"},
        {kExact, "iPhone15,2 back camera"},
        {kExact, "iPhone15,2 back telephoto camera"},
        {kExact, "iPhone15,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone14ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone15,3 front camera"},
        {kExact, "iPhone15,3 back camera"},
        {kExact, "iPhone15,3 back telephoto camera"},
        {kExact, "iPhone15,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone15(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone15,4 back camera"},
        {kExact, "iPhone15,4 front camera"},
        {kExact, "iPhone15,4 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone15Plus(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone15,5 back camera"},
        {kExact, "iPhone15,5 front camera"},
        {kExact, "iPhone15,5 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone15ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone16,1 back camera"},
        {kExact, "iPhone16,1 front camera"},
        {kExact, "iPhone16,1 back telephoto camera"},
        {kExact, "iPhone16,1 back ultra wide camera"},
        {kExact, "iPhone16,2 back camera"},
        {kExact, "iPhone16,2 front camera"},
        {kExact, "iPhone16,2 back telephoto camera"},
        {kExact, "iPhone16,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone15Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone16,1 back camera"},
        {kExact, "iPhone16,1 front camera"},
        {kExact, "iPhone16,1 back telephoto camera"},
        {kExact, "iPhone16,1 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone15ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone16,2 back camera"},
        {kExact, "iPhone16,2 front camera"},
        {kExact, "iPhone16,2 back telephoto camera"},
        {kExact, "iPhone16,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16eOr16Or16Plus(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,5 back camera"},
        {kExact, "iPhone17,5 front camera"},
        {kExact, "iPhone17,3 back camera"},
        {kExact, "iPhone17,3 front camera"},
        {kExact, "iPhone17,3 back ultra wide camera"},
        {kExact, "iPhone17,4 back camera"},
        {kExact, "iPhone17,4 front camera"},
        {kExact, "iPhone17,4 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16e(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,5 back camera"},
        {kExact, "iPhone17,5 front camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,3 back camera"},
        {kExact, "iPhone17,3 front camera"},
        {kExact, "iPhone17,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16Plus(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,4 back camera"},
        {kExact, "iPhone17,4 front camera"},
        {kExact, "iPhone17,4 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,1 back camera"},
        {kExact, "iPhone17,1 front camera"},
        {kExact, "iPhone17,1 back telephoto camera"},
        {kExact, "iPhone17,1 back ultra wide camera"},
        {kExact, "iPhone17,2 back camera"},
        {kExact, "iPhone17,2 front camera"},
        {kExact, "iPhone17,2 back telephoto camera"},
        {kExact, "iPhone17,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,1 back camera"},
        {kExact, "iPhone17,1 front camera"},
        {kExact, "iPhone17,1 back telephoto camera"},
        {kExact, "iPhone17,1 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone16ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone17,2 back camera"},
        {kExact, "iPhone17,2 front camera"},
        {kExact, "iPhone17,2 back telephoto camera"},
        {kExact, "iPhone17,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone17(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone18,3 back camera"},
        {kExact, "iPhone18,3 front ultra wide camera"},
        {kExact, "iPhone18,3 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone17ProOrProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone18,1 back camera"},
        {kExact, "iPhone18,1 front ultra wide camera"},
        {kExact, "iPhone18,1 back telephoto camera"},
        {kExact, "iPhone18,1 back ultra wide camera"},
        {kExact, "iPhone18,2 back camera"},
        {kExact, "iPhone18,2 front ultra wide camera"},
        {kExact, "iPhone18,2 back telephoto camera"},
        {kExact, "iPhone18,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone17Pro(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone18,1 back camera"},
        {kExact, "iPhone18,1 front ultra wide camera"},
        {kExact, "iPhone18,1 back telephoto camera"},
        {kExact, "iPhone18,1 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhone17ProMax(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone18,2 back camera"},
        {kExact, "iPhone18,2 front ultra wide camera"},
        {kExact, "iPhone18,2 back telephoto camera"},
        {kExact, "iPhone18,2 back ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPhoneAir(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPhone18,4 back camera"},
        {kExact, "iPhone18,4 front ultra wide camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId8Group(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad8,1 back camera"},
        {kExact, "iPad8,2 back camera"},
        {kExact, "iPad8,3 back camera"},
        {kExact, "iPad8,4 back camera"},
        {kExact, "iPad8,5 back camera"},
        {kExact, "iPad8,6 back camera"},
        {kExact, "iPad8,7 back camera"},
        {kExact, "iPad8,8 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId8_9Or8_11(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad8,9 back camera"},
        {kExact, "iPad8,11 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId13Group(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad13,4 back camera"},
        {kExact, "iPad13,5 back camera"},
        {kExact, "iPad13,6 back camera"},
        {kExact, "iPad13,7 back camera"},
        {kExact, "iPad13,8 back camera"},
        {kExact, "iPad13,9 back camera"},
        {kExact, "iPad13,10 back camera"},
        {kExact, "iPad13,11 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId14_3Or14_5(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad14,3 back camera"},
        {kExact, "iPad14,5 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId16Group(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad16,3 back camera"},
        {kExact, "iPad16,4 back camera"},
        {kExact, "iPad16,5 back camera"},
        {kExact, "iPad16,6 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId13_1(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad13,1 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId13_16(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad13,16 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId14Group(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad14,8 back camera"},
        {kExact, "iPad14,9 back camera"},
        {kExact, "iPad14,10 back camera"},
        {kExact, "iPad14,11 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId14_2(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad14,2 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId16_1(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad16,1 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsAppleIPadId13_18(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "iPad13,18 back camera"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixelCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Pixel-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixelXLCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Pixel XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel2Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Pixel 2-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel2XLCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Pixel 2 XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel3Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "Pixel 3"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel3Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 3"},
        {kExact, "Pixel 3-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel3XLCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 3 XL"},
        {kExact, "Pixel 3 XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel4Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "Pixel 4"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel4Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 4"},
        {kExact, "Pixel 4-Google-google"},
        {kExact, "Google Pixel 4 Front Camera"},
        {kExact, "Google Pixel 4 Rear Wide Camera"},
        {kExact, "Google Pixel 4 Rear Telephoto Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel4aCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 4a"},
        {kExact, "Pixel 4a-Google-google"},
        {kExact, "Google Pixel 4a Front Camera"},
        {kExact, "Google Pixel 4a Rear Wide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel4XLCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 4 XL"},
        {kExact, "Pixel 4 XL-Google-google"},
        {kExact, "Google Pixel 4 XL Front Camera"},
        {kExact, "Google Pixel 4 XL Rear Wide Camera"},
        {kExact, "Google Pixel 4 XL Rear Telephoto Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel5Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "Pixel 5"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel5Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 5"},
        {kExact, "Pixel 5-Google-google"},
        {kExact, "Google Pixel 5 Front Camera"},
        {kExact, "Google Pixel 5 Rear Ultra Wide Camera"},
        {kExact, "Google Pixel 5 Rear Main Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel5aCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 5a"},
        {kExact, "Pixel 5a-Google-google"},
        {kExact, "Google Pixel 5a Front Camera"},
        {kExact, "Google Pixel 5a Rear Ultra Wide Camera"},
        {kExact, "Google Pixel 5a Rear Main Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel6Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 6"},
        {kExact, "Pixel 6"},
        {kExact, "Pixel 6-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel6aModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 6a"},
        {kExact, "Pixel 6a"},
        {kExact, "Pixel 6a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel6Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 6"},
        {kExact, "Google Pixel 6 Front Camera"},
        {kExact, "Google Pixel 6 Rear Ultrawide Camera"},
        {kExact, "Google Pixel 6 Rear Main Camera"},
        {kExact, "Pixel 6-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel6aCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 6a"},
        {kExact, "Google Pixel 6a Front Camera"},
        {kExact, "Google Pixel 6a Rear Ultrawide Camera"},
        {kExact, "Google Pixel 6a Rear Main Camera"},
        {kExact, "Pixel 6a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel6ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 6 Pro"},
        {kExact, "Pixel 6 Pro"},
        {kExact, "Pixel 6 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel6ProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 6 Pro"},
        {kExact, "Google Pixel 6 Pro Front Camera"},
        {kExact, "Google Pixel 6 Pro Rear Ultrawide Camera"},
        {kExact, "Google Pixel 6 Pro Rear Main Camera"},
        {kExact, "Google Pixel 6 Pro Rear Telephoto Camera"},
        {kExact, "Pixel 6 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel7Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 7"},
        {kExact, "Pixel 7"},
        {kExact, "Pixel 7-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel7Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 7"},
        {kExact, "Google Pixel 7 Front Camera"},
        {kExact, "Google Pixel 7 Ultrawide Camera"},
        {kExact, "Google Pixel 7 Wide Camera"},
        {kExact, "Pixel 7-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel7ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 7 Pro"},
        {kExact, "Pixel 7 Pro"},
        {kExact, "Pixel 7 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel7ProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 7 Pro"},
        {kExact, "Google Pixel 7 Pro Front Camera"},
        {kExact, "Google Pixel 7 Pro Telephoto Camera"},
        {kExact, "Google Pixel 7 Pro Ultrawide Camera"},
        {kExact, "Google Pixel 7 Pro Wide Camera"},
        {kExact, "Pixel 7 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel7aModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 7a"},
        {kExact, "Pixel 7a"},
        {kExact, "Pixel 7a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel7aCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 7a"},
        {kExact, "Google Pixel 7a Front Camera"},
        {kExact, "Google Pixel 7a Ultrawide Camera"},
        {kExact, "Google Pixel 7a Wide Camera"},
        {kExact, "Pixel 7a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixelFoldModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel Fold"},
        {kExact, "Pixel Fold"},
        {kExact, "Pixel Fold-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel8Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 8"},
        {kExact, "Pixel 8"},
        {kExact, "Pixel 8-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel8Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 8"},
        {kExact, "Google Pixel 8 Front Camera"},
        {kExact, "Google Pixel 8 Ultrawide Camera"},
        {kExact, "Google Pixel 8 Wide Camera"},
        {kExact, "Pixel 8-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel8ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 8 Pro"},
        {kExact, "Pixel 8 Pro"},
        {kExact, "Pixel 8 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel8ProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 8 Pro"},
        {kExact, "Google Pixel 8 Pro Front Camera"},
        {kExact, "Google Pixel 8 Pro Telephoto Camera"},
        {kExact, "Google Pixel 8 Pro Ultrawide Camera"},
        {kExact, "Google Pixel 8 Pro Wide Camera"},
        {kExact, "Pixel 8 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel8aModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 8a"},
        {kExact, "Pixel 8a"},
        {kExact, "Pixel 8a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel8aCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 8a"},
        {kExact, "Google Pixel 8a Front Camera"},
        {kExact, "Google Pixel 8a Ultrawide Camera"},
        {kExact, "Google Pixel 8a Wide Camera"},
        {kExact, "Pixel 8a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9"},
        {kExact, "Pixel 9"},
        {kExact, "Pixel 9-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9"},
        {kExact, "Google Pixel 9 Front Camera"},
        {kExact, "Google Pixel 9 Ultrawide Camera"},
        {kExact, "Google Pixel 9 Wide Camera"},
        {kExact, "Pixel 9-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9 Pro"},
        {kExact, "Pixel 9 Pro"},
        {kExact, "Pixel 9 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9ProXLModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9 Pro XL"},
        {kExact, "Pixel 9 Pro XL"},
        {kExact, "Pixel 9 Pro XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9ProFoldModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9 Pro Fold"},
        {kExact, "Pixel 9 Pro Fold"},
        {kExact, "Pixel 9 Pro Fold-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9ProOrProXLCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9 Pro"},
        {kExact, "Google Pixel 9 Pro XL"},
        {kExact, "Google Pixel 9 Pro Front Camera"},
        {kExact, "Google Pixel 9 Pro XL Front Camera"},
        {kExact, "Google Pixel 9 Pro Telephoto Camera"},
        {kExact, "Google Pixel 9 Pro XL Telephoto Camera"},
        {kExact, "Google Pixel 9 Pro Ultrawide Camera"},
        {kExact, "Google Pixel 9 Pro XL Ultrawide Camera"},
        {kExact, "Google Pixel 9 Pro Wide Camera"},
        {kExact, "Google Pixel 9 Pro XL Wide Camera"},
        {kExact, "Pixel 9 Pro-Google-google"},
        {kExact, "Pixel 9 Pro XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9ProFoldCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9 Pro Fold"},
        {kExact, "Google Pixel 9 Pro Fold Front Camera"},
        {kExact, "Google Pixel 9 Pro Fold Telephoto Camera"},
        {kExact, "Google Pixel 9 Pro Fold Ultrawide Camera"},
        {kExact, "Google Pixel 9 Pro Fold Wide Camera"},
        {kExact, "Pixel 9 Pro Fold-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel10ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 10 Pro"},
        {kExact, "Pixel 10 Pro"},
        {kExact, "Pixel 10 Pro-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel10ProXLModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 10 Pro XL"},
        {kExact, "Pixel 10 Pro XL"},
        {kExact, "Pixel 10 Pro XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel10ProOrProXLCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 10 Pro"},
        {kExact, "Google Pixel 10 Pro XL"},
        {kExact, "Google Pixel 10 Pro Front Camera"},
        {kExact, "Google Pixel 10 Pro XL Front Camera"},
        {kExact, "Google Pixel 10 Pro Telephoto Camera"},
        {kExact, "Google Pixel 10 Pro XL Telephoto Camera"},
        {kExact, "Google Pixel 10 Pro Ultrawide Camera"},
        {kExact, "Google Pixel 10 Pro XL Ultrawide Camera"},
        {kExact, "Google Pixel 10 Pro Wide Camera"},
        {kExact, "Google Pixel 10 Pro XL Wide Camera"},
        {kExact, "Pixel 10 Pro-Google-google"},
        {kExact, "Pixel 10 Pro XL-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixelFoldCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel Fold"},
        {kExact, "Google Pixel Fold Front Camera"},
        {kExact, "Google Pixel Fold Inner Camera"},
        {kExact, "Google Pixel Fold Ultrawide Camera"},
        {kExact, "Google Pixel Fold Wide Camera"},
        {kExact, "Google Pixel Fold Telephoto Camera"},
        {kExact, "Pixel Fold-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9aModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9a"},
        {kExact, "Pixel 9a"},
        {kExact, "Pixel 9a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsGooglePixel9aCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Google Pixel 9a"},
        {kExact, "Google Pixel 9a Front Camera"},
        {kExact, "Google Pixel 9a Ultrawide Camera"},
        {kExact, "Google Pixel 9a Wide Camera"},
        {kExact, "Pixel 9a-Google-google"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP9LiteModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "VNS-L"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP9Lite(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Huawei P9 Lite"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiMate30ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LIO-AL00"},
        {kContains, "LIO-L09"},
        {kContains, "LIO-L29"},
        {kContains, "LIO-TL00"},
        {kContains, "NLE-L29"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiMate30ProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "HUAWEI Mate 30 Pro Rear Main Camera"},
        {kExact, "HUAWEI Mate 30 Pro Rear Wide Camera"},
        {kExact, "HUAWEI Mate 30 Pro Rear Telephoto Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiMate30Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "TAS-AL00"},
        {kContains, "TAS-L09"},
        {kContains, "TAS-L29"},
        {kContains, "TAS-TL00"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiMate30Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "HUAWEI Mate 30 Rear Main Camera"},
        {kExact, "HUAWEI Mate 30 Rear Wide Camera"},
        {kExact, "HUAWEI Mate 30 Rear Telephoto Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP20ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "CLT-L29C"},
        {kContains, "CLT-L29"},
        {kContains, "CLT-L09C"},
        {kContains, "CLT-L09"},
        {kContains, "CLT-AL00"},
        {kContains, "CLT-AL01"},
        {kContains, "CLT-TL01"},
        {kContains, "CLT-AL00L"},
        {kContains, "CLT-L04"},
        {kContains, "HW-01K"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP30ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "VOG-A"},
        {kContains, "VOG-L"},
        {kContains, "VOG-T"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP30Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "ELE-AL00"},
        {kContains, "ELE-L04"},
        {kContains, "ELE-L09"},
        {kContains, "ELE-L29"},
        {kContains, "ELE-TL00"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP40ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "ELS-NX9"},
        {kContains, "ELS-N04"},
        {kContains, "ELS-AN00"},
        {kContains, "ELS-TN00"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiP40ProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "HUAWEI P40 Pro Rear Main Camera"},
        {kExact, "HUAWEI P40 Pro Rear Wide Camera"},
        {kExact, "HUAWEI P40 Pro Rear Telephoto Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiHonor20ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "YAL-L41"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiMate10ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "BLA-A09"},
        {kContains, "BLA-AL00"},
        {kContains, "BLA-L09"},
        {kContains, "BLA-L29"},
        {kContains, "BLA-TL00"}};
    return MatchesAny(model, kEntries);
}

bool IsHuaweiMate20ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LYA-L09"},
        {kContains, "LYA-L29"},
        {kContains, "LYA-AL00"},
        {kContains, "LYA-AL10"},
        {kContains, "LYA-TL00"},
        {kContains, "LYA-L0C"}};
    return MatchesAny(model, kEntries);
}

bool IsOnePlus7TModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "HD1900"},
        {kContains, "HD1901"},
        {kContains, "HD1903"},
        {kContains, "HD1905"},
        {kContains, "HD1907"}};
    return MatchesAny(model, kEntries);
}

bool IsOnePlus8Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "IN2010"},
        {kContains, "IN2011"},
        {kContains, "IN2013"},
        {kContains, "IN2015"},
        {kContains, "IN2017"},
        {kContains, "IN2019"}};
    return MatchesAny(model, kEntries);
}

bool IsOnePlus8ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "IN2020"},
        {kContains, "IN2021"},
        {kContains, "IN2023"},
        {kContains, "IN2025"},
        {kContains, "IN2027"}};
    return MatchesAny(model, kEntries);
}

bool IsOnePlus12Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "PJD110"},
        {kPrefix, "CPH2573"},
        {kPrefix, "CPH2581"},
        {kPrefix, "CPH2583"},
        {kExact, "OnePlus 12"}};
    return MatchesAny(model, kEntries);
}

bool IsOppoFindX7Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "PHZ110"},
        {kExact, "OPPO Find X7"}};
    return MatchesAny(model, kEntries);
}

bool IsOppoFindX7UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "PHY110"},
        {kPrefix, "PHY120"},
        {kExact, "OPPO Find X7 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsOppoFindX8UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "PKJ110"},
        {kPrefix, "PKU110"},
        {kExact, "OPPO Find X8 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS6Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G920"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS6EdgeModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G925"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS6Family(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Samsung Galaxy S6"},
        {kExact, "Samsung Galaxy S6 Edge"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS7Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G930"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS7EdgeModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G935"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS7Family(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Samsung Galaxy S7"},
        {kExact, "Samsung Galaxy S7 Edge"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS8Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G950"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS8PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G955"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS8Family(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Samsung Galaxy S8"},
        {kExact, "Samsung Galaxy S8+"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS9Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G960"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS9PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-G965"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS9Family(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Samsung Galaxy S9"},
        {kExact, "Samsung Galaxy S9+"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS20Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-G980"},
        {kPrefix, "SM-G981"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS20PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-G985"},
        {kPrefix, "SM-G986"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS20UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-G988"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS20FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy S20 "},
        {kPrefix, "Samsung Galaxy S20+ "},
        {kPrefix, "Samsung Galaxy S20 Ultra "}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyNote20Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-N980"},
        {kPrefix, "SM-N981"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyNote20UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-N985"},
        {kPrefix, "SM-N986"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyNote20FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Note 20 "},
        {kPrefix, "Samsung Galaxy Note 20 Ultra "}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS21Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-G991"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS21PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-G996"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS21UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-G998"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS21FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy S21 "},
        {kPrefix, "Samsung Galaxy S21+ "},
        {kPrefix, "Samsung Galaxy S21 Ultra "}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS22Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S901"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS22PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S906"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS22UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S908"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS22FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy S22"},
        {kPrefix, "Samsung Galaxy S22+"},
        {kPrefix, "Samsung Galaxy S22 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS23Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S911"},
        {kExact, "Galaxy S23"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS23PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S916"},
        {kExact, "Galaxy S23+"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS23UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S918"},
        {kExact, "Galaxy S23 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS23FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy S23"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS24Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S921"},
        {kExact, "Galaxy S24"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS24PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S926"},
        {kExact, "Galaxy S24+"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS24UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S928"},
        {kExact, "Galaxy S24 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS24FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy S24"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS25Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S931"},
        {kExact, "Galaxy S25"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS25PlusModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S936"},
        {kExact, "Galaxy S25+"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS25UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-S938"},
        {kExact, "Galaxy S25 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyS25FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Galaxy S25"},
        {kPrefix, "Samsung Galaxy S25"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold3Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-F926"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold3Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Fold3 "}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold4Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-F936"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold4Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Fold4"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold5Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-F946"},
        {kExact, "Galaxy Z Fold5"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold5Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Fold5"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold6Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-F956"},
        {kExact, "F956BE"},
        {kExact, "SC-55E"},
        {kExact, "SCG28"},
        {kExact, "Galaxy Z Fold6"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold6Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Fold6"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold7Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SC-56F"},
        {kPrefix, "SCG34"},
        {kPrefix, "SM-F9660"},
        {kPrefix, "SM-F966B"},
        {kPrefix, "SM-F966N"},
        {kPrefix, "SM-F966Q"},
        {kPrefix, "SM-F966U"},
        {kPrefix, "SM-F966U1"},
        {kPrefix, "SM-F966W"},
        {kPrefix, "SM-F966Z"},
        {kPrefix, "SM-W9026"},
        {kPrefix, "Galaxy Z Fold7"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFold7Camera(const dng_string& name)
{
    // The special edition shares the prefix but is a different device.
    return name.StartsWith("Samsung Galaxy Z Fold7") && !name.Contains("Special Edition");
}

bool IsSamsungGalaxyZFoldSpecialEditionModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "SM-F958N"},
        {kExact, "SM-W9025"},
        {kExact, "Galaxy Z Fold Special Edition"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFoldSpecialEditionCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Fold Special Edition"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFlip6Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-F741"},
        {kExact, "SC-54E"},
        {kExact, "SCG29"},
        {kExact, "SM-W7025"},
        {kExact, "SM-F714BE"},
        {kExact, "Galaxy Z Flip6"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFlip6Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Flip6"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFlip7Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SC-55F"},
        {kPrefix, "SCG35"},
        {kPrefix, "SM-F7660"},
        {kPrefix, "SM-F766B"},
        {kPrefix, "SM-F766N"},
        {kPrefix, "SM-F766Q"},
        {kPrefix, "SM-F766U"},
        {kPrefix, "SM-F766Z"},
        {kPrefix, "SM-F766W"},
        {kExact, "Galaxy Z Flip7"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFlip7FEModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SM-F7610"},
        {kPrefix, "SM-F761B"},
        {kPrefix, "SM-F761N"},
        {kPrefix, "SM-F761U"},
        {kPrefix, "SM-F761U1"},
        {kExact, "Galaxy Z Flip7 FE"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyZFlip7Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Samsung Galaxy Z Flip7"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyNote9Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SM-N960"}};
    return MatchesAny(model, kEntries);
}

bool IsSamsungGalaxyNote9(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Samsung Galaxy Note 9"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "J8110"},
        {kContains, "J8170"},
        {kContains, "J9110"},
        {kContains, "J9150"},
        {kContains, "SOV40"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1IIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "XQ-AT51"},
        {kContains, "XQ-AT52"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1IIIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "A101SO"},
        {kContains, "SO-51B"},
        {kContains, "XQ-BC01"},
        {kContains, "XQ-BC72"},
        {kContains, "XQ-BC11"},
        {kContains, "XQ-BC21"},
        {kPrefix, "XQ-BC52"},
        {kPrefix, "XQ-BC62"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "J8210"},
        {kContains, "J8270"},
        {kContains, "J9210"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5IIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "SO-52A"},
        {kContains, "XQ-AS52"},
        {kContains, "XQ-AS62"},
        {kContains, "XQ-AS72"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5IIIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-BQ52"},
        {kPrefix, "XQ-BQ62"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 Front Camera"},
        {kExact, "Sony Xperia 1 Telephoto Camera"},
        {kExact, "Sony Xperia 1 Wide-angle Camera"},
        {kExact, "Sony Xperia 1 Ultra wide-angle Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1IICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 II Front Camera"},
        {kExact, "Sony Xperia 1 II Telephoto Camera"},
        {kExact, "Sony Xperia 1 II Wide-angle Camera"},
        {kExact, "Sony Xperia 1 II Ultra wide-angle Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1IIICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 III Front Camera"},
        {kExact, "Sony Xperia 1 III Telephoto Camera"},
        {kExact, "Sony Xperia 1 III Wide-angle Camera"},
        {kExact, "Sony Xperia 1 III Super Telephoto Camera"},
        {kExact, "Sony Xperia 1 III Ultra wide-angle Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1IVModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-CT44"},
        {kPrefix, "XQ-CT54"},
        {kPrefix, "XQ-CT62"},
        {kPrefix, "XQ-CT72"},
        {kPrefix, "SO-51C"},
        {kPrefix, "SOG06"},
        {kPrefix, "A204SO"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1IVCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 IV Wide Camera"},
        {kExact, "Sony Xperia 1 IV Telephoto Camera"},
        {kExact, "Sony Xperia 1 IV Ultrawide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1VModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-DQ72"},
        {kPrefix, "SO-51D"},
        {kPrefix, "SOG10"},
        {kPrefix, "A301SO"},
        {kPrefix, "XQ-DQ44"},
        {kPrefix, "XQ-DQ54"},
        {kPrefix, "XQ-DQ62"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1VCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 V Front Camera"},
        {kExact, "Sony Xperia 1 V Wide Camera"},
        {kExact, "Sony Xperia 1 V Telephoto Camera"},
        {kExact, "Sony Xperia 1 V Ultrawide Camera"},
        {kExact, "Sony Xperia 1 V Zoom Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1VIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "SO-51E"},
        {kPrefix, "SOG13"},
        {kPrefix, "A401SO"},
        {kPrefix, "XQ-EC44"},
        {kPrefix, "XQ-EC54"},
        {kPrefix, "XQ-EC72"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1VICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 VI Front Camera"},
        {kExact, "Sony Xperia 1 VI Wide Camera"},
        {kExact, "Sony Xperia 1 VI Telephoto Camera"},
        {kExact, "Sony Xperia 1 VI Ultrawide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1VIICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 1 VII Front Camera"},
        {kExact, "Sony Xperia 1 VII Wide Camera"},
        {kExact, "Sony Xperia 1 VII Zoom Camera"},
        {kExact, "Sony Xperia 1 VII Ultrawide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia1VIIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-FS54"},
        {kPrefix, "SO-51F"},
        {kPrefix, "SOG15"},
        {kPrefix, "A5O1SO"},
        {kPrefix, "XQ-FS44"},
        {kPrefix, "XQ-FS72"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 5 Front Camera"},
        {kExact, "Sony Xperia 5 Telephoto Camera"},
        {kExact, "Sony Xperia 5 Wide-angle Camera"},
        {kExact, "Sony Xperia 5 Ultra wide-angle Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5IICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 5 II Front Camera"},
        {kExact, "Sony Xperia 5 II Telephoto Camera"},
        {kExact, "Sony Xperia 5 II Wide-angle Camera"},
        {kExact, "Sony Xperia 5 II Ultra wide-angle Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5IIICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 5 III Front Camera"},
        {kExact, "Sony Xperia 5 III Telephoto Camera"},
        {kExact, "Sony Xperia 5 III Wide-angle Camera"},
        {kExact, "Sony Xperia 5 III Super Telephoto Camera"},
        {kExact, "Sony Xperia 5 III Ultra wide-angle Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5IVModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-CQ44"},
        {kPrefix, "XQ-CQ54"},
        {kPrefix, "XQ-CQ62"},
        {kPrefix, "XQ-CQ72"},
        {kPrefix, "A204SO"},
        {kPrefix, "SOG09"},
        {kPrefix, "SO-54C"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5IVCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 5 IV Telephoto Camera"},
        {kExact, "Sony Xperia 5 IV Ultrawide Camera"},
        {kExact, "Sony Xperia 5 IV Wide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5VModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-DE54"},
        {kPrefix, "XQ-DE04"},
        {kPrefix, "XQ-DE14"},
        {kPrefix, "XQ-DE44"},
        {kPrefix, "SOG12"},
        {kPrefix, "SO-53D"},
        {kPrefix, "XQ-DE72"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperia5VCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia 5 V Ultrawide Camera"},
        {kExact, "Sony Xperia 5 V Wide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperiaProIModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "XQ-BE42"},
        {kPrefix, "XQ-BE52"},
        {kPrefix, "XQ-BE62"},
        {kPrefix, "XQ-BE72"},
        {kPrefix, "XQBE42"},
        {kPrefix, "XQBE52"},
        {kPrefix, "XQBE62"},
        {kPrefix, "XQBE72"}};
    return MatchesAny(model, kEntries);
}

bool IsSonyXperiaProICamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Sony Xperia PRO-I Front Camera"},
        {kExact, "Sony Xperia PRO-I Telephoto Camera"},
        {kExact, "Sony Xperia PRO-I Wide Camera"},
        {kExact, "Sony Xperia PRO-I Ultrawide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGG7ThinQModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LM-G710"}};
    return MatchesAny(model, kEntries);
}

bool IsLGG7ThinQCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG G7 ThinQ Rear Main Camera"},
        {kExact, "LG G7 ThinQ Rear Wide Camera"},
        {kExact, "LG G7 ThinQ Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGG8ThinQModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LM-G820"}};
    return MatchesAny(model, kEntries);
}

bool IsLGG8ThinQCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG G8 ThinQ Rear Main Camera"},
        {kExact, "LG G8 ThinQ Rear Wide Camera"},
        {kExact, "LG G8 ThinQ Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGV40ThinQModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LM-V405"}};
    return MatchesAny(model, kEntries);
}

bool IsLGV40ThinQCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG V40 ThinQ Rear Main Camera"},
        {kExact, "LG V40 ThinQ Rear Wide Camera"},
        {kExact, "LG V40 ThinQ Front Standard Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGV50SThinQModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LM-V510N"}};
    return MatchesAny(model, kEntries);
}

bool IsLGV50SThinQCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG V50S ThinQ Rear Main Camera"},
        {kExact, "LG V50S ThinQ Rear Wide Camera"},
        {kExact, "LG V50S ThinQ Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGV60ThinQModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LM-V600"},
        {kContains, "LM-V600VML"},
        {kContains, "LMV600VML"}};
    return MatchesAny(model, kEntries);
}

bool IsLGV60ThinQCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG V60 ThinQ Rear Main Camera"},
        {kExact, "LG V60 ThinQ Rear Wide Camera"},
        {kExact, "LG V60 ThinQ Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGVelvetModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LM-G900N"},
        {kContains, "LM-G900EM"},
        {kContains, "LM-G900V"},
        {kContains, "LMG910EMW"},
        {kContains, "LM-G910EMW"}};
    return MatchesAny(model, kEntries);
}

bool IsLGVelvetCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG Velvet Rear Main Camera"},
        {kExact, "LG Velvet Rear Wide Camera"},
        {kExact, "LG Velvet Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLGWingModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "LMF100N"},
        {kContains, "LM-F100N"}};
    return MatchesAny(model, kEntries);
}

bool IsLGWingCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LG Wing Rear Main Camera"},
        {kExact, "LG Wing Rear Ultra Wide Camera"},
        {kExact, "LG Wing Rear Gimbal Camera"},
        {kExact, "LG Wing Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsMotoGPower2021Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "moto g power (2021)"}};
    return MatchesAny(model, kEntries);
}

bool IsMotoGPower2021Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Moto G Power (2021) Rear Wide Camera"},
        {kExact, "Moto G Power (2021) Rear Macro Camera"},
        {kExact, "Moto G Power (2021) Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsNokia9PureViewModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "Nokia 9"},
        {kContains, "Olympic"}};
    return MatchesAny(model, kEntries);
}

bool IsNokia9PureViewCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "HMD Global Nokia 9 PureView Rear Camera"},
        {kExact, "HMD Global Nokia 9 PureView Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMi11LiteModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "M2101K9AG"},
        {kContains, "M2101K9AI"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMi11LiteCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Xiaomi Mi 11 Lite Rear Wide Camera"},
        {kExact, "Xiaomi Mi 11 Lite Rear Ultrawide Camera"},
        {kExact, "Xiaomi Mi 11 Lite Rear Macro Camera"},
        {kExact, "Xiaomi Mi 11 Lite Front Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi12SProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "2206122SC"},
        {kExact, "2206122SC-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi12SModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "2206123SC"},
        {kExact, "2206123SC-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi12SUltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "2203121C"},
        {kExact, "2203121C-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi12SFamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "Xiaomi 12S"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi13Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "2211133C"},
        {kExact, "2211133G"},
        {kExact, "2211133C-Xiaomi-Xiaomi"},
        {kExact, "2211133G-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi13ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "2210132C"},
        {kExact, "2210132G"},
        {kExact, "2210132C-Xiaomi-Xiaomi"},
        {kExact, "2210132G-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi13UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "2304FPN6DC"},
        {kExact, "2304FPN6DG"},
        {kExact, "2304FPN6DC-Xiaomi-Xiaomi"},
        {kExact, "2304FPN6DG-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi13TModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "2306EPN60G"},
        {kPrefix, "2308EPN60R"},
        {kPrefix, "XIG04"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi13TProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "23078PND5G"},
        {kPrefix, "23088PND5R"},
        {kPrefix, "A301XM"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi13FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kContains, "Xiaomi 13"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "23127PN"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "23116PN"},
        {kPrefix, "2311BPN23C"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "24031PN0DC"},
        {kExact, "24031PN0DC-Xiaomi-Xiaomi"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi 14"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi15Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "24129PN74"},
        {kExact, "dada"},
        {kExact, "Xiaomi 15"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi15ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "2410DPN6"},
        {kExact, "haotian"},
        {kExact, "Xiaomi 15 Pro"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi15UltraModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "25010PN30C"},
        {kPrefix, "25019PNF3C"},
        {kPrefix, "25010PN30I"},
        {kPrefix, "25010PN30G"},
        {kPrefix, "Xiaomi 15 Ultra"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi15FamilyCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi 15"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMixFold3Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "2308CPXD0C"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMixFold3Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi MIX Fold 3"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMixFold4Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "24072PX77C"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMixFold4Camera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi MIX Fold 4 "}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMixFlipModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "2405CPX3DC"},
        {kPrefix, "2405CPX3DG"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiMixFlipCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi MIX Flip "}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiCivi4ProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "24053PY09C"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomiCivi4ProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi Civi 4 Pro"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14TModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "2406APNFAG"},
        {kPrefix, "k2406APNFAR"},
        {kPrefix, "XIG07"},
        {kExact, "Xiaomi 14T"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14TCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Xiaomi 14T Front Camera"},
        {kExact, "Xiaomi 14T Telephoto Camera"},
        {kExact, "Xiaomi 14T Ultrawide Camera"},
        {kExact, "Xiaomi 14T Wide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14TProModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "2407FPN8EG"},
        {kPrefix, "2407FPN8ER"},
        {kPrefix, "A402XM"},
        {kExact, "Xiaomi 14T Pro"}};
    return MatchesAny(model, kEntries);
}

bool IsXiaomi14TProCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kPrefix, "Xiaomi 14T Pro"}};
    return MatchesAny(model, kEntries);
}

bool IsLeitzPhone3Model(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "SH-51D"},
        {kExact, "SH-51D-SHARP-DOCOMO"},
        {kExact, "LP-03"},
        {kExact, "LP-03-SHARP-SG"}};
    return MatchesAny(model, kEntries);
}

bool IsLeitzPhone3WideCamera(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "LEICA Leitz Phone 3 Wide Camera"}};
    return MatchesAny(model, kEntries);
}

bool IsLeicaShiftAssistantModel(const dng_string& model)
{
    static constexpr vx_model_entry kEntries[] = {
        {kExact, "Leica M10-P"},
        {kExact, "Leica M10-R"},
        {kExact, "LEICA M11"},
        {kExact, "LEICA M11-P"},
        {kExact, "LEICA M10 MONOCHROM"},
        {kExact, "LEICA SL2"},
        {kExact, "LEICA SL2-S"},
        {kExact, "LEICA M11 MONOCHROM"},
        {kExact, "LEICA Q3"},
        {kExact, "LEICA SL3"},
        {kExact, "LEICA SL3-S"},
        {kExact, "LEICA Q3 43"},
        {kExact, "LEICA M11-D"},
        {kContains, "Leitz Phone 3 "}};
    return MatchesAny(model, kEntries);
}
