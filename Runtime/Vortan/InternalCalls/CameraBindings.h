#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Cameras from scripts ("TavixEngine.Camera"). Most calls forward to the camera component; the main
// camera, the camera list and the two picking raycasts are computed here. Enumerations travel as their
// 32-bit values. A null receiver, or one whose camera is gone, raises NullReferenceException.
#define TAVIX_CAMERA_FLOAT_PROPERTY(Name)                                                                                   \
    VORTAN_DECLARE_INTERNAL_CALL(Camera_get_##Name, "TavixEngine.Camera::get_" #Name "()", float(ScriptingObject * self))
TAVIX_CAMERA_FLOAT_PROPERTY(fieldOfView)
TAVIX_CAMERA_FLOAT_PROPERTY(nearClipPlane)
TAVIX_CAMERA_FLOAT_PROPERTY(farClipPlane)
TAVIX_CAMERA_FLOAT_PROPERTY(orthographicSize)
TAVIX_CAMERA_FLOAT_PROPERTY(depth)
TAVIX_CAMERA_FLOAT_PROPERTY(aspect)
#undef TAVIX_CAMERA_FLOAT_PROPERTY
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_fieldOfView, "TavixEngine.Camera::set_fieldOfView(System.Single)",
                             void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_orthographicSize, "TavixEngine.Camera::set_orthographicSize(System.Single)",
                             void(ScriptingObject* self, float value))
// Re-registers an active camera so the camera order follows the new depth.
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_depth, "TavixEngine.Camera::set_depth(System.Single)", void(ScriptingObject* self, float value))
// Whether the camera renders in high dynamic range on this device.
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_hdr, "TavixEngine.Camera::get_hdr()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_cullingMask, "TavixEngine.Camera::get_cullingMask()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_cullingMask, "TavixEngine.Camera::set_cullingMask(System.Int32)",
                             void(ScriptingObject* self, int32_t mask))
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_eventMask, "TavixEngine.Camera::get_eventMask()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_get_backgroundColor, "TavixEngine.Camera::INTERNAL_get_backgroundColor(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_set_backgroundColor, "TavixEngine.Camera::INTERNAL_set_backgroundColor(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_get_pixelRect, "TavixEngine.Camera::INTERNAL_get_pixelRect(TavixEngine.Rect&)",
                             void(ScriptingObject* self, Rectf& value))
// Null for the screen.
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_targetTexture, "TavixEngine.Camera::get_targetTexture()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_targetTexture, "TavixEngine.Camera::set_targetTexture(TavixEngine.RenderTexture)",
                             void(ScriptingObject* self, ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_get_worldToCameraMatrix,
                             "TavixEngine.Camera::INTERNAL_get_worldToCameraMatrix(TavixEngine.Matrix4x4&)",
                             void(ScriptingObject* self, Matrix4x4f& value))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_get_projectionMatrix, "TavixEngine.Camera::INTERNAL_get_projectionMatrix(TavixEngine.Matrix4x4&)",
                             void(ScriptingObject* self, Matrix4x4f& value))
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_clearFlags, "TavixEngine.Camera::get_clearFlags()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_clearFlags, "TavixEngine.Camera::set_clearFlags(TavixEngine.CameraClearFlags)",
                             void(ScriptingObject* self, int32_t flags))
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_depthTextureMode, "TavixEngine.Camera::get_depthTextureMode()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Camera_set_depthTextureMode, "TavixEngine.Camera::set_depthTextureMode(TavixEngine.DepthTextureMode)",
                             void(ScriptingObject* self, int32_t mode))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_CALL_WorldToScreenPoint,
                             "TavixEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(TavixEngine.Camera,TavixEngine.Vector3&,TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& position, Vector3f& result))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_CALL_WorldToViewportPoint,
                             "TavixEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(TavixEngine.Camera,TavixEngine.Vector3&,TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& position, Vector3f& result))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_CALL_ScreenToViewportPoint,
                             "TavixEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(TavixEngine.Camera,TavixEngine.Vector3&,TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& position, Vector3f& result))
// Uses x and y of the position only.
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_CALL_ScreenPointToRay,
                             "TavixEngine.Camera::INTERNAL_CALL_ScreenPointToRay(TavixEngine.Camera,TavixEngine.Vector3&,TavixEngine.Ray&)",
                             void(ScriptingObject* self, Vector3f& position, Ray& result))
// The first enabled camera of an active game object tagged as main camera, or null.
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_main, "TavixEngine.Camera::get_main()", ScriptingObject*())
// On-screen and off-screen cameras together.
VORTAN_DECLARE_INTERNAL_CALL(Camera_get_allCamerasCount, "TavixEngine.Camera::get_allCamerasCount()", int32_t())
// The on-screen cameras from index 0, then the off-screen ones; the rest of the array nulled. A null
// array raises NullReferenceException "(null)", a short one ArgumentException.
VORTAN_DECLARE_INTERNAL_CALL(Camera_GetAllCameras, "TavixEngine.Camera::GetAllCameras(TavixEngine.Camera[])", int32_t(ScriptingArray* cameras))
// Renders the camera once, now, through its own cull and saved device state.
VORTAN_DECLARE_INTERNAL_CALL(Camera_Render, "TavixEngine.Camera::Render()", void(ScriptingObject* self))
// The same with a replacement shader (null when unbound) and replacement tag.
VORTAN_DECLARE_INTERNAL_CALL(Camera_RenderWithShader, "TavixEngine.Camera::RenderWithShader(TavixEngine.Shader,System.String)",
                             void(ScriptingObject* self, ScriptingObject* shader, ScriptingString* replacementTag))
// A null or unbound source logs "Camera to copy from must not be null" and copies nothing.
VORTAN_DECLARE_INTERNAL_CALL(Camera_CopyFrom, "TavixEngine.Camera::CopyFrom(TavixEngine.Camera)", void(ScriptingObject* self, ScriptingObject* other))
// The game object hit first, or null: without a raycast service, for a distance below 2^-23, for a
// degenerate direction. The mask is the camera's culling mask AND its event mask without the
// ignore-raycast layer; the layer-mask argument has no effect.
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_CALL_RaycastTry,
                             "TavixEngine.Camera::INTERNAL_CALL_RaycastTry(TavixEngine.Camera,TavixEngine.Ray&,System.Single,System.Int32,"
                             "TavixEngine.QueryTriggerInteraction)",
                             ScriptingObject*(ScriptingObject* self, Ray& ray, float distance, int32_t layerMask, int32_t queryTriggerInteraction))
VORTAN_DECLARE_INTERNAL_CALL(Camera_INTERNAL_CALL_RaycastTry2D,
                             "TavixEngine.Camera::INTERNAL_CALL_RaycastTry2D(TavixEngine.Camera,TavixEngine.Ray&,System.Single,System.Int32)",
                             ScriptingObject*(ScriptingObject* self, Ray& ray, float distance, int32_t layerMask))
