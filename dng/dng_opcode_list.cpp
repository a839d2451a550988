#include "dng/dng_opcode_list.h"

#include <new>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

dng_opcode_list::dng_opcode_list(uint32 stage) : fStage(stage)
{
}

dng_opcode_list::~dng_opcode_list() = default;

void dng_opcode_list::Clear()
{
    fList.clear();
    fAlwaysApply = false;
}

void dng_opcode_list::Swap(dng_opcode_list& other)
{
    fList.swap(other.fList);
    std::swap(fAlwaysApply, other.fAlwaysApply);
    std::swap(fStage, other.fStage);
}

void dng_opcode_list::Append(std::unique_ptr<dng_opcode>& opcode)
{
    try
    {
        fList.reserve(fList.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull();
    }
    catch (const std::length_error&)
    {
        ThrowOverflow();
    }

    if (opcode->OpcodeID() == 0)
        fAlwaysApply = true;
    opcode->SetStage(fStage);
    fList.push_back(std::move(opcode));
}

void dng_opcode_list::Remove(uint32 index)
{
    if (index >= fList.size())
        ThrowProgramError("Index out of range in dng_opcode_list::Remove");
    fList.erase(fList.begin() + index);
    if (fList.empty())
        fAlwaysApply = false;
}

uint32 dng_opcode_list::MinVersion(bool includeOptional) const
{
    uint32 result = 0;
    for (const auto& opcode : fList)
        if (includeOptional || !opcode->Optional())
            result = Max_uint32(result, opcode->MinVersion());
    return result;
}

void dng_opcode_list::Parse(dng_host& host, dng_stream& stream, uint32 byteCount,
                            uint64 streamOffset)
{
    Clear();

    TempBigEndian bigEndian(stream);
    stream.SetReadPosition(streamOffset);

    const uint32 count = stream.Get_uint32();
    for (uint32 index = 0; index < count; ++index)
    {
        const uint32 opcodeID = stream.Get_uint32();
        std::unique_ptr<dng_opcode> opcode(host.MakeOpcode(opcodeID, stream));
        Append(opcode);
    }

    if (stream.Position() != SafeAdd(streamOffset, (uint64)byteCount))
        Throw_dng_error(dng_error_bad_format, nullptr, "Error parsing opcode list");
}

dng_memory_block* dng_opcode_list::Spool(dng_host& host) const
{
    if (fList.empty())
        return nullptr;
    if (fAlwaysApply)
        ThrowProgramError();

    dng_memory_stream stream(host.Allocator(), nullptr, 64 * 1024);
    TempBigEndian bigEndian(stream);

    stream.Put_uint32((uint32)fList.size());
    for (const auto& opcode : fList)
    {
        stream.Put_uint32(opcode->OpcodeID());
        stream.Put_uint32(opcode->MinVersion());
        stream.Put_uint32(opcode->Flags());
        opcode->WriteParameters(stream);
    }

    return stream.AsMemoryBlock(host.Allocator());
}

void dng_opcode_list::FingerprintToStream(dng_stream& stream) const
{
    if (fList.empty())
        return;

    stream.Put_uint32((uint32)fList.size());
    for (const auto& opcode : fList)
    {
        stream.Put_uint32(opcode->OpcodeID());
        stream.Put_uint32(opcode->MinVersion());
        stream.Put_uint32(opcode->Flags());
        if (opcode->OpcodeID() != 0)
            opcode->WriteParameters(stream);
    }
}

void dng_opcode_list::Scale(const dng_urational& scale)
{
    if (scale.d == 0 || scale.n == scale.d)
        return;
    if (scale.n == 0)
        ThrowProgramError("Bad scale factor in dng_opcode_list::Scale");
    for (auto& opcode : fList)
        opcode->ScaleBy(scale);
}

void dng_opcode_list::Apply(dng_host& host, dng_opcode_negative_state& negative,
                            std::unique_ptr<dng_image>& image)
{
    if (!image)
        ThrowProgramError("Bad image in dng_opcode_list::Apply");

    bool skipWarps = false;
    for (uint32 index = 0; index < fList.size(); ++index)
    {
        dng_opcode& opcode = *fList[index];
        const uint32 id = opcode.OpcodeID();

        if (skipWarps && (id == dngOpcode_WarpRectilinear || id == dngOpcode_WarpFisheye))
            continue;

        if (!opcode.AboutToApply(host, negative, image->Bounds(), image->Planes()))
            continue;

        opcode.Apply(host, negative, image);
        skipWarps = id == dngOpcode_WarpRectilinear2 && opcode.Optional();
    }
}
