// How callers name a wanted camera profile: by name and fingerprint.

#pragma once

#include "dng/dng_fingerprint.h"
#include "dng/dng_string.h"

class dng_md5_printer;

class dng_profile_id
{
public:
    dng_string fName;
    dng_fingerprint fFingerprint;

    dng_profile_id() = default;
    explicit dng_profile_id(const char* name) : fName(name) {}
    explicit dng_profile_id(const dng_string& name) : fName(name) {}
    dng_profile_id(const dng_string& name, const dng_fingerprint& fingerprint)
        : fName(name), fFingerprint(fingerprint)
    {
    }

    const dng_string& Name() const { return fName; }
    const dng_fingerprint& Fingerprint() const { return fFingerprint; }

    /// Feeds "DCPI", then the name's bytes (when not empty), then the 16
    /// fingerprint bytes (when not null) into the digest, for cache keys.
    void AddToDigest(dng_md5_printer& printer) const;
};
