/*
 * Exposes cameras to scripts: their properties, coordinate conversions, lookup and listing,
 * standalone rendering and the picking rays that find the object under a pointer. Instance calls
 * go through CameraOf, which raises when the camera is gone; objects passed as arguments are
 * resolved without raising and may arrive as null. Structs travel by reference and are written
 * into the caller's storage. Camera listing treats the registry's display and texture cameras as
 * one sequence, display cameras first. Both picking calls share PickingMask and NormalizedRay and
 * differ only in the physics system they ask.
 */
#include "Runtime/Vortan/InternalCalls/CameraBindings.h"

#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"

using namespace BindingReceivers;

namespace
{
// 2^-23: shorter picking rays are not cast.
constexpr float kMinimumRaycastDistance = 1.1920929e-7f;
// Directions of this length or shorter are refused by NormalizedRay, which also keeps it from
// dividing by zero.
constexpr float kMinimumDirectionLength = 1e-5f;
// 1u << 2 is 4, the bit of layer 2; PickingMask strips it, so objects on that layer are not picked
// whatever the camera's masks say.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// Raises into the calling script when the wrapper is null, destroyed or not a camera, so callers
// can use the reference without a check.
Camera& CameraOf(ScriptingObject* self)
{
    return Receiver<Camera>(self);
}

float Camera_get_fieldOfView_Impl(ScriptingObject* self) { return CameraOf(self).GetFieldOfView(); }
void Camera_set_fieldOfView_Impl(ScriptingObject* self, float value) { CameraOf(self).SetFieldOfView(value); }
float Camera_get_nearClipPlane_Impl(ScriptingObject* self) { return CameraOf(self).GetNear(); }
float Camera_get_farClipPlane_Impl(ScriptingObject* self) { return CameraOf(self).GetFar(); }
bool Camera_get_hdr_Impl(ScriptingObject* self) { return CameraOf(self).IsHDRWanted(); }
float Camera_get_orthographicSize_Impl(ScriptingObject* self) { return CameraOf(self).GetOrthographicSize(); }
void Camera_set_orthographicSize_Impl(ScriptingObject* self, float value) { CameraOf(self).SetOrthographicSize(value); }
float Camera_get_depth_Impl(ScriptingObject* self) { return CameraOf(self).GetDepth(); }
void Camera_set_depth_Impl(ScriptingObject* self, float value) { CameraOf(self).SetDepth(value); }
float Camera_get_aspect_Impl(ScriptingObject* self) { return CameraOf(self).GetAspect(); }
// Masks cross to script as signed integers with their bits unchanged: a mask with all 32 layers
// set reads as -1, and setting -1 selects all 32 again.
int32_t Camera_get_cullingMask_Impl(ScriptingObject* self) { return static_cast<int32_t>(CameraOf(self).GetCullingMask()); }
void Camera_set_cullingMask_Impl(ScriptingObject* self, int32_t mask) { CameraOf(self).SetCullingMask(static_cast<uint32_t>(mask)); }
int32_t Camera_get_eventMask_Impl(ScriptingObject* self) { return static_cast<int32_t>(CameraOf(self).GetEventMask()); }
// Assigned only after the receiver is resolved, so a raise leaves the caller's value as it was.
void Camera_INTERNAL_get_backgroundColor_Impl(ScriptingObject* self, ColorRGBAf& value) { value = CameraOf(self).GetBackgroundColor(); }
void Camera_INTERNAL_set_backgroundColor_Impl(ScriptingObject* self, ColorRGBAf& value) { CameraOf(self).SetBackgroundColor(value); }
void Camera_INTERNAL_get_pixelRect_Impl(ScriptingObject* self, Rectf& value) { value = CameraOf(self).GetPixelRect(); }

ScriptingObject* Camera_get_targetTexture_Impl(ScriptingObject* self)
{
    // A camera without a target texture yields null.
    return WrapperOf(static_cast<RenderTexture*>(CameraOf(self).GetTargetTexture()));
}

void Camera_set_targetTexture_Impl(ScriptingObject* self, ScriptingObject* texture)
{
    // Null, a destroyed texture and an object that is not a RenderTexture all arrive as null; none
    // of them raises.
    CameraOf(self).SetTargetTexture(NativeOrNull<RenderTexture>(texture));
}

void Camera_INTERNAL_get_worldToCameraMatrix_Impl(ScriptingObject* self, Matrix4x4f& value)
{
    value = CameraOf(self).GetWorldToCameraMatrix();
}

void Camera_INTERNAL_get_projectionMatrix_Impl(ScriptingObject* self, Matrix4x4f& value)
{
    value = CameraOf(self).GetProjectionMatrix();
}

int32_t Camera_get_clearFlags_Impl(ScriptingObject* self) { return static_cast<int32_t>(CameraOf(self).GetClearFlags()); }
void Camera_set_clearFlags_Impl(ScriptingObject* self, int32_t flags) { CameraOf(self).SetClearFlags(static_cast<unsigned>(flags)); }
int32_t Camera_get_depthTextureMode_Impl(ScriptingObject* self) { return CameraOf(self).GetDepthTextureMode(); }
void Camera_set_depthTextureMode_Impl(ScriptingObject* self, int32_t mode) { CameraOf(self).SetDepthTextureMode(mode); }

void Camera_INTERNAL_CALL_WorldToScreenPoint_Impl(ScriptingObject* self, Vector3f& position, Vector3f& result)
{
    result = CameraOf(self).WorldToScreenPoint(position);
}

void Camera_INTERNAL_CALL_WorldToViewportPoint_Impl(ScriptingObject* self, Vector3f& position, Vector3f& result)
{
    result = CameraOf(self).WorldToViewportPoint(position);
}

void Camera_INTERNAL_CALL_ScreenToViewportPoint_Impl(ScriptingObject* self, Vector3f& position, Vector3f& result)
{
    result = CameraOf(self).ScreenToViewportPoint(position);
}

void Camera_INTERNAL_CALL_ScreenPointToRay_Impl(ScriptingObject* self, Vector3f& position, Ray& result)
{
    // Only x and y are used: (100, 200, 5) and (100, 200, 0) give the same ray.
    result = CameraOf(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

ScriptingObject* Camera_get_main_Impl()
{
    // Null when no main camera is found; nothing is raised.
    return WrapperOf(FindMainCamera());
}

// Adds both lists, so 2 display cameras and 1 texture camera count as 3. Camera_GetAllCameras_Impl
// sizes its check by this sum, so the lists counted here and those filled there must stay the
// same.
int32_t CameraCount(const CameraRegistry* registry)
{
    if (registry == nullptr)
        return 0;
    return static_cast<int32_t>(registry->GetDisplayCameras().size() + registry->GetTextureCameras().size());
}

int32_t Camera_get_allCamerasCount_Impl()
{
    return CameraCount(GetCameraRegistry());
}

// Stores the list's cameras from start on and nulls the rest of the array.
void FillCameras(ScriptingArray* array, uint32_t start, const CameraRegistry::CameraList& cameras)
{
    // There is no bounds check against the length while storing; the caller must have made sure
    // that start plus the list's size fits.
    const uint32_t length = ScriptingArrayLength(array);
    uint32_t index = start;
    // A camera reference that resolves to null still takes its slot, which keeps the positions in
    // step with the list sizes used for the count.
    for (const PPtr<Camera>& camera : cameras)
        ScriptingArraySetRef(array, index++, WrapperOf(static_cast<Camera*>(camera)));
    // Clearing the tail removes references left from an earlier use of the same array.
    for (; index < length; ++index)
        ScriptingArraySetRef(array, index, nullptr);
}

int32_t Camera_GetAllCameras_Impl(ScriptingArray* cameras)
{
    if (cameras == nullptr)
        RaiseNullException("(null)");
    const CameraRegistry* registry = GetCameraRegistry();
    const int32_t total = CameraCount(registry);
    // Must come before any store, since FillCameras trusts the array to be large enough. A longer
    // array is accepted and its surplus slots become null.
    if (ScriptingArrayLength(cameras) < static_cast<uint32_t>(total))
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to "
                               "get the needed size.");
    // The total is 0 in this case, so an array of any length passed the check; it is cleared so
    // that no old cameras remain in it.
    if (registry == nullptr)
    {
        for (uint32_t i = 0; i < ScriptingArrayLength(cameras); ++i)
            ScriptingArraySetRef(cameras, i, nullptr);
        return 0;
    }
    // The order matters, as each pass nulls everything behind its own cameras. With 2 display
    // cameras, 1 texture camera and 5 slots, the first pass fills 0 and 1 and nulls 2 to 4; the
    // second fills 2 and nulls 3 and 4. Swapped, the display pass would wipe the texture camera.
    FillCameras(cameras, 0, registry->GetDisplayCameras());
    FillCameras(cameras, static_cast<uint32_t>(registry->GetDisplayCameras().size()), registry->GetTextureCameras());
    // The number of cameras, not the array's length, so a script reusing a larger array knows
    // where to stop.
    return total;
}

void Camera_Render_Impl(ScriptingObject* self)
{
    // The null shader means that the camera renders without a replacement.
    CameraOf(self).StandaloneRender(Camera::kRenderSetViewport, nullptr, core::string());
}

void Camera_RenderWithShader_Impl(ScriptingObject* self, ScriptingObject* shader, ScriptingString* replacementTag)
{
    Camera& camera = CameraOf(self);
    // A null or destroyed shader is passed on as null, the same shader argument that
    // Camera_Render_Impl uses.
    camera.StandaloneRender(Camera::kRenderSetViewport, NativeOrNull<Shader>(shader), ScriptingStringToUtf8(replacementTag));
}

void Camera_CopyFrom_Impl(ScriptingObject* self, ScriptingObject* other)
{
    Camera& camera = CameraOf(self);
    Camera* source = NativeOrNull<Camera>(other);
    // A missing source is only logged and leaves the receiver unchanged, whereas a missing
    // receiver has already raised above.
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    camera.CopyFrom(*source);
}

// A layer can be picked only if the camera both draws it and sends events to it, and it is not
// layer 2. A culling mask of 7 and an event mask of 14 share 6; without bit 4 that leaves 2, so
// only layer 1 is tested.
uint32_t PickingMask(const Camera& camera)
{
    return camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit;
}

// The ray with a unit direction; false for a direction too short to normalise.
bool NormalizedRay(const Ray& ray, Ray& out)
{
    // Only the direction is scaled: (0, 0, 5) has length 5 and becomes (0, 0, 1), with the origin
    // kept. On false, out is not written and must not be used.
    const float length = Magnitude(ray.direction);
    if (length <= kMinimumDirectionLength)
        return false;
    out.origin = ray.origin;
    out.direction = ray.direction / length;
    return true;
}

// Returns the game object hit by a 3D ray, or null. The layers come from the camera through
// PickingMask and not from the layer mask argument.
ScriptingObject* Camera_INTERNAL_CALL_RaycastTry_Impl(ScriptingObject* self, Ray& ray, float distance, int32_t /*layerMask*/,
                                                      int32_t queryTriggerInteraction)
{
    Camera& camera = CameraOf(self);
    // Null when there is no 3D physics module or it is not a KitRaycast; picking then reports no
    // hit rather than an error.
    KitRaycast* raycast = dynamic_cast<KitRaycast*>(GetIRaycast());
    if (distance < kMinimumRaycastDistance || raycast == nullptr)
        return nullptr;
    // The distance is not rescaled along with the ray: direction (0, 0, 5) with distance 10 is
    // cast as (0, 0, 1) with distance 10.
    Ray unit;
    if (!NormalizedRay(ray, unit))
        return nullptr;
    RaycastHit hit{};
    if (!raycast->Raycast(unit, PickingMask(camera), static_cast<QueryTriggerInteraction>(queryTriggerInteraction), hit, distance))
        return nullptr;
    return WrapperOf(raycast->GetHitGameObject(hit));
}

// The 2D counterpart of the call above: same distance limit, mask and normalised ray, but it asks
// the 2D physics interface and takes no trigger setting.
ScriptingObject* Camera_INTERNAL_CALL_RaycastTry2D_Impl(ScriptingObject* self, Ray& ray, float distance, int32_t /*layerMask*/)
{
    Camera& camera = CameraOf(self);
    IPhysics2D* physics = GetIPhysics2D();
    if (distance < kMinimumRaycastDistance || physics == nullptr)
        return nullptr;
    Ray unit;
    if (!NormalizedRay(ray, unit))
        return nullptr;
    RaycastHit2D hit;
    // A hit without a collider counts as a miss, because the game object is reached through the
    // collider.
    if (!physics->GetRayIntersection(unit, PickingMask(camera), hit, distance) || hit.collider == nullptr)
        return nullptr;
    return WrapperOf(hit.collider->GetGameObjectPtr());
}
} // namespace

// Makes the camera calls available to scripts; a property with only a getter line here has no
// setter bound by this function, as with the clip planes and the aspect.
void RegisterCameraBindings()
{
    RegisterInternalCall<Camera_get_fieldOfView>(&Camera_get_fieldOfView_Impl);
    RegisterInternalCall<Camera_set_fieldOfView>(&Camera_set_fieldOfView_Impl);
    RegisterInternalCall<Camera_get_nearClipPlane>(&Camera_get_nearClipPlane_Impl);
    RegisterInternalCall<Camera_get_farClipPlane>(&Camera_get_farClipPlane_Impl);
    RegisterInternalCall<Camera_get_hdr>(&Camera_get_hdr_Impl);
    RegisterInternalCall<Camera_get_orthographicSize>(&Camera_get_orthographicSize_Impl);
    RegisterInternalCall<Camera_set_orthographicSize>(&Camera_set_orthographicSize_Impl);
    RegisterInternalCall<Camera_get_depth>(&Camera_get_depth_Impl);
    RegisterInternalCall<Camera_set_depth>(&Camera_set_depth_Impl);
    RegisterInternalCall<Camera_get_aspect>(&Camera_get_aspect_Impl);
    RegisterInternalCall<Camera_get_cullingMask>(&Camera_get_cullingMask_Impl);
    RegisterInternalCall<Camera_set_cullingMask>(&Camera_set_cullingMask_Impl);
    RegisterInternalCall<Camera_get_eventMask>(&Camera_get_eventMask_Impl);
    RegisterInternalCall<Camera_INTERNAL_get_backgroundColor>(&Camera_INTERNAL_get_backgroundColor_Impl);
    RegisterInternalCall<Camera_INTERNAL_set_backgroundColor>(&Camera_INTERNAL_set_backgroundColor_Impl);
    RegisterInternalCall<Camera_INTERNAL_get_pixelRect>(&Camera_INTERNAL_get_pixelRect_Impl);
    RegisterInternalCall<Camera_get_targetTexture>(&Camera_get_targetTexture_Impl);
    RegisterInternalCall<Camera_set_targetTexture>(&Camera_set_targetTexture_Impl);
    RegisterInternalCall<Camera_INTERNAL_get_worldToCameraMatrix>(&Camera_INTERNAL_get_worldToCameraMatrix_Impl);
    RegisterInternalCall<Camera_INTERNAL_get_projectionMatrix>(&Camera_INTERNAL_get_projectionMatrix_Impl);
    RegisterInternalCall<Camera_get_clearFlags>(&Camera_get_clearFlags_Impl);
    RegisterInternalCall<Camera_set_clearFlags>(&Camera_set_clearFlags_Impl);
    RegisterInternalCall<Camera_get_depthTextureMode>(&Camera_get_depthTextureMode_Impl);
    RegisterInternalCall<Camera_set_depthTextureMode>(&Camera_set_depthTextureMode_Impl);
    RegisterInternalCall<Camera_INTERNAL_CALL_WorldToScreenPoint>(&Camera_INTERNAL_CALL_WorldToScreenPoint_Impl);
    RegisterInternalCall<Camera_INTERNAL_CALL_WorldToViewportPoint>(&Camera_INTERNAL_CALL_WorldToViewportPoint_Impl);
    RegisterInternalCall<Camera_INTERNAL_CALL_ScreenToViewportPoint>(&Camera_INTERNAL_CALL_ScreenToViewportPoint_Impl);
    RegisterInternalCall<Camera_INTERNAL_CALL_ScreenPointToRay>(&Camera_INTERNAL_CALL_ScreenPointToRay_Impl);
    RegisterInternalCall<Camera_get_main>(&Camera_get_main_Impl);
    RegisterInternalCall<Camera_get_allCamerasCount>(&Camera_get_allCamerasCount_Impl);
    RegisterInternalCall<Camera_GetAllCameras>(&Camera_GetAllCameras_Impl);
    RegisterInternalCall<Camera_CopyFrom>(&Camera_CopyFrom_Impl);
    RegisterInternalCall<Camera_Render>(&Camera_Render_Impl);
    RegisterInternalCall<Camera_RenderWithShader>(&Camera_RenderWithShader_Impl);
    RegisterInternalCall<Camera_INTERNAL_CALL_RaycastTry>(&Camera_INTERNAL_CALL_RaycastTry_Impl);
    RegisterInternalCall<Camera_INTERNAL_CALL_RaycastTry2D>(&Camera_INTERNAL_CALL_RaycastTry2D_Impl);
}
