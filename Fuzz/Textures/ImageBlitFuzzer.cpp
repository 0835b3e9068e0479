// Blit parameters from arbitrary bytes: source and destination formats (every image layout, and
// ids that have none), sizes, row padding and modes, then one image operation (blit, copy at an
// offset, clear, flip, mip-map creation, padded block copy, edge padding). Buffers come from malloc
// at their exact size so the sanitizer sees every stray byte, and the padding between rows must
// come out untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"

namespace
{
// Input is consumed in a fixed order: eleven leading bytes become the parameters and whatever
// follows becomes pixel data. Two Buffer objects own the memory, and the views built over them
// only borrow it, so the buffers outlive the switch. The destination is filled, then its row
// padding is marked, then one operation runs, and the marks are checked last; changing that order
// would make the check meaningless.
constexpr TextureFormat kFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 34, 49, 1000, 0, -1, 77};
constexpr uint8_t kPadByte = 0x5A;

class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    // An exhausted input yields zeros, so short inputs still run: an empty one selects operation
    // 0, format 1 and zero sizes.
    uint8_t Next() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    const uint8_t* Rest(size_t& size) const
    {
        // Next() never moves the position beyond the size, so this subtraction cannot wrap.
        size = m_Size - m_Position;
        return m_Data + m_Position;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// An exact-size malloc block holding a view with padded rows.
struct Buffer
{
    uint8_t* memory = nullptr;
    size_t size = 0;
    int rowBytes = 0;
    int tightRowBytes = 0;

    Buffer(int width, int height, TextureFormat format, int padding)
    {
        const int bytes = GetBytesPerPixel(format);
        // Formats without a positive pixel size get 4 bytes per pixel, so the buffer still has a
        // usable row length. For example, width 5 at 4 bytes with padding 3 gives 20 tight bytes
        // and a 23-byte row.
        tightRowBytes = width * (bytes > 0 ? bytes : 4);
        rowBytes = tightRowBytes + padding;
        size = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
        // malloc(0) may return null, so an empty image asks for one byte while size stays 0.
        memory = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    }
    ~Buffer() { std::free(memory); }
    // The destructor frees the block, so a copy would free it twice.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void Fill(const uint8_t* data, size_t count)
    {
        // Short data repeats to cover the block; null data is allowed only with a zero count. Row
        // padding is overwritten too, so MarkPadding must come afterwards.
        for (size_t i = 0; i < size; ++i)
            memory[i] = count > 0 ? data[i % count] : uint8_t(i * 31);
    }
    void MarkPadding(int height)
    {
        for (int y = 0; y < height; ++y)
            std::memset(memory + static_cast<size_t>(y) * rowBytes + tightRowBytes, kPadByte, static_cast<size_t>(rowBytes - tightRowBytes));
    }
    void CheckPadding(int height) const
    {
        // The height must be the one given at construction, since rows are addressed without a
        // bounds check.
        for (int y = 0; y < height; ++y)
            for (int i = tightRowBytes; i < rowBytes; ++i)
                if (memory[static_cast<size_t>(y) * rowBytes + i] != kPadByte)
                    __builtin_trap();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    Bytes in(data, size);
    const int operation = in.Next() % 7;
    // The modulo wraps over 27 entries: byte 26 picks 77 and byte 27 picks 1 again.
    const TextureFormat sourceFormat = kFormats[in.Next() % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const TextureFormat destinationFormat = kFormats[in.Next() % (sizeof(kFormats) / sizeof(kFormats[0]))];
    // Sizes run from 0 to 47, so empty images are covered.
    const int sourceWidth = in.Next() % 48, sourceHeight = in.Next() % 48;
    const int destinationWidth = in.Next() % 48, destinationHeight = in.Next() % 48;
    const int mode = in.Next() % 6;
    // Modes 4 and 5 lie outside the list, which the blits answer by doing nothing.
    const ImageBlitMode blitMode = static_cast<ImageBlitMode>(mode);
    const int padding = in.Next() % 9;
    // The remainder keeps the sign, giving -49 to 49: byte 0x80 is -128 and becomes -28.
    const int x = int(int8_t(in.Next())) % 50, y = int(int8_t(in.Next())) % 50;
    size_t restSize = 0;
    const uint8_t* rest = in.Rest(restSize);

    Buffer source(sourceWidth, sourceHeight, sourceFormat, padding);
    Buffer destination(destinationWidth, destinationHeight, destinationFormat, padding);
    source.Fill(rest, restSize);
    // A fixed pattern makes the starting destination independent of the input's tail.
    destination.Fill(nullptr, 0);
    destination.MarkPadding(destinationHeight);
    const ImageView sourceView(sourceWidth, sourceHeight, source.rowBytes, sourceFormat, source.memory);
    ImageView destinationView(destinationWidth, destinationHeight, destination.rowBytes, destinationFormat, destination.memory);

    switch (operation)
    {
        case 0:
            destinationView.Blit(sourceView, blitMode);
            break;
        case 1:
            // The requested rectangle keeps the full source size while its origin moves by up to
            // 24 either way, so it can reach outside the source.
            destinationView.CopyAt(x, y, sourceView.GetSubView(x / 2, y / 2, sourceWidth, sourceHeight));
            break;
        case 2:
            destinationView.Clear(ColorRGBA32(uint8_t(x), uint8_t(y), uint8_t(mode * 40), 255), mode & 3);
            destinationView.FlipVertically();
            break;
        case 3:
        {
            // Depth runs from 1 to 6. This case works on its own block and leaves both buffers
            // alone.
            const int depth = 1 + mode;
            const size_t bytes = ComputeMipMapBufferSize(sourceWidth, sourceHeight, depth, sourceFormat);
            uint8_t* chain = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
            for (size_t i = 0; i < bytes; ++i)
                chain[i] = restSize > 0 ? rest[i % restSize] : uint8_t(i);
            if (bytes > 0)
                CreateMipMaps(chain, sourceWidth, sourceHeight, depth, sourceFormat);
            std::free(chain);
            break;
        }
        case 4:
        {
            // A block-compressed source sized by its own rule copied into a padded destination.
            const size_t sourceBytes = ComputeTextureSize(sourceWidth, sourceHeight, sourceFormat);
            // Both sizes use the source format because blocks are copied without conversion; the
            // destination format plays no part here.
            const size_t destinationBytes = ComputeTextureSize(destinationWidth, destinationHeight, sourceFormat);
            uint8_t* blocks = static_cast<uint8_t*>(std::malloc(sourceBytes > 0 ? sourceBytes : 1));
            uint8_t* padded = static_cast<uint8_t*>(std::malloc(destinationBytes > 0 ? destinationBytes : 1));
            if (sourceBytes > 0 && destinationBytes > 0 && HasBlockRows(sourceFormat))
            {
                std::memset(blocks, 0x11, sourceBytes);
                CopyBlockRowsPadded(sourceFormat, blocks, sourceWidth, sourceHeight, padded, destinationWidth, destinationHeight, true);
            }
            std::free(blocks);
            std::free(padded);
            break;
        }
        case 5:
            PadImageEdges(destinationView, x, y);
            break;
        default:
        {
            // Only operation 6 arrives here. The resize already gives the destination's size and
            // format, so the final blit needs neither scaling nor conversion.
            OwnedImage owned(sourceWidth, sourceHeight, sourceFormat);
            owned.Assign(sourceView, (mode & 1) != 0);
            owned.Resize(destinationWidth, destinationHeight, destinationFormat, blitMode);
            destinationView.Blit(owned, blitMode);
            break;
        }
    }
    // Operations 3 and 4 never touch this buffer, so the check can fail only after the others.
    destination.CheckPadding(destinationHeight);
    return 0;
}
