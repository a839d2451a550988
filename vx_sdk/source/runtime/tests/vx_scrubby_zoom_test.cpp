#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_scrubby_zoom.h"

namespace {

// A view of a 2000 x 3000 image whose content rectangle follows the zoom;
// scroll positions are clamped to be non-negative.
class fake_view : public vx_scrubby_zoom_tracker
{
public:
    real64 fViewZoom = 1.0;
    dng_point_real64 fScroll{10, 20};
    std::vector<std::string> fCalls;

protected:
    void ShowPanCursor() override { fCalls.push_back("pan cursor"); }
    void ShowZoomCursor() override { fCalls.push_back("zoom cursor"); }
    dng_rect_real64 GetContentRect() override
    {
        return dng_rect_real64(0, 0, 2000 * fViewZoom, 3000 * fViewZoom);
    }
    dng_point_real64 GetScrollPosition() override { return fScroll; }
    void SetScrollPosition(const dng_point_real64& p) override
    {
        fScroll = p;
        fCalls.push_back("scroll");
    }
    dng_point_real64 ConstrainScrollPosition(const dng_point_real64& p) override
    {
        return dng_point_real64(std::max(p.v, 0.0), std::max(p.h, 0.0));
    }
    void SetZoom(real64 zoom) override
    {
        fViewZoom = zoom;
        fCalls.push_back("zoom");
    }
    void ZoomWillChange() override { fCalls.push_back("will change"); }
};

vx_scrubby_zoom_params DefaultParams()
{
    vx_scrubby_zoom_params params;
    params.fViewAreaLogicalPixels = dng_rect_real64(0, 0, 800, 1000);
    params.fAnchor = dng_point_real64(300, 400);
    return params;
}

std::string InitializeError(vx_scrubby_zoom_params params)
{
    fake_view view;
    try
    {
        view.Initialize(params);
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_FALSE(view.fInitialized);
        return e.what();
    }
    EXPECT_TRUE(view.fInitialized);
    return "";
}

} // namespace

TEST(ScrubbyZoom, ParamValidation)
{
    struct param_case
    {
        real64 minZoom, maxZoom, frac;
        dng_rect_real64 area;
        const char* error;
    };
    const dng_rect_real64 good(0, 0, 800, 1000);
    const param_case cases[] = {
        {0.001, 64, 0.25, good, ""},
        {0.0625, 16, 2, good, ""},
        {0.0009, 16, 0.5, good, "Bad min zoom"},
        {0.0009, 65, 0.5, good, "Bad min zoom"},
        {0.0625, 64.5, 0.5, good, "Bad max zoom"},
        {2, 2, 0.5, good, "Bad min vs max zoom"},
        {0.0625, 16, 0.2, good, "Bad fViewAdjustFrac"},
        {0.0625, 16, 2.01, good, "Bad fViewAdjustFrac"},
        {0.0625, 16, 0.5, dng_rect_real64(0, 0, 0, 1000), "Bad fViewAreaLogicalPixels"},
        {0.0625, 16, 0.5, dng_rect_real64(0, 5, 800, 5), "Bad fViewAreaLogicalPixels"},
    };
    for (const param_case& c : cases)
    {
        vx_scrubby_zoom_params params = DefaultParams();
        params.fMinZoom = c.minZoom;
        params.fMaxZoom = c.maxZoom;
        params.fViewAdjustFrac = c.frac;
        params.fViewAreaLogicalPixels = c.area;
        const std::string error = InitializeError(params);
        if (*c.error == 0)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error << " vs " << c.error;
    }

    fake_view view;
    try
    {
        view.TrackChange(dng_point_real64(0, 0), false);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("TrackChange called without Initialize"),
                  std::string::npos);
    }
}

TEST(ScrubbyZoom, InitializeDerivesAnchor)
{
    fake_view view;
    view.Initialize(DefaultParams());
    EXPECT_DOUBLE_EQ(view.fLogZoomPerPixel, 8.0 / 500.0);
    EXPECT_DOUBLE_EQ(view.fAnchorFraction.v, 300.0 / 2000.0);
    EXPECT_DOUBLE_EQ(view.fAnchorFraction.h, 400.0 / 3000.0);
    EXPECT_DOUBLE_EQ(view.fAnchorOffset.v, 400.0 - 300.0);
    EXPECT_DOUBLE_EQ(view.fAnchorOffset.h, 500.0 - 400.0);

    // An anchor beyond the content is clamped to its last pixel.
    vx_scrubby_zoom_params params = DefaultParams();
    params.fAnchor = dng_point_real64(5000, -10);
    fake_view clamped;
    clamped.Initialize(params);
    EXPECT_DOUBLE_EQ(clamped.fAnchorFraction.v, 1999.0 / 2000.0);
    EXPECT_DOUBLE_EQ(clamped.fAnchorFraction.h, 0.0);
}

TEST(ScrubbyZoom, DragZoomsAroundAnchor)
{
    fake_view view;
    view.Initialize(DefaultParams());

    // Within one pixel of the press nothing happens, nor for vertical moves.
    EXPECT_FALSE(view.TrackChange(dng_point_real64(300, 401), false));
    EXPECT_FALSE(view.TrackChange(dng_point_real64(350, 400), false));
    EXPECT_FALSE(view.fDragStarted);
    EXPECT_TRUE(view.fCalls.empty());

    // 62.5 pixels right of the press doubles the zoom.
    EXPECT_TRUE(view.TrackChange(dng_point_real64(300, 462.5), false));
    EXPECT_TRUE(view.fDragStarted);
    EXPECT_TRUE(view.fZoomed);
    EXPECT_NEAR(view.fViewZoom, 2.0, 1e-12);
    const std::vector<std::string> expected = {"zoom cursor", "will change", "zoom", "scroll"};
    EXPECT_EQ(view.fCalls, expected);
    // The pressed image point stays under the press position.
    EXPECT_NEAR(view.fScroll.v, 0.15 * 4000 + 100, 1e-9);
    EXPECT_NEAR(view.fScroll.h, (400.0 / 3000.0) * 6000 + 100, 1e-9);

    // Once started, moves back near the press still count.
    EXPECT_TRUE(view.TrackChange(dng_point_real64(300, 400.5), false));
    EXPECT_NEAR(view.fViewZoom, std::exp2(0.5 * 0.016), 1e-12);
    // A purely vertical move does nothing.
    EXPECT_FALSE(view.TrackChange(dng_point_real64(100, 400.5), false));

    // Far past the limits the zoom stops at them and turns back at once.
    EXPECT_TRUE(view.TrackChange(dng_point_real64(300, 5000), false));
    EXPECT_DOUBLE_EQ(view.fViewZoom, 16.0);
    EXPECT_TRUE(view.TrackChange(dng_point_real64(300, 4990), false));
    EXPECT_NEAR(view.fViewZoom, std::exp2(4 - 10 * 0.016), 1e-12);
    EXPECT_TRUE(view.TrackChange(dng_point_real64(300, -5000), false));
    EXPECT_DOUBLE_EQ(view.fViewZoom, 0.0625);
}

TEST(ScrubbyZoom, PanThenZoomUsesInitialAnchor)
{
    fake_view view;
    view.Initialize(DefaultParams());

    EXPECT_TRUE(view.TrackChange(dng_point_real64(310, 420), true));
    EXPECT_EQ(view.fCalls.front(), "pan cursor");
    EXPECT_DOUBLE_EQ(view.fScroll.v, 10);
    EXPECT_DOUBLE_EQ(view.fScroll.h, 20);
    EXPECT_TRUE(view.TrackChange(dng_point_real64(315, 450), true));
    EXPECT_DOUBLE_EQ(view.fScroll.v, 5);
    EXPECT_DOUBLE_EQ(view.fScroll.h, 0);  // constrained by the view

    // Back to zooming: the step counts from the last pointer and scrolls to
    // the anchor as Initialize computed it.
    EXPECT_TRUE(view.TrackChange(dng_point_real64(315, 512.5), false));
    EXPECT_NEAR(view.fViewZoom, 2.0, 1e-12);
    EXPECT_NEAR(view.fScroll.v, 0.15 * 4000 + 100, 1e-9);
}
