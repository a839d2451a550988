// Text of the DNG layer: UTF-8 held in shared immutable storage.
//
// Strings are copied far more often than they are changed, so a copy only
// bumps an atomic reference count; every change builds one new text and
// leaves other holders of the old one untouched.

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dng/dng_memory.h"
#include "dng/dng_types.h"

/// UTF-8 text shared copy-on-write. An empty string holds no storage.
/// Lengths are byte counts and always fit 32 bits; a text that would not
/// fails with 100000 "Overflow in unsigned integer conversion". Exhausted
/// memory is 100005.
/// Threads: copies of one string may live and die on different threads; one
/// object must not be modified by two threads at once.
class dng_string
{
public:
    dng_string() = default;
    /// Same as Set(s).
    explicit dng_string(const char* s) { Set(s); }
    dng_string(const dng_string&) = default;
    dng_string(dng_string&&) noexcept = default;
    dng_string& operator=(const dng_string&) = default;
    dng_string& operator=(dng_string&&) noexcept = default;
    ~dng_string() = default;

    // ---- Setting and access ------------------------------------------------

    /// Copies the C string. Null or "" empties the string; a text equal to the
    /// current one keeps the current storage.
    void Set(const char* s);

    /// The text, "" when empty; valid until the string is next changed.
    const char* Get() const { return fText ? fText->c_str() : ""; }

    /// Bytes of text (0 when empty).
    uint32 Length() const { return fText ? (uint32)fText->size() : 0; }

    bool IsEmpty() const { return !fText; }

    void Clear() { fText.reset(); }

    /// True when no byte before the first NUL is 0x80 or above.
    bool IsASCII() const;

    // ---- Setting from other encodings --------------------------------------

    /// Decodes and re-encodes every UTF-8 sequence; each malformed sequence
    /// becomes U+FFFD.
    void Set_UTF8(const char* s);

    /// ASCII is kept as it is; other text is converted from the system's
    /// 8-bit encoding. A failed conversion empties the string.
    void Set_SystemEncoding(const char* s);

    /// ASCII is kept as it is; other text is converted from JIS X 0208-1990.
    /// A failed conversion empties the string.
    void Set_JIS_X0208_1990(const char* s);

    /// ASCII kept, valid UTF-8 through Set_UTF8, anything else through
    /// Set_SystemEncoding.
    void Set_UTF8_or_System(const char* s);

    /// Zero-terminated UTF-16; a leading 0xFEFF is skipped, a leading 0xFFFE
    /// is skipped and byte-swaps the rest. Surrogate pairs combine; an
    /// unpaired surrogate is kept as its own code point. Null empties.
    /// Throws 100016 when the output size overflows.
    void Set_UTF16(const uint16* s);

    /// Converts `s` from the platform encoding `encoding` (see
    /// platform/vv_text_encoding.h); a failed or empty conversion empties the
    /// string. Throws 100016 when the output size overflows.
    void SetFromTextEncoding(const char* s, uint32 encoding);

    /// True when every UTF-8 sequence of the C string decodes without error.
    static bool IsUTF8(const char* s);

    // ---- Getting in other encodings ----------------------------------------

    /// Fills `buffer` with the text in the system encoding and a terminator;
    /// returns the byte count without the terminator. A failed conversion
    /// gives one zero byte and 0.
    uint32 Get_SystemEncoding(dng_memory_data& buffer) const;

    /// Fills `buffer` with the text as UTF-16 units and a zero unit; returns
    /// the unit count without the terminator.
    uint32 Get_UTF16(dng_memory_data& buffer) const;

    // ---- Comparison and search ---------------------------------------------
    // The case-insensitive forms fold only ASCII letters.

    /// Byte equality; two empty strings are equal.
    bool operator==(const dng_string& other) const;
    bool operator!=(const dng_string& other) const { return !(*this == other); }

    /// The whole text equals `s`.
    bool Matches(const char* s, bool caseSensitive = false) const;
    static bool Matches(const char* a, const char* b, bool caseSensitive = false);

    /// The text begins with `s` (an empty `s` always matches).
    bool StartsWith(const char* s, bool caseSensitive = false) const;

    /// The text ends with `s`.
    bool EndsWith(const char* s, bool caseSensitive = false) const;

    /// Finds the first occurrence of `s`; `offset` (when given) is -1 or its
    /// byte position. An empty `s` is found at 0.
    bool Contains(const char* s, bool caseSensitive = false, int32* offset = nullptr) const;

    /// Orders two texts for people (-1, 0, 1) through the platform's Unicode
    /// collation; an empty text sorts first. With `digitsAsNumbers`, digit
    /// runs compare by value. A failing collation gives -1.
    /// Thread-safe: serialised by the platform's collation mutex.
    static int32 Compare(const dng_string& a, const dng_string& b, bool digitsAsNumbers = false);

    // ---- Modification (new storage only when something changes) ------------

    void Append(const char* s);

    /// Replaces the first occurrence of `oldText` by `newText`; an empty
    /// `oldText` inserts at the front. Returns whether anything was replaced.
    bool Replace(const char* oldText, const char* newText, bool caseSensitive = true);

    /// Replaces every byte `oldChar` by `newChar` (a NUL replacement stays
    /// inside the stored text).
    void ReplaceChar(char oldChar, char newChar);

    /// Drops `prefix` from the front when the text starts with it.
    bool RemovePrefix(const char* prefix, bool caseSensitive = false);

    /// Keeps at most `maxBytes` bytes, never splitting a UTF-8 sequence.
    void Truncate(uint32 maxBytes);

    /// Remove spaces (0x20 only); true when anything was removed.
    bool TrimLeadingBlanks();
    bool TrimTrailingBlanks();

    /// ASCII letters only.
    void SetUppercase();
    void SetLowercase();

    /// Turns CR LF, LF CR, lone CR and lone LF into `ending` (0x0A or 0x0D).
    /// A text without the other line-ending byte is left unchanged.
    void SetLineEndings(char ending);

    /// Drops bytes 0x01-0x09, 0x0B, 0x0C and 0x0E-0x1F.
    void RemoveControlChars();

    /// Keeps digits, "E", "e", "+", "-" and "."; each run of other code
    /// points becomes one comma.
    void NormalizeAsCommaSeparatedNumbers();

private:
    typedef std::basic_string<char, std::char_traits<char>, dng_std_allocator<char>> storage;

    // Stores `length` bytes at `s` as the new text (empty drops the storage).
    void SetBytes(const char* s, std::size_t length);

    std::shared_ptr<const storage> fText;
};

/// A text with translations: a default text and (language, text) pairs in
/// insertion order. A value type; not thread-safe for concurrent changes.
class dng_local_string
{
public:
    dng_local_string() = default;
    explicit dng_local_string(const dng_string& defaultText) : fDefaultText(defaultText) {}

    /// Default text = s; translations dropped.
    void Set(const char* s);

    /// Default text only; translations kept.
    void SetDefaultText(const dng_string& text) { fDefaultText = text; }

    /// Empty default text, no translations.
    void Clear();

    /// Appends a pair; the language is truncated to 255 bytes.
    void AddTranslation(const dng_string& language, const dng_string& translation);

    const dng_string& DefaultText() const { return fDefaultText; }

    uint32 TranslationCount() const { return (uint32)fTranslations.size(); }
    const dng_string& Language(uint32 index) const { return fTranslations[index].first; }
    const dng_string& Translation(uint32 index) const { return fTranslations[index].second; }

    /// The text to show for `language`: a tag of 5 bytes or more first looks
    /// for a translation whose language starts with the whole tag; then a tag
    /// of 2 bytes or more looks for one starting with its first two bytes
    /// (both ASCII case-insensitive); otherwise the default text.
    const dng_string& LocalText(const dng_string& language) const;

    bool operator==(const dng_local_string& other) const;
    bool operator!=(const dng_local_string& other) const { return !(*this == other); }

    /// Truncates the default text and every translation (not the languages).
    void Truncate(uint32 maxBytes);

private:
    dng_string fDefaultText;
    std::vector<std::pair<dng_string, dng_string>> fTranslations;
};
