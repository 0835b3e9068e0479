/*
 * Checks which objects are kept as shadow casters for a light, from the culling planes through the
 * per-node test to the index lists that jobs write. A fixed view frustum supplies the planes, and
 * a small light wrapper supplies the light record that the culling calls read. The early tests
 * probe the planes with points known to lie inside or outside the swept volume. The job test
 * recomputes the caster list serially from the same planes and per-node test and expects an
 * identical result. The last test uses shared callback lists and a shared record, so it clears the
 * record and unregisters its callbacks itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ShadowCasterCulling.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
// Relative slack: InsideAll scales it by one plus the point's length, so a point 500 units out may
// lie about 0.5 behind a plane and still pass.
constexpr float kPlaneTolerance = 1e-3f;

// A camera at the origin looking down -z with a 60 degree view from 1 to 50.
struct ViewFrustum
{
    // The camera sits at the origin without rotation, so the projection alone is the world-to-clip
    // matrix. The inverse has to exist before the corners are taken from it. The tests rely on
    // planes[4] being the near plane and planes[5] the far plane.
    ViewFrustum()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.5f, 1.0f, 50.0f);
        worldToClip = projection;
        InvertMatrixGaussJordan(worldToClip, clipToWorld);
        ExtractProjectionPlanes(worldToClip, planes);
        GetFrustumCornersFromMatrix(clipToWorld, corners);
    }
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Plane planes[6];
    Vector3f corners[8];
};

// Plane normals point inwards, so a negative distance means outside. With a count of 0 the loop
// never runs and every point passes, which is why the callers check the count first.
bool InsideAll(const Plane* planes, int count, const Vector3f& p)
{
    for (int i = 0; i < count; ++i)
    {
        if (planes[i].GetDistanceToPoint(p) < -kPlaneTolerance * (1.0f + Magnitude(p)))
            return false;
    }
    return true;
}

// Holds one reference to the light data and gives it back in the destructor. Copying is deleted
// because a second copy would release the same reference again. The record only points at the
// data, so it must not be used after this object is gone.
struct TestShadowLight
{
    explicit TestShadowLight(int type) : data(TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer))
    {
        data->Reset();
        data->m_Type = type;
        // Runs after the type is set. A test that changes the range or spot angle later has to
        // call it again, as the job test does.
        data->Precalc();
        record = ActiveLight{};
        record.light = data;
        record.lightType = type;
    }
    ~TestShadowLight() { data->Release(); }
    TestShadowLight(const TestShadowLight&) = delete;
    TestShadowLight& operator=(const TestShadowLight&) = delete;

    SharedLightData* data;
    ActiveLight record;
};

// A shadow record for the view frustum above, nothing limited by layers.
ShadowCullData MakeShadowCullData(const ViewFrustum& view)
{
    // Value initialisation leaves the layer distances at 0, which means no distance culling, so a
    // test only sets the layers it wants limited.
    ShadowCullData data{};
    data.cullingMask = 0xFFFFFFFFu;
    data.position = Vector3f(0, 0, 0);
    data.orthographic = false;
    data.shadowClipToWorld = view.clipToWorld;
    std::copy_n(view.planes, 6, data.shadowCullPlanes);
    // The 50 is the far distance given to SetPerspective in ViewFrustum; the two must change
    // together or the planar layer distances shift.
    data.farPlaneBase = view.planes[5].distance - 50.0f;
    data.shadowDistanceOverProjectionFar = 1.0f;
    return data;
}
} // namespace

TEST(ShadowCasterCulling, DirectionalPlanesHoldTheViewSweptTowardsTheLight)
{
    const ViewFrustum view;
    // The fixed seed repeats the same directions on each run, so a failing direction can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Along the view, against it, across it, then random directions.
    std::vector<Vector3f> directions = {Vector3f(0, 0, -1), Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, -1, 0.2f)};
    for (int i = 0; i < 200; ++i)
        directions.push_back(Vector3f(unit(random), unit(random), unit(random)));
    for (Vector3f light : directions)
    {
        // Very short vectors are skipped because normalising them gives an unreliable direction.
        if (Magnitude(light) < 0.1f)
            continue;
        light = Normalize(light);
        // One slot beyond the limit, so a result with one plane too many still fits the array and
        // is reported by the upper check on count.
        Plane planes[kMaxShadowCullingPlanes + 1];
        // Starts at an impossible value, so the lower check also fails if the call leaves count
        // untouched.
        int count = -1;
        CalculateShadowCullingPlanes(false, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kShadowLightDirectional, light,
                                     planes, count, nullptr, 1.0f, 1.0f);
        ASSERT_GE(count, 1);
        ASSERT_LE(count, kMaxShadowCullingPlanes);
        // Every point of the view, and every point between it and the light, can hold a caster.
        for (const Vector3f& corner : view.corners)
        {
            EXPECT_TRUE(InsideAll(planes, count, corner));
            // The light vector is the direction in which light travels, so subtracting it moves
            // back towards the source. Casters have no distance limit on that side, hence the long
            // step of 500.
            EXPECT_TRUE(InsideAll(planes, count, corner - light * 500.0f));
        }
        // Beyond the view, seen from the light, nothing casts into it.
        EXPECT_FALSE(InsideAll(planes, count, view.corners[6] + light * 500.0f));
    }
}

TEST(ShadowCasterCulling, LightAlongTheViewKeepsTheFacingFarPlaneAndItsSilhouette)
{
    const ViewFrustum view;
    Plane planes[kMaxShadowCullingPlanes];
    int count = 0;
    CalculateShadowCullingPlanes(false, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kShadowLightDirectional,
                                 Vector3f(0, 0, -1), planes, count, nullptr, 1.0f, 1.0f);
    // Only the far plane faces a light shining the way the camera looks; its four edges bound the rest.
    ASSERT_EQ(count, 5);
    EXPECT_NEAR(planes[0].normal.z, view.planes[5].normal.z, 1e-5f);
    // A caster right behind the camera shadows the view; one beside the frustum does not.
    EXPECT_TRUE(InsideAll(planes, count, Vector3f(0, 0, 30)));
    // The far plane is about 43.3 units to each side (50 · tan 30° · 1.5). Swept along z that
    // width stays the same, so x = 200 is outside even though z = 30 lies on the open side towards
    // the light.
    EXPECT_FALSE(InsideAll(planes, count, Vector3f(200, 0, 30)));

    // Excluded planes never enter, and a side plane excluded drops its edges too.
    bool excluded[6] = {false, false, false, false, false, true};
    // Here index 5 excludes the far plane, the only one facing this light. With no facing plane
    // left there are no silhouette edges either, so the count falls from 5 to 0.
    CalculateShadowCullingPlanes(false, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kShadowLightDirectional,
                                 Vector3f(0, 0, -1), planes, count, excluded, 1.0f, 1.0f);
    EXPECT_EQ(count, 0);
}

// For a point light the vector argument is a position, not a direction. The three positions cover
// a light inside the view, one barely outside it and one far outside.
TEST(ShadowCasterCulling, PointLightInsideTheViewKeepsTheSixPlanesPushedOut)
{
    const ViewFrustum view;
    Plane planes[kMaxShadowCullingPlanes];
    int count = 0;
    CalculateShadowCullingPlanes(false, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kShadowLightPoint,
                                 Vector3f(0, 0, -10), planes, count, nullptr, 1.0f, 1.0f);
    // At z = -10 the light is on the inner side of each of the six planes, so all are kept and no
    // silhouette edge is needed.
    EXPECT_EQ(count, 6);

    // Just outside the near plane (within 0.01): pushed out to pass through the light, no edge planes.
    const Vector3f nearLight(0.0f, 0.0f, -0.995f);
    // Confirms the setup: the near plane is at z = -1, so this light is 0.005 outside it, within
    // the 0.01 margin. Without this the next check could pass for a light that is simply inside.
    ASSERT_LT(view.planes[4].GetDistanceToPoint(nearLight), 0.0f);
    CalculateShadowCullingPlanes(false, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kShadowLightPoint, nearLight,
                                 planes, count, nullptr, 1.0f, 1.0f);
    ASSERT_EQ(count, 6);
    // The near plane has moved by that 0.005 and now passes through the light.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(nearLight), 0.0f, 1e-6f);

    // Far outside the view the light faces some planes only; the edges close the volume around it.
    const Vector3f outside(0.0f, 40.0f, -20.0f);
    CalculateShadowCullingPlanes(false, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kShadowLightPoint, outside,
                                 planes, count, nullptr, 1.0f, 1.0f);
    ASSERT_GT(count, 0);
    ASSERT_LE(count, kMaxShadowCullingPlanes);
    for (const Vector3f& corner : view.corners)
    {
        EXPECT_TRUE(InsideAll(planes, count, corner));
        // Halfway between the light and a corner of the view, where an object would throw its
        // shadow into the view.
        EXPECT_TRUE(InsideAll(planes, count, outside + (corner - outside) * 0.5f));
    }
    // Above the light and away from the view, so nothing here can come between the two.
    EXPECT_FALSE(InsideAll(planes, count, outside + Vector3f(0, 100, 0)));
}

TEST(ShadowCasterCulling, CasterTestReadsModeLightmapLayerAndDistance)
{
    const ViewFrustum view;
    ShadowCullData data = MakeShadowCullData(view);
    data.layerCullDistances[4] = 10.0f;
    TestShadowLight light(kShadowLightDirectional);
    // Clears the bit of layer 2 only, which the "layer off in the light" row uses.
    light.data->m_CullingMask = ~(1u << 2);
    TestRenderer renderer;
    renderer.UpdateTransformInfo();
    struct Case
    {
        const char* what;
        uint16_t flags;
        uint16_t lightmapIndex;
        int32_t bakedIndex;
        uint32_t layer;
        bool spherical;
        Vector3f center;
        bool caster;
    };
    // Boxes reach 1 unit from their centre and layer 4 has a limit of 10. A centre at 10.5 is too
    // far for the spherical test, while the planar test sees the near face at 9.5 and keeps it; at
    // 12 the near face is at 11 and the box is dropped. The row at z = -500 is kept although the
    // view ends at 50, because IsShadowCaster does not test the view planes.
    const Case cases[] = {
        {"casting on", kRendererDefaultFlags, kNoLightmapIndex, -1, 0, false, Vector3f(0, 0, -5), true},
        {"casting off", kRendererDefaultFlags & ~kRendererShadowCastingMask, kNoLightmapIndex, -1, 0, false,
         Vector3f(0, 0, -5), false},
        {"two-sided only", 0x80, kNoLightmapIndex, -1, 0, false, Vector3f(0, 0, -5), true},
        {"lightmapped, realtime light", kRendererDefaultFlags, 3, -1, 0, false, Vector3f(0, 0, -5), true},
        {"lightmapped, baked light", kRendererDefaultFlags, 3, 0, 0, false, Vector3f(0, 0, -5), false},
        {"0xFFFE counts as lightmapped", kRendererDefaultFlags, 0xFFFE, 0, 0, false, Vector3f(0, 0, -5), false},
        {"layer off in the light", kRendererDefaultFlags, kNoLightmapIndex, -1, 2, false, Vector3f(0, 0, -5), false},
        {"distance 0 never culls", kRendererDefaultFlags, kNoLightmapIndex, -1, 0, true, Vector3f(0, 0, -500), true},
        {"spherical, inside", kRendererDefaultFlags, kNoLightmapIndex, -1, 4, true, Vector3f(0, 0, -9), true},
        // The box reaches into range, the centre does not: dropped.
        {"spherical, centre beyond", kRendererDefaultFlags, kNoLightmapIndex, -1, 4, true, Vector3f(0, 0, -10.5f), false},
        {"planar, reaching in", kRendererDefaultFlags, kNoLightmapIndex, -1, 4, false, Vector3f(0, 0, -10.5f), true},
        {"planar, wholly beyond", kRendererDefaultFlags, kNoLightmapIndex, -1, 4, false, Vector3f(0, 0, -12), false},
    };
    for (const Case& c : cases)
    {
        renderer.SetFlags(c.flags);
        // GetRendererData gives read-only access, so the cast is what lets a row set the lightmap
        // index directly.
        RendererData& rendererData = const_cast<RendererData&>(renderer.GetRendererData());
        rendererData.m_LightmapIndex = c.lightmapIndex;
        light.data->m_BakedIndex = c.bakedIndex;
        light.data->m_Lightmapping = 1;
        data.layerCullSpherical = c.spherical;
        SceneNode node;
        node.renderer = &renderer;
        node.layer = c.layer;
        // Built after the light and the cull data hold this row's values, so no setting of the
        // previous row can linger in it.
        const ShadowCasterTest test = MakeShadowCasterTest(light.record, data);
        EXPECT_EQ(IsShadowCaster(node, AABB(c.center, Vector3f(1, 1, 1)), test), c.caster) << c.what;
    }
    // An area light never skips lightmapped casters.
    light.data->m_Type = kShadowLightArea;
    // The same lightmap and baked index made the directional light drop the caster in the table,
    // so only the light type explains the different result.
    light.data->m_BakedIndex = 0;
    renderer.SetFlags(kRendererDefaultFlags);
    const_cast<RendererData&>(renderer.GetRendererData()).m_LightmapIndex = 3;
    SceneNode node;
    node.renderer = &renderer;
    EXPECT_TRUE(IsShadowCaster(node, BoxAt(0, 0, -5), MakeShadowCasterTest(light.record, data)));
    node.renderer = nullptr;
    EXPECT_FALSE(IsShadowCaster(node, BoxAt(0, 0, -5), MakeShadowCasterTest(light.record, data)));
}

namespace
{
// A renderer list of count nodes on a grid, every third one not casting shadows.
struct CasterScene
{
    // Node i = 250 sits at x = 0, y = -48, z = -155 and casts, as 250 is not a multiple of 3.
    // Depths run from -5 to -185 in steps of 30, so only the first two of the seven layers lie
    // within the view's depth of 50.
    explicit CasterScene(int count)
    {
        renderers.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const AABB box = BoxAt(static_cast<float>(i % 100) - 50.0f, static_cast<float>((i / 100) % 100) - 50.0f,
                                   -5.0f - static_cast<float>(i % 7) * 30.0f, 0.5f);
            // Each renderer has its own allocation, so the raw pointers stored in the nodes stay
            // valid even if the vector moves its elements. The scene must outlive any use of those
            // nodes.
            auto& renderer = renderers.emplace_back(std::make_unique<TestRenderer>(9, box));
            renderer->UpdateTransformInfo();
            if (i % 3 == 0)
                renderer->SetFlags(kRendererDefaultFlags & ~kRendererShadowCastingMask);
            SceneNode node;
            node.renderer = renderer.get();
            nodes.push_back(node);
            bounds.push_back(box);
        }
    }
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
};

// Copies the indices out, so the result stays usable after the list's memory is freed. An empty
// list with a null pointer gives an empty vector.
std::vector<int32_t> Casters(const ShadowedLight& light, int list)
{
    return std::vector<int32_t>(light.casters[list].indices, light.casters[list].indices + light.casters[list].count);
}
} // namespace

TEST(ShadowCasterCulling, JobsKeepTheCastersInOrderPerLightType)
{
    const ViewFrustum view;
    const ShadowCullData data = MakeShadowCullData(view);
    CasterScene scene(10000); // three jobs of at least 4096 nodes
    struct LightCase
    {
        int type;
        Vector3f position;
        Vector3f forwardAxis;
    };
    const LightCase lights[] = {
        {kShadowLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -0.8f, -0.5f)},
        {kShadowLightPoint, Vector3f(0, 0, -20), Vector3f(0, 0, 1)},
        {kShadowLightSpot, Vector3f(0, 0, 10), Vector3f(0, 0, -1)},
    };
    for (const LightCase& lightCase : lights)
    {
        TestShadowLight light(lightCase.type);
        Matrix4x4f pose;
        const Vector3f z = Normalize(lightCase.forwardAxis);
        // The small z part keeps the up vector from being parallel to a light axis that points
        // straight up or down, where the cross product would vanish.
        const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0.01f), z));
        pose.SetPositionAndBasis(lightCase.position, x, Cross(z, x), z);
        light.data->m_Range = 25.0f;
        light.data->m_SpotAngle = 30.0f;
        light.data->SetLocalToWorld(pose);
        // Range, spot angle and pose changed after the constructor's call, and the serial check
        // below reads the spot cotangent.
        light.data->Precalc();
        light.record.boundingSphere = Sphere{lightCase.position, 25.0f};

        ShadowedLight shadowed;
        shadowed.cullingParameters.renderers[kCullDynamicScene] =
            CullingNodeList{scene.bounds.data(), scene.nodes.data(), static_cast<int32_t>(scene.nodes.size())};
        ScheduleShadowCasterCulling(light.record, data, shadowed);
        // The lists may only be read once the jobs are done, and the scene and light they work on
        // have to stay alive until then.
        WaitForJobs(shadowed.cullTicket);
        const std::vector<int32_t> found = Casters(shadowed, kCullDynamicScene);

        // The same tests one node at a time.
        const ShadowCasterTest test = MakeShadowCasterTest(light.record, data);
        Plane planes[kMaxShadowCullingPlanes];
        int count = 0;
        // This slot takes the light's direction for a directional light and its position for the
        // other types.
        CalculateShadowCullingPlanes(false, data.shadowCullPlanes, data.shadowClipToWorld, data.position, lightCase.type,
                                     lightCase.type == kShadowLightDirectional ? z : lightCase.position, planes, count,
                                     nullptr, 1.0f, 1.0f);
        std::vector<int32_t> expected;
        for (int i = 0; i < static_cast<int>(scene.nodes.size()); ++i)
        {
            bool keep = IntersectAABBPlanes(scene.bounds[static_cast<size_t>(i)], planes, count) &&
                        IsShadowCaster(scene.nodes[static_cast<size_t>(i)], scene.bounds[static_cast<size_t>(i)], test);
            // A radius of 25 around z = -20 spans z from -45 to 5, so it reaches the grid layers
            // at -5 and -35 but not the one at -65.
            if (lightCase.type == kShadowLightPoint)
                keep = keep && IntersectSphereAABB(scene.bounds[static_cast<size_t>(i)], light.record.boundingSphere);
            if (lightCase.type == kShadowLightSpot)
            {
                Matrix4x4f projection;
                projection.SetPerspectiveFromCotangent(light.data->m_SpotCotangent, 1e-4f, 25.0f);
                Matrix4x4f flip;
                // The light shines along its local +z while the projection looks down -z, so z is
                // mirrored between the two. A node at world z = -5 is 15 in front of the spot at z
                // = 10 and becomes -15 here.
                flip.SetScale(Vector3f(1, 1, -1));
                Plane spot[6];
                ExtractProjectionPlanes(projection * flip * light.data->m_WorldToLocal, spot);
                keep = keep && IntersectAABBPlanes(scene.bounds[static_cast<size_t>(i)], spot, 6);
            }
            if (keep)
                expected.push_back(i);
        }
        // Together with the next check this rules out a trivial match, in which both sides keep
        // nothing or everything.
        EXPECT_FALSE(expected.empty()) << lightCase.type;
        EXPECT_LT(expected.size(), scene.nodes.size()) << lightCase.type;
        // Vector equality also compares order: the serial loop yields ascending indices, so the
        // job results must be joined in node order.
        EXPECT_EQ(found, expected) << lightCase.type;
        EXPECT_EQ(shadowed.casters[kCullStaticScene].indices, nullptr); // an empty list gets no job
        for (IndexList& list : shadowed.casters)
            TAVIX_FREE(MemoryLabel::TempJobAlloc, list.indices);
    }
}

namespace
{
// Shared at namespace scope because the callback is a plain function and cannot capture a test's
// local variable.
std::vector<std::pair<int, int>> s_Prepared; // (first renderer's type, count) per call

// Reads the first renderer without a check, so it relies on being called with at least one.
void RecordPreparation(BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f* worldToLocal)
{
    EXPECT_NE(worldToLocal, nullptr);
    s_Prepared.emplace_back(renderers[0]->GetRendererType(), count);
}
} // namespace

TEST(ShadowCasterCulling, CasterPreparationGroupsByTypeWithinItsTenTypes)
{
    EXPECT_EQ(GetShadowCasterPreparationCallbacks(10), nullptr);
    EXPECT_EQ(GetShadowCasterPreparationCallbacks(-1), nullptr);
    TestShadowLight light(kShadowLightDirectional);
    // Type 3 occurs three times and type 9 twice, scattered through the list, so grouping has to
    // gather nodes that are not neighbours.
    const int types[] = {3, 9, 3, 12, 5, 9, 3, 63};
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> indices;
    for (int type : types)
    {
        renderers.push_back(std::make_unique<TestRenderer>(type));
        SceneNode node;
        node.renderer = renderers.back().get();
        node.rendererType = static_cast<uint8_t>(type);
        nodes.push_back(node);
        bounds.push_back(BoxAt(0, 0, 0));
        indices.push_back(static_cast<int32_t>(indices.size()));
    }
    ShadowedLight shadowed;
    shadowed.cullingParameters.renderers[kCullDynamicScene] =
        CullingNodeList{bounds.data(), nodes.data(), static_cast<int32_t>(nodes.size())};
    // The list borrows the vector's memory here, so unlike in the job test it must not be freed by
    // hand.
    shadowed.casters[kCullDynamicScene] = IndexList{indices.data(), static_cast<int32_t>(indices.size())};

    EXPECT_EQ(PrepareCasterRenderers(shadowed, *light.data, nullptr), 0) << "no type registered";
    ASSERT_TRUE(GetShadowCasterPreparationCallbacks(3)->Register(&RecordPreparation, nullptr, nullptr));
    ASSERT_TRUE(GetShadowCasterPreparationCallbacks(9)->Register(&RecordPreparation, nullptr, nullptr));
    s_Prepared.clear();
    // Types 12 and 63 lie beyond the ten lists, type 5 has none: only 3 and 9 are handed over.
    EXPECT_EQ(PrepareCasterRenderers(shadowed, *light.data, nullptr), 5);
    // One call per type, in type order, each with its whole group; the 5 returned above is 3 + 2.
    EXPECT_EQ(s_Prepared, (std::vector<std::pair<int, int>>{{3, 3}, {9, 2}}));
    // The callback lists outlive this test, so an entry left behind would also run in later ones.
    GetShadowCasterPreparationCallbacks(3)->Unregister(&RecordPreparation, nullptr);
    GetShadowCasterPreparationCallbacks(9)->Unregister(&RecordPreparation, nullptr);
}
