#include "dng/dng_opcodes.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_negative.h"
#include "dng/dng_reference.h"
#include "dng/dng_stream.h"

dng_opcode_negative_state& OpcodeStateOfNegative(dng_negative& negative)
{
    return negative;
}

void CheckStreamHolds(dng_stream& stream, uint64 bytes)
{
    const uint64 length = stream.Length();
    const uint64 position = stream.Position();
    if (position > length || bytes > length - position)
        ThrowEndOfFile();
}

// ---------------------------------------------------------------------------

dng_opcode::dng_opcode(uint32 opcodeID, uint32 minVersion, uint32 flags)
    : fOpcodeID(opcodeID), fMinVersion(minVersion), fFlags(flags), fFromFile(false)
{
}

dng_opcode::dng_opcode(uint32 opcodeID, dng_stream& stream, const char*)
    : fOpcodeID(opcodeID), fMinVersion(0), fFlags(0), fFromFile(true)
{
    fMinVersion = stream.Get_uint32();
    fFlags = stream.Get_uint32();
}

dng_opcode::~dng_opcode() = default;

void dng_opcode::BeforeApply(dng_host&, dng_opcode_negative_state&, const dng_rect&, uint32)
{
}

bool dng_opcode::DoesNothing() const
{
    return false;
}

bool dng_opcode::SuitsNegative(const dng_opcode_negative_state&) const
{
    return true;
}

void dng_opcode::WriteParameters(dng_stream& stream)
{
    stream.Put_uint32(0);
}

void dng_opcode::ScaleBy(const dng_urational&)
{
}

bool dng_opcode::AboutToApply(dng_host& host, dng_opcode_negative_state& negative,
                              const dng_rect& imageBounds, uint32 imagePlanes)
{
    if (PreviewSkippable() && host.ForPreview())
    {
        negative.fIsPreview = true;
        return false;
    }

    if (fMinVersion > kOpcodeVersion_Newest && fFromFile)
    {
        if (Optional())
            return false;
        ThrowBadFormat();
    }

    if (!SuitsNegative(negative))
        ThrowBadFormat();

    if (DoesNothing())
        return false;

    BeforeApply(host, negative, imageBounds, imagePlanes);
    return true;
}

// ---------------------------------------------------------------------------

dng_filter_opcode::dng_filter_opcode(uint32 opcodeID, uint32 minVersion, uint32 flags)
    : dng_opcode(opcodeID, minVersion, flags)
{
}

dng_filter_opcode::dng_filter_opcode(uint32 opcodeID, dng_stream& stream, const char* name)
    : dng_opcode(opcodeID, stream, name)
{
}

uint32 dng_filter_opcode::WorkPixelType(uint32 imagePixelType)
{
    return imagePixelType;
}

dng_rect dng_filter_opcode::AffectedBounds(const dng_rect& imageBounds)
{
    return imageBounds;
}

dng_point dng_filter_opcode::SourceRepeat()
{
    return dng_point(1, 1);
}

dng_rect dng_filter_opcode::SourceArea(const dng_rect& dstArea, const dng_rect&)
{
    return dstArea;
}

dng_point dng_filter_opcode::SourceTileSize(const dng_point& dstTileSize,
                                            const dng_rect& imageBounds)
{
    return SourceArea(dng_rect(0, 0, dstTileSize.v, dstTileSize.h), imageBounds).Size();
}

void dng_filter_opcode::Prepare(dng_opcode_negative_state&, uint32, const dng_point&,
                                const dng_rect&, uint32, uint32, dng_memory_allocator&)
{
}

void dng_filter_opcode::Apply(dng_host& host, dng_opcode_negative_state& negative,
                              std::unique_ptr<dng_image>& image)
{
    const dng_rect imageBounds = image->Bounds();
    const dng_rect bounds = AffectedBounds(imageBounds);
    if (bounds.IsEmpty())
        return;

    std::unique_ptr<dng_image> dstImage;
    if (bounds == imageBounds)
        dstImage.reset(host.MakeImage(imageBounds, image->Planes(), image->PixelType()));
    else
        dstImage.reset(image->Clone());

    dng_filter_opcode_task task(*this, negative, *image, *dstImage);
    host.RunAreaTask(task, bounds);

    image = std::move(dstImage);
}

// ---------------------------------------------------------------------------

dng_inplace_opcode::dng_inplace_opcode(uint32 opcodeID, uint32 minVersion, uint32 flags)
    : dng_opcode(opcodeID, minVersion, flags)
{
}

dng_inplace_opcode::dng_inplace_opcode(uint32 opcodeID, dng_stream& stream, const char* name)
    : dng_opcode(opcodeID, stream, name)
{
}

uint32 dng_inplace_opcode::WorkPixelType(uint32 imagePixelType)
{
    return imagePixelType;
}

dng_rect dng_inplace_opcode::AffectedBounds(const dng_rect& imageBounds)
{
    return imageBounds;
}

void dng_inplace_opcode::Prepare(dng_opcode_negative_state&, uint32, const dng_point&,
                                 const dng_rect&, uint32, uint32, dng_memory_allocator&)
{
}

void dng_inplace_opcode::Apply(dng_host& host, dng_opcode_negative_state& negative,
                               std::unique_ptr<dng_image>& image)
{
    const dng_rect bounds = AffectedBounds(image->Bounds());
    if (bounds.IsEmpty())
        return;

    dng_inplace_opcode_task task(*this, negative, *image);
    host.RunAreaTask(task, bounds);
}

// ---------------------------------------------------------------------------

dng_opcode_Unknown::dng_opcode_Unknown(dng_host& host, uint32 opcodeID, dng_stream& stream)
    : dng_opcode(opcodeID, stream, "Unknown")
{
    const uint32 size = stream.Get_uint32();
    if (size)
    {
        CheckStreamHolds(stream, size);
        fData.reset(host.Allocate(size));
        stream.Get(fData->Buffer(), size);
    }
}

void dng_opcode_Unknown::WriteParameters(dng_stream& stream)
{
    if (fData)
    {
        stream.Put_uint32(fData->LogicalSize());
        stream.Put(fData->Buffer(), fData->LogicalSize());
    }
    else
    {
        stream.Put_uint32(0);
    }
}

void dng_opcode_Unknown::Apply(dng_host&, dng_opcode_negative_state&, std::unique_ptr<dng_image>&)
{
    if (Optional())
        return;
    ThrowBadFormat();
}

// ---------------------------------------------------------------------------

dng_filter_opcode_task::dng_filter_opcode_task(dng_filter_opcode& opcode,
                                               dng_opcode_negative_state& negative,
                                               const dng_image& srcImage, dng_image& dstImage)
    : dng_filter_task("dng_filter_opcode_task", srcImage, dstImage), fOpcode(opcode),
      fNegative(negative)
{
    fSrcPixelType = fOpcode.WorkPixelType(srcImage.PixelType());
    fDstPixelType = fSrcPixelType;
    fSrcRepeat = fOpcode.SourceRepeat();
}

dng_rect dng_filter_opcode_task::SrcArea(const dng_rect& dstArea)
{
    return fOpcode.SourceArea(dstArea, fDstImage.Bounds());
}

dng_point dng_filter_opcode_task::SrcTileSize(const dng_point& dstTileSize)
{
    return fOpcode.SourceTileSize(dstTileSize, fDstImage.Bounds());
}

void dng_filter_opcode_task::Start(uint32 threadCount, const dng_rect& dstArea,
                                   const dng_point& tileSize, dng_memory_allocator* allocator,
                                   dng_abort_sniffer* sniffer)
{
    dng_filter_task::Start(threadCount, dstArea, tileSize, allocator, sniffer);
    fOpcode.Prepare(fNegative, threadCount, tileSize, fDstImage.Bounds(), fDstPlanes,
                    fDstPixelType, allocator ? *allocator : gDefaultDNGMemoryAllocator);
}

void dng_filter_opcode_task::ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                                         dng_pixel_buffer& dstBuffer)
{
    fOpcode.ProcessArea(fNegative, threadIndex, srcBuffer, dstBuffer, dstBuffer.fArea,
                        fDstImage.Bounds());
}

// ---------------------------------------------------------------------------

dng_inplace_opcode_task::dng_inplace_opcode_task(dng_inplace_opcode& opcode,
                                                 dng_opcode_negative_state& negative,
                                                 dng_image& image)
    : dng_area_task("dng_inplace_opcode_task"), fOpcode(opcode), fNegative(negative),
      fImage(image), fPixelType(opcode.WorkPixelType(image.PixelType()))
{
}

dng_inplace_opcode_task::~dng_inplace_opcode_task() = default;

dng_rect dng_inplace_opcode_task::RepeatingTile1() const
{
    return fImage.RepeatingTile();
}

void dng_inplace_opcode_task::Start(uint32 threadCount, const dng_rect&, const dng_point& tileSize,
                                    dng_memory_allocator* allocator, dng_abort_sniffer*)
{
    if (!allocator)
        allocator = &gDefaultDNGMemoryAllocator;

    if (threadCount > kMaxAreaTaskThreads)
        ThrowProgramError("Too many threads for dng_inplace_opcode_task");

    const uint32 bytes = ComputeBufferSize(fPixelType, tileSize, fImage.Planes(), true);
    for (uint32 index = 0; index < threadCount; ++index)
    {
        fBuffer[index].reset();
        fBuffer[index].reset(allocator->Allocate(bytes));
    }

    fOpcode.Prepare(fNegative, threadCount, tileSize, fImage.Bounds(), fImage.Planes(),
                    fPixelType, *allocator);
}

void dng_inplace_opcode_task::Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer*)
{
    dng_pixel_buffer buffer(tile, 0, fImage.Planes(), fPixelType, pc_row_interleaved_padded,
                            fBuffer[threadIndex]->Buffer());

    fImage.Get(buffer);
    fOpcode.ProcessArea(fNegative, threadIndex, buffer, tile, fImage.Bounds());
    fImage.Put(buffer);
}
