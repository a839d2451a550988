// The white-balance block of the settings: modes, temperature and tint views
// and the white-balance keys.

#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_response_curves.h"
#include "vx_sdk/source/runtime/vx_utils.h"
#include "vx_sdk/source/runtime/vx_white_balance.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"

void SetWhiteBalanceMode(vx_white_balance& wb, int32 mode, const dng_xy_point& xy)
{
    if (mode == kWB_NotGiven)
    {
        wb = vx_white_balance();
        wb.fMode = kWB_NotGiven;
        return;
    }
    if (wb.fMode == kWB_Custom && wb.fXY.IsValid())
        wb.fLastCustomXY = wb.fXY;
    wb.fMode = mode;
    wb.fXY = xy;
    wb.fProfileDigest.Clear();
    if (mode == kWB_Custom && !xy.IsValid())
        wb.fXY = wb.fLastCustomXY;
}

bool WhiteBalanceModesEqual(const vx_white_balance& a, const vx_white_balance& b)
{
    return a.fMode == b.fMode && (a.fMode != kWB_Custom || a.fXY == b.fXY);
}

void AssignWhiteBalanceMode(vx_white_balance& dst, const vx_white_balance& src)
{
    if (WhiteBalanceModesEqual(dst, src))
        return;
    dst.fMode = src.fMode;
    dst.fXY = src.fMode == kWB_Custom ? src.fXY : dng_xy_point();
    dst.fProfileDigest.Clear();
}

void UpdateWhiteXY(vx_white_balance& wb, const vx_negative*)
{
    if (wb.fMode == kWB_NotGiven)
        return;
    ThrowNotYetImplemented("UpdateWhiteXY: negative whites and automatic white balance");
}

// Custom with `xy`, remembering a valid custom xy first; an invalid new xy
// falls back to the remembered one.
static void BecomeCustom(vx_white_balance& wb, const dng_xy_point& xy)
{
    if (wb.fMode == kWB_Custom && wb.fXY.IsValid())
        wb.fLastCustomXY = wb.fXY;
    wb.fMode = kWB_Custom;
    wb.fXY = xy.IsValid() ? xy : wb.fLastCustomXY;
    wb.fProfileDigest.Clear();
}

void TransferWhiteBalance(vx_white_balance& dst, const vx_white_balance& src, bool, int32, int32,
                          const vx_negative* target)
{
    if (target)
        ThrowNotYetImplemented("TransferWhiteBalance: target negative");
    if (dst.fMode == src.fMode && (src.fMode != kWB_Custom || dst.fXY == src.fXY))
        return;
    if (src.fMode != kWB_Custom)
        SetWhiteBalanceMode(dst, src.fMode, dng_xy_point());
    else
        BecomeCustom(dst, src.fXY);
}

void SetWhiteBalanceFromTempTint(vx_white_balance& wb, real64 temperature, real64 tint,
                                 bool incremental, const vx_negative* negative, int32 mode)
{
    if (negative)
        ThrowNotYetImplemented("SetWhiteBalanceFromTempTint: negative as-shot white");
    const dng_xy_point xy = TemperatureTintToXY(temperature, tint, incremental, D50_xy_coord());
    SetWhiteBalanceMode(wb, mode, xy);
}

void GetWhiteBalanceTempTint(const vx_white_balance& wb, const char*& name, int32& temperature,
                             int32& tint, bool incremental, const vx_negative* negative)
{
    name = WhiteBalanceModeName(wb.fMode);
    if (wb.fMode == kWB_AsShot && incremental)
    {
        temperature = 0;
        tint = 0;
    }
    else
    {
        temperature = kAdjustUnset;
        tint = kAdjustUnset;
    }
    if (!name || !wb.fXY.IsValid())
        return;
    if (negative)
        ThrowNotYetImplemented("GetWhiteBalanceTempTint: negative as-shot white");
    XYToTemperatureTint(wb.fXY, temperature, tint, incremental, D50_xy_coord());
    if (incremental && wb.fMode != kWB_AsShot && wb.fMode != kWB_Auto && wb.fMode != kWB_Custom)
        name = WhiteBalanceModeName(kWB_Custom);
}

bool GetIncrementalTempTint(const vx_white_balance& wb, int32& temperature, int32& tint)
{
    if (wb.fMode == kWB_AsShot)
    {
        temperature = 0;
        tint = 0;
        return true;
    }
    temperature = kAdjustUnset;
    tint = kAdjustUnset;
    if (!WhiteBalanceModeName(wb.fMode) || !wb.fXY.IsValid())
        return false;
    XYToTemperatureTint(wb.fXY, temperature, tint, true, D50_xy_coord());
    return temperature != kAdjustUnset && tint != kAdjustUnset;
}

void SetIncrementalTempTint(vx_white_balance& wb, int32 temperature, int32 tint)
{
    BecomeCustom(wb, TemperatureTintToXY(temperature, tint, true, D50_xy_coord()));
}

void BlendWhiteBalance(vx_white_balance& wb, const vx_white_balance& other,
                       const vx_negative* negative, real64 amount)
{
    int32 ot = 0, on = 0;
    if (!GetIncrementalTempTint(other, ot, on))
        return;
    if (negative)
        ThrowNotYetImplemented("BlendWhiteBalance: negative as-shot white");
    int32 bt = 0, bn = 0;
    if (!GetIncrementalTempTint(wb, bt, bn))
        return;
    const vx_setting_range r{-100.0, 0.0, 100.0};
    const real64 t = ShiftSettingByControl(r, r, bt, ot, amount);
    const real64 n = ShiftSettingByControl(r, r, bn, on, amount);
    SetIncrementalTempTint(wb, Round_int32(t), Round_int32(n));
}

void ReadWhiteBalanceKeys(vx_white_balance& wb, const vx_params_reader& reader)
{
    int32 temperature = kAdjustUnset;
    int32 tint = kAdjustUnset;
    int32 incTemperature = 0;
    int32 incTint = 0;
    const dng_xy_point d50 = D50_xy_coord();

    const bool hasT = reader.Get_int32("Temperature", temperature);
    const bool hasN = reader.Get_int32("Tint", tint);
    const bool hasIT = reader.Get_int32("IncrementalTemperature", incTemperature);
    const bool hasIN = reader.Get_int32("IncrementalTint", incTint);
    if (!hasT)
        temperature = kAdjustUnset;
    if (!hasN)
        tint = kAdjustUnset;

    if (hasT && hasN)
        BecomeCustom(wb, TemperatureTintToXY(temperature, tint, false, d50));
    else if (hasIT && hasIN)
        BecomeCustom(wb, TemperatureTintToXY(incTemperature, incTint, true, d50));
    else if (hasT && hasIN)
    {
        tint = Round_int32(LocalAmountToTint(incTint));
        BecomeCustom(wb, TemperatureTintToXY(temperature, tint, false, d50));
    }
    else if (hasIT && hasN)
    {
        temperature = Round_int32(LocalAmountToTemperature(incTemperature));
        BecomeCustom(wb, TemperatureTintToXY(temperature, tint, false, d50));
    }

    // Incremental keys alone leave the absolute pair unset, so a named mode
    // then replaces their xy.
    const bool haveValues = temperature != kAdjustUnset && tint != kAdjustUnset;
    dng_string name;
    if (reader.GetString("WhiteBalance", name))
    {
        const int32 mode = WhiteBalanceModeFromName(name.Get());
        if (mode != kWB_NotGiven)
        {
            if (!haveValues)
                SetWhiteBalanceMode(wb, mode, dng_xy_point());
            else
                wb.fMode = mode;
        }
    }
}

void WriteWhiteBalanceKeys(const vx_white_balance& wb, vx_params_writer& writer, bool incremental,
                           uint32 writeMode)
{
    const char* name = nullptr;
    int32 temperature = kAdjustUnset;
    int32 tint = kAdjustUnset;
    GetWhiteBalanceTempTint(wb, name, temperature, tint, incremental, nullptr);
    if (!name)
        return;
    const bool both = temperature != kAdjustUnset && tint != kAdjustUnset;
    if (writeMode != 2)
    {
        writer.Set_cstring("WhiteBalance", name);
        if (wb.fMode == kWB_Auto && both)
            writer.Set_uint32("AutoWhiteVersion", 134348800);
    }
    if (!both)
    {
        writer.Remove("Temperature");
        writer.Remove("Tint");
        writer.Remove("IncrementalTemperature");
        writer.Remove("IncrementalTint");
        return;
    }
    if (incremental)
    {
        writer.Set_int32("IncrementalTemperature", temperature, true);
        writer.Set_int32("IncrementalTint", tint, true);
        writer.Remove("Temperature");
        writer.Remove("Tint");
    }
    else
    {
        writer.Set_uint32("Temperature", (uint32)temperature);
        writer.Set_int32("Tint", tint, true);
        writer.Remove("IncrementalTemperature");
        writer.Remove("IncrementalTint");
    }
}

void SetTempTintForNegative(vx_white_balance&, const vx_negative*, real64 temperature, real64 tint)
{
    Round_int32(temperature);
    Round_int32(tint);
    ThrowNotYetImplemented("SetTempTintForNegative: negative as-shot white");
}

void ConvertToIncrementalCustom(vx_white_balance&, const vx_negative*)
{
    ThrowNotYetImplemented("ConvertToIncrementalCustom: negative as-shot white");
}
