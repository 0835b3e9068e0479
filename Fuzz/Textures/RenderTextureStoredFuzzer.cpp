// The stored form of a render texture from arbitrary bytes. The first byte picks the reader (bits 0-1:
// stream, byte-swapped stream, converting reader under the class's type tree, the same with swapped
// bytes); with bit 2 the input overlays the first bytes of a valid stored texture instead of being the
// whole stream; bit 3 lets the device refuse every size. The converting reader's tree is edited by the
// input first. Every texture that reads is loaded (after-load mode from the second byte), created,
// activated, written and released on a recording device.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
constexpr size_t kOverlayBytes = 48;

class FuzzDevice : public RecordingGfxDevice
{
public:
    bool refuseEverySize = false;
    bool IsRenderTargetSizeSupported(int width, int height) override
    {
        return !refuseEverySize && GfxDevice::IsRenderTargetSizeSupported(width, height);
    }
};

FuzzDevice* g_Device = nullptr;

struct Template
{
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    dynamic_array<uint8_t> multisampled{MemoryLabel::TempAlloc};
    TypeTree tree{MemoryLabel::TempAlloc};
};
Template* g_Template = nullptr;

void MakeTemplate()
{
    g_Template = new Template();
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    g_Template->bytes = FuzzWriteStoredForm(*texture);
    texture->SetAntiAliasing(4);
    texture->SetMipMap(true);
    texture->SetDepthFormat(1);
    g_Template->multisampled = FuzzWriteStoredForm(*texture);
    FuzzBuildTypeTree(*texture, g_Template->tree);
    DestroyAndFreeObject(texture);
}

void StartDevice()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextures = 2;
    caps.hasMultiSample = true;
    caps.hasRenderTextureMips = true;
    caps.hasDepthTextures = true;
    caps.hasSampleableDepthSurfaces = true;
    for (bool& supported : caps.renderTextureFormatSupported)
        supported = true;
    for (uint32_t& mask : caps.supportedMSAASampleCountMask)
        mask = (1u << 1) | (1u << 2) | (1u << 4);
    g_Device = new FuzzDevice();
    g_Device->CreateBackBuffer(64, 64);
    SetGfxDevice(g_Device);
    CreateRenderSurfaceOwnerMap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    StartDevice();
    MakeTemplate();
    if (const char* folder = FuzzSeedFolder())
    {
        std::vector<uint8_t> seed = {0, 4};
        seed.insert(seed.end(), g_Template->bytes.begin(), g_Template->bytes.end());
        WriteFuzzSeed(folder, "stream", seed.data(), seed.size());
        seed = {2, 1};
        seed.insert(seed.end(), g_Template->multisampled.begin(), g_Template->multisampled.end());
        WriteFuzzSeed(folder, "converting-multisampled", seed.data(), seed.size());
        seed = {4 | 8, 4, 0, 0, 0, 0, 0xff, 0x0f, 0, 0};
        WriteFuzzSeed(folder, "overlay-refused-size", seed.data(), seed.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int reader = data[0] & 3;
    const bool overlay = (data[0] & 4) != 0;
    g_Device->refuseEverySize = (data[0] & 8) != 0;
    const unsigned afterLoadMode = data[1];
    FuzzInput input{data + 2, size - 2};

    RenderTexture* texture = NewObject<RenderTexture>();
    FuzzReadStoredForm(*texture, reader, overlay, input, g_Template->tree, g_Template->bytes, kOverlayBytes);
    texture->OnAfterLoad(afterLoadMode);
    texture->GetRuntimeMemoryBytes();
    if (texture->Create())
    {
        RenderTexture::SetActive(texture, 1, -1, 0, 0);
        texture->DiscardContents();
        texture->CopyFromFramebuffer(-3, 2, 1000, 1000);
    }
    FuzzWriteStoredForm(*texture);
    texture->Release();
    DestroyAndFreeObject(texture);
    g_Device->calls.clear();
    return 0;
}
