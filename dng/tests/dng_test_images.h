// Test images shared by the image, simple-image and area-task tests.

#pragma once

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_image.h"

namespace dng_test
{

/// An image stored as a plain interleaved array whose tile pattern is a grid
/// of small cells anchored before its bounds. Lending an area that crosses a
/// cell, or lies outside the bounds, is a test failure; borrowed tiles are
/// counted so a test can check that all came back.
class tiled_image : public dng_image
{
  public:
    tiled_image(const dng_rect& bounds, uint32 planes, uint32 pixelType, const dng_rect& cell)
        : dng_image(bounds, planes, pixelType), fCell(cell),
          fMemory((size_t)bounds.W() * bounds.H() * planes * TagTypeSizeOf(pixelType) / 2 + 8),
          fLayout(bounds, 0, planes, pixelType, pc_interleaved, fMemory.data())
    {
    }

    dng_rect RepeatingTile() const override { return fCell; }

    int32 Outstanding() const { return fOutstanding.load(); }

    /// The whole image as one description, for setting up and checking.
    dng_pixel_buffer& Layout() { return fLayout; }

  protected:
    void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override
    {
        const int32 h = fCell.H();
        const int32 w = fCell.W();
        const bool oneCell = (area.t - fCell.t) / h == (area.b - 1 - fCell.t) / h &&
                             (area.l - fCell.l) / w == (area.r - 1 - fCell.l) / w;
        const bool inside = (area & fBounds) == area && area.NotEmpty();
        if (!oneCell || !inside)
        {
            ADD_FAILURE() << "bad tile request " << area.t << "," << area.l << "," << area.b << ","
                          << area.r;
            Throw_dng_error(dng_error_unknown, nullptr, "bad tile");
        }
        static_cast<dng_pixel_buffer&>(buffer) = fLayout.Narrowed(area);
        buffer.fDirty = dirty;
        fOutstanding++;
    }

    void ReleaseTileBuffer(dng_tile_buffer&) const noexcept override { fOutstanding--; }

  private:
    static uint32 TagTypeSizeOf(uint32 type)
    {
        return type == 1 ? 1 : type == 3 || type == 8 ? 2 : 4;
    }

    dng_rect fCell;
    std::vector<uint16> fMemory;
    dng_pixel_buffer fLayout;
    mutable std::atomic<int32> fOutstanding{0};
};

} // namespace dng_test
