#include "dng/dng_profile_id.h"

#include "dng/dng_md5.h"

void dng_profile_id::AddToDigest(dng_md5_printer& printer) const
{
    printer.Process("DCPI", 4);
    if (!fName.IsEmpty())
        printer.Process(fName.Get(), fName.Length());
    if (!fFingerprint.IsNull())
        printer.Process(fFingerprint.data, dng_fingerprint::kDNGFingerprintSize);
}
