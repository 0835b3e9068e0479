/*
 * Builds random gradient tables and blends the gradients around a point into smooth noise. Both
 * constructors end in Fill, which draws the gradients, shuffles the permutation and then repeats
 * the leading rows. A noise call splits each coordinate into two neighbouring cells and the
 * offsets from them, picks a gradient for each corner through the permutation, multiplies it with
 * the offsets to that corner, and interpolates the results one axis at a time.
 */
#include "Scripts/Support/Noise/PerlinLattice.h"

#include <cmath>
#include <utility>

#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::PerlinLattice, Support::kImage, Support::kNamespace, "PerlinLattice",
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
// 258 copied rows fill rows 256..513, the end of the 514-row tables.
constexpr int32_t kRepeatedRows = Support::PerlinLattice::kEntries + 2;

// Runs from (0 - 256) / 256 = -1 to (511 - 256) / 256 = 0.99609375, so 1 itself is never drawn.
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
        // Identity at first; the shuffle below only swaps entries, so the values stay 0..255, each
        // once.
        p[i] = i;
        g1[i] = DrawValue(generator);
        g2[2 * i] = DrawValue(generator);
        g2[2 * i + 1] = DrawValue(generator);
        // Draws of 352 and 384 give (0.375, 0.5) with length 0.625, normalized to (0.6, 0.8). The
        // one-dimensional gradients keep their drawn size.
        NormalizeVector2(g2[2 * i], g2[2 * i + 1]);
        g3[3 * i] = DrawValue(generator);
        g3[3 * i + 1] = DrawValue(generator);
        g3[3 * i + 2] = DrawValue(generator);
        NormalizeVector3(g3[3 * i], g3[3 * i + 1], g3[3 * i + 2]);
    }
    // Placed after the gradient draws and before the copy: moving it earlier changes the tables a
    // seed gives, and moving it later leaves the repeated rows unshuffled.
    for (int32_t i = kMask; i > 0; --i)
        std::swap(p[i], p[generator->Next(kEntries)]);
    // Ascending order matters: at i = 256 the source is row 256, itself filled at i = 0, so row
    // 512 equals row 0.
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

void Support::PerlinLattice::NormalizeVector2(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    // Two draws of 256 give (0, 0); such a row adds nothing at its corner.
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

namespace
{
using Support::PerlinLattice;

// A gradient row dotted with the offsets.
[[gnu::always_inline]] inline float Row2(float rx, float ry, const float* q)
{
    return PerlinLattice::Dot2(rx, ry, q[0], q[1]);
}
[[gnu::always_inline]] inline float Row3(float rx, float ry, float rz, const float* q)
{
    return PerlinLattice::Dot3(rx, ry, rz, q[0], q[1], q[2]);
}
} // namespace

// Every index below is a masked cell (0..255) or a permutation value (0..255) plus one, so each
// stays below 512.
float Support::PerlinLattice::Noise1D(float x)
{
    const int32_t* p = permutation->Data();
    const float* g1 = gradients1->Data();
    int32_t bx0, bx1;
    float rx0, rx1;
    LatticeSetup(x, bx0, bx1, rx0, rx1);
    // At x = 0.5 the cells are 0 and 1, the offsets 0.5 and -0.5 and the fade 0.5, so the result
    // is a quarter of the first slope minus the second.
    return Interpolate(FadeCurve(rx0), rx0 * g1[p[bx0]], rx1 * g1[p[bx1]]);
}

float Support::PerlinLattice::Noise2D(float x, float y)
{
    const int32_t* p = permutation->Data();
    const float* g2 = gradients2->Data();
    int32_t bx0, bx1, by0, by1;
    float rx0, rx1, ry0, ry1;
    LatticeSetup(x, bx0, bx1, rx0, rx1);
    LatticeSetup(y, by0, by1, ry0, ry1);

    // The permutation value of each x cell is added to a y cell and looked up again, so the
    // gradient depends on both coordinates.
    const int32_t i = p[bx0];
    const int32_t j = p[bx1];
    const float sx = FadeCurve(rx0);
    // Blends along x on the lower y edge, then on the upper one; the fade of ry0 joins the two.
    const float a = Interpolate(sx, Row2(rx0, ry0, g2 + 2 * p[i + by0]), Row2(rx1, ry0, g2 + 2 * p[j + by0]));
    const float b = Interpolate(sx, Row2(rx0, ry1, g2 + 2 * p[i + by1]), Row2(rx1, ry1, g2 + 2 * p[j + by1]));
    return Interpolate(FadeCurve(ry0), a, b);
}

float Support::PerlinLattice::Noise3D(float x, float y, float z)
{
    const int32_t* p = permutation->Data();
    const float* g3 = gradients3->Data();
    int32_t bx0, bx1, by0, by1, bz0, bz1;
    float rx0, rx1, ry0, ry1, rz0, rz1;
    LatticeSetup(x, bx0, bx1, rx0, rx1);
    LatticeSetup(y, by0, by1, ry0, ry1);
    LatticeSetup(z, bz0, bz1, rz0, rz1);

    const int32_t i = p[bx0];
    const int32_t j = p[bx1];
    // One hashed value for each x and y corner; the z cell is only added to it, giving a gradient
    // row of at most 255 + 255 = 510, which the repeated rows cover.
    const int32_t b00 = p[i + by0];
    const int32_t b10 = p[j + by0];
    const int32_t b01 = p[i + by1];
    const int32_t b11 = p[j + by1];
    const float sx = FadeCurve(rx0);
    const float sy = FadeCurve(ry0);

    // The near layer (bz0, rz0), then the far one (bz1, rz1).
    float a = Interpolate(sx, Row3(rx0, ry0, rz0, g3 + 3 * (b00 + bz0)), Row3(rx1, ry0, rz0, g3 + 3 * (b10 + bz0)));
    float b = Interpolate(sx, Row3(rx0, ry1, rz0, g3 + 3 * (b01 + bz0)), Row3(rx1, ry1, rz0, g3 + 3 * (b11 + bz0)));
    // Taken before a and b are reused for the far layer.
    const float c = Interpolate(sy, a, b);
    a = Interpolate(sx, Row3(rx0, ry0, rz1, g3 + 3 * (b00 + bz1)), Row3(rx1, ry0, rz1, g3 + 3 * (b10 + bz1)));
    b = Interpolate(sx, Row3(rx0, ry1, rz1, g3 + 3 * (b01 + bz1)), Row3(rx1, ry1, rz1, g3 + 3 * (b11 + bz1)));
    const float d = Interpolate(sy, a, b);
    return Interpolate(FadeCurve(rz0), c, d);
}
