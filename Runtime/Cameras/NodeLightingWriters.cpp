/*
 * Packs L2 spherical harmonics into seven shader vectors and tells whether two light blocks need
 * different light setup. The device writer and the sheet writer share one packing step and one
 * cached table index, so both put the same values in the same slots. If the first name is not in
 * the built-in table, both return without writing anything.
 */
#include "Runtime/Cameras/NodeLightingWriters.h"

#include <cmath>

#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr float kLightSetTolerance = 1e-6f;

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= kLightSetTolerance;
}
} // namespace

void PackSHVectors(const SphericalHarmonicsL2& sh, Vector4f out[kPackedSHVectorCount])
{
    for (int c = 0; c < 3; ++c)
    {
        auto L = [&sh, c](int i) { return sh.GetCoefficient(c, i); };
        // Coefficient 6 belongs to the basis 3z² - 1, which is split here: the -1 part joins the
        // constant term and the z² part goes, times three, into the quadratic vector. With L(0) =
        // 1 and L(6) = 0.2 that stores 0.8 and 0.6, which add up to 1.4 at z = 1.
        out[c] = Vector4f(L(3), L(1), L(2), L(0) - L(6));
        out[3 + c] = Vector4f(L(4), L(5), 3.0f * L(6), L(7));
    }
    out[6] = Vector4f(sh.GetCoefficient(0, 8), sh.GetCoefficient(1, 8), sh.GetCoefficient(2, 8), 1.0f);
}

namespace
{
// The seven names are consecutive in the built-in vector table.
int FirstSHVector()
{
    static const int first = [] {
        // -1 marks a missing name; the lookup runs once and its result is kept, found or not.
        int index = -1;
        FindBuiltinVector("tavix_SHAr", &index);
        return index;
    }();
    return first;
}
} // namespace

void ApplySHToDevice(GfxDevice& device, const SphericalHarmonicsL2& sh)
{
    const int first = FirstSHVector();
    if (first < 0)
        return;
    Vector4f vectors[kPackedSHVectorCount];
    PackSHVectors(sh, vectors);
    for (int i = 0; i < kPackedSHVectorCount; ++i)
        device.SetBuiltinVector(first + i, vectors[i]);
}

void ApplySHToSheet(DynamicPropertySheet& sheet, const SphericalHarmonicsL2& sh)
{
    const int first = FirstSHVector();
    if (first < 0)
        return;
    Vector4f vectors[kPackedSHVectorCount];
    PackSHVectors(sh, vectors);
    for (int i = 0; i < kPackedSHVectorCount; ++i)
        sheet.SetBuiltinVector(first + i, vectors[i]);
}

bool ForwardLightSetDiffers(const ForwardLightsBlock* previous, const ForwardLightsBlock* next)
{
    if (previous == nullptr || next == nullptr)
        return true;
    if (previous->mainLight != next->mainLight || previous->additionalLightCount != next->additionalLightCount ||
        previous->vertexLightCount != next->vertexLightCount)
        return true;
    const int count = previous->additionalLightCount + previous->vertexLightCount;
    const ActiveLight* const* a = previous->GetLights();
    const ActiveLight* const* b = next->GetLights();
    for (int i = 0; i < count; ++i)
    {
        // Compares addresses, so the same lights in another order count as a difference.
        if (a[i] != b[i])
            return true;
    }
    return !NearlyEqual(previous->lastAdditionalLightFade, next->lastAdditionalLightFade) ||
           !NearlyEqual(previous->lastVertexLightFade, next->lastVertexLightFade) ||
           !NearlyEqual(previous->mainLightOcclusion, next->mainLightOcclusion);
}
