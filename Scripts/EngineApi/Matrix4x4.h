#pragma once

#include <cstddef>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A 4x4 matrix stored column by column (mRC: row R, column C), as the engine's Matrix4x4f. Its
// stored form is row by row.
struct Matrix4x4
{
    VORTAN_STRUCT(Matrix4x4)

    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;
};
static_assert(sizeof(Matrix4x4) == 64, "Matrix4x4 is stored as 64 bytes");
static_assert(offsetof(Matrix4x4, m10) == 4 && offsetof(Matrix4x4, m01) == 16, "Matrix4x4 is column-major");
} // namespace TavixEngine
