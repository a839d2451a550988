// Prepared form of an RGB table for applying it to linear ProPhoto RGB float
// planes: the matrices into and out of the table's primaries and sampled
// transfer curves, handed to the suite's RGB-table kernels.

#pragma once

#include <memory>

#include "dng/dng_1d_table.h"
#include "dng/dng_matrix.h"
#include "dng/dng_rgb_table.h"

class dng_host;
class dng_pixel_buffer;
class dng_rect;
class dng_md5_printer_stream;

/// Built once, then read-only: Process may run on several threads over
/// disjoint areas.
class dng_rgb_to_rgb_table_data
{
public:
    /// Prepares `table` with the host's allocator. Throws what sampling the
    /// curves throws (100005); nothing is kept on failure.
    dng_rgb_to_rgb_table_data(dng_host& host, const dng_rgb_table& table);

    virtual ~dng_rgb_to_rgb_table_data();

    dng_rgb_to_rgb_table_data(const dng_rgb_to_rgb_table_data&) = delete;
    dng_rgb_to_rgb_table_data& operator=(const dng_rgb_to_rgb_table_data&) = delete;

    /// Applies the table in place to 32-bit float planes firstPlane..+2 of
    /// `buffer` over `area`, weighted by plane `maskPlane` of `mask` when
    /// given. An empty or inverted area does nothing. Throws 100000
    /// "Overflow computing rectangle height"/"...width" when the area's size
    /// does not fit 32 bits.
    virtual void Process(dng_pixel_buffer& buffer, const dng_pixel_buffer* mask, uint32 maskPlane,
                         const dng_rect& area, uint32 firstPlane, bool supportOverrange) const;

    /// Writes what identifies the prepared data: the table's fingerprint,
    /// the two matrices row-interleaved as float64, the encode and decode
    /// curves, and for 1-D tables the channel curves (stream byte order).
    void AddToFingerprint(dng_md5_printer_stream& printer) const;

    const dng_rgb_table& Table() const { return fTable; }
    bool HasMatrices() const { return fHasMatrices; }
    const dng_matrix& ToTableSpace() const { return fToTableSpace; }
    const dng_matrix& FromTableSpace() const { return fFromTableSpace; }
    const dng_1d_table* EncodeTable() const { return fEncodeTable.get(); }
    const dng_1d_table* DecodeTable() const { return fDecodeTable.get(); }
    const dng_1d_table* ChannelTable(uint32 channel) const
    {
        return channel < 3 ? fChannelTables[channel].get() : nullptr;
    }

private:
    dng_rgb_table fTable;
    bool fHasMatrices = false;
    dng_matrix fToTableSpace;
    dng_matrix fFromTableSpace;
    std::unique_ptr<dng_1d_table> fEncodeTable;
    std::unique_ptr<dng_1d_table> fDecodeTable;
    std::unique_ptr<dng_1d_table> fChannelTables[3];
};
