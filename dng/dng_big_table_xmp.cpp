// Big tables embedded in XMP: the storage policy and accessor bases, the
// in-memory dictionary, reading and writing one table through XMP, and the
// text scan that lifts embedded tables out of a raw packet before parsing.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_string.h"
#include "dng/dng_xmp.h"

namespace
{

const char kTablePrefix[] = "Table_";
constexpr uint32 kTablePrefixLength = 6;
constexpr uint32 kHexDigits = 2 * dng_fingerprint::kDNGFingerprintSize;

std::string TablePropertyName(const dng_fingerprint& fingerprint)
{
    char hex[kHexDigits + 1];
    fingerprint.ToUtf8HexString(hex);
    return std::string(kTablePrefix) + hex;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly 32 hexadecimal digits; the fingerprint they spell (null for all
// zeros).
bool ParseHexFingerprint(std::string_view digits, dng_fingerprint& fingerprint)
{
    if (digits.size() != kHexDigits)
        return false;
    for (char c : digits)
        if (!IsHexDigit(c))
            return false;
    const std::string copy(digits);
    fingerprint.FromUtf8HexString(copy.c_str());
    return true;
}

void AddDecodedTable(dng_memory_allocator& allocator, dng_big_table_dictionary& dictionary,
                     const dng_fingerprint& fingerprint, const char* text, uint32 length)
{
    if (fingerprint.IsNull() || dictionary.HasTable(fingerprint))
        return;
    std::unique_ptr<dng_memory_block> bytes;
    uint32 count = 0;
    dng_big_table::DecodeBigTableText(allocator, text, length, bytes, count);
    if (count == 0)
        return;
    dng_ref_counted_block block(count);
    std::memcpy(block.Buffer(), bytes->Buffer(), count);
    dictionary.AddTable(fingerprint, block);
}

struct embedded_table
{
    dng_fingerprint fFingerprint;
    uint32 fValueOffset;
    uint32 fValueLength;
    uint32 fCutOffset;
    uint32 fCutLength;
};

// Namespace prefixes the develop settings are written with; tables under
// other prefixes are left to the property sweep after parsing.
struct settings_prefix
{
    const char* fText;
    uint32 fLength;
};
constexpr settings_prefix kPrefixes[] = {{"vxs:", 4}, {"vxss:", 5}};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where closing quotes and closing tags are, so that a packet full of
// unterminated embeddings costs one pass instead of one pass per embedding.
class closing_index
{
  public:
    explicit closing_index(std::string_view text) : fText(text)
    {
        for (const settings_prefix& prefix : kPrefixes)
        {
            const std::string open = std::string("</") + prefix.fText + kTablePrefix;
            const size_t tagLength = open.size() + kHexDigits + 1;
            for (size_t q = text.find(open); q != std::string_view::npos;
                 q = text.find(open, q + 1))
                if (q + tagLength <= text.size() && text[q + tagLength - 1] == '>')
                    fCloseTags[std::string(text.substr(q, tagLength))].push_back(q);
        }
    }

    size_t FindQuote(size_t from)
    {
        if (from >= fNoQuoteFrom)
            return std::string_view::npos;
        const size_t q = fText.find('"', from);
        if (q == std::string_view::npos)
            fNoQuoteFrom = from;
        return q;
    }

    size_t FindCloseTag(const std::string& tag, size_t from) const
    {
        const auto it = fCloseTags.find(tag);
        if (it == fCloseTags.end())
            return std::string_view::npos;
        const auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
        return at == it->second.end() ? std::string_view::npos : *at;
    }

  private:
    std::string_view fText;
    size_t fNoQuoteFrom = std::string_view::npos;
    std::map<std::string, std::vector<size_t>> fCloseTags;
};

// Tries to record the table whose "Table_" starts at p behind `prefix`.
bool MatchEmbedding(std::string_view text, closing_index& closing, size_t p,
                    const dng_fingerprint& fingerprint, const settings_prefix& prefix,
                    embedded_table& entry)
{
    const size_t length = text.size();
    const size_t L = prefix.fLength;
    if (p < L + 1 || text.compare(p - L, L, prefix.fText) != 0)
        return false;

    const char before = text[p - L - 1];
    const size_t afterDigits = p + kTablePrefixLength + kHexDigits;

    if (IsSpace(before))
    {
        if (afterDigits + 2 >= length)
            return false;
        if (text[afterDigits] != '=' || text[afterDigits + 1] != '"')
            return false;
        const size_t valueStart = afterDigits + 2;
        const size_t quote = closing.FindQuote(valueStart);
        if (quote == std::string_view::npos)
            return false;
        entry.fFingerprint = fingerprint;
        entry.fValueOffset = (uint32)valueStart;
        entry.fValueLength = (uint32)(quote - valueStart);
        entry.fCutOffset = (uint32)(p - L);
        entry.fCutLength = (uint32)(quote + 1 - (p - L));
        return true;
    }

    if (before == '<')
    {
        if (afterDigits + 1 >= length)
            return false;
        if (text[afterDigits] != '>')
            return false;
        const size_t valueStart = afterDigits + 1;
        std::string closeTag = "</";
        closeTag.append(prefix.fText, L);
        closeTag.append(text.substr(p, kTablePrefixLength + kHexDigits));
        closeTag.push_back('>');
        const size_t close = closing.FindCloseTag(closeTag, valueStart);
        if (close == std::string_view::npos)
            return false;
        entry.fFingerprint = fingerprint;
        entry.fValueOffset = (uint32)valueStart;
        entry.fValueLength = (uint32)(close - valueStart);
        entry.fCutOffset = (uint32)(p - L - 1);
        entry.fCutLength = (uint32)(close + closeTag.size() - (p - L - 1));
        return true;
    }

    return false;
}

std::vector<embedded_table> FindEmbeddedTables(std::string_view text)
{
    std::vector<embedded_table> entries;
    closing_index closing(text);
    size_t pos = 0;
    while (true)
    {
        const size_t p = text.find(kTablePrefix, pos);
        if (p == std::string_view::npos)
            break;
        if (p + kTablePrefixLength + kHexDigits > text.size())
            break;

        dng_fingerprint fingerprint;
        if (!ParseHexFingerprint(text.substr(p + kTablePrefixLength, kHexDigits), fingerprint))
        {
            pos = p + kTablePrefixLength;
            continue;
        }

        embedded_table entry{};
        bool found = false;
        for (const settings_prefix& prefix : kPrefixes)
            if (MatchEmbedding(text, closing, p, fingerprint, prefix, entry))
            {
                found = true;
                break;
            }

        if (found)
        {
            entries.push_back(entry);
            pos = (size_t)entry.fCutOffset + entry.fCutLength;
        }
        else
            pos = p + kTablePrefixLength;
    }
    return entries;
}

// Collects the top-level "Table_<hex>" properties of one namespace.
struct table_property_sweep
{
    std::vector<std::pair<std::string, dng_fingerprint>> fFound;
};

bool CollectTableProperty(const char* /* ns */, const char* path, void* callbackData)
{
    auto& sweep = *static_cast<table_property_sweep*>(callbackData);
    const std::string_view name(path ? path : "");
    const size_t tail = kTablePrefixLength + kHexDigits;
    if (name.size() < tail)
        return true;
    const size_t start = name.size() - tail;
    if (name.compare(start, kTablePrefixLength, kTablePrefix) != 0)
        return true;
    if (start != 0 && name[start - 1] != ':')
        return true;
    const std::string digits(name.substr(start + kTablePrefixLength));
    dng_fingerprint fingerprint;
    fingerprint.FromUtf8HexString(digits.c_str());
    if (!fingerprint.IsNull())
        sweep.fFound.emplace_back(std::string(name), fingerprint);
    return true;
}

void SweepTableProperties(dng_memory_allocator& allocator, dng_xmp& xmp, const char* ns,
                          dng_big_table_dictionary& dictionary)
{
    // Removing properties while the toolkit iterates them is not safe, so
    // the visit only collects.
    table_property_sweep sweep;
    xmp.IteratePaths(CollectTableProperty, &sweep, ns, nullptr, true);
    for (const auto& [path, fingerprint] : sweep.fFound)
    {
        if (!dictionary.HasTable(fingerprint))
        {
            dng_string value;
            if (xmp.GetString(ns, path.c_str(), value))
                AddDecodedTable(allocator, dictionary, fingerprint, value.Get(), value.Length());
        }
        xmp.Remove(ns, path.c_str());
    }
}

} // namespace

// ---- dng_big_table_storage ---------------------------------------------------

dng_big_table_storage::~dng_big_table_storage() = default;

bool dng_big_table_storage::ReadTable(dng_big_table& /* table */,
                                      const dng_fingerprint& /* fingerprint */,
                                      dng_memory_allocator& /* allocator */)
{
    return false;
}

bool dng_big_table_storage::WriteTable(const dng_big_table& table,
                                       const dng_fingerprint& /* fingerprint */,
                                       dng_memory_allocator& /* allocator */)
{
    return (table.Flags() & 1) != 0;
}

bool dng_big_table_storage::GetReplacementFingerprint(const dng_fingerprint& /* fingerprint */,
                                                      dng_fingerprint& /* replacement */)
{
    return false;
}

// ---- accessors ---------------------------------------------------------------

dng_big_table_accessor::~dng_big_table_accessor() = default;

dng_big_table_dictionary::~dng_big_table_dictionary() = default;

bool dng_big_table_dictionary::HasTable(const dng_fingerprint& fingerprint) const
{
    return fTables.find(fingerprint) != fTables.end();
}

bool dng_big_table_dictionary::GetTable(const dng_fingerprint& fingerprint,
                                        dng_ref_counted_block& block) const
{
    const auto it = fTables.find(fingerprint);
    if (it == fTables.end())
        return false;
    block = it->second;
    return true;
}

void dng_big_table_dictionary::AddTable(const dng_fingerprint& fingerprint,
                                        const dng_ref_counted_block& block)
{
    fTables.emplace(fingerprint, block);
}

void dng_big_table_dictionary::CopyTo(dng_big_table_accessor& destination) const
{
    for (const auto& [fingerprint, block] : fTables)
        destination.AddTable(fingerprint, block);
}

bool dng_big_table_dictionary::GetReplacementFingerprint(const dng_fingerprint& /* fingerprint */,
                                                         dng_fingerprint& /* replacement */) const
{
    return false;
}

// ---- one table through XMP ---------------------------------------------------

bool dng_big_table::ReadFromXMP(const dng_xmp& xmp, const char* ns,
                                const dng_fingerprint& fingerprint, dng_big_table_storage* storage,
                                dng_abort_sniffer* sniffer)
{
    if (GetFromCache(fingerprint))
        return true;

    if (storage && storage->ReadTable(*this, fingerprint, xmp.Allocator()))
        return true;

    dng_host host(&xmp.Allocator(), sniffer);
    host.SniffForAbort();

    dng_string text;
    if (!xmp.GetString(ns, TablePropertyName(fingerprint).c_str(), text))
        return false;

    host.SniffForAbort();
    const bool ok = DecodeFromString(host, text);
    host.SniffForAbort();
    return ok;
}

void dng_big_table::WriteToXMP(dng_xmp& xmp, const char* ns, const char* path,
                               dng_big_table_storage& storage) const
{
    const dng_fingerprint fingerprint = Fingerprint();
    if (fingerprint.IsNull() || IsMissing())
    {
        xmp.Remove(ns, path);
        return;
    }

    char hex[kHexDigits + 1];
    fingerprint.ToUtf8HexString(hex);
    xmp.Set(ns, path, hex);

    if (storage.WriteTable(*this, fingerprint, xmp.Allocator()))
        return;

    // Equal fingerprints mean equal content, so one embedded copy serves
    // every reference.
    const std::string name = TablePropertyName(fingerprint);
    if (xmp.Exists(ns, name.c_str()))
        return;

    std::unique_ptr<dng_memory_block> text(EncodeAsString(xmp.Allocator()));
    xmp.Set(ns, name.c_str(), text->Buffer_char());
}

// ---- packets -----------------------------------------------------------------

void ExtractBigTablesFromXMP(dng_host& host, dng_xmp& xmp, dng_big_table_dictionary& dictionary,
                             const void* packet, uint32 packetLength)
{
    dng_memory_allocator& allocator = host.Allocator();

    // A private, NUL-terminated copy: the scan cuts tables out of it in
    // place.
    std::unique_ptr<dng_memory_block> copy(host.Allocate(SafeAdd(packetLength, (uint32)1)));
    char* buffer = copy->Buffer_char();
    if (packetLength)
        std::memcpy(buffer, packet, packetLength);
    buffer[packetLength] = 0;

    const std::string_view text(buffer, packetLength);
    const std::vector<embedded_table> entries = FindEmbeddedTables(text);

    if (entries.empty())
        xmp.Parse(host, buffer, packetLength);
    else
    {
        for (const embedded_table& entry : entries)
            AddDecodedTable(allocator, dictionary, entry.fFingerprint, buffer + entry.fValueOffset,
                            entry.fValueLength);

        // Regions are in increasing order and never overlap, so the packet
        // can be compacted in place.
        uint32 write = 0;
        uint32 read = 0;
        for (const embedded_table& entry : entries)
        {
            const uint32 keep = entry.fCutOffset - read;
            std::memmove(buffer + write, buffer + read, keep);
            write += keep;
            read = entry.fCutOffset + entry.fCutLength;
        }
        std::memmove(buffer + write, buffer + read, packetLength - read);
        write += packetLength - read;
        buffer[write] = 0;

        xmp.Parse(host, buffer, write);
    }

    SweepTableProperties(allocator, xmp, kXMP_NS_VXS, dictionary);
    SweepTableProperties(allocator, xmp, XMP_NS_VXSS, dictionary);
}
