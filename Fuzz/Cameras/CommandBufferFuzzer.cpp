// Arbitrary command streams through a command buffer's three passes (preparation, execution on the
// recording device, the global properties), against a fixed set of live objects: a mesh, a material,
// a render texture and a shadow-map texture, with the temporary pool. Input: the draw-node count
// (two bytes, unrelated to the stream's draws, capped at one more than the stream could hold), a
// flags byte (bit 0: the buffer takes part in the global pass), then the stream bytes. Seeds are
// recorded streams naming the live objects; their ids are the same in every run of this target.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
constexpr size_t kHeaderBytes = 3;

RecordingGfxDevice* g_Device = nullptr;
Mesh* g_Mesh = nullptr;
Material* g_Material = nullptr;
RenderTexture* g_Target = nullptr;
RenderTexture* g_ShadowMap = nullptr;

void WriteSeed(const char* folder, const char* name, const RenderingCommandBuffer& buffer, uint8_t flags)
{
    const CommandBufferStream& stream = buffer.GetStream();
    const uint32_t count = buffer.GetDrawNodeCount();
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.push_back(static_cast<uint8_t>(count & 0xFF));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
    bytes.push_back(flags);
    for (size_t i = 0; i < stream.GetSize(); ++i)
        bytes.push_back(stream.GetData()[i]);
    WriteFuzzSeed(folder, name, bytes.data(), bytes.size());
}

void WriteSeeds(const char* folder)
{
    const FastPropertyName temporary = ShaderPropertyID("_FuzzTemp");
    RenderingCommandBuffer buffer(MemoryLabel::Renderer, "seed");
    CommandBufferRecorder recorder(buffer);
    recorder.GetTemporaryRenderTarget(temporary, 32, 32, 16);
    recorder.SetRenderTarget(CommandBufferTarget::Temporary(temporary));
    recorder.ClearRenderTarget(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    recorder.DrawMesh(Matrix4x4f::identity, g_Mesh->GetInstanceID(), g_Material->GetInstanceID(), 0, -1);
    recorder.SetGlobalTexture(temporary, CommandBufferTarget::Temporary(temporary));
    recorder.ReleaseTemporaryRenderTarget(temporary);
    WriteSeed(folder, "temporary-draw", buffer, 0);

    recorder.Clear();
    const float floats[3] = {1, 2, 3};
    recorder.SetGlobalFloat(ShaderPropertyID("_FuzzFloat"), 1.0f);
    recorder.SetGlobalVector(ShaderPropertyID("_FuzzVector"), Vector4f(1, 2, 3, 4));
    recorder.SetGlobalMatrix(ShaderPropertyID("_FuzzMatrix"), Matrix4x4f::identity);
    recorder.SetGlobalFloatArray(ShaderPropertyID("_FuzzFloats"), floats, 3);
    recorder.SetGlobalTexture(ShaderPropertyID("_FuzzTexture"), g_Target->GetInstanceID());
    recorder.SetGlobalBuffer(ShaderPropertyID("_FuzzBuffer"), 3);
    WriteSeed(folder, "globals", buffer, 1);

    recorder.Clear();
    const CommandBufferTarget colors[2] = {CommandBufferTarget::Texture(g_Target->GetInstanceID()), CommandBufferTarget::Builtin(2)};
    recorder.SetMultipleRenderTargets(colors, 2, CommandBufferTarget::Builtin(2));
    recorder.Blit(CommandBufferTarget::Builtin(kCommandTargetCurrent), CommandBufferTarget::Texture(g_Target->GetInstanceID()));
    recorder.SetShadowmapSamplingMode(CommandBufferTarget::Texture(g_ShadowMap->GetInstanceID()), 1);
    const Matrix4x4f matrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    recorder.DrawMeshInstanced(g_Mesh->GetInstanceID(), g_Material->GetInstanceID(), 0, 0, matrices, 2);
    recorder.DrawProcedural(Matrix4x4f::identity, g_Material->GetInstanceID(), 0, 0, 3, 1);
    recorder.IssuePluginEvent(nullptr, 1);
    WriteSeed(folder, "targets-and-draws", buffer, 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Device = new RecordingGfxDevice();
    g_Device->CreateBackBuffer(64, 64);
    SetGfxDevice(g_Device);
    CreateRenderSurfaceOwnerMap();
    CreateSharedPassContext();
    if (GetTempRenderTargetPool() == nullptr)
        CreateTempBufferPool();
    g_Mesh = NewObject<Mesh>();
    g_Material = NewObject<Material>();
    g_Target = NewObject<RenderTexture>();
    g_Target->SetWidth(16);
    g_Target->SetHeight(16);
    g_ShadowMap = NewObject<RenderTexture>();
    g_ShadowMap->SetColorFormat(kRTFormatShadowMap);
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    RenderingCommandBuffer* buffer = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "fuzz");
    // Every command takes at least its id, so a stream holds at most that many draws: a larger count
    // only reserves (and clears) nodes no draw can take, up to 65535 of them per run.
    const uint32_t mostDraws = static_cast<uint32_t>((size - kHeaderBytes) / sizeof(uint32_t)) + 1;
    buffer->SetDrawNodeCount(std::min<uint32_t>(static_cast<uint32_t>(data[0] | (data[1] << 8)), mostDraws));
    buffer->SetAppliesGlobalProperties((data[2] & 1) != 0);
    CommandBufferStream& stream = buffer->GetStream();
    stream.Resize(size - kHeaderBytes);
    if (size > kHeaderBytes)
        std::memcpy(stream.GetData(), data + kHeaderBytes, size - kHeaderBytes);
    // A property sheet for the instanced draws that name index 0.
    buffer->AddPropertySheet(TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader));

    ShaderPassContext context;
    {
        RenderNodeQueue* nodes = TAVIX_NEW(RenderNodeQueue, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
        buffer->PrepareRenderNodes(context, *nodes);
        buffer->Execute(context, *nodes);
        TAVIX_DELETE(nodes, MemoryLabel::TempJobAlloc);
    }
    buffer->ApplyGlobalProperties(context);
    buffer->ReleaseTemporaries();
    buffer->Release();
    RenderTexture::SetActive(nullptr, 0, 0, 0, 0);
    return 0;
}
