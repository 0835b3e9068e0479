/*
 * Tests the list of enabled lights, the choice of the main light, and the culling that turns
 * lights into grouped active records. Most culling tests add lights to a manager, run Cull against
 * parameters taken from a fixed camera, and inspect the order, counts, fades and screen rectangles
 * of the result. Others call a single stage directly, such as the sphere test or the setup of one
 * record. Shared light data is reference counted: a test holds one reference and each active
 * record another, so records have to be cleared and nodes unlinked before the lights go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Cameras/CameraCullingParameters.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

namespace
{
// A light of the test: its shared data (reset, placed, precalculated) and its node in the manager.
struct TestLight
{
    // The new data starts with one reference, which the destructor gives back. The destructor does
    // not call RemoveLight, so a test unlinks the node from its manager first.
    explicit TestLight(int type) : data(TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer))
    {
        data->Reset();
        data->m_Type = type;
        node.light = data;
    }
    ~TestLight() { data->Release(); }
    // A copy would release the same data twice, and the manager links nodes by address.
    TestLight(const TestLight&) = delete;
    TestLight& operator=(const TestLight&) = delete;

    // Placed at position, its forward axis along +z or -z.
    TestLight& At(const Vector3f& position, bool facingAway = false)
    {
        Matrix4x4f pose;
        if (facingAway)
            pose.SetBasis(Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
        else
            pose.SetIdentity();
        pose.SetPosition(position);
        data->SetLocalToWorld(pose);
        // Precalculation follows the placement, so values derived from the pose are up to date.
        // Type and range have to be set before this call as well.
        data->Precalc();
        return *this;
    }

    SharedLightData* data;
    LightManager::Node node;
};

// A camera at the origin looking along +z (near 0.3, far 100, 60 degrees, square), its culling
// parameters, and a manager of the test's lights.
class LightCulling : public CameraFixture
{
protected:
    void SetUp() override
    {
        m_Camera = MakeCameraOnTarget(100, 100);
        // The far plane is set before the culling parameters are taken from the camera, since they
        // would otherwise describe the old one.
        m_Camera->SetFar(100.0f);
        SetupCameraCullingParameters(*m_Camera, m_Parameters);
    }
    void TearDown() override
    {
        // The order matters: records drop their references, then nodes are unlinked, then the
        // lights are destroyed. Freeing lights earlier would leave the manager with dangling
        // nodes.
        m_Active.Clear();
        for (auto& light : m_Lights)
            m_Manager.RemoveLight(light->node);
        m_Lights.clear();
        CameraFixture::TearDown();
    }

    TestLight& Add(int type, const Vector3f& position, float range = 1.0f)
    {
        // Held by pointer so that growing the vector does not move a light whose node is already
        // linked or whose reference a test still uses.
        m_Lights.push_back(std::make_unique<TestLight>(type));
        TestLight& light = *m_Lights.back();
        // Assigned before At, which runs the precalculation.
        light.data->m_Range = range;
        light.At(position);
        m_Manager.AddLight(light.node);
        return light;
    }
    void Cull() { CullLights(m_Manager, m_Parameters, nullptr, m_Active); }

    Camera* m_Camera = nullptr;
    CameraCullingParameters m_Parameters;
    LightManager m_Manager;
    ActiveLights m_Active;
    std::vector<std::unique_ptr<TestLight>> m_Lights;
};

TEST(LightManager, KeepsEnableOrderAndMovesReaddedLightsToTheTail)
{
    LightManager manager;
    TestLight a(kLightPoint), b(kLightPoint), c(kLightPoint);
    manager.AddLight(a.node);
    manager.AddLight(b.node);
    manager.AddLight(c.node);
    // Adding a linked node again moves it to the tail without counting it twice: a, b, c becomes
    // b, c, a and the count stays 3.
    manager.AddLight(a.node);
    std::vector<SharedLightData*> order;
    for (const LightManager::Node* node = manager.Begin(); node != manager.End(); node = node->next)
        order.push_back(node->light);
    EXPECT_EQ(order, (std::vector<SharedLightData*>{b.data, c.data, a.data}));
    EXPECT_EQ(manager.GetLightCount(), 3u);
    manager.RemoveLight(c.node);
    manager.RemoveLight(c.node); // not linked any more: nothing happens
    EXPECT_EQ(manager.GetLightCount(), 2u);
    EXPECT_EQ(manager.Begin()->next->light, a.data);
    // The lights are destroyed before the manager at the end of the scope, so the remaining nodes
    // are unlinked by hand.
    manager.RemoveLight(a.node);
    manager.RemoveLight(b.node);
}

TEST(LightManager, RealtimeEligibility)
{
    struct Case
    {
        const char* what;
        int type;
        int bakedIndex;
        int lightmapping;
        uint32_t lightMask;
        float intensity, range, spotAngle;
        bool valid;
    };
    // The rows pair up around the limits. A point light passes with a range of 1e-8 and fails at
    // 0, while a spot light already fails at 0.0009. A directional light passes with range and
    // angle 0, as neither applies to it. The mask 0xF0 shares no bit with the 0x0F tested below.
    const Case cases[] = {
        {"point", kLightPoint, -1, 4, ~0u, 1.0f, 1.0f, 30.0f, true},
        {"area", kLightArea, -1, 4, ~0u, 1.0f, 1.0f, 30.0f, false},
        {"baked, mixed", kLightPoint, 0, 4, ~0u, 1.0f, 1.0f, 30.0f, false},
        {"baked, realtime mode", kLightPoint, 0, 1, ~0u, 1.0f, 1.0f, 30.0f, true},
        {"other layers", kLightPoint, -1, 4, 0xF0u, 1.0f, 1.0f, 30.0f, false},
        {"dim", kLightDirectional, -1, 4, ~0u, 0.0009f, 1.0f, 30.0f, false},
        {"point range 0", kLightPoint, -1, 4, ~0u, 1.0f, 0.0f, 30.0f, false},
        {"point range 1e-8", kLightPoint, -1, 4, ~0u, 1.0f, 1e-8f, 30.0f, true},
        {"spot short", kLightSpot, -1, 4, ~0u, 1.0f, 0.0009f, 30.0f, false},
        {"spot narrow", kLightSpot, -1, 4, ~0u, 1.0f, 1.0f, 0.0009f, false},
        {"directional", kLightDirectional, -1, 4, ~0u, 1.0f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        TestLight light(c.type);
        light.data->m_BakedIndex = c.bakedIndex;
        light.data->m_Lightmapping = c.lightmapping;
        light.data->m_CullingMask = c.lightMask;
        light.data->m_Intensity = c.intensity;
        light.data->m_Range = c.range;
        light.data->m_SpotAngle = c.spotAngle;
        EXPECT_EQ(IsValidRealtimeLight(*light.data, 0x0Fu), c.valid) << c.what;
    }
}

TEST(LightManager, MainLightByImportance)
{
    TestLight first(kLightDirectional), second(kLightDirectional), shadowed(kLightDirectional), quiet(kLightDirectional);
    shadowed.data->m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    shadowed.data->m_Shadows.m_Type = kLightShadowsHard;
    quiet.data->m_RenderMode = kLightRenderModeNotImportant;
    // Eight times brighter than the plain lights, so if it is passed over, its render mode is the
    // reason and not its brightness.
    quiet.data->m_Intensity = 8.0f;
    {
        SharedLightData* lights[] = {first.data, second.data};
        EXPECT_EQ(FindMainLightIndex(lights, 2), 0); // equal: the first enabled wins
    }
    {
        // Grey and shadowed (0.5 x 16 = 8) beats plain white (1) ...
        SharedLightData* lights[] = {first.data, shadowed.data};
        EXPECT_EQ(FindMainLightIndex(lights, 2), 1);
        // ... until the other is more than 16 times as important.
        first.data->m_Intensity = 8.5f;
        EXPECT_EQ(FindMainLightIndex(lights, 2), 0);
    }
    {
        SharedLightData* lights[] = {quiet.data};
        EXPECT_EQ(FindMainLightIndex(lights, 1), -1);
        ActiveLights active;
        // A light that may not be the main light still gets its record, and the record takes a
        // reference.
        AddDirectionalActiveLights(lights, 1, active);
        EXPECT_FALSE(active.hasMainLight);
        EXPECT_EQ(active.size(), 1u);
        EXPECT_EQ(active.directionalCount, 1u);
        EXPECT_EQ(quiet.data->GetRefCount(), 2);
    }
    // Leaving the scope destroyed the active list, which returned its reference.
    EXPECT_EQ(quiet.data->GetRefCount(), 1);
    LightManager manager;
    manager.AddLight(quiet.node);
    EXPECT_EQ(manager.FindMainDirectionalLight(false), nullptr);
    manager.AddLight(second.node);
    EXPECT_EQ(manager.FindMainDirectionalLight(true), second.data);
    manager.RemoveLight(quiet.node);
    manager.RemoveLight(second.node);
}

TEST_F(LightCulling, RecordsAreGroupedByTypeAndScreenState)
{
    // Manager order deliberately mixed; the view looks along +z.
    Add(kLightPoint, Vector3f(0, 0, 10));
    TestLight& offSpot = Add(kLightSpot, Vector3f(0, 0, 10));
    Add(kLightDirectional, Vector3f(0, 0, 0));
    Add(kLightSpot, Vector3f(1, 0, 8));
    TestLight& sun = Add(kLightDirectional, Vector3f(0, 0, 0));
    // Shadows make this light outrank the directional light added before it, so it has to move to
    // record 0.
    sun.data->m_Shadows.m_Type = kLightShadowsSoft;
    Add(kLightPoint, Vector3f(0, 0, -5)); // behind the camera, 5 radii away: dropped
    TestLight& offPoint = Add(kLightPoint, Vector3f(0, 0, 0));
    // The off-screen point light's sphere lies 1.5 radii beyond the left plane.
    const Plane& left = m_Parameters.cullingPlanes[0];
    // Plane normals point inward. Going back by the point's own distance plus 1.5 leaves it at
    // -1.5, which is 1.5 radii for a range of 1.
    offPoint.At(Vector3f(0, 0, 10) - left.normal * (left.GetDistanceToPoint(Vector3f(0, 0, 10)) + 1.5f));
    // The off-screen spot faces away from a point just behind the near plane: visible sphere, but
    // its whole volume lies behind the camera plane.
    offSpot.At(Vector3f(0, 0, -0.2f), true);

    Cull();
    // Seven lights were added and the one behind the camera is gone.
    ASSERT_EQ(m_Active.size(), 6u);
    EXPECT_TRUE(m_Active.hasMainLight);
    EXPECT_TRUE(m_Active.anyDirectionalCastsShadows);
    EXPECT_EQ(m_Active[0].light, sun.data); // the shadowed directional light is the main light
    EXPECT_EQ(m_Active.directionalCount, 2u);
    EXPECT_EQ(m_Active.onScreenSpotCount, 1u);
    EXPECT_EQ(m_Active.onScreenPointCount, 1u);
    EXPECT_EQ(m_Active.offScreenSpotCount, 1u);
    EXPECT_EQ(m_Active.offScreenPointCount, 1u);
    // The groups are directional, on-screen spot, on-screen point, off-screen spot and off-screen
    // point. Consumers can find each group from the counts alone.
    const int expectedTypes[] = {kLightDirectional, kLightDirectional, kLightSpot, kLightPoint, kLightSpot, kLightPoint};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_Active[i].lightType, expectedTypes[i]) << i;
    EXPECT_TRUE(m_Active[2].isOnScreen);
    EXPECT_FLOAT_EQ(m_Active[2].fade, 1.0f);
    EXPECT_EQ(m_Active[4].light, offSpot.data);
    EXPECT_TRUE(m_Active[4].isOffScreen);
    // Its sphere still touches the view, so there is no distance fade. It counts as off-screen
    // because its rectangle is empty.
    EXPECT_FLOAT_EQ(m_Active[4].fade, 1.0f);
    EXPECT_EQ(m_Active[5].light, offPoint.data);
    // The fade falls from 1 at one radius outside to 0 at two: 2 - 1.5 = 0.5.
    EXPECT_NEAR(m_Active[5].fade, 0.5f, 1e-4f);
    EXPECT_EQ(m_Active[5].screenRects[0].width, 0.0f);
    // Every record holds a reference until the list is cleared.
    EXPECT_EQ(sun.data->GetRefCount(), 2);
    m_Active.Clear();
    EXPECT_EQ(sun.data->GetRefCount(), 1);
}

TEST(LightCullingTest, SphereTestFadesNearLightsAndDropsFarOnes)
{
    CameraCullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), 0.0f); // inside: x >= 0
    parameters.cullingPlaneCount = 1;
    struct Case
    {
        float x;
        int state;
        float fade;
    };
    // States are 1 for touching, 0 for near but outside, and -1 for dropped. With radius 2, x =
    // -2.5 lies 1.25 radii outside and fades to 0.75, and x = -3 lies 1.5 radii outside and fades
    // to 0.5. At x = -4 the distance reaches two radii, so the light is dropped and the fade stays
    // as it was.
    const Case cases[] = {{0.5f, 1, 1.0f}, {-1.9f, 1, 1.0f}, {-3.0f, 0, 0.5f}, {-2.5f, 0, 0.75f}, {-4.0f, -1, 1.0f}};
    for (const Case& c : cases)
    {
        // Reset for each case, since the function does not have to write it for a dropped light.
        float fade = 1.0f;
        EXPECT_EQ(CullLocalLight(parameters, Sphere{Vector3f(c.x, 0, 0), 2.0f}, fade), c.state) << c.x;
        EXPECT_NEAR(fade, c.fade, 1e-6f) << c.x;
    }
}

TEST_F(LightCulling, ScreenRectanglesOfPointAndSpotVolumes)
{
    TestLight& point = Add(kLightPoint, Vector3f(0, 0, 10), 1.0f);
    Rectf rects[2];
    uint8_t mask = 0;
    CalculateLightScreenRects(m_Parameters, *point.data, rects, mask);
    EXPECT_EQ(mask, 1);
    // A centred cube is a centred square; its near face (z = 9) bounds it.
    const float halfWidth = 1.0f / (9.0f * std::tan(30.0f * 3.14159265f / 180.0f)) * 0.5f;
    EXPECT_NEAR(rects[0].x + rects[0].width * 0.5f, 0.5f, 1e-4f);
    EXPECT_NEAR(rects[0].width, 2.0f * halfWidth, 1e-3f);
    EXPECT_NEAR(rects[0].width, rects[0].height, 1e-4f);

    // Stereo: both eyes see it through their own matrices.
    m_Parameters.stereo = true;
    CalculateLightScreenRects(m_Parameters, *point.data, rects, mask);
    // The mask has one bit per eye, so 3 means that both have a rectangle.
    EXPECT_EQ(mask, 3);

    // A volume straddling the camera plane is clipped there and fills the view.
    m_Parameters.stereo = false;
    // The volume now spans z from -0.5 to 1.5. Projecting its corners behind the camera without
    // clipping would give a meaningless rectangle.
    point.At(Vector3f(0, 0, 0.5f));
    CalculateLightScreenRects(m_Parameters, *point.data, rects, mask);
    EXPECT_EQ(mask, 1);
    EXPECT_NEAR(rects[0].width, 1.0f, 1e-5f);

    // A spot light facing away from just behind the camera projects to nothing.
    TestLight& spot = Add(kLightSpot, Vector3f(0, 0, -0.2f));
    spot.At(Vector3f(0, 0, -0.2f), true);
    CalculateLightScreenRects(m_Parameters, *spot.data, rects, mask);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(rects[0].width, 0.0f);
}

TEST_F(LightCulling, LocalRecordDepthsShadowsAndBakedLights)
{
    m_Parameters.shadowDistance = 20.0f;
    TestLight& nearPoint = Add(kLightPoint, Vector3f(0, 0, 1), 1.0f);
    TestLight& farPoint = Add(kLightPoint, Vector3f(0, 0, 99.5f), 1.0f);
    TestLight& bakedPoint = Add(kLightPoint, Vector3f(0, 0, 50), 1.0f);
    bakedPoint.data->m_BakedIndex = 0;
    bakedPoint.data->m_Lightmapping = kLightmappingRealtimeOnly;
    // Full rectangles go in, so a zero width afterwards must have been written by the setup.
    const Rectf full[2] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 1, 1)};

    ActiveLight record{};
    // The sphere spans z from 0 to 2 and so crosses the near plane at 0.3. It also lies well
    // within the shadow distance of 20.
    SetupActiveLocalLight(m_Parameters, Sphere{Vector3f(0, 0, 1), 1.0f}, full, false, true, *nearPoint.data, record, 1.0f);
    EXPECT_TRUE(record.intersectsNear);
    EXPECT_FALSE(record.intersectsFar);
    EXPECT_TRUE(record.castsShadows);
    EXPECT_EQ(record.lightmapBakeType, 0);
    // Setup takes a reference for the record. This record is not part of an ActiveLights list that
    // would return it, so it is released before the record is used again.
    record.light->Release();

    // Here the sphere spans 98.5 to 100.5, across the far plane at 100.
    SetupActiveLocalLight(m_Parameters, Sphere{Vector3f(0, 0, 99.5f), 1.0f}, full, false, true, *farPoint.data, record, 1.0f);
    EXPECT_FALSE(record.intersectsNear);
    EXPECT_TRUE(record.intersectsFar);
    EXPECT_FALSE(record.castsShadows); // beyond the shadow distance
    EXPECT_TRUE(record.isOnScreen);
    record.light->Release();

    // Baked except for its shadows, and out of shadow range: nothing left to draw.
    SetupActiveLocalLight(m_Parameters, Sphere{Vector3f(0, 0, 50), 1.0f}, full, false, true, *bakedPoint.data, record, 1.0f);
    EXPECT_EQ(record.lightmapBakeType, 1);
    EXPECT_FALSE(record.isOnScreen);
    EXPECT_EQ(record.screenRects[0].width, 0.0f);
    record.light->Release();

    // The shadow-culling sphere removes shadows of lights that do not touch it.
    m_Parameters.hasShadowCullingSphere = true;
    m_Parameters.shadowCullingSphere = Sphere{Vector3f(0, 0, 10), 2.0f};
    // The same light cast shadows above. It reaches z = 2 while the shadow sphere begins at z = 8,
    // so the new sphere is what removes them.
    SetupActiveLocalLight(m_Parameters, Sphere{Vector3f(0, 0, 1), 1.0f}, full, false, true, *nearPoint.data, record, 1.0f);
    EXPECT_FALSE(record.castsShadows);
    record.light->Release();
}

// Extra lights from a callback that adds enough records to make the array grow several times.
struct ExtraLights
{
    SharedLightData* light;
    int calls = 0;
    int perCall = 40;
};

void AddExtraLights(void* userData, const CameraCullingParameters& parameters, void*, ActiveLights& lights,
                    uint64_t* onScreenCount, int lightType)
{
    ExtraLights& extra = *static_cast<ExtraLights*>(userData);
    ++extra.calls;
    // Calls are counted before this check, so the spot round shows up in the total although it
    // adds nothing.
    if (lightType != kLightPoint)
        return;
    for (int i = 0; i < extra.perCall; ++i)
    {
        // An index is kept, not a reference: adding a record can move the array, so lights[index]
        // is looked up afresh.
        const size_t index = AddActiveLight(lights);
        SetupActiveLocalLight(parameters, Sphere{Vector3f(0, 0, 5), 1.0f}, nullptr, false, true, *extra.light, lights[index],
                              1.0f);
        // The culling code learns about the new records through this count. Without it, the group
        // sizes would not match the array.
        ++*onScreenCount;
    }
}

TEST_F(LightCulling, CallbackLightsFollowTheirTypesOnScreenRecords)
{
    // Not added to the manager, so the records that refer to it come from the callback.
    TestLight extraLight(kLightPoint);
    extraLight.At(Vector3f(0, 0, 5));
    ExtraLights extra{extraLight.data};
    ASSERT_TRUE(GetLightCullingCallbacks().Register(nullptr, &AddExtraLights, &extra));
    Add(kLightPoint, Vector3f(0, 0, 10));
    TestLight& offPoint = Add(kLightPoint, Vector3f(0, 0, 0));
    const Plane& left = m_Parameters.cullingPlanes[0];
    offPoint.At(Vector3f(0, 0, 10) - left.normal * (left.GetDistanceToPoint(Vector3f(0, 0, 10)) + 1.5f));
    Cull();
    // The callback list is global and extra is a local, so the entry is removed here, before an
    // ASSERT can end the test early.
    GetLightCullingCallbacks().Unregister(&AddExtraLights, &extra);

    EXPECT_EQ(extra.calls, 2); // after the spot lights, after the point lights
    // One on-screen light, 40 from the callback and one off-screen light. The extras take records
    // 1 to 40, which pushes the off-screen light to 41.
    ASSERT_EQ(m_Active.size(), 42u);
    EXPECT_EQ(m_Active.onScreenPointCount, 41u);
    EXPECT_EQ(m_Active.offScreenPointCount, 1u);
    EXPECT_EQ(m_Active[1].light, extraLight.data);
    EXPECT_EQ(m_Active[41].light, offPoint.data);
    // 40 records plus the test's own reference.
    EXPECT_EQ(extraLight.data->GetRefCount(), 41);
}

TEST_F(LightCulling, ManyLightsThroughTheJobsMatchTheSerialTests)
{
    // Lights scattered in and around the view: more than one job's worth.
    for (int i = 0; i < 300; ++i)
    {
        // Fixed multipliers and remainders scatter the lights the same way on each run: x from -30
        // to 30, y from -20 to 20 and z from -10 to 79.
        const float x = static_cast<float>((i * 37) % 61 - 30);
        const float y = static_cast<float>((i * 17) % 41 - 20);
        const float z = static_cast<float>((i * 29) % 90 - 10);
        Add(i % 3 == 0 ? kLightSpot : kLightPoint, Vector3f(x, y, z), 1.0f + static_cast<float>(i % 5));
    }
    Cull();

    // The same tests one light at a time, in manager order.
    std::vector<SharedLightData*> onSpot, onPoint, offSpot, offPoint;
    for (const auto& light : m_Lights)
    {
        SharedLightData& data = *light->data;
        // A spot's sphere is widened by the inverse cosine to cover the rim of its cone. The bare
        // range could yield other states than the culling does.
        const float radius = data.m_Type == kLightSpot ? data.m_Range * data.m_SpotInverseCosine : data.m_Range;
        float fade = 1.0f;
        const int state = CullLocalLight(m_Parameters, Sphere{data.GetWorldPosition(), radius}, fade);
        if (state < 0)
            continue;
        Rectf rects[2];
        uint8_t mask = 0;
        if (state > 0)
            CalculateLightScreenRects(m_Parameters, data, rects, mask);
        // A light whose sphere passes but whose rectangle is empty belongs to the off-screen
        // group.
        const bool onScreen = state > 0 && mask != 0;
        auto& list = data.m_Type == kLightSpot ? (onScreen ? onSpot : offSpot) : (onScreen ? onPoint : offPoint);
        list.push_back(&data);
    }
    std::vector<SharedLightData*> expected;
    // Spots come before points, as in the active list. No directional lights were added, so record
    // 0 is already the first spot.
    for (auto* list : {&onSpot, &onPoint})
        expected.insert(expected.end(), list->begin(), list->end());
    // Guards against a scatter that leaves nearly nothing on screen, which would make the
    // comparison below prove little.
    ASSERT_GT(expected.size(), 20u);
    ASSERT_EQ(m_Active.onScreenSpotCount + m_Active.onScreenPointCount, expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m_Active[i].light, expected[i]) << i;
    // Off-screen lights: the visible ones without a rectangle come first in the serial order only
    // within their group, so compare as sets.
    std::vector<SharedLightData*> actualOff, expectedOff(offSpot);
    expectedOff.insert(expectedOff.end(), offPoint.begin(), offPoint.end());
    for (size_t i = expected.size(); i < m_Active.size(); ++i)
        actualOff.push_back(m_Active[i].light);
    // Sorting by address gives both lists one common order, so the comparison ignores how the
    // groups were filled.
    std::sort(actualOff.begin(), actualOff.end());
    std::sort(expectedOff.begin(), expectedOff.end());
    EXPECT_EQ(actualOff, expectedOff);
    EXPECT_EQ(m_Active.offScreenSpotCount, offSpot.size());
}

TEST(LightCullingTest, UnsupportedTypesAreReportedAndSkipped)
{
    LightManager manager;
    TestLight odd(kLightPoint);
    // Set after construction to a value that matches neither the directional nor the local types.
    odd.data->m_Type = 7;
    manager.AddLight(odd.node);
    dynamic_array<SharedLightData*> directional(MemoryLabel::TempAlloc);
    LocalLightList local(MemoryLabel::TempAlloc);
    CameraCullingParameters parameters;
    // The capture has to exist before the split, which logs the error while it walks the list.
    LogCapture log;
    SplitLightsByType(manager, directional, local, parameters);
    EXPECT_EQ(log.CountContaining("Unsupported light type", kLogTypeError), 1u);
    EXPECT_TRUE(directional.empty());
    EXPECT_TRUE(local.lights.empty());
    manager.RemoveLight(odd.node);
}

TEST(LightCullingTest, TextureBindingOfNoTextureIsTheZeroId)
{
    TextureBindingInfo info;
    // A nonzero id beforehand shows that the function overwrites the field and does not merely
    // leave it at zero.
    info.textureID = 77;
    FillTextureBindingInfo(info, nullptr, true);
    EXPECT_EQ(info.textureID, 0u);
}
} // namespace
