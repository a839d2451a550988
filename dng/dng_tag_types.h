// TIFF field types as they appear in a directory entry's type field.

#pragma once

enum
{
    ttByte = 1,
    ttAscii = 2,
    ttShort = 3,
    ttLong = 4,
    ttRational = 5,
    ttSByte = 6,
    ttUndefined = 7,
    ttSShort = 8,
    ttSLong = 9,
    ttSRational = 10,
    ttFloat = 11,
    ttDouble = 12,
    ttIFD = 13,
    ttUnicode = 14,
    ttComplex = 15,
    ttLong8 = 16,
    ttSLong8 = 17,
    ttIFD8 = 18,
    ttHalfFloat = 19
};
