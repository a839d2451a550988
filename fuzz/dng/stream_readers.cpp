// Random bytes through every typed reader of dng_stream, in both byte
// orders, with seeks and sub-ranges. The same operation program runs over
// three devices holding the input (caller memory, a page-list memory stream
// with tiny pages, and a double-buffered view of another one); their traces
// of values and error codes must agree, so a buffering fault that returns
// wrong bytes is caught as well as a crash.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_image_stats.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_rational.h"
#include "dng/dng_stream.h"
#include "dng/dng_stream_double_buffered.h"

namespace
{

// Controls the program: one opcode byte plus argument bytes per step.
class control
{
public:
    control(const uint8_t* data, size_t size) : fData(data), fSize(size < 96 ? size : 96) {}
    bool More() const { return fPos < fSize; }
    uint32 Byte() { return fPos < fSize ? fData[fPos++] : 0; }
    uint32 Word() { return Byte() << 8 | Byte(); }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

uint64 Bits(real64 x)
{
    uint64 b;
    std::memcpy(&b, &x, 8);
    return b;
}

void RunProgram(dng_stream& s, const uint8_t* data, size_t size, std::vector<uint64>& trace)
{
    control c(data, size);
    while (c.More())
    {
        const uint32 op = c.Byte() % 24;
        try
        {
            switch (op)
            {
            case 0: trace.push_back(s.Get_uint8()); break;
            case 1: trace.push_back(s.Get_uint16()); break;
            case 2: trace.push_back(s.Get_uint32()); break;
            case 3: trace.push_back(s.Get_uint64()); break;
            case 4: trace.push_back(Bits(s.Get_real32())); break;
            case 5: trace.push_back(Bits(s.Get_real64())); break;
            case 6: trace.push_back((uint64)(int64)s.Get_int16()); break;
            case 7: trace.push_back(s.TagValue_uint32(c.Byte() % 21)); break;
            case 8: trace.push_back((uint64)(int64)s.TagValue_int32(c.Byte() % 21)); break;
            case 9: trace.push_back(s.TagValue_uint64(c.Byte() % 21)); break;
            case 10: trace.push_back(Bits(s.TagValue_real64(c.Byte() % 21))); break;
            case 11:
            {
                const dng_urational r = s.TagValue_urational(c.Byte() % 21);
                trace.push_back((uint64)r.n << 32 | r.d);
                break;
            }
            case 12:
            {
                const dng_srational r = s.TagValue_srational(c.Byte() % 21);
                trace.push_back((uint64)(uint32)r.n << 32 | (uint32)r.d);
                break;
            }
            case 13: s.SetReadPosition(c.Word() * (uint64)(1 + c.Byte())); break;
            case 14: s.SetSwapBytes(!s.SwapBytes()); break;
            case 15:
            {
                char text[40];
                const uint32 max = 1 + c.Byte() % 40;
                s.Get_cstring(text, max);
                trace.push_back(std::strlen(text));
                break;
            }
            case 16:
            {
                std::vector<uint8> buffer(c.Word() * 3);
                s.Get(buffer.data(), (uint32)buffer.size());
                uint64 sum = 0;
                for (uint8 b : buffer)
                    sum = sum * 31 + b;
                trace.push_back(sum);
                break;
            }
            case 17:
            {
                const dng_fingerprint f = s.Get_dng_fingerprint();
                uint64 v;
                std::memcpy(&v, f.data + 4, 8);
                trace.push_back(v);
                break;
            }
            case 18:
            {
                // A sub-range of the input as its own stream.
                const size_t offset = c.Word() % (size + 1);
                const size_t length = c.Word() % (size - offset + 1);
                dng_stream sub(data + offset, (uint32)length, offset);
                TempBigEndian big(sub, c.Byte() & 1);
                trace.push_back(sub.TagValue_uint64(c.Byte() % 21));
                trace.push_back(sub.TagValue_uint32(c.Byte() % 21));
                break;
            }
            case 19:
            {
                dng_image_stats stats;
                stats.Parse(s);
                trace.push_back(stats.ChildCount());
                trace.push_back(stats.IsValid(1 + c.Byte() % 4));
                break;
            }
            case 20:
            {
                TempBigEndian big(s, c.Byte() & 1);
                trace.push_back(s.Get_uint32());
                break;
            }
            case 21:
            {
                const uint64 count = (uint64)c.Word() << 6;
                dng_stream_contiguous_read_hint hint(s, gDefaultDNGMemoryAllocator, s.Position(), count);
                std::vector<uint8> buffer(count < 70000 ? count : 70000);
                s.Get(buffer.data(), (uint32)buffer.size());
                trace.push_back(buffer.empty() ? 0 : buffer.back());
                break;
            }
            case 22: s.SetReadPosition(s.Length()); break;
            case 23:
            {
                std::unique_ptr<dng_memory_block> block(s.AsMemoryBlock(gDefaultDNGMemoryAllocator, c.Byte()));
                trace.push_back(block->LogicalSize());
                break;
            }
            }
        }
        catch (const dng_exception& e)
        {
            trace.push_back(0xEEEE000000000000ull | (uint32)e.ErrorCode());
        }
        trace.push_back(s.Position());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    std::vector<uint64> direct;
    {
        dng_stream s(data, (uint32)size);
        RunProgram(s, data, size, direct);
    }

    auto fill = [&](dng_memory_stream& m) {
        if (size > 0)
            m.Put(data, (uint32)size);
        m.Flush();
        m.SetReadPosition(0);
    };

    std::vector<uint64> paged;
    {
        dng_memory_stream m(gDefaultDNGMemoryAllocator, nullptr, 72);
        fill(m);
        RunProgram(m, data, size, paged);
    }

    std::vector<uint64> doubled;
    {
        dng_memory_stream m(gDefaultDNGMemoryAllocator, nullptr, 4096);
        fill(m);
        dng_stream_double_buffered s(m, 8192);
        RunProgram(s, data, size, doubled);
    }

    if (direct != paged || direct != doubled)
        std::abort();
    return 0;
}
