// The byte sink that tile decoders write their output into.

#pragma once

#include "dng/dng_types.h"

/// Receiver of a decoder's output bytes, in output order. The lossless JPEG
/// decoder calls Spool once per row with the whole row of 16-bit
/// native-order samples; other decoders may deliver pieces of any size.
/// Implementations may throw; the exception leaves the decoder.
class dng_spooler
{
public:
    virtual ~dng_spooler() = default;

    /// Takes the next `count` bytes of output.
    virtual void Spool(const void* data, uint32 count) = 0;
};
