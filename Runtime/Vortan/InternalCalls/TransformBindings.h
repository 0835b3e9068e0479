/*
 * Declares the native entry points behind the managed Transform and RectTransform classes; no
 * bodies are defined here. Each declaration binds a C++ tag, the full text of the managed method's
 * signature and the C++ function type that serves it. The tag is what a registration names, as in
 * RegisterInternalCall<Tag>(&Function), so tag, text and type have to change together. Two local
 * macros cover the shapes that repeat, and both are undefined after their last use so that they do
 * not leak into files that include this one.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Transform" and "TavixEngine.RectTransform": the hierarchy's poses, parents and children.
// Records pass by reference; getters fill their out parameter. Angles are in radians.
#define TAVIX_TRANSFORM_ACCESSOR(Tag, Text, Record)                                                               \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, Text, void(ScriptingObject* self, Record& value))

// This line expands to a call tagged Transform_get_position of type void(ScriptingObject* self,
// Vector3f& value). Getters and setters share that shape, so only the tag and the text tell the
// direction, and a swapped pair would still compile. Record must match the type in the text:
// Vector3& goes with Vector3f, Quaternion& with Quaternionf. The INTERNAL_CALL_ texts further down
// list the receiver as their first parameter, while the accessor texts leave it out; in C++ self
// comes first in both. Long texts are adjacent literals joined without a separator, so the comma
// between parameters must stand inside one of the pieces.
TAVIX_TRANSFORM_ACCESSOR(Transform_get_position, "TavixEngine.Transform::INTERNAL_get_position(TavixEngine.Vector3&)", Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_set_position, "TavixEngine.Transform::INTERNAL_set_position(TavixEngine.Vector3&)", Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_get_localPosition,
                         "TavixEngine.Transform::INTERNAL_get_localPosition(TavixEngine.Vector3&)", Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_set_localPosition,
                         "TavixEngine.Transform::INTERNAL_set_localPosition(TavixEngine.Vector3&)", Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_get_rotation, "TavixEngine.Transform::INTERNAL_get_rotation(TavixEngine.Quaternion&)",
                         Quaternionf)
TAVIX_TRANSFORM_ACCESSOR(Transform_set_rotation, "TavixEngine.Transform::INTERNAL_set_rotation(TavixEngine.Quaternion&)",
                         Quaternionf)
TAVIX_TRANSFORM_ACCESSOR(Transform_get_localRotation,
                         "TavixEngine.Transform::INTERNAL_get_localRotation(TavixEngine.Quaternion&)", Quaternionf)
TAVIX_TRANSFORM_ACCESSOR(Transform_set_localRotation,
                         "TavixEngine.Transform::INTERNAL_set_localRotation(TavixEngine.Quaternion&)", Quaternionf)
TAVIX_TRANSFORM_ACCESSOR(Transform_get_localScale, "TavixEngine.Transform::INTERNAL_get_localScale(TavixEngine.Vector3&)",
                         Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_set_localScale, "TavixEngine.Transform::INTERNAL_set_localScale(TavixEngine.Vector3&)",
                         Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_get_lossyScale, "TavixEngine.Transform::INTERNAL_get_lossyScale(TavixEngine.Vector3&)",
                         Vector3f)
TAVIX_TRANSFORM_ACCESSOR(Transform_get_worldToLocalMatrix,
                         "TavixEngine.Transform::INTERNAL_get_worldToLocalMatrix(TavixEngine.Matrix4x4&)", Matrix4x4f)

VORTAN_DECLARE_INTERNAL_CALL(Transform_get_parentInternal, "TavixEngine.Transform::get_parentInternal()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Transform_set_parentInternal, "TavixEngine.Transform::set_parentInternal(TavixEngine.Transform)",
                             void(ScriptingObject* self, ScriptingObject* parent))
VORTAN_DECLARE_INTERNAL_CALL(Transform_SetParent, "TavixEngine.Transform::SetParent(TavixEngine.Transform,System.Boolean)",
                             void(ScriptingObject* self, ScriptingObject* parent, bool worldPositionStays))
VORTAN_DECLARE_INTERNAL_CALL(Transform_RotateAroundInternal,
                             "TavixEngine.Transform::INTERNAL_CALL_RotateAroundInternal(TavixEngine.Transform,"
                             "TavixEngine.Vector3&,System.Single)",
                             void(ScriptingObject* self, Vector3f& axis, float angle))
VORTAN_DECLARE_INTERNAL_CALL(Transform_RotateAround,
                             "TavixEngine.Transform::INTERNAL_CALL_RotateAround(TavixEngine.Transform,TavixEngine.Vector3&,"
                             "System.Single)",
                             void(ScriptingObject* self, Vector3f& axis, float angle))
VORTAN_DECLARE_INTERNAL_CALL(Transform_LookAt,
                             "TavixEngine.Transform::INTERNAL_CALL_LookAt(TavixEngine.Transform,TavixEngine.Vector3&,"
                             "TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& worldPosition, Vector3f& worldUp))
#define TAVIX_TRANSFORM_CONVERSION(Tag, Text)                                                                     \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, Text, void(ScriptingObject* self, Vector3f& value, Vector3f& result))
TAVIX_TRANSFORM_CONVERSION(Transform_TransformDirection,
                           "TavixEngine.Transform::INTERNAL_CALL_TransformDirection(TavixEngine.Transform,"
                           "TavixEngine.Vector3&,TavixEngine.Vector3&)")
TAVIX_TRANSFORM_CONVERSION(Transform_InverseTransformDirection,
                           "TavixEngine.Transform::INTERNAL_CALL_InverseTransformDirection(TavixEngine.Transform,"
                           "TavixEngine.Vector3&,TavixEngine.Vector3&)")
TAVIX_TRANSFORM_CONVERSION(Transform_TransformPoint,
                           "TavixEngine.Transform::INTERNAL_CALL_TransformPoint(TavixEngine.Transform,"
                           "TavixEngine.Vector3&,TavixEngine.Vector3&)")
TAVIX_TRANSFORM_CONVERSION(Transform_InverseTransformPoint,
                           "TavixEngine.Transform::INTERNAL_CALL_InverseTransformPoint(TavixEngine.Transform,"
                           "TavixEngine.Vector3&,TavixEngine.Vector3&)")
#undef TAVIX_TRANSFORM_CONVERSION
VORTAN_DECLARE_INTERNAL_CALL(Transform_get_childCount, "TavixEngine.Transform::get_childCount()",
                             int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Transform_GetChild, "TavixEngine.Transform::GetChild(System.Int32)",
                             ScriptingObject*(ScriptingObject* self, int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(Transform_SetAsFirstSibling, "TavixEngine.Transform::SetAsFirstSibling()",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Transform_IsChildOf, "TavixEngine.Transform::IsChildOf(TavixEngine.Transform)",
                             bool(ScriptingObject* self, ScriptingObject* parent))

VORTAN_DECLARE_INTERNAL_CALL(RectTransform_get_rect, "TavixEngine.RectTransform::INTERNAL_get_rect(TavixEngine.Rect&)",
                             void(ScriptingObject* self, Rectf& value))
TAVIX_TRANSFORM_ACCESSOR(RectTransform_get_anchorMin,
                         "TavixEngine.RectTransform::INTERNAL_get_anchorMin(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_set_anchorMin,
                         "TavixEngine.RectTransform::INTERNAL_set_anchorMin(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_get_anchorMax,
                         "TavixEngine.RectTransform::INTERNAL_get_anchorMax(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_set_anchorMax,
                         "TavixEngine.RectTransform::INTERNAL_set_anchorMax(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_get_anchoredPosition,
                         "TavixEngine.RectTransform::INTERNAL_get_anchoredPosition(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_set_anchoredPosition,
                         "TavixEngine.RectTransform::INTERNAL_set_anchoredPosition(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_get_sizeDelta,
                         "TavixEngine.RectTransform::INTERNAL_get_sizeDelta(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_set_sizeDelta,
                         "TavixEngine.RectTransform::INTERNAL_set_sizeDelta(TavixEngine.Vector2&)", Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_get_pivot, "TavixEngine.RectTransform::INTERNAL_get_pivot(TavixEngine.Vector2&)",
                         Vector2f)
TAVIX_TRANSFORM_ACCESSOR(RectTransform_set_pivot, "TavixEngine.RectTransform::INTERNAL_set_pivot(TavixEngine.Vector2&)",
                         Vector2f)
#undef TAVIX_TRANSFORM_ACCESSOR
