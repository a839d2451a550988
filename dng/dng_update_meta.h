// Saving edited metadata into an existing TIFF or DNG file without
// rewriting it: only the metadata tags of IFD 0 and its EXIF and GPS
// directories change; image data and every other directory stay in place.

#pragma once

#include "dng/dng_types.h"

class dng_host;
class dng_metadata;
class dng_negative;
class dng_stream;

/// Brings XMP and EXIF of `metadata` in line before a file update. Does
/// nothing without an XMP object or an EXIF record. Otherwise syncs EXIF into
/// XMP (camera-written properties removed from XMP); with `rebuildIPTC` the
/// IPTC block is rebuilt from XMP (padded for TIFF) and its digest stored in
/// XMP, else the IPTC block is dropped; without a resulting block the XMP
/// IPTC digest is removed. Errors of the metadata operations pass through.
/// One thread at a time per metadata object.
void SyncMetadataForFileUpdate(dng_host& host, dng_metadata& metadata, bool rebuildIPTC);

/// Writes the metadata of `metadata` (XMP, IPTC, EXIF and GPS values,
/// orientation, for DNG the raw-data unique ID of `negative`, and big tables
/// referred to by XMP) into the TIFF or DNG file open on `stream` for reading
/// and writing. Unchanged data stays where it is; data that keeps its type
/// and count is overwritten at its place, anything else is appended, and
/// bytes no longer used are zeroed. The file never shrinks. `metadata` is not
/// changed (the update works on a private copy).
///
/// Throws 100006 (bad format) for a header or BigTIFF directory that is not
/// valid, 100013/100014 when a classic file would grow past 4 GiB (DNG/TIFF),
/// 100000 for an out-of-line entry without a data offset or a tag type of
/// unknown size, and passes stream and metadata errors through. On a failure
/// before any byte of the old file is overwritten, the stream is cut back to
/// its old length and the file is as before; in-place overwrites are held
/// back until the directories are written, so this covers every failure up
/// to that point. Use UpdateTIFFMetadataFile for an all-or-nothing update.
/// The stream is flushed on success. One thread at a time per stream.
void UpdateTIFFMetadataInPlace(dng_host& host, dng_stream& stream, const dng_negative& negative,
                               const dng_metadata& metadata);

/// All-or-nothing form of UpdateTIFFMetadataInPlace on the file at `path`:
/// the file (a symbolic link is followed to the file it names) is copied to
/// a temporary in the same folder, updated there, synced to disk and renamed
/// over the original (keeping its permission bits; hard links to the old
/// file keep the old content). On any failure the temporary is removed and the original file is
/// untouched. Throws 100008 when the file cannot be opened, 100009/100010
/// on read/write failures (including the copy, sync and rename), plus the
/// errors of UpdateTIFFMetadataInPlace. One thread at a time per file.
void UpdateTIFFMetadataFile(dng_host& host, const char* path, const dng_negative& negative,
                            const dng_metadata& metadata);
