// Feeds arbitrary bytes to every date and time text reader: the EXIF form
// (directly and as a tag value read from a stream), ISO 8601, the two IPTC
// forms and the EXIF time-offset form, then writes each result back out.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_parse_utils.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The readers take C strings; NUL bytes inside the input just end them.
    const std::string text(reinterpret_cast<const char*>(data), size);

    try
    {
        dng_date_time dt;
        dt.Parse(text.c_str());
        (void)dt.IsValid();
    }
    catch (const dng_exception&)
    {
        // A digit run that overflows 32 bits is reported, not wrapped.
    }

    try
    {
        dng_stream stream(data, (uint32_t)size);
        dng_date_time dt;
        if (ParseDateTimeTag(0, 306, stream, 2, (uint32_t)size, dt) && dt.IsValid())
        {
            dng_date_time_info info;
            info.SetDateTime(dt);
            (void)info.Encode_ISO_8601();
        }
    }
    catch (const dng_exception&)
    {
    }

    dng_date_time_info iso;
    iso.Decode_ISO_8601(text.c_str());
    const dng_string encoded = iso.Encode_ISO_8601();
    if (!encoded.IsEmpty())
    {
        // Whatever was accepted must read back to the same value.
        dng_date_time_info again;
        again.Decode_ISO_8601(encoded.Get());
        if (!(again.DateTime() == iso.DateTime()) || again.IsDateOnly() != iso.IsDateOnly())
            __builtin_trap();
    }
    (void)iso.OffsetTime();

    dng_date_time_info iptc;
    iptc.Decode_IPTC_Date(text.c_str());
    const size_t half = text.size() / 2;
    iptc.Decode_IPTC_Time(text.c_str() + half);
    (void)iptc.Encode_IPTC_Date();
    (void)iptc.Encode_IPTC_Time();

    dng_string offset;
    offset.Set(text.c_str());
    iptc.SetOffsetTime(offset);
    (void)iptc.OffsetTime();
    (void)ZoneOffsetText(iptc.TimeZone());
    return 0;
}
