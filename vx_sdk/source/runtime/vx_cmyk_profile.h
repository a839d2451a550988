// The engine's own CMYK output profile: an ICC version 2.1 printer profile
// for four-colour offset printing on coated paper in a web press, available
// without any file on disk. The colour-engine glue builds its default CMYK
// profile from these bytes.

#pragma once

#include "dng/dng_types.h"

/// Size in bytes of the built-in profile (0x88070).
constexpr uint32 kBuiltInCMYKProfileSize = 557168;

/// The first byte of the profile: a complete ICC profile (header, tag table,
/// ten tags: 'desc', 'cprt', 'wtpt', 'A2B0'..'A2B2' as 16-bit tables with
/// 'A2B0' and 'A2B2' sharing one, 'B2A0'..'B2A2' and 'gamt' as 8-bit
/// tables). The bytes are worked out once, on the first call, from a print
/// model of the press and never change afterwards; the block lives until the
/// process ends and must not be written. Any thread.
const uint8* BuiltInCMYKProfileData();

/// kBuiltInCMYKProfileSize: the profile's exact size, equal to the size
/// field of its header.
uint32 BuiltInCMYKProfileSize();
