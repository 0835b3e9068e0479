/*
 * Bridges the script camera component to the engine's camera. The registration tables make the
 * members visible to the script runtime by name, and nearly every method then forwards to one
 * internal call with this camera as its first argument. Struct values don't come back as return
 * values: the method passes a local in the engine's type, the engine writes into it, and the
 * result is converted to the script type. Control runs the other way only in the three FireOn
 * methods, which pass the engine's camera on to static delegates shared by all cameras.
 */
#include "Scripts/EngineApi/Rendering/Camera.h"

#include <bit>

#include "Runtime/Vortan/InternalCalls/CameraBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Material.h"

using namespace TavixEngine;

namespace
{
// The picking raycast's trigger rule: the physics settings' default.
constexpr int32_t kQueryTriggerUseGlobal = 0;
} // namespace

// Null means nobody listens, and the FireOn methods test for it. The fields are static, so a
// handler set here hears about every camera and must look at its argument to tell them apart.
Camera::RenderEventCallback* Camera::preCullCallback = nullptr;
Camera::RenderEventCallback* Camera::preRenderCallback = nullptr;
Camera::RenderEventCallback* Camera::postRenderCallback = nullptr;

// The table gives the script side the names, while the numbers come from the enum in the header.
// They start at 1 here, so a zero-initialised value matches no named member.
VORTAN_ENUM_BEGIN(TavixEngine::CameraClearFlags, kImage, "TavixEngine", "CameraClearFlags", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Skybox);
    VORTAN_ENUM_VALUE(SolidColor);
    VORTAN_ENUM_VALUE(Depth);
    VORTAN_ENUM_VALUE(Nothing);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TavixEngine::DepthTextureMode, kImage, "TavixEngine", "DepthTextureMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(None);
    VORTAN_ENUM_VALUE(Depth);
    VORTAN_ENUM_VALUE(DepthNormals);
    VORTAN_ENUM_VALUE(MotionVectors);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Camera, kImage, "TavixEngine", "Camera", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(preCullCallback, kVortanFieldAttrPublic);
    // Registered by field name like the other two hooks, so renaming the C++ member also changes
    // what scripts see.
    VORTAN_STATIC_FIELD(preRenderCallback, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(postRenderCallback, kVortanFieldAttrPublic);
    VORTAN_METHOD(get_fieldOfView, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fieldOfView, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_nearClipPlane, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_farClipPlane, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_hdr, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_orthographicSize, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_orthographicSize, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_depth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_depth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_aspect, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_cullingMask, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_cullingMask, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_eventMask, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_backgroundColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_backgroundColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_pixelRect, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_targetTexture, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_targetTexture, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_worldToCameraMatrix, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_projectionMatrix, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_clearFlags, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_clearFlags, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_depthTextureMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_depthTextureMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(WorldToScreenPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(WorldToViewportPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(ScreenToViewportPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(ScreenPointToRay, kVortanMethodAttrPublic);
    VORTAN_METHOD(CopyFrom, kVortanMethodAttrPublic);
    VORTAN_METHOD(Render, kVortanMethodAttrPublic);
    VORTAN_METHOD(RenderWithShader, kVortanMethodAttrPublic);
    // From here on some methods carry the static flag. It has to agree with the C++ declaration,
    // since a static method receives no camera object.
    VORTAN_METHOD(get_main, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_allCamerasCount, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetAllCameras, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(get_allCameras, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(RaycastTry, kVortanMethodAttrPublic);
    VORTAN_METHOD(RaycastTry2D, kVortanMethodAttrPublic);
    // The three engine entry points are private to scripts though public in C++. The engine
    // reaches them by name, so these names must stay in step with its side.
    VORTAN_METHOD(FireOnPreCull, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(FireOnPreRender, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(FireOnPostRender, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(Camera::RenderEventCallback, Camera, "RenderEventCallback", kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

float Camera::get_fieldOfView() { return VortanCallInternal<Camera_get_fieldOfView>(this); }
// The value is passed on as given; no range check or clamping happens on this side. The same holds
// for the other setters.
void Camera::set_fieldOfView(float value) { VortanCallInternal<Camera_set_fieldOfView>(this, value); }
float Camera::get_nearClipPlane() { return VortanCallInternal<Camera_get_nearClipPlane>(this); }
float Camera::get_farClipPlane() { return VortanCallInternal<Camera_get_farClipPlane>(this); }
bool Camera::get_hdr() { return VortanCallInternal<Camera_get_hdr>(this); }
float Camera::get_orthographicSize() { return VortanCallInternal<Camera_get_orthographicSize>(this); }
void Camera::set_orthographicSize(float value) { VortanCallInternal<Camera_set_orthographicSize>(this, value); }
float Camera::get_depth() { return VortanCallInternal<Camera_get_depth>(this); }
void Camera::set_depth(float value) { VortanCallInternal<Camera_set_depth>(this, value); }
float Camera::get_aspect() { return VortanCallInternal<Camera_get_aspect>(this); }
// The mask is a bit set in a signed integer: with all 32 bits set it reads as -1, so test bits
// with & and don't compare by size.
int32_t Camera::get_cullingMask() { return VortanCallInternal<Camera_get_cullingMask>(this); }
void Camera::set_cullingMask(int32_t value) { VortanCallInternal<Camera_set_cullingMask>(this, value); }
int32_t Camera::get_eventMask() { return VortanCallInternal<Camera_get_eventMask>(this); }

Color Camera::get_backgroundColor()
{
    // The engine fills this local through a reference. It needs the engine's own colour type; the
    // cast below then reinterprets the same bytes, and it compiles only while both types have
    // equal size and are trivially copyable.
    ColorRGBAf value(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Camera_INTERNAL_get_backgroundColor>(this, value);
    return std::bit_cast<Color>(value);
}

void Camera::set_backgroundColor(Color value)
{
    // The reverse of the getter: the script colour is turned into the engine's type first, bit for
    // bit, with no scaling or clamping of the channels.
    ColorRGBAf engine = std::bit_cast<ColorRGBAf>(value);
    VortanCallInternal<Camera_INTERNAL_set_backgroundColor>(this, engine);
}

Rect Camera::get_pixelRect()
{
    // Same pattern as the background colour: a zeroed engine rectangle is filled by the call and
    // its bytes are reread as the script type. Adding a field to one of the two types would stop
    // the build here.
    Rectf value(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Camera_INTERNAL_get_pixelRect>(this, value);
    return std::bit_cast<Rect>(value);
}

RenderTexture* Camera::get_targetTexture()
{
    // The internal call yields a more general pointer, so it is narrowed without a run-time check.
    // A null result stays null through the cast.
    return static_cast<RenderTexture*>(VortanCallInternal<Camera_get_targetTexture>(this));
}

void Camera::set_targetTexture(RenderTexture* value)
{
    VortanCallInternal<Camera_set_targetTexture>(this, value);
}

Matrix4x4 Camera::get_worldToCameraMatrix()
{
    // Matrices go through FromEngine instead of a bit cast, so the conversion rule lives in
    // Matrix4x4 and not here. Both matrix getters must use it to stay consistent.
    Matrix4x4f value{};
    VortanCallInternal<Camera_INTERNAL_get_worldToCameraMatrix>(this, value);
    return Matrix4x4::FromEngine(value);
}

Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4f value{};
    VortanCallInternal<Camera_INTERNAL_get_projectionMatrix>(this, value);
    return Matrix4x4::FromEngine(value);
}

CameraClearFlags Camera::get_clearFlags()
{
    // The engine deals in plain integers. The enum has a fixed int32_t base, so a number without a
    // named member survives the cast unchanged; a switch over the result needs a default case.
    return static_cast<CameraClearFlags>(VortanCallInternal<Camera_get_clearFlags>(this));
}

void Camera::set_clearFlags(CameraClearFlags value)
{
    VortanCallInternal<Camera_set_clearFlags>(this, static_cast<int32_t>(value));
}

DepthTextureMode Camera::get_depthTextureMode()
{
    // The named values 1, 2 and 4 are separate bits, so a combination is possible: 5 is Depth
    // together with MotionVectors. Compare by testing bits, because such a value equals none of
    // the named members.
    return static_cast<DepthTextureMode>(VortanCallInternal<Camera_get_depthTextureMode>(this));
}

void Camera::set_depthTextureMode(DepthTextureMode value)
{
    VortanCallInternal<Camera_set_depthTextureMode>(this, static_cast<int32_t>(value));
}

Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    // The three point conversions share this shape: the input is copied into the engine's vector
    // type, the output starts at zero and is written by the call, and FromEngine converts it back.
    // The position is taken by value, so the caller's vector is never changed.
    Vector3f in = position.ToEngine();
    Vector3f out = Vector3f::zero;
    VortanCallInternal<Camera_INTERNAL_CALL_WorldToScreenPoint>(this, in, out);
    return Vector3::FromEngine(out);
}

Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    Vector3f in = position.ToEngine();
    Vector3f out = Vector3f::zero;
    VortanCallInternal<Camera_INTERNAL_CALL_WorldToViewportPoint>(this, in, out);
    return Vector3::FromEngine(out);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3f in = position.ToEngine();
    Vector3f out = Vector3f::zero;
    VortanCallInternal<Camera_INTERNAL_CALL_ScreenToViewportPoint>(this, in, out);
    return Vector3::FromEngine(out);
}

TavixEngine::Ray Camera::ScreenPointToRay(Vector3 position)
{
    // Two types are called Ray: the global one belongs to the engine, the one in TavixEngine to
    // scripts. Because of the using directive the bare name would be ambiguous in the return type,
    // so both are spelled out.
    Vector3f in = position.ToEngine();
    ::Ray out{Vector3f::zero, Vector3f::zero};
    // The engine writes origin and direction into the zeroed ray, which is then reread bit for bit
    // as the script type.
    VortanCallInternal<Camera_INTERNAL_CALL_ScreenPointToRay>(this, in, out);
    return std::bit_cast<TavixEngine::Ray>(out);
}

void Camera::Render()
{
    VortanCallInternal<Camera_Render>(this);
}

void Camera::RenderWithShader(Shader* shader, System::String* replacementTag)
{
    // Shader and tag are handed over untested, so what a null means for either is decided by the
    // engine call.
    VortanCallInternal<Camera_RenderWithShader>(this, shader, replacementTag);
}

void Camera::CopyFrom(Camera* other)
{
    // No null test here: the logging that the header describes for a null camera comes from the
    // engine call.
    VortanCallInternal<Camera_CopyFrom>(this, other);
}

Camera* Camera::get_main()
{
    // The result can be null, as the header says, and the cast keeps it so. Callers have to test
    // it before use.
    return static_cast<Camera*>(VortanCallInternal<Camera_get_main>());
}

int32_t Camera::get_allCamerasCount()
{
    return VortanCallInternal<Camera_get_allCamerasCount>();
}

int32_t Camera::GetAllCameras(System::ArrayOf<Camera*>* cameras)
{
    return VortanCallInternal<Camera_GetAllCameras>(cameras);
}

System::ArrayOf<Camera*>* Camera::get_allCameras()
{
    // The order matters: the count is asked first so that the array is exactly long enough for
    // GetAllCameras, which refuses a shorter one. With three cameras a length of 3 is allocated
    // and then filled. Each call allocates anew, so code that runs every frame is better served by
    // GetAllCameras with an array it keeps.
    System::ArrayOf<Camera*>* cameras = System::ArrayOf<Camera*>::New(get_allCamerasCount());
    GetAllCameras(cameras);
    return cameras;
}

GameObject* Camera::RaycastTry(TavixEngine::Ray ray, float distance, int32_t layerMask)
{
    ::Ray engine = std::bit_cast<::Ray>(ray);
    // The 3D query takes one argument more than the 2D one, the trigger rule, which is fixed here
    // and can't be chosen by the caller.
    return static_cast<GameObject*>(VortanCallInternal<Camera_INTERNAL_CALL_RaycastTry>(this, engine, distance, layerMask, kQueryTriggerUseGlobal));
}

GameObject* Camera::RaycastTry2D(TavixEngine::Ray ray, float distance, int32_t layerMask)
{
    ::Ray engine = std::bit_cast<::Ray>(ray);
    // Same ray conversion as in RaycastTry, but this call has no trigger argument, so that
    // constant plays no part in 2D picking.
    return static_cast<GameObject*>(VortanCallInternal<Camera_INTERNAL_CALL_RaycastTry2D>(this, engine, distance, layerMask));
}

void Camera::FireOnPreCull(Camera* camera)
{
    // The pointer is read once into a local, so the test and the call use the same delegate even
    // if a handler clears or replaces the field while it runs. A change made that way takes effect
    // at the next camera.
    if (RenderEventCallback* callback = preCullCallback)
        callback->Invoke(camera);
}

void Camera::FireOnPreRender(Camera* camera)
{
    // Each hook tests its own field, so a script may set just one of the three.
    if (RenderEventCallback* callback = preRenderCallback)
        callback->Invoke(camera);
}

void Camera::FireOnPostRender(Camera* camera)
{
    // The camera is passed on as received, without a null test.
    if (RenderEventCallback* callback = postRenderCallback)
        callback->Invoke(camera);
}
