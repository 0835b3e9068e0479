#include "Scripts/Support/Noise/PerlinLattice.h"

#include <cmath>
#include <utility>

#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Runtime/Foundation/Math/FloatToInt.h"
#include "Scripts/Support/SupportScripts.h"

VORTAN_CLASS_BEGIN(Support::PerlinLattice, Support::kImageName, Support::kNamespace, "PerlinLattice",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(permutation, kVortanFieldAttrPrivate);
    VORTAN_FIELD(gradients3, kVortanFieldAttrPrivate);
    VORTAN_FIELD(gradients2, kVortanFieldAttrPrivate);
    VORTAN_FIELD(gradients1, kVortanFieldAttrPrivate);
    VORTAN_METHOD(FadeCurve, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Interpolate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dot2, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dot3, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Noise1D, kVortanMethodAttrPublic);
    VORTAN_METHOD(Noise2D, kVortanMethodAttrPublic);
    VORTAN_METHOD(Sample2D, kVortanMethodAttrPublic);
    VORTAN_METHOD(Noise3D, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
constexpr int32_t kValueDraws = 512;   // values drawn in 0..511, centred on 256
constexpr float kValueCentre = 256.0f;
constexpr float kValueScale = 1.0f / 256.0f;
constexpr int32_t kRepeatedRows = Support::PerlinLattice::kEntries + 2;

float DrawValue(System::Random* generator)
{
    return (static_cast<float>(generator->Next(kValueDraws)) - kValueCentre) * kValueScale;
}
} // namespace

Support::PerlinLattice::PerlinLattice()
{
    Fill(VortanNew<System::Random>());
}

Support::PerlinLattice::PerlinLattice(System::Random* generator)
{
    Fill(VortanNotNull(generator));
}

void Support::PerlinLattice::Fill(System::Random* generator)
{
    permutation = System::ArrayOf<int32_t>::New(kTableRows);
    gradients3 = System::ArrayOf<float>::New(kTableRows * 3);
    gradients2 = System::ArrayOf<float>::New(kTableRows * 2);
    gradients1 = System::ArrayOf<float>::New(kTableRows);
    int32_t* p = permutation->Data();
    float* g3 = gradients3->Data();
    float* g2 = gradients2->Data();
    float* g1 = gradients1->Data();

    // The draws come in this order per entry: one value, two, three.
    for (int32_t i = 0; i < kEntries; ++i)
    {
        p[i] = i;
        g1[i] = DrawValue(generator);
        g2[2 * i] = DrawValue(generator);
        g2[2 * i + 1] = DrawValue(generator);
        NormalizeVector2(g2[2 * i], g2[2 * i + 1]);
        g3[3 * i] = DrawValue(generator);
        g3[3 * i + 1] = DrawValue(generator);
        g3[3 * i + 2] = DrawValue(generator);
        NormalizeVector3(g3[3 * i], g3[3 * i + 1], g3[3 * i + 2]);
    }
    for (int32_t i = kMask; i > 0; --i)
        std::swap(p[i], p[generator->Next(kEntries)]);
    for (int32_t i = 0; i < kRepeatedRows; ++i)
    {
        p[kEntries + i] = p[i];
        g1[kEntries + i] = g1[i];
        g2[2 * (kEntries + i)] = g2[2 * i];
        g2[2 * (kEntries + i) + 1] = g2[2 * i + 1];
        for (int32_t c = 0; c < 3; ++c)
            g3[3 * (kEntries + i) + c] = g3[3 * i + c];
    }
}

void Support::PerlinLattice::LatticeSetup(float v, int32_t& b0, int32_t& b1, float& r0, float& r1)
{
    const float t = v + kCoordinateOffset;
    const int32_t n = FloatToInt32Truncated(t);
    // Unsigned so the cell after the last int32 wraps instead of overflowing.
    b0 = static_cast<int32_t>(static_cast<uint32_t>(n) & kMask);
    b1 = static_cast<int32_t>((static_cast<uint32_t>(n) + 1u) & kMask);
    r0 = t - static_cast<float>(n);
    r1 = r0 - 1.0f;
}

void Support::PerlinLattice::NormalizeVector2(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
}

void Support::PerlinLattice::NormalizeVector3(float& x, float& y, float& z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
    z /= length;
}

// The noise functions below spell out LatticeSetup, FadeCurve, Interpolate and the dot products:
// they run once per vertex and frame. Every index is a masked cell (0..255) or a permutation
// value (0..255) plus one, so each stays below 512.
float Support::PerlinLattice::Noise1D(float x)
{
    const int32_t* p = permutation->Data();
    const float* g1 = gradients1->Data();

    const float tx = x + kCoordinateOffset;
    const int32_t nx = FloatToInt32Truncated(tx);
    const uint32_t bx0 = static_cast<uint32_t>(nx) & kMask;
    const uint32_t bx1 = (static_cast<uint32_t>(nx) + 1u) & kMask;
    const float rx0 = tx - static_cast<float>(nx);
    const float rx1 = rx0 - 1.0f;

    const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    const float u = rx0 * g1[p[bx0]];
    const float v = rx1 * g1[p[bx1]];
    return u + sx * (v - u);
}

float Support::PerlinLattice::Noise2D(float x, float y)
{
    const int32_t* p = permutation->Data();
    const float* g2 = gradients2->Data();

    const float tx = x + kCoordinateOffset;
    const int32_t nx = FloatToInt32Truncated(tx);
    const uint32_t bx0 = static_cast<uint32_t>(nx) & kMask;
    const uint32_t bx1 = (static_cast<uint32_t>(nx) + 1u) & kMask;
    const float rx0 = tx - static_cast<float>(nx);
    const float rx1 = rx0 - 1.0f;
    const float ty = y + kCoordinateOffset;
    const int32_t ny = FloatToInt32Truncated(ty);
    const uint32_t by0 = static_cast<uint32_t>(ny) & kMask;
    const uint32_t by1 = (static_cast<uint32_t>(ny) + 1u) & kMask;
    const float ry0 = ty - static_cast<float>(ny);
    const float ry1 = ry0 - 1.0f;

    const int32_t i = p[bx0];
    const int32_t j = p[bx1];
    const float* q00 = g2 + 2 * p[i + by0];
    const float* q10 = g2 + 2 * p[j + by0];
    const float* q01 = g2 + 2 * p[i + by1];
    const float* q11 = g2 + 2 * p[j + by1];

    const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    const float sy = ry0 * ry0 * (3.0f - 2.0f * ry0);

    float u = rx0 * q00[0] + ry0 * q00[1];
    float v = rx1 * q10[0] + ry0 * q10[1];
    const float a = u + sx * (v - u);
    u = rx0 * q01[0] + ry1 * q01[1];
    v = rx1 * q11[0] + ry1 * q11[1];
    const float b = u + sx * (v - u);
    return a + sy * (b - a);
}

float Support::PerlinLattice::Noise3D(float x, float y, float z)
{
    const int32_t* p = permutation->Data();
    const float* g3 = gradients3->Data();

    const float tx = x + kCoordinateOffset;
    const int32_t nx = FloatToInt32Truncated(tx);
    const uint32_t bx0 = static_cast<uint32_t>(nx) & kMask;
    const uint32_t bx1 = (static_cast<uint32_t>(nx) + 1u) & kMask;
    const float rx0 = tx - static_cast<float>(nx);
    const float rx1 = rx0 - 1.0f;
    const float ty = y + kCoordinateOffset;
    const int32_t ny = FloatToInt32Truncated(ty);
    const uint32_t by0 = static_cast<uint32_t>(ny) & kMask;
    const uint32_t by1 = (static_cast<uint32_t>(ny) + 1u) & kMask;
    const float ry0 = ty - static_cast<float>(ny);
    const float ry1 = ry0 - 1.0f;
    const float tz = z + kCoordinateOffset;
    const int32_t nz = FloatToInt32Truncated(tz);
    const uint32_t bz0 = static_cast<uint32_t>(nz) & kMask;
    const uint32_t bz1 = (static_cast<uint32_t>(nz) + 1u) & kMask;
    const float rz0 = tz - static_cast<float>(nz);
    const float rz1 = rz0 - 1.0f;

    const int32_t i = p[bx0];
    const int32_t j = p[bx1];
    const int32_t b00 = p[i + by0];
    const int32_t b10 = p[j + by0];
    const int32_t b01 = p[i + by1];
    const int32_t b11 = p[j + by1];

    const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    const float sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
    const float sz = rz0 * rz0 * (3.0f - 2.0f * rz0);

    const float* q = g3 + 3 * (b00 + bz0);
    float u = rx0 * q[0] + ry0 * q[1] + rz0 * q[2];
    q = g3 + 3 * (b10 + bz0);
    float v = rx1 * q[0] + ry0 * q[1] + rz0 * q[2];
    float a = u + sx * (v - u);
    q = g3 + 3 * (b01 + bz0);
    u = rx0 * q[0] + ry1 * q[1] + rz0 * q[2];
    q = g3 + 3 * (b11 + bz0);
    v = rx1 * q[0] + ry1 * q[1] + rz0 * q[2];
    float b = u + sx * (v - u);
    const float c = a + sy * (b - a);

    q = g3 + 3 * (b00 + bz1);
    u = rx0 * q[0] + ry0 * q[1] + rz1 * q[2];
    q = g3 + 3 * (b10 + bz1);
    v = rx1 * q[0] + ry0 * q[1] + rz1 * q[2];
    a = u + sx * (v - u);
    q = g3 + 3 * (b01 + bz1);
    u = rx0 * q[0] + ry1 * q[1] + rz1 * q[2];
    q = g3 + 3 * (b11 + bz1);
    v = rx1 * q[0] + ry1 * q[1] + rz1 * q[2];
    b = u + sx * (v - u);
    const float d = a + sy * (b - a);

    return c + sz * (d - c);
}
