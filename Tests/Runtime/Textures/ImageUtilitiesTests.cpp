/*
 * Checks normal map unpacking, barycentric weights and the copy into a scripting array against
 * values worked out by hand. The inputs include the edges: a negative radicand, a pixel size that
 * is refused, a triangle without area and an empty array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/ImageUtilities.h"
#include "Runtime/Vortan/ScriptingApi.h"

TEST(UnpackNormalMap, RebuildsZFromAlphaAndGreen)
{
    struct Case
    {
        uint8_t in[4];
        uint8_t out[4];
    };
    // X comes from alpha and y from green, each mapped to -1..1, and blue is z * 255 cut to an
    // integer. In the last row 200 gives 0.569 and 64 gives -0.498, so z = sqrt(1 - 0.323 - 0.248)
    // = 0.655 and blue is 166. A negative radicand gives 0.
    const Case cases[] = {
        {{0, 128, 0, 128}, {128, 128, 254, 255}},
        {{0, 255, 0, 255}, {255, 255, 0, 255}}, // negative radicand
        {{9, 0, 9, 128}, {128, 0, 0, 255}},     // y = -1
        {{1, 64, 2, 200}, {200, 64, 166, 255}},
    };
    for (const Case& c : cases)
    {
        uint8_t pixel[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        UnpackNormalMap(ImageView(1, 1, 4, kTexFormatRGBA32, pixel));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixel[i], c.out[i]) << int(c.in[1]) << "," << int(c.in[3]) << " channel " << i;
    }
    uint8_t rgb[3] = {1, 2, 3};
    UnpackNormalMap(ImageView(1, 1, 3, kTexFormatRGB24, rgb)); // not 4 bytes a pixel: untouched
    EXPECT_EQ(rgb[0], 1);
}

TEST(TriangleBarycentricWeights, VerticesCentroidAndEveryPlane)
{
    const Vector3f triangles[][3] = {
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},   // faces z
        {Vector3f(0, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3)},   // faces x
        {Vector3f(1, 5, 1), Vector3f(4, 5, 1), Vector3f(1, 5, -2)},  // faces y
        {Vector3f(0, 0, 0), Vector3f(1, 0.2f, 0.1f), Vector3f(0.3f, 1, 0.5f)},
    };
    for (const auto& t : triangles)
    {
        // The weights x, y and z belong to the first, second and third vertex, in that order.
        const Vector3f atA = TriangleBarycentricWeights(t[0], t[1], t[2], t[0]);
        EXPECT_NEAR(atA.x, 1.0f, 1e-5f);
        EXPECT_NEAR(atA.y, 0.0f, 1e-5f);
        EXPECT_NEAR(atA.z, 0.0f, 1e-5f);
        const Vector3f atC = TriangleBarycentricWeights(t[0], t[1], t[2], t[2]);
        EXPECT_NEAR(atC.z, 1.0f, 1e-5f);
        const Vector3f centroid = (t[0] + t[1] + t[2]) * (1.0f / 3.0f);
        const Vector3f w = TriangleBarycentricWeights(t[0], t[1], t[2], centroid);
        EXPECT_NEAR(w.x, 1.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(w.y, 1.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(w.z, 1.0f / 3.0f, 1e-5f);
    }
    // Points on one line span no area. The result is then not finite rather than a fallback, so a
    // caller has to test for it.
    const Vector3f degenerate = TriangleBarycentricWeights(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(1, 0, 0));
    EXPECT_FALSE(std::isfinite(degenerate.x));
}

TEST(CreateScriptingIntArray, CopiesTheIntegers)
{
    dynamic_array<int32_t> values(MemoryLabel::Test);
    // The -1 and 1 << 30 would show a lost sign or a narrowed element.
    for (int32_t v : {7, -1, 1 << 30})
        values.push_back(v);
    ScriptingArray* array = CreateScriptingIntArray(values, VortanCorlib::Int32());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(ScriptingArrayLength(array), 3u);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingArrayElementPtr(array, 1, 4)), -1);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingArrayElementPtr(array, 2, 4)), 1 << 30);

    // No values still give a real array of length 0, not null.
    ScriptingArray* empty = CreateScriptingIntArray(dynamic_array<int32_t>(MemoryLabel::Test), VortanCorlib::Int32());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ScriptingArrayLength(empty), 0u);
}
