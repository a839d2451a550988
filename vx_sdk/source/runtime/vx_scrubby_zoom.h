// Arithmetic and state of one scrubby-zoom gesture: horizontal drags change
// the zoom continuously while the pressed image point stays put; with the
// pan flag the same drag pans. The view is reached only through the
// virtual operations a subclass implements.

#pragma once

#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

/// The gesture's input, copied by vx_scrubby_zoom_tracker::Initialize.
struct vx_scrubby_zoom_params
{
    real64 fZoom = 1.0;
    real64 fMinZoom = 0.0625;  ///< at least 0.001
    real64 fMaxZoom = 16.0;    ///< at most 64, above fMinZoom
    /// Fraction of the view width over which a drag spans the whole zoom
    /// range, 0.25 to 2.
    real64 fViewAdjustFrac = 0.5;
    dng_rect_real64 fViewAreaLogicalPixels;  ///< visible area, not empty
    dng_point_real64 fAnchor;                ///< press position
    bool fCenterOption = false;              ///< only false is supported
};

/// One gesture's tracker. Main thread only, no locking; one per gesture.
class vx_scrubby_zoom_tracker
{
public:
    vx_scrubby_zoom_tracker() = default;
    virtual ~vx_scrubby_zoom_tracker() = default;

    vx_scrubby_zoom_tracker(const vx_scrubby_zoom_tracker&) = delete;
    vx_scrubby_zoom_tracker& operator=(const vx_scrubby_zoom_tracker&) = delete;

    /// Copies and validates the params and records the anchor's place in the
    /// content. Throws 100000 "Bad min zoom", "Bad max zoom", "Bad min vs
    /// max zoom", "Bad fViewAdjustFrac" or "Bad fViewAreaLogicalPixels"
    /// (tested in that order); the params stay copied on failure.
    void Initialize(const vx_scrubby_zoom_params& params);

    /// Feeds one pointer event; returns true when the view was zoomed or
    /// scrolled. Throws 100000 "TrackChange called without Initialize".
    bool TrackChange(const dng_point_real64& pointer, bool pan);

    bool fInitialized = false;
    vx_scrubby_zoom_params fParams;
    bool fDragStarted = false;
    real64 fLogZoom = 0.0;
    real64 fLogMinZoom = 0.0;
    real64 fLogMaxZoom = 0.0;
    real64 fLogZoomPerPixel = 1.0;
    dng_point_real64 fAnchorFraction;
    dng_point_real64 fAnchorOffset;
    bool fPanning = false;
    dng_point_real64 fPanStartPointer;
    dng_point_real64 fPanStartScroll;
    dng_point_real64 fLastPointer;
    bool fZoomed = false;

protected:
    virtual void ShowPanCursor() = 0;
    virtual void ShowZoomCursor() = 0;
    /// The zoomed content (the whole image at the current zoom) in view
    /// coordinates.
    virtual dng_rect_real64 GetContentRect() = 0;
    virtual dng_point_real64 GetScrollPosition() = 0;
    virtual void SetScrollPosition(const dng_point_real64& position) = 0;
    virtual dng_point_real64 ConstrainScrollPosition(const dng_point_real64& position) = 0;
    virtual void SetZoom(real64 zoom) = 0;
    virtual void ZoomWillChange() = 0;

private:
    dng_point_real64 ContentSize(const dng_rect_real64& content) const;
};
