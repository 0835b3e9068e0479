// The lookup colour correction's strip conversion on strips built from arbitrary bytes. An input is:
//   u16 width, u16 height (each taken as 1 + value % 4096; both are cut so that the strip holds at
//   most kPixelsPerByte pixels per input byte, and never more than kPixelBudget), then the pixels as
//   RGBA bytes, rows from the bottom.
// Missing bytes read as zero. A pixel costs about a microsecond through the texture's writes and
// reads and the volume's: a budget from the input's length keeps the run's time in step with it,
// where a fixed one let four bytes ask for a quarter of a million pixels. The call either builds an n x n x n volume (n the height) or refuses
// the strip with its warning and keeps the previous volume; anything else stops the run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/ImageEffects/LookupColorCorrection.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace Api = TavixEngine;

namespace
{
constexpr int32_t kMaxSide = 4096;
constexpr int64_t kPixelBudget = 1 << 18;
constexpr int64_t kPixelsPerByte = 16;
constexpr int32_t kStripFormat = 5;

Support::LutColorCorrection* g_Effect = nullptr;
RecordingGfxDevice* g_Device = nullptr;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    int32_t Side() { return 1 + (Byte() | (Byte() << 8)) % kMaxSide; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

int VolumeEdge(Api::Texture3D* volume)
{
    return static_cast<::Texture3D*>(ScriptingObjectToNative(volume))->GetDepth();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    GetGraphicsCaps().has3DTextures = true;
    g_Device = new RecordingGfxDevice();
    g_Device->CreateBackBuffer(64, 64);
    SetGfxDevice(g_Device);
    FuzzStartSupportScripts();
    auto* host = VortanNew<Api::GameObject>(System::String::New("Fuzzed"));
    VortanApiGCHandleNew(host, false);
    host->AddComponentOfType<Api::Camera>();
    g_Effect = host->AddComponentOfType<Support::LutColorCorrection>();
    g_Effect->MakeIdentityLut();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const int64_t budget = std::clamp<int64_t>(static_cast<int64_t>(size) * kPixelsPerByte, 1, kPixelBudget);
    const int32_t width = static_cast<int32_t>(std::min<int64_t>(in.Side(), budget));
    const int32_t height = static_cast<int32_t>(std::min<int64_t>(in.Side(), std::max<int64_t>(1, budget / width)));
    auto* strip = VortanNew<Api::Texture2D>(width, height, kStripFormat, false);
    auto* pixels = System::ArrayOf<Api::Color>::New(static_cast<int64_t>(width) * height);
    for (Api::Color& pixel : *pixels)
        pixel = Api::Color(in.Byte() / 255.0f, in.Byte() / 255.0f, in.Byte() / 255.0f, in.Byte() / 255.0f);
    strip->SetPixels(pixels);
    strip->Apply(false, false);

    Api::Texture3D* previous = g_Effect->lut3D;
    const bool valid = g_Effect->IsValidStrip(strip) && (height & (height - 1)) == 0;
    try
    {
        g_Effect->ConvertStrip(strip, System::String::New("fuzzed"));
    }
    catch (const VortanManagedException&)
    {
        std::abort(); // no input may fail inside the conversion
    }
    if (valid && (g_Effect->lut3D == previous || VolumeEdge(g_Effect->lut3D) != height))
        std::abort();
    if (!valid && g_Effect->lut3D != previous)
        std::abort();
    Api::Object::DestroyImmediate(strip, false);
    g_Device->calls.clear();
    return 0;
}
