// Albedo and emission of the GI systems: rendered from the materials' meta passes, or a renderer's
// emissive colour changed alone, then handed to the kit as per-cluster buffers.
#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GI/Realtime/GIAlbedoImage.h"
#include "Runtime/GI/Realtime/GIEnvironmentFaces.h"
#include "Runtime/GI/Realtime/GIMetaPass.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kAlbedoTextureType = 1;
// Passed by both functions that fill the emissive buffer, the colour change and the full render.
// They write the same buffer, so they must agree on this value.
constexpr float kEmissiveFixedPointMaximum = 97.0f;
constexpr int kAlbedoReadWrite = 0;
constexpr int kEmissionReadWrite = 1;

// Passed for the two guids after the instance in the emissive calls, which leaves the instance as
// the one guid that varies there.
GIKit::GeoGuid AllOnes()
{
    return GIKit::GeoGuid{~uint64_t(0), ~uint64_t(0)};
}

// Wraps the caller's texels as tightly packed rows of 4 bytes per texel. The memory has to outlive
// the view.
GIKit::TextureView ViewOf(const uint32_t* texels, int32_t width, int32_t height)
{
    return GIKit::TextureView{texels, width, height, width * 4};
}

// Makes sure the record has what the fast paths write; allocates the dynamic buffers once.
bool HasDynamicBuffers(RadiosityData& data, bool needAlbedoTexture)
{
    // The albedo texture is needed just by the full render; changing an emissive colour or issuing
    // an update passes false and does without it.
    const bool missing = data.dynamicMaterialWorkspace == nullptr || data.albedoBuffer == nullptr || data.emissiveBuffer == nullptr ||
                         data.emissiveTextureData == nullptr || (needAlbedoTexture && data.albedoTextureData == nullptr);
    if (missing && !data.AllocateDynamicBuffers())
        return false;
    // materialData is an input that this function does not create, so a record without it fails
    // even when the buffers are there.
    return data.materialData != nullptr;
}

// Renders the entries' meta pass at width x height into dest (width x height texels after
// `downsamples` halvings), RGBA8.
bool RenderAlbedoImage(int width, int height, const dynamic_array<GIRendererEntry>& entries, uint32_t* dest, int downsamples,
                       int dilations, unsigned flags, bool dilate, const uint32_t* chartMap, int mode)
{
    // Tested before any resource is taken, so this exit has nothing to release.
    if (!IsGfxDevicePresent() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    TempBufferPool* pool = GetTempRenderTargetPool();
    OwnedImage image(width, height, kTexFormatARGB32);
    RenderTexture* target = pool != nullptr ? pool->GetTempBuffer(width, height, 0, kRTFormatARGB32, 0,
                                                                  mode == kMetaPassModeEmission ? kEmissionReadWrite : kAlbedoReadWrite, 0, 1)
                                            : nullptr;
    // Covers a missing pool too, as target is then null. A buffer that was obtained goes back to
    // the pool even if creating it failed.
    if (target == nullptr || !image.HasData() || !target->Create())
    {
        if (target != nullptr)
            pool->ReleaseTempBuffer(target);
        return false;
    }
    // Set when this call opened the frame itself. EndFrame below must run just in that case, or it
    // would close a frame that belongs to the caller.
    bool began = false;
    if (!BeginFrameIfNeeded(device, began))
    {
        pool->ReleaseTempBuffer(target);
        return false;
    }
    const bool srgbWrite = device.GetSRGBWrite();
    // sRGB writing follows the target, which was requested with a different read-write mode for
    // emission than for albedo. The previous setting is put back after the drawing.
    device.SetSRGBWrite(target->GetSRGB());
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Texels that no triangle or line touches keep this zero colour and zero alpha.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    bool readBack = false;
    {
        // Restores the matrices at the end of the block, whichever way the draws went.
        DeviceMatrixStateSaver savedMatrices(device);
        Matrix4x4f projection;
        // Maps the unit square onto the whole target, so the meta pass can place geometry by its
        // lightmap coordinates instead of its position in the scene.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        DrawMetaPass(flags, entries, mode);
        // Again as lines: triangles thinner than a texel still cover it.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(true);
        DrawMetaPass(flags, entries, mode);
        device.SetWireframe(wireframe);
        ImageReference reference(image);
        // Has to come before the target is released below, since the pool may then hand it out
        // again.
        readBack = device.ReadbackImage(reference, 0, 0, width, height, 0, 0);
    }
    pool->ReleaseTempBuffer(target);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    device.SetSRGBWrite(srgbWrite);
    if (began)
        device.EndFrame();
    // Looked at this late on purpose: the target, the sRGB setting and the frame are put back
    // first, whether the read worked or not.
    if (!readBack)
        return false;
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    dynamic_array<uint32_t> pixels(MemoryLabel::TempAlloc);
    pixels.resize_uninitialized(texels);
    // Copied row by row because image rows may be padded, while the steps below expect texels
    // without gaps.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width, image.GetRowPtr(y), static_cast<size_t>(width) * 4u);
    ConvertARGBToRGBA(pixels.data(), texels);
    // Without dilation nothing is halved either, so dest must then hold the full width x height
    // texels.
    if (!dilate)
    {
        std::memcpy(dest, pixels.data(), texels * 4u);
        return true;
    }
    // Here dest receives the reduced image. One halving of a 512 x 256 render writes 256 x 128
    // texels.
    return DilateAndHalveAlbedo(pixels.data(), width, height, dilations, downsamples, chartMap, dest);
}

// Albedo (meta-pass flags 1, mode 0) and emission (flags 2, mode 1) of the entries.
bool RenderAlbedo(int width, int height, const dynamic_array<GIRendererEntry>& entries, uint32_t* dest, int downsamples,
                  int dilations, unsigned flags, bool dilate, const uint32_t* chartMap)
{
    return RenderAlbedoImage(width, height, entries, dest, downsamples, dilations, flags, dilate, chartMap, kMetaPassModeAlbedo);
}

bool RenderEmission(int width, int height, const dynamic_array<GIRendererEntry>& entries, uint32_t* dest, int downsamples,
                    int dilations, unsigned flags, bool dilate, const uint32_t* chartMap)
{
    return RenderAlbedoImage(width, height, entries, dest, downsamples, dilations, flags, dilate, chartMap, kMetaPassModeEmission);
}
} // namespace

// Looks up in two steps, from the system's input hash to its data hash and from there to the
// record. Input hashes with the same data hash share one record. The pointer is into the store,
// which keeps ownership; null means that either step found nothing.
RadiosityData* GIRuntimeManager::FindSystemData(const Hash128& inputSystemHash)
{
    auto dataHash = m_SystemDataHashByGuid.find(inputSystemHash);
    if (dataHash == m_SystemDataHashByGuid.end())
        return nullptr;
    auto found = m_DataStore.m_SystemData.find(dataHash->second);
    return found != m_DataStore.m_SystemData.end() ? &found->second : nullptr;
}

// Changes one renderer's emissive colour without rendering a meta pass, then queues its system for
// an albedo update. A null renderer or colour, missing lightmap settings, or a renderer outside
// the scene mapping gives false and queues nothing.
bool GIRuntimeManager::UpdateRendererEmissive(Renderer* renderer, const ColorRGBAf* color)
{
    const GISceneMapping* mapping = renderer != nullptr && color != nullptr && GetLightmapSettings() != nullptr
                                        ? &GetLightmapSettings()->GetSceneMapping()
                                        : nullptr;
    const GIRendererInformation* info = mapping != nullptr ? mapping->FindRendererInformation(renderer->GetInstanceID()) : nullptr;
    // The id is used as an index below, so a negative or too large one has to be stopped here.
    if (info == nullptr || info->systemId < 0 || static_cast<size_t>(info->systemId) >= mapping->GetSystems().size())
        return false;
    const Hash128 system = mapping->GetSystems()[static_cast<size_t>(info->systemId)].inputSystemHash;
    RadiosityData* data = FindSystemData(system);
    if (data == nullptr || !SetRendererEmissiveColor(info->instanceHash, *data, *color))
        return false;
    // Reached just when the buffers were changed. Equal hashes are not filtered at this point, so
    // two renderers of one system queue it twice.
    m_AlbedoUpdateQueue.push_back(system);
    return true;
}

// Overrides the emissive colour of one instance in the dynamic material workspace, then rebuilds
// the system's emissive buffer from it.
bool GIRuntimeManager::SetRendererEmissiveColor(const Hash128& instanceGuid, RadiosityData& data, const ColorRGBAf& color)
{
    if (!HasDynamicBuffers(data, false))
        return false;
    // The three colour channels are converted to linear space, alpha is passed on unchanged.
    const GIKit::Float4 linear{GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
    const size_t size = GIKit::CalcMaterialGuidsLookupWorkspaceSize(data.materialData);
    void* workspace = GIKit::KitAllocate(size, GIKit::kKitAlignment,
                                         "GIKit::CalcMaterialGuidsLookupWorkspaceSize (materialData)");
    // A null workspace is a failure just when memory was asked for; a size of 0 may yield null and
    // goes on.
    if (workspace == nullptr && size != 0)
        return false;
    const GIKit::GeoGuid instance = ToGeoGuid(instanceGuid);
    // The material has to be made dynamic before its colour is set. Both results are kept and
    // tested after the free, so the workspace is released on failure as well.
    const bool dynamicOk = GIKit::InitialiseMaterialEmissiveAsDynamic(data.dynamicMaterialWorkspace, data.materialData, instance,
                                                                      AllOnes(), AllOnes(), workspace);
    const bool colourOk = GIKit::SetMaterialEmissiveColour(data.dynamicMaterialWorkspace, data.materialData, instance, AllOnes(),
                                                           AllOnes(), linear, workspace);
    GIKit::KitFree(workspace);
    if (!dynamicOk || !colourOk)
        return false;
    int32_t width = 0, height = 0;
    if (!GIKit::GetTextureSize(data.systemCore, kAlbedoTextureType, width, height))
        return false;
    // Refills the buffer of the whole system, not just this instance's part. The other instances
    // take their emission from emissiveTextureData, the copy that RenderSystemAlbedo leaves in the
    // record for this purpose.
    return GIKit::InitialiseEmissiveBufferFromTexture(data.dynamicMaterialWorkspace, data.materialData,
                                                      ViewOf(data.emissiveTextureData, width, height), kAlbedoTextureType,
                                                      data.emissiveBuffer, kEmissiveFixedPointMaximum);
}

// Brings both buffers up to date from the material workspace and queues a command that gives them
// to the system. True means the command was queued, not that it has run.
bool GIRuntimeManager::IssueAlbedoUpdate(const Hash128& inputSystemHash)
{
    RadiosityData* data = FindSystemData(inputSystemHash);
    if (data == nullptr || m_UpdateManager == nullptr || !HasDynamicBuffers(*data, false))
        return false;
    GIKit::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->materialData, data->albedoBuffer);
    GIKit::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->materialData, data->emissiveBuffer);
    using AlbedoSetter = GIKit::SetParameterCommand<GIKit::BaseSystem, GIKit::SystemAlbedoData>;
    // The command carries pointers to the record's own buffers, not copies of their contents, so
    // the record must keep them alive until the command has been carried out.
    m_UpdateManager->EnqueueCommand(AlbedoSetter(ToGeoGuid(inputSystemHash), &GIKit::BaseSystem::SetAlbedoData,
                                                 GIKit::SystemAlbedoData{data->albedoBuffer, data->emissiveBuffer}));
    return true;
}

// Full path: renders the meta pass of all the system's renderers, stores the images in the record
// and converts them into the kit's buffers. It does not queue anything; handing the buffers over
// is IssueAlbedoUpdate's work.
bool GIRuntimeManager::RenderSystemAlbedo(const Hash128& inputSystemHash)
{
    RadiosityData* data = FindSystemData(inputSystemHash);
    if (data == nullptr || !HasDynamicBuffers(*data, true))
        return false;
    int32_t width = 0, height = 0;
    if (!GIKit::GetTextureSize(data->systemCore, kAlbedoTextureType, width, height) || width <= 0 || height <= 0)
        return false;
    // Size after halving, not of the render: a 256 x 128 system is rendered at 512 x 256 and needs
    // 256 * 128 * 4 = 131072 bytes here.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    // Scratch for both renders in turn. The record's texture is overwritten after a render
    // succeeded, so a failed one leaves the earlier texels in place.
    uint32_t* buffer = static_cast<uint32_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    if (buffer == nullptr)
        return false;
    dynamic_array<GIRendererEntry> entries(MemoryLabel::TempAlloc);
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const GISceneMapping& mapping = settings->GetSceneMapping();
        if (const GISystemInformation* system = mapping.FindSystem(inputSystemHash))
        {
            // A system's renderers are one run in the mapping's list: index 10 and size 3 mean
            // entries 10, 11 and 12.
            for (int i = 0; i < system->rendererSize; ++i)
            {
                const size_t index = static_cast<size_t>(system->rendererIndex) + static_cast<size_t>(i);
                // The sign is tested on the original value, because the cast above turns a
                // negative index into a huge unsigned one. A run that goes past the end of the
                // list is cut short there.
                if (system->rendererIndex < 0 || index >= mapping.GetRenderers().size())
                    break;
                const GIRendererInformation& info = mapping.GetRenderers()[index];
                Object* object = FindRegisteredObject(info.renderer);
                // The type must match exactly. For anything else, or an object that is not
                // registered, null is passed below and the lightmap placement has to come from the
                // mapping's own information; the entry is added all the same.
                const MeshRenderer* renderer = object != nullptr && object->GetType() == TypeOf<MeshRenderer>()
                                                   ? static_cast<const MeshRenderer*>(object)
                                                   : nullptr;
                const Vector4f st = GetDynamicLightmapST(
                    renderer != nullptr ? &renderer->GetRendererData().m_DynamicLightmapST : nullptr, &info);
                entries.push_back(GIRendererEntry{info.renderer, {st.x, st.y, st.z, st.w}, {1.0f, 1.0f, 0.0f, 0.0f}});
            }
        }
    }
    // The chart map is used just when it has the size of the doubled render, since it is read
    // texel by texel alongside it. Otherwise null is passed and the dilation works without one.
    const uint32_t* chartMap = data->ecmData != nullptr && data->ecmData->width == 2 * width && data->ecmData->height == 2 * height
                                   ? data->ecmData->texels
                                   : nullptr;
    // Drawn at twice the size and halved once, so each final texel is made from a 2 x 2 block.
    if (!RenderAlbedo(2 * width, 2 * height, entries, buffer, 1, 1, kMetaPassAlbedo, true, chartMap))
    {
        TAVIX_FREE(MemoryLabel::TempAlloc, buffer);
        return false;
    }
    std::memcpy(data->albedoTextureData, buffer, bytes);
    // With realtime lightmaps off the emission is cleared rather than left alone, or texels from
    // an earlier render would still feed the emissive buffer.
    if (GetGISettings().m_EnableRealtimeLightmaps)
    {
        if (!RenderEmission(2 * width, 2 * height, entries, buffer, 1, 1, kMetaPassRealtimeEmission, true, chartMap))
        {
            TAVIX_FREE(MemoryLabel::TempAlloc, buffer);
            return false;
        }
        std::memcpy(data->emissiveTextureData, buffer, bytes);
    }
    else
        std::memset(data->emissiveTextureData, 0, bytes);
    // Can go before the conversions, which read the copies in the record and not this scratch
    // memory.
    TAVIX_FREE(MemoryLabel::TempAlloc, buffer);
    if (!GIKit::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData,
                                                  ViewOf(data->albedoTextureData, width, height), kAlbedoTextureType, data->albedoBuffer))
        return false;
    return GIKit::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData,
                                                      ViewOf(data->emissiveTextureData, width, height), kAlbedoTextureType,
                                                      data->emissiveBuffer, kEmissiveFixedPointMaximum);
}
