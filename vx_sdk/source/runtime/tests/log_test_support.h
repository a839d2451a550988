// A log stream whose device is a string the test keeps after the stream has
// moved into a log manager.

#pragma once

#include <memory>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_stream.h"

namespace vx_test {

struct captured_device
{
    std::string text;    // bytes that reached the device (not the buffer)
    bool failWrites = false;
    bool destroyed = false;
};

class capture_stream : public dng_stream
{
public:
    explicit capture_stream(std::shared_ptr<captured_device> device)
        : dng_stream(nullptr, 8192), fDevice(std::move(device))
    {
    }
    ~capture_stream() override { fDevice->destroyed = true; }

protected:
    uint64 DoGetLength() override { return fDevice->text.size(); }
    void DoWrite(const void* data, uint32 count, uint64 offset) override
    {
        if (fDevice->failWrites)
            Throw_dng_error(dng_error_write_file, "capture_stream write");
        if (fDevice->text.size() < offset + count)
            fDevice->text.resize(offset + count);
        fDevice->text.replace(offset, count, static_cast<const char*>(data), count);
    }
    void DoSetLength(uint64 length) override { fDevice->text.resize(length); }

private:
    std::shared_ptr<captured_device> fDevice;
};

inline std::unique_ptr<dng_stream> MakeCaptureStream(std::shared_ptr<captured_device>& device)
{
    device = std::make_shared<captured_device>();
    return std::make_unique<capture_stream>(device);
}

} // namespace vx_test
