/*
 * Grows the covered texels of an RGBA8 image outward by one texel per pass, then shrinks the
 * result by halves. DilateAndHalveAlbedo drives both steps over two work buffers that swap roles
 * after each pass, so front holds the latest image and back is overwritten next. Dilation has to
 * come first: the chart map is indexed at full size, and halving averages uncovered texels in as
 * they are, which would darken thin shapes.
 */
#include "Runtime/GI/Realtime/GIAlbedoImage.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Channel 0 is the lowest byte: 0x80402010 gives 0x10 for channel 0 and 0x80 for channel 3. The
// cast drops the higher bytes.
inline uint8_t ByteOf(uint32_t texel, int channel)
{
    return static_cast<uint8_t>(texel >> (8 * channel));
}

constexpr int kAlphaChannel = 3;
} // namespace

void DilateAlbedo(const uint32_t* source, uint32_t* dest, int width, int height, const uint32_t* chartMap)
{
    for (int y = 0; y < height; ++y)
    {
        const int y0 = std::max(0, y - 1), y1 = std::min(height - 1, y + 1);
        for (int x = 0; x < width; ++x)
        {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const uint32_t texel = source[index];
            if (ByteOf(texel, kAlphaChannel) != 0)
            {
                dest[index] = texel;
                continue;
            }
            const int x0 = std::max(0, x - 1), x1 = std::min(width - 1, x + 1);
            float sum[3] = {0.0f, 0.0f, 0.0f};
            float weights = 0.0f;
            int covered = 0;
            // Neighbours are read from source alone, so texels filled earlier in this pass have no
            // influence and coverage spreads by one texel per pass.
            for (int ny = y0; ny <= y1; ++ny)
            {
                for (int nx = x0; nx <= x1; ++nx)
                {
                    if (nx == x && ny == y)
                        continue;
                    const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx);
                    // Keeps colour from bleeding between charts that lie side by side in the
                    // image.
                    if (chartMap != nullptr && chartMap[n] != chartMap[index])
                        continue;
                    const uint32_t neighbour = source[n];
                    const uint8_t alpha = ByteOf(neighbour, kAlphaChannel);
                    if (alpha == 0)
                        continue;
                    const float w = static_cast<float>(alpha) / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += static_cast<float>(ByteOf(neighbour, c)) / 255.0f * w;
                    weights += w;
                    ++covered;
                }
            }
            // Also keeps the divisions below from dividing by zero.
            if (covered == 0)
                continue;
            // Neighbours with red 200 at alpha 255 and red 100 at alpha 51 weigh 1.0 and 0.2, so
            // red is 220 / 1.2, stored as 183.
            uint32_t result = 0;
            for (int c = 0; c < 3; ++c)
                result |= static_cast<uint32_t>(static_cast<uint8_t>(sum[c] / weights * 255.0f)) << (8 * c);
            // Alpha is the plain mean over the covered neighbours, so empty ones do not thin it: a
            // single neighbour with alpha 255 passes on 255.
            result |= static_cast<uint32_t>(static_cast<uint8_t>(weights / static_cast<float>(covered) * 255.0f)) << 24;
            dest[index] = result;
        }
    }
}

void HalveAlbedo(const uint32_t* source, uint32_t* dest, int width, int height)
{
    // Rounds up, so 5 gives 3, 4 gives 2 and 1 stays 1; repeated halving cannot reach zero.
    const int outWidth = (width - 1) / 2 + 1;
    const int outHeight = (height - 1) / 2 + 1;
    for (int y = 0; y < outHeight; ++y)
    {
        const int sy0 = std::min(2 * y, height - 1), sy1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < outWidth; ++x)
        {
            const int sx0 = std::min(2 * x, width - 1), sx1 = std::min(2 * x + 1, width - 1);
            const uint32_t block[4] = {source[static_cast<size_t>(sy0) * width + sx0], source[static_cast<size_t>(sy0) * width + sx1],
                                       source[static_cast<size_t>(sy1) * width + sx0], source[static_cast<size_t>(sy1) * width + sx1]};
            uint32_t result = 0;
            for (int c = 0; c < 4; ++c)
            {
                // The sum is taken before dividing: 10, 20, 30 and 41 give 101 / 4 = 25.
                const unsigned total = ByteOf(block[0], c) + ByteOf(block[1], c) + ByteOf(block[2], c) + ByteOf(block[3], c);
                result |= static_cast<uint32_t>(total / 4u) << (8 * c);
            }
            dest[static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)] = result;
        }
    }
}

bool DilateAndHalveAlbedo(const uint32_t* image, int width, int height, int dilations, int downsamples,
                          const uint32_t* chartMap, uint32_t* dest)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    uint32_t* front = static_cast<uint32_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    uint32_t* back = static_cast<uint32_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    // One allocation may succeed without the other, so each is tested before it is freed.
    if (front == nullptr || back == nullptr)
    {
        if (front != nullptr)
            TAVIX_FREE(MemoryLabel::TempAlloc, front);
        if (back != nullptr)
            TAVIX_FREE(MemoryLabel::TempAlloc, back);
        return false;
    }
    std::memcpy(front, image, bytes);
    // The first pass skips texels without a covered neighbour, and those must read as uncovered
    // afterwards.
    std::memset(back, 0, bytes);
    for (int i = 0; i < dilations; ++i)
    {
        DilateAlbedo(front, back, width, height, chartMap);
        std::swap(front, back);
    }
    int w = width, h = height;
    for (int i = 0; i < downsamples; ++i)
    {
        HalveAlbedo(front, back, w, h);
        w = (w - 1) / 2 + 1;
        h = (h - 1) / 2 + 1;
        std::swap(front, back);
    }
    // dest needs room for the final size only: 5 x 3 after two halvings is 3 x 2, then 2 x 1.
    std::memcpy(dest, front, static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    TAVIX_FREE(MemoryLabel::TempAlloc, front);
    TAVIX_FREE(MemoryLabel::TempAlloc, back);
    return true;
}
