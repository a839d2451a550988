#include "vx_sdk/source/runtime/vx_action_descriptor.h"

#include <bit>
#include <cstdarg>
#include <cstring>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace
{

constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// Restores the stream's byte order when the stored form is done with it.
class byte_order_scope
{
public:
    byte_order_scope(dng_stream& stream, bool bigEndian) : fStream(stream), fSaved(stream.SwapBytes())
    {
        fStream.SetSwapBytes(bigEndian ? kHostIsLittleEndian : !kHostIsLittleEndian);
    }
    ~byte_order_scope() { fStream.SetSwapBytes(fSaved); }

private:
    dng_stream& fStream;
    bool fSaved;
};

// Nesting depth of descriptors and lists being read on this thread; bounded
// so that a crafted stream cannot recurse until the stack runs out.
thread_local uint32 gReadDepth = 0;

class read_depth_scope
{
public:
    read_depth_scope()
    {
        if (gReadDepth >= kMaxActionDescriptorDepth)
            ThrowBadFormat("Descriptor nesting too deep");
        ++gReadDepth;
    }
    ~read_depth_scope() { --gReadDepth; }
};

// Counts and sizes come from the stream: compare them with what is left
// before allocating anything for them.
void CheckRemaining(dng_stream& stream, uint64 bytes)
{
    const uint64 length = stream.Length();
    const uint64 position = stream.Position();
    if (position > length || bytes > length - position)
        Throw_dng_error(dng_error_end_of_file, nullptr, "Action descriptor truncated");
}

void Line(uint32 indent, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Line(uint32 indent, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vx_log_manager::Get().LogV(kLogInfo, kLogCategoryEngine, 0, indent, nullptr, 0, nullptr,
                               nullptr, nullptr, format, args);
    va_end(args);
}

char CodeLetter(uint32 code, uint32 shift)
{
    return (char)((code >> shift) & 0xFF);
}

void WriteItemValue(dng_stream& stream, const vx_action_value& value)
{
    stream.Put_uint32(value.Type());
    value.Write(stream);
}

vx_action_value_ptr ReadItemValue(dng_stream& stream)
{
    const uint32 type = stream.Get_uint32();
    vx_action_value_ptr value = MakeActionValue(type);
    value->Read(stream);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------

void vx_action_key::Write(dng_stream& stream) const
{
    const uint32 length = fText.Length();
    stream.Put_uint32(length);
    if (length > 0)
        stream.Put(fText.Get(), length);
    else
        stream.Put_uint32(fCode);
}

void vx_action_key::Read(dng_stream& stream)
{
    const uint32 length = stream.Get_uint32();
    if (length == 0)
    {
        fCode = stream.Get_uint32();
        fText.Clear();
        return;
    }
    CheckRemaining(stream, length);
    std::vector<char> text((size_t)length + 1, 0);
    stream.Get(text.data(), length);
    fText.Set(text.data());
    fCode = 0;
}

dng_string vx_action_key::DisplayText() const
{
    if (!fText.IsEmpty())
        return fText;
    dng_string result;
    if (fCode != 0)
    {
        const char letters[5] = {CodeLetter(fCode, 24), CodeLetter(fCode, 16),
                                 CodeLetter(fCode, 8), CodeLetter(fCode, 0), 0};
        result.Set(letters);
    }
    return result;
}

// ---------------------------------------------------------------------------

void WriteActionUnicodeString(dng_stream& stream, const dng_string& text)
{
    dng_memory_data buffer;
    const uint32 units = text.Get_UTF16(buffer);
    stream.Put_uint32(units + 1);
    const uint16* data = buffer.Buffer_uint16();
    for (uint32 i = 0; i <= units; ++i)
        stream.Put_uint16(i < units ? data[i] : 0);
}

dng_string ReadActionUnicodeString(dng_stream& stream)
{
    const uint32 count = stream.Get_uint32();
    if (count == 0)
        ThrowBadFormat("Zero length unicode string");
    CheckRemaining(stream, (uint64)count * 2);
    std::vector<uint16> units(count);
    for (uint32 i = 0; i < count; ++i)
        units[i] = stream.Get_uint16();
    if (units[count - 1] != 0)
        ThrowBadFormat("Missing null termination for unicode string");
    dng_string text;
    text.Set_UTF16(units.data());
    return text;
}

vx_action_value_ptr MakeActionValue(uint32 type)
{
    switch (type)
    {
        case VXActionCode("Objc"): return std::make_shared<vx_action_descriptor>();
        case VXActionCode("GlbO"): return std::make_shared<vx_action_global_object>();
        case VXActionCode("VlLs"): return std::make_shared<vx_action_list>();
        case VXActionCode("obj "): return std::make_shared<vx_action_reference>();
        case VXActionCode("doub"): return std::make_shared<vx_action_float>();
        case VXActionCode("UntF"): return std::make_shared<vx_action_unit_float>();
        case VXActionCode("TEXT"): return std::make_shared<vx_action_text>();
        case VXActionCode("enum"): return std::make_shared<vx_action_enum>();
        case VXActionCode("long"): return std::make_shared<vx_action_integer>();
        case VXActionCode("comp"): return std::make_shared<vx_action_integer64>();
        case VXActionCode("bool"): return std::make_shared<vx_action_boolean>();
        case VXActionCode("Clss"): return std::make_shared<vx_action_class>();
        case VXActionCode("type"): return std::make_shared<vx_action_type>();
        case VXActionCode("GlbC"): return std::make_shared<vx_action_global_class>();
        case VXActionCode("tdta"): return std::make_shared<vx_action_data>();
        case VXActionCode("alis"): return std::make_shared<vx_action_alias>();
        case VXActionCode("prop"): return std::make_shared<vx_action_property>();
        case VXActionCode("Enmr"): return std::make_shared<vx_action_enumerated_reference>();
        case VXActionCode("rele"): return std::make_shared<vx_action_offset>();
        case VXActionCode("indx"): return std::make_shared<vx_action_index>();
        case VXActionCode("Idnt"): return std::make_shared<vx_action_identifier>();
        case VXActionCode("name"): return std::make_shared<vx_action_name>();
        default: break;
    }
    ThrowBadFormat();
}

// ---------------------------------------------------------------------------
// Descriptor

vx_action_descriptor::vx_action_descriptor() : fClassID(VXActionCode("null")) {}

void vx_action_descriptor::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
    stream.Put_uint32((uint32)fItems.size());
    for (const item& i : fItems)
    {
        i.fKey.Write(stream);
        WriteItemValue(stream, *i.fValue);
    }
}

void vx_action_descriptor::Read(dng_stream& stream)
{
    read_depth_scope depth;
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
    const uint32 count = stream.Get_uint32();
    for (uint32 n = 0; n < count; ++n)
    {
        vx_action_key key;
        key.Read(stream);
        vx_action_value_ptr value = ReadItemValue(stream);
        fItems.push_back({key, std::move(value)});
    }
}

void vx_action_descriptor::DumpAs(const char* /*what*/, uint32 indent) const
{
    Line(indent, "Descriptor, name = '%s', class = '%s', count = %u\n", fName.Get(),
         fClassID.DisplayText().Get(), (uint32)fItems.size());
    for (uint32 n = 0; n < (uint32)fItems.size(); ++n)
    {
        Line(indent + 4, "Key [%u] = '%s'\n", n, fItems[n].fKey.DisplayText().Get());
        fItems[n].fValue->Dump(indent + 8);
    }
}

void vx_action_descriptor::Dump(uint32 indent) const
{
    DumpAs("Descriptor", indent);
}

const vx_action_value* vx_action_descriptor::Find(const vx_action_key& key, uint32 type) const
{
    for (const item& i : fItems)
        if (i.fKey == key && i.fValue && i.fValue->Type() == type)
            return i.fValue.get();
    return nullptr;
}

void vx_action_descriptor::Append(const vx_action_key& key, vx_action_value_ptr value)
{
    fItems.push_back({key, std::move(value)});
}

bool vx_action_descriptor::HasKey(const vx_action_key& key) const
{
    for (const item& i : fItems)
        if (i.fKey == key)
            return true;
    return false;
}

void vx_action_descriptor::PutString(const vx_action_key& key, const dng_string& value)
{
    auto text = std::make_shared<vx_action_text>();
    text->fText = value;
    Append(key, std::move(text));
}

bool vx_action_descriptor::GetString(const vx_action_key& key, dng_string& value) const
{
    const auto* text = static_cast<const vx_action_text*>(Find(key, VXActionCode("TEXT")));
    if (!text)
        return false;
    value = text->fText;
    return true;
}

void vx_action_descriptor::PutStringFromBlock(const vx_action_key& key,
                                              const dng_memory_block* block)
{
    dng_string value;
    if (block)
    {
        // The block need not be terminated: stop at its end as well.
        const char* bytes = block->Buffer_char();
        const size_t size = block->LogicalSize();
        const void* zero = size ? std::memchr(bytes, 0, size) : nullptr;
        const size_t length = zero ? (size_t)((const char*)zero - bytes) : size;
        value.Set(std::string(bytes, length).c_str());
    }
    PutString(key, value);
}

void vx_action_descriptor::PutStringList(const vx_action_key& key, const dng_string_list& list)
{
    std::string joined;
    for (uint32 n = 0; n < list.Count(); ++n)
    {
        if (n)
            joined += ';';
        joined += list[n].Get();
    }
    dng_string value;
    value.Set(joined.c_str());
    PutString(key, value);
}

bool vx_action_descriptor::GetStringList(const vx_action_key& key, dng_string_list& list) const
{
    dng_string value;
    if (!GetString(key, value))
        return false;
    const std::string text = value.Get();
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find(';', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        dng_string part;
        part.Set(text.substr(start, stop - start).c_str());
        list.Insert(list.Count(), part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

void vx_action_descriptor::PutInteger(const vx_action_key& key, int32 value)
{
    auto v = std::make_shared<vx_action_integer>();
    v->fValue = value;
    Append(key, std::move(v));
}

bool vx_action_descriptor::GetInteger(const vx_action_key& key, int32& value) const
{
    const auto* v = static_cast<const vx_action_integer*>(Find(key, VXActionCode("long")));
    if (!v)
        return false;
    value = v->fValue;
    return true;
}

void vx_action_descriptor::PutIntegerList(const vx_action_key& key, uint32 count,
                                          const int32* values)
{
    auto list = std::make_shared<vx_action_list>();
    for (uint32 n = 0; n < count; ++n)
    {
        auto v = std::make_shared<vx_action_integer>();
        v->fValue = values[n];
        list->fItems.push_back(std::move(v));
    }
    Append(key, std::move(list));
}

bool vx_action_descriptor::GetIntegerList(const vx_action_key& key, uint32 count,
                                          int32* values) const
{
    const auto* list = static_cast<const vx_action_list*>(Find(key, VXActionCode("VlLs")));
    if (!list || list->fItems.size() < count)
        return false;
    for (uint32 n = 0; n < count; ++n)
    {
        const vx_action_value* item = list->fItems[n].get();
        if (!item || item->Type() != VXActionCode("long"))
            return false;
        values[n] = static_cast<const vx_action_integer*>(item)->fValue;
    }
    return true;
}

bool vx_action_descriptor::GetList(const vx_action_key& key,
                                   std::unique_ptr<vx_action_list>& list) const
{
    const auto* found = static_cast<const vx_action_list*>(Find(key, VXActionCode("VlLs")));
    if (!found)
        return false;
    auto copy = std::make_unique<vx_action_list>();
    copy->fItems = found->fItems;
    list = std::move(copy);
    return true;
}

bool vx_action_descriptor::GetListCount(const vx_action_key& key, uint32& count) const
{
    const auto* found = static_cast<const vx_action_list*>(Find(key, VXActionCode("VlLs")));
    if (!found)
        return false;
    count = (uint32)found->fItems.size();
    return true;
}

void vx_action_descriptor::PutFloat(const vx_action_key& key, real64 value)
{
    auto v = std::make_shared<vx_action_float>();
    v->fValue = value;
    Append(key, std::move(v));
}

bool vx_action_descriptor::GetFloat(const vx_action_key& key, real64& value) const
{
    const auto* v = static_cast<const vx_action_float*>(Find(key, VXActionCode("doub")));
    if (!v)
        return false;
    value = v->fValue;
    return true;
}

void vx_action_descriptor::PutBoolean(const vx_action_key& key, bool value)
{
    auto v = std::make_shared<vx_action_boolean>();
    v->fValue = value;
    Append(key, std::move(v));
}

bool vx_action_descriptor::GetBoolean(const vx_action_key& key, bool& value) const
{
    const auto* v = static_cast<const vx_action_boolean*>(Find(key, VXActionCode("bool")));
    if (!v)
        return false;
    value = v->fValue;
    return true;
}

void vx_action_descriptor::PutEnum(const vx_action_key& key, const vx_action_key& enumType,
                                   const vx_action_key& enumValue)
{
    auto v = std::make_shared<vx_action_enum>();
    v->fEnumType = enumType;
    v->fEnumValue = enumValue;
    Append(key, std::move(v));
}

bool vx_action_descriptor::GetEnum(const vx_action_key& key, vx_action_key* enumType,
                                   vx_action_key* enumValue) const
{
    const auto* v = static_cast<const vx_action_enum*>(Find(key, VXActionCode("enum")));
    if (!v)
        return false;
    if (enumType)
        *enumType = v->fEnumType;
    if (enumValue)
        *enumValue = v->fEnumValue;
    return true;
}

bool vx_action_descriptor::GetEnumValue(const vx_action_key& key, uint32& code) const
{
    vx_action_key value;
    if (!GetEnum(key, nullptr, &value))
        return false;
    code = value.Code();
    return true;
}

void vx_action_descriptor::PutData(const vx_action_key& key, const void* data, uint32 size)
{
    auto v = std::make_shared<vx_action_data>();
    if (size)
        v->fBytes.assign((const uint8*)data, (const uint8*)data + size);
    Append(key, std::move(v));
}

bool vx_action_descriptor::GetData(const vx_action_key& key,
                                   std::unique_ptr<dng_memory_block>& block,
                                   dng_memory_allocator& allocator) const
{
    const auto* v = static_cast<const vx_action_data*>(Find(key, VXActionCode("tdta")));
    if (!v)
        return false;
    if (v->Size() == 0)
        return true;
    std::unique_ptr<dng_memory_block> copy(allocator.Allocate(v->Size()));
    std::memcpy(copy->Buffer(), v->fBytes.data(), v->Size());
    block = std::move(copy);
    return true;
}

void vx_action_descriptor::ReadStored(dng_stream& stream)
{
    byte_order_scope order(stream, true);
    if (stream.Get_uint32() != 16)
        ThrowBadFormat("Descriptor version not 16");
    Read(stream);
}

void vx_action_descriptor::WriteStored(dng_stream& stream) const
{
    byte_order_scope order(stream, true);
    stream.Put_uint32(16);
    Write(stream);
}

void vx_action_descriptor::WriteToBlock(std::unique_ptr<dng_memory_block>& block,
                                        dng_memory_allocator& allocator) const
{
    dng_memory_stream stream(allocator, nullptr, 64 * 1024);
    WriteStored(stream);
    stream.Flush();
    stream.SetReadPosition(0);
    block.reset(stream.AsMemoryBlock(allocator));
}

// ---------------------------------------------------------------------------
// Lists

void vx_action_list::Write(dng_stream& stream) const
{
    stream.Put_uint32((uint32)fItems.size());
    for (const vx_action_value_ptr& v : fItems)
        WriteItemValue(stream, *v);
}

void vx_action_list::Read(dng_stream& stream)
{
    read_depth_scope depth;
    const uint32 count = stream.Get_uint32();
    for (uint32 n = 0; n < count; ++n)
        fItems.push_back(ReadItemValue(stream));
}

void vx_action_list::DumpAs(const char* what, uint32 indent) const
{
    Line(indent, "%s: count = %u\n", what, (uint32)fItems.size());
    for (const vx_action_value_ptr& v : fItems)
        v->Dump(indent + 4);
}

void vx_action_list::Dump(uint32 indent) const
{
    DumpAs("List", indent);
}

void vx_action_reference::Dump(uint32 indent) const
{
    DumpAs("Reference", indent);
}

// ---------------------------------------------------------------------------
// Scalars

void vx_action_float::Write(dng_stream& stream) const { stream.Put_real64(fValue); }
void vx_action_float::Read(dng_stream& stream) { fValue = stream.Get_real64(); }
void vx_action_float::Dump(uint32 indent) const { Line(indent, "Float = %f\n", fValue); }

void vx_action_unit_float::Write(dng_stream& stream) const
{
    stream.Put_uint32(fUnit);
    stream.Put_real64(fValue);
}
void vx_action_unit_float::Read(dng_stream& stream)
{
    fUnit = stream.Get_uint32();
    fValue = stream.Get_real64();
}
void vx_action_unit_float::Dump(uint32 indent) const
{
    Line(indent, "Unit Float = '%c%c%c%c', %f\n", CodeLetter(fUnit, 24), CodeLetter(fUnit, 16),
         CodeLetter(fUnit, 8), CodeLetter(fUnit, 0), fValue);
}

void vx_action_text::Write(dng_stream& stream) const { WriteActionUnicodeString(stream, fText); }
void vx_action_text::Read(dng_stream& stream) { fText = ReadActionUnicodeString(stream); }
void vx_action_text::Dump(uint32 indent) const
{
    const uint32 length = fText.Length();
    if (length > 1024)
        Line(indent, "Text: %u chars\n", length);
    else if (length > 0 && fText.Get()[length - 1] == '\n')
        Line(indent, "Text:\n%s", fText.Get());
    else
        Line(indent, "Text = '%s'\n", fText.Get());
}

void vx_action_enum::Write(dng_stream& stream) const
{
    fEnumType.Write(stream);
    fEnumValue.Write(stream);
}
void vx_action_enum::Read(dng_stream& stream)
{
    fEnumType.Read(stream);
    fEnumValue.Read(stream);
}
void vx_action_enum::Dump(uint32 indent) const
{
    Line(indent, "Enum: type = '%s', value = '%s'\n", fEnumType.DisplayText().Get(),
         fEnumValue.DisplayText().Get());
}

void vx_action_integer::Write(dng_stream& stream) const { stream.Put_int32(fValue); }
void vx_action_integer::Read(dng_stream& stream) { fValue = stream.Get_int32(); }
void vx_action_integer::Dump(uint32 indent) const { Line(indent, "Integer = %d\n", fValue); }

void vx_action_integer64::Write(dng_stream& stream) const { stream.Put_int64(fValue); }
void vx_action_integer64::Read(dng_stream& stream) { fValue = stream.Get_int64(); }
void vx_action_integer64::Dump(uint32 indent) const
{
    Line(indent, "Integer64 = %lld\n", (long long)fValue);
}

void vx_action_boolean::Write(dng_stream& stream) const { stream.Put_uint8(fValue ? 1 : 0); }
void vx_action_boolean::Read(dng_stream& stream) { fValue = stream.Get_uint8() != 0; }
void vx_action_boolean::Dump(uint32 indent) const
{
    Line(indent, "Boolean = %s\n", fValue ? "true" : "false");
}

// ---------------------------------------------------------------------------
// Classes and references to objects

void vx_action_class::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
}
void vx_action_class::Read(dng_stream& stream)
{
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
}
void vx_action_class::DumpAs(const char* what, uint32 indent) const
{
    Line(indent, "%s: name = '%s', class = '%s'\n", what, fName.Get(), fClassID.DisplayText().Get());
}
void vx_action_class::Dump(uint32 indent) const { DumpAs("Class", indent); }
void vx_action_type::Dump(uint32 indent) const { DumpAs("Type", indent); }

void vx_action_data::Write(dng_stream& stream) const
{
    stream.Put_uint32(Size());
    if (Size())
        stream.Put(fBytes.data(), Size());
}
void vx_action_data::Read(dng_stream& stream)
{
    const uint32 size = stream.Get_uint32();
    CheckRemaining(stream, size);
    fBytes.assign(size, 0);
    if (size)
        stream.Get(fBytes.data(), size);
}
void vx_action_data::Dump(uint32 indent) const { Line(indent, "Raw Data: bytes = %u\n", Size()); }
void vx_action_alias::Dump(uint32 indent) const { Line(indent, "Alias: bytes = %u\n", Size()); }

void vx_action_property::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
    fPropertyKey.Write(stream);
}
void vx_action_property::Read(dng_stream& stream)
{
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
    fPropertyKey.Read(stream);
}
void vx_action_property::Dump(uint32 indent) const
{
    Line(indent, "Property: name = '%s', class = '%s', key = '%s'\n", fName.Get(),
         fClassID.DisplayText().Get(), fPropertyKey.DisplayText().Get());
}

void vx_action_enumerated_reference::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
    fEnumType.Write(stream);
    fEnumValue.Write(stream);
}
void vx_action_enumerated_reference::Read(dng_stream& stream)
{
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
    fEnumType.Read(stream);
    fEnumValue.Read(stream);
}
void vx_action_enumerated_reference::Dump(uint32 indent) const
{
    Line(indent, "Emumerated Reference: name = '%s', class = '%s', type = '%s', enum = '%s'\n",
         fName.Get(), fClassID.DisplayText().Get(), fEnumType.DisplayText().Get(),
         fEnumValue.DisplayText().Get());
}

void vx_action_offset::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
    stream.Put_int32(fValue);
}
void vx_action_offset::Read(dng_stream& stream)
{
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
    fValue = stream.Get_int32();
}
void vx_action_offset::Dump(uint32 indent) const
{
    Line(indent, "Offset: name = '%s', class = '%s', value = %d\n", fName.Get(),
         fClassID.DisplayText().Get(), fValue);
}

void vx_action_index::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
    stream.Put_uint32(fValue);
}
void vx_action_index::Read(dng_stream& stream)
{
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
    fValue = stream.Get_uint32();
}
void vx_action_index::DumpAs(const char* what, uint32 indent) const
{
    Line(indent, "%s: name = '%s', class = '%s', value = %u\n", what, fName.Get(),
         fClassID.DisplayText().Get(), fValue);
}
void vx_action_index::Dump(uint32 indent) const { DumpAs("Index", indent); }
void vx_action_identifier::Dump(uint32 indent) const { DumpAs("Identifier", indent); }

void vx_action_name::Write(dng_stream& stream) const
{
    WriteActionUnicodeString(stream, fName);
    fClassID.Write(stream);
    WriteActionUnicodeString(stream, fValue);
}
void vx_action_name::Read(dng_stream& stream)
{
    fName = ReadActionUnicodeString(stream);
    fClassID.Read(stream);
    fValue = ReadActionUnicodeString(stream);
}
void vx_action_name::Dump(uint32 indent) const
{
    Line(indent, "Name: name = '%s', class = '%s', value = '%s'\n", fName.Get(),
         fClassID.DisplayText().Get(), fValue.Get());
}
