#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Conversions between Euler angles, rotation matrices and quaternions, and the look, from-to and
// slerp rotations. Angles are in radians. Pure functions: no allocation, no logging.

// Ry·Rx·Rz: the z angle applied first, then x, then y (order ZXY).
Matrix3x3f EulerToMatrix(const Vector3f& angles);

// The rotation matrix of q, which is not normalised here. The 4×4 form has column 3 and row 3 zero
// except element (3, 3) = 1.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);

// The unit quaternion of a rotation matrix (the 4×4 form reads its upper-left 3×3).
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out);

// The rotation whose z axis looks along forward with its y axis towards up. A forward (or
// forward × up) shorter than 1e-5 gives the identity and false; a basis that fails the unit-length
// check gives false with out unchanged.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
// As LookRotationToMatrix, converted to a quaternion; out is unchanged whenever the result is false.
bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& out);

// The rotation by degrees about an axis already divided by its length.
inline Quaternionf UnitAxisAngleToQuaternion(float degrees, const Vector3f& unit)
{
    // Degrees to half the angle in radians, in this order of float steps.
    const float half = degrees / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(half));
}

// The length at most which an axis gives the identity rotation (the float nearest 1e-6).
inline constexpr float kAngleAxisMinimumLength = 9.9999997e-07f;

// The rotation by degrees about axis, which need not be of unit length; an axis at most 1e-6 long
// gives the identity. Inline: scripts turn thousands of pieces a frame with it.
inline Quaternionf AngleAxisToQuaternion(float degrees, const Vector3f& axis)
{
    const float length = Magnitude(axis);
    if (!(length > kAngleAxisMinimumLength))
        return Quaternionf::identity;
    return UnitAxisAngleToQuaternion(degrees, axis / length);
}

// The rotation taking the unit vector from onto the unit vector to (opposite vectors give a
// rotation by 180°).
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// As FromToRotation for vectors of any length; either shorter than 1e-5 gives the identity.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

// Interpolates direction (by rotation) and length separately; a near-zero or near-parallel input
// falls back to straight interpolation.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
