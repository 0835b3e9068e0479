/*
 * Copies, converts and resamples images one row at a time. BlitImage chooses the path: a plain row
 * copy for equal formats and no scaling, BlitFloatImage if either side is floating point, and
 * otherwise integer conversion or scaling. PixelRowConverter joins one or two row routines, with
 * ARGB32 as the step between them, and serves both plain conversion and the scaling paths. Scaling
 * walks the source in 16.16 fixed point, one AxisSteps for each axis, and gives a row routine the
 * one or two source rows it needs. Pairs or sizes that can't be handled leave the destination
 * unwritten.
 */
#include "Runtime/Textures/Formats/ImageBlit.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/Formats/ImageView.h"

namespace
{
// Fixed-point positions are unsigned 16.16: source edges up to this many pixels can be addressed.
constexpr int kMaxScaledSourceEdge = 0xFFFF;

// Position of the first sample and distance between samples along one axis, in source pixels as
// 16.16 fixed point.
struct AxisSteps
{
    uint32_t start;
    uint32_t step;
};

AxisSteps PointSteps(int sourceSize, int destinationSize)
{
    const uint32_t step = static_cast<uint32_t>((uint64_t(sourceSize) << 16) / uint64_t(destinationSize));
    return {step / 2, step};
}

AxisSteps BilinearSteps(int sourceSize, int destinationSize)
{
    // Shrinking centres the samples, and the half pixel (32768) taken off makes whole positions
    // fall on pixel centres: from 4 to 2 they are 0.5 and 2.5. The step is above 1.0 here, so the
    // unsigned subtraction can't wrap.
    if (destinationSize < sourceSize)
    {
        const uint32_t step = static_cast<uint32_t>((uint64_t(sourceSize) << 16) / uint64_t(destinationSize));
        return {step / 2 - 32768u, step};
    }
    // Enlarging maps the first pixel to the first and the last to the last: from 2 to 4 the step
    // is 65536 / 3 = 21845, and the last position is 65535, just short of pixel 1. Size 1 to size
    // 1 would divide by zero, so the divisor is then 1 and the step 0.
    const uint64_t divisor = destinationSize > 1 ? uint64_t(destinationSize - 1) : 1;
    return {0, static_cast<uint32_t>(((uint64_t(sourceSize) << 16) - 65536u) / divisor)};
}

bool IsScaling(const ImageView& source, const ImageView& destination, ImageBlitMode mode)
{
    // In other blit modes different sizes don't scale; the images are handled over their common
    // area.
    return (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
           (mode == kImageBlitPoint || mode == kImageBlitBilinear);
}

void CopyRows(const ImageView& source, const ImageView& destination)
{
    // Copies the area both images share; the rest of a larger destination keeps its content.
    const int rows = std::min(source.GetHeight(), destination.GetHeight());
    const size_t bytes = static_cast<size_t>(GetRowSizeInBytes(std::min(source.GetWidth(), destination.GetWidth()), source.GetFormat()));
    for (int y = 0; y < rows; ++y)
        std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

void ConvertRows(const ImageView& source, const ImageView& destination)
{
    // One converter for all rows, so its intermediate buffer is allocated at most once at this
    // width.
    PixelRowConverter converter(source.GetFormat(), destination.GetFormat());
    if (!converter.IsValid())
        return;
    const int rows = std::min(source.GetHeight(), destination.GetHeight());
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    for (int y = 0; y < rows; ++y)
        converter.Convert(destination.GetRowPtr(y), source.GetRowPtr(y), width);
}

// A row buffer under label NewDelete, freed on every exit.
class RowBuffer
{
public:
    explicit RowBuffer(size_t bytes)
    {
        // Zero bytes allocate nothing, so a null Get() means either not needed or out of memory;
        // the caller must know which.
        if (bytes > 0)
            m_Data = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::NewDelete, bytes));
        if (m_Data != nullptr)
            std::memset(m_Data, 0, bytes);
    }
    ~RowBuffer()
    {
        if (m_Data != nullptr)
            TAVIX_FREE(MemoryLabel::NewDelete, m_Data);
    }
    // Copies are deleted because two owners would free the same memory.
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    uint8_t* Get() const { return m_Data; }

private:
    uint8_t* m_Data = nullptr;
};

// The working format of an integer scaling blit.
TextureFormat ChooseWorkingFormat(TextureFormat source, TextureFormat destination, int sourceWidth, int destinationWidth, ImageBlitMode mode)
{
    if (source == destination)
        return source;
    // Point sampling can convert before or after it samples, so the choice makes conversion run
    // over the narrower row: after sampling when shrinking in width, before it otherwise.
    if (mode == kImageBlitPoint)
        return destinationWidth < sourceWidth ? source : destination;
    static constexpr TextureFormat kPreference[] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1};
    // The first entry that equals either format wins, which saves one of the two conversions:
    // formats 3 and 4 give 4, because it is listed earlier.
    for (TextureFormat format : kPreference)
    {
        if (format == source || format == destination)
            return format;
    }
    return kTexFormatARGB32;
}

// Converted source rows, two slots reused as the pair of rows slides down.
class SourceRowCache
{
public:
    SourceRowCache(const ImageView& source, PixelRowConverter* converter, uint8_t* slot0, uint8_t* slot1)
        : m_Source(source), m_Converter(converter), m_Slots{slot0, slot1}
    {
    }

    // Row y of the source in the working format, keeping row `keep` if it is cached.
    const uint8_t* Row(int y, int keep)
    {
        // Without a converter the rows are read straight from the source, and the slots may be
        // null.
        if (m_Converter == nullptr)
            return m_Source.GetRowPtr(y);
        for (int i = 0; i < 2; ++i)
        {
            if (m_Rows[i] == y)
                return m_Slots[i];
        }
        // Overwrites the slot that doesn't hold the kept row. Moving from rows 0 and 1 to rows 1
        // and 2 finds row 1 in slot 1 and converts row 2 into slot 0. In point mode the caller
        // keeps the row it asks for, so slot 1 is never written and may be null.
        const int slot = m_Rows[0] == keep ? 1 : 0;
        m_Converter->Convert(m_Slots[slot], m_Source.GetRowPtr(y), m_Source.GetWidth());
        m_Rows[slot] = y;
        return m_Slots[slot];
    }

private:
    const ImageView& m_Source;
    PixelRowConverter* m_Converter;
    uint8_t* m_Slots[2];
    // -1 matches no source row, so both slots start empty.
    int m_Rows[2] = {-1, -1};
};

void BlitScaledInteger(const ImageView& source, const ImageView& destination, ImageBlitMode mode)
{
    // A larger edge wouldn't fit the 16 integer bits of a position.
    if (source.GetWidth() > kMaxScaledSourceEdge || source.GetHeight() > kMaxScaledSourceEdge)
        return;
    TextureFormat working = ChooseWorkingFormat(source.GetFormat(), destination.GetFormat(), source.GetWidth(), destination.GetWidth(), mode);
    const PixelRowKind kind = mode == kImageBlitPoint ? kPixelRowPoint : kPixelRowBilinear;
    PixelRowRoutine routine = GetPixelRowRoutine(working, working, kind);
    // The working format can change here, so the converters and the conversion flags below must be
    // set up after this.
    if (routine == nullptr)
    {
        working = kTexFormatARGB32;
        routine = GetPixelRowRoutine(working, working, kind);
    }

    PixelRowConverter toWorking(source.GetFormat(), working);
    PixelRowConverter toDestination(working, destination.GetFormat());
    const bool convertSource = working != source.GetFormat();
    const bool convertDestination = working != destination.GetFormat();
    // A converter's validity matters only where the formats differ; for equal formats it isn't
    // used.
    if ((convertSource && !toWorking.IsValid()) || (convertDestination && !toDestination.IsValid()))
        return;

    const size_t workingBytes = static_cast<size_t>(GetBytesPerPixel(working));
    // Sized for the longer of the two rows plus one spare pixel, since the buffers hold source
    // rows as well as destination rows.
    const size_t rowBytes = (static_cast<size_t>(std::max(source.GetWidth(), destination.GetWidth())) + 1) * workingBytes;
    RowBuffer temporaryRow(convertDestination ? rowBytes : 0);
    RowBuffer sourceRow0(convertSource ? rowBytes : 0);
    RowBuffer sourceRow1(convertSource && mode == kImageBlitBilinear ? rowBytes : 0);
    // Null is a failure only for the buffers that this blit needs.
    if ((convertDestination && temporaryRow.Get() == nullptr) || (convertSource && sourceRow0.Get() == nullptr) ||
        (convertSource && mode == kImageBlitBilinear && sourceRow1.Get() == nullptr))
        return;
    SourceRowCache rows(source, convertSource ? &toWorking : nullptr, sourceRow0.Get(), sourceRow1.Get());

    const AxisSteps x = mode == kImageBlitPoint ? PointSteps(source.GetWidth(), destination.GetWidth())
                                                : BilinearSteps(source.GetWidth(), destination.GetWidth());
    const AxisSteps y = mode == kImageBlitPoint ? PointSteps(source.GetHeight(), destination.GetHeight())
                                                : BilinearSteps(source.GetHeight(), destination.GetHeight());
    PixelRowJob job;
    job.count = destination.GetWidth();
    job.srcWidth = source.GetWidth();
    job.xStart = x.start;
    job.xStep = x.step;
    uint32_t position = y.start;
    for (int row = 0; row < destination.GetHeight(); ++row, position += y.step)
    {
        // The whole part of the position is the upper row, limited to the last one; the last row
        // is paired with itself. Position 0x18000 (1.5) gives rows 1 and 2 with weight 32768.
        const int y0 = std::min(static_cast<int>(position >> 16), source.GetHeight() - 1);
        const int y1 = y0 + 1 < source.GetHeight() ? y0 + 1 : y0;
        // Each request names the other row of the pair as the one to keep, so fetching one can't
        // overwrite the other.
        job.src = rows.Row(y0, mode == kImageBlitBilinear ? y1 : y0);
        job.src2 = mode == kImageBlitBilinear ? rows.Row(y1, y0) : job.src;
        job.yWeight = position & 0xFFFF;
        job.dst = convertDestination ? temporaryRow.Get() : destination.GetRowPtr(row);
        routine(job);
        if (convertDestination)
            toDestination.Convert(destination.GetRowPtr(row), temporaryRow.Get(), destination.GetWidth());
    }
}
} // namespace

// ---- PixelRowConverter ---------------------------------------------------------------------

PixelRowConverter::PixelRowConverter(TextureFormat from, TextureFormat to)
{
    const bool fromFloat = IsFloatPixelFormat(from);
    const bool toFloat = IsFloatPixelFormat(to);
    // Two floating-point formats need a direct routine; there is no detour through ARGB32 for
    // them.
    if (fromFloat && toFloat)
    {
        m_First = GetFloatToFloatRoutine(from, to);
        return;
    }
    if (fromFloat)
    {
        if (!IsIntegerPixelFormat(to))
            return;
        m_First = GetFloatToARGB32Routine(from);
        // The float routine ends in ARGB32, so another integer format needs a second step.
        if (to != kTexFormatARGB32)
            m_Second = GetPixelRowRoutine(kTexFormatARGB32, to, kPixelRowConvert);
        return;
    }
    if (toFloat)
    {
        if (!IsIntegerPixelFormat(from))
            return;
        if (from == kTexFormatARGB32)
        {
            m_First = GetARGB32ToFloatRoutine(to);
            return;
        }
        m_First = GetPixelRowRoutine(from, kTexFormatARGB32, kPixelRowConvert);
        m_Second = GetARGB32ToFloatRoutine(to);
        return;
    }
    m_First = GetPixelRowRoutine(from, to, kPixelRowConvert);
    // An integer pair without a direct routine goes through ARGB32 in two steps.
    if (m_First == nullptr && IsIntegerPixelFormat(from) && IsIntegerPixelFormat(to) && from != to)
    {
        m_First = GetPixelRowRoutine(from, kTexFormatARGB32, kPixelRowConvert);
        m_Second = GetPixelRowRoutine(kTexFormatARGB32, to, kPixelRowConvert);
    }
}

PixelRowConverter::~PixelRowConverter()
{
    if (m_Buffer != nullptr)
        TAVIX_FREE(MemoryLabel::NewDelete, m_Buffer);
}

void PixelRowConverter::Convert(void* destination, const void* source, int count)
{
    if (m_First == nullptr || count <= 0)
        return;
    PixelRowJob job;
    job.count = count;
    // One routine writes straight to the destination and needs no buffer.
    if (m_Second == nullptr)
    {
        job.dst = destination;
        job.src = source;
        m_First(job);
        return;
    }
    // The buffer only grows. Its old content is scratch, so it is freed first instead of being
    // copied. If the allocation fails, the capacity of 0 makes the next call try again, and this
    // row isn't written.
    if (count > m_Capacity)
    {
        if (m_Buffer != nullptr)
            TAVIX_FREE(MemoryLabel::NewDelete, m_Buffer);
        // Four bytes a pixel, because the intermediate row is ARGB32, plus one spare pixel that is
        // cleared below.
        m_Buffer = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::NewDelete, (static_cast<size_t>(count) + 1) * 4));
        m_Capacity = m_Buffer != nullptr ? count : 0;
        if (m_Buffer == nullptr)
            return;
        std::memset(m_Buffer + static_cast<size_t>(count) * 4, 0, 4);
    }
    job.dst = m_Buffer;
    job.src = source;
    m_First(job);
    job.dst = destination;
    job.src = m_Buffer;
    m_Second(job);
}

// ---- Blits ---------------------------------------------------------------------------------

bool CanConvertPixels(TextureFormat from, TextureFormat to)
{
    // The temporary converter only looks up routines; no buffer is allocated until Convert is
    // called.
    return from == to || PixelRowConverter(from, to).IsValid();
}

void BlitImage(const ImageView& source, const ImageView& destination, ImageBlitMode mode)
{
    if (!source.HasData() || !destination.HasData() || source.GetWidth() <= 0 || source.GetHeight() <= 0 ||
        destination.GetWidth() <= 0 || destination.GetHeight() <= 0)
        return;
    const bool scaling = IsScaling(source, destination, mode);
    // Equal formats without scaling need no knowledge of the pixels, so this comes before the
    // checks on the kind of format.
    if (source.GetFormat() == destination.GetFormat() && !scaling)
    {
        CopyRows(source, destination);
        return;
    }
    // A pair without conversion routines writes nothing (rather than resampling unconverted rows).
    if (!CanConvertPixels(source.GetFormat(), destination.GetFormat()))
        return;
    if (IsFloatPixelFormat(source.GetFormat()) || IsFloatPixelFormat(destination.GetFormat()))
    {
        BlitFloatImage(source, destination, mode);
        return;
    }
    // Equal formats pass the conversion check without a routine, so a format that is neither
    // integer nor floating point can get here when scaling is asked for; nothing is written then.
    if (!IsIntegerPixelFormat(source.GetFormat()) || !IsIntegerPixelFormat(destination.GetFormat()))
        return;
    if (!scaling)
    {
        ConvertRows(source, destination);
        return;
    }
    BlitScaledInteger(source, destination, mode);
}

void BlitFloatImage(const ImageView& source, const ImageView& destination, ImageBlitMode mode)
{
    const bool scaling = IsScaling(source, destination, mode);
    const bool sourceFloat = IsFloatPixelFormat(source.GetFormat());
    const bool destinationFloat = IsFloatPixelFormat(destination.GetFormat());
    if (sourceFloat && destinationFloat)
    {
        // Scaling is bilinear here in point mode too, as on the other two paths below.
        if (scaling)
            BlitBilinearFloat(source, destination);
        else
            ConvertRows(source, destination);
        return;
    }
    if (sourceFloat)
    {
        if (!scaling)
        {
            ConvertFloatToInteger(source, destination);
            return;
        }
        // Resampled in the source's float format first, because the float blitter needs equal
        // formats on both sides; rounding to integers then happens once, at the end.
        OwnedImage resampled(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        BlitBilinearFloat(source, resampled);
        ConvertFloatToInteger(resampled, destination);
        return;
    }
    if (destinationFloat)
    {
        if (!scaling)
        {
            ConvertIntegerToFloat(source, destination);
            return;
        }
        // Converted at the source's size first, so that the resampling runs on floating-point
        // pixels.
        OwnedImage converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        ConvertIntegerToFloat(source, converted);
        BlitBilinearFloat(converted, destination);
    }
}

void ConvertFloatToInteger(const ImageView& source, const ImageView& destination)
{
    // The destination's format isn't checked here: ConvertRows writes nothing for a pair without
    // routines.
    if (!source.HasData() || !destination.HasData() || !IsFloatPixelFormat(source.GetFormat()))
        return;
    ConvertRows(source, destination);
}

void ConvertIntegerToFloat(const ImageView& source, const ImageView& destination)
{
    if (!source.HasData() || !destination.HasData() || !IsFloatPixelFormat(destination.GetFormat()))
        return;
    ConvertRows(source, destination);
}

void BlitBilinearFloat(const ImageView& source, const ImageView& destination)
{
    if (!source.HasData() || !destination.HasData())
        return;
    if (source.GetFormat() != destination.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const PixelRowRoutine routine = GetBilinearFloatRoutine(source.GetFormat());
    if (routine == nullptr || source.GetWidth() > kMaxScaledSourceEdge || source.GetHeight() > kMaxScaledSourceEdge)
        return;
    // The same row walk as in BlitScaledInteger, but the formats are equal, so rows are used in
    // place without a cache or temporary buffers.
    const AxisSteps x = BilinearSteps(source.GetWidth(), destination.GetWidth());
    const AxisSteps y = BilinearSteps(source.GetHeight(), destination.GetHeight());
    PixelRowJob job;
    job.count = destination.GetWidth();
    job.srcWidth = source.GetWidth();
    job.xStart = x.start;
    job.xStep = x.step;
    uint32_t position = y.start;
    for (int row = 0; row < destination.GetHeight(); ++row, position += y.step)
    {
        const int y0 = std::min(static_cast<int>(position >> 16), source.GetHeight() - 1);
        const int y1 = y0 + 1 < source.GetHeight() ? y0 + 1 : y0;
        job.src = source.GetRowPtr(y0);
        job.src2 = source.GetRowPtr(y1);
        // The float routines take the row weight as a fraction from 0 up to, but not including, 1:
        // 32768 becomes 0.5.
        job.yWeightF = float(position & 0xFFFF) * (1.0f / 65536.0f);
        job.dst = destination.GetRowPtr(row);
        routine(job);
    }
}
