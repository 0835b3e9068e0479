/*
 * Pairs managed method signatures for vector, quaternion, matrix, noise and random calls with the
 * C++ function types that serve them. RegisterMathBindings in MathBindings.cpp then ties an
 * implementation to each declared name, so a change to a signature has to be made in the string,
 * the function type and the implementation together. The calls keep no state except the random
 * ones, which share a single global generator: the order in which they run decides which numbers
 * each one gets. Three implementations are also exposed as ordinary functions, which reach the
 * same code without going through a script.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The maths and random internal calls of the script value types. Structs cross by reference as the
// engine's own records (the script types share their layouts); results come back through the last
// argument.
VORTAN_DECLARE_INTERNAL_CALL(Vector3_INTERNAL_CALL_Slerp,
                             "TavixEngine.Vector3::INTERNAL_CALL_Slerp(TavixEngine.Vector3&,TavixEngine.Vector3&,System.Single,TavixEngine.Vector3&)",
                             void(Vector3f& a, Vector3f& b, float t, Vector3f& result))

VORTAN_DECLARE_INTERNAL_CALL(Quaternion_INTERNAL_CALL_AngleAxis,
                             "TavixEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,TavixEngine.Vector3&,TavixEngine.Quaternion&)",
                             void(float angle, Vector3f& axis, Quaternionf& result))
VORTAN_DECLARE_INTERNAL_CALL(Quaternion_INTERNAL_CALL_FromToRotation,
                             "TavixEngine.Quaternion::INTERNAL_CALL_FromToRotation(TavixEngine.Vector3&,TavixEngine.Vector3&,TavixEngine.Quaternion&)",
                             void(Vector3f& from, Vector3f& to, Quaternionf& result))
VORTAN_DECLARE_INTERNAL_CALL(Quaternion_INTERNAL_CALL_Inverse,
                             "TavixEngine.Quaternion::INTERNAL_CALL_Inverse(TavixEngine.Quaternion&,TavixEngine.Quaternion&)",
                             void(Quaternionf& rotation, Quaternionf& result))
VORTAN_DECLARE_INTERNAL_CALL(Quaternion_INTERNAL_CALL_Internal_ToEulerRad,
                             "TavixEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(TavixEngine.Quaternion&,TavixEngine.Vector3&)",
                             void(Quaternionf& rotation, Vector3f& result))
VORTAN_DECLARE_INTERNAL_CALL(Quaternion_INTERNAL_CALL_Internal_FromEulerRad,
                             "TavixEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(TavixEngine.Vector3&,TavixEngine.Quaternion&)",
                             void(Vector3f& euler, Quaternionf& result))

VORTAN_DECLARE_INTERNAL_CALL(Matrix4x4_INTERNAL_CALL_Inverse,
                             "TavixEngine.Matrix4x4::INTERNAL_CALL_Inverse(TavixEngine.Matrix4x4&,TavixEngine.Matrix4x4&)",
                             void(Matrix4x4f& matrix, Matrix4x4f& result))
VORTAN_DECLARE_INTERNAL_CALL(Matrix4x4_INTERNAL_CALL_TRS,
                             "TavixEngine.Matrix4x4::INTERNAL_CALL_TRS(TavixEngine.Vector3&,TavixEngine.Quaternion&,TavixEngine.Vector3&,TavixEngine.Matrix4x4&)",
                             void(Vector3f& position, Quaternionf& rotation, Vector3f& scale, Matrix4x4f& result))

VORTAN_DECLARE_INTERNAL_CALL(Mathf_PerlinNoise, "TavixEngine.Mathf::PerlinNoise(System.Single,System.Single)",
                             float(float x, float y))

// The engine's global generator (RandomState); every call but an empty integer range advances it.
VORTAN_DECLARE_INTERNAL_CALL(Random_Range, "TavixEngine.Random::Range(System.Single,System.Single)",
                             float(float min, float max))
VORTAN_DECLARE_INTERNAL_CALL(Random_RandomRangeInt, "TavixEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
                             int32_t(int32_t min, int32_t max))
VORTAN_DECLARE_INTERNAL_CALL(Random_get_value, "TavixEngine.Random::get_value()", float())
VORTAN_DECLARE_INTERNAL_CALL(Random_INTERNAL_get_onUnitSphere,
                             "TavixEngine.Random::INTERNAL_get_onUnitSphere(TavixEngine.Vector3&)", void(Vector3f& result))

// The engine side, callable directly (tests, benchmarks).
void Vector3_INTERNAL_CALL_Slerp_Impl(Vector3f& a, Vector3f& b, float t, Vector3f& result);
// Takes one draw even when min equals max, so it always moves the generator on. The draw weights
// min, not max: with min 2 and max 10, a draw of 0.25 gives 0.25 * 2 + 0.75 * 10 = 8. Reversed
// bounds work with the same formula.
float Random_Range_Impl(float min, float max);
// The max bound is left out: for 2 and 5 the span is 3, so a raw draw of 7 gives 2 + 7 % 3 = 3.
// Reversed bounds count down from min, so 5 and 2 can give 5, 4 or 3. Equal bounds return min
// before the modulo, which would otherwise divide by zero.
int32_t Random_RandomRangeInt_Impl(int32_t min, int32_t max);
