#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/FloatToInt.h"

namespace System
{
class Random;
}

namespace Support
{
// Classic gradient noise over random tables of 256 lattice entries, in one, two and three
// dimensions. Every table holds 514 rows (256 random ones, then rows 0..257 again) so that a
// permutation value plus a masked coordinate never needs a second mask. The gradient tables are
// flat: row i of gradients3 is entries 3i..3i+2, of gradients2 entries 2i..2i+1. Read-only after
// construction, so one lattice may be shared. The noise functions allocate nothing and call
// nothing: the building blocks below are forced inline into them.
class PerlinLattice : public System::Object
{
    VORTAN_CLASS(PerlinLattice, System::Object)

public:
    static constexpr int32_t kEntries = 256;
    static constexpr int32_t kMask = kEntries - 1;
    static constexpr int32_t kTableRows = kEntries + kEntries + 2;
    // Keeps inputs down to -4096 on non-negative cell numbers.
    static constexpr float kCoordinateOffset = 4096.0f;

    // Tables drawn from a generator seeded from the clock's tick count.
    PerlinLattice();
    // The same tables from the given generator: the seam through which tests fix the seed.
    explicit PerlinLattice(System::Random* generator);

    [[gnu::always_inline]] static float FadeCurve(float t) { return t * t * (3.0f - 2.0f * t); }
    [[gnu::always_inline]] static float Interpolate(float t, float a, float b) { return a + t * (b - a); }
    // The cell of a coordinate: the offset value truncated toward zero, saturating (huge, infinite
    // and NaN inputs land on a cell in range; their remainders carry the infinity or NaN). The cell
    // after the last int32 wraps in unsigned arithmetic instead of overflowing.
    [[gnu::always_inline]] static void LatticeSetup(float v, int32_t& b0, int32_t& b1, float& r0, float& r1)
    {
        const float t = v + kCoordinateOffset;
        const int32_t n = FloatToInt32Truncated(t);
        b0 = static_cast<int32_t>(static_cast<uint32_t>(n) & kMask);
        b1 = static_cast<int32_t>((static_cast<uint32_t>(n) + 1u) & kMask);
        r0 = t - static_cast<float>(n);
        r1 = r0 - 1.0f;
    }
    [[gnu::always_inline]] static float Dot2(float rx, float ry, float qx, float qy) { return rx * qx + ry * qy; }
    [[gnu::always_inline]] static float Dot3(float rx, float ry, float rz, float qx, float qy, float qz)
    {
        return rx * qx + ry * qy + rz * qz;
    }
    // Divide by the length; a zero vector stays zero rather than turning into NaN.
    static void NormalizeVector2(float& x, float& y);
    static void NormalizeVector3(float& x, float& y, float& z);

    // 0 at every lattice point; the lattice repeats every 256 units.
    float Noise1D(float x);
    float Noise2D(float x, float y);
    // The fractal sums' name for Noise2D: one function.
    float Sample2D(float x, float y) { return Noise2D(x, y); }
    float Noise3D(float x, float y, float z);

    System::ArrayOf<int32_t>* permutation;
    System::ArrayOf<float>* gradients3;
    System::ArrayOf<float>* gradients2;
    System::ArrayOf<float>* gradients1;

private:
    void Fill(System::Random* generator);
};
} // namespace Support
