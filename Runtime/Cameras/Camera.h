#pragma once

// The camera component. Its frame (RenderCamera, DoRender, DoRenderPostLayers, halos and flares) is
// driven from outside by the free functions of CameraRenderLoop.h. Its members are defined in:
//   Camera.cpp                 construction, reset, repairs, manager membership, the stored form,
//                              copying, the projection setters, intermediate renderers
//   CameraMatrices.cpp         the cached view, projection, clip and skybox matrices, frustum planes
//   CameraViewport.cpp         the pixel rect, aspect, validity, the screen / viewport / world conversions
//   CameraTargets.cpp          target textures and buffers, released-texture handling, the rendering path
//   CameraCulling.cpp          Cull and CullWithReplacement: the culling parameters, lists and callbacks
//   CameraRendering.cpp        the render set-up and shader constants, the clear and the skybox, the
//                              post-render callback list, the clean-up after a render
//   CameraDepthTextures.cpp    the depth and depth-normals textures before the loops
//   CameraImageFilters.cpp     image filters: the render target they need, the opaque and final stages
//   CameraExplicitRenders.cpp  renders asked for by scripts: standalone, to a cubemap, stereo
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/IntermediateRendererList.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Foundation/Utilities/BitField.h"
#include "Runtime/GI/SceneNode.h"
#include "Runtime/GI/ShadowMapCache.h"
#include "Runtime/Objects/PPtr.h"

class BaseRenderer;
class Material;
class SharedRendererScene;
class RenderTexture;
class Texture;
struct CameraCullOutput;
struct CameraCullRequest;
struct ShaderPassContext;
struct SceneCullingParameters;
class Shader;
class Transform;
struct Plane;
struct RenderSurfaceBase;

// What the render set-up and the loops take from a camera: its view, its projection and its world
// position.
struct CameraRenderMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// The matrices a render loop changes for a while and puts back; restoring marks every cached product
// dirty.
struct CameraMatrixState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f skyboxProjection;
    bool implicitWorldToCamera;
    bool implicitProjection;
    bool implicitSkyboxProjection;
};

// Per-camera state of the render loops: the context of the render in progress and the built-in
// target slots the loops publish (RenderLoopContext.h), and the camera's image filters.
struct CameraRenderLoopState
{
    static constexpr int kBuiltinTargetCount = 16;
    // The number that always answers the active colour target instead of a slot.
    static constexpr int kBuiltinTargetCurrent = 1;

    CameraRenderLoopState() = default;
    // A camera lets go of its render's resources in its clean-up, on the main thread; what is left
    // here (a state never cleaned up) goes with it.
    ~CameraRenderLoopState() { ReleaseFrameResources(); }
    CameraRenderLoopState(const CameraRenderLoopState&) = delete;
    CameraRenderLoopState& operator=(const CameraRenderLoopState&) = delete;

    // A number outside the slots stores nothing and answers null.
    void SetBuiltinTarget(int number, RenderTexture* texture);
    RenderTexture* GetBuiltinTarget(int number) const;
    // After the camera's render: the slots' textures go back to the temporary pool and the context
    // is released.
    void ReleaseFrameResources();

    class RenderLoopContext* currentContext = nullptr;
    RenderTexture* builtinTargets[kBuiltinTargetCount] = {};
    ImageFilters imageFilters;
};

// The camera's shadow maps of its current render.
struct CameraShadowCache
{
    ShadowMapCache shadowMaps;
};

// A camera: the viewing parameters of a scene view, the matrices derived from them and the camera's
// transform (cached lazily, recomputed when marked dirty), its target, and the conversions between
// world, screen and viewport space. Enabled cameras of active game objects stand in the camera
// registry, sorted by depth. Main thread only; the matrices are not safe to compute elsewhere.
class Camera : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Camera, Behaviour)
    TAVIX_DECLARE_TRANSFER(Camera)

public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    enum RenderingPath
    {
        kRenderPathUseGraphicsSettings = -1,
        kRenderPathVertexLit = 0,
        kRenderPathForward = 1,
        kRenderPathLegacyDeferred = 2,
        kRenderPathDeferred = 3,
    };
    enum DepthTextureModeBits
    {
        kDepthTextureDepth = 1,
        kDepthTextureDepthNormals = 2,
        kDepthTextureMotionVectors = 4,
    };

    static constexpr int kMaxTargetBuffers = 8;
    static constexpr int kLayerCount = 32;
    static constexpr float kDefaultFieldOfView = 60.0f;
    static constexpr float kDefaultOrthographicSize = 5.0f;
    static constexpr float kDefaultNearClip = 0.3f;
    static constexpr float kDefaultFarClip = 1000.0f;
    static constexpr float kDefaultStereoSeparation = 0.022f;
    static constexpr float kDefaultStereoConvergence = 10.0f;
    // A perspective near plane never comes closer, and the far plane stays at least this beyond it.
    static constexpr float kMinimumNearClip = 0.01f;
    static constexpr float kMinimumClipRange = 0.01f;

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    void Reset() override;
    // Clamps the rendering path to -1..3, keeps a perspective near plane at 0.01 or more and the far
    // plane at least 0.01 beyond it. Non-finite stored parameters (near, far, field of view,
    // orthographic size, viewport, depth, stereo values) take their defaults first.
    void CheckConsistency() override;
    // The repairs of CheckConsistency (the load path calls only this), the registry re-sort, every
    // cached matrix dirty and the implicit aspect refreshed.
    void OnAfterLoad(unsigned modeFlags) override;
    // Copies the other camera's transform pose and layer, its matrices and every viewing parameter.
    void CopyFrom(const Camera& other);

    // --- Matrices (cached; see CameraMatrices.cpp) ---
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    // An explicit view matrix: the transform no longer drives the camera until the reset.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix() const;
    // An explicit projection. Without oblique terms (elements 2 and 6 zero) it also serves the skybox.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    // The projection without oblique terms, its depth range moved to (nearClip, far clip plane).
    void GetSkyboxProjectionMatrix(Matrix4x4f& out, float nearClip) const;
    // A perspective projection of the given values; an orthographic camera's own box with the given
    // near and far.
    void CalculateProjectionMatrix(Matrix4x4f& out, float nearClip, float farClip, float fieldOfView, float aspect) const;
    CameraRenderMatrices GetRenderMatrices() const;
    void GetMatrixState(CameraMatrixState& state) const;
    void SetMatrixState(const CameraMatrixState& state);
    // Per-eye matrices as stored (no VR device drives them in this engine); eye 0 left, 1 right.
    const Matrix4x4f& GetStereoViewMatrix(int eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(int eye) const;
    const Matrix4x4f& UpdateStereoWorldToClipMatrix(int eye);
    const Matrix4x4f& GetStereoWorldToClipMatrix(int eye) const { return m_StereoWorldToClipMatrices[EyeIndex(eye)]; }
    // The device-convention projection times the view, kept for next frame's motion vectors.
    void UpdatePreviousViewProjectionMatrix();
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    // Left, right, bottom, top, near, far from worldToClip. The near and far planes are rebuilt from
    // the camera's position and forward axis unless the view is explicit and exactNearFar is false.
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float& outFarBase, bool exactNearFar,
                                float farDistance) const;
    // The clip distances the projection really uses (the explicit matrix's when it has no rotation).
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // The general inverse of the view matrix.
    Matrix4x4f GetCameraToWorldMatrix() const;

    // --- Parameters ---
    Vector3f GetPosition() const;
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float distance);
    float GetFar() const { return m_FarClip; }
    float GetFarClipPlane() const { return m_FarClip; }
    void SetFar(float distance);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    unsigned GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(unsigned flags) { m_ClearFlags = flags; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask.m_Bits; }
    void SetEventMask(uint32_t mask) { m_EventMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the registry when it is registered.
    void SetDepth(float depth);
    float GetAspect() const { return m_Aspect; }
    // An explicit aspect; ResetAspect follows the pixel rect again.
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    bool IsProjectionMatrixImplicit() const { return m_ImplicitProjectionMatrix; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors need the depth texture: asking for them alone adds it, with a warning.
    void SetDepthTextureMode(int mode);
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    // The path a render uses: the graphics settings' tier path for -1; deferred paths fall back to
    // forward without device support, for orthographic cameras and for oblique projections.
    int GetRenderingPath() const;
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    // HDR asked for and possible: the device renders its default HDR format, the deferred path only
    // with HDR deferred shading (none here), and no anti-aliasing on the forward paths.
    bool IsHDRWanted() const;
    // Whether the current render draws in HDR (set by the render set-up).
    bool IsHDRRendering() const { return m_IsHDRRendering; }
    bool GetClearStencilAfterLighting() const { return m_ClearStencilAfterLighting; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool enabled) { m_OcclusionCulling = enabled; }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int display) { m_TargetDisplay = display; }
    int GetTargetEye() const { return m_TargetEye; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    // False: no stereo screen and no VR device exist on this platform.
    bool GetStereoEnabled() const;
    float GetLayerCullDistance(int layer) const { return m_LayerCullDistances[layer & (kLayerCount - 1)]; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kLayerCount]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(Shader* shader, const char* tag);
    bool GetIsRendering() const { return m_IsRendering; }
    bool GetIsCulling() const { return m_IsCulling; }
    // Whether culling and rendering should run at all: a usable viewport, a finite clip range in the
    // right order and a non-degenerate field of view or orthographic size.
    bool IsValidToRender() const;
    // Velocity of the transform since the last update, per second of frame time.
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // --- Viewport and conversions (see CameraViewport.cpp) ---
    // The viewport in pixels of the target (texture, first explicit buffer, target display, screen).
    Rectf GetPixelRect() const;
    // The pixel rect rounded to whole pixels.
    RectInt GetScreenViewportRect() const;
    // Origin on the near plane, unit direction.
    Ray ScreenPointToRay(const Vector2f& screenPoint) const;
    // (x, y) in pixels, z the distance in front of the camera.
    Vector3f ScreenToWorldPoint(const Vector3f& screenPoint) const;
    // ok (when given) is false for a point in the camera plane, which gives (0, 0, 0).
    Vector3f WorldToScreenPoint(const Vector3f& worldPoint, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& worldPoint) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screenPoint) const;
    Vector3f ViewportToScreenPoint(const Vector3f& viewportPoint) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewportPoint) const;
    Vector3f ViewportToCameraPoint(const Vector3f& viewportPoint) const;
    // The world width of the view at the far plane.
    float GetFarPlaneWorldWidth() const;

    // --- Targets (see CameraTargets.cpp) ---
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }
    // A texture target, or the back buffer for null.
    void SetTargetTexture(RenderTexture* texture);
    // Explicit colour and depth surfaces; count must be 1..8 (anything else is refused with an error).
    // owners[i] is the texture that owns colour[i] or null.
    bool SetTargetBuffers(RenderTexture* texture, int count, RenderSurfaceBase* const colour[], RenderSurfaceBase* depth,
                          RenderTexture* const owners[]);
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferTexture(int index) const { return m_TargetBufferTextures[index]; }
    // A render texture released its surfaces: drops the ones this camera targets.
    void DetachReleasedTargetBuffers(const RenderSurfaceBase* surface, const RenderTexture* texture);
    void DetachReleasedTargetTexture(const RenderTexture* texture);

    // --- Culling (CameraCulling.cpp) ---
    // The scene cull with the shadow casters, and occlusion when the camera uses it; extraFlags are
    // CameraCullFlags. Leaves the output not culled when refused (see CustomCull).
    void Cull(CameraCullOutput& out, int extraFlags = 0);
    // Culls even an inactive or disabled camera, with a replacement shader (the tag names its id, an
    // empty one none).
    void CullWithReplacement(Shader* shader, const core::string& tag, CameraCullOutput& out);
    // Refuses a cull from inside this camera's own cull ("Recursive culling with the same camera is
    // not possible."), a camera not valid to render, and (without kCullIgnoreActiveState) an inactive
    // or disabled one after its "OnPreCull".
    void CustomCull(const CameraCullRequest& request, CameraCullOutput& out);
    // Matrix, planes (packed), mask and the layer distances folded into the far plane's constant.
    void CalculateCullingParameters(SceneCullingParameters& parameters) const;

    // --- Rendering (CameraRendering.cpp) ---
    enum RenderFlags
    {
        kRenderExplicit = 0x01,
        kRenderSetViewport = 0x04,
        kRenderPrepareImageFilters = 0x08,
        kRenderNoStateSave = 0x10,
        kRenderToFinalFilterTarget = 0x20,
        kRenderReplacement = 0x40,
        kRenderNoResolve = 0x80,
    };
    // The render in progress (RenderCamera sets it around the frame; a camera rendering refuses to
    // render again).
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    // After the frame the current target is the target texture again.
    void ResetCurrentTarget();
    // Whether the object with this camera's instance id is still this camera.
    bool StillExists(int32_t instanceID) const;
    // The command buffers' temporaries (the lights' included), the frame's targets and context, the
    // depth textures and, for a mono camera, the shadow maps.
    void CleanupAfterRendering(CameraCullOutput& cullResults);
    // Target binding (with kRenderSetViewport), device matrices and the camera's built-in constants.
    void SetupRender(ShaderPassContext& passContext, const CameraRenderMatrices& matrices, int renderFlags);
    void SetupShaderConstants(ShaderPassContext& passContext, const CameraRenderMatrices& matrices);
    // Clears the render rect per the clear flags (colour in linear space in a linear project).
    // depthOnly removes the depth and stencil bits.
    void ClearCamera(ShaderPassContext& passContext, bool depthOnly);
    // The clear bits and colour ClearCamera uses.
    unsigned GetClearBits(bool depthOnly) const;
    ColorRGBAf GetClearColor() const;
    // The sky this camera clears with: the render settings' skybox material, or null.
    Material* GetSkyboxMaterial() const;
    // Draws the sky when the camera clears with one (the stage after the opaque objects).
    void RenderSkybox(ShaderPassContext& passContext) const;
    // The script call: with a sky, the sky's projection and the camera's view, depth and stencil
    // cleared when asked, then the sky; without one, the background colour as the camera's own clear.
    void ClearWithSkybox(bool clearDepth, ShaderPassContext& passContext) const;
    // (0, 0, size) of an intermediate current target, else the pixel rect.
    Rectf GetRenderRect() const;
    RenderTexture* GetCurrentTarget() const { return m_CurrentTarget; }
    // --- Depth textures (CameraDepthTextures.cpp) ---
    // The depth and depth-normals textures the camera's mode (and its path) asks for, drawn by the
    // depth and replacement passes and published as global textures.
    void RenderDepthTextures(CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext,
                             const CameraRenderMatrices& matrices);
    // Gives both textures back to the temporary pool.
    void ReleaseTempDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // --- Image filters (CameraImageFilters.cpp) ---
    // Kept in component order, one entry per target and callback.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // The render goes through an intermediate texture (deferred paths; opaque filters without
    // multisampling).
    bool UsesIntermediateTarget() const;
    // The final chain must read what the back buffer already holds (no texture of its own to draw in).
    bool NeedsFramebufferGrab(bool intermediate) const;
    int GetAntiAliasingSamples() const;
    // After the opaque geometry: the opaque chain, then the camera draws on into the chain's output.
    void RenderOpaqueImageFilters(ShaderPassContext& passContext);
    // Binds the camera's current target again (after a loop drew elsewhere) with its viewport.
    void RestoreActiveTargets();
    // The end of the camera: the final chain into the target texture (or the back buffer).
    void RenderFinalImageFilters(ShaderPassContext& passContext);
    // The texture the render set-up draws into: the filters' scene or alternate target (prepared
    // with kRenderPrepareImageFilters), a target texture's content copied in first for the clear
    // flags that keep it; else the target texture.
    RenderTexture* ChooseRenderTarget(ShaderPassContext& passContext, int renderFlags);
    CameraRenderLoopState& GetRenderLoopState() { return m_RenderLoop; }
    CameraShadowCache& GetShadowCache() { return m_ShadowCache; }
    // Called with the camera after each render that is not a replacement render, before
    // "OnPostRender", in the order added. Adding a pair already present adds nothing.
    using PostRenderCallback = void (*)(Camera& camera, void* userData);
    struct PostRenderEntry
    {
        PostRenderCallback callback;
        void* userData;
    };
    void AddPostRenderCallback(PostRenderCallback callback, void* userData);
    void RemovePostRenderCallback(PostRenderCallback callback, void* userData);
    const dynamic_array<PostRenderEntry>& GetPostRenderCallbacks() const { return m_PostRenderCallbacks; }
    ShadowMapCache& GetShadowMapCache() { return m_ShadowCache.shadowMaps; }
    // The command buffers run at the camera's events (CameraCommandBufferEvent).
    CommandBufferEventLists& GetCommandBuffers() { return m_CommandBuffers; }
    // Prepares and runs the buffers of one event with a node list of their own.
    void RunCommandBuffers(int event, ShaderPassContext& passContext) { m_CommandBuffers.Run(event, passContext); }

    // --- Explicit renders (CameraExplicitRenders.cpp) ---
    // A render on request (scripts, probes): its own cull (replacement may be null; tag names the
    // replacement's tag), its own frame bracket and, unless kRenderNoStateSave, the device state
    // saved before and restored after, so a render inside another leaves the outer one intact.
    void StandaloneRender(int renderFlags, Shader* replacement, const core::string& tag);
    // Six 90-degree renders from the camera's position into the faces faceMask selects (bits 0-5:
    // +X, -X, +Y, -Y, +Z, -Z) of a readable RGB24 / RGBA32 / ARGB32 cube map (applied with mip maps)
    // or of a cube render texture. False, with the camera unchanged, when the target is refused.
    bool RenderToCubemap(Texture* target, int faceMask);
    // The per-eye render loop of a VR device. No VR device exists on this platform: the stereo query
    // answers false and this renders nothing, answering false.
    bool StereoRender();
    // The device matrices and the camera's built-in values of its own render set-up again, with no
    // change of target (what restoring the device state after a nested render needs).
    void ReapplyRenderSetup(ShaderPassContext& passContext);

    // --- Intermediate renderers ---
    // Renderers drawn only by this camera for one render.
    const IntermediateRendererList& GetIntermediateRenderers() const { return m_IntermediateRenderers; }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Takes ownership of renderer.
    void AddIntermediateRenderer(BaseRenderer* renderer, const AABB& worldBounds);
    // Keeps the first keepCount renderers, destroying the others.
    void ClearIntermediateRenderers(size_t keepCount);

    // The handler of "OnTransformChanged"; tests without the engine's table register it themselves.
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;
    void CleanupBeforeDestroy() override;

private:
    static void InitializeClass();
    static void OnTransformChangedHandler(Tavix::Component* receiver, int messageId, struct MessageData* data);
    static int EyeIndex(int eye) { return eye == 1 ? 1 : 0; }

    // The repairs of CheckConsistency that concern the camera's own stored values.
    void RepairStoredValues();
    Transform* FindOwnTransform() const;
    // Projection, world-to-clip and skybox products need recomputing.
    void MarkProjectionDirty();
    void MarkAllMatricesDirty();
    // The implicit projection of the current parameters (perspective or orthographic).
    void BuildImplicitProjection(Matrix4x4f& out) const;
    // Unprojects a screen point at distance from the camera plane; false when the point cannot be.
    bool UnprojectScreenPoint(const Vector3f& screenPoint, Vector3f& out) const;
    bool IsRegisteredWithManager() const { return IsAddedToManager(); }
    // The parameters, the occlusion visibility block and the request's data in the output.
    void PrepareCullingParameters(const CameraCullRequest& request, CameraCullOutput& out);
    // The renderer scene's lists, the camera's own intermediate renderers, the visible-index arrays.
    void FillRendererLists(CameraCullOutput& out);
    // The scene cull's jobs, the collection, the messages and the per-type callbacks.
    void FinishCull(CameraCullOutput& out);
    void RenderDepthTexture(CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext,
                            const CameraRenderMatrices& matrices);
    void RenderDepthNormalsTexture(SharedRendererScene& scene, ShaderPassContext& passContext, const CameraRenderMatrices& matrices);
    // Binds the current target (or the explicit buffers, or the back buffer).
    void SetActiveTargets();

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix;
    float m_FieldOfView;
    Matrix4x4f m_StereoViewMatrices[2];
    Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_StereoWorldToClipMatrices[2];
    mutable Matrix4x4f m_CullingMatrix;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetBuffers];
    int m_TargetColorBufferCount;
    RenderSurfaceBase* m_TargetDepthBuffer;
    RenderTexture* m_TargetBufferTextures[kMaxTargetBuffers];
    int m_TargetDisplay;
    int m_TargetEye;
    PPtr<Shader> m_ReplacementShader;
    core::string m_ReplacementTag;
    unsigned m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    BitField m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[kLayerCount];
    float m_Aspect;
    int m_OpaqueSortMode;
    int m_TransparencySortMode;
    int m_DepthTextureMode;

    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    mutable bool m_DirtySkyboxProjectionMatrix;

    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitSkyboxProjectionMatrix;
    bool m_ImplicitStereoViewMatrices;
    bool m_ImplicitStereoProjectionMatrices;
    bool m_ImplicitCullingMatrix;
    bool m_ImplicitAspect;
    bool m_ImplicitFieldOfView;

    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_IsHDRRendering;
    bool m_ClearStencilAfterLighting;
    float m_StereoSeparation;
    float m_StereoConvergence;
    int m_StereoEyeTextureKind;
    bool m_StereoMirrorMode;
    bool m_IsRendering;
    bool m_InSinglePassStereoRender;
    bool m_IsCulling;

    CameraRenderLoopState m_RenderLoop;
    CameraShadowCache m_ShadowCache;
    IntermediateRendererList m_IntermediateRenderers;
    CommandBufferEventLists m_CommandBuffers{kCameraEventCount};
    dynamic_array<PostRenderEntry> m_PostRenderCallbacks;
    RenderTexture* m_CurrentTarget;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    Matrix4x4f m_PreviousViewProjectionMatrix;
};
