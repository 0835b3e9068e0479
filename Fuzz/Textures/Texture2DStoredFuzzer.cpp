// Texture2D stored data from arbitrary bytes. The first byte picks the reader (native or byte-swapped)
// and whether the input replaces a valid stored texture's fields (width, height, image size, format,
// mip count, image count, byte count) or is the whole stream. A texture that reads is then used:
// pixels read and written at every level, an image extracted (compressed levels decoded), mip maps
// rebuilt and an upload without a device.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/ImageView.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
std::vector<uint8_t> g_Template;

std::vector<uint8_t> MakeTemplate()
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(8, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    texture->VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    DestroyAndFreeObject(texture);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class Reader>
void Read(Texture2D& texture, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0, MemoryLabel::BaseObject);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    texture.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

void Use(Texture2D& texture)
{
    if (texture.GetCPUData() == nullptr)
        return;
    for (int mip = 0; mip < texture.CountMipmaps() + 1; ++mip)
    {
        texture.GetPixel(mip, 1, -1);
        texture.GetPixelBilinear(mip, 0.3f, 0.7f);
        ColorRGBAf colors[4];
        texture.GetPixels(0, 0, 2, 2, mip, colors, 0);
        texture.SetPixels(0, 0, 2, 2, 4, colors, mip, 0);
    }
    OwnedImage image(5, 3, kTexFormatRGBA32);
    texture.ExtractImage(image, kImageBlitCopy, true, 0);
    texture.Apply(true, false);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Template = MakeTemplate();
    if (const char* folder = FuzzSeedFolder())
    {
        // The whole template as a stream, and its first fields as an overlay.
        std::vector<uint8_t> seed(1, 0);
        seed.insert(seed.end(), g_Template.begin(), g_Template.end());
        WriteFuzzSeed(folder, "stream", seed.data(), seed.size());
        seed[0] = 1;
        seed.resize(1 + 7 * 4);
        std::memcpy(seed.data() + 1, g_Template.data() + 4, 20);
        std::memcpy(seed.data() + 21, g_Template.data() + 28, 4);
        std::memcpy(seed.data() + 25, g_Template.data() + 60, 4);
        WriteFuzzSeed(folder, "fields", seed.data(), seed.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if (mode & 1)
    {
        // Fields from the input over the template: 7 int32 starting after the empty name.
        bytes.assign(g_Template.data(), g_Template.data() + g_Template.size());
        const size_t fieldOffsets[7] = {4, 8, 12, 16, 20, 28, 60};
        for (size_t i = 0; i < 7 && 1 + i * 4 + 4 <= size; ++i)
            if (fieldOffsets[i] + 4 <= bytes.size())
                std::memcpy(bytes.data() + fieldOffsets[i], data + 1 + i * 4, 4);
    }
    else
        bytes.assign(data + 1, data + size);

    Texture2D* texture = NewObject<Texture2D>();
    if (mode & 2)
        Read<SwappingStreamReader>(*texture, bytes);
    else
        Read<StreamReader>(*texture, bytes);
    Use(*texture);
    DestroyAndFreeObject(texture);
    return 0;
}
