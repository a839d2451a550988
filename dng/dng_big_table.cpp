#include "dng/dng_big_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include <zlib.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"

namespace
{

// zlib's deflate never shrinks data by more than about 1032:1, so a claimed
// size beyond this bound is corrupt and must not drive an allocation.
constexpr uint64 kMaxInflateRatio = 1040;
constexpr uint64 kInflateSlack = 1024;

const char kBigTableAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?`'|()[]{}@%$#";

static_assert(sizeof(kBigTableAlphabet) == 86, "85 digits plus the terminator");

struct cache_registry
{
    std::mutex fMutex;
    std::multimap<uint32, dng_big_table_cache*> fCaches;
};

cache_registry& Registry()
{
    static cache_registry registry;
    return registry;
}

uint32 ReadLE32(const uint8* p)
{
    return (uint32)p[0] | ((uint32)p[1] << 8) | ((uint32)p[2] << 16) | ((uint32)p[3] << 24);
}

} // namespace

// ---------------------------------------------------------------------------

dng_big_table_cache::dng_big_table_cache(uint32 kindOrder)
    : fMutex("dng_big_table_cache"), fKindOrder(kindOrder)
{
    cache_registry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    registry.fCaches.emplace(fKindOrder, this);
}

dng_big_table_cache::~dng_big_table_cache()
{
    cache_registry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    auto range = registry.fCaches.equal_range(fKindOrder);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == this)
        {
            registry.fCaches.erase(it);
            break;
        }
    }
}

void dng_big_table_cache::IncrementReferenceCount(dng_lock_mutex& lock,
                                                  const dng_fingerprint& fingerprint)
{
    if (fingerprint.IsNull())
        return;
    auto it = fRefCounts.find(fingerprint);
    if (it == fRefCounts.end())
        return;
    ++it->second;
    UseTable(lock, fingerprint);
}

void dng_big_table_cache::DecrementReferenceCount(dng_lock_mutex& lock,
                                                  const dng_fingerprint& fingerprint)
{
    if (fingerprint.IsNull())
        return;
    auto it = fRefCounts.find(fingerprint);
    if (it == fRefCounts.end())
        return;
    if (--it->second == 0)
    {
        fRefCounts.erase(it);
        RemoveContent(lock, fingerprint);
    }
}

void dng_big_table_cache::CacheAdd(dng_lock_mutex& lock, const dng_big_table& table)
{
    const dng_fingerprint fingerprint = table.Fingerprint();
    if (fingerprint.IsNull())
        return;
    auto it = fRefCounts.find(fingerprint);
    if (it != fRefCounts.end())
    {
        ++it->second;
    }
    else
    {
        InsertContent(lock, table);
        fRefCounts.emplace(fingerprint, 1u);
    }
    UseTable(lock, fingerprint);
}

bool dng_big_table_cache::CacheExtract(dng_lock_mutex& lock, const dng_fingerprint& fingerprint,
                                       dng_big_table& table)
{
    if (fingerprint.IsNull())
        return false;
    auto it = fRefCounts.find(fingerprint);
    if (it == fRefCounts.end())
        return false;
    ExtractContent(lock, fingerprint, table);
    ++it->second;
    UseTable(lock, fingerprint);
    return true;
}

void dng_big_table_cache::ClearAll(dng_lock_mutex&)
{
    fRefCounts.clear();
    fRecentlyUsed.clear();
}

void dng_big_table_cache::UseTable(dng_lock_mutex& lock, const dng_fingerprint& fingerprint)
{
    auto found = std::find(fRecentlyUsed.rbegin(), fRecentlyUsed.rend(), fingerprint);
    if (found != fRecentlyUsed.rend())
    {
        if (found != fRecentlyUsed.rbegin())
        {
            fRecentlyUsed.erase(std::next(found).base());
            fRecentlyUsed.push_back(fingerprint);
        }
        return;
    }
    if (fRecentlyUsed.size() >= fRecentlyUsedLimit && !fRecentlyUsed.empty())
    {
        const dng_fingerprint oldest = fRecentlyUsed.front();
        fRecentlyUsed.erase(fRecentlyUsed.begin());
        DecrementReferenceCount(lock, oldest);
    }
    fRecentlyUsed.push_back(fingerprint);
    IncrementReferenceCount(lock, fingerprint);
}

void dng_big_table_cache::FlushRecentlyUsed(dng_lock_mutex& lock)
{
    while (!fRecentlyUsed.empty())
    {
        const dng_fingerprint last = fRecentlyUsed.back();
        fRecentlyUsed.pop_back();
        DecrementReferenceCount(lock, last);
    }
}

uint32 dng_big_table_cache::ReferenceCount(const dng_fingerprint& fingerprint)
{
    dng_lock_mutex lock(fMutex);
    auto it = fRefCounts.find(fingerprint);
    return it == fRefCounts.end() ? 0 : it->second;
}

uint32 dng_big_table_cache::CachedCount()
{
    dng_lock_mutex lock(fMutex);
    return (uint32)fRefCounts.size();
}

void dng_big_table_cache::FlushAll()
{
    cache_registry& registry = Registry();
    std::lock_guard<std::mutex> registryLock(registry.fMutex);
    for (auto& entry : registry.fCaches)
    {
        dng_lock_mutex lock(entry.second->fMutex);
        entry.second->FlushRecentlyUsed(lock);
    }
}

void FlushBigTableCaches()
{
    dng_big_table_cache::FlushAll();
}

// ---------------------------------------------------------------------------

dng_big_table::dng_big_table(dng_big_table_cache* cache) : fCache(cache)
{
}

dng_big_table::dng_big_table(const dng_big_table& other)
    : fFingerprint(other.fFingerprint), fCache(other.fCache), fMissing(false)
{
    if (fCache)
    {
        dng_lock_mutex lock(fCache->Mutex());
        fCache->IncrementReferenceCount(lock, fFingerprint);
    }
}

dng_big_table& dng_big_table::operator=(const dng_big_table& other)
{
    if (fFingerprint == other.fFingerprint && fCache == other.fCache)
        return *this;
    if (fCache)
    {
        dng_lock_mutex lock(fCache->Mutex());
        fCache->DecrementReferenceCount(lock, fFingerprint);
    }
    fFingerprint = other.fFingerprint;
    fCache = other.fCache;
    if (fCache)
    {
        dng_lock_mutex lock(fCache->Mutex());
        fCache->IncrementReferenceCount(lock, fFingerprint);
    }
    return *this;
}

dng_big_table::~dng_big_table()
{
    if (!fCache)
        return;
    try
    {
        dng_lock_mutex lock(fCache->Mutex());
        fCache->DecrementReferenceCount(lock, fFingerprint);
    }
    catch (...)
    {
        // A destructor must not throw; the content then stays cached.
    }
}

bool dng_big_table::GetFromCache(const dng_fingerprint& fingerprint)
{
    if (!fCache)
        return false;
    dng_lock_mutex lock(fCache->Mutex());
    if (!fCache->CacheExtract(lock, fingerprint, *this))
        return false;
    fFingerprint = fingerprint;
    return true;
}

dng_fingerprint dng_big_table::ComputeFingerprint() const
{
    dng_md5_printer_le_stream stream;
    stream.SetSwapBytes(false);
    PutStream(stream, true);
    stream.Flush();
    return stream.Result();
}

void dng_big_table::RecomputeFingerprint()
{
    if (fCache)
    {
        dng_lock_mutex lock(fCache->Mutex());
        fCache->DecrementReferenceCount(lock, fFingerprint);
    }
    fFingerprint.Clear();

    if (!IsValid())
        return;

    // Computed without the lock: fingerprinting a large table is slow and
    // needs no shared state.
    const dng_fingerprint fingerprint = ComputeFingerprint();
    fFingerprint = fingerprint;
    if (!fCache)
        return;

    bool extracted;
    {
        dng_lock_mutex lock(fCache->Mutex());
        extracted = fCache->CacheExtract(lock, fingerprint, *this);
    }
    if (!extracted)
    {
        dng_lock_mutex lock(fCache->Mutex());
        fCache->CacheAdd(lock, *this);
    }
}

dng_memory_block* dng_big_table::EncodeAsBinary(dng_memory_allocator& allocator,
                                                uint32& size) const
{
    std::unique_ptr<dng_memory_block> plain;
    {
        dng_memory_stream stream(allocator, nullptr, 64 * 1024);
        stream.SetSwapBytes(false);
        PutStream(stream, false);
        stream.Flush();
        plain.reset(stream.AsMemoryBlock(allocator));
    }
    const uint32 n = plain->LogicalSize();

    if (!UseCompression())
    {
        size = n;
        return plain.release();
    }

    const uint32 capacity = SafeAdd(SafeAdd(n, n / 256), 64u);
    std::unique_ptr<dng_memory_block> packed(allocator.Allocate(SafeAdd(capacity, 4u)));
    uint8* out = packed->Buffer_uint8();
    out[0] = (uint8)n;
    out[1] = (uint8)(n >> 8);
    out[2] = (uint8)(n >> 16);
    out[3] = (uint8)(n >> 24);

    uLongf packedLength = capacity;
    const int result = compress2(out + 4, &packedLength, plain->Buffer_uint8(), n,
                                 Z_DEFAULT_COMPRESSION);
    if (result != Z_OK)
        ThrowMemoryFull("big table compression");

    size = (uint32)packedLength + 4;
    return packed.release();
}

bool dng_big_table::DecodeFromBinary(dng_host& host, const uint8* data, uint32 size,
                                     std::unique_ptr<dng_memory_block>* holder)
{
    try
    {
        bool ok = false;
        if (!UseCompression())
        {
            dng_stream stream(data, size);
            stream.SetSwapBytes(false);
            stream.SetSniffer(host.Sniffer());
            ok = GetStream(stream);
        }
        else
        {
            if (size < 5)
                return false;

            std::unique_ptr<dng_memory_block> local;
            dng_memory_block* block = holder ? holder->get() : nullptr;
            if (!block)
            {
                const uint32 n = ReadLE32(data);
                const uint64 packed = (uint64)size - 4;
                if (n == 0 || (uint64)n > packed * kMaxInflateRatio + kInflateSlack)
                    return false;

                std::unique_ptr<dng_memory_block> fresh(host.Allocate(n));
                uLongf length = n;
                if (uncompress(fresh->Buffer_uint8(), &length, data + 4, (uLong)packed) != Z_OK ||
                    length != n)
                    return false;

                if (holder)
                {
                    holder->reset(fresh.release());
                    block = holder->get();
                }
                else
                {
                    local = std::move(fresh);
                    block = local.get();
                }
            }

            dng_stream stream(block->Buffer(), block->LogicalSize());
            stream.SetSwapBytes(false);
            stream.SetSniffer(host.Sniffer());
            ok = GetStream(stream);
        }

        if (!ok)
            return false;
    }
    catch (const dng_exception& e)
    {
        if (host.IsTransientError(e.ErrorCode()))
            throw;
        return false;
    }
    catch (...)
    {
        return false;
    }

    RecomputeFingerprint();
    return true;
}

dng_memory_block* dng_big_table::EncodeAsString(dng_memory_allocator& allocator) const
{
    uint32 n = 0;
    std::unique_ptr<dng_memory_block> binary(EncodeAsBinary(allocator, n));

    const uint32 textSize = SafeAdd(SafeAdd(SafeAdd(n, n / 4), n / 64), 16u);
    std::unique_ptr<dng_memory_block> text(allocator.Allocate(textSize));

    const uint8* in = binary->Buffer_uint8();
    char* out = text->Buffer_char();
    uint32 offset = 0;
    while (offset < n)
    {
        const uint32 real = std::min<uint32>(4, n - offset);
        uint8 group[4] = {0, 0, 0, 0};
        std::memcpy(group, in + offset, real);
        uint32 c = ReadLE32(group);
        const uint32 digits = real == 4 ? 5 : real + 1;
        for (uint32 d = 0; d < digits; ++d)
        {
            *out++ = kBigTableAlphabet[c % 85];
            c /= 85;
        }
        offset += real;
    }
    *out = 0;
    return text.release();
}

void dng_big_table::DecodeBigTableText(dng_memory_allocator& allocator, const char* text,
                                       uint32 length, std::unique_ptr<dng_memory_block>& holder,
                                       uint32& count)
{
    static const auto decodeTable = [] {
        std::array<int16, 256> table{};
        table.fill(-1);
        for (int16 d = 0; d < 85; ++d)
            table[(uint8)kBigTableAlphabet[d]] = d;
        return table;
    }();

    const uint32 capacity = (uint32)(((uint64)length + 4) / 5 * 4);
    holder.reset(allocator.Allocate(std::max<uint32>(capacity, 4)));
    uint8* out = holder->Buffer_uint8();
    count = 0;

    static const uint32 kScale[5] = {1, 85, 85 * 85, 85 * 85 * 85, 85u * 85 * 85 * 85};
    uint32 value = 0;
    uint32 digits = 0;
    for (uint32 i = 0; i < length; ++i)
    {
        const int16 d = decodeTable[(uint8)text[i]];
        if (d < 0)
            continue;
        value += (uint32)d * kScale[digits];
        if (++digits == 5)
        {
            out[count++] = (uint8)value;
            out[count++] = (uint8)(value >> 8);
            out[count++] = (uint8)(value >> 16);
            out[count++] = (uint8)(value >> 24);
            value = 0;
            digits = 0;
        }
    }
    for (uint32 k = 1; k < digits; ++k)
    {
        out[count++] = (uint8)value;
        value >>= 8;
    }
}

bool dng_big_table::DecodeFromString(dng_host& host, const dng_string& text)
{
    std::unique_ptr<dng_memory_block> bytes;
    uint32 count = 0;
    DecodeBigTableText(host.Allocator(), text.Get(), text.Length(), bytes, count);
    return DecodeFromBinary(host, bytes->Buffer_uint8(), count, nullptr);
}
