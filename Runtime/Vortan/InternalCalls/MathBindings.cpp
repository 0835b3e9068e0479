#include "Runtime/Vortan/InternalCalls/MathBindings.h"

#include <cmath>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Vortan/InternalCallRegistry.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

void Quaternion_INTERNAL_CALL_AngleAxis_Impl(float angle, Vector3f& axis, Quaternionf& result)
{
    result = AngleAxisToQuaternion(angle, axis);
}

void Quaternion_INTERNAL_CALL_FromToRotation_Impl(Vector3f& from, Vector3f& to, Quaternionf& result)
{
    result = FromToQuaternion(from, to);
}

// The conjugate: the inverse of a unit quaternion only, by contract of the script call.
void Quaternion_INTERNAL_CALL_Inverse_Impl(Quaternionf& rotation, Quaternionf& result)
{
    result = Conjugate(rotation);
}

// Normalised first: only a length below 1e-5 gives the identity (NormalizeSafe would also turn NaN
// into the identity; here NaN stays NaN).
void Quaternion_INTERNAL_CALL_Internal_ToEulerRad_Impl(Quaternionf& rotation, Vector3f& result)
{
    const float length = Magnitude(rotation);
    const Quaternionf unit = length < 1e-5f ? Quaternionf::identity : rotation / length;
    result = QuaternionToEuler(unit, kOrderZXY);
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad_Impl(Vector3f& euler, Quaternionf& result)
{
    result = EulerToQuaternion(euler, kOrderZXY);
}

void Matrix4x4_INTERNAL_CALL_Inverse_Impl(Matrix4x4f& matrix, Matrix4x4f& result)
{
    const Matrix4x4f copy = matrix;
    InvertMatrixGaussJordan(copy, result); // a singular matrix gives sixteen zeros
}

void Matrix4x4_INTERNAL_CALL_TRS_Impl(Vector3f& position, Quaternionf& rotation, Vector3f& scale, Matrix4x4f& result)
{
    result.SetTRS(position, rotation, scale);
}

float Mathf_PerlinNoise_Impl(float x, float y)
{
    return PerlinNoiseForScript(x, y);
}

float Random_get_value_Impl()
{
    return GetGlobalRandomState().GetFloat();
}

void Random_INTERNAL_get_onUnitSphere_Impl(Vector3f& result)
{
    RandomState& random = GetGlobalRandomState();
    const float z = 1.0f - 2.0f * random.GetFloat();
    const float angle = (1.0f - random.GetFloat()) * kTwoPi;
    const float r = std::sqrt(1.0f - z * z);
    result = Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}
} // namespace

void Vector3_INTERNAL_CALL_Slerp_Impl(Vector3f& a, Vector3f& b, float t, Vector3f& result)
{
    result = Slerp(a, b, Clamp01(t));
}

// u * min + (1 - u) * max: max can come, min is only approached unless u is 1.
float Random_Range_Impl(float min, float max)
{
    const float u = GetGlobalRandomState().GetFloat();
    return u * min + (1.0f - u) * max;
}

// The span is taken in unsigned arithmetic, so ranges wider than int32 (-2^31 to 2^31 - 1) neither
// overflow nor turn negative; the result wraps back into int32 exactly.
int32_t Random_RandomRangeInt_Impl(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    const uint32_t umin = static_cast<uint32_t>(min);
    const uint32_t umax = static_cast<uint32_t>(max);
    const uint32_t r = GetGlobalRandomState().Get();
    if (min < max)
        return static_cast<int32_t>(umin + r % (umax - umin));
    return static_cast<int32_t>(umin - r % (umin - umax));
}

void RegisterMathBindings()
{
    RegisterInternalCall<Vector3_INTERNAL_CALL_Slerp>(&Vector3_INTERNAL_CALL_Slerp_Impl);
    RegisterInternalCall<Quaternion_INTERNAL_CALL_AngleAxis>(&Quaternion_INTERNAL_CALL_AngleAxis_Impl);
    RegisterInternalCall<Quaternion_INTERNAL_CALL_FromToRotation>(&Quaternion_INTERNAL_CALL_FromToRotation_Impl);
    RegisterInternalCall<Quaternion_INTERNAL_CALL_Inverse>(&Quaternion_INTERNAL_CALL_Inverse_Impl);
    RegisterInternalCall<Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(&Quaternion_INTERNAL_CALL_Internal_ToEulerRad_Impl);
    RegisterInternalCall<Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(&Quaternion_INTERNAL_CALL_Internal_FromEulerRad_Impl);
    RegisterInternalCall<Matrix4x4_INTERNAL_CALL_Inverse>(&Matrix4x4_INTERNAL_CALL_Inverse_Impl);
    RegisterInternalCall<Matrix4x4_INTERNAL_CALL_TRS>(&Matrix4x4_INTERNAL_CALL_TRS_Impl);
    RegisterInternalCall<Mathf_PerlinNoise>(&Mathf_PerlinNoise_Impl);
    RegisterInternalCall<Random_Range>(&Random_Range_Impl);
    RegisterInternalCall<Random_RandomRangeInt>(&Random_RandomRangeInt_Impl);
    RegisterInternalCall<Random_get_value>(&Random_get_value_Impl);
    RegisterInternalCall<Random_INTERNAL_get_onUnitSphere>(&Random_INTERNAL_get_onUnitSphere_Impl);
}
