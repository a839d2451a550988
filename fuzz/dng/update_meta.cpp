// Feeds arbitrary bytes as a TIFF/DNG file to the in-place metadata update
// with metadata that touches every kind of tag it writes (XMP, IPTC, EXIF,
// GPS, big tables). A rejected file must be cut back to its old length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_update_meta.h"
#include "dng/dng_xmp.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    dng_host host;
    try
    {
        std::unique_ptr<dng_negative> negative(dng_negative::Make(host));
        dng_metadata metadata(host);
        dng_exif& exif = *metadata.GetExif();
        exif.fArtist.Set("Fuzz Artist");
        exif.fUserComment.Set("K\xC3\xB6ln");
        exif.fGPSVersionID = 0x02030000;
        exif.fGPSLatitudeRef.Set("N");
        exif.fGPSLatitude[0] = dng_urational(1, 1);
        exif.fGPSAltitude = dng_urational(5, 2);
        metadata.GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string("fuzz"));
        dng_ref_counted_block table(24);
        std::memset(table.Buffer(), 7, 24);
        dng_fingerprint digest;
        digest.data[3] = 9;
        metadata.BigTableDictionary().AddTable(digest, table);

        dng_memory_stream stream(host.Allocator());
        if (size)
            stream.Put(data, (uint32)size);
        stream.Flush();
        try
        {
            UpdateTIFFMetadataInPlace(host, stream, *negative, metadata);
        }
        catch (const dng_exception&)
        {
            // Header and directory errors come before any byte is written.
            if (stream.Length() != size)
                std::abort();
        }
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
