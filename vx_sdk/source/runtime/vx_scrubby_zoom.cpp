#include "vx_sdk/source/runtime/vx_scrubby_zoom.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_exceptions.h"

namespace {

real64 Log2(real64 x)
{
    return std::log(x) / std::log(2.0);
}

} // namespace

dng_point_real64 vx_scrubby_zoom_tracker::ContentSize(const dng_rect_real64& content) const
{
    return dng_point_real64(std::max(content.b - content.t, 0.0),
                            std::max(content.r - content.l, 0.0));
}

void vx_scrubby_zoom_tracker::Initialize(const vx_scrubby_zoom_params& params)
{
    fParams = params;
    const dng_rect_real64& area = fParams.fViewAreaLogicalPixels;

    // Negated comparisons so that NaN limits are refused too.
    if (!(fParams.fMinZoom >= 0.001))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad min zoom");
    if (!(fParams.fMaxZoom <= 64.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad max zoom");
    if (!(fParams.fMaxZoom > fParams.fMinZoom))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad min vs max zoom");
    if (!(fParams.fViewAdjustFrac >= 0.25 && fParams.fViewAdjustFrac <= 2.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad fViewAdjustFrac");
    if (!(area.t < area.b && area.l < area.r))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad fViewAreaLogicalPixels");

    fLogZoom = Log2(fParams.fZoom);
    fLogMinZoom = Log2(fParams.fMinZoom);
    fLogMaxZoom = Log2(fParams.fMaxZoom);
    fLogZoomPerPixel = (fLogMaxZoom - fLogMinZoom) / ((area.r - area.l) * fParams.fViewAdjustFrac);

    const dng_rect_real64 content = GetContentRect();
    const dng_point_real64 size = ContentSize(content);
    const dng_point_real64 clamped(
        std::max(content.t, std::min(fParams.fAnchor.v, content.b - 1.0)),
        std::max(content.l, std::min(fParams.fAnchor.h, content.r - 1.0)));
    // An empty content leaves the fraction at 0 rather than dividing by 0.
    fAnchorFraction = dng_point_real64(size.v > 0.0 ? (clamped.v - content.t) / size.v : 0.0,
                                       size.h > 0.0 ? (clamped.h - content.l) / size.h : 0.0);

    const dng_point_real64 centre((area.t + area.b) / 2.0, (area.l + area.r) / 2.0);
    fAnchorOffset = dng_point_real64(centre.v - clamped.v, centre.h - clamped.h);

    fLastPointer = fParams.fAnchor;
    fInitialized = true;
}

bool vx_scrubby_zoom_tracker::TrackChange(const dng_point_real64& pointer, bool pan)
{
    if (!fInitialized)
        Throw_dng_error(dng_error_unknown, nullptr, "TrackChange called without Initialize");

    const real64 h0 = fLastPointer.h;
    fLastPointer = pointer;

    if (pan != fPanning)
    {
        fPanning = pan;
        if (pan)
        {
            ShowPanCursor();
            fPanStartPointer = pointer;
            fPanStartScroll = GetScrollPosition();
        }
    }

    if (fPanning)
    {
        dng_point_real64 target(fPanStartScroll.v - (pointer.v - fPanStartPointer.v),
                                fPanStartScroll.h - (pointer.h - fPanStartPointer.h));
        target = ConstrainScrollPosition(target);
        SetScrollPosition(target);
        return true;
    }

    if (std::fabs(pointer.h - fParams.fAnchor.h) > 1.0)
        fDragStarted = true;
    else if (!fDragStarted)
        return false;

    const real64 dh = pointer.h - h0;
    if (!(std::fabs(dh) > 0.0))
        return false;

    fZoomed = true;
    ShowZoomCursor();
    ZoomWillChange();

    real64 newLog = fLogZoom + dh * fLogZoomPerPixel;
    newLog = std::min(newLog, fLogMaxZoom);
    newLog = std::max(newLog, fLogMinZoom);

    SetZoom(std::exp2(newLog));

    const dng_point_real64 size = ContentSize(GetContentRect());
    const dng_point_real64 target(fAnchorFraction.v * size.v + fAnchorOffset.v,
                                  fAnchorFraction.h * size.h + fAnchorOffset.h);
    SetScrollPosition(target);
    fLogZoom = newLog;
    return true;
}
