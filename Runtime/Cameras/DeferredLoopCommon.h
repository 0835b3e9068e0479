#pragma once

// What the deferred shading and the legacy deferred lighting loops share: the
// split of the opaque list into objects with the loop's pass and the forward
// leftovers, the stencil-marked object pass (G-buffer or normals base pass),
// the depth the lights read, and the lights drawn over the marked pixels. Main
// thread.
#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/DeferredLightingRules.h"
#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;
class GfxDevice;
class Mesh;
class Material;
class RenderLoopContext;
class RenderTexture;
struct ActiveLights;
struct CameraCullOutput;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;
struct ShaderPassContext;
struct TextureBindingInfo;

// The built-in target slot of the resolved depth.
constexpr int kDeferredDepthBuiltinTarget = 5;

// "TAVIX_HDR_ON" in the built-in keyword set.
constexpr int kKeywordHDROn = 21;

// Flags of an entry of the sorted list.
constexpr uint8_t kDeferredEntryInShadowRange = 0x01;
// Bake mode: the main light is baked, so a lightmapped or probe-lit object draws forward instead.
constexpr uint8_t kDeferredEntryForwardOnly = 0x02;
// The entry has a pass of the loop's light mode and is drawn by the object pass.
constexpr uint8_t kDeferredEntryInPass = 0x04;

// The opaque list in drawing order with each entry's flags and marks; the entries the object pass
// does not draw are appended to leftovers, in the same order.
struct DeferredEntryList
{
    dynamic_array<RenderObjectEntry> entries{MemoryLabel::TempJobAlloc};
    dynamic_array<uint8_t> flags{MemoryLabel::TempJobAlloc};
    dynamic_array<RenderObjectEntry>* leftovers = nullptr;
    // The main light's receivers: every entry within the shadow distance that receives shadows.
    MinMaxAABB receiverBounds;
};

// What the classification reads besides the entries.
struct DeferredClassifyInput
{
    const RenderLoopContext* context = nullptr;
    int subShaderPath = 0;
    int lightMode = 0;
    // The main light's lightmapping mode is "baked": lightmapped and probe-lit objects go forward.
    bool mainLightBaked = false;
};

// Copies the opaque list into list, sorts it in a job (front to back by the camera's opaque sort
// mode) and classifies it in a job after the sort; the returned ticket completes when both did.
// The context, the input's context and list must outlive the jobs.
JobTicket ScheduleDeferredClassification(const DeferredClassifyInput& input, const dynamic_array<RenderObjectEntry>& opaque,
                                         DeferredEntryList& list);
// The same on the calling thread, sorted in the legacy deferred order.
void ClassifyLegacyDeferredEntries(const DeferredClassifyInput& input, const dynamic_array<RenderObjectEntry>& opaque,
                                   DeferredEntryList& list);

// Draws the listed entries' passes of the light mode, each object writing its stencil marks
// (non-background, not lightmapped, beyond the shadow distance, its layer's bit); the entries from
// begin to end when given (a job's share), else all. Each object gets the reflection probes chosen
// for it, unless the deferred reflections add them afterwards: then both probe slots hold the
// built-in black cube, so no object reflects a probe twice.
void DrawStencilMarkedObjects(const RenderLoopContext& context, const DeferredEntryList& list, int subShaderPath, int lightMode,
                              const LightLayerStencilTable& layers, ShaderPassContext& passContext, size_t begin = 0,
                              size_t end = SIZE_MAX, bool reflectionsPass = false);

// Whether the main light of the lights is baked (lightmapping mode 1; an area light counts as 2).
bool IsMainLightBaked(const ActiveLights& lights);

// The main light's shadow map fitted to the classified receivers (grown by a small margin), into the
// camera's cache where the lights and the forward leftovers read it. The camera leaves this light
// to the loop; the device's projection and view are the camera's again afterwards.
void RenderDeferredMainLightShadow(RenderLoopContext& context, CameraCullOutput& cull, MinMaxAABB receivers,
                                   ShaderPassContext& passContext);
// A loop that cannot run hands the main light back: its map fitted to every visible receiver, as a
// forward camera's, then the camera target active again.
void RenderMainLightShadowForForward(Camera& camera, CameraCullOutput& cull, RenderTexture* cameraTarget,
                                     ShaderPassContext& passContext);

// The forward leftovers' depth drawn into the active target's depth (their shadow-caster passes)
// where depth textures can be sampled, so that the depth the lights and the later passes read holds
// them too: every leftover when the camera wants a depth texture, else, under a shadowed
// directional main light, the leftovers that receive shadows. Nothing when none remain. Drawn with
// a global depth bias of 1 where the device asks for it (GraphicsCaps::leftoverDepthNeedsBias).
void DrawForwardLeftoverDepth(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& leftovers,
                              const ActiveLights& lights, ShaderPassContext& passContext);

// The light-layer table of the visible lights.
LightLayerStencilTable BuildLightLayerStencilTable(const ActiveLights& lights);

// The camera target's depth copied into "Deferred Depth" (built-in target 5)
// where the device can resolve depth, bound as "_CameraDepthTexture"; null when
// it cannot, and then the camera target's own depth is bound where the device
// samples it.
RenderTexture* ResolveDeferredDepth(RenderLoopContext& context, RenderTexture& cameraTarget, ShaderPassContext& passContext);

// "tavix_Ambient" (linear in linear colour space), the HDR keyword, and the
// values the light and reflection shaders rebuild world positions with: the
// inverse of the view-projection the objects drew with, how a stored depth
// becomes its clip z (-1 at the near plane on every device), the texel size of
// the targets; and the device's view matrix, by which the lights pick a shadow
// cascade.
void SetDeferredPassValues(ShaderPassContext& passContext, bool hdr, const Matrix4x4f& clipToWorld, int width, int height);
// The current projection and view (GL-style clip space on every device), inverted.
Matrix4x4f CurrentClipToWorld();

// How the lights draw: with the material's pass, over the pixels the stencil
// marks allow.
struct DeferredLightSetup
{
    Material* material = nullptr;
    int pass = 0;
    LightLayerStencilTable layers;
    bool shadows = false;
};

// The visible lights once the scene's light jobs are done; setup gets the
// material, its pass, the light-layer table and whether the quality level has
// shadows.
const ActiveLights& PrepareDeferredLights(RenderLoopContext& context, Material* material, int pass, DeferredLightSetup& setup);

// A pooled target without depth, point-filtered and named; null (nothing held)
// when the device does not render the format or the target cannot be made.
RenderTexture* MakeDeferredTarget(int width, int height, int format, bool linear, const char* name);

// A pooled depth texture of the depth format, point-filtered and named; null (nothing held) when it
// cannot be made.
RenderTexture* MakeDeferredDepthTarget(int width, int height, int depthFormat, const char* name);

// Every visible light in list order, the main light last, each as a view quad
// with its stencil passes; the light's constants, textures and cached shadow
// map on the pass context. The device matrices are saved around it and the
// stencil is disabled afterwards.
void DrawDeferredLights(const ActiveLights& lights, const DeferredLightSetup& setup, Camera& camera,
                        ShaderPassContext& passContext);

// One pass of material over the whole view with the stencil off, reading the
// G-buffer through the pass context (the light shaders' screen coordinates).
void DrawDeferredViewPass(Material& material, int pass, ShaderPassContext& passContext);

// Device states of the light and probe volumes: a stencil test on both faces (the pass operation,
// and one operation for both failures), a depth test without writes, a cull mode.
const DeviceStencilState* MakeStencilState(GfxDevice& device, uint8_t readMask, uint8_t writeMask, int comparison, int passOp,
                                           int otherOp);
const DeviceDepthState* MakeDepthState(GfxDevice& device, int comparison);
const DeviceRasterState* MakeRasterState(GfxDevice& device, int cullMode);

// The pre-pass of a volume between the planes, with the built-in stencil material: both faces
// depth-tested, a failed depth test inverts the scratch bit, so it ends set where the scene's
// surface lies inside the volume (tested NotEqual against the reference when asked).
void DrawVolumeStencilPrePass(GfxDevice& device, Mesh& mesh, const Matrix4x4f& world, uint8_t reference, bool notEqual,
                              ShaderPassContext& passContext);
