// Lossless (predictive, Huffman-coded) JPEG: the decoder and encoder of
// compression-7 tiles, and the Huffman table record both of them share.

#pragma once

#include "dng/dng_spooler.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_stream;

/// One Huffman table (DC class) of a lossless JPEG stream: the counts and
/// symbols as stored in a DHT segment plus the tables derived from them for
/// decoding (canonical code ranges and an 8-bit lookahead) and encoding
/// (code and length per symbol).
struct dng_lossless_huffman_table
{
    uint8 bits[17];          ///< bits[L] = number of codes of length L; bits[0] = 0
    uint8 values[257];       ///< symbols in code order
    uint16 minimumCode[17];  ///< first code of each length
    int32 maximumCode[18];   ///< last code of each length, -1 when none; [17] is 0xFFFFF
    int16 valueIndex[17];    ///< index into values of the first symbol of each length
    int32 lookaheadLength[256]; ///< length of the code an 8-bit prefix starts with, 0 if > 8
    int32 lookaheadSymbol[256]; ///< symbol of that code
    uint16 encoderCode[256];    ///< code of each symbol
    uint8 encoderLength[256];   ///< code length of each symbol, 0 when it has none

    /// Derives the canonical codes, the decoder ranges, the lookahead tables
    /// and the encoder tables from `bits` and `values`. The counts must sum
    /// to at most 256 (the DHT reader checks that). A code of 8 bits or
    /// fewer whose prefix range runs past 255 (an over-subscribed table)
    /// throws dng_error_bad_format (100006). Other over-subscription is not
    /// detected here; the decoder keeps its lookups inside `values`.
    void Build();
};

/// Decodes one lossless JPEG tile starting at the stream's position and
/// hands every decoded row to `spooler`. A row holds image width pixels of
/// scan-component-count uint16 samples (native byte order).
///
/// The decoded size (width x height x components x 2 bytes) must lie within
/// [minDecodedSize, maxDecodedSize]; `endOfData` is the stream offset just
/// past the tile's bytes, which decoding may not pass (word-coded tiles may
/// stand 4 bytes past it). `category16ExtraBits` makes a difference of
/// category 16 skip 16 further bits, as some writers emit.
///
/// Throws dng_error_bad_format (100006, no text) for corrupt or unsupported
/// data and for a size outside the bounds; dng_error_end_of_file (100011)
/// when the stream ends inside the headers or the data; dng_error_memory
/// (100005) when buffers cannot be allocated; the stream's cancel
/// (100003). Rows spooled before a failure stay spooled. Nothing is
/// allocated beyond what the declared frame needs, and the frame is checked
/// against maxDecodedSize before any row buffer exists.
///
/// Thread rules: no shared state; different threads may decode different
/// tiles at once, each with its own stream and spooler.
void DecodeLosslessJPEG(dng_stream& stream, dng_spooler& spooler, uint32 minDecodedSize,
                        uint32 maxDecodedSize, bool category16ExtraBits, uint64 endOfData);

/// Writes one tile of 16-bit samples as a complete lossless JPEG stream
/// (SOI, SOF3, one DHT per channel, SOS, predictor 1 data, EOI) at the
/// stream's position. Sample (r, c, k) is source[r * rowStep + c * colStep
/// + k]; the channels of a pixel are adjacent. Each channel gets a Huffman
/// table fitted to its own differences (a flat table when the fitted one
/// would need codes over 16 bits).
///
/// The caller passes 1..4 channels, rows and columns in 1..65535 and a bit
/// depth in 2..16; other values throw dng_error_unknown (100000) before
/// anything is written. Stream write errors and dng_error_memory (100005)
/// pass through; bytes already written stay written.
///
/// Thread rules: no shared state; different threads may encode different
/// tiles into different streams at once.
void EncodeLosslessJPEG(const uint16* source, uint32 rows, uint32 columns, uint32 channels,
                        uint32 bitDepth, int32 rowStep, int32 colStep, dng_stream& stream);
