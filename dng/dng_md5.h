// MD5 message digests (RFC 1321) producing dng_fingerprint values, and byte
// streams whose written bytes are the digest's input.

#pragma once

#include <cstddef>

#include "dng/dng_fingerprint.h"
#include "dng/dng_stream.h"
#include "dng/dng_types.h"

class dng_string;

/// MD5 calculator: feed byte runs with Process, finish with Result. A small
/// value object owned by one thread; its operations never fail.
class dng_md5_printer
{
public:
    dng_md5_printer();
    virtual ~dng_md5_printer();

    /// Back to the initial state, ready for a new message.
    void Reset();

    /// Appends `count` bytes to the message; 0 changes nothing. Whole 64-byte
    /// runs are hashed straight from `data` (any alignment).
    virtual void Process(const void* data, uint32 count);

    /// Feeds one byte through Process.
    void ProcessByte(uint8 value) { Process(&value, 1); }

    /// Feeds the value's 8 bytes, least significant first, through Process.
    void ProcessUInt64(uint64 value);

    /// Finishes the message on the first call after construction or Reset
    /// and returns the digest; later calls return the same digest until
    /// Reset (bytes processed in between do not change it).
    virtual const dng_fingerprint& Result();

private:
    uint32 fState[4];
    uint32 fCount[2];
    uint8 fBuffer[64];
    bool fFinished = false;
    dng_fingerprint fDigest;
};

/// The same calculator as a distinct type, for digests fed straight from
/// memory.
class dng_md5_direct_printer : public dng_md5_printer
{
public:
    dng_md5_direct_printer() = default;
    ~dng_md5_direct_printer() override;
};

/// A write-only stream whose written bytes are an MD5 message: any object
/// that writes itself to a stream can be fingerprinted through one. Only
/// sequential writing is supported; reading, writing anywhere but the end
/// or changing the length throws 100000 without a message. Direct Process
/// calls and stream writes may be mixed: bytes reach the digest in the order
/// they were issued. 8 KiB buffer, no sniffer; the byte order is the stream
/// default unless changed.
class dng_md5_printer_stream : public dng_stream, public dng_md5_printer
{
public:
    dng_md5_printer_stream();
    ~dng_md5_printer_stream() override;

    /// Flushes the stream's buffered bytes first, then hashes `data`.
    void Process(const void* data, uint32 count) override;

    /// Flushes the stream's buffered bytes first, then finishes the digest.
    const dng_fingerprint& Result() override;

protected:
    uint64 DoGetLength() override;
    void DoRead(void* data, uint32 count, uint64 offset) override;
    void DoSetLength(uint64 length) override;
    void DoWrite(const void* data, uint32 count, uint64 offset) override;

private:
    uint64 fBytesHashed = 0;
};

/// A printer stream fixed to little-endian order, so typed values enter the
/// digest least significant byte first whatever the host.
class dng_md5_printer_le_stream : public dng_md5_printer_stream
{
public:
    dng_md5_printer_le_stream();
    ~dng_md5_printer_le_stream() override;
};

/// Hash functor for dng_string keys: the MD5 of the text's bytes up to the
/// first NUL, folded to 32 bits with dng_fingerprint::Collapse32.
struct dng_string_hash
{
    std::size_t operator()(const dng_string& s) const;
};
