// The Collision module against the 3D physics scene: the query window walking by the budget, the voxel
// cache filled after the query and read around the window, a voxel size the cache cannot take, and
// events that keep only ids of colliders that may be gone by the time they are sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Particles/CollisionPlaneCache.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

TEST(CollisionQueryWindow, WalksByTheBudgetWithTheCacheAndCoversEveryParticleWithout)
{
    const struct
    {
        const char* what;
        int64_t first, count, budget, next;
        bool cached;
        int64_t start, end, nextQueryIndex, budgetLeft;
    } cases[] = {
        {"without the cache: every particle, whatever the budget", 2, 10, 3, 5, false, 2, 10, 8, 0},
        {"the first window", 0, 10, 4, 0, true, 0, 4, 4, 0},
        {"walks on: looked up before and after", 0, 10, 4, 4, true, 4, 8, 8, 0},
        {"the last window is short; the rest of the budget is kept in fours", 0, 10, 4, 8, true, 8, 10, 12, 4},
        {"past the count it starts again at the first index", 0, 10, 4, 12, true, 0, 4, 4, 0},
        {"never before the first index", 6, 10, 4, 2, true, 6, 10, 10, 0},
        {"a budget of 0: nothing queried, every particle looked up", 0, 10, 0, 0, true, 0, 0, 0, 0},
        {"a negative budget counts as 0", 0, 10, -8, 3, true, 3, 3, 3, 0},
        {"a budget larger than the particles", 0, 6, 20, 0, true, 0, 6, 20, 16},
    };
    for (const auto& c : cases)
    {
        const CollisionQueryWindow w = ComputeCollisionQueryWindow(c.first, c.count, c.budget, c.next, c.cached);
        EXPECT_EQ(w.start, c.start) << c.what;
        EXPECT_EQ(w.end, c.end) << c.what;
        EXPECT_EQ(w.nextQueryIndex, c.nextQueryIndex) << c.what;
        EXPECT_EQ(w.budgetLeft, c.budgetLeft) << c.what;
    }
}

namespace
{
constexpr float kStep = 0.1f;
const float kSteps[4] = {kStep, kStep, kStep, kStep};
constexpr float kParticleSize = 0.2f;

// A unit box at the origin (top face at y = 0.5) and particles that fell 0.2 onto it this step.
// The physics module's scene query, counting the particles each call asks about (lanes below the
// call's end), installed for as long as it lives.
class CountingRaycast : public KitRaycast
{
public:
    CountingRaycast() : m_Previous(GetIRaycast()) { SetIRaycast(this); }
    ~CountingRaycast() override { SetIRaycast(m_Previous); }
    void SweepParticlesAgainstScene(const dynamic_array<ParticleQueryPacket>& packets, int particleCount, dynamic_array<ParticleSceneHit>& hitsOut,
                                    uint32_t layerMask, bool includeDynamic, int maxCandidates, QueryTriggerInteraction queryTriggerInteraction,
                                    bool acceptInitialOverlap) override
    {
        for (const ParticleQueryPacket& packet : packets)
            for (int lane = 0; lane < kParticleGroupSize; ++lane)
                queried += packet.GetInt(ParticleQueryPacket::kIndexRow, lane) < particleCount ? 1 : 0;
        KitRaycast::SweepParticlesAgainstScene(packets, particleCount, hitsOut, layerMask, includeDynamic, maxCandidates, queryTriggerInteraction,
                                               acceptInitialOverlap);
    }
    int64_t queried = 0;

private:
    IRaycast* m_Previous;
};

class CollisionModuleWorld : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        box = Make<BoxCollider>("Box");
        module.enabled = true;
        module.type = CollisionModule::kTypeWorld;
        settings.moveWithTransform = kParticleSpaceWorld;
    }
    // Centres at y = 0.55 after falling from 0.75: the sphere of radius 0.1 touched the top at 0.6.
    void AddFalling(const std::vector<float>& xs)
    {
        std::vector<TestParticle> particles;
        for (float x : xs)
            particles.push_back({{x, 0.55f, 0}, {0, -2, 0}});
        m_StartX = xs;
        AddTestParticles(storage, particles);
        for (int i = 0; i < storage.Count(); ++i)
            storage.sizeX[static_cast<size_t>(i)] = kParticleSize;
    }
    // Back to where the particles were before the response (the contact may have nudged them off the
    // axis into a neighbouring cell), for another frame of the same step.
    void ResetFalling()
    {
        for (size_t i = 0; i < static_cast<size_t>(storage.Count()); ++i)
        {
            storage.positionX[i] = m_StartX[i];
            storage.positionY[i] = 0.55f;
            storage.positionZ[i] = 0.0f;
            storage.velocityX[i] = storage.velocityZ[i] = 0.0f;
            storage.velocityY[i] = -2.0f;
        }
    }
    int CountBounced() const
    {
        int bounced = 0;
        for (size_t i = 0; i < static_cast<size_t>(storage.Count()); ++i)
            bounced += storage.velocityY[i] > 0.0f ? 1 : 0;
        return bounced;
    }

    BoxCollider* box = nullptr;
    CollisionModule module;
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
    ParticleStorage storage;

private:
    std::vector<float> m_StartX;
};
} // namespace

TEST_F(CollisionModuleWorld, QualityZeroQueriesEveryParticleAndBouncesOffTheBox)
{
    AddFalling({0.0f, 3.0f}); // the second misses the box
    module.collisionMessages = true;
    state.collisionBudget = storage.Count();
    module.Update(nullptr, settings, state, storage, 0, kSteps);

    EXPECT_NEAR(storage.positionY[0], 0.65f, 1e-3f);
    EXPECT_NEAR(storage.velocityY[0], 2.0f, 1e-4f);
    EXPECT_NEAR(storage.velocityY[1], -2.0f, 1e-6f) << "no collider under it";
    EXPECT_EQ(module.GetCollisionCache().Size(), 0u) << "quality 0 makes no cache entry";
    ASSERT_EQ(storage.collisionEvents.size(), 1u);
    EXPECT_EQ(storage.collisionEvents[0].colliderInstanceID, box->GetInstanceID());
    EXPECT_NEAR(storage.collisionEvents[0].intersection.y, 0.6f, 1e-3f);
    EXPECT_NEAR(storage.collisionEvents[0].normal.y, 1.0f, 1e-4f);
}

TEST_F(CollisionModuleWorld, TheCacheAnswersTheParticlesOutsideTheWindow)
{
    // Two cache cells along x (0.5 wide): the window's four particles fill both for the other four.
    AddFalling({-0.4f, -0.3f, 0.1f, 0.2f, -0.45f, -0.35f, 0.15f, 0.3f});
    module.quality = 1;
    state.collisionBudget = 4;
    module.Update(nullptr, settings, state, storage, 0, kSteps);
    EXPECT_EQ(state.nextCollisionQueryIndex, 4);
    EXPECT_EQ(state.collisionBudget, 0);
    EXPECT_EQ(module.GetCollisionCache().Size(), 2u);
    EXPECT_EQ(CountBounced(), 8) << "four queried, four answered by the cache";

    // A budget of 0 leaves every particle to the cache. A slow one found the cached plane but its step
    // (0.56 down to 0.55) never reached the contact at 0.6.
    ResetFalling();
    storage.velocityY[7] = -0.1f;
    state.collisionBudget = 0;
    module.Update(nullptr, settings, state, storage, 0, kSteps);
    EXPECT_EQ(CountBounced(), 7);
    EXPECT_NEAR(storage.velocityY[7], -0.1f, 1e-6f) << "a step that does not cross the cached plane: left untouched";
    EXPECT_NEAR(storage.positionY[7], 0.55f, 1e-6f);
}

TEST_F(CollisionModuleWorld, AVoxelSizeTheCacheCannotTakeQueriesEveryParticleWithoutIt)
{
    AddFalling({-0.4f, 0.0f, 0.2f, 0.4f, 0.1f});
    module.quality = 2;
    for (float voxel : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        ResetFalling();
        module.voxelSize = voxel;
        state.collisionBudget = 4;
        state.nextCollisionQueryIndex = 0;
        LogCapture log;
        module.Update(nullptr, settings, state, storage, 0, kSteps);
        EXPECT_EQ(log.Count(), 0u) << voxel << ": the cache never sees it";
        EXPECT_EQ(module.GetCollisionCache().Size(), 0u) << voxel;
        EXPECT_EQ(CountBounced(), 5) << voxel << ": the whole system queried";
    }
}

TEST_F(CollisionModuleWorld, EventsOfACachedColliderDestroyedSinceResolveToNothing)
{
    AddFalling({0.0f, 0.1f});
    module.quality = 1;
    module.collisionMessages = true;
    state.collisionBudget = 4;
    module.Update(nullptr, settings, state, storage, 0, kSteps);
    const int32_t boxID = box->GetInstanceID();
    ASSERT_EQ(module.GetCollisionCache().Size(), 1u);

    DestroyObjectChecked(box->GetGameObjectPtr(), true);
    ResetFalling();
    storage.collisionEvents.clear();
    state.collisionBudget = 0;
    module.Update(nullptr, settings, state, storage, 0, kSteps);
    ASSERT_EQ(storage.collisionEvents.size(), 2u) << "the cache still answers for the box";
    EXPECT_EQ(storage.collisionEvents[0].colliderInstanceID, boxID);
    EXPECT_EQ(InstanceIDToObject(boxID), nullptr) << "an id, never a pointer: it now resolves to nothing";
}

TEST_F(CollisionModuleWorld, ALocalSystemQueriesInWorldSpaceAndGetsItsHitsBackInItsOwn)
{
    // Turned 90 degrees about z and scaled 2: local x is world y, local lengths are half the world's.
    settings.moveWithTransform = kParticleSpaceLocal;
    state.simulationMatrix.SetTRS(Vector3f(0, 0, 0), UnitAxisAngleToQuaternion(90.0f, Vector3f(0, 0, 1)), Vector3f(2, 2, 2));
    AddFalling({0.0f});
    storage.positionX[0] = 0.275f; // world (0, 0.55, 0)
    storage.positionY[0] = 0.0f;
    storage.velocityX[0] = -1.0f; // world (0, -2, 0)
    storage.velocityY[0] = 0.0f;
    module.collisionMessages = true;
    state.collisionBudget = 1;
    module.Update(nullptr, settings, state, storage, 0, kSteps);

    // The world contact at y = 0.6 is local x = 0.3 with a unit normal along local x: mirrored from 0.275.
    EXPECT_NEAR(storage.positionX[0], 0.325f, 1e-3f);
    EXPECT_NEAR(storage.positionY[0], 0.0f, 1e-3f);
    EXPECT_NEAR(storage.velocityX[0], 1.0f, 1e-3f);
    ASSERT_EQ(storage.collisionEvents.size(), 1u);
    EXPECT_NEAR(storage.collisionEvents[0].intersection.x, 0.0f, 1e-3f);
    EXPECT_NEAR(storage.collisionEvents[0].intersection.y, 0.6f, 1e-3f);
}

// A box under a rigid body: the event keeps both ids, and the body is the one told.
TEST_F(CollisionModuleWorld, AnEventNamesTheColliderAndItsBodyAsTheReceiver)
{
    GameObject* bodyObject = MakeObject("Body", Vector3f(5, 0, 0));
    Add<Rigidbody>(bodyObject)->SetIsKinematic(true);
    auto* child = Add<BoxCollider>(MakeObject("Child box", Vector3f(5, 0, 0), bodyObject));
    AddFalling({0.0f, 5.0f});
    module.collisionMessages = true;
    state.collisionBudget = storage.Count();
    module.Update(nullptr, settings, state, storage, 0, kSteps);

    ASSERT_EQ(storage.collisionEvents.size(), 2u);
    const struct
    {
        int32_t collider, receiver;
    } expected[] = {
        {box->GetInstanceID(), box->GetInstanceID()},
        {child->GetInstanceID(), bodyObject->GetComponent<Rigidbody>()->GetInstanceID()},
    };
    std::vector<std::pair<int32_t, int32_t>> got, want;
    for (const ParticleCollisionEvent& event : storage.collisionEvents)
        got.emplace_back(event.colliderInstanceID, event.receiverInstanceID);
    for (const auto& e : expected)
        want.emplace_back(e.collider, e.receiver);
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(got, want) << "sorted by receiver";
}

TEST_F(CollisionModuleWorld, TheSceneIsAskedAboutAsManyParticlesAFrameAsTheQualityAndBudgetAllow)
{
    // Ten particles over the box; the window walks on by the budget and starts again past the end.
    const struct
    {
        const char* what;
        int quality;
        int64_t budget;
        std::vector<int64_t> queriedPerFrame;
    } cases[] = {
        {"quality 0 asks about every particle, whatever the budget", 0, 0, {10, 10, 10}},
        {"quality 1 asks about the budget's worth, then what is left before the end", 1, 4, {4, 4, 2, 4}},
        {"quality 2 the same", 2, 8, {8, 2, 8}},
        {"a budget of 0 asks about none", 1, 0, {0, 0}},
        {"a budget above the count asks about each particle once", 1, 20, {10, 10}},
    };
    AddFalling({-0.4f, -0.3f, -0.2f, -0.1f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f});
    for (const auto& c : cases)
    {
        CollisionModule fresh;
        fresh.enabled = true;
        fresh.type = CollisionModule::kTypeWorld;
        fresh.quality = c.quality;
        state.nextCollisionQueryIndex = 0;
        std::vector<int64_t> queried;
        for (size_t frame = 0; frame < c.queriedPerFrame.size(); ++frame)
        {
            ResetFalling();
            CountingRaycast counting;
            state.collisionBudget = c.budget;
            fresh.Update(nullptr, settings, state, storage, 0, kSteps);
            queried.push_back(counting.queried);
        }
        EXPECT_EQ(queried, c.queriedPerFrame) << c.what;
    }
}
