#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The managed classes that own a small native record: TavixEngine.AnimationCurve (a curve),
// TavixEngine.Gradient (a gradient) and TavixEngine.RectOffset (four ints). Each keeps the record's
// address in its first field; Init makes the record, Cleanup frees it and empties the field. Every other
// call raises NullReferenceException "GetRef" for a null receiver or an empty field.
VORTAN_DECLARE_INTERNAL_CALL(AnimationCurve_Init, "TavixEngine.AnimationCurve::Init(TavixEngine.Keyframe[])",
                             void(ScriptingObject* self, ScriptingArray* keys))
VORTAN_DECLARE_INTERNAL_CALL(AnimationCurve_Cleanup, "TavixEngine.AnimationCurve::Cleanup()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AnimationCurve_Evaluate, "TavixEngine.AnimationCurve::Evaluate(System.Single)",
                             float(ScriptingObject* self, float time))
VORTAN_DECLARE_INTERNAL_CALL(AnimationCurve_get_length, "TavixEngine.AnimationCurve::get_length()",
                             int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AnimationCurve_INTERNAL_CALL_GetKey_Internal,
                             "TavixEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal(TavixEngine.AnimationCurve,"
                             "System.Int32,TavixEngine.Keyframe&)",
                             void(ScriptingObject* self, int32_t index, Keyframe& key))
VORTAN_DECLARE_INTERNAL_CALL(AnimationCurve_GetKeys, "TavixEngine.AnimationCurve::GetKeys()",
                             ScriptingArray*(ScriptingObject* self))

VORTAN_DECLARE_INTERNAL_CALL(Gradient_Init, "TavixEngine.Gradient::Init()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Gradient_Cleanup, "TavixEngine.Gradient::Cleanup()", void(ScriptingObject* self))

VORTAN_DECLARE_INTERNAL_CALL(RectOffset_Init, "TavixEngine.RectOffset::Init()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_Cleanup, "TavixEngine.RectOffset::Cleanup()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_get_left, "TavixEngine.RectOffset::get_left()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_set_left, "TavixEngine.RectOffset::set_left(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_get_right, "TavixEngine.RectOffset::get_right()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_set_right, "TavixEngine.RectOffset::set_right(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_get_top, "TavixEngine.RectOffset::get_top()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_set_top, "TavixEngine.RectOffset::set_top(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_get_bottom, "TavixEngine.RectOffset::get_bottom()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_set_bottom, "TavixEngine.RectOffset::set_bottom(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_get_horizontal, "TavixEngine.RectOffset::get_horizontal()",
                             int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RectOffset_get_vertical, "TavixEngine.RectOffset::get_vertical()",
                             int32_t(ScriptingObject* self))
