/*
 * Runs a particle system's lights module for one short step and compares the light nodes it makes
 * with values worked out by hand. The tests build a template lamp, attach it to a lit system,
 * overwrite the particle storage directly, run an update and read the module's active list. The
 * order matters: flags, positions and switches must be in place before the update that turns them
 * into nodes. Later tests pass those nodes to camera culling, whose records hold counted
 * references to them, so reference counts and teardown order are checked as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Runtime/Cameras/CameraCullingParameters.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/Particles/Modules/LightsModule.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// An absolute bound, fit for values of a few units. Checks affected by the step's own motion or
// ageing pass a wider one.
constexpr float kTolerance = 1e-5f;
// One short step: the post-integration pass runs only for a real step.
constexpr float kStep = 0.001f;

// The result is a snapshot in list order that owns nothing. Its pointers keep their meaning when
// nodes move between the active and free lists, which the recycling test uses to recognise a node.
std::vector<const ParticleLightNode*> Nodes(const ParticleLightList& list)
{
    std::vector<const ParticleLightNode*> out;
    for (const ParticleLightNode* node = list.First(); node != nullptr; node = list.Next(*node))
        out.push_back(node);
    return out;
}

// The tolerance applies to each axis by itself, not to the distance. The checks do not abort, so
// one failure still reports the other axes.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A playing system with its lights module on, and template lights on game objects of their own.
class LightsModuleTests : public ParticleSystemTest
{
protected:
    // The culling records are dropped first because they hold references to light nodes. The lamps
    // go next, and the base class tears down last.
    void TearDown() override
    {
        m_Active.Clear();
        // Lamps are looked up by id because a test may already have destroyed one itself. The
        // lookup then finds nothing and the entry is skipped.
        for (int32_t id : m_Lights)
        {
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
        }
        ParticleSystemTest::TearDown();
    }

    // The template's numbers differ from one another, so a swapped colour channel or a mixed-up
    // range and intensity shows in the results.
    Light* MakeLight(int type, float range = 2.0f, float intensity = 1.5f)
    {
        GameObject* gameObject = CreateGameObject("Lamp", {"Transform", "Light"});
        m_Lights.push_back(gameObject->GetInstanceID());
        auto* light = gameObject->GetComponent<Light>();
        light->SetLightType(type);
        light->SetRange(range);
        light->SetIntensity(intensity);
        light->SetSpotAngle(60.0f);
        light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        // Comes after the last setter, so that the change is announced with the final values.
        light->OnChanged();
        return light;
    }

    // `count` particles, all lit, with the template light `light`.
    ParticleSystem* MakeLitSystem(Light* light, int count)
    {
        ParticleSystem* system = MakeSystem();
        // In world space, the positions a test writes into the storage are directly the expected
        // light positions.
        system->GetSettings().moveWithTransform = kParticleSpaceWorld;
        LightsModule& lights = system->GetLightsModule();
        lights.enabled = true;
        // With a ratio of 1 the node count equals the particle count. A test that wants an unlit
        // particle clears its flag afterwards, and the flag stays cleared through later updates.
        lights.ratio = 1.0f;
        lights.light = PPtr<Light>(light);
        system->Play();
        system->Emit(count);
        return system;
    }

    // The default velocity overwrites what emission gave the particle, so the step does not carry
    // it away from its place. The index must be below the storage's count; nothing here checks it.
    static void Place(ParticleStorage& storage, int i, const Vector3f& p, const Vector3f& v = Vector3f(0, 0, 0))
    {
        storage.positionX[i] = p.x;
        storage.positionY[i] = p.y;
        storage.positionZ[i] = p.z;
        storage.velocityX[i] = v.x;
        storage.velocityY[i] = v.y;
        storage.velocityZ[i] = v.z;
    }

    // A camera at the origin looking along -z: 60 degrees, square, near 0.3, far 100.
    static CameraCullingParameters LookDownMinusZ(uint32_t cullingMask = 0xFFFFFFFFu)
    {
        CameraCullingParameters parameters;
        parameters.forward = Vector3f(0, 0, -1);
        parameters.cullingMask = cullingMask;
        parameters.nearClip = parameters.projectionNear = 0.3f;
        parameters.farClip = 100.0f;
        // The same near and far distances as in the fields above, so that matrix and parameters
        // describe one frustum. Half its width at distance 10 is 10 * tan(30 degrees), about 5.77,
        // which sets how far sideways the tests may put visible particles.
        parameters.worldToClip[0].SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // The planes are taken from the matrix, so this has to follow the projection's setup.
        ExtractProjectionPlanes(parameters.worldToClip[0], parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        return parameters;
    }

    // Records of the latest culling. They keep the lights they name alive, so a test that compares
    // counts clears them or lets the culling refill them.
    ActiveLights m_Active;

private:
    std::vector<int32_t> m_Lights;
};
} // namespace

// Colour, intensity and range of each lit particle's light by the module's three switches.
TEST_F(LightsModuleTests, EachLitParticleGetsACopyOfTheTemplateWithItsOwnValues)
{
    struct Case
    {
        bool color, alpha, size;
        ColorRGBAf expectedColor;
        float expectedIntensity, expectedRange;
    };
    // A particle alpha of 102 is 0.4, giving an intensity of 1.5 * 0.4 = 0.6, and a size of 3
    // gives a range of 2 * 3 = 6. The second row shows that alpha still dims the light when the
    // colour comes from the template, the third that a particle's colour alone leaves the
    // intensity untouched.
    const Case cases[] = {
        {true, true, true, ColorRGBAf(1, 0, 0, 102 / 255.0f), 1.5f * 102 / 255.0f, 2.0f * 3.0f},
        {false, true, true, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.5f * 102 / 255.0f, 2.0f * 3.0f},
        {true, false, false, ColorRGBAf(1, 0, 0, 102 / 255.0f), 1.5f, 2.0f},
        {false, false, true, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.5f, 2.0f * 3.0f},
    };
    Light* light = MakeLight(kLightPoint);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "colour " << c.color << " alpha " << c.alpha << " size " << c.size);
        ParticleSystem* system = MakeLitSystem(light, 3);
        LightsModule& lights = system->GetLightsModule();
        lights.useParticleColor = c.color;
        lights.alphaAffectsIntensity = c.alpha;
        lights.sizeAffectsRange = c.size;
        ParticleStorage& storage = system->GetStorage();
        ASSERT_EQ(storage.Count(), 3);
        // Unlighting the middle particle makes node and particle numbers differ: the second node
        // belongs to particle 2.
        storage.lightFlags.Set(1, false);
        for (int i = 0; i < 3; ++i)
        {
            Place(storage, i, Vector3f(static_cast<float>(i), 2, -3));
            storage.color[i] = ColorRGBA32(255, 0, 0, 102);
            storage.sizeX[i] = 3.0f;
        }
        system->UpdateImmediate(0, 0, kStep);

        const auto nodes = Nodes(lights.GetActiveLights());
        ASSERT_EQ(nodes.size(), 2u) << "particles 0 and 2 are lit";
        std::set<int32_t> ids;
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            const ParticleLightNode& node = *nodes[n];
            const int i = n == 0 ? 0 : 2;
            EXPECT_EQ(node.m_Type, kLightPoint);
            ExpectNear(node.GetWorldPosition(), Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]), "position");
            // A node's inverse pose must take its own position back to the origin, which fails if
            // the two were built from different poses.
            ExpectNear(node.m_WorldToLocal.MultiplyPoint3(node.GetWorldPosition()), Vector3f(0, 0, 0), "inverse pose");
            EXPECT_NEAR(node.m_Color.r, c.expectedColor.r, kTolerance);
            EXPECT_NEAR(node.m_Color.g, c.expectedColor.g, kTolerance);
            EXPECT_NEAR(node.m_Color.b, c.expectedColor.b, kTolerance);
            EXPECT_NEAR(node.m_Color.a, c.expectedColor.a, kTolerance);
            EXPECT_NEAR(node.m_Intensity, c.expectedIntensity, kTolerance);
            EXPECT_NEAR(node.m_Range, c.expectedRange, kTolerance);
            EXPECT_NE(node.m_OwnerInstanceID, light->GetSharedLightData().m_OwnerInstanceID);
            // A set swallows duplicates, so its size after the loop shows whether two nodes share
            // an id.
            ids.insert(node.m_OwnerInstanceID);
        }
        EXPECT_EQ(ids.size(), 2u) << "each light has an id of its own";
    }
}

// The curves scale range and intensity over the particle's life; the particle scale of the
// emitter scales the range by its cube root; 3D sizes by the render mode.
TEST_F(LightsModuleTests, CurvesScaleAnd3DSizesShapeTheRange)
{
    Light* light = MakeLight(kLightPoint, 1.0f, 1.0f);
    ParticleSystem* system = MakeLitSystem(light, 1);
    LightsModule& lights = system->GetLightsModule();
    // Halfway through its life the particle reads 2 from the ramp 1 to 3, and 1 from the ramp 2 to
    // 0. The template's range and intensity are 1, so the results are the curve values themselves.
    // The tolerance leaves room for the ageing within the step.
    SetRampCurve(lights.rangeCurve, 1.0f, 3.0f);
    SetRampCurve(lights.intensityCurve, 2.0f, 0.0f);
    ParticleStorage& storage = system->GetStorage();
    storage.agePercent[0] = 50.0f;
    system->UpdateImmediate(0, 0, kStep);
    ASSERT_EQ(lights.GetActiveLights().size(), 1u);
    EXPECT_NEAR(lights.GetActiveLights().First()->m_Range, 2.0f, 5e-3f);
    EXPECT_NEAR(lights.GetActiveLights().First()->m_Intensity, 1.0f, 5e-3f);

    SetConstant(lights.rangeCurve, 1.0f);
    system->GetInitialModule().size3D = true;
    // This update switches the storage to 3D sizes. The three sizes are written only after it,
    // once the assertion has confirmed the switch.
    system->UpdateImmediate(0, 0, kStep);
    ASSERT_TRUE(storage.size3D);
    storage.sizeX[0] = 2.0f;
    storage.sizeY[0] = 4.0f;
    storage.sizeZ[0] = 8.0f;
    system->UpdateImmediate(0, 0, kStep);
    // The sizes 2, 4 and 8 give sqrt(8), about 2.83, without the depth, and the cube root of 64,
    // which is 4, with it.
    EXPECT_NEAR(lights.GetActiveLights().First()->m_Range, std::sqrt(8.0f), 1e-4f) << "billboards: sqrt(x * y)";
    RendererOf(*system)->SetRenderMode(kParticleGeometryMeshInstances);
    system->UpdateImmediate(0, 0, kStep);
    EXPECT_NEAR(lights.GetActiveLights().First()->m_Range, 4.0f, 1e-4f) << "meshes: cbrt(x * y * z)";
}

// Spot lights look along the particle's motion, (1, 0, 0) at rest, through the emitter's pose in
// local simulation.
TEST_F(LightsModuleTests, SpotLightsFaceAlongTheParticlesMotion)
{
    struct Case
    {
        int space;
        Vector3f velocity;
        Vector3f forward;
        Vector3f position;
    };
    const Case cases[] = {
        {kParticleSpaceWorld, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)},
        {kParticleSpaceWorld, Vector3f(0, 0, -2), Vector3f(0, 0, -1), Vector3f(1, 0, 0)},
        // The emitter turned 90 degrees about z maps local x onto world y.
        {kParticleSpaceLocal, Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
    };
    Light* light = MakeLight(kLightSpot);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " velocity " << c.velocity.z);
        ParticleSystem* system = MakeLitSystem(light, 1);
        system->GetSettings().moveWithTransform = c.space;
        // The emitter is turned in the world-space cases too. Their expected directions ignore the
        // turn, which proves that only local simulation goes through the emitter's pose.
        system->GetGameObjectPtr()->FindTransform()->SetLocalRotation(UnitAxisAngleToQuaternion(90.0f, Vector3f(0, 0, 1)));
        ParticleStorage& storage = system->GetStorage();
        Place(storage, 0, Vector3f(1, 0, 0), c.velocity);
        system->UpdateImmediate(0, 0, kStep);
        const ParticleLightNode* node = system->GetLightsModule().GetActiveLights().First();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, kLightSpot);
        EXPECT_FLOAT_EQ(node->m_SpotAngle, 60.0f);
        ExpectNear(node->GetForward(), c.forward, "forward");
        // A velocity of -2 moves the particle by 0.002 in a step of 0.001, more than the default
        // tolerance allows.
        ExpectNear(node->GetWorldPosition(), c.position, "position", 0.01f);
    }
}

// Nodes move between the lists; none is made while a free one waits, none is freed while the
// module lives; a new template withdraws the active ones at the preparation.
TEST_F(LightsModuleTests, NodesAreRecycledThroughTheFreeList)
{
    Light* first = MakeLight(kLightPoint);
    ParticleSystem* system = MakeLitSystem(first, 3);
    LightsModule& lights = system->GetLightsModule();
    ParticleStorage& storage = system->GetStorage();
    system->UpdateImmediate(0, 0, kStep);
    const auto made = Nodes(lights.GetActiveLights());
    ASSERT_EQ(made.size(), 3u);
    const int32_t id = made.back()->m_OwnerInstanceID;

    // Only particle 2 stays lit, so the three nodes split into one active and two free. The node
    // in use keeps its id, which shows that reuse does not hand out a new one.
    storage.lightFlags.Set(0, false);
    storage.lightFlags.Set(1, false);
    system->UpdateImmediate(0, 0, kStep);
    ASSERT_EQ(lights.GetActiveLights().size(), 1u);
    EXPECT_EQ(lights.GetFreeLights().size(), 2u);
    EXPECT_EQ(lights.GetActiveLights().First(), made.back()) << "the last free node is taken first";
    EXPECT_EQ(lights.GetActiveLights().First()->m_OwnerInstanceID, id);

    lights.light = PPtr<Light>(nullptr);
    system->UpdateImmediate(0, 0, kStep);
    EXPECT_TRUE(lights.GetActiveLights().empty()) << "no template, no lights";
    EXPECT_EQ(lights.GetFreeLights().size(), 3u);

    Light* second = MakeLight(kLightPoint, 5.0f);
    lights.light = PPtr<Light>(first);
    system->UpdateImmediate(0, 0, kStep);
    ASSERT_EQ(lights.GetActiveLights().size(), 1u);
    lights.light = PPtr<Light>(second);
    // The preparation is called by itself, without an update, to show that the withdrawal happens
    // here. The release below closes it before the next full update prepares again.
    lights.PrepareTemplate(system->GetState());
    EXPECT_TRUE(lights.GetActiveLights().empty()) << "a new template withdraws the old lights at once";
    lights.ReleaseTemplate(system->GetState());
    system->UpdateImmediate(0, 0, kStep);
    ASSERT_EQ(lights.GetActiveLights().size(), 1u);
    EXPECT_NEAR(lights.GetActiveLights().First()->m_Range, 5.0f, kTolerance);
    // Still the three nodes of the first update, after an unlighting, a missing template and two
    // template changes.
    EXPECT_EQ(lights.GetActiveLights().size() + lights.GetFreeLights().size(), 3u);
}

// The template's data outlives its light until the release after the update.
TEST_F(LightsModuleTests, ATemplateDestroyedDuringTheUpdateKeepsItsDataUntilTheRelease)
{
    Light* light = MakeLight(kLightPoint, 4.0f);
    ParticleSystem* system = MakeLitSystem(light, 2);
    LightsModule& lights = system->GetLightsModule();
    ParticleSystemRuntimeState& state = system->GetState();
    // Preparation, update and release are called one by one, so that the lamp can be destroyed
    // between the first two. The count of 2 is the light's own reference plus the one the state
    // took.
    lights.PrepareTemplate(state);
    ASSERT_NE(state.templateLightData, nullptr);
    EXPECT_EQ(state.templateLightData->GetRefCount(), 2);
    DestroyObjectChecked(light->GetGameObjectPtr(), true);
    ASSERT_EQ(state.templateLightData->GetRefCount(), 1) << "only the system's reference is left";
    // Works from the data held in the state, since the light component no longer exists.
    lights.UpdateLights(system->GetSettings(), state, system->GetStorage(), *system);
    ASSERT_EQ(lights.GetActiveLights().size(), 2u);
    EXPECT_NEAR(lights.GetActiveLights().First()->m_Range, 4.0f, kTolerance);
    lights.ReleaseTemplate(state);
    EXPECT_EQ(state.templateLightData, nullptr);
    // The dangling reference resolves to nothing: the next update withdraws the lights.
    system->UpdateImmediate(0, 0, kStep);
    EXPECT_TRUE(lights.GetActiveLights().empty());
}

// A camera gets at most maxLights visible lights of the asked type; others get none.
TEST_F(LightsModuleTests, CamerasGetAtMostMaxLightsOfTheTemplatesType)
{
    struct Case
    {
        int templateType;
        int askedType;
        int maxLights;
        uint32_t cameraMask;
        size_t expected;
    };
    const Case cases[] = {
        {kLightPoint, kLightPoint, 20, 0xFFFFFFFFu, 20},
        {kLightPoint, kLightPoint, 100, 0xFFFFFFFFu, 50}, // the 50 particles behind the camera are culled
        {kLightPoint, kLightPoint, 1, 0xFFFFFFFFu, 1},
        {kLightPoint, kLightPoint, 0, 0xFFFFFFFFu, 0},
        {kLightPoint, kLightSpot, 20, 0xFFFFFFFFu, 0},
        {kLightSpot, kLightSpot, 20, 0xFFFFFFFFu, 20},
        {kLightDirectional, kLightPoint, 20, 0xFFFFFFFFu, 0},
        {kLightPoint, kLightPoint, 20, 0u, 0}, // not real-time for the camera's mask
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "template " << c.templateType << " asked " << c.askedType << " max " << c.maxLights);
        Light* light = MakeLight(c.templateType, 1.0f);
        ParticleSystem* system = MakeLitSystem(light, 100);
        LightsModule& lights = system->GetLightsModule();
        lights.maxLights = c.maxLights;
        ParticleStorage& storage = system->GetStorage();
        // Ten columns from x = -1.5 to 1.2, well inside the frustum at distance 10. The first
        // fifty lie in front of the camera and the rest as far behind it; with a range of 1 no
        // light reaches across.
        for (int i = 0; i < 100; ++i)
            Place(storage, i, Vector3f(static_cast<float>(i % 10) * 0.3f - 1.5f, 0, i < 50 ? -10.0f : 10.0f));
        system->UpdateImmediate(0, 0, kStep);
        // The cap applies to what a camera is given, not to the nodes: even a maximum of 0 leaves
        // 100 of them.
        ASSERT_EQ(lights.GetActiveLights().size(), 100u) << "every lit particle keeps its node";

        // Systems of earlier cases are still alive, but this module is asked directly, so they add
        // nothing. Clearing the records makes the size below count this call alone.
        m_Active.Clear();
        uint64_t count = 0;
        lights.AddVisibleLights(LookDownMinusZ(c.cameraMask), nullptr, m_Active, &count, c.askedType);
        ASSERT_EQ(m_Active.size(), c.expected);
        EXPECT_EQ(count, c.expected);
        if (c.expected > 0)
        {
            EXPECT_EQ(m_Active[0].light, lights.GetActiveLights().First()) << "in list order";
            EXPECT_TRUE(m_Active[0].isOnScreen);
            // One reference belongs to the module's list and the other to the record.
            EXPECT_EQ(m_Active[0].light->GetRefCount(), 2) << "the record holds its own reference";
        }
    }
}

// Through the camera's light culling: the particle lights follow the scene's point lights, only
// while the system's renderer can be seen; a destroyed system's nodes live on in the records.
TEST_F(LightsModuleTests, LightCullingGathersTheLightsOfSeenSystems)
{
    Light* light = MakeLight(kLightPoint, 1.0f);
    ParticleSystem* system = MakeLitSystem(light, 30);
    ParticleSystemRenderer* renderer = RendererOf(*system);
    ParticleStorage& storage = system->GetStorage();
    for (int i = 0; i < 30; ++i)
        Place(storage, i, Vector3f(static_cast<float>(i % 6) - 2.5f, 0, -10.0f));
    system->UpdateImmediate(0, 0, kStep);
    // The particle lights reach the culling through this callback. Nothing in the test adds a
    // light to the scene manager below, so the lights counted come from the particles.
    ASSERT_TRUE(manager->LightsCullingCallbackRegistered());
    ASSERT_NE(std::find(manager->GetSystems().begin(), manager->GetSystems().end(), system), manager->GetSystems().end());

    LightManager sceneLights;
    CullLights(sceneLights, LookDownMinusZ(), nullptr, m_Active);
    // Thirty particles are in view, so it is the cap that gives 20.
    EXPECT_EQ(m_Active.onScreenPointCount, 20u) << "maxLights of the default";
    EXPECT_EQ(m_Active.size(), 20u);

    renderer->SetEnabled(false);
    // The records were not cleared by hand: going from 20 to 0 also shows that a culling replaces
    // the previous result.
    CullLights(sceneLights, LookDownMinusZ(), nullptr, m_Active);
    EXPECT_EQ(m_Active.size(), 0u) << "an unseen renderer hands over nothing";
    renderer->SetEnabled(true);
    system->GetGameObjectPtr()->SetLayer(3);
    CullLights(sceneLights, LookDownMinusZ(~(1u << 3)), nullptr, m_Active);
    EXPECT_EQ(m_Active.size(), 0u) << "a layer the camera does not draw";
    // Back on a visible layer, so that the next empty result can come only from where the
    // particles are.
    system->GetGameObjectPtr()->SetLayer(0);
    for (int i = 0; i < 30; ++i)
        Place(storage, i, Vector3f(static_cast<float>(i % 6) - 2.5f, 0, 10.0f));
    // The bounds follow the moved particles only after an update.
    system->UpdateImmediate(0, 0, kStep);
    CullLights(sceneLights, LookDownMinusZ(), nullptr, m_Active);
    EXPECT_EQ(m_Active.size(), 0u) << "particle bounds behind the camera";
    for (int i = 0; i < 30; ++i)
        Place(storage, i, Vector3f(static_cast<float>(i % 6) - 2.5f, 0, -10.0f));
    system->UpdateImmediate(0, 0, kStep);

    CullLights(sceneLights, LookDownMinusZ(), nullptr, m_Active);
    ASSERT_EQ(m_Active.size(), 20u);
    // A bare pointer without a reference of its own. It stays valid through the record alone, so
    // it must not be used once the records are cleared at the end.
    const SharedLightData* held = m_Active[0].light;
    DestroyObjectChecked(system->GetGameObjectPtr(), true);
    EXPECT_EQ(held->GetRefCount(), 1) << "the record's reference keeps the node";
    EXPECT_NEAR(held->m_Range, 1.0f, kTolerance);
    m_Active.Clear();
}
