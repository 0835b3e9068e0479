/*
 * Checks the arithmetic behind shadow map rendering against values worked out by hand: map sizes,
 * cascade splits, atlas tiles, light matrices, caster sort keys and worker counts. The cascade
 * tests chain the functions in the order the data flows: CalculateShadowSplits gives the
 * distances, CalculateShadowAtlasLayout the tiles, and FitDirectionalCascades turns both into
 * matrices. The helpers fill in just the camera and light state that those functions need. Light
 * matrices are mainly checked by projecting known points, so a fit may change its elements as long
 * as the points still land where they should.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/GI/ShadowCasterCulling.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapJob.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Sets only the pixel size and leaves the other fields at their defaults. That is enough for the
// map size tests, but a cascade fit needs the planes and matrices that ViewData fills in.
ShadowCullData CameraData(float pixelWidth, float pixelHeight)
{
    ShadowCullData data{};
    data.pixelWidth = pixelWidth;
    data.pixelHeight = pixelHeight;
    return data;
}

// A camera at the origin looking down -z, 60 degrees, near 0.3, far 100, shadows to 40.
ShadowCullData ViewData(const Vector3f& position = Vector3f(0, 0, 0))
{
    ShadowCullData data{};
    data.projectionNear = 0.3f;
    data.projectionFar = 100.0f;
    data.shadowDistance = 40.0f;
    data.fieldOfView = 60.0f;
    data.position = position;
    data.forward = Vector3f(0, 0, -1);
    data.standardProjection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // The camera has no rotation, so moving the world by -position is the whole view matrix.
    // Projection times view takes world to clip space, and the inverse leads from clip space back
    // to the world.
    Matrix4x4f view;
    view.SetTranslate(-position);
    InvertMatrixGaussJordan(data.standardProjection * view, data.shadowClipToWorld);
    return data;
}

// Includes the perspective divide, so the same helper serves orthographic matrices, where w stays
// 1, and perspective ones. The point must not lie where w is 0, such as in the plane through a
// perspective light at right angles to its view.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f v = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    return Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
}

// A light shining down and a little forward.
Matrix4x4f LightAxes()
{
    const Vector3f forward = Normalize(Vector3f(0.0f, -1.0f, -0.3f));
    // Crossing +z with this forward gives (1, 0, 0). The cross of forward and right is then about
    // (0, -0.29, 0.96), already of unit length because its two factors are perpendicular unit
    // vectors. A forward parallel to z would make the first cross product zero and leave nothing
    // to normalize.
    const Vector3f right = Normalize(Cross(Vector3f(0, 0, 1), forward));
    Matrix4x4f axes;
    axes.SetPositionAndBasis(Vector3f(0, 0, 0), right, Cross(forward, right), forward);
    return axes;
}
} // namespace

TEST(ShadowMapJob, MapSizeByLightTypeMemoryAndLimits)
{
    // Going by the cases below, the three values act as the memory size, the limit for 2D textures
    // and the limit for cube maps. Each of the other two sets lowers only the values whose effect
    // its cases test.
    const ShadowMapSizeLimits large{512.0f, 8192, 2048};
    const ShadowMapSizeLimits small{256.0f, 8192, 2048};
    const ShadowMapSizeLimits tight{512.0f, 1024, 256};
    const ShadowCullData phone = CameraData(1136.0f, 640.0f);
    struct Case
    {
        const char* what;
        int type;
        Vector2f screen;
        int shift;
        int custom;
        // A reference to one of the three limit sets above, which have to outlive the table.
        const ShadowMapSizeLimits& limits;
        int32_t size;
    };
    // The cap of 4096 comes before the shift: 8192 is cut to 4096 and then halved to 2048, whereas
    // shifting first would leave 4096 for the lower level too. A custom size is rounded up, 300 to
    // 512, and takes no shift. The smallest spot shows the floor: 2 x 1.136 shifted by 3 would be
    // 0, yet the map stays 16 wide. A point light skips the doubling of a spot, so the same screen
    // size gives 128 instead of 256.
    const Case cases[] = {
        // P(int(1136 x 3.8)) = P(4316) = 8192.
        {"directional, top level", kShadowLightDirectional, Vector2f(1, 1), 0, -1, large, 4096},
        {"directional, lower level", kShadowLightDirectional, Vector2f(1, 1), 1, -1, large, 2048},
        {"directional, small memory", kShadowLightDirectional, Vector2f(1, 1), 0, -1, small, 1024},
        {"directional, texture limit", kShadowLightDirectional, Vector2f(1, 1), 0, -1, tight, 1024},
        {"custom 300 ignores the shift", kShadowLightDirectional, Vector2f(1, 1), 3, 300, large, 512},
        {"custom above 2^30 stays capped", kShadowLightDirectional, Vector2f(1, 1), 0, 2147483647, large, 4096},
        // 2 x max(0.1 x 1136, 0.2 x 640) = 256.
        {"spot", kShadowLightSpot, Vector2f(0.1f, 0.2f), 0, -1, large, 256},
        {"spot, smallest", kShadowLightSpot, Vector2f(0.001f, 0.001f), 3, -1, large, 16},
        {"spot, small memory cap", kShadowLightSpot, Vector2f(1, 1), 0, -1, small, 1024},
        {"point", kShadowLightPoint, Vector2f(0.1f, 0.2f), 0, -1, large, 128},
        {"point, cube limit", kShadowLightPoint, Vector2f(1, 1), 0, -1, tight, 256},
        {"point, small memory cap", kShadowLightPoint, Vector2f(1, 1), 0, -1, small, 512},
        {"area", kShadowLightArea, Vector2f(1, 1), 0, -1, large, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateShadowMapSize(phone, c.type, c.screen, c.shift, c.custom, c.limits), c.size) << c.what;
    // A tiny view still gets the smallest directional map.
    EXPECT_EQ(CalculateShadowMapSize(CameraData(4, 4), kShadowLightDirectional, Vector2f(1, 1), 3, -1, large), 32);
    // The result is capped at 2^30, the largest power of two an int32_t can hold, and zero or less
    // must not reach the bit arithmetic, so -5 gives 1. The 64-bit argument lets a large product
    // arrive without wrapping first.
    EXPECT_EQ(NextPowerOfTwoClamped(int64_t{1} << 40), 1 << 30);
    EXPECT_EQ(NextPowerOfTwoClamped(-5), 1);
    EXPECT_EQ(NextPowerOfTwoClamped(4316), 8192);
}

TEST(ShadowMapJob, ResolutionShiftNeverGoesNegative)
{
    // The light is reference counted and starts with one reference, so it is made on the heap and
    // given up with Release at the end instead of being deleted.
    SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer);
    light->Reset();
    for (int level : {0, 1, 2, 3})
    {
        light->m_Shadows.m_Resolution = level;
        // Level 3 is full size with a shift of 0, and each level below halves the map once more,
        // down to a shift of 3 for level 0.
        EXPECT_EQ(GetShadowResolutionShift(*light), 3 - level);
    }
    // Out of range levels take the quality level's, which lies in 0..3.
    for (int level : {4, 100, -2, -1000})
    {
        light->m_Shadows.m_Resolution = level;
        // Taking 3 - level unchecked would give -97 for level 100 and 1003 for level -1000, and
        // shifting an int by either is undefined. Only the bounds are tested, because the exact
        // value depends on the quality level in force.
        const int shift = GetShadowResolutionShift(*light);
        EXPECT_GE(shift, 0) << level;
        EXPECT_LE(shift, 3) << level;
    }
    light->Release();
}

TEST(ShadowMapJob, SplitsPerCascadeCount)
{
    // With a near distance of 1 and a shadow distance of 61 the range is 60, so a fraction of 1/15
    // is 4 units and the split distances come out whole.
    const Vector3f four(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f);
    // An orthographic camera with four quality cascades still renders one.
    ShadowSplits splits = CalculateShadowSplits(kShadowLightDirectional, true, true, 4, 0.25f, four, 1.0f, 61.0f);
    EXPECT_EQ(splits.count, 1);
    splits = CalculateShadowSplits(kShadowLightDirectional, false, false, 4, 0.25f, four, 1.0f, 61.0f);
    EXPECT_EQ(splits.count, 1); // the tier does not use cascades
    splits = CalculateShadowSplits(kShadowLightSpot, false, true, 4, 0.25f, four, 1.0f, 61.0f);
    EXPECT_EQ(splits.count, 1);
    // The single cascade ends at the shadow distance. Entries past the count keep growing by a
    // factor of 1.01, so the distances stay strictly increasing: fractions 1 to 4 are 1, 1.01,
    // 1.01^2 and 1.01^3.
    EXPECT_FLOAT_EQ(splits.distances[1], 61.0f);
    EXPECT_FLOAT_EQ(splits.distances[2], 61.0f * 1.01f);
    EXPECT_FLOAT_EQ(splits.fractions[4], 1.01f * 1.01f * 1.01f);

    splits = CalculateShadowSplits(kShadowLightDirectional, false, true, 2, 0.25f, four, 1.0f, 61.0f);
    ASSERT_EQ(splits.count, 2);
    // 1 + 0.25 x 60 = 16. With two cascades the single fraction is used and the three-part vector
    // is ignored.
    EXPECT_FLOAT_EQ(splits.distances[1], 16.0f);
    EXPECT_FLOAT_EQ(splits.distances[2], 61.0f);
    EXPECT_FLOAT_EQ(splits.fractions[3], 1.01f);

    splits = CalculateShadowSplits(kShadowLightDirectional, false, true, 4, 0.25f, four, 1.0f, 61.0f);
    ASSERT_EQ(splits.count, 4);
    // The fractions run from the near distance, not from 0: 1 + 60/15 = 5, 1 + 180/15 = 13 and 1 +
    // 420/15 = 29.
    EXPECT_FLOAT_EQ(splits.distances[1], 5.0f);
    EXPECT_FLOAT_EQ(splits.distances[2], 13.0f);
    EXPECT_FLOAT_EQ(splits.distances[3], 29.0f);
    EXPECT_FLOAT_EQ(splits.distances[4], 61.0f);
    // A count the quality level should never hold is one cascade.
    EXPECT_EQ(CalculateShadowSplits(kShadowLightDirectional, false, true, 3, 0.25f, four, 1.0f, 61.0f).count, 1);
}

TEST(ShadowMapJob, AtlasLayouts)
{
    // Two cascades on a 2048 map: the height is halved first, two 1024 x 1024 tiles.
    const ShadowAtlasLayout two = CalculateShadowAtlasLayout(2, 2048, 1024);
    EXPECT_EQ(two.columns, 2);
    EXPECT_EQ(two.rows, 1);
    EXPECT_EQ(two.tileWidth, 1024);
    EXPECT_EQ(two.tileHeight, 1024);
    const ShadowAtlasLayout four = CalculateShadowAtlasLayout(4, 2048, 2048);
    // Four tiles of width 1024 on a map 2048 wide leave only a grid of two by two.
    EXPECT_EQ(four.columns * four.rows, 4);
    EXPECT_EQ(four.tileWidth, 1024);
    const ShadowAtlasLayout one = CalculateShadowAtlasLayout(1, 512, 512);
    EXPECT_EQ(one.tileWidth, 512);
    EXPECT_EQ(one.tileHeight, 512);
}

TEST(ShadowMapJob, CascadesCoverTheirSlicesInTheirTiles)
{
    // Every cascade count runs with both kinds of fit, since each pairing has its own atlas shape
    // or its own way of placing the light.
    for (int count : {1, 2, 4})
    {
        for (bool stable : {true, false})
        {
            const ShadowCullData data = ViewData();
            DirectionalShadowFitInput input;
            input.data = &data;
            input.stableFit = stable;
            input.lightToWorld = LightAxes();
            // The box starts out empty and grows with each point. It spans the ground at y = 0 and
            // reaches past the view on both sides: at the shadow distance of 40 a 60 degree view
            // is only about 23 wide to either side.
            input.casterBounds.Encapsulate(Vector3f(-60, -1, -60));
            input.casterBounds.Encapsulate(Vector3f(60, 5, 1));
            input.receiverBounds = input.casterBounds;
            const ShadowSplits splits = CalculateShadowSplits(kShadowLightDirectional, false, true, count, 0.25f,
                                                              Vector3f(0.067f, 0.2f, 0.467f), 0.3f, 40.0f);
            // The map for two cascades is half as high, which keeps the tiles square at 512 x 512.
            // Four cascades use 512 tiles on the full map, and one uses all 1024.
            const ShadowAtlasLayout atlas = CalculateShadowAtlasLayout(count, 1024, count == 2 ? 512 : 1024);
            ShadowCascade cascades[kMaxShadowCascades];
            Matrix4x4f worldToShadow[kMaxShadowCascades];
            Vector4f spheres[kMaxShadowCascades];
            FitDirectionalCascades(input, splits, atlas, cascades, worldToShadow, spheres);
            for (int i = 0; i < kMaxShadowCascades; ++i)
            {
                // Slots past the count must still hold defined values, as the arrays have a fixed
                // length: a zero matrix, and a sphere w of minus infinity, which no distance can
                // be below.
                if (i >= count)
                {
                    EXPECT_FALSE(cascades[i].enabled);
                    EXPECT_EQ(spheres[i].w, -std::numeric_limits<float>::infinity());
                    EXPECT_EQ(worldToShadow[i].Get(0, 0), 0.0f);
                    continue;
                }
                ASSERT_TRUE(cascades[i].enabled) << count << " " << i;
                // A ground point in the middle of the cascade's slice lands inside its tile.
                const float depth = 0.5f * (std::max(cascades[i].splitNear, 0.3f) + std::min(cascades[i].splitFar, 40.0f));
                // The depth is the middle of the slice after clamping it to the range from 0.3 to
                // 40, so the point stays in view even if a split lies outside. The first of two
                // cascades ends at 0.3 + 0.25 x 39.7 = 10.225, which puts the point at about z =
                // -5.26.
                const Vector3f ground(0.0f, 0.0f, -depth);
                const Vector3f uv = Project(worldToShadow[i], ground);
                // Tiles fill the atlas row by row. In a grid of two by two, cascade 2 has column 0
                // and row 1, so its u must lie between 0 and 0.5 and its v between 0.5 and 1.
                const int column = i % atlas.columns;
                const int row = i / atlas.columns;
                EXPECT_GT(uv.x, static_cast<float>(column) / atlas.columns) << count << " " << i;
                EXPECT_LT(uv.x, static_cast<float>(column + 1) / atlas.columns) << count << " " << i;
                EXPECT_GT(uv.y, static_cast<float>(row) / atlas.rows) << count << " " << i;
                EXPECT_LT(uv.y, static_cast<float>(row + 1) / atlas.rows) << count << " " << i;
                EXPECT_GT(uv.z, 0.0f);
                EXPECT_LT(uv.z, 1.0f);
                // A point nearer the light is nearer in depth.
                EXPECT_LT(Project(worldToShadow[i], ground - input.lightToWorld.GetAxisZ() * 2.0f).z, uv.z);
                if (stable)
                {
                    EXPECT_GT(spheres[i].w, 0.0f);
                }
            }
        }
    }
}

// If the light moved by fractions of a texel as the camera moves, static shadow edges would fall
// on different texels each frame and appear to crawl. The test fits the same light for two camera
// positions and measures the move in texels.
TEST(ShadowMapJob, StableFitMovesTheLightInWholeTexels)
{
    const ShadowCullData first = ViewData(Vector3f(0, 0, 0));
    const ShadowCullData moved = ViewData(Vector3f(0.37f, 0.0f, -0.21f));
    const ShadowSplits splits = CalculateShadowSplits(kShadowLightDirectional, false, false, 1, 0.25f, Vector3f(), 0.3f, 40.0f);
    const ShadowAtlasLayout atlas = CalculateShadowAtlasLayout(1, 1024, 1024);
    ShadowCascade a[kMaxShadowCascades], b[kMaxShadowCascades];
    Matrix4x4f wa[kMaxShadowCascades], wb[kMaxShadowCascades];
    Vector4f sa[kMaxShadowCascades], sb[kMaxShadowCascades];
    // stableFit keeps its default, which the test relies on being the stable fit. Apart from the
    // camera data nothing in the input changes between the two calls, so the camera alone causes
    // the shift.
    DirectionalShadowFitInput input;
    input.lightToWorld = LightAxes();
    input.casterBounds.Encapsulate(Vector3f(-60, -1, -60));
    input.casterBounds.Encapsulate(Vector3f(60, 5, 1));
    input.data = &first;
    FitDirectionalCascades(input, splits, atlas, a, wa, sa);
    input.data = &moved;
    FitDirectionalCascades(input, splits, atlas, b, wb, sb);
    ASSERT_TRUE(a[0].enabled && b[0].enabled);
    // The texel size has to match first: if it changed with the camera, whole steps of one size
    // would not line up with the other grid.
    EXPECT_FLOAT_EQ(a[0].texelSize.x, b[0].texelSize.x);
    const Vector3f shift = b[0].cameraToWorld.GetPosition() - a[0].cameraToWorld.GetPosition();
    // The shift is projected onto the light's own axes, because the texel grid lies in the light's
    // plane and not along the world axes. The distance to the nearest whole number may be a
    // hundredth of a texel, which leaves room for float rounding.
    const float texels = Dot(shift, input.lightToWorld.GetAxisX()) / a[0].texelSize.x;
    EXPECT_NEAR(texels, std::round(texels), 1e-2f);
    const float texelsUp = Dot(shift, Normalize(input.lightToWorld.GetAxisY())) / a[0].texelSize.y;
    EXPECT_NEAR(texelsUp, std::round(texelsUp), 1e-2f);
}

TEST(ShadowMapJob, EmptyCastersOrASplitBeyondTheDistanceDisableCascades)
{
    ShadowCullData data = ViewData();
    DirectionalShadowFitInput input;
    // The input holds the address of data, so the shadow distance lowered further down reaches the
    // second fit without being assigned again. The data must live as long as the input is used.
    input.data = &data;
    input.lightToWorld = LightAxes();
    const ShadowSplits splits = CalculateShadowSplits(kShadowLightDirectional, false, true, 2, 0.25f, Vector3f(), 0.3f, 40.0f);
    const ShadowAtlasLayout atlas = CalculateShadowAtlasLayout(2, 1024, 512);
    ShadowCascade cascades[kMaxShadowCascades];
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    Vector4f spheres[kMaxShadowCascades];
    FitDirectionalCascades(input, splits, atlas, cascades, worldToShadow, spheres);
    EXPECT_FALSE(cascades[0].enabled); // no casters
    // The casters are now a real box, so a disabled cascade in the second fit can only come from
    // the distance. The slices start at 0.3 and 10.225, the first exactly at the new shadow
    // distance and the second beyond it.
    input.casterBounds.Encapsulate(Vector3f(-1, -1, -1));
    input.casterBounds.Encapsulate(Vector3f(1, 1, 1));
    data.shadowDistance = 0.3f; // the slices start at or beyond the shadow distance
    input.stableFit = false;
    FitDirectionalCascades(input, splits, atlas, cascades, worldToShadow, spheres);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(cascades[i].enabled);
        EXPECT_EQ(worldToShadow[i].Get(0, 0), 0.0f);
    }
}

TEST(ShadowMapJob, PointFacesLookAlongTheirAxesAndSpotsAlongTheirForward)
{
    const Vector3f light(2, 3, 4);
    // The index is the face number, in the usual cube map order +x, -x, +y, -y, +z, -z. Reordering
    // the table would pair faces with the wrong direction.
    const Vector3f looks[kCubeFaceCount] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                            Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int face = 0; face < kCubeFaceCount; ++face)
    {
        Matrix4x4f view, projection;
        Vector3f direction;
        CalculatePointLightFace(face, light, 10.0f, 0.0f, view, projection, direction);
        EXPECT_NEAR(Magnitude(direction - looks[face]), 0.0f, 1e-6f) << face;
        // A point 5 along the face lands in the middle of the face, in front of the light.
        const Vector3f clip = Project(projection * view, light + looks[face] * 5.0f);
        EXPECT_NEAR(clip.x, 0.0f, 1e-5f) << face;
        EXPECT_NEAR(clip.y, 0.0f, 1e-5f) << face;
        EXPECT_GT(clip.z, -1.0f);
        EXPECT_LT(clip.z, 1.0f);
    }
    // With no near plane asked for, the result is one hundredth of the range but at most 0.1: 0.01
    // x 5 = 0.05, while 0.01 x 50 = 0.5 is cut to 0.1. A requested 0.2 lies above that minimum and
    // is kept.
    EXPECT_FLOAT_EQ(LocalShadowNearPlane(0.0f, 5.0f), 0.05f);
    EXPECT_FLOAT_EQ(LocalShadowNearPlane(0.0f, 50.0f), 0.1f);
    EXPECT_FLOAT_EQ(LocalShadowNearPlane(0.2f, 50.0f), 0.2f);

    Matrix4x4f localToWorld;
    localToWorld.SetPositionAndBasis(light, Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)); // points down
    Matrix4x4f worldToLocal;
    InvertAffine(localToWorld, worldToLocal);
    Matrix4x4f view, projection, worldToShadow;
    CalculateSpotLightMatrices(worldToLocal, 1.0f, 10.0f, 0.0f, false, view, projection, worldToShadow);
    // worldToShadow maps to texture coordinates from 0 to 1, so a point on the spot's axis lands
    // at 0.5. The face matrices above stop at clip space, where the same point is at 0.
    const Vector3f uv = Project(worldToShadow, light + Vector3f(0, -5, 0));
    EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-5f);
    EXPECT_GT(uv.z, 0.0f);
    EXPECT_LT(uv.z, 1.0f);

    Matrix4x4f flipped;
    // Only clip z changes sign while w stays, so z / w is mirrored about 0. Negating a float is
    // exact, hence the comparison without a tolerance.
    CopyMatrixFlipZ(true, projection, flipped);
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_EQ(flipped.Get(2, column), -projection.Get(2, column));
        EXPECT_EQ(flipped.Get(3, column), projection.Get(3, column));
    }
}

// In each comparison the key expected to be smaller has the largest values in its lower fields and
// the other key has zeros there. It can only pass if the field under test outweighs everything
// below it. The last pair does the same for depth, the lowest field, with neighbouring values.
TEST(ShadowCasterDrawing, SortKeyOrdersBySidednessMaterialBatchSubMeshAndDepth)
{
    // Bit 63 decides first: the single-sided caster draws before the two-sided one of the same material.
    EXPECT_LT(MakeShadowCasterSortKey(false, 5, 0xFFFF, 0xFF, 16383), MakeShadowCasterSortKey(true, 5, 0, 0, 0));
    EXPECT_LT(MakeShadowCasterSortKey(false, 4, 0xFFFF, 0xFF, 16383), MakeShadowCasterSortKey(false, 5, 0, 0, 0));
    EXPECT_LT(MakeShadowCasterSortKey(false, 5, 1, 0xFF, 16383), MakeShadowCasterSortKey(false, 5, 2, 0, 0));
    EXPECT_LT(MakeShadowCasterSortKey(false, 5, 1, 1, 16383), MakeShadowCasterSortKey(false, 5, 1, 2, 0));
    EXPECT_LT(MakeShadowCasterSortKey(false, 5, 1, 1, 3), MakeShadowCasterSortKey(false, 5, 1, 1, 4));
    // Fields never spill into their neighbours: only the low 23 bits of the material key count.
    EXPECT_EQ(MakeShadowCasterSortKey(false, 0xFF800000u | 5u, 0, 0, 0), MakeShadowCasterSortKey(false, 5, 0, 0, 0));
    // The sub-mesh field takes the 8 bits from bit 16 up. Of 0x1FF only 0xFF survives, where the
    // ninth bit would otherwise change the batch field.
    EXPECT_EQ(MakeShadowCasterSortKey(false, 0, 0, 0x1FF, 0) >> 16, 0xFFu);
    EXPECT_EQ(MakeShadowCasterSortKey(true, 0, 0, 0, 0), 1ull << 63);
}

TEST(ShadowCasterDrawing, SortDepthBetweenNearAndFar)
{
    // An orthographic light looking down -z from 0.1 to 10: clip z = -0.2 z - 1.02.
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    // Depth needs only the z and w rows of the matrix. For an orthographic projection the w row is
    // (0, 0, 0, 1), so the quotient is clip z itself.
    const Vector4f depth = projection.GetRow(2), w = projection.GetRow(3);
    EXPECT_EQ(ShadowCasterSortDepth(depth, w, Vector3f(0, 0, 0)), 0u) << "behind the near plane";
    EXPECT_EQ(ShadowCasterSortDepth(depth, w, Vector3f(0, 0, -50)), 16383u) << "beyond the far plane";
    // Clip z is about 0.49 here and about 0.19 for the point at -6, both inside -1 to 1, so
    // neither is clamped and the nearer point must get the smaller depth.
    const uint32_t middle = ShadowCasterSortDepth(depth, w, Vector3f(0, 0, -7.5f));
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, 16383u);
    EXPECT_LT(ShadowCasterSortDepth(depth, w, Vector3f(0, 0, -6.0f)), middle);
    // A quotient that is not finite sorts last instead of an undefined conversion.
    EXPECT_EQ(ShadowCasterSortDepth(depth, Vector4f(0, 0, 0, 0), Vector3f(0, 0, -5)), 16383u);
    EXPECT_EQ(ShadowCasterSortDepth(depth, w, Vector3f(0, 0, -std::numeric_limits<float>::infinity())), 16383u);
}

TEST(ShadowMapRendering, WorkerSplitByLightType)
{
    struct Case
    {
        int type;
        int workers;
        int casters;
        int expected;
    };
    // A point light's count is 1, 2, 3 or 6, the divisors of its six faces. The step lies at
    // multiples of 256 casters: 256 gives 1, 768 = 3 x 256 gives 3, and 769 goes straight to 6.
    // Five workers cannot make six, so 1000 casters fall back to 3. Other types are not tied to
    // faces and may use all 8 workers, and even no workers and no casters give 1.
    const Case cases[] = {
        {kShadowLightPoint, 8, 1000, 6}, {kShadowLightPoint, 8, 769, 6},  {kShadowLightPoint, 8, 768, 3},
        {kShadowLightPoint, 8, 300, 2},  {kShadowLightPoint, 8, 256, 1},  {kShadowLightPoint, 5, 1000, 3},
        {kShadowLightPoint, 1, 1000, 1}, {kShadowLightSpot, 8, 300, 3},   {kShadowLightSpot, 1, 300, 1},
        {kShadowLightDirectional, 8, 127, 1}, {kShadowLightDirectional, 8, 100000, 8}, {kShadowLightSpot, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateShadowWorkerCount(c.type, c.workers, c.casters), c.expected) << c.type << " " << c.casters;
}
