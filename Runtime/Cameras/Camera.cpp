/*
 * Holds a camera's settings, its cached matrices and its place in the camera registry. Setters
 * store a value and raise dirty flags instead of recomputing, and a moved transform does the same
 * through a message handler. Loaded values bypass the setters, so OnAfterLoad repairs them,
 * re-registers the camera where needed and marks the matrices dirty. Registration also starts the
 * velocity tracking that UpdateVelocity continues, while unregistering, cleanup and destruction
 * each drop the intermediate renderers.
 */
#include "Runtime/Cameras/Camera.h"

#include <cmath>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(Camera, 20, .initialize = &Camera::InitializeClass)

namespace
{
// Roughly (0.19, 0.30, 0.47), with alpha 0.
const ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
const Rectf kFullViewport(0.0f, 0.0f, 1.0f, 1.0f);
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr int kAllEyes = 3;
constexpr unsigned kAfterLoadKeepsRegistration = kAfterLoadFromDisk;

// A stored value that is not a finite number takes the default.
void RepairNonFinite(float& value, float fallback)
{
    // False for NaN and for both infinities, so each of them is replaced.
    if (!std::isfinite(value))
        value = fallback;
}
} // namespace

void Camera::InitializeClass()
{
    // Data stored before the flag had its current name.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    // Skipped while the message is not valid; a moved transform then marks nothing until
    // RegisterMessageHandlers is called with a table.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

// The table is a parameter, so the same handler can be added to a table other than the global one.
void Camera::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<Camera>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
}

// The view and clip matrices depend on the transform; the projection and skybox matrices do not,
// so their flags stay as they are. The cast relies on the handler being registered for Camera
// receivers.
void Camera::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    Camera* camera = static_cast<Camera*>(receiver);
    camera->m_DirtyWorldToCameraMatrix = true;
    camera->m_DirtyWorldToClipMatrix = true;
}

// The identity matrices are placeholders: the four dirty flags start true, so none of them counts
// as computed. The implicit flags start true as well, meaning the value was not set by hand; for
// the aspect, this makes registration and loading reset it.
Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_WorldToCameraMatrix(Matrix4x4f::identity),
      m_ProjectionMatrix(Matrix4x4f::identity),
      m_WorldToClipMatrix(Matrix4x4f::identity),
      m_SkyboxProjectionMatrix(Matrix4x4f::identity),
      m_FieldOfView(kDefaultFieldOfView),
      m_StereoViewMatrices{Matrix4x4f::identity, Matrix4x4f::identity},
      m_StereoProjectionMatrices{Matrix4x4f::identity, Matrix4x4f::identity},
      m_StereoWorldToClipMatrices{Matrix4x4f::identity, Matrix4x4f::identity},
      m_CullingMatrix(Matrix4x4f::identity),
      m_TargetColorBuffers{},
      m_TargetColorBufferCount(1),
      m_TargetDepthBuffer(nullptr),
      m_TargetBufferTextures{},
      m_TargetDisplay(0),
      m_TargetEye(kAllEyes),
      m_ReplacementTag(),
      m_ClearFlags(kClearSkybox),
      m_BackGroundColor(kDefaultBackgroundColor),
      m_NormalizedViewPortRect(kFullViewport),
      m_CullingMask(kAllLayers),
      m_EventMask(kAllLayers),
      m_Depth(0.0f),
      m_Velocity(Vector3f::zero),
      m_LastPosition(Vector3f::zero),
      m_OrthographicSize(kDefaultOrthographicSize),
      m_NearClip(kDefaultNearClip),
      m_FarClip(kDefaultFarClip),
      m_RenderingPath(kRenderPathUseGraphicsSettings),
      m_LayerCullDistances{},
      m_Aspect(1.0f),
      m_OpaqueSortMode(0),
      m_TransparencySortMode(0),
      m_DepthTextureMode(0),
      m_DirtyWorldToCameraMatrix(true),
      m_DirtyProjectionMatrix(true),
      m_DirtyWorldToClipMatrix(true),
      m_DirtySkyboxProjectionMatrix(true),
      m_ImplicitWorldToCameraMatrix(true),
      m_ImplicitProjectionMatrix(true),
      m_ImplicitSkyboxProjectionMatrix(true),
      m_ImplicitStereoViewMatrices(true),
      m_ImplicitStereoProjectionMatrices(true),
      m_ImplicitCullingMatrix(true),
      m_ImplicitAspect(true),
      m_ImplicitFieldOfView(true),
      m_Orthographic(false),
      m_OcclusionCulling(true),
      m_LayerCullSpherical(false),
      m_HDR(false),
      m_IsHDRRendering(false),
      m_ClearStencilAfterLighting(false),
      m_StereoSeparation(kDefaultStereoSeparation),
      m_StereoConvergence(kDefaultStereoConvergence),
      m_StereoEyeTextureKind(1),
      m_StereoMirrorMode(false),
      m_IsRendering(false),
      m_InSinglePassStereoRender(false),
      m_IsCulling(false),
      m_PostRenderCallbacks(MemoryLabel::Renderer),
      m_CurrentTarget(nullptr),
      m_DepthTexture(nullptr),
      m_DepthNormalsTexture(nullptr),
      m_PreviousViewProjectionMatrix(Matrix4x4f::identity)
{
}

Camera::~Camera()
{
    // Owned renderers normally went with RemoveFromManager; one never registered still owns its own.
    ClearIntermediateRenderers(0);
}

// Fields not assigned here keep their values, among them the culling mask, the target texture, the
// layer distances and the implicit flags. The matrices are marked last because nearly all
// projection inputs have just changed.
void Camera::Reset()
{
    Super::Reset();
    m_FieldOfView = kDefaultFieldOfView;
    m_TargetDisplay = 0;
    m_TargetEye = kAllEyes;
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = kDefaultBackgroundColor;
    m_NormalizedViewPortRect = kFullViewport;
    m_Depth = 0.0f;
    m_OrthographicSize = kDefaultOrthographicSize;
    m_NearClip = kDefaultNearClip;
    m_FarClip = kDefaultFarClip;
    m_RenderingPath = kRenderPathUseGraphicsSettings;
    m_Aspect = 1.0f;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_Orthographic = false;
    m_HDR = false;
    MarkAllMatricesDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    RepairStoredValues();
}

// Order matters: non-finite values go first, then the near plane, then the far plane, whose limit
// is built from the repaired near value. With near 5 and far 2, far becomes 5 plus
// kMinimumClipRange.
void Camera::RepairStoredValues()
{
    // NaN passes every comparison below unchanged, and would reach the matrices and the pixel rect.
    RepairNonFinite(m_NearClip, kDefaultNearClip);
    RepairNonFinite(m_FarClip, kDefaultFarClip);
    RepairNonFinite(m_FieldOfView, kDefaultFieldOfView);
    RepairNonFinite(m_OrthographicSize, kDefaultOrthographicSize);
    RepairNonFinite(m_Depth, 0.0f);
    RepairNonFinite(m_StereoSeparation, kDefaultStereoSeparation);
    RepairNonFinite(m_StereoConvergence, kDefaultStereoConvergence);
    const Rectf& v = m_NormalizedViewPortRect;
    // One bad component replaces the whole rectangle, as the remaining ones mean little without
    // it.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.width) || !std::isfinite(v.height))
        m_NormalizedViewPortRect = kFullViewport;

    // Clamps the stored number to the range from the graphics-settings choice to deferred.
    if (m_RenderingPath < kRenderPathUseGraphicsSettings)
        m_RenderingPath = kRenderPathUseGraphicsSettings;
    else if (m_RenderingPath > kRenderPathDeferred)
        m_RenderingPath = kRenderPathDeferred;
    // An orthographic camera may have a near plane at zero or behind it, because its projection
    // does not divide by depth. A perspective one cannot.
    if (!m_Orthographic && m_NearClip < kMinimumNearClip)
        m_NearClip = kMinimumNearClip;
    // Applies to both projections: equal planes would give a depth range of zero, by which the
    // projection matrix divides.
    if (m_FarClip < m_NearClip + kMinimumClipRange)
        m_FarClip = m_NearClip + kMinimumClipRange;
}

// Repairs come first so that the base class step and the registry see usable values.
void Camera::OnAfterLoad(unsigned modeFlags)
{
    RepairStoredValues();
    Super::OnAfterLoad(modeFlags);
    // A load from disk skips this, and so does a camera the registry does not hold, which has no
    // entry to move.
    if ((modeFlags & kAfterLoadKeepsRegistration) == 0 && IsRegisteredWithManager())
    {
        // Depth or target may have changed with the load.
        if (CameraRegistry* registry = GetCameraRegistry())
        {
            registry->RemoveCamera(*this);
            registry->AddCamera(*this);
        }
    }
    // The load wrote the fields directly, without the setters that normally raise these flags.
    MarkAllMatricesDirty();
    // An aspect set by hand survives the load; a derived one is worked out again.
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::RegisterWithUpdateManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    m_Velocity = Vector3f::zero;
    // Without this the first UpdateVelocity would measure from an old position. A camera at (100,
    // 0, 0) measured from the origin at 60 frames per second would report a speed of 6000.
    m_LastPosition = GetPosition();
    // Comes last, once the aspect and position are settled.
    UpdatePreviousViewProjectionMatrix();
}

// The renderers go even if there is no registry. SetDepth passes through here too, so changing the
// depth of a live camera also drops them.
void Camera::UnregisterFromUpdateManager()
{
    ClearIntermediateRenderers(0);
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RemoveCamera(*this);
}

void Camera::CleanupBeforeDestroy()
{
    // On the main thread: the destructor may run on the deletion thread, where the temporary pool
    // (which the main thread recreates) is out of reach.
    ClearIntermediateRenderers(0);
    m_CommandBuffers.ClearAll();
    m_RenderLoop.ReleaseFrameResources();
    // The base cleanup runs after the camera's own resources have been given up.
    Super::CleanupBeforeDestroy();
}

// Null for a camera without a game object as well as for one whose object has no transform;
// callers check for it.
Transform* Camera::FindOwnTransform() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
}

// Falls back to the origin without a transform, so velocity tracking still works on such a camera.
Vector3f Camera::GetPosition() const
{
    Transform* transform = FindOwnTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// The clip matrix combines view and projection, so it goes stale with the projection. The view
// matrix does not depend on these settings and keeps its flag.
void Camera::MarkProjectionDirty()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

// The clip matrix is covered by the projection call, so all four flags end up set.
void Camera::MarkAllMatricesDirty()
{
    m_DirtyWorldToCameraMatrix = true;
    MarkProjectionDirty();
}

// Clearing the implicit flag records that the angle was chosen by a caller. The value is stored as
// given, without a range check.
void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    m_ImplicitFieldOfView = false;
    MarkProjectionDirty();
}

// Stored as given: the minimum near distance and the minimum range are applied by
// RepairStoredValues on loads and consistency checks, not by the setters.
void Camera::SetNear(float distance)
{
    m_NearClip = distance;
    MarkProjectionDirty();
}

void Camera::SetFar(float distance)
{
    m_FarClip = distance;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

// The registry picks up the new depth when the camera is added again. This has side effects on a
// live camera: its intermediate renderers are cleared, its velocity returns to zero and its last
// position is taken anew. An inactive or disabled camera just stores the number.
void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
    {
        UnregisterFromUpdateManager();
        RegisterWithUpdateManager();
    }
}

void Camera::SetDepthTextureMode(int mode)
{
    // A request for motion vectors alone is stored as motion vectors plus depth; any other
    // combination passes unchanged.
    if ((mode & kDepthTextureMotionVectors) != 0 && (mode & kDepthTextureDepth) == 0)
    {
        WarningStringObject("Motion vectors require depth texture. Adding this flag to depthTexureMode", GetInstanceID());
        mode |= kDepthTextureDepth;
    }
    m_DepthTextureMode = mode;
}

// The array parameter is really a pointer, so the caller must supply kLayerCount values; the size
// is not checked.
void Camera::SetLayerCullDistances(const float distances[kLayerCount])
{
    for (int i = 0; i < kLayerCount; ++i)
        m_LayerCullDistances[i] = distances[i];
}

void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    m_ReplacementShader = PPtr<Shader>(shader);
    // A string cannot be assigned from a null pointer, so a missing tag becomes an empty one.
    m_ReplacementTag = tag != nullptr ? tag : "";
}

// The answer does not depend on the stereo fields, which are still stored, copied and serialized.
bool Camera::GetStereoEnabled() const
{
    return false;
}

// Meant to run once per frame: a second call in the same frame finds no movement and sets the
// velocity to zero. Moving 0.5 units at an inverse frame time of 60 gives a speed of 30. Without a
// time manager the factor is 0, and so is the velocity.
void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    const float inverseFrameTime = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = (position - m_LastPosition) * inverseFrameTime;
    m_LastPosition = position;
}

// The camera owns the renderer from here on, and the bounds are handed over beside it.
void Camera::AddIntermediateRenderer(BaseRenderer* renderer, const AABB& worldBounds)
{
    m_IntermediateRenderers.Add(renderer, worldBounds);
}


// Zero keeps none, which is what the callers that end the camera's use pass.
void Camera::ClearIntermediateRenderers(size_t keepCount)
{
    m_IntermediateRenderers.Clear(keepCount);
}

// The transform is changed before the members are copied, because moving it can raise this
// camera's dirty flags; the copy then replaces them with the flags that belong to the copied
// matrices. Registration and intermediate renderers are left alone.
void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = FindOwnTransform();
    Transform* otherTransform = other.FindOwnTransform();
    if (transform != nullptr && otherTransform != nullptr)
    {
        // Scale is copied in local space but position and rotation in world space, so under a
        // different parent the pose matches while the resulting world size may not. Normalising
        // keeps a drifted rotation from reaching the transform.
        transform->SetLocalScaleNotify(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(NormalizeSafe(otherTransform->GetRotation()));
    }
    GameObject* gameObject = GetGameObjectPtr();
    const GameObject* otherGameObject = other.GetGameObjectPtr();
    if (gameObject != nullptr && otherGameObject != nullptr)
        gameObject->SetLayer(otherGameObject->GetLayer());

    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_SkyboxProjectionMatrix = other.m_SkyboxProjectionMatrix;
    m_FieldOfView = other.m_FieldOfView;
    for (int eye = 0; eye < 2; ++eye)
    {
        m_StereoViewMatrices[eye] = other.m_StereoViewMatrices[eye];
        m_StereoProjectionMatrices[eye] = other.m_StereoProjectionMatrices[eye];
        m_StereoWorldToClipMatrices[eye] = other.m_StereoWorldToClipMatrices[eye];
    }
    m_CullingMatrix = other.m_CullingMatrix;
    m_TargetTexture = other.m_TargetTexture;
    // Copies all the slots, not just the m_TargetColorBufferCount in use, so no old entry remains
    // behind the new count.
    for (int i = 0; i < kMaxTargetBuffers; ++i)
    {
        m_TargetColorBuffers[i] = other.m_TargetColorBuffers[i];
        m_TargetBufferTextures[i] = other.m_TargetBufferTextures[i];
    }
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    // The copy runs copies of the other camera's buffers.
    m_CommandBuffers = other.m_CommandBuffers;
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetDisplay = other.m_TargetDisplay;
    m_TargetEye = other.m_TargetEye;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;

    // The viewport rectangle through the stereo mirror mode, flags included.
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_RenderingPath = other.m_RenderingPath;
    for (int i = 0; i < kLayerCount; ++i)
        m_LayerCullDistances[i] = other.m_LayerCullDistances[i];
    m_Aspect = other.m_Aspect;
    m_OpaqueSortMode = other.m_OpaqueSortMode;
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_DepthTextureMode = other.m_DepthTextureMode;
    // These belong with the matrices copied above: a clear flag declares the copied matrix
    // current, a set one has it computed again. Copying one without the other would leave a stale
    // matrix marked as valid.
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_DirtySkyboxProjectionMatrix = other.m_DirtySkyboxProjectionMatrix;
    // Decides later behaviour too: with the implicit aspect flag copied, this camera has its
    // aspect reset on the next registration, just as the source would.
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitProjectionMatrix = other.m_ImplicitProjectionMatrix;
    m_ImplicitSkyboxProjectionMatrix = other.m_ImplicitSkyboxProjectionMatrix;
    m_ImplicitStereoViewMatrices = other.m_ImplicitStereoViewMatrices;
    m_ImplicitStereoProjectionMatrices = other.m_ImplicitStereoProjectionMatrices;
    m_ImplicitCullingMatrix = other.m_ImplicitCullingMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_ImplicitFieldOfView = other.m_ImplicitFieldOfView;
    m_Orthographic = other.m_Orthographic;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_HDR = other.m_HDR;
    m_IsHDRRendering = other.m_IsHDRRendering;
    m_ClearStencilAfterLighting = other.m_ClearStencilAfterLighting;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_StereoEyeTextureKind = other.m_StereoEyeTextureKind;
    m_StereoMirrorMode = other.m_StereoMirrorMode;
}

// One body serves both reading and writing. The order of the calls and the quoted names describe
// the stored layout, so a renamed member must keep its old string or have a rename registered, as
// InitializeClass does for the orthographic flag.
template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    TransferColorValue(transfer, m_BackGroundColor, "m_BackGroundColor");
    TransferRectValue(transfer, m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the single bool so that the float that follows starts on an aligned position.
    TransferAlign(transfer);
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    TransferBitFieldValue(transfer, m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    // Goes through a local of a fixed 32-bit type. When reading, the assignment afterwards brings
    // in the loaded value; when writing, it puts the same value back.
    int32_t targetEye = m_TargetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    m_TargetEye = targetEye;
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    // Two bools precede this point, and the stereo floats need alignment again.
    TransferAlign(transfer);
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

// The body of the Transfer template is visible only in this source file, so its versions for the
// serializers have to be instantiated here.
TAVIX_IMPLEMENT_TRANSFER(Camera)
TAVIX_IMPLEMENT_JSON_TRANSFER(Camera)
