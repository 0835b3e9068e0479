/*
 * Fills in and edits projection matrices. SetPerspective computes a cotangent, lets
 * SetPerspectiveFromCotangent write the matrix and then corrects the horizontal term for the
 * aspect ratio. AdjustDepthRange relies on the element layout the other builders write: it tells
 * the two kinds apart by row 3 and recovers the frustum edges by undoing the arithmetic of
 * SetFrustum, so those formulas must change together.
 */
#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// Clip space: x, y, z in −1..1 after the divide by w; the camera looks down −z.

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Half the field of view, from degrees to radians: 90 gives about 0.785, whose cotangent is 1.
    float halfAngle = fovY * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveFromCotangent(cotangent, zNear, zFar);
    // Has to come after the call, which writes the plain cotangent here. An aspect of 2 halves the
    // term, so twice the width fits.
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveFromCotangent(float cotangent, float zNear, float zFar)
{
    float deltaZ = zNear - zFar;
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    // With planes 1 and 3, deltaZ is −2 and the depth terms are −2 and −3. At z = −1 that gives −1
    // over w = 1, and at z = −3 it gives 3 over w = 3, so depth runs from −1 to 1.
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Leaves row 3 as (0, 0, 0, 1), the pattern AdjustDepthRange looks for.
    SetIdentity();
    float deltaX = right - left;
    float deltaY = top - bottom;
    float deltaZ = zFar - zNear;
    Get(0, 0) = 2.0f / deltaX;
    Get(0, 3) = -(left + right) / deltaX;
    Get(1, 1) = 2.0f / deltaY;
    Get(1, 3) = -(bottom + top) / deltaY;
    Get(2, 2) = -2.0f / deltaZ;
    Get(2, 3) = -(zNear + zFar) / deltaZ;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    float deltaX = right - left;
    float deltaY = top - bottom;
    float deltaZ = zFar - zNear;
    SetZero();
    Get(0, 0) = 2.0f * zNear / deltaX;
    Get(0, 2) = (left + right) / deltaX;
    Get(1, 1) = 2.0f * zNear / deltaY;
    Get(1, 2) = (top + bottom) / deltaY;
    Get(2, 2) = -(zNear + zFar) / deltaZ;
    Get(2, 3) = -(2.0f * zFar * zNear) / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

// An orthographic matrix (row 3 exactly (0, 0, 0, 1)) only gets new depth terms. A perspective one is
// rebuilt from its frustum edges at currentNear, scaled out to the new near plane.
Matrix4x4f& Matrix4x4f::AdjustDepthRange(float currentNear, float zNear, float zFar)
{
    if (Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f)
    {
        float deltaZ = zFar - zNear;
        Get(2, 2) = -2.0f / deltaZ;
        Get(2, 3) = -(zNear + zFar) / deltaZ;
        return *this;
    }

    // Undoes SetFrustum: element (0, 0) is 2·near / width, and the centre term works out as right
    // / width. For left −1, right 3 and near 1, both elements are 0.5, so width is 4, the centre
    // 0.75, right 3 and left −1.
    float width = 2.0f * currentNear / Get(0, 0);
    float horizontalCenter = (Get(0, 2) + 1.0f) * 0.5f;
    float right = width * horizontalCenter;
    float left = float(double(width) * (double(horizontalCenter) - 1.0));
    float height = 2.0f * currentNear / Get(1, 1);
    float verticalCenter = (Get(1, 2) + 1.0f) * 0.5f;
    float top = height * verticalCenter;
    float bottom = float(double(height) * (double(verticalCenter) - 1.0));

    // Edges grow in proportion to the near distance, so the viewing angles stay the same while the
    // depth range changes.
    float scale = zNear / currentNear;
    return SetFrustum(left * scale, right * scale, top * scale, bottom * scale, zNear, zFar);
}
