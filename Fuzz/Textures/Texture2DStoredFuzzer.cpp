// Texture2D stored data from arbitrary bytes. The first byte picks the reader (native or byte-swapped)
// and whether the input replaces a valid stored texture's fields (width, height, image size, format,
// mip count, image count, byte count) or is the whole stream. A texture that reads is then used:
// pixels read and written at every level, an image extracted (compressed levels decoded), mip maps
// rebuilt and an upload without a device. With bit 2 the template is a streamed texture (a range of a
// small resource file) whose fields and stream offset and size come from the input; it is queued on
// the asynchronous upload manager and waited for, its uploads landing on a recording bridge.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
std::vector<uint8_t> g_Template;
std::vector<uint8_t> g_StreamTemplate;
size_t g_StreamRangeAt = 0; // offset of the stored stream offset and size
std::string g_ResourcePath;
// Larger ranges would only measure the ring allocation of the sanitizer build.
constexpr uint32_t kMaxFuzzStreamBytes = 1u << 20;

// Reads every byte the upload step hands over, so a range past the ring is caught.
class RecordingBridge : public TextureDeviceBridge
{
public:
    uint32_t CreateTextureID() override { return ++m_NextID; }
    void FreeTextureID(uint32_t) override {}
    void SetTextureParams(uint32_t, int, int, int, int, bool, int, float, int) override {}
    const TextureSamplerCaps& GetSamplerCaps() const override { return m_Caps; }
    void UploadTexture2D(uint32_t, int, const uint8_t* pixels, size_t bytes, int, int, int32_t, int, uint32_t, int, int) override { Touch(pixels, bytes); }
    void UploadTextureCube(uint32_t, const uint8_t* pixels, size_t bytes, int, int, int32_t, int, uint32_t, int) override { Touch(pixels, bytes); }
    uint32_t checksum = 0;

private:
    void Touch(const uint8_t* pixels, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i)
            checksum += pixels[i];
    }
    TextureSamplerCaps m_Caps;
    uint32_t m_NextID = 1000;
};
RecordingBridge* g_Bridge = nullptr;

std::vector<uint8_t> WriteTexture(Texture2D& texture)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    texture.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void MakeStreamTemplate()
{
    g_ResourcePath = "/tmp/tavix-fuzz-texture-stream-" + std::to_string(getpid()) + ".res";
    std::vector<uint8_t> pixels(4096);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13);
    if (FILE* file = std::fopen(g_ResourcePath.c_str(), "wb"))
    {
        std::fwrite(pixels.data(), 1, pixels.size(), file);
        std::fclose(file);
    }
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(8, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    StreamingInfo range;
    range.offset = 16;
    range.size = static_cast<uint32_t>(texture->GetCPUData()->GetImageSize());
    range.path = g_ResourcePath.c_str();
    texture->SetStreamData(range);
    g_StreamTemplate = WriteTexture(*texture);
    DestroyAndFreeObject(texture);
    // The stored form ends with offset, size, path length and the path padded to 4.
    g_StreamRangeAt = g_StreamTemplate.size() - 12 - ((g_ResourcePath.size() + 3) & ~size_t(3));
}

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
    MakeStreamTemplate();
    CreateAsyncReadManager();
    CreateAsyncUploadManager();
    g_Bridge = new RecordingBridge();
    SetTextureDeviceBridge(g_Bridge);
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
        // The streamed template's fields and range as they are.
        seed[0] = 5;
        seed.resize(1 + 8 * 4);
        const size_t streamedOffsets[8] = {4, 8, 12, 16, 20, 28, g_StreamRangeAt, g_StreamRangeAt + 4};
        for (size_t i = 0; i < 8; ++i)
            std::memcpy(seed.data() + 1 + i * 4, g_StreamTemplate.data() + streamedOffsets[i], 4);
        WriteFuzzSeed(folder, "streamed", seed.data(), seed.size());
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
    if (mode & 4)
    {
        // Fields and the stream range from the input over the streamed template.
        bytes.assign(g_StreamTemplate.data(), g_StreamTemplate.data() + g_StreamTemplate.size());
        const size_t fieldOffsets[8] = {4, 8, 12, 16, 20, 28, g_StreamRangeAt, g_StreamRangeAt + 4};
        for (size_t i = 0; i < 8 && 1 + i * 4 + 4 <= size; ++i)
            std::memcpy(bytes.data() + fieldOffsets[i], data + 1 + i * 4, 4);
    }
    else if (mode & 1)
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
    if ((mode & 4) && texture->GetStreamData().size <= kMaxFuzzStreamBytes && texture->StartAsyncUpload())
        texture->OnAfterLoad(kAfterLoadFromFile);
    Use(*texture);
    DestroyAndFreeObject(texture);
    return 0;
}
