// Arbitrary bytes as a TIFF file whose first directory's image data is read:
// header, tile offsets and byte counts, compression, predictor and layout
// all come from the input. Reading may fail with a dng_exception, never
// crash, hang or allocate beyond what the file can back.

#include <cstdint>
#include <memory>

#include "dng/dng_area_task.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_read_image.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"

namespace
{

// Keeps one case cheap: the destination image is the harness's allocation,
// sized by the header alone.
constexpr uint64_t kMaxSamples = 1u << 22;

class two_thread_host : public dng_host
{
public:
    void RunAreaTask(dng_area_task& task, const dng_rect& area,
                     dng_area_task_progress* progress) override
    {
        dng_area_task::PerformThreaded(task, area, 2, &Allocator(), Sniffer(), progress);
    }
    uint32 AreaTaskThreadCount() override { return 2; }
};

void ReadFirstImage(dng_host& host, const uint8_t* data, size_t size)
{
    dng_stream stream(data, (uint32)size);
    dng_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    if (info.fIFD.empty())
        return;
    const dng_ifd& ifd = *info.fIFD[0];
    (void)ifd.CanRead();
    const uint64_t samples = (uint64_t)ifd.fImageWidth * ifd.fImageLength * ifd.fSamplesPerPixel;
    if (samples == 0 || samples > kMaxSamples || ifd.fSamplesPerPixel > 4)
        return;
    dng_simple_image image(dng_rect(ifd.fImageLength, ifd.fImageWidth), ifd.fSamplesPerPixel,
                           ifd.PixelType(), host.Allocator());
    dng_fingerprint digest;
    ifd.ReadImage(host, stream, image, nullptr, &digest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    dng_host plain;
    two_thread_host threaded;
    for (dng_host* host : {static_cast<dng_host*>(&plain), static_cast<dng_host*>(&threaded)})
    {
        try
        {
            ReadFirstImage(*host, data, size);
        }
        catch (const dng_exception&)
        {
        }
    }
    return 0;
}
