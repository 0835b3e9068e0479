// Read-back and frame-buffer copies: each breaks the pass (the next one loads what the targets hold)
// and, but for a copy between textures of one format, waits for the GPU.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/TextureDataHooks.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Texture-format codes of the formats read back.
constexpr int kReadFormatRGBA32 = 4;
constexpr int kReadFormatBGRA32 = 14;
constexpr int kReadFormatRGBAHalf = 17;
constexpr int kReadFormatRGBAFloat = 20;
constexpr uint8_t kLoadActionLoad = 0;

int ReadFormatOf(MTLPixelFormat format)
{
    switch (format)
    {
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB: return kReadFormatRGBA32;
    case MTLPixelFormatRGBA16Float: return kReadFormatRGBAHalf;
    case MTLPixelFormatRGBA32Float: return kReadFormatRGBAFloat;
    default: return kReadFormatBGRA32;
    }
}

size_t ReadFormatBytes(int format)
{
    return format == kReadFormatRGBAFloat ? 16 : format == kReadFormatRGBAHalf ? 8 : 4;
}

// The back buffer's rows count from the top of the layer's texture, as its viewports do; into a
// render texture the engine turns the projection over, so there the engine's row 0 is the layer's.
bool RowsCountFromTheTop(RenderSurfaceHandle surface)
{
    return surface != nullptr && surface->backBuffer != 0;
}

MTLTexture* ReadTextureOf(RenderSurfaceHandle surface)
{
    const RenderColorSurfaceMetal* color = static_cast<const RenderColorSurfaceMetal*>(surface);
    if (color == nullptr)
        return nullptr;
    return color->resolveTexture != nullptr ? color->resolveTexture : color->texture;
}

// The rectangle (x, y, width, height; bottom-left origin) cut to 0..limitWidth x 0..limitHeight.
struct ClippedRect
{
    int x, y, width, height;
};
ClippedRect Clip(int x, int y, int width, int height, int limitWidth, int limitHeight)
{
    const int64_t left = std::max<int64_t>(x, 0), bottom = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, limitWidth), top = std::min<int64_t>(int64_t{y} + height, limitHeight);
    if (right <= left || top <= bottom)
        return {0, 0, 0, 0};
    return {static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(right - left), static_cast<int>(top - bottom)};
}

// The read rows in another format, tightly packed, in the same order; false when they cannot be
// converted.
bool ConvertRead(const MetalReadback& read, int format, std::unique_ptr<uint8_t[]>& converted, size_t& rowBytes)
{
    rowBytes = static_cast<size_t>(read.width) * ReadFormatBytes(format);
    converted = std::make_unique<uint8_t[]>(rowBytes * static_cast<size_t>(read.height));
    if (format == read.format)
    {
        std::memcpy(converted.get(), read.pixels.get(), rowBytes * static_cast<size_t>(read.height));
        return true;
    }
    const TextureDataHooks& hooks = GetTextureDataHooks();
    return hooks.convertImage != nullptr &&
           hooks.convertImage(read.width, read.height, read.format, read.pixels.get(), format, converted.get());
}

// Red and blue swapped: BGRA32 rows into RGBA32 rows.
void SwapRedAndBlue(const uint8_t* from, uint8_t* to, int pixels)
{
    for (int i = 0; i < pixels; ++i, from += 4, to += 4)
    {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
    }
}

// A BGRA32 texel (read as a little-endian word) as RGBA32, or the texel as it is.
uint32_t RGBA32Texel(uint32_t texel, bool fromBGRA)
{
    return fromBGRA ? (texel & 0xFF00FF00u) | ((texel >> 16) & 0xFFu) | ((texel & 0xFFu) << 16) : texel;
}

// Texels a and b (4 bytes each, possibly the same) trade places, converted on the way.
void TradeTexels(uint8_t* a, uint8_t* b, bool fromBGRA)
{
    uint32_t first, second;
    std::memcpy(&first, a, 4);
    std::memcpy(&second, b, 4);
    first = RGBA32Texel(first, fromBGRA);
    second = RGBA32Texel(second, fromBGRA);
    std::memcpy(a, &second, 4);
    std::memcpy(b, &first, 4);
}

// 4-byte rows read in place made RGBA32 bottom first in one pass: rows that came top first swap ends
// pairwise, each texel converted as it moves.
void MakeRGBA32BottomFirstInPlace(uint8_t* pixels, size_t rowBytes, int height, bool topFirst, bool fromBGRA)
{
    const int lastRow = height - 1;
    for (int top = 0; top <= lastRow - top; ++top)
    {
        uint8_t* a = pixels + rowBytes * static_cast<size_t>(top);
        uint8_t* b = pixels + rowBytes * static_cast<size_t>(lastRow - top);
        for (size_t at = 0; at < rowBytes; at += 4)
        {
            if (topFirst)
                TradeTexels(a + at, b + at, fromBGRA);
            else
            {
                TradeTexels(a + at, a + at, fromBGRA);
                if (b != a)
                    TradeTexels(b + at, b + at, fromBGRA);
            }
        }
    }
}
} // namespace

void MetalReadback::MakeBottomFirst()
{
    if (!topFirst)
        return;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.get() + rowBytes * static_cast<size_t>(top), pixels.get() + rowBytes * static_cast<size_t>(top + 1),
                         pixels.get() + rowBytes * static_cast<size_t>(bottom));
    topFirst = false;
}

void GfxDeviceMetal::LoadTargetsInNextPass()
{
    if (RenderSurfaceBase* color = m_CurrentSetup.color[0])
        color->loadAction = kLoadActionLoad;
    if (RenderSurfaceBase* depth = m_CurrentSetup.depth)
        depth->loadAction = kLoadActionLoad;
    m_CurrentSetup.colorLoadAction[0] = kLoadActionLoad;
    m_CurrentSetup.depthLoadAction = kLoadActionLoad;
}

MetalReadback GfxDeviceMetal::ReadbackColour(RenderSurfaceHandle color, int x, int y, int width, int height, uint8_t* destination)
{
    LoadTargetsInNextPass();
    // The pass ends here; the next draw opens a new one on the same targets.
    if (m_Commands.renderEncoder)
        m_Commands.EndRenderEncoding();
    m_RenderPassOpen = false;
    m_ConstantBuffers.ShrinkConstantBufferRing(MetalCompletedFrameNumber.load());
    CommitCommandBuffer(true);
    EnsureCommandBuffer();

    MetalReadback read;
    MTLTexture* texture = ReadTextureOf(color);
    if (texture == nullptr)
        return read;
    // Only what lies on the surface is read: a rectangle leaving it is cut to it.
    const int surfaceHeight = static_cast<int>(texture->height());
    const ClippedRect rect = Clip(x, y, width, height, static_cast<int>(texture->width()), surfaceHeight);
    read.x = rect.x;
    read.y = rect.y;
    read.width = rect.width;
    read.height = rect.height;
    read.format = ReadFormatOf(texture->pixelFormat());
    read.rowBytes = static_cast<size_t>(rect.width) * ReadFormatBytes(read.format);
    if (rect.width == 0)
        return read;
    const size_t bytes = read.rowBytes * static_cast<size_t>(rect.height);
    read.inDestination = destination != nullptr && ReadFormatBytes(read.format) == 4 && rect.x == x && rect.y == y &&
                         rect.width == width && rect.height == height;
    if (!read.inDestination)
        read.pixels = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    uint8_t* into = read.inDestination ? destination : read.pixels.get();
    read.topFirst = RowsCountFromTheTop(color);
    const int top = read.topFirst ? surfaceHeight - rect.y - rect.height : rect.y;
    if (!texture->getBytes(into, read.rowBytes,
                           MTLRegionMake2D(static_cast<uint64_t>(rect.x), static_cast<uint64_t>(top), static_cast<uint64_t>(rect.width),
                                           static_cast<uint64_t>(rect.height)),
                           0, 0))
        std::memset(into, 0, bytes);
    return read;
}

bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    MetalReadback read = ReadbackColour(m_BackBufferColor, left, bottom, width, height, rgba32);
    if (read.width == 0)
        return true;
    if (read.inDestination)
    {
        MakeRGBA32BottomFirstInPlace(rgba32, read.rowBytes, read.height, read.topFirst, read.format == kReadFormatBGRA32);
        return true;
    }
    const TextureDataHooks& hooks = GetTextureDataHooks();
    if (read.format != kReadFormatRGBA32 && read.format != kReadFormatBGRA32 && hooks.convertImage == nullptr)
        return false;
    // The part that was read lands where it lies in the asked rectangle, bottom row first; the rest is
    // left as it was.
    const size_t destinationRowBytes = static_cast<size_t>(width) * 4;
    uint8_t* at = rgba32 + static_cast<size_t>(read.y - bottom) * destinationRowBytes + static_cast<size_t>(read.x - left) * 4;
    for (int row = 0; row < read.height; ++row)
    {
        const uint8_t* from = read.BottomFirstRow(row);
        uint8_t* to = at + static_cast<size_t>(row) * destinationRowBytes;
        if (read.format == kReadFormatRGBA32)
            std::memcpy(to, from, static_cast<size_t>(read.width) * 4);
        else if (read.format == kReadFormatBGRA32)
            SwapRedAndBlue(from, to, read.width);
        else
            hooks.convertImage(read.width, 1, read.format, from, kReadFormatRGBA32, to);
    }
    return true;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    LoadTargetsInNextPass();
    MetalReadback read = ReadbackColour(m_CurrentSetup.color[0], left, bottom, width, height);
    bool copied = true;
    if (read.width > 0)
    {
        read.MakeBottomFirst();
        const TextureDataHooks& hooks = GetTextureDataHooks();
        copied = hooks.copyIntoImage != nullptr && hooks.copyIntoImage(image, destX + (read.x - left), destY + (read.y - bottom), read.width,
                                                                       read.height, read.format, read.pixels.get(), read.rowBytes);
    }
    InvalidateState();
    return copied;
}

void GfxDeviceMetal::CopyFramebufferToTexture(RenderSurfaceHandle destination, RenderSurfaceHandle, int x, int y, int width, int height)
{
    if (!m_Commands.renderEncoder || destination == nullptr)
        return;
    RenderSurfaceHandle source = m_CurrentSetup.color[0];
    MTLTexture* from = ReadTextureOf(source);
    MTLTexture* to = static_cast<RenderColorSurfaceMetal*>(destination)->texture;
    if (from == nullptr || to == nullptr)
        return;
    LoadTargetsInNextPass();
    // The rectangle's bottom-left corner goes to the destination's (a render texture: its row 0 is the
    // engine's bottom row); what leaves either texture is cut.
    const ClippedRect onSource = Clip(x, y, width, height, static_cast<int>(from->width()), static_cast<int>(from->height()));
    const int offsetX = onSource.x - x;
    const int offsetY = onSource.y - y;
    const int copyWidth = std::min(onSource.width, static_cast<int>(to->width()) - offsetX);
    const int copyHeight = std::min(onSource.height, static_cast<int>(to->height()) - offsetY);

    m_Commands.EndRenderEncoding();
    // Nothing when no part of the rectangle lies on both textures.
    if (copyWidth > 0 && copyHeight > 0)
    {
        if (from->pixelFormat() == to->pixelFormat() && !RowsCountFromTheTop(source))
        {
            // Rows in the same order on both sides: the copy stays on the GPU.
            MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(m_Commands.commandBuffer->blitCommandEncoder());
            if (blit)
            {
                blit->copyFromTexture(from, 0, 0, MTLOrigin{static_cast<uint64_t>(onSource.x), static_cast<uint64_t>(onSource.y), 0},
                                      MTLSize{static_cast<uint64_t>(copyWidth), static_cast<uint64_t>(copyHeight), 1}, to, 0, 0,
                                      MTLOrigin{static_cast<uint64_t>(offsetX), static_cast<uint64_t>(offsetY), 0});
                blit->endEncoding();
            }
        }
        else if (MTLPixelFormatBytesPerPixel(to->pixelFormat()) == ReadFormatBytes(ReadFormatOf(to->pixelFormat())))
        {
            // Through the CPU: converted to the destination's format, or turned over from the back buffer.
            MetalReadback read = ReadbackColour(source, onSource.x, onSource.y, copyWidth, copyHeight);
            read.MakeBottomFirst();
            std::unique_ptr<uint8_t[]> pixels;
            size_t rowBytes = 0;
            if (read.width > 0 && ConvertRead(read, ReadFormatOf(to->pixelFormat()), pixels, rowBytes))
                to->replaceRegion(MTLRegionMake2D(static_cast<uint64_t>(offsetX), static_cast<uint64_t>(offsetY), static_cast<uint64_t>(read.width),
                                                  static_cast<uint64_t>(read.height)),
                                  0, 0, pixels.get(), rowBytes);
        }
    }
    m_RenderPassOpen = false;
    InvalidateState();
}
