/*
 * Checks how a particle system's settings, play state and culling decide whether and from where it
 * simulates. Settings are limited when read; Play, Stop, deactivation and loading then move the
 * system between playing and stopped and in or out of the manager's list. Culling takes a playing
 * system off that list, and on becoming visible it either simulates missed time in one go or is
 * stopped. UpdateEmitterMatrices rebuilds the emitter's matrices from transform, scaling mode,
 * space and shape, so tests change those first and then call it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Tests/Common/JsonRoundTrip.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticleSystemPlaybackTests = ParticleSystemTest;

// Compares component by component within 1e-5. Failures are reported at these lines, without the
// caller's case label.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

float AxisLength(const Matrix4x4f& m)
{
    return Magnitude(m.GetAxisX());
}
// `count` keys evenly from time 0 to 1: count - 1 segments in the piecewise form.
void SetKeysAcross(AnimationCurve& curve, int count)
{
    curve = AnimationCurve();
    // `count` must be at least 2, as count - 1 is the divisor. Values alternate between 0 and 1;
    // ten keys at 0, 1/9 and so on up to 1 make nine segments.
    for (int k = 0; k < count; ++k)
        curve.AddKey(Keyframe(static_cast<float>(k) / static_cast<float>(count - 1), static_cast<float>(k % 2)));
}
} // namespace

// Values out of range go to the nearer limit: length 0 becomes 0.1 and 200000 becomes 100000,
// speed 250 becomes 100, and a negative speed or delay becomes 0. NaN ends at the lower limit, so
// the results can be compared exactly. Prewarm without looping is switched off and leaves the
// delay alone; with looping it stays on and sets the delay of 2 to 0.
TEST(ParticleSystemSettingsTests, ValidationKeepsReadValuesInTheirLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float length, speed, delay;
        bool looping, prewarm;
        float expectedLength, expectedSpeed, expectedDelay;
        bool expectedPrewarm;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, true, false, 0.1f, 1.0f, 0.0f, false},
        {200000.0f, 250.0f, 0.0f, true, false, 100000.0f, 100.0f, 0.0f, false},
        {5.0f, -3.0f, -2.0f, true, false, 5.0f, 0.0f, 0.0f, false},
        {nan, nan, nan, true, false, 0.1f, 0.0f, 0.0f, false},
        // Prewarm needs a loop, and a prewarmed system starts at once.
        {5.0f, 1.0f, 2.0f, false, true, 5.0f, 1.0f, 2.0f, false},
        {5.0f, 1.0f, 2.0f, true, true, 5.0f, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        ParticleSystemMainSettings settings;
        settings.lengthInSec = c.length;
        settings.simulationSpeed = c.speed;
        settings.startDelay.scalar = c.delay;
        settings.looping = c.looping;
        settings.prewarm = c.prewarm;
        settings.ValidateProperties();
        EXPECT_EQ(settings.lengthInSec, c.expectedLength) << c.length;
        EXPECT_EQ(settings.simulationSpeed, c.expectedSpeed) << c.speed;
        EXPECT_EQ(settings.startDelay.scalar, c.expectedDelay) << c.delay;
        // The evaluated delay has to match too, so a limited scalar must not leave an old value
        // behind in the curve.
        EXPECT_EQ(settings.startDelay.Evaluate(0.0f, 0.5f), c.expectedDelay);
        EXPECT_EQ(settings.prewarm, c.expectedPrewarm);
    }
}

TEST_F(ParticleSystemPlaybackTests, ReadSettingsAreValidatedAndAScalingChangeMarksTheTransform)
{
    auto* source = NewObject<ParticleSystem>();
    auto* copy = NewObject<ParticleSystem>();
    // Written straight into the fields; the round trip then has to limit the length and drop the
    // prewarm in the copy.
    source->GetSettings().lengthInSec = 0.0f;
    source->GetSettings().looping = false;
    source->GetSettings().prewarm = true;
    source->GetSettings().scalingMode = kParticleScalingShape;
    source->GetSettings().randomSeed = 1234;
    JsonRoundTrip(*source, *copy);
    EXPECT_EQ(copy->GetSettings().lengthInSec, 0.1f);
    EXPECT_FALSE(copy->GetSettings().prewarm);
    EXPECT_FALSE(copy->GetSettings().looping);
    EXPECT_EQ(copy->GetSettings().randomSeed, 1234u);
    EXPECT_EQ(copy->GetSettings().scalingMode, kParticleScalingShape);
    EXPECT_TRUE(copy->GetState().scalingModeChanged);
    DestroyAndFreeObject(source);
    DestroyAndFreeObject(copy);

    // The next end pass clears the mark once it has told the transform.
    ParticleSystem* system = MakeSystem();
    system->GetState().scalingModeChanged = true;
    system->EndUpdate();
    EXPECT_FALSE(system->GetState().scalingModeChanged);
}

// A restart with the fixed seed 7 repeats both the random start delay and the emission's random
// state. With autoRandomSeed a restart writes a new seed into the settings.
TEST_F(ParticleSystemPlaybackTests, RestartsRepeatTheFixedSeedAndDrawNewOnesOtherwise)
{
    ParticleSystem* system = MakeSystem();
    MinMaxCurve& delay = system->GetSettings().startDelay;
    delay.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    delay.scalar = 1.0f;
    // The minimum curve goes with polynomial cache 1 and the maximum with cache 0. With flat
    // curves at 0 and 2 the delay is 2 times the random value for the seed, whatever the time.
    SetFlatCurve(delay.minCurve, delay.polynomialCaches[1], 0.0f);
    SetFlatCurve(delay.maxCurve, delay.polynomialCaches[0], 2.0f);
    delay.UpdatePolynomialCache();

    system->Play();
    const float firstDelay = system->GetState().startDelayLeft;
    EXPECT_FLOAT_EQ(firstDelay, 2.0f * ParticleRandomValue(7, 0));
    RandomState seeded;
    RandomState::Seed(seeded, 7u);
    EXPECT_EQ(system->GetState().emissionState.random.w, seeded.w);
    // Stopping with the particles cleared is what turns the next Play into a restart.
    system->Stop(false);
    system->Play();
    EXPECT_EQ(system->GetSettings().randomSeed, 7u);
    EXPECT_EQ(system->GetState().startDelayLeft, firstDelay);

    system->GetSettings().autoRandomSeed = true;
    system->Stop(false);
    system->Play();
    // Taken after one automatic draw, so the comparison is between two drawn seeds and not with
    // the fixed 7.
    const uint32_t drawn = system->GetSettings().randomSeed;
    system->Stop(false);
    system->Play();
    EXPECT_NE(system->GetSettings().randomSeed, drawn);

    // A play that needs no restart keeps seed and cycle, clears the stop and joins the list again.
    ParticleSystemRuntimeState& state = system->GetState();
    const uint32_t seed = system->GetSettings().randomSeed;
    // Markers for a Play that is no restart: the 1.5 s in the cycle has to survive, while Play has
    // to clear emissionStopped and set firstUpdate again.
    state.time = 1.5f;
    state.emissionStopped = true;
    state.firstUpdate = false;
    system->RemoveFromManager();
    system->Play();
    EXPECT_EQ(system->GetSettings().randomSeed, seed);
    EXPECT_EQ(state.time, 1.5f);
    EXPECT_FALSE(state.emissionStopped);
    EXPECT_TRUE(state.firstUpdate);
    EXPECT_NE(system->GetManagerIndex(), -1);
}

TEST_F(ParticleSystemPlaybackTests, InactiveGameObjectsNeitherPlayNorJoinOnLoad)
{
    ParticleSystem* system = MakeSystem();
    system->GetGameObjectPtr()->Deactivate(0);
    system->Play();
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    system->GetSettings().playOnAwake = true;
    // A live particle and playOnAwake are both in place, so being inactive is the one thing that
    // holds the system back.
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f}});
    system->OnAfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    EXPECT_EQ(system->GetManagerIndex(), -1);

    // Active, the same load plays it on awake.
    system->GetGameObjectPtr()->Activate();
    system->OnAfterLoad(kAfterLoadFromDisk);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_NE(system->GetManagerIndex(), -1);
}

TEST_F(ParticleSystemPlaybackTests, StopKeepsOrClearsParticlesAndDeactivationClears)
{
    ParticleSystem* system = MakeSystem();
    system->Play();
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f}});
    // Stop(true) ends emission but keeps the particles, and the system plays on while some remain;
    // Stop(false) clears them and stops at once.
    system->Stop(true);
    EXPECT_TRUE(system->GetState().emissionStopped);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    EXPECT_EQ(system->GetStorage().Count(), 1);
    system->Stop(false);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);

    // Started by a parent's sub-emission it plays with its own emission stopped.
    system->StartAsSubEmitter();
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    EXPECT_TRUE(system->GetState().emissionStopped);
    EXPECT_NE(system->GetManagerIndex(), -1);

    system->Play();
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f}});
    // Deactivation empties and stops the system at once, however long its particles had left, and
    // takes it off the list.
    system->GetGameObjectPtr()->Deactivate(0);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    EXPECT_EQ(system->GetManagerIndex(), -1);
}

// A culled system is not simulated and catches up later from elapsed time. So whatever depends on
// the emitter's path, on other systems, on single frames or on state built up along the way rules
// culling out. A velocity curve passes with a few keys but not with nine segments, while a gravity
// curve is refused even with its default keys.
TEST_F(ParticleSystemPlaybackTests, CullableOnlyWhileEvolutionDependsOnTimeAlone)
{
    const struct
    {
        const char* what;
        std::function<void(ParticleSystem&)> change;
        bool cullable;
    } cases[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world space", [](ParticleSystem& s) { s.GetSettings().moveWithTransform = kParticleSpaceWorld; }, false},
        {"distance rate", [](ParticleSystem& s) { s.GetEmissionModule().rateOverDistance.scalar = 1.0f; }, false},
        {"noise", [](ParticleSystem& s) { s.GetNoiseModule().enabled = true; }, false},
        {"trail", [](ParticleSystem& s) { s.GetTrailModule().enabled = true; }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.GetSubModule().enabled = true; }, false},
        {"gravity curve", [](ParticleSystem& s) { s.GetInitialModule().gravityModifier.minMaxState = kMinMaxCurveCurve; }, false},
        {"constant velocity", [](ParticleSystem& s) { s.GetVelocityModule().enabled = true; }, true},
        {"velocity curve of a few keys",
         [](ParticleSystem& s) {
             s.GetVelocityModule().enabled = true;
             s.GetVelocityModule().y.minMaxState = kMinMaxCurveCurve;
         },
         true},
        {"velocity curve of nine segments",
         [](ParticleSystem& s) {
             s.GetVelocityModule().enabled = true;
             s.GetVelocityModule().y.minMaxState = kMinMaxCurveCurve;
             SetKeysAcross(s.GetVelocityModule().y.maxCurve, 10);
         },
         false},
        {"force per frame",
         [](ParticleSystem& s) {
             s.GetForceModule().enabled = true;
             s.GetForceModule().randomizePerFrame = true;
         },
         false},
        {"rotation x curve without separate axes",
         [](ParticleSystem& s) {
             s.GetRotationModule().enabled = true;
             s.GetRotationModule().x.minMaxState = kMinMaxCurveCurve;
         },
         true},
        {"rotation x curve of nine segments without separate axes",
         [](ParticleSystem& s) {
             // Without separateAxes the x curve does not matter, so even nine segments do not
             // count against the system.
             s.GetRotationModule().enabled = true;
             s.GetRotationModule().x.minMaxState = kMinMaxCurveCurve;
             SetKeysAcross(s.GetRotationModule().x.maxCurve, 10);
         },
         true},
        {"rotation x curve of nine segments with separate axes",
         [](ParticleSystem& s) {
             s.GetRotationModule().enabled = true;
             // The same curve now counts, because separate axes bring x into use.
             s.GetRotationModule().separateAxes = true;
             s.GetRotationModule().x.minMaxState = kMinMaxCurveCurve;
             SetKeysAcross(s.GetRotationModule().x.maxCurve, 10);
         },
         false},
    };
    for (const auto& c : cases)
    {
        // A new system per row keeps one change from adding to the next.
        ParticleSystem* system = MakeSystem(c.what);
        c.change(*system);
        EXPECT_EQ(system->IsCullable(), c.cullable) << c.what;
    }
}

// Lifetime is 2 s and length 5 s. A non-looping system culled 1 s into its cycle can emit for 4
// more seconds and the last particle lives 2, so it ends at 0 + 4 + 2 = 6: alive at 5.9, gone at
// 6.1. Once emission has stopped, even a looping system ends at stopTime plus lifetime, 10 + 2 =
// 12.
TEST_F(ParticleSystemPlaybackTests, AliveByTimeEndsWithTheLastPossibleParticle)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemRuntimeState& state = system->GetState();
    SetConstant(system->GetInitialModule().startLifetime, 2.0f);
    system->GetSettings().lengthInSec = 5.0f;
    const struct
    {
        bool looping;
        bool emissionStopped;
        float time;
        double now;
        bool alive;
    } cases[] = {
        {true, false, 1.0f, 100.0, true},
        {false, false, 1.0f, 5.9, true},
        {false, false, 1.0f, 6.1, false},
        {true, true, 1.0f, 11.9, true},
        {true, true, 1.0f, 12.1, false},
    };
    for (const auto& c : cases)
    {
        system->GetSettings().looping = c.looping;
        state.emissionStopped = c.emissionStopped;
        state.time = c.time;
        state.cullStartTime = 0.0;
        state.stopTime = 10.0;
        EXPECT_EQ(system->IsAliveByTime(c.now), c.alive) << c.looping << " " << c.emissionStopped << " " << c.now;
    }
}

TEST_F(ParticleSystemPlaybackTests, BecomingVisibleCatchesUpOnTheSpot)
{
    ParticleSystem* system = MakeSystem();
    SetConstant(system->GetInitialModule().startLifetime, 100.0f);
    system->Play();
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100.0f}});
    system->EnterCulledState();
    EXPECT_TRUE(system->GetState().culled);
    EXPECT_EQ(system->GetManagerIndex(), -1);
    EXPECT_TRUE(system->IsPlaying());

    // 12.5 s later a 5 s loop has run 2.5 s into a cycle: that much is simulated at once.
    // (The clock moves at most 10 s a frame.)
    clock.Advance(6.25);
    clock.Advance(6.25);
    system->RendererBecameVisible();
    const ParticleSystemRuntimeState& state = system->GetState();
    EXPECT_FALSE(state.culled);
    EXPECT_NEAR(state.time, 2.5f, 1e-3f);
    // x is 2.5 and not 12.5: the two whole cycles add no motion.
    EXPECT_NEAR(system->GetStorage().positionX[0], 2.5f, 1e-3f);
    EXPECT_EQ(state.playState, kParticlePlayStatePlaying);
    EXPECT_NE(system->GetManagerIndex(), -1);

    // A non-looping system past its length and longest lifetime is stopped and emptied instead.
    system->GetSettings().looping = false;
    // The decision follows the settings: 2.5 s into the cycle plus 7 s is 9.5, past length 5 plus
    // lifetime 1. The particle left from before is cleared although it was given 100 s to live.
    SetConstant(system->GetInitialModule().startLifetime, 1.0f);
    system->EnterCulledState();
    clock.Advance(7.0);
    system->RendererBecameVisible();
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(state.playState, kParticlePlayStateStopped);
}

TEST_F(ParticleSystemPlaybackTests, CatchUpHonoursAStopDuringTheCull)
{
    ParticleSystem* system = MakeSystem();
    SetConstant(system->GetInitialModule().startLifetime, 100.0f);
    system->Play();
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100.0f}});
    system->EnterCulledState();
    clock.Advance(1.0);
    // The stop comes 1 s into the cull and is recorded with its time, so the catch-up can split
    // there, emitting before it and not after.
    system->Stop(true);
    const double stopTime = system->GetState().stopTime;
    clock.Advance(2.0);
    system->RendererBecameVisible();
    // One second emitting, two more stopped: three seconds of motion, and the stop is kept.
    EXPECT_NEAR(system->GetStorage().positionX[0], 3.0f, 1e-3f);
    EXPECT_TRUE(system->GetState().emissionStopped);
    // The catch-up takes the stop into account but must not stamp it with the time of becoming
    // visible.
    EXPECT_EQ(system->GetState().stopTime, stopTime);
    EXPECT_FALSE(system->GetState().culled);
}

// With the parent scaled by 2 and the emitter by 3, local mode takes the emitter's own 3 and
// hierarchy mode 3 * 2 = 6, in both the matrix and the particle scale. Shape mode keeps those at 1
// and puts the 6 into emitterScale.
TEST_F(ParticleSystemPlaybackTests, EmitterTransformFollowsTheScalingMode)
{
    ParticleSystem* system = MakeSystem();
    GameObject* parent = CreateGameObject("Parent", {"Transform"});
    Transform* parentTransform = parent->FindTransform();
    parentTransform->SetLocalScale(Vector3f(2, 2, 2));
    Transform* transform = system->GetGameObjectPtr()->FindTransform();
    transform->SetParent(parentTransform);
    transform->SetLocalScale(Vector3f(3, 3, 3));
    transform->SetPosition(Vector3f(1, 2, 3));

    const struct
    {
        int mode;
        float matrixScale;
        float particleScale;
        float emitterScale;
    } cases[] = {{kParticleScalingLocal, 3.0f, 3.0f, 1.0f}, {kParticleScalingHierarchy, 6.0f, 6.0f, 1.0f}, {kParticleScalingShape, 1.0f, 1.0f, 6.0f}};
    for (const auto& c : cases)
    {
        system->GetSettings().scalingMode = c.mode;
        system->UpdateEmitterMatrices();
        const ParticleSystemRuntimeState& state = system->GetState();
        EXPECT_NEAR(AxisLength(state.emitterMatrix), c.matrixScale, 1e-5f) << c.mode;
        EXPECT_NEAR(state.particleScale.x, c.particleScale, 1e-5f) << c.mode;
        EXPECT_NEAR(state.emitterScale.y, c.emitterScale, 1e-5f) << c.mode;
        ExpectVectorNear(state.emitterMatrix.GetPosition(), Vector3f(1, 2, 3));
        // worldToEmitter has to undo the emitter matrix, so the emitter's own position comes out
        // at the origin.
        ExpectVectorNear(state.worldToEmitter.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(0, 0, 0));
    }

    // Local space: the bounds go to the world through the emitter; the custom space is relative to its transform.
    system->GetState().boundsMin = Vector3f(-1, -1, -1);
    system->GetState().boundsMax = Vector3f(1, 1, 1);
    // The loop ends in shape mode with a matrix scale of 1, so the box moves to the emitter but
    // keeps its extent of 1.
    const AABB world = system->GetWorldBounds();
    ExpectVectorNear(world.m_Center, Vector3f(1, 2, 3));
    ExpectVectorNear(world.m_Extent, Vector3f(1, 1, 1));
    system->GetSettings().moveWithTransform = kParticleSpaceCustom;
    system->GetSettings().moveWithCustomTransform = parentTransform;
    parentTransform->SetPosition(Vector3f(10, 0, 0));
    // Moving the parent dragged the child along, so the emitter is put back. Seen from the parent
    // at x 10 with scale 2 it lies at (1 - 10) / 2 = -4.5, 2 / 2 = 1 and 3 / 2 = 1.5.
    transform->SetPosition(Vector3f(1, 2, 3));
    system->UpdateEmitterMatrices();
    ExpectVectorNear(system->GetState().simulationMatrix.GetPosition(), Vector3f(-4.5f, 1.0f, 1.5f));
    DestroyObjectChecked(system->GetGameObjectPtr(), true);
    DestroyObjectChecked(parent, true);
}

TEST_F(ParticleSystemPlaybackTests, DestructionLeavesTheListAndAJobKeepsTheStorage)
{
    ParticleSystem* first = MakeSystem("First");
    ParticleSystem* second = MakeSystem("Second");
    first->Play();
    second->Play();
    ASSERT_EQ(first->GetManagerIndex(), 0);
    ASSERT_EQ(second->GetManagerIndex(), 1);
    // The reference is taken now, because `first` cannot be used once it is destroyed.
    ParticleStorage& storage = first->GetStorage();
    storage.Retain(); // a geometry job still reading

    DestroyObjectChecked(first, true);
    ASSERT_EQ(manager->GetSystems().size(), 1u);
    EXPECT_EQ(manager->GetSystems()[0], second);
    EXPECT_EQ(second->GetManagerIndex(), 0);
    // The job's reference is the last one: the storage and the modules it draws with are still whole.
    EXPECT_EQ(storage.ReferenceCount(), 1);
    // The modules needed for drawing would go with the system, so they are handed to the storage
    // that outlives it.
    ASSERT_NE(storage.orphanedRenderModules, nullptr);
    EXPECT_NE(storage.orphanedRenderModules->initial, nullptr);
    // True means this released the last reference; `storage` must not be used afterwards.
    EXPECT_TRUE(ReleaseParticleStorage(&storage));
}

// The system sits at x 1, the mesh at x 5 and the bone at y 7, so the resulting position tells
// which transform was used. Although shape scaling keeps the system's own scale out of the matrix,
// the mesh renderer's scale of 2 does go into it.
TEST_F(ParticleSystemPlaybackTests, MeshShapesEmitFromTheirRenderersTransformWithItsHierarchyScale)
{
    ParticleSystem* system = MakeSystem();
    system->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(1, 0, 0));
    GameObject* meshObject = CreateGameObject("Mesh", {"Transform", "MeshRenderer"});
    meshObject->FindTransform()->SetPosition(Vector3f(5, 0, 0));
    meshObject->FindTransform()->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* skinnedObject = CreateGameObject("Skinned", {"Transform", "SkinnedMeshRenderer"});
    GameObject* bone = CreateGameObject("Bone", {"Transform"});
    bone->FindTransform()->SetPosition(Vector3f(0, 7, 0));
    auto* skinned = skinnedObject->GetComponent<SkinnedMeshRenderer>();
    skinned->SetRootBone(bone->FindTransform());
    ShapeModule& shape = system->GetShapeModule();
    // Both renderers stay assigned through all rows; enabled and type alone choose between them
    // and the system's transform.
    shape.meshRenderer = meshObject->GetComponent<MeshRenderer>();
    shape.skinnedMeshRenderer = skinned;
    system->GetSettings().scalingMode = kParticleScalingShape;

    const struct
    {
        const char* what;
        bool enabled;
        int type;
        Vector3f position;
        float matrixScale;
    } cases[] = {
        {"mesh renderer, scaled by its hierarchy", true, kParticleShapeMeshRenderer, Vector3f(5, 0, 0), 2.0f},
        {"skinned mesh renderer's root bone", true, kParticleShapeSkinnedMeshRenderer, Vector3f(0, 7, 0), 1.0f},
        {"a disabled shape keeps the system's own", false, kParticleShapeMeshRenderer, Vector3f(1, 0, 0), 1.0f},
        {"another shape keeps the system's own", true, 0, Vector3f(1, 0, 0), 1.0f},
    };
    for (const auto& c : cases)
    {
        shape.enabled = c.enabled;
        shape.type = c.type;
        system->UpdateEmitterMatrices();
        ExpectVectorNear(system->GetState().emitterMatrix.GetPosition(), c.position);
        EXPECT_NEAR(AxisLength(system->GetState().emitterMatrix), c.matrixScale, 1e-5f) << c.what;
    }
    // A renderer that does not resolve leaves the system's own transform.
    shape.enabled = true;
    shape.type = kParticleShapeMeshRenderer;
    // With the mesh object gone the shape's reference no longer resolves, while type and enabled
    // still ask for it.
    DestroyObjectChecked(meshObject, true);
    system->UpdateEmitterMatrices();
    ExpectVectorNear(system->GetState().emitterMatrix.GetPosition(), Vector3f(1, 0, 0));
    DestroyObjectChecked(skinnedObject, true);
    DestroyObjectChecked(bone, true);
}
