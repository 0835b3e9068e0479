/*
 * Runs one camera's render: it copies the cull results into a shared context, splits the visible
 * renderers into opaque and transparent entries, and drives the loops in a fixed order.
 * CreateRenderLoopContext must come first, because DoRenderLoop works on the state's current
 * context and returns at once without one. The opaque stage (deferred with a forward remainder, or
 * all forward) is followed by the sky, motion vectors, opaque image filters and the transparent
 * stage, with the camera's command buffer events between them. ReleaseFrameResources finally gives
 * back the targets and the context held by the state.
 */
#include "Runtime/Cameras/RenderLoopContext.h"

#include <algorithm>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/DeferredShadingRenderLoop.h"
#include "Runtime/Cameras/DepthPass.h"
#include "Runtime/Cameras/LegacyDeferredRenderLoop.h"
#include "Runtime/Cameras/ForwardShaderRenderLoop.h"
#include "Runtime/Cameras/GrabPass.h"
#include "Runtime/Cameras/MotionVectorRenderLoop.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kTransparencySortPerspective = 1;
constexpr int kTransparencySortOrthographic = 2;
constexpr int kShadowsOnlyCasting = 3;
constexpr int kShadowCastingShift = 6;

int ShaderQueue(const Shader* shader)
{
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    return form != nullptr ? form->m_Queue : kGeometryRenderQueue;
}

// A replacement draws with its chosen sub-shader, so that sub-shader's queue (else its shader's) decides.
int ReplacementQueue(const Shader* replacement, int subShader)
{
    const ShadeForm::ParsedShader* form = replacement != nullptr ? replacement->GetRuntimeForm() : nullptr;
    return form != nullptr ? form->GetSubShaderQueue(subShader) : kGeometryRenderQueue;
}

// Restores the device's wireframe state however the loops leave.
struct WireframeScope
{
    explicit WireframeScope(GfxDevice& device) : device(device), saved(device.GetWireframe()) {}
    ~WireframeScope() { device.SetWireframe(saved); }
    GfxDevice& device;
    bool saved;
};
} // namespace

RenderLoopContext::RenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoopState& owner,
                                     ShaderPassContext& passContext)
    : ThreadSharedObject(MemoryLabel::TempJobAlloc), camera(&camera), passContext(passContext), worldToCamera(Matrix4x4f::identity),
      renderRect(), cameraPosition(0.0f, 0.0f, 0.0f), scene(&scene), visibleNodes(&scene.visibleRenderers),
      commandBufferNodes(&scene.commandBufferRenderers), opaque(MemoryLabel::TempJobAlloc),
      transparent(MemoryLabel::TempJobAlloc), owner(&owner)
{
    // The node queues taken above point into the scene, so this reference has to last as long as
    // the context; the destructor drops it.
    scene.Retain();
}

RenderLoopContext::~RenderLoopContext()
{
    scene->Release();
}

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoopState& state,
                                           ShaderPassContext& passContext)
{
    // Drops only the state's own reference: a job that still holds the previous context keeps it
    // alive.
    if (state.currentContext != nullptr)
        state.currentContext->Release();
    state.currentContext = TAVIX_NEW(RenderLoopContext, MemoryLabel::TempJobAlloc, camera, scene, state, passContext);
    return state.currentContext;
}

void CameraRenderLoopState::SetBuiltinTarget(int number, RenderTexture* texture)
{
    if (number >= 0 && number < kBuiltinTargetCount)
        builtinTargets[number] = texture;
}

RenderTexture* CameraRenderLoopState::GetBuiltinTarget(int number) const
{
    // This number is answered from the active render texture and never from the table, so it is
    // tested before the range check.
    if (number == kBuiltinTargetCurrent)
        return RenderTexture::GetActive(0);
    return number >= 0 && number < kBuiltinTargetCount ? builtinTargets[number] : nullptr;
}

void CameraRenderLoopState::ReleaseFrameResources()
{
    // The pool is asked for only while something is held: a released state touches nothing, so its
    // destructor may run on any thread.
    for (RenderTexture*& texture : builtinTargets)
    {
        if (texture != nullptr)
        {
            if (TempBufferPool* pool = GetTempRenderTargetPool())
                pool->ReleaseTempBuffer(texture);
        }
        texture = nullptr;
    }
    if (currentContext != nullptr)
        currentContext->Release();
    currentContext = nullptr;
    imageFilters.ReleaseTargets();
}

int16_t ClampRenderQueue(int32_t queue)
{
    // A queue of 40000 becomes 32767; a bare cast would make it -25536 and put the entry in the
    // opaque list. Negative queues become 0.
    return static_cast<int16_t>(std::clamp<int32_t>(queue, 0, std::numeric_limits<int16_t>::max()));
}

// Needs worldToCamera, cameraPosition, sortByDepth and replacement set on the context beforehand.
// Entries come out in node and slot order; nothing is sorted here, only the values to sort by are
// filled in.
void BuildRenderObjectLists(RenderLoopContext& context)
{
    context.opaque.clear();
    context.transparent.clear();
    const RenderNodeQueue& queue = *context.visibleNodes;
    const Matrix4x4f& view = context.worldToCamera;
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RendererSnapshot& node = queue.GetNodes()[i];
        if (((node.flags & kRendererShadowCastingMask) >> kShadowCastingShift) == kShadowsOnlyCasting)
            continue;
        if (node.materialCount <= 0 || node.materials == nullptr)
            continue;
        const Vector3f center = node.worldAABB.m_Center;
        // The third row of the column-major view matrix gives the view-space z, which is negative
        // in front of the camera: a center 10 units ahead yields -10, and cameraDepth later stores
        // 10.
        const float viewDepth = view.m_Data[2] * center.x + view.m_Data[6] * center.y + view.m_Data[10] * center.z + view.m_Data[14];
        // Both measures grow toward the camera, so a larger value means nearer: for a center 10
        // units straight ahead they are -10 by depth and -100 by squared distance. The
        // sortingFudge subtracted below is in the same unit, so a fudge of 2 gives -12 or -102 and
        // makes the entry count as farther away.
        const float baseDistance =
            context.sortByDepth ? viewDepth : -SqrMagnitude(center - context.cameraPosition);
        const StaticBatchInfo& batch = node.staticBatchInfo;
        for (int slot = 0; slot < node.materialCount; ++slot)
        {
            const RendererSnapshotMaterial& material = node.materials[slot];
            if (material.sharedMaterialData == nullptr)
                continue;
            Shader* shader = material.sharedMaterialData->shader;
            int subShader = -1;
            if (context.replacement.shader != nullptr)
            {
                // An object without a matching replacement sub-shader is not drawn.
                subShader = SelectReplacementSubShader(shader, context.replacement, *material.sharedMaterialData);
                if (subShader < 0)
                    continue;
            }
            RenderObjectEntry entry;
            entry.shader = context.replacement.shader != nullptr ? context.replacement.shader : shader;
            entry.materialID = material.sharedMaterialData->owner;
            entry.nodeIndex = static_cast<uint32_t>(i);
            const int shaderQueue = context.replacement.shader != nullptr ? ReplacementQueue(context.replacement.shader, subShader) : ShaderQueue(shader);
            // A custom queue of 0 or more wins over the shader's, with or without a replacement; a
            // negative one leaves the choice to the shader.
            entry.queue = ClampRenderQueue(material.customRenderQueue >= 0 ? material.customRenderQueue : shaderQueue);
            int batchSlot = slot;
            // Slots beyond the batch's last sub-mesh draw that last one again: with firstSubMesh 4
            // and subMeshCount 2, slots 0, 1 and 2 give subsets 4, 5 and 5.
            if (batch.subMeshCount != 0)
                batchSlot = std::min<int>(slot, batch.subMeshCount - 1);
            entry.subset = static_cast<uint16_t>(batch.firstSubMesh + batchSlot);
            entry.subShader = static_cast<int16_t>(subShader);
            entry.materialSlot = static_cast<uint16_t>(slot);
            entry.sortDistance = baseDistance - node.sortingFudge;
            entry.cameraDepth = -viewDepth;
            // Mesh id 0x12345 with subset 3 gives 0x23450003. The upper id bits are lost, so equal
            // keys do not prove equal meshes.
            entry.geometryKey = (static_cast<uint32_t>(node.meshID & 0xFFFF) << 16) | entry.subset;
            (entry.queue < kFirstTransparentRenderQueue ? context.opaque : context.transparent).push_back(entry);
        }
    }
}

namespace
{
bool s_DynamicBatching = true;
} // namespace

void SetRenderLoopDynamicBatching(bool enabled)
{
    s_DynamicBatching = enabled;
}

bool IsRenderLoopDynamicBatchingEnabled()
{
    return s_DynamicBatching;
}

namespace
{
// Step 1: what the loops read of the cull, as copies that outlive it.
void CopyCullData(RenderLoopContext& context, const CameraCullOutput& cullOutput)
{
    if (cullOutput.shadowCullData != nullptr)
        context.shadowCullData = *cullOutput.shadowCullData;
    context.shadowCullData.sceneCullParameters = nullptr;
    SceneCullingParameters& parameters = context.cullingParameters;
    // The assignment copies the cull's pointers too, so they are reset one by one below. A pointer
    // field added to the parameters needs its own reset here, or the context would keep it after
    // the cull's data is gone.
    parameters = cullOutput.parameters;
    parameters.lodData = nullptr;
    parameters.lodDataCount = 0;
    parameters.occlusionContext = nullptr;
    for (CullingNodeList& list : parameters.renderers)
        list = CullingNodeList{};
    parameters.cullingCallback = nullptr;
    parameters.cullingCallbackUserData = nullptr;
    parameters.visibilityBlock = nullptr;
    parameters.occlusionData = 0;
    parameters.requestPointer = nullptr;
}

void SetupCameraRenderData(RenderLoopContext& context, bool hasReplacement)
{
    Camera& camera = *context.camera;
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.renderRect = camera.GetRenderRect();
    const int mode = camera.GetTransparencySortMode();
    // An explicit sort mode decides; with other modes an orthographic camera sorts by depth and a
    // perspective one by distance.
    context.sortByDepth = mode == kTransparencySortOrthographic   ? true
                          : mode == kTransparencySortPerspective ? false
                                                                 : camera.GetOrthographic();
    context.hasReplacement = hasReplacement;
    // Clears the table without returning textures to the pool, so ReleaseFrameResources has to
    // have run for whatever an earlier render left in it.
    std::fill(std::begin(context.owner->builtinTargets), std::end(context.owner->builtinTargets), nullptr);
}

void ApplyCameraViewAndProjection(Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}
} // namespace

namespace
{
// The clear the opaque loop would make, made before the loop so that the command buffers before
// forward opaque draw over it.
void ClearCameraForForward(RenderLoopContext& context, ForwardLoopOptions& options)
{
    if (!options.clearCamera)
        return;
    // The clear works on a copy, so changes it makes to the pass state do not reach the loops that
    // follow.
    ShaderPassContext clearContext;
    ShaderPassContext::CopyFrom(clearContext, context.passContext);
    GetGfxDevice().SetViewMatrix(context.worldToCamera);
    context.camera->ClearCamera(clearContext, false);
    // Keeps the opaque loop from clearing again, which would wipe what the command buffers before
    // it drew.
    options.clearCamera = false;
}
} // namespace

void DoRenderLoop(CameraRenderLoopState& state, int renderingPath, CameraCullOutput& cullOutput)
{
    RenderLoopContext* context = state.currentContext;
    if (context == nullptr)
        return;
    CopyCullData(*context, cullOutput);
    context->shadowCache = &context->camera->GetShadowCache();
    GfxDevice& device = GetGfxDevice();
    WireframeScope wireframe(device);
    SetupCameraRenderData(*context, cullOutput.replacementShader != nullptr);
    // Has to be set before the lists are built, since the entries take their shader, sub-shader
    // and queue from it. A null shader leaves the materials' own shaders in use.
    context->replacement = ShaderReplaceData{cullOutput.replacementShader, cullOutput.replacementTag};
    BuildRenderObjectLists(*context);
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);

    // The deferred loops draw what they can and hand the rest to the forward loop; when one cannot
    // run at all the whole opaque list draws forward. (The device caps never offer the legacy
    // deferred path, so cameras reach it only where a caller forces it.) Vertex-lit makes the forward loop use the
    // vertex-lit sub-shaders without per-pixel lights.
    const bool vertexLit = renderingPath == Camera::kRenderPathVertexLit;
    Camera& camera = *context->camera;
    // The command buffers' events: a buffer changes targets and matrices only for its own run.
    ShaderPassContext& passContext = context->passContext;
    const auto runEvent = [&camera, &passContext](int event) { camera.RunCommandBuffers(event, passContext); };
    ForwardLoopOptions opaque;
    opaque.opaque = true;
    opaque.clearCamera = true;
    opaque.vertexLit = vertexLit;
    dynamic_array<RenderObjectEntry> leftovers(MemoryLabel::TempJobAlloc);
    bool deferred = false;
    // An active replacement shader rules out both deferred paths, so the render falls through to
    // the forward branch. When drew comes back false, the leftovers are ignored and the full
    // opaque list is drawn instead.
    if (renderingPath == Camera::kRenderPathDeferred && !context->hasReplacement)
        deferred = RunDeferredShadingRenderLoop(*context, context->opaque, leftovers, cullOutput).drew;
    else if (renderingPath == Camera::kRenderPathLegacyDeferred && !context->hasReplacement)
        deferred = RunLegacyDeferredLightingRenderLoop(*context, context->opaque, leftovers, cullOutput).drew;
    if (deferred)
    {
        // The deferred loop has already drawn into the camera's target, so a clear here would
        // erase its result.
        opaque.clearCamera = false;
        opaque.afterDeferred = true;
        runEvent(kCameraEventBeforeForwardOpaque);
        RunForwardShaderRenderLoop(*context, leftovers, opaque);
        runEvent(kCameraEventAfterForwardOpaque);
    }
    else
    {
        // The camera's clear belongs to the opaque loop: the event before it comes after the clear.
        ClearCameraForForward(*context, opaque);
        runEvent(kCameraEventBeforeForwardOpaque);
        RunForwardShaderRenderLoop(*context, context->opaque, opaque);
        runEvent(kCameraEventAfterForwardOpaque);
    }

    // The sky's events only where the sky is drawn: a sky clear with a sky material.
    const bool drawsSky = camera.GetClearFlags() == Camera::kClearSkybox && camera.GetSkyboxMaterial() != nullptr;
    if (drawsSky)
        runEvent(kCameraEventBeforeSkybox);
    // Called in both cases; drawsSky holds back only the events around it.
    camera.RenderSkybox(passContext);
    if (drawsSky)
        runEvent(kCameraEventAfterSkybox);
    RenderMotionVectors(*context);
    runEvent(kCameraEventBeforeImageEffectsOpaque);
    camera.RenderOpaqueImageFilters(passContext);
    runEvent(kCameraEventAfterImageEffectsOpaque);
    // Sets the camera's matrices again after the motion vector and image filter steps, so that the
    // transparent stage does not depend on what those left on the device.
    ApplyCameraViewAndProjection(camera);
    ForwardLoopOptions transparent;
    transparent.vertexLit = vertexLit;
    runEvent(kCameraEventBeforeForwardAlpha);
    RunForwardShaderRenderLoop(*context, context->transparent, transparent);
    runEvent(kCameraEventAfterForwardAlpha);
    // The same again after the last loop and event, so that whatever draws next starts from the
    // camera's matrices.
    ApplyCameraViewAndProjection(camera);
    // Comes after the transparent stage, whose passes may still read a grabbed texture.
    ReleaseGrabTextures();
}
