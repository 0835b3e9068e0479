/*
 * Carries out the steps the deferred loops share: it sorts and classifies the opaque objects,
 * draws them with stencil marks, hands depth and camera values to the shaders, and adds the lights
 * one after another. Classification fills a DeferredEntryList whose flags run parallel to its
 * entries; objects the deferred pass cannot take go to a leftover list for forward drawing. The
 * stencil buffer links objects to lights: DrawStencilMarkedObjects writes a reference per object
 * and DrawLight tests it to choose pixels. CurrentClipToWorld and SetDeferredPassValues read the
 * device's current matrices, so they must run while the camera's matrices are set.
 * PrepareDeferredLights waits for the light jobs and fills the setup that DrawDeferredLights
 * takes.
 */
#include "Runtime/Cameras/DeferredLoopCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/DeferredLightingRules.h"
#include "Runtime/Cameras/DepthPass.h"
#include "Runtime/Cameras/DeferredLightMeshes.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/LightProbeContext.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/RendererLightingSetup.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapCache.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/TextureDecodeParams.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"

// Front and back faces get the same test and operations, so the result does not depend on which
// side of a volume is drawn. otherOp serves both the stencil failure and the depth failure.
const DeviceStencilState* MakeStencilState(GfxDevice& device, uint8_t readMask, uint8_t writeMask, int comparison, int passOp,
                                           int otherOp)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = static_cast<uint8_t>(comparison);
    state.stencilPassOpFront = state.stencilPassOpBack = static_cast<uint8_t>(passOp);
    state.stencilFailOpFront = state.stencilFailOpBack = static_cast<uint8_t>(otherOp);
    state.stencilZFailOpFront = state.stencilZFailOpBack = static_cast<uint8_t>(otherOp);
    return device.CreateStencilState(state);
}

// Depth is tested but not written, so drawing a light volume leaves the scene's depth as it was
// for the next light.
const DeviceDepthState* MakeDepthState(GfxDevice& device, int comparison)
{
    GfxDepthState state;
    state.depthWrite = 0;
    state.depthFunc = static_cast<uint8_t>(comparison);
    return device.CreateDepthState(state);
}

const DeviceRasterState* MakeRasterState(GfxDevice& device, int cullMode)
{
    GfxRasterState state;
    state.cullMode = cullMode;
    return device.CreateRasterState(state);
}

// Marks the pixels whose surface lies inside the volume. Both faces are drawn, and each face that
// fails the depth test inverts the scratch bits. With the camera outside, a surface inside the
// volume hides just the back face: one inversion, bits set. A surface behind the volume hides
// neither face, and one in front hides both, so two inversions cancel out. The scratch bits must
// be zero beforehand for this to work.
void DrawVolumeStencilPrePass(GfxDevice& device, Mesh& mesh, const Matrix4x4f& world, uint8_t reference, bool notEqual,
                              ShaderPassContext& passContext)
{
    Material* stencilMaterial = Material::GetStencilWriteMaterial();
    if (stencilMaterial == nullptr)
        return;
    const int32_t* channels = stencilMaterial->SetPass(0, passContext);
    if (channels == nullptr)
        return;
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    // Limits the inversion to the scratch bits; the marks the objects wrote into the other bits
    // must survive for the lights that follow.
    state.writeMask = kDeferredStencilVolumeScratch;
    // With notEqual, a pixel whose whole stencil value equals the reference fails the test and
    // keeps its value, so it is left out of the marking.
    state.stencilFuncFront = state.stencilFuncBack = static_cast<uint8_t>(notEqual ? kFuncNotEqual : kFuncAlways);
    state.stencilPassOpFront = state.stencilPassOpBack = kStencilOpKeep;
    state.stencilFailOpFront = state.stencilFailOpBack = kStencilOpKeep;
    state.stencilZFailOpFront = state.stencilZFailOpBack = kStencilOpInvert;
    device.SetStencilState(device.CreateStencilState(state), reference);
    device.SetDepthState(MakeDepthState(device, kFuncLEqual));
    // Culling is off because the parity count needs the front and the back faces in the same draw.
    // The states are set after SetPass so that nothing the material's pass applies replaces them.
    device.SetRasterState(MakeRasterState(device, kCullOff));
    ChannelAssigns assigns;
    assigns.channelMask = static_cast<uint32_t>(*channels);
    DrawMeshNow(assigns, mesh, world, -1);
}

namespace
{
// Shader property names of the loops, interned once.
struct CommonNames
{
    FastPropertyName cameraDepth = ShaderPropertyID("_CameraDepthTexture");
    FastPropertyName lastCameraDepth = ShaderPropertyID("_LastCameraDepthTexture");
    FastPropertyName lightPos = ShaderPropertyID("_LightPos");
    FastPropertyName lightDir = ShaderPropertyID("_LightDir");
    FastPropertyName lightColor = ShaderPropertyID("_LightColor");
    FastPropertyName lightAsQuad = ShaderPropertyID("_LightAsQuad");
    FastPropertyName ambient = ShaderPropertyID("tavix_Ambient");
    FastPropertyName clipToWorld = ShaderPropertyID("_CameraClipToWorld");
    FastPropertyName depthToClip = ShaderPropertyID("_DeferredDepthToClip");
    // Not "_WorldToCamera": that name is the camera's built-in matrix, whose z points forward.
    FastPropertyName worldToView = ShaderPropertyID("_CameraWorldToView");
    FastPropertyName targetTexel = ShaderPropertyID("_DeferredTargetTexel");
};

const CommonNames& Names()
{
    // A function-local static is built on the first call, not during static initialisation, and
    // C++ guards that first construction against concurrent callers.
    static const CommonNames names;
    return names;
}

constexpr int kReadWriteLinear = 1;

// Returns the subshader when at least one of its passes has the light mode; other passes may have
// other modes, so callers that draw must still check pass by pass. index may already be written
// when the result is null, so test the result and not the index.
const ShadeForm::SubShader* FindLightModeSubShader(const RenderObjectEntry& entry, int subShaderPath, int lightMode, int& index)
{
    const ShadeForm::ParsedShader* form = entry.shader != nullptr ? entry.shader->GetRuntimeForm() : nullptr;
    if (form == nullptr)
        return nullptr;
    // A subshader chosen for the entry wins over the one of the render path: an entry value of 2
    // uses subshader 2, while -1 falls back to the path's table. The range check below also
    // catches a path that has no subshader and stores a negative index.
    index = entry.subShader >= 0 ? entry.subShader : form->m_PathSubShaders[subShaderPath];
    if (index < 0 || index >= form->GetSubShaderCount())
        return nullptr;
    const ShadeForm::SubShader& subShader = form->GetSubShader(index);
    for (int p = 0; p < subShader.GetPassCount(); ++p)
    {
        if (ParseLightMode(subShader.GetPass(p)->m_Tags).lightMode == lightMode)
            return &subShader;
    }
    return nullptr;
}

// The object is beyond the shadow distance when its distance and its nearest
// extent along the view both are.
bool BeyondShadowDistance(const RenderObjectEntry& entry, const RendererSnapshot& node, const Vector3f& viewDirection,
                          float shadowDistance)
{
    const float distance = entry.cameraDepth;
    // Cheap way out: the box extent can only bring the object nearer, so an object whose own
    // distance is within the limit needs no projection.
    if (distance <= shadowDistance)
        return false;
    // Projects the box's half size onto the view direction. With a limit of 50, a distance of 52
    // and a projected extent of 3, the nearest point is at 49 and the object still counts as in
    // range; with an extent of 1 it is at 51 and beyond.
    const Vector3f& extent = node.worldAABB.m_Extent;
    const float projected =
        std::abs(extent.x * viewDirection.x) + std::abs(extent.y * viewDirection.y) + std::abs(extent.z * viewDirection.z);
    return distance - projected > shadowDistance;
}

// A quad over the whole view at the depth a light quad draws at.
void DrawViewQuad(GfxDevice& device, const ChannelAssigns& channels)
{
    DrawFullscreenQuad(device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

// The world matrix that puts a light's volume mesh over its reach: a sphere of the range at the
// light's place, a pyramid along the light's axis as wide as its cone at the range.
Matrix4x4f LightVolumeMatrix(const SharedLightData& light, float range)
{
    if (light.m_Type == kLightSpot)
    {
        // The cotangent of the half angle turns the range into the cone's radius at its far end:
        // range 10 and cotangent 2 give a scale of (5, 5, 10). The lower bound avoids a division
        // by zero for a cone close to 180 degrees.
        const float halfWidth = range / std::max(light.m_SpotCotangent, 1e-4f);
        Matrix4x4f world = light.m_LocalToWorld;
        world.Scale(Vector3f(halfWidth, halfWidth, range));
        return world;
    }
    Matrix4x4f world;
    world.SetTRS(light.GetWorldPosition(), Quaternionf::identity, Vector3f(range, range, range));
    return world;
}

// Draws one light in as many passes as its plan holds, either as a volume mesh or as a quad. It
// expects the unit orthographic projection on entry and sets it again before it returns if it
// switched to the camera's matrices.
void DrawLight(const ActiveLight& active, const DeferredLightSetup& state, const TextureBindingInfo* defaultSpot,
               const TextureBindingInfo* defaultPoint, Camera& camera, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const SharedLightData& light = *active.light;
    const CommonNames& names = Names();
    const TextureBindingInfo* cookie = active.hasCookie ? &active.cookieTexture : nullptr;
    SetupForwardAddLight(light, passContext, cookie, defaultSpot, defaultPoint, 1.0f);
    const Vector3f position = light.GetWorldPosition();
    // Keeps the inverse square below finite when a light has no range. For a range of 10, w of the
    // light position becomes 0.01.
    const float range = std::max(light.m_Range, 1e-4f);
    passContext.properties.SetVector(names.lightPos, Vector4f(position, 1.0f / (range * range)), 0);
    passContext.properties.SetVector(names.lightDir, Vector4f(light.GetForward(), 0.0f), 0);
    passContext.properties.SetVector(names.lightColor, light.m_RenderData.color, 0);
    // The shadow map must already be in the camera's cache; nothing is rendered here. With shadows
    // turned off in the quality level the cache is not searched, and the light is set up with a
    // null map.
    const CachedShadowMap* shadow = state.shadows ? camera.GetShadowMapCache().Find(light.m_OwnerInstanceID) : nullptr;
    SetupLightShadowReceiving(shadow, passContext);

    DeferredLightInput input;
    input.lightType = light.m_Type;
    input.intersectsNear = active.intersectsNear;
    input.intersectsFar = active.intersectsFar;
    input.screenRectHeight = active.screenRects[0].height;
    input.bakeCode = LightBakeCode(light.m_Type, light.m_BakedIndex, light.m_Lightmapping);
    input.excludedLayerBits = LightExcludedLayerBits(state.layers, active.cullingMask);
    const DeferredLightPlan plan = PlanDeferredLight(input);
    // A local light between the planes draws its volume mesh with the camera's matrices; the others
    // (and a light whose mesh is missing) draw a quad, a local one under the scissor of its screen
    // rectangle, without the volume pre-pass.
    Mesh* mesh = plan.asQuad ? nullptr : GetDeferredLightMesh(plan.shape);
    // Follows the mesh and not plan.asQuad, so a light that falls back to a quad because its mesh
    // is missing also tells the shader that a quad is being drawn.
    passContext.properties.SetFloat(names.lightAsQuad, 0, mesh == nullptr ? 1.0f : 0.0f);
    const Matrix4x4f world = LightVolumeMatrix(light, range);
    // A directional light reaches the whole view, so only local lights drawn as quads are cut to
    // their screen rectangles.
    const bool scissored = mesh == nullptr && light.m_Type != kLightDirectional;
    if (mesh != nullptr)
    {
        // The volume is placed in the world, so it needs the camera's matrices in place of the
        // unit projection that the quads use. They must be set before the pre-pass, which draws
        // the same mesh and has to cover the same pixels.
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        if (plan.stencilPrePass)
            DrawVolumeStencilPrePass(device, *mesh, world, plan.prePassReference, plan.prePassNotEqual, passContext);
    }
    if (scissored)
        SetLightScissorRect(active.screenRects, false, camera.GetPixelRect(), 0, device);
    for (int p = 0; p < plan.passCount; ++p)
    {
        // A copy, since the fallback below changes the masks for this draw and the plan stays as
        // it was made.
        DeferredLightPass pass = plan.passes[p];
        const bool prePassDrawn = mesh != nullptr && plan.stencilPrePass;
        // The plan counted on a pre-pass, but no mesh was there to draw it. The scratch bits were
        // then never set, and a test that asks for them would reject the light's pixels, so they
        // are taken out of both the mask and the reference. The remaining bits still select by the
        // objects' marks.
        if (plan.stencilPrePass && !prePassDrawn)
        {
            pass.readMask &= static_cast<uint8_t>(~kDeferredStencilVolumeScratch);
            pass.reference &= static_cast<uint8_t>(~kDeferredStencilVolumeScratch);
            pass.writeMask = 0xFF;
            pass.zeroOnAllOutcomes = false;
        }
        const int32_t* channels = state.material->SetPass(state.pass, passContext);
        if (channels == nullptr)
            continue;
        // The same operation is used for pass, stencil failure and depth failure. Zeroing on each
        // of them, within the pass's write mask, clears the marks of this light's volume while it
        // is drawn, so the next light's inversions start from zero.
        const int outcome = pass.zeroOnAllOutcomes ? kStencilOpZero : kStencilOpKeep;
        device.SetStencilState(MakeStencilState(device, pass.readMask, pass.writeMask, kFuncEqual, outcome, outcome),
                               pass.reference);
        ChannelAssigns assigns;
        assigns.channelMask = static_cast<uint32_t>(*channels);
        if (mesh == nullptr)
        {
            DrawViewQuad(device, assigns);
            continue;
        }
        // Back faces behind the scene's surface where the volume holds the near plane, else the
        // front faces before it.
        device.SetDepthState(MakeDepthState(device, plan.backFacesDepthGreater ? kFuncGreater : kFuncLEqual));
        // Inside the volume the front faces may be cut by the near plane, so the back faces are
        // drawn and pass where the scene's surface is nearer than they are. Depth test and culling
        // must change together. Drawing one side of a convex volume also shades a pixel once and
        // not twice, which matters as lights add up.
        device.SetRasterState(MakeRasterState(device, plan.backFacesDepthGreater ? kCullFront : kCullBack));
        DrawMeshNow(assigns, *mesh, world, -1);
    }
    if (scissored)
        device.DisableScissor();
    // The next light may be a quad, and quads count on the unit projection that DrawDeferredLights
    // set up before its loop.
    if (mesh != nullptr)
        SetUnitOrthoProjection(device, -1.0f, 100.0f);
}
} // namespace

namespace
{
bool EntryIsLightmappedOrProbeLit(const RendererSnapshot& node, int lightProbeMode)
{
    // The index just below kNoLightmapIndex counts as not lightmapped too, hence the minus one. An
    // object without a lightmap can still hold baked light through the probes.
    return node.lightmapIndex < kNoLightmapIndex - 1 || RendererUsesLightProbes(node, lightProbeMode, 0);
}

// Both probe slots on the built-in black cube with the decode values of a plain texture.
ReflectionProbeBlend BlackCubeReflection()
{
    ReflectionProbeBlend blend;
    // Clears the fields that are not filled in below, so no indeterminate values reach the
    // reflection writer.
    std::memset(&blend, 0, sizeof(blend));
    const Vector4f decode = GetEncodedTextureDecodeParams(0, GetActiveColorSpace() == kLinearColorSpace);
    for (ReflectionProbeRecord& probe : blend.probes)
    {
        probe.cubemap = TextureID(GetBuiltinBlackCubeTextureID());
        probe.hdrDecode[0] = decode.x;
        probe.hdrDecode[1] = decode.y;
        probe.hdrDecode[2] = decode.z;
        probe.hdrDecode[3] = decode.w;
    }
    // Both slots hold the same cube and decode values, so the factor has no influence on the
    // blended colour.
    blend.blendFactor = 1.0f;
    return blend;
}

int CurrentLightProbeMode()
{
    // Yields 1 only when the scene's lightmap settings have probe tetrahedra; missing settings
    // count as having no probes.
    LightmapSettings* lightmapSettings = GetLightmapSettings();
    return lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra() ? 1 : 0;
}

// The camera's view direction in world space.
Vector3f ViewDirection(const Matrix4x4f& view)
{
    // Takes the third row of the view matrix, whose elements lie four apart in column-major
    // storage, and negates it because view space looks down negative z. An identity view gives (0,
    // 0, -1).
    return Vector3f(-view.m_Data[2], -view.m_Data[6], -view.m_Data[10]);
}

// What a classification needs, gathered on the calling thread. Probe mode and shadow distance are
// stored as values so that the job does not read the global settings itself. The list and the
// context are only pointed to and must outlive the job.
struct ClassifyJobData
{
    DeferredClassifyInput input;
    DeferredEntryList* list;
    int lightProbeMode;
    float shadowDistance;
};

// Gives each entry its flags and sorts out the ones the deferred pass cannot draw. It appends to
// the leftovers and grows the receiver bounds without resetting either, so the caller decides what
// they start from. Leftovers keep the sorted order of the entries.
void ClassifyEntries(const ClassifyJobData& data)
{
    const DeferredClassifyInput& input = data.input;
    DeferredEntryList& list = *data.list;
    const RendererSnapshot* nodes = input.context->visibleNodes->GetNodes();
    const Vector3f viewDirection = ViewDirection(input.context->worldToCamera);
    // Keeps flags the same length as entries, so the two can share an index;
    // DrawStencilMarkedObjects relies on this.
    list.flags.resize_initialized(list.entries.size(), 0);
    for (size_t i = 0; i < list.entries.size(); ++i)
    {
        const RenderObjectEntry& entry = list.entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        uint8_t flags = 0;
        const bool receiver = (node.flags & kRendererReceiveShadows) != 0;
        // Shadow range is judged before the pass, so a receiver that ends up in the forward
        // leftovers still widens the box the main light's shadow is fitted to.
        if (!BeyondShadowDistance(entry, node, viewDirection, data.shadowDistance))
        {
            flags |= kDeferredEntryInShadowRange;
            if (receiver)
                GrowBox(list.receiverBounds, node.worldAABB);
        }
        int subShader = -1;
        const bool hasPass = FindLightModeSubShader(entry, input.subShaderPath, input.lightMode, subShader) != nullptr &&
                             node.singleDrawCallback != nullptr;
        // When the main light is baked, lightmapped or probe-lit objects are held back for forward
        // drawing even though they have a deferred pass. An unlightmapped, probe-free object with
        // the same shader stays in the pass.
        if (hasPass && input.mainLightBaked && EntryIsLightmappedOrProbeLit(node, data.lightProbeMode))
            flags |= kDeferredEntryForwardOnly;
        else if (hasPass)
            flags |= kDeferredEntryInPass;
        // Catches both the forward-only entries and those with no matching pass or no draw
        // callback; the latter carry no forward-only flag.
        if ((flags & kDeferredEntryInPass) == 0)
            list.leftovers->push_back(entry);
        list.flags[i] = flags;
    }
}

void ClassifyJob(void* userData)
{
    // The job owns its data and frees it under the label it was allocated with in
    // ScheduleDeferredClassification.
    auto* data = static_cast<ClassifyJobData*>(userData);
    ClassifyEntries(*data);
    TAVIX_DELETE(data, MemoryLabel::TempJobAlloc);
}

ClassifyJobData MakeClassifyJobData(const DeferredClassifyInput& input, DeferredEntryList& list)
{
    return ClassifyJobData{input, &list, CurrentLightProbeMode(), GetCurrentQualityLevel().shadowDistance};
}

// The context keeps raw pointers to the nodes and to the list's entries. Fill the list first and
// do not resize it until the sort is done.
RenderSortContext MakeDeferredSortContext(const RenderLoopContext& context, const DeferredEntryList& list)
{
    RenderSortContext sort;
    sort.nodes = context.visibleNodes->GetNodes();
    sort.entries = list.entries.data();
    sort.frontToBack = OpaqueSortIsFrontToBack(context.camera->GetOpaqueSortMode(), GetGraphicsCaps().hasHiddenSurfaceRemoval);
    return sort;
}
} // namespace

// Copies the opaque entries, then chains two jobs: the sort, and the classification that depends
// on it. Until the returned ticket has completed, the caller must not touch the list, its receiver
// bounds or the leftovers.
JobTicket ScheduleDeferredClassification(const DeferredClassifyInput& input, const dynamic_array<RenderObjectEntry>& opaque,
                                         DeferredEntryList& list)
{
    list.entries = opaque;
    const RenderSortContext sort = MakeDeferredSortContext(*input.context, list);
    const JobTicket sorted = ScheduleSortJob(list.entries.begin(), list.entries.end(), sort, JobTicket());
    ClassifyJobData* data = TAVIX_NEW(ClassifyJobData, MemoryLabel::TempJobAlloc, MakeClassifyJobData(input, list));
    JobTicket classified;
    // The dependency on the sort is essential: flags are stored by position, so entries that moved
    // afterwards would carry the flags of others.
    ScheduleJobAfter(classified, &ClassifyJob, data, sorted);
    return classified;
}

// Does the same work as the scheduled version on the calling thread, with the legacy order, so the
// list is ready on return.
void ClassifyLegacyDeferredEntries(const DeferredClassifyInput& input, const dynamic_array<RenderObjectEntry>& opaque,
                                   DeferredEntryList& list)
{
    list.entries = opaque;
    SortLegacyDeferredEntries(list.entries.begin(), list.entries.end(), MakeDeferredSortContext(*input.context, list));
    ClassifyEntries(MakeClassifyJobData(input, list));
}

bool IsMainLightBaked(const ActiveLights& lights)
{
    // The main light sits at index 0 of the active lights, and the size is checked before that
    // element is read.
    if (!lights.hasMainLight || lights.size() == 0 || lights[0].light == nullptr)
        return false;
    return LightIsBaked(lights[0].light->m_Type, lights[0].light->m_Lightmapping);
}

// Draws the entries of [begin, end) that are flagged for the pass and writes a stencil reference
// with each. Neighbours that share pass, material data and reference and that the batcher accepts
// go into one batch; any difference flushes it and sets the state anew. The classification must
// have finished, since entries and flags are read directly.
void DrawStencilMarkedObjects(const RenderLoopContext& context, const DeferredEntryList& list, int subShaderPath, int lightMode,
                              const LightLayerStencilTable& layers, ShaderPassContext& passContext, size_t begin, size_t end,
                              bool reflectionsPass)
{
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = *context.visibleNodes;
    const RendererSnapshot* nodes = queue.GetNodes();
    RenderNodeDrawContext drawContext{nodes, queue.GetNodeCount(), false};
    RenderNodeBatcher batcher(device, passContext, drawContext, false, true);
    LightmapSTWriter lightmapWriter(batcher);
    LightProbeSHWriter shWriter(batcher);
    ReflectionProbeWriter reflectionWriter(batcher);
    const ReflectionProbeSceneData& reflectionProbes = context.scene->reflectionProbes;
    // The reflections pass uses the black cube for all its objects, so it is set once here and the
    // blend per object is skipped below.
    if (reflectionsPass)
        reflectionWriter.Set(BlackCubeReflection());
    LightProbeContext probeContext;
    GetLightProbeContext(probeContext);
    const int lightProbeMode = CurrentLightProbeMode();
    const uint8_t globalBits = static_cast<uint8_t>(device.GetStencilRefBits());
    const DeviceStencilState* stencil =
        MakeStencilState(device, 0xFF, kGBufferStencilWriteMask, kFuncAlways, kStencilOpReplace, kStencilOpKeep);
    const ShadeForm::Pass* currentPass = nullptr;
    const SharedMaterialData* currentData = nullptr;
    // -1 lies outside the range of an 8-bit reference, so the first object never matches by
    // chance.
    int currentReference = -1;
    // An end past the list is allowed and is cut to its length.
    end = std::min(end, list.flags.size());
    for (size_t i = begin; i < end; ++i)
    {
        if ((list.flags[i] & kDeferredEntryInPass) == 0)
            continue;
        const RenderObjectEntry& entry = list.entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        int subShaderIndex = -1;
        const ShadeForm::SubShader* subShader = FindLightModeSubShader(entry, subShaderPath, lightMode, subShaderIndex);
        if (subShader == nullptr)
            continue;
        SharedMaterialData* data = node.materials[entry.materialSlot].sharedMaterialData;
        // Packs what the lights need to know about a pixel: whether its object lacks baked light,
        // whether it is beyond the shadow distance, and its layer's bit, along with the device's
        // global bits. DrawLight later compares these bits under masks planned from a light's bake
        // code and excluded layers.
        const uint8_t reference = GBufferStencilReference(
            !EntryIsLightmappedOrProbeLit(node, lightProbeMode), (list.flags[i] & kDeferredEntryInShadowRange) == 0,
            LayerStencilBit(layers, static_cast<int>(node.layer)), globalBits);
        shWriter.Set(probeContext.ambientSH);
        lightmapWriter.Set(node);
        if (!reflectionsPass)
        {
            ReflectionProbeBlend blend;
            ReflectionProbeBlend::ForNode(reflectionProbes, node, blend);
            reflectionWriter.Set(blend);
        }
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            ShadeForm::Pass* pass = subShader->GetPass(p);
            if (ParseLightMode(pass->m_Tags).lightMode != lightMode)
                continue;
            if (!batcher.HasAppliedPass() || pass != currentPass || data != currentData || reference != currentReference ||
                !batcher.CanJoinBatch(node, node.batchFlags))
            {
                // Pending objects belong to the old pass and stencil reference, so they have to be
                // drawn before either changes.
                batcher.Flush();
                if (batcher.ApplyPass(data, entry.shader, pass, p, node.batchFlags, false) == nullptr)
                {
                    // Forgetting the pass makes the next object apply its own again instead of
                    // joining a batch whose state was never set.
                    currentPass = nullptr;
                    continue;
                }
                // Comes after ApplyPass so that the object's reference is in force for the batch,
                // whatever state the pass brought with it.
                device.SetStencilState(stencil, reference);
                currentPass = pass;
                currentData = data;
                currentReference = reference;
            }
            batcher.Add(RenderNodeEntry{entry.nodeIndex, entry.subset});
        }
    }
    batcher.Flush();
    // The keyword outlives the batcher in the pass context, so it is switched off for the draws
    // that follow.
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// Renders the main light's shadow map, fitted to the receivers that classification collected, so
// those bounds must be final. The box is passed by value, and growing it here leaves the caller's
// list as it was.
void RenderDeferredMainLightShadow(RenderLoopContext& context, CameraCullOutput& cull, MinMaxAABB receivers,
                                   ShaderPassContext& passContext)
{
    // Keeps a receiver's own faces inside the fitted shadow volume.
    constexpr float kReceiverBoundsMargin = 0.01f;
    GrowShadowReceiverBounds(receivers, kReceiverBoundsMargin);
    if (!cull.activeLights.hasMainLight || IsEmptyBox(receivers))
        return;
    Camera& camera = *context.camera;
    if (RenderLightShadowMapIntoCache(camera, cull, 0, receivers, passContext))
    {
        GfxDevice& device = GetGfxDevice();
        // Rendering the shadow map leaves the light's matrices on the device; the camera's are put
        // back for the passes that come next.
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        device.SetViewMatrix(context.worldToCamera);
    }
}

void RenderMainLightShadowForForward(Camera& camera, CameraCullOutput& cull, RenderTexture* cameraTarget,
                                     ShaderPassContext& passContext)
{
    // The lights the camera did render are in the cache and are skipped.
    RenderCameraShadowMaps(camera, cull, passContext);
    // Shadow maps are rendered into their own targets, so the camera's target has to be made
    // active again.
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
}

// Adds the depth of the forward leftovers, which the deferred pass did not draw. This is needed
// only if the camera asks for a depth texture or the main light is a directional one with shadows;
// otherwise it returns early.
void DrawForwardLeftoverDepth(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& leftovers,
                              const ActiveLights& lights, ShaderPassContext& passContext)
{
    if (leftovers.empty() || !GetGraphicsCaps().hasDepthTextures)
        return;
    const bool wantsDepth = (context.camera->GetDepthTextureMode() & Camera::kDepthTextureDepth) != 0;
    const SharedLightData* main = lights.hasMainLight && lights.size() > 0 ? lights[0].light : nullptr;
    const bool shadowedDirectional =
        main != nullptr && main->m_Type == kLightDirectional && main->m_Shadows.m_Type != kLightShadowsNone;
    if (!wantsDepth && !shadowedDirectional)
        return;
    const RendererSnapshot* nodes = context.visibleNodes->GetNodes();
    dynamic_array<RenderObjectEntry> drawn(MemoryLabel::TempJobAlloc);
    for (const RenderObjectEntry& entry : leftovers)
    {
        const ShadeForm::ParsedShader* form = entry.shader != nullptr ? entry.shader->GetRuntimeForm() : nullptr;
        // For a requested depth texture each leftover counts. For the shadows alone, an object is
        // drawn only if it receives shadows and its shader has an active subshader.
        if (wantsDepth ||
            ((nodes[entry.nodeIndex].flags & kRendererReceiveShadows) != 0 && form != nullptr && form->GetActiveSubShader() != nullptr))
            drawn.push_back(entry);
    }
    if (drawn.empty())
        return;
    // Constant and slope terms alike, as the shadow casters draw.
    constexpr float kLeftoverDepthBias = 1.0f;
    GfxDevice& device = GetGfxDevice();
    const bool biased = GetGraphicsCaps().leftoverDepthNeedsBias;
    // The bias is global device state, so the values found here are put back after the list is
    // drawn.
    const float savedBias = device.GetGlobalDepthBias(), savedSlopeBias = device.GetGlobalSlopeDepthBias();
    if (biased)
        device.SetGlobalDepthBias(kLeftoverDepthBias, kLeftoverDepthBias);
    DepthPass::RenderList(drawn, *context.scene, context.noReplacement, passContext);
    if (biased)
        device.SetGlobalDepthBias(savedBias, savedSlopeBias);
}

LightLayerStencilTable BuildLightLayerStencilTable(const ActiveLights& lights)
{
    // Collects one culling mask per light in light order, duplicates included, and passes them to
    // the overload that takes an array. Objects and lights must use tables built from the same
    // masks, or their layer bits would not agree.
    dynamic_array<uint32_t> masks(MemoryLabel::TempJobAlloc);
    for (size_t i = 0; i < lights.size(); ++i)
        masks.push_back(lights[i].cullingMask);
    return BuildLightLayerStencilTable(masks.data(), masks.size());
}

namespace
{
// The camera target's own depth surface as the lights' depth, where the device samples it.
void BindCameraTargetDepth(RenderTexture& cameraTarget, ShaderPassContext& passContext)
{
    if (!cameraTarget.IsDepthSampledAsTexture())
        return;
    ShaderTextureBinding binding;
    binding.textureID = cameraTarget.GetSecondaryTextureID();
    binding.dimension = kTexDim2D;
    const float width = static_cast<float>(cameraTarget.GetWidth()), height = static_cast<float>(cameraTarget.GetHeight());
    // A target without a size keeps the binding's default texel size instead of dividing by zero.
    if (width > 0.0f && height > 0.0f)
        binding.texelSize = Vector4f(1.0f / width, 1.0f / height, width, height);
    passContext.properties.SetTextureWithInfo(Names().cameraDepth, &binding);
    passContext.properties.SetTextureWithInfo(Names().lastCameraDepth, &binding);
}
} // namespace

// Makes the scene's depth readable for the light shaders. Null does not have to mean failure:
// without framebuffer blits the camera target's own depth may have been bound instead. A texture
// that is returned comes from the temporary pool.
RenderTexture* ResolveDeferredDepth(RenderLoopContext& context, RenderTexture& cameraTarget, ShaderPassContext& passContext)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasDepthTextures)
        return nullptr;
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (!caps.gles.hasBlitFramebuffer || pool == nullptr)
    {
        BindCameraTargetDepth(cameraTarget, passContext);
        return nullptr;
    }
    // Size and depth format are taken from the camera target because a GL depth blit needs
    // matching formats.
    RenderTexture* depth =
        MakeDeferredDepthTarget(cameraTarget.GetWidth(), cameraTarget.GetHeight(), cameraTarget.GetDepthFormat(), "Deferred Depth");
    if (depth == nullptr)
        return nullptr;
    context.owner->SetBuiltinTarget(kDeferredDepthBuiltinTarget, depth);
    GetGfxDevice().ResolveDepthIntoTexture(cameraTarget.GetColorSurface(), depth->GetDepthSurface());
    SetSheetTexture(passContext.properties, Names().cameraDepth, depth);
    SetSheetTexture(passContext.properties, Names().lastCameraDepth, depth);
    return depth;
}

// Sets the values the deferred shaders read, apart from those of single lights. Width and height
// must not be zero, since their reciprocals are stored.
void SetDeferredPassValues(ShaderPassContext& passContext, bool hdr, const Matrix4x4f& clipToWorld, int width, int height)
{
    const CommonNames& names = Names();
    if (const RenderSettings* settings = GetRenderSettings())
    {
        // The shaders work in the active colour space, so a gamma colour is converted for linear
        // rendering; alpha is no colour and stays unchanged. Without render settings the previous
        // ambient value remains.
        ColorRGBAf ambient = settings->GetAmbientSkyColor();
        if (GetActiveColorSpace() == kLinearColorSpace)
            ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b),
                                 ambient.a);
        passContext.properties.SetVector(names.ambient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a), 0);
    }
    // Keywords persist in the pass context, so the keyword is also switched off explicitly, or an
    // HDR camera would affect the next one.
    if (hdr)
        passContext.keywords.Enable(kKeywordHDROn);
    else
        passContext.keywords.Disable(kKeywordHDROn);
    passContext.properties.SetMatrix(names.clipToWorld, clipToWorld, 0);
    // A stored depth d becomes clip z as d * x + y: -1 at the near plane on every device, so the
    // matrix reads alike everywhere. A reversed depth buffer stores the near plane as 1.
    const Vector4f storedToClip(2.0f, -1.0f, 0.0f, 0.0f), reversedToClip(-2.0f, 1.0f, 0.0f, 0.0f);
    // A normal buffer maps 0 to -1, 1 to 1 and 0.25 to -0.5. A reversed one stores that last depth
    // as 0.75, and -2 * 0.75 + 1 gives -0.5 again.
    passContext.properties.SetVector(names.depthToClip, GetGraphicsCaps().usesReverseZ ? reversedToClip : storedToClip, 0);
    // Reads the device's view matrix, so this has to run before a pass replaces the camera's
    // matrices with the unit projection.
    passContext.properties.SetMatrix(names.worldToView, GetGfxDevice().GetViewMatrix(), 0);
    passContext.properties.SetVector(names.targetTexel,
                                     Vector4f(1.0f / float(width), 1.0f / float(height), float(width), float(height)), 0);
}

// The deferred shaders rebuild a pixel's position from its screen coordinates and GL-style clip z,
// whatever the device: the camera's own projection gives that space, not the device's (which may turn
// y over and map z to another range). How a stored depth becomes that z is "_DeferredDepthToClip".
Matrix4x4f CurrentClipToWorld()
{
    GfxDevice& device = GetGfxDevice();
    // Points go through the view first and then the projection, so the inverse leads from clip
    // space back to the world. The device must still hold the camera's matrices at this point.
    const Matrix4x4f viewProjection = device.GetProjectionMatrix() * device.GetViewMatrix();
    Matrix4x4f inverse;
    InvertMatrixGaussJordan(viewProjection, inverse);
    return inverse;
}

void DrawDeferredLights(const ActiveLights& lights, const DeferredLightSetup& setup, Camera& camera,
                        ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    TextureBindingInfo spotCookie, attenuation;
    const TextureBindingInfo* defaultSpot = nullptr;
    const TextureBindingInfo* defaultPoint = nullptr;
    FindDefaultLightTextures(spotCookie, attenuation, defaultSpot, defaultPoint);
    // In wireframe mode the quads and volumes would light only the pixels along their edges, so it
    // is turned off for the lights and restored at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        // The block sets the saver's lifetime: the camera's matrices return when it closes, after
        // the last light.
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
        // The main light at index 0 is left out of the loop and drawn last. With lights 0, 1 and 2
        // the order is 1, 2, 0; without a main light it is 0, 1, 2. An empty list draws nothing in
        // either case.
        const size_t first = lights.hasMainLight ? 1 : 0;
        for (size_t i = first; i < lights.size(); ++i)
            DrawLight(lights[i], setup, defaultSpot, defaultPoint, camera, passContext);
        if (lights.hasMainLight && lights.size() > 0)
            DrawLight(lights[0], setup, defaultSpot, defaultPoint, camera, passContext);
        ClearShadowKeywords(passContext);
        // The lights leave their stencil test and shadow keywords behind; both are reset so that
        // later draws are not masked or shaded by the last light.
        device.SetStencilState(MakeStencilState(device, 0xFF, 0xFF, kFuncDisabled, kStencilOpKeep, kStencilOpKeep), 0);
    }
    device.SetWireframe(wireframe);
}

// Returns a reference to the scene's own light list, not a copy, so it is valid only as long as
// the scene keeps that list.
const ActiveLights& PrepareDeferredLights(RenderLoopContext& context, Material* material, int pass, DeferredLightSetup& setup)
{
    SharedRendererScene& scene = *context.scene;
    // Must come first: the jobs fill the visible lights, from which the stencil table below is
    // built.
    scene.WaitForLightJobs();
    setup.material = material;
    setup.pass = pass;
    setup.layers = BuildLightLayerStencilTable(scene.visibleLights);
    setup.shadows = GetCurrentQualityLevel().shadows != 0;
    return scene.visibleLights;
}

namespace
{
// Gets a temporary target from the pool, or null if there is no pool, the size is not positive or
// creation fails. On success the texture is still on loan and has to go back to the pool after
// use.
RenderTexture* MakePooledTarget(int width, int height, int depthFormat, int format, int readWrite, const char* name)
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr || width <= 0 || height <= 0)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(width, height, depthFormat, format, 0, readWrite, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    // Nearest filtering keeps a lookup from mixing depths or surface values of neighbouring pixels
    // across an object's edge.
    texture->SetFilterMode(kTexFilterNearest);
    if (texture->Create())
        return texture;
    // A buffer that could not be created is handed back at once, because the caller sees only null
    // and could not release it.
    pool->ReleaseTempBuffer(texture);
    return nullptr;
}
} // namespace

RenderTexture* MakeDeferredDepthTarget(int width, int height, int depthFormat, const char* name)
{
    return MakePooledTarget(width, height, depthFormat, kRTFormatDepth, kReadWriteLinear, name);
}

RenderTexture* MakeDeferredTarget(int width, int height, int format, bool linear, const char* name)
{
    constexpr int kReadWriteDefault = 0;
    // The range test comes before the lookup, since the format is used as an index into the
    // capability table.
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount || !GetGraphicsCaps().renderTextureFormatSupported[format])
        return nullptr;
    // Colour targets are made without a depth buffer of their own, hence the 0.
    return MakePooledTarget(width, height, 0, format, linear ? kReadWriteLinear : kReadWriteDefault, name);
}

// Runs one material pass over the whole view without a stencil test, so it also reaches pixels
// that no object marked.
void DrawDeferredViewPass(Material& material, int pass, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // The destructor restores the matrices on each way out, including the early return when the
    // pass cannot be set.
    DeviceMatrixStateSaver savedMatrices(device);
    SetUnitOrthoProjection(device, -1.0f, 100.0f);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetStencilState(MakeStencilState(device, 0xFF, 0xFF, kFuncDisabled, kStencilOpKeep, kStencilOpKeep), 0);
    const int32_t* channels = material.SetPass(pass, passContext);
    if (channels == nullptr)
        return;
    ChannelAssigns assigns;
    assigns.channelMask = static_cast<uint32_t>(*channels);
    DrawViewQuad(device, assigns);
}
