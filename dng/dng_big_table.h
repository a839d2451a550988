// Large tables (looks, RGB tables, images) that settings and profiles refer
// to by fingerprint. A table travels as a little-endian binary form (usually
// zlib-compressed) or as a base-85 text form, and tables with equal content
// share one copy through a process-wide cache per kind.

#pragma once

#include <map>
#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_mutex.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_types.h"

class dng_big_table;
class dng_host;
class dng_memory_allocator;
class dng_memory_block;
class dng_stream;
class dng_string;
class dng_abort_sniffer;
class dng_big_table_storage;
class dng_xmp;

/// Kind codes: the first 32-bit word of every binary form.
enum : uint32
{
    kBigTableKind_LookTable = 0,
    kBigTableKind_RGBTable = 1,
    kBigTableKind_ImageTable = 2,
    // Engine-defined kinds (settings tables, retouch ingest information and
    // AI look tables); reserved here so no new kind reuses them.
    kBigTableKind_EngineSettings = 3,
    kBigTableKind_EngineRetouchIngestInfo = 4,
    kBigTableKind_PackedImageTable = 5,
    kBigTableKind_EngineAILook = 65536,
    kBigTableKind_EngineAILookReserved = 65537
};

/// Base of the per-kind content caches. Every virtual operation assumes the
/// caller holds Mutex() for the whole call (the `lock` argument is proof of
/// that). A fingerprint is counted while its content is stored: once for
/// every live table holding it and once while it is among the most recently
/// used of the kind.
class dng_big_table_cache
{
public:
    /// `kindOrder` orders caches in FlushBigTableCaches (ascending); the
    /// cache registers itself for flushing until it is destroyed.
    explicit dng_big_table_cache(uint32 kindOrder);
    virtual ~dng_big_table_cache();

    dng_big_table_cache(const dng_big_table_cache&) = delete;
    dng_big_table_cache& operator=(const dng_big_table_cache&) = delete;

    dng_mutex& Mutex() { return fMutex; }

    /// Counts one more holder of a cached fingerprint; nothing for a null or
    /// uncached one.
    virtual void IncrementReferenceCount(dng_lock_mutex& lock, const dng_fingerprint& fingerprint);

    /// Counts one holder less; at zero the content is dropped. Nothing for a
    /// null or uncached fingerprint.
    virtual void DecrementReferenceCount(dng_lock_mutex& lock, const dng_fingerprint& fingerprint);

    /// Registers the table's content under its fingerprint (counting the
    /// table as a holder); nothing for a null fingerprint.
    virtual void CacheAdd(dng_lock_mutex& lock, const dng_big_table& table);

    /// When the fingerprint is cached, copies its content into `table`
    /// (sharing data blocks), counts the table as a holder and returns true.
    /// The table's own fingerprint is set by the caller.
    virtual bool CacheExtract(dng_lock_mutex& lock, const dng_fingerprint& fingerprint,
                              dng_big_table& table);

    /// Forgets every count and all content; tables still holding a
    /// fingerprint are no longer counted.
    virtual void ClearAll(dng_lock_mutex& lock);

    /// Releases the recently-used references, newest first (the caller
    /// holds the mutex).
    void FlushRecentlyUsed(dng_lock_mutex& lock);

    /// The count of a fingerprint (0 when not cached); takes the mutex.
    uint32 ReferenceCount(const dng_fingerprint& fingerprint);

    /// Number of cached fingerprints; takes the mutex.
    uint32 CachedCount();

    /// Largest number of fingerprints kept alive without a holder.
    uint32 RecentlyUsedLimit() const { return fRecentlyUsedLimit; }

    /// Flushes every registered cache in ascending kind order.
    static void FlushAll();

protected:
    virtual void InsertContent(dng_lock_mutex& lock, const dng_big_table& table) = 0;
    virtual void RemoveContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint) = 0;
    virtual void ExtractContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint,
                                dng_big_table& table) = 0;

private:
    void UseTable(dng_lock_mutex& lock, const dng_fingerprint& fingerprint);

    dng_mutex fMutex;
    std::map<dng_fingerprint, uint32> fRefCounts;
    std::vector<dng_fingerprint> fRecentlyUsed;
    uint32 fRecentlyUsedLimit = 5;
    uint32 fKindOrder;
};

/// Abstract big table. A table object is used by one thread at a time;
/// different objects may live on different threads (cache access is locked).
class dng_big_table
{
public:
    virtual ~dng_big_table();

    const dng_fingerprint& Fingerprint() const { return fFingerprint; }

    /// The table stands for content that is not available; never valid.
    bool IsMissing() const { return fMissing; }
    void SetMissing(bool missing) { fMissing = missing; }

    /// True when the table holds usable content (false while missing).
    virtual bool IsValid() const = 0;

    /// Meant for a freshly constructed table: takes the content cached under
    /// `fingerprint` and that fingerprint. False when it is not cached.
    virtual bool GetFromCache(const dng_fingerprint& fingerprint);

    /// MD5 of the binary content (not compressed), streamed without building
    /// it in memory.
    virtual dng_fingerprint ComputeFingerprint() const;

    /// Whether the binary form is zlib-compressed.
    virtual bool UseCompression() const { return true; }

    /// Reads the kind's binary content. False, having read only the kind
    /// code, when the stream holds another kind; format errors throw 100006
    /// and leave the table unchanged.
    virtual bool GetStream(dng_stream& stream) = 0;

    /// Writes the kind's binary content (byte order of the stream). Throws
    /// 100000 for an invalid table.
    virtual void PutStream(dng_stream& stream, bool forFingerprint) const = 0;

    /// Optional flags word; bit 0 keeps the table out of embedded XMP.
    virtual uint32 Flags() const = 0;
    virtual void SetFlags(uint32 flags) = 0;

    /// Re-derives the fingerprint from the content and shares content with
    /// the cache: takes the cached copy when one exists, else caches this
    /// one. A table that is not valid gets the null fingerprint.
    void RecomputeFingerprint();

    /// The binary form in a new block owned by the caller; `size` receives
    /// the meaningful byte count. Throws 100005 when compression fails;
    /// errors of PutStream pass through.
    dng_memory_block* EncodeAsBinary(dng_memory_allocator& allocator, uint32& size) const;

    /// Reads a binary form. False for truncated, corrupt or foreign data
    /// (the fingerprint is then not recomputed); user cancel and memory full
    /// propagate. With `holder`, the decompressed bytes are kept there and a
    /// block already held is decoded instead of `data`.
    bool DecodeFromBinary(dng_host& host, const uint8* data, uint32 size,
                          std::unique_ptr<dng_memory_block>* holder = nullptr);

    /// The text form (85-character alphabet, NUL-terminated) in a new block
    /// owned by the caller. Errors as EncodeAsBinary.
    dng_memory_block* EncodeAsString(dng_memory_allocator& allocator) const;

    /// Decodes the text form and then the binary form; as DecodeFromBinary.
    bool DecodeFromString(dng_host& host, const dng_string& text);

    /// Decodes `length` characters of text into a new block placed in
    /// `holder` (replacing what it held); `count` receives the decoded byte
    /// count. Characters outside the alphabet are skipped; never fails on
    /// content (allocation failure: 100005).
    static void DecodeBigTableText(dng_memory_allocator& allocator, const char* text,
                                   uint32 length, std::unique_ptr<dng_memory_block>& holder,
                                   uint32& count);

    /// Fills the table with the content of `fingerprint`: from the cache,
    /// else from `storage` (may be null), else by decoding the namespace's
    /// "Table_" property named after the fingerprint. False when none of
    /// them has it or the text does not decode. Throws 100003 when
    /// `sniffer` cancels, and 100005.
    bool ReadFromXMP(const dng_xmp& xmp, const char* ns, const dng_fingerprint& fingerprint,
                     dng_big_table_storage* storage = nullptr,
                     dng_abort_sniffer* sniffer = nullptr);

    /// Writes the reference property (the fingerprint in hex) at `path`
    /// and, unless `storage` keeps the table, the namespace's "Table_"
    /// property with the text form (an existing one is left as it is). A
    /// null or missing table removes the reference instead. Errors of
    /// EncodeAsString and of the XMP adapter pass through.
    void WriteToXMP(dng_xmp& xmp, const char* ns, const char* path,
                    dng_big_table_storage& storage) const;

protected:
    /// Empty table belonging to `cache` (may be null: no sharing).
    explicit dng_big_table(dng_big_table_cache* cache);

    /// Shares the other's fingerprint and counts this table as a holder.
    dng_big_table(const dng_big_table& other);

    /// Takes the other's fingerprint and cache, releasing the old one;
    /// nothing when both already agree. `fMissing` is kept.
    dng_big_table& operator=(const dng_big_table& other);

private:
    friend class dng_big_table_cache;

    dng_fingerprint fFingerprint;
    dng_big_table_cache* fCache;
    bool fMissing = false;
};

/// Drops the recently-used references of every table kind's cache, so only
/// content of live tables stays cached. Thread-safe.
void FlushBigTableCaches();

/// Where a single table's bytes live when it is read from or written to XMP.
/// The base keeps nothing of its own: it reads nothing and keeps out of the
/// XMP only tables whose flags have bit 0 set. Stateless policies may be
/// shared between threads.
class dng_big_table_storage
{
public:
    dng_big_table_storage() = default;
    virtual ~dng_big_table_storage();

    /// Fills `table` with the content of `fingerprint` from the policy's own
    /// store. Base: false.
    virtual bool ReadTable(dng_big_table& table, const dng_fingerprint& fingerprint,
                           dng_memory_allocator& allocator);

    /// True when the policy keeps the table itself, so it must not be
    /// embedded. Base: bit 0 of the table's flags.
    virtual bool WriteTable(const dng_big_table& table, const dng_fingerprint& fingerprint,
                            dng_memory_allocator& allocator);

    /// Another fingerprint under which the same table is known. Base: false.
    virtual bool GetReplacementFingerprint(const dng_fingerprint& fingerprint,
                                           dng_fingerprint& replacement);
};

/// A source and sink of big-table binary forms (the bytes EncodeAsBinary
/// produces) by fingerprint.
class dng_big_table_accessor
{
public:
    dng_big_table_accessor() = default;
    dng_big_table_accessor(const dng_big_table_accessor&) = default;
    dng_big_table_accessor& operator=(const dng_big_table_accessor&) = default;
    virtual ~dng_big_table_accessor();

    virtual bool HasTable(const dng_fingerprint& fingerprint) const = 0;

    /// When present, `block` shares the stored binary form and the result
    /// is true; otherwise false with `block` unchanged.
    virtual bool GetTable(const dng_fingerprint& fingerprint, dng_ref_counted_block& block) const = 0;

    virtual void AddTable(const dng_fingerprint& fingerprint, const dng_ref_counted_block& block) = 0;

    /// Hands every stored table to `destination`'s AddTable.
    virtual void CopyTo(dng_big_table_accessor& destination) const = 0;

    virtual bool GetReplacementFingerprint(const dng_fingerprint& fingerprint,
                                           dng_fingerprint& replacement) const = 0;
};

/// In-memory accessor, filled while an XMP packet is read. Copies share the
/// stored blocks. One thread at a time.
class dng_big_table_dictionary : public dng_big_table_accessor
{
public:
    dng_big_table_dictionary() = default;
    dng_big_table_dictionary(const dng_big_table_dictionary&) = default;
    dng_big_table_dictionary& operator=(const dng_big_table_dictionary&) = default;
    dng_big_table_dictionary(dng_big_table_dictionary&&) = default;
    dng_big_table_dictionary& operator=(dng_big_table_dictionary&&) = default;
    ~dng_big_table_dictionary() override;

    bool HasTable(const dng_fingerprint& fingerprint) const override;
    bool GetTable(const dng_fingerprint& fingerprint, dng_ref_counted_block& block) const override;

    /// The first binary form stored for a fingerprint wins; later ones are
    /// ignored.
    void AddTable(const dng_fingerprint& fingerprint, const dng_ref_counted_block& block) override;

    /// In fingerprint order.
    void CopyTo(dng_big_table_accessor& destination) const override;

    /// Always false.
    bool GetReplacementFingerprint(const dng_fingerprint& fingerprint,
                                   dng_fingerprint& replacement) const override;

    uint32 TableCount() const { return (uint32)fTables.size(); }
    bool IsEmpty() const { return fTables.empty(); }

private:
    std::map<dng_fingerprint, dng_ref_counted_block> fTables;
};

/// Cuts the big tables embedded as "vxs:Table_<hex>" / "vxss:Table_<hex>"
/// attributes or elements out of a raw packet, decodes them into
/// `dictionary`, parses the rest into `xmp`, then moves any "Table_"
/// property of the develop-settings and saved-settings namespaces that the
/// text scan missed into the dictionary as well. Table text that does not
/// decode is skipped; the dictionary keeps the first form seen for a
/// fingerprint. Errors of the XMP parse (100006 for malformed packets) and
/// allocation failures (100005) pass through.
void ExtractBigTablesFromXMP(dng_host& host, dng_xmp& xmp, dng_big_table_dictionary& dictionary,
                             const void* packet, uint32 packetLength);
