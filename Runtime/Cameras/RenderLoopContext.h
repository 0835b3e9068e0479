#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GI/ShadowCullData.h"

class Camera;
class RenderNodeQueue;
class RenderTexture;
class Shader;
struct CameraShadowCache;
struct ShaderPassContext;
class SharedRendererScene;
struct CameraCullOutput;
struct CameraRenderLoopState;
struct RendererSnapshot;

// The replacement a pass draws with: a shader and the tag that picks its sub-shaders (-1: none).
struct ShaderReplaceData
{
    Shader* shader = nullptr;
    int32_t tag = -1;
};

// Entries of queue 2500 and below are opaque; the transparent list starts here.
constexpr int kFirstTransparentRenderQueue = 2501;
constexpr int kLastRenderQueue = 5000;

// What the render loops of one camera render read: the camera's view, the frame's renderer scene and
// the visible (renderer, material) entries split into the opaque and transparent lists. Built by
// DoRenderLoop on the main thread; read-only afterwards. One reference each for the camera's state
// and for every job that captured it.
class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoopState& owner, ShaderPassContext& passContext);
    ~RenderLoopContext() override;

    Camera* camera;
    // The pass state of the render that made this context: the loops read and write it on the main
    // thread while that render runs; jobs draw with their own copies.
    ShaderPassContext& passContext;
    // Copies of the cull's shadow record (without its parameters pointer) and of its culling
    // parameters (without the node lists, callback and pointers, which belong to the cull).
    ShadowCullData shadowCullData{};
    SceneCullingParameters cullingParameters;
    CameraShadowCache* shadowCache = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition;
    // Distances along the view axis (true) or squared distances to the camera position (false).
    bool sortByDepth = false;
    bool reserved = false;
    bool hasReplacement = false;
    // The cull's replacement shader and tag: the object lists draw with its sub-shaders.
    ShaderReplaceData replacement;
    SharedRendererScene* scene; // one reference held
    RenderNodeQueue* visibleNodes;
    RenderNodeQueue* commandBufferNodes;
    dynamic_array<RenderObjectEntry> opaque;
    dynamic_array<RenderObjectEntry> transparent;
    // For passes that draw with each object's own shader.
    ShaderReplaceData noReplacement;
    CameraRenderLoopState* owner;
    // Passes that draw only material nodes (a replacement pass, for one) leave callback nodes out.
    bool skipCallbackNodes = false;
};

// Whether the loops hand runs of small meshes to dynamic batching (the build's setting; on by
// default). Main thread, between frames.
void SetRenderLoopDynamicBatching(bool enabled);
bool IsRenderLoopDynamicBatchingEnabled();

// The context of the camera's current render (stored in the state, which holds the first reference),
// carrying the pass state that render was handed.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoopState& state,
                                           ShaderPassContext& passContext);

// A render queue read from a material or shader, clamped into the entry's 16-bit field so that a
// large custom queue stays transparent instead of wrapping into the opaque list.
int16_t ClampRenderQueue(int32_t queue);

// The context's opaque and transparent lists from the visible nodes: renderers that only cast
// shadows and renderers without materials are left out; one entry per material slot.
void BuildRenderObjectLists(RenderLoopContext& context);

// Runs the render loops of the path on the state's current context: the opaque stage, then the
// transparent forward stage. Deferred shading runs its own loop first and the forward loop draws
// what it hands back.
void DoRenderLoop(CameraRenderLoopState& state, int renderingPath, CameraCullOutput& cullOutput);
