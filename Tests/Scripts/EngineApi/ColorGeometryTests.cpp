/*
 * Pins down the arithmetic, comparison, hashing and text forms of the engine's value types, using
 * values small enough to check by hand. Two kinds of equality run through the tests: the ==
 * operator, which forgives tiny differences in colours and bounds, and ObjectEquals, which is
 * stricter there but treats a NaN as equal to itself. Expected hashes are rebuilt from the hashes
 * of the parts, so they fix the order and the shifts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace TavixEngine;
using namespace EngineApiTests;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectColor32(Color32 c, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}
} // namespace

TEST(Color, ToColor32TruncatesAfterClamping)
{
    // Clamping comes first: 1.2 becomes 1 and -0.3 becomes 0. Then 0.5 * 255 = 127.5 loses its
    // fraction and gives 127, where rounding would give 128.
    ExpectColor32(Color(1.2f, -0.3f, 0.5f, 1), 255, 0, 127, 255);
    // 0.999 * 255 = 254.7 gives 254, NaN gives 0, 0.0039 * 255 = 0.99 gives 0, and 0.004 * 255 =
    // 1.02 gives 1.
    ExpectColor32(Color(0.999f, kNaN, 0.0039f, 0.004f), 254, 0, 0, 1);
    const Color back = Color32(255, 0, 127, 255);
    // The way back divides by 255, so a colour of 0.5 does not survive the round trip.
    EXPECT_EQ(back.b, 127.0f / 255.0f);
    EXPECT_NEAR(back.b, 0.49803922f, 1e-8f);

    ExpectColor32(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 1), 255, 255, 255, 255);
    ExpectColor32(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f), 127, 127, 127, 127);
    // The first channel falls while the second rises, so the difference between the ends must be
    // handled as a signed number.
    ExpectColor32(Color32::Lerp(Color32(200, 10, 0, 0), Color32(100, 20, 0, 0), 0.5f), 150, 15, 0, 0);
    // A factor of 2 is clamped to 1 and stops at the second colour.
    ExpectColor32(Color32::Lerp(Color32(10, 10, 10, 10), Color32(20, 20, 20, 20), 2), 20, 20, 20, 20);
}

TEST(Color, EqualityLerpAndScaling)
{
    const Color withNaN(kNaN, 0, 0, 1);
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN); // unlike the vectors
    EXPECT_TRUE(ObjectEquals(withNaN, withNaN));
    // A difference of 0.000009 still counts as equal for the operator.
    EXPECT_TRUE(Color(0, 0, 0, 1) == Color(0.000009f, 0, 0, 1));

    EXPECT_TRUE(Color::Lerp(Color::Black(), Color::White(), 2) == Color::White());
    const Color half = Color::White() * 0.5f;
    EXPECT_EQ(half.a, 0.5f); // alpha scales too
    EXPECT_EQ(Color(1, 2, 3).a, 1.0f);
    ExpectColor32(Color::Yellow(), 255, 235, 4, 255);
    EXPECT_EQ(Color(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 3, 4).GetHashCode());
    EXPECT_EQ(TextOf(Color(1, 0.5f, 0.25f, 1)), "Color(1.000, 0.500, 0.250, 1.000)");
    EXPECT_EQ(TextOf(Color32(1, 2, 255, 0)), "Color32(1, 2, 255, 0)");
}

TEST(LayerMask, ConvertsToAndFromInt)
{
    const int32_t all = LayerMask::FromInt(-1);
    EXPECT_EQ(all, -1);
    // The integer is the mask itself, not a layer index: 256 comes back as 256.
    EXPECT_EQ(LayerMask::FromInt(256).GetValue(), 256);
}

TEST(Rect, MinimumEdgesAreInsideMaximumEdgesOutside)
{
    const Rect r(0, 0, 10, 10);
    // Points on the left and top limits of 0 belong to the rectangle, those at 10 do not. A NaN
    // coordinate fails its comparisons and is outside.
    const struct
    {
        Vector2 point;
        bool inside;
    } points[] = {{{0, 0}, true}, {{9.999f, 5}, true}, {{10, 5}, false}, {{5, 10}, false}, {{kNaN, 5}, false}};
    for (const auto& p : points)
        EXPECT_EQ(r.Contains(p.point), p.inside) << p.point.x << "," << p.point.y;
    EXPECT_TRUE(r.Contains(Vector3(5, 5, 1000)));
    EXPECT_FALSE(Rect(0, 0, -10, 10).Contains(Vector2(-5, 5))); // negative width contains nothing

    // Rectangles that only share the edge at x = 10 do not overlap.
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(r.Overlaps(Rect(9.999f, 0, 5, 5)));

    // Negative sizes run backwards from the corner: x covers 10 - 4 = 6 to 10 and y covers 10 - 6
    // = 4 to 10. OrderMinMax turns that into a corner of (6, 4) with size 4 by 6.
    const Rect inverted(10, 10, -4, -6);
    EXPECT_TRUE(Rect::OrderMinMax(inverted) == Rect(6, 4, 4, 6));
    // The small rectangle lies within that span, yet it is found only when inverse rectangles are
    // allowed.
    EXPECT_FALSE(inverted.Overlaps(Rect(7, 5, 1, 1)));
    EXPECT_TRUE(inverted.OverlapsInverse(Rect(7, 5, 1, 1), true));
    EXPECT_FALSE(inverted.OverlapsInverse(Rect(7, 5, 1, 1), false));
}

TEST(Rect, EdgeSettersEqualityAndHash)
{
    Rect r(0, 0, 10, 10);
    // Moving a minimum edge keeps the opposite edge in place: with the right edge at 10, a left
    // edge of 2 leaves a width of 8.
    r.SetXMin(2);
    EXPECT_TRUE(r == Rect(2, 0, 8, 10));
    r.SetXMax(4);
    EXPECT_EQ(r.GetWidth(), 2.0f);
    r.SetYMin(4);
    EXPECT_TRUE(r == Rect(2, 4, 2, 6));
    r.SetYMax(5);
    EXPECT_EQ(r.GetHeight(), 1.0f);
    EXPECT_EQ(Rect(0, 0, 4, 2).GetCenter().x, 2.0f);

    const Rect a(1, kNaN, 3, 4);
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != a);
    EXPECT_TRUE(ObjectEquals(a, a));
    // A NaN matches only a NaN in the same field.
    EXPECT_FALSE(ObjectEquals(a, Rect(1, 2, 3, kNaN)));

    // Order x, width, y, height.
    EXPECT_EQ(Rect(0, 1, 0, 0).GetHashCode(), FloatHash(1.0f) >> 2);
    // One field is nonzero at a time, so the hash shows that field's term alone: y is shifted
    // right by 2, width left by 2.
    EXPECT_EQ(Rect(0, 0, 1, 0).GetHashCode(), HashShiftLeft(FloatHash(1.0f), 2));
    EXPECT_EQ(TextOf(Rect(1, 2, 3, 4.5f)), "Rect(x 1.00, y 2.00, width 3.00, height 4.50)");
}

TEST(Ray, DirectionIsNormalisedOrZero)
{
    const Ray ray(Vector3(1, 1, 1), Vector3(0, 0, 5));
    EXPECT_TRUE(ray.GetDirection().EqualsObject(VortanBoxValue(Vector3(0, 0, 1))));
    // The direction has been scaled to length 1, so the distance is in world units: (1, 1, 1) + 2
    // * (0, 0, 1) = (1, 1, 3).
    EXPECT_TRUE(ray.GetPoint(2).EqualsObject(VortanBoxValue(Vector3(1, 1, 3))));
    // A zero direction cannot be normalised and stays zero, so every distance gives the origin.
    const Ray still(Vector3(1, 2, 3), Vector3(0, 0, 0));
    EXPECT_TRUE(still.GetPoint(100).EqualsObject(VortanBoxValue(Vector3(1, 2, 3))));
    // The vectors' own text forms, reached through their boxes.
    EXPECT_EQ(TextOf(ray), "Ray(origin (1.00, 1.00, 1.00), direction (0.00, 0.00, 1.00))");
}

TEST(Bounds, CornersEncapsulationAndEquality)
{
    // The second argument is the full size; the extents are half of it.
    Bounds b(Vector3(0, 0, 0), Vector3(2, 4, 6));
    EXPECT_TRUE(b.GetExtents().EqualsObject(VortanBoxValue(Vector3(1, 2, 3))));
    EXPECT_TRUE(b.GetMin().EqualsObject(VortanBoxValue(Vector3(-1, -2, -3))));
    // The x range grows from -1..1 to -1..5, which moves the centre to 2 and makes the extent 3.
    // The other axes already contain the point.
    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_TRUE(b.GetCenter().EqualsObject(VortanBoxValue(Vector3(2, 0, 0))));
    EXPECT_TRUE(b.GetExtents().EqualsObject(VortanBoxValue(Vector3(3, 2, 3))));
    EXPECT_TRUE(b.GetSize().EqualsObject(VortanBoxValue(Vector3(6, 4, 6))));

    Bounds nearly = b;
    nearly.SetCenter(Vector3(2.000001f, 0, 0));
    EXPECT_TRUE(nearly == b);
    EXPECT_FALSE(ObjectEquals(nearly, b));
    EXPECT_TRUE(ObjectEquals(b, b));
    EXPECT_EQ(b.GetHashCode(), b.GetCenter().GetHashCode() ^ HashShiftLeft(b.GetExtents().GetHashCode(), 2));
    EXPECT_EQ(TextOf(b), "Bounds(center (2.00, 0.00, 0.00), extents (3.00, 2.00, 3.00))");
}

TEST(UIVertex, SimpleVertexAndRecordSize)
{
    UIVertex vertex = UIVertex::simpleVertex;
    ExpectColor32(vertex.color, 255, 255, 255, 255);
    EXPECT_TRUE(vertex.normal.EqualsObject(VortanBoxValue(Vector3(0, 0, -1))));
    EXPECT_TRUE(vertex.tangent.EqualsObject(VortanBoxValue(Vector4(1, 0, 0, -1))));
    EXPECT_TRUE(vertex.uv1.EqualsObject(VortanBoxValue(Vector2(0, 0))));

    System::ArrayOf<UIVertex>* vertices = System::ArrayOf<UIVertex>::New(3);
    EXPECT_EQ(VortanApiArrayElementSize(vertices->m_VortanClass), 60);
    // Three records of 60 bytes end 180 bytes after the start, so there is no padding between
    // elements.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(vertices->Data() + 3) - vertices->ElementBytes(), 180);
}
