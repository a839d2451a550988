// The host image editor's action descriptors: typed values under keys, the
// binary stored form (version 16, big-endian) and a readable dump into the
// log. A descriptor and its values belong to one thread at a time; values
// are shared between holders through shared pointers and are not copied on
// write, so a change through one holder is seen by all.

#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_memory_allocator;
class dng_memory_block;
class dng_stream;
class dng_string_list;

/// Four-character code from its letters, first letter in the high byte.
constexpr uint32 VXActionCode(const char (&s)[5])
{
    return ((uint32)(uint8)s[0] << 24) | ((uint32)(uint8)s[1] << 16) |
           ((uint32)(uint8)s[2] << 8) | (uint32)(uint8)s[3];
}

/// Nesting limits of the stored form: descriptors and lists inside each
/// other. Real descriptors nest a handful of levels; the limit keeps a
/// hostile file from exhausting the stack.
constexpr uint32 kMaxActionDescriptorDepth = 64;

/// A key: a non-empty text, or else a four-character code.
class vx_action_key
{
public:
    vx_action_key() = default;
    explicit vx_action_key(uint32 code) : fCode(code) {}

    uint32 Code() const { return fCode; }
    const dng_string& Text() const { return fText; }
    void SetText(const dng_string& text) { fText = text; }

    bool operator==(const vx_action_key& other) const
    {
        return fText == other.fText && fCode == other.fCode;
    }
    bool operator!=(const vx_action_key& other) const { return !(*this == other); }

    /// Writes length and text, or length 0 and the code. Byte order is the
    /// stream's.
    void Write(dng_stream& stream) const;

    /// Reads a key: length 0 reads the code and empties the text, otherwise
    /// the text is read and the code becomes 0. Throws the stream's
    /// end-of-file error (100011) when the length exceeds what is left.
    void Read(dng_stream& stream);

    /// The text, else the code's four letters, else an empty text (code 0).
    dng_string DisplayText() const;

private:
    dng_string fText;
    uint32 fCode = 0;
};

/// A typed value of the stored form.
class vx_action_value
{
public:
    virtual ~vx_action_value() = default;

    /// The four-character type code.
    virtual uint32 Type() const = 0;

    /// Writes the value's body in the stream's byte order.
    virtual void Write(dng_stream& stream) const = 0;

    /// Replaces the content with a body read from the stream (lists and
    /// descriptors append). Bad data throws 100006, a short stream 100011;
    /// what was appended before the failure stays.
    virtual void Read(dng_stream& stream) = 0;

    /// One information line per value in the log, `indent` spaces in.
    virtual void Dump(uint32 indent) const = 0;
};

using vx_action_value_ptr = std::shared_ptr<vx_action_value>;

/// A new empty value of the class of `type`; unknown codes throw 100006.
vx_action_value_ptr MakeActionValue(uint32 type);

/// Unicode string of the stored form: count of UTF-16 units including the
/// terminating zero, then the units. Reading throws 100006 "Zero length
/// unicode string" and "Missing null termination for unicode string", and
/// 100011 when the count exceeds what the stream holds.
void WriteActionUnicodeString(dng_stream& stream, const dng_string& text);
dng_string ReadActionUnicodeString(dng_stream& stream);

class vx_action_list;

class vx_action_descriptor : public vx_action_value
{
public:
    struct item
    {
        vx_action_key fKey;
        vx_action_value_ptr fValue;
    };

    /// Made for reading: class code 'null', no name, no items.
    vx_action_descriptor();

    uint32 Type() const override { return VXActionCode("Objc"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;

    dng_string fName;
    vx_action_key fClassID;
    std::vector<item> fItems;

    // Keyed access. Put appends even when the key is present; Get uses the
    // first item with the key and the wanted type and returns false (outputs
    // untouched) when there is none.

    bool HasKey(const vx_action_key& key) const;

    void PutString(const vx_action_key& key, const dng_string& value);
    bool GetString(const vx_action_key& key, dng_string& value) const;

    /// The block's bytes up to its first zero byte; an empty text when null.
    void PutStringFromBlock(const vx_action_key& key, const dng_memory_block* block);

    /// One text of the strings joined with ";". Getting appends the parts:
    /// empty parts are kept, except after a final ";"; an empty text adds
    /// nothing.
    void PutStringList(const vx_action_key& key, const dng_string_list& list);
    bool GetStringList(const vx_action_key& key, dng_string_list& list) const;

    void PutInteger(const vx_action_key& key, int32 value);
    bool GetInteger(const vx_action_key& key, int32& value) const;

    /// A list of `count` integers. Getting needs a list of at least `count`
    /// items whose first `count` are integers; on false the values before
    /// the first other item are already stored.
    void PutIntegerList(const vx_action_key& key, uint32 count, const int32* values);
    bool GetIntegerList(const vx_action_key& key, uint32 count, int32* values) const;

    /// A new list sharing the items of the first list under the key.
    bool GetList(const vx_action_key& key, std::unique_ptr<vx_action_list>& list) const;
    bool GetListCount(const vx_action_key& key, uint32& count) const;

    void PutFloat(const vx_action_key& key, real64 value);
    bool GetFloat(const vx_action_key& key, real64& value) const;

    void PutBoolean(const vx_action_key& key, bool value);
    bool GetBoolean(const vx_action_key& key, bool& value) const;

    void PutEnum(const vx_action_key& key, const vx_action_key& enumType,
                 const vx_action_key& enumValue);
    /// Either output may be null.
    bool GetEnum(const vx_action_key& key, vx_action_key* enumType,
                 vx_action_key* enumValue) const;
    bool GetEnumValue(const vx_action_key& key, uint32& code) const;

    /// A copy of `size` bytes.
    void PutData(const vx_action_key& key, const void* data, uint32 size);
    /// A new block from `allocator` holding the data; a size of 0 returns
    /// true and leaves `block` as it was. Allocation errors propagate.
    bool GetData(const vx_action_key& key, std::unique_ptr<dng_memory_block>& block,
                 dng_memory_allocator& allocator) const;

    // Stored form: version 16 then the body, big-endian whatever the
    // stream's byte order (restored afterwards).

    /// Appends the items of a stored descriptor. Throws 100006 "Descriptor
    /// version not 16" before reading anything else, and the errors of
    /// Read.
    void ReadStored(dng_stream& stream);
    void WriteStored(dng_stream& stream) const;

    /// The stored form in one new block from `allocator`.
    void WriteToBlock(std::unique_ptr<dng_memory_block>& block,
                      dng_memory_allocator& allocator) const;

protected:
    void DumpAs(const char* what, uint32 indent) const;

private:
    const vx_action_value* Find(const vx_action_key& key, uint32 type) const;
    void Append(const vx_action_key& key, vx_action_value_ptr value);
};

class vx_action_global_object : public vx_action_descriptor
{
public:
    uint32 Type() const override { return VXActionCode("GlbO"); }
};

class vx_action_list : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("VlLs"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;

    std::vector<vx_action_value_ptr> fItems;

protected:
    void DumpAs(const char* what, uint32 indent) const;
};

class vx_action_reference : public vx_action_list
{
public:
    uint32 Type() const override { return VXActionCode("obj "); }
    void Dump(uint32 indent) const override;
};

class vx_action_float : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("doub"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    real64 fValue = 0.0;
};

class vx_action_unit_float : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("UntF"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    uint32 fUnit = 0;
    real64 fValue = 0.0;
};

class vx_action_text : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("TEXT"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fText;
};

class vx_action_enum : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("enum"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    vx_action_key fEnumType;
    vx_action_key fEnumValue;
};

class vx_action_integer : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("long"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    int32 fValue = 0;
};

class vx_action_integer64 : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("comp"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    int64 fValue = 0;
};

class vx_action_boolean : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("bool"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    bool fValue = false;
};

class vx_action_class : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("Clss"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fName;
    vx_action_key fClassID;

protected:
    void DumpAs(const char* what, uint32 indent) const;
};

class vx_action_type : public vx_action_class
{
public:
    uint32 Type() const override { return VXActionCode("type"); }
    void Dump(uint32 indent) const override;
};

class vx_action_global_class : public vx_action_class
{
public:
    uint32 Type() const override { return VXActionCode("GlbC"); }
};

class vx_action_data : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("tdta"); }
    void Write(dng_stream& stream) const override;
    /// Throws 100011 when the size exceeds what the stream holds (checked
    /// before allocating).
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    uint32 Size() const { return (uint32)fBytes.size(); }
    std::vector<uint8> fBytes;
};

class vx_action_alias : public vx_action_data
{
public:
    uint32 Type() const override { return VXActionCode("alis"); }
    void Dump(uint32 indent) const override;
};

class vx_action_property : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("prop"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fName;
    vx_action_key fClassID;
    vx_action_key fPropertyKey;
};

class vx_action_enumerated_reference : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("Enmr"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fName;
    vx_action_key fClassID;
    vx_action_key fEnumType;
    vx_action_key fEnumValue;
};

class vx_action_offset : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("rele"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fName;
    vx_action_key fClassID;
    int32 fValue = 0;
};

class vx_action_index : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("indx"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fName;
    vx_action_key fClassID;
    uint32 fValue = 0;

protected:
    void DumpAs(const char* what, uint32 indent) const;
};

class vx_action_identifier : public vx_action_index
{
public:
    uint32 Type() const override { return VXActionCode("Idnt"); }
    void Dump(uint32 indent) const override;
};

class vx_action_name : public vx_action_value
{
public:
    uint32 Type() const override { return VXActionCode("name"); }
    void Write(dng_stream& stream) const override;
    void Read(dng_stream& stream) override;
    void Dump(uint32 indent) const override;
    dng_string fName;
    vx_action_key fClassID;
    dng_string fValue;
};
