/*
 * Gives scripts a 4x4 matrix whose inverse and composition are computed by the engine, while
 * comparison and text are done here. Inverse and TRS convert their inputs to engine types, let the
 * internal call fill a local result and convert that back, so no argument of the caller is
 * changed.
 */
#include "Scripts/EngineApi/Matrix4x4.h"

#include "Runtime/Vortan/InternalCalls/MathBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::Matrix4x4;

// The fields are listed column by column, m00, m10, m20, m30 and then m01, whereas ToString prints
// row by row.
VORTAN_CLASS_BEGIN(TavixEngine::Matrix4x4, TavixEngine::kImage, "TavixEngine", "Matrix4x4",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m00, kVortanFieldAttrPublic);
    VORTAN_FIELD(m10, kVortanFieldAttrPublic);
    VORTAN_FIELD(m20, kVortanFieldAttrPublic);
    VORTAN_FIELD(m30, kVortanFieldAttrPublic);
    VORTAN_FIELD(m01, kVortanFieldAttrPublic);
    VORTAN_FIELD(m11, kVortanFieldAttrPublic);
    VORTAN_FIELD(m21, kVortanFieldAttrPublic);
    VORTAN_FIELD(m31, kVortanFieldAttrPublic);
    VORTAN_FIELD(m02, kVortanFieldAttrPublic);
    VORTAN_FIELD(m12, kVortanFieldAttrPublic);
    VORTAN_FIELD(m22, kVortanFieldAttrPublic);
    VORTAN_FIELD(m32, kVortanFieldAttrPublic);
    VORTAN_FIELD(m03, kVortanFieldAttrPublic);
    VORTAN_FIELD(m13, kVortanFieldAttrPublic);
    VORTAN_FIELD(m23, kVortanFieldAttrPublic);
    VORTAN_FIELD(m33, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // Registered under an explicit name, because scripts know the method as Equals while the C++
    // member is called EqualsObject.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(Inverse, kVortanMethodAttrPublic);
    VORTAN_METHOD(TRS, kVortanMethodAttrPublic);
    VORTAN_METHOD(MultiplyPoint3x4, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    Matrix4x4f copy = m.ToEngine();
    Matrix4x4f result;
    VortanCallInternal<Matrix4x4_INTERNAL_CALL_Inverse>(copy, result);
    return FromEngine(result);
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Vector3f t = position.ToEngine();
    Quaternionf r = rotation.ToEngine();
    Vector3f s = scale.ToEngine();
    Matrix4x4f result;
    VortanCallInternal<Matrix4x4_INTERNAL_CALL_TRS>(t, r, s, result);
    return FromEngine(result);
}

bool Matrix4x4::EqualsObject(System::Object* other) const
{
    Matrix4x4 m;
    // Anything that does not unbox to a Matrix4x4 is unequal, and m is read only after this
    // succeeds.
    if (!UnboxExact(other, m))
        return false;
    for (int32_t c = 0; c < 4; ++c)
    {
        // Each column is boxed because the column's EqualsObject takes an object, so a comparison
        // makes up to four boxes and stops at the first column that differs.
        if (!GetColumn(c).EqualsObject(VortanBoxValue(m.GetColumn(c))))
            return false;
    }
    return true;
}

// Each number has four decimals, with tabs between columns and a newline after each row, the last
// included. Element m03 fills slot 3 and ends the first line; m10 fills slot 4 and starts the
// second.
System::String* Matrix4x4::ToString() const
{
    // Row order: row 0 columns 0-3, then row 1 ...
    return FormatFloatsText("{0:F4}\t{1:F4}\t{2:F4}\t{3:F4}\n{4:F4}\t{5:F4}\t{6:F4}\t{7:F4}\n"
                            "{8:F4}\t{9:F4}\t{10:F4}\t{11:F4}\n{12:F4}\t{13:F4}\t{14:F4}\t{15:F4}\n",
                            {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33});
}
