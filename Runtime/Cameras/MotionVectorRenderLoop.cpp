/*
 * Draws a camera's motion-vector texture: first the motion the camera itself causes over the whole
 * view, then the opaque objects that need their own. The main function picks the shader, material
 * and target, builds one record for each object to draw, and starts a sort of the records. Device
 * commands then draw ranges of the sorted records, each with its own copy of the pass context. The
 * loop object carries the records and holds references on the render context and material data.
 * The sort must end before the loop is let go, and the camera's targets are restored last.
 */
#include "Runtime/Cameras/MotionVectorRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopJobs.h"
#include "Runtime/Cameras/RenderLoopScratch.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kRTFormatRGHalf = 13;
// Three passes are required so that the camera pass indices 1 and 2 below both exist.
constexpr int kMotionPassCount = 3;
constexpr int kCameraPassSharedDepth = 1;
constexpr int kCameraPassOwnDepth = 2;
constexpr int kOwnDepth24 = 2;
constexpr int kReadWriteLinear = 1;
constexpr int kMultisampleMinimum = 2;
constexpr int kModeCameraOnly = 0;
constexpr int kModeForceNoMotion = 2;
// Position of the motion mode within a node's flags: mode 2 is stored as 2 << 10 = 2048.
constexpr int kMotionModeShift = 10;
constexpr uint32_t kTransformOddNegativeScale = 1u << 2;
constexpr unsigned kMotionMaterialHideFlags = 61;
constexpr const char* kMotionShaderName = "Hidden/Internal-MotionVectors";

int32_t s_MotionMaterial = 0;

struct MotionNames
{
    FastPropertyName previousVP = ShaderPropertyID("_PreviousVP");
    FastPropertyName previousM = ShaderPropertyID("_PreviousM");
    FastPropertyName nonJitteredVP = ShaderPropertyID("_NonJitteredVP");
    FastPropertyName hasLastPositionData = ShaderPropertyID("_HasLastPositionData");
    FastPropertyName forceNoMotion = ShaderPropertyID("_ForceNoMotion");
    FastPropertyName depthBias = ShaderPropertyID("_MotionVectorDepthBias");
    FastPropertyName motionTexture = ShaderPropertyID("_CameraMotionVectorsTexture");
};

// Built on the first call, so the property IDs are looked up once and then shared by the main
// function and the jobs.
const MotionNames& Names()
{
    static const MotionNames names;
    return names;
}

Shader* GetMotionVectorShader()
{
    if (const GraphicsSettings* settings = GetGraphicsSettings())
    {
        const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(GraphicsSettings::kMotionVectors);
        if (entry.m_Mode == 0)
            return nullptr;
        // A shader named in the settings but not supported gives null; the engine's own is not
        // tried in its place.
        if (Shader* own = entry.m_Shader)
            return Shader::IsSupported(own) ? own : nullptr;
    }
    Shader* shader = ScriptMapper::FindShader(GetScriptMapper(), kMotionShaderName);
    return shader != nullptr && Shader::IsSupported(shader) ? shader : nullptr;
}

Material* GetMotionVectorMaterial(Shader* shader)
{
    Material* material = PPtr<Material>(s_MotionMaterial);
    // The settings entry can name another shader between calls, so the cached material is reused
    // only while its shader is still the requested one.
    if (material == nullptr || material->GetShader() != shader)
    {
        material = Material::CreateMaterial(shader, kMotionMaterialHideFlags);
        s_MotionMaterial = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}

// The first motion-vector pass of the shader's active sub-shader, or -1.
int FindMotionVectorPass(const Shader* shader)
{
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    const ShadeForm::SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    if (active == nullptr)
        return -1;
    for (int i = 0; i < active->GetPassCount(); ++i)
    {
        if (ParseLightMode(active->GetPass(i)->m_Tags).lightMode == kShaderLightModeMotionVectors)
            return i;
    }
    return -1;
}

// The lookup by name runs once. The index stays -1 when the vector is unknown, and the job then
// skips writing it.
int WorldTransformParamsIndex()
{
    static const int index = [] {
        int found = -1;
        FindBuiltinVector("tavix_WorldTransformParams", &found);
        return found;
    }();
    return index;
}

// Draws one scratch's half-open range [start, end) of the records. The loop is shared with the
// other commands and only read; device state and property values go through the scratch's own
// context.
void MotionVectorJob(GfxDeviceAsyncCommandArg* scratchArg, void* userData)
{
    MotionVectorRenderLoopScratch& scratch = *static_cast<MotionVectorRenderLoopScratch*>(scratchArg);
    const MotionVectorRenderLoop& loop = *static_cast<const MotionVectorRenderLoop*>(userData);
    GfxDevice& device = *scratch.device;
    ShaderPassContext& passContext = scratch.passContext;
    const RenderNodeQueue& queue = *loop.context->visibleNodes;
    const RenderNodeDrawContext nodes{queue.GetNodes(), queue.GetNodeCount(), false};
    RenderNodeBatcher batcher(device, passContext, nodes, false, false);
    const MotionNames& names = Names();
    for (int32_t r = scratch.start; r < scratch.end; ++r)
    {
        const MotionVectorRecord& record = loop.records[static_cast<size_t>(r)];
        const RenderObjectEntry& entry = loop.entries[static_cast<size_t>(record.entryIndex)];
        const RendererSnapshot& node = nodes.nodes[entry.nodeIndex];
        // Finishes the earlier object's work before the keywords and values change, because the
        // one property sheet is rewritten for the next object.
        batcher.Flush();
        // Only the sign of the fade picks the keyword: -0.3 becomes -1, 0.4 becomes 1, and 0 stays
        // 0.
        batcher.SetLODFadeKeywords(node.lodFade < 0.0f ? -1.0f : node.lodFade > 0.0f ? 1.0f : 0.0f);
        if (WorldTransformParamsIndex() >= 0)
        {
            // The w component is -1 for an object with an odd negative scale, otherwise 1.
            const float sign = (node.transformType & kTransformOddNegativeScale) != 0 ? -1.0f : 1.0f;
            batcher.WriteBuiltinVector(WorldTransformParamsIndex(), Vector4f(0.0f, 0.0f, 0.0f, sign));
        }
        const int mode = (node.flags & kRendererMotionVectorMask) >> kMotionModeShift;
        ShaderPropertySheet& values = passContext.properties;
        values.SetFloat(names.hasLastPositionData, 0, (node.flags & kRendererHasLastPositionData) != 0 ? 1.0f : 0.0f);
        values.SetFloat(names.forceNoMotion, 0, mode == kModeForceNoMotion ? 1.0f : 0.0f);
        values.SetFloat(names.depthBias, 0, kMotionVectorDepthBias);
        values.SetMatrix(names.nonJitteredVP, record.nonJitteredVP, 0);
        values.SetMatrix(names.previousVP, record.previousVP, 0);
        values.SetMatrix(names.previousM, record.previousM, 0);
        // A renderer with last-frame positions draws them through its extra-data callback.
        batcher.DrawSingle(record.data, record.shader, record.pass, record.passIndex, entry.nodeIndex, entry.subset,
                           (node.flags & kRendererHasLastPositionData) != 0);
    }
    batcher.Flush();
}
} // namespace

// Compares element by element; a difference equal to the epsilon still counts as the same, and a
// NaN difference compares false, so it does not count as movement.
bool MatricesDiffer(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > kMotionMatrixEpsilon)
            return true;
    }
    return false;
}

MotionVectorRenderLoop::MotionVectorRenderLoop() : entries(MemoryLabel::TempJobAlloc), records(MemoryLabel::TempJobAlloc)
{
}

// Gives back the two references the main function hands over; the null checks cover a loop whose
// fields were not filled in.
MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (materialData != nullptr)
        materialData->Release();
    if (context != nullptr)
        context->Release();
}

// Needs both the depth and the motion-vector bits in the camera's depth texture mode. The early
// exits down to the material data hold nothing, so they simply return; after that an exit must
// also release the data.
void RenderMotionVectors(RenderLoopContext& context)
{
    Camera& camera = *context.camera;
    const int mode = camera.GetDepthTextureMode();
    if ((mode & Camera::kDepthTextureDepth) == 0 || (mode & Camera::kDepthTextureMotionVectors) == 0)
        return;
    Shader* shader = GetMotionVectorShader();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (shader == nullptr || !caps.renderTextureFormatSupported[kRTFormatRGHalf])
        return;
    const ShadeForm::SubShader* active = shader->GetRuntimeForm()->GetActiveSubShader();
    if (active == nullptr || active->GetPassCount() < kMotionPassCount)
        return;
    Material* material = GetMotionVectorMaterial(shader);
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (material == nullptr || pool == nullptr)
        return;
    // Looked up before the material data is acquired, so a shader without a motion-vector pass
    // leaves nothing to release.
    const int objectPass = FindMotionVectorPass(shader);
    if (objectPass < 0)
        return;
    SharedMaterialData* materialData = material->AcquireSharedMaterialData();
    if (materialData == nullptr)
        return;

    // The target: the camera target's size and depth, or the camera's size with a depth of its own.
    RenderTexture* target = camera.GetCurrentTarget();
    // The order matters: the target is created before its depth surface is asked for. A missing or
    // multisampled target, or one without depth, leads to a separate depth buffer.
    const bool sharedDepth = target != nullptr && target->GetAntiAliasing() < kMultisampleMinimum && target->Create() &&
                             target->GetDepthSurface() != nullptr;
    const Rectf pixels = camera.GetPixelRect();
    // With shared depth the colour size must match the target's. Otherwise the pixel size is cut
    // to whole numbers and kept at least 1, so 640.7 gives 640 and 0.4 gives 1.
    const int width = sharedDepth ? target->GetWidth() : std::max(1, int(pixels.width));
    const int height = sharedDepth ? target->GetHeight() : std::max(1, int(pixels.height));
    RenderTexture* motion = pool->GetTempBuffer(width, height, sharedDepth ? 0 : kOwnDepth24, kRTFormatRGHalf, 0, kReadWriteLinear, 0, 1);
    if (motion == nullptr || !motion->Create())
    {
        if (motion != nullptr)
            pool->ReleaseTempBuffer(motion);
        materialData->Release();
        return;
    }
    context.owner->SetBuiltinTarget(kMotionVectorBuiltinTarget, motion);
    RenderSurfaceHandle color = motion->GetColorSurface();
    RenderSurfaceHandle depth = sharedDepth ? target->GetDepthSurface() : motion->GetDepthSurface();
    RenderTexture* textures[1] = {motion};
    RenderTexture::SetActiveMRT(1, &color, depth, textures, 0, -1, 0, 0);

    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = context.passContext;
    Matrix4x4f projection = camera.GetProjectionMatrix();
    // Adjusts the projection in place to the device's conventions, so it must run before the
    // product with the view matrix is formed.
    device.CalculateDeviceProjectionMatrix(projection, caps.usesGLClipSpace, false);
    const Matrix4x4f nonJitteredVP = projection * camera.GetWorldToCameraMatrix();
    const Matrix4x4f& previousVP = camera.GetPreviousViewProjectionMatrix();
    const MotionNames& names = Names();

    // 1. The camera's motion over the whole view.
    {
        // The block limits the saver's lifetime, so the unit projection for the full-view quad
        // ends before the objects are drawn.
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, -1.0f, camera.GetFar());
        passContext.properties.SetMatrix(names.previousVP, previousVP, 0);
        passContext.properties.SetMatrix(names.nonJitteredVP, nonJitteredVP, 0);
        const int32_t* channelMask = material->SetPass(sharedDepth ? kCameraPassSharedDepth : kCameraPassOwnDepth, passContext);
        // A null mask means the pass could not be set; the quad is skipped, but the objects are
        // still drawn.
        if (channelMask != nullptr)
        {
            ChannelAssigns channels;
            channels.channelMask = uint32_t(*channelMask);
            DrawFullscreenQuad(device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        }
    }

    // 2. The objects that moved or write their own motion.
    MotionVectorRenderLoop* loop = TAVIX_NEW(MotionVectorRenderLoop, MemoryLabel::TempJobAlloc);
    // Paired with the release in the loop's destructor. The material data reference acquired above
    // also passes to the loop, so this function does not release it again.
    context.Retain();
    loop->context = &context;
    loop->materialData = materialData;
    loop->entries = context.opaque;
    // Each entry yields at most one record, so this capacity is enough for the whole loop below.
    loop->records.reserve(loop->entries.size());
    const RendererSnapshot* nodes = context.visibleNodes->GetNodes();
    ShadeForm::Pass* builtinPass = active->GetPass(objectPass);
    for (size_t i = 0; i < loop->entries.size(); ++i)
    {
        const RenderObjectEntry& entry = loop->entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        const int nodeMode = (node.flags & kRendererMotionVectorMask) >> kMotionModeShift;
        // Camera-only objects get no record; the full-view pass has already written their motion.
        if (nodeMode == kModeCameraOnly)
            continue;
        const int ownPass = FindMotionVectorPass(entry.shader);
        // Skipped only when all four hold: no last-frame positions, no motion pass of its own, no
        // forced zero motion, and an unchanged matrix. A still object in mode 2 is therefore
        // drawn, to replace the camera's motion with none.
        if ((node.flags & kRendererHasLastPositionData) == 0 && ownPass < 0 && nodeMode != kModeForceNoMotion &&
            !MatricesDiffer(node.worldMatrix, node.previousWorldMatrix))
            continue;
        MotionVectorRecord record{materialData, shader, builtinPass, objectPass, static_cast<int32_t>(i),
                                  previousVP, node.previousWorldMatrix, nonJitteredVP};
        // The record starts with the built-in material and pass. An object shader with a motion
        // pass replaces data, shader, pass and index together, since they must describe the same
        // material.
        if (ownPass >= 0)
        {
            record.data = node.materials[entry.materialSlot].sharedMaterialData;
            record.shader = entry.shader;
            record.pass = entry.shader->GetRuntimeForm()->GetActiveSubShader()->GetPass(ownPass);
            record.passIndex = ownPass;
        }
        loop->records.push_back(record);
    }
    RenderSortContext sortContext;
    sortContext.nodes = nodes;
    sortContext.entries = loop->entries.data();
    // The sort works on the records in place, so from here they must not be touched until its
    // ticket is done.
    JobTicket sorted = ScheduleSortJob(loop->records.begin(), loop->records.end(), sortContext, JobTicket());

    const int records = static_cast<int>(loop->records.size());
    const int jobs = std::max(1, GetJobWorkerCount());
    // With 100 records, 8 workers and a minimum not above 13, the chunk is 100 / 8 + 1 = 13 and
    // (100 + 12) / 13 gives 8 commands, the last covering 91 to 100. The + 1 keeps the command
    // count within the worker count.
    const int chunk = std::max(kMinRenderLoopJobEntries, records / jobs + 1);
    const int used = records == 0 ? 0 : (records + chunk - 1) / chunk;
    dynamic_array<GfxDeviceAsyncCommandArg*> scratches(MemoryLabel::TempJobAlloc);
    for (int j = 0; j < used; ++j)
    {
        auto* scratch = TAVIX_NEW(MotionVectorRenderLoopScratch, MemoryLabel::TempJobAlloc);
        // A job writes matrices and floats into its context, so commands sharing one would
        // overwrite each other's values.
        ShaderPassContext::CopyFrom(scratch->passContext, passContext);
        // One more reference for each scratch, on top of the loop's, because the scratch keeps its
        // own pointer to the context.
        context.Retain();
        scratch->held = &context;
        scratch->start = j * chunk;
        scratch->end = std::min(records, (j + 1) * chunk);
        scratches.push_back(scratch);
    }
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    // Passing the sort's ticket makes the commands depend on it, so they read the records in their
    // final order.
    if (used > 0)
        device.ExecuteAsyncCommands(used, &MotionVectorJob, scratches.data(), loop, sorted);
    // The loop's records belong to the sort until it ends, whether or not any command ran.
    WaitForJobs(sorted);
    for (GfxDeviceAsyncCommandArg* scratch : scratches)
        scratch->Release();
    device.ReleaseAsyncCommandArg(loop);

    // 3. The camera's target again, and the texture for what follows.
    camera.RestoreActiveTargets();
    // Set after the object scratches have copied the context, so only later users of this context
    // see the finished texture.
    SetSheetTexture(passContext.properties, names.motionTexture, motion);
}
