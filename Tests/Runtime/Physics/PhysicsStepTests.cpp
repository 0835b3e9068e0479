#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Physics/CompletionTask.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Runtime/Physics/PhysicsMessageProbe.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

namespace
{
class PhysicsStepTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        PhysicsMessageProbe::s_Log.clear();
    }
    // A static ground whose top face is at y = 0.
    BoxCollider* MakeGround()
    {
        BoxCollider* ground = Make<BoxCollider>("Ground", Vector3f(0, -0.5f, 0));
        ground->SetSize(Vector3f(40, 1, 40));
        return ground;
    }
    template <class ColliderType = BoxCollider>
    Rigidbody* MakeBody(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        GameObject* gameObject = MakeObject(name, position, parent);
        Rigidbody* body = Add<Rigidbody>(gameObject);
        Add<ColliderType>(gameObject);
        return body;
    }
    Vector3f PositionOf(const Rigidbody& body) const { return body.GetTransform()->GetPosition(); }
};
} // namespace

// A box dropped on the ground comes to rest on it and falls asleep; a sleeping body is left alone.
TEST_F(PhysicsStepTest, AFallingBoxComesToRestAndSleeps)
{
    MakeGround();
    Rigidbody* box = MakeBody("Box", Vector3f(0, 3, 0));
    Step(40);
    EXPECT_LT(PositionOf(*box).y, 2.0f);
    Step(260);
    EXPECT_NEAR(PositionOf(*box).y, 0.5f, 0.03f);
    EXPECT_NEAR(PositionOf(*box).x, 0.0f, 0.01f);
    EXPECT_TRUE(box->GetActor()->isSleeping());
    const Vector3f rested = PositionOf(*box);
    Step(5);
    EXPECT_EQ(PositionOf(*box), rested);
}

// A pair the filter stops between two steps loses its contacts with it: a ball resting on the ground
// or on a crate on the ground, awake or asleep (with the crate: both asleep, a pair the solver does
// not collide), of one collider or of two (a compound), falls through once its layer ignores theirs,
// and comes to rest again once the layers collide again.
TEST_F(PhysicsStepTest, ABallFallsThroughWhatItNoLongerCollidesWith)
{
    constexpr uint32_t kBallLayer = 8;
    constexpr uint32_t kSupportLayer = 9;
    constexpr int kStepsToSleep = 400;
    constexpr int kStepsToFall = 40; // 0.8 s: some 3 m
    MakeGround()->GetGameObjectPtr()->SetLayer(kSupportLayer);
    for (const bool onCrate : {false, true})
    {
        Rigidbody* crate = onCrate ? MakeBody("Crate", Vector3f(0, 0.5f, 0)) : nullptr;
        if (crate != nullptr)
            crate->GetGameObjectPtr()->SetLayer(kSupportLayer);
        const float restHeight = onCrate ? 1.5f : 0.5f;
        for (const bool compound : {false, true})
        {
            for (const bool asleep : {false, true})
            {
                const std::string name = std::string(onCrate ? "on the crate, " : "on the ground, ") +
                                         (compound ? "two colliders" : "one collider") + (asleep ? ", asleep" : ", awake");
                Rigidbody* ball = MakeBody<SphereCollider>("Ball", Vector3f(0, restHeight, 0));
                if (compound)
                    Add<SphereCollider>(ball->GetGameObjectPtr());
                ball->GetGameObjectPtr()->SetLayer(kBallLayer);
                Step(5);
                for (int i = 0; asleep && i < kStepsToSleep && !ball->GetActor()->isSleeping(); ++i)
                    Step();
                ASSERT_EQ(ball->GetActor()->isSleeping(), asleep) << name;
                if (asleep && crate != nullptr)
                {
                    ASSERT_TRUE(crate->GetActor()->isSleeping()) << name;
                }
                ASSERT_NEAR(PositionOf(*ball).y, restHeight, 0.02f) << name;

                m_Manager->IgnoreLayerCollision(kBallLayer, kSupportLayer, true);
                Step(kStepsToFall);
                EXPECT_LT(PositionOf(*ball).y, -1.0f) << name;

                ball->GetTransform()->SetPosition(Vector3f(0, restHeight, 0));
                ball->SetVelocity(Vector3f::zero);
                m_Manager->IgnoreLayerCollision(kBallLayer, kSupportLayer, false);
                Step(kStepsToFall);
                EXPECT_NEAR(PositionOf(*ball).y, restHeight, 0.02f) << name;
                DestroyGameObjectHierarchy(*ball->GetGameObjectPtr());
            }
        }
        if (crate != nullptr)
            DestroyGameObjectHierarchy(*crate->GetGameObjectPtr());
    }
}

// One collider ignoring another is enough, whichever of the two ignores and whichever came into the
// scene first (and so stands first in the solver's pair): a ball resting on the ground falls through
// it, and rests on it again once the ignore is taken back.
TEST_F(PhysicsStepTest, ASingleIgnoreStopsThePairInEitherOrder)
{
    constexpr int kStepsToFall = 40;
    struct Case
    {
        bool ballIgnores;
        bool ballMadeFirst;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.ballIgnores ? "the ball ignores" : "the ground ignores") +
                                 (c.ballMadeFirst ? ", ball made first" : ", ground made first");
        Rigidbody* ball = c.ballMadeFirst ? MakeBody<SphereCollider>("Ball", Vector3f(0, 0.5f, 0)) : nullptr;
        BoxCollider* ground = MakeGround();
        if (ball == nullptr)
            ball = MakeBody<SphereCollider>("Ball", Vector3f(0, 0.5f, 0));
        SphereCollider* ballCollider = ball->GetGameObjectPtr()->GetComponent<SphereCollider>();
        Collider& ignoring = c.ballIgnores ? static_cast<Collider&>(*ballCollider) : *ground;
        Collider& ignored = c.ballIgnores ? static_cast<Collider&>(*ground) : *ballCollider;
        Step(5);
        ASSERT_NEAR(PositionOf(*ball).y, 0.5f, 0.02f) << name;

        ignoring.IgnoreCollision(ignored, true);
        Step(kStepsToFall);
        EXPECT_LT(PositionOf(*ball).y, -1.0f) << name;

        ignoring.IgnoreCollision(ignored, false);
        ball->GetTransform()->SetPosition(Vector3f(0, 0.5f, 0));
        ball->SetVelocity(Vector3f::zero);
        Step(kStepsToFall);
        EXPECT_NEAR(PositionOf(*ball).y, 0.5f, 0.02f) << name;
        DestroyGameObjectHierarchy(*ball->GetGameObjectPtr());
        DestroyGameObjectHierarchy(*ground->GetGameObjectPtr());
    }
}

// A fast sphere against a thin wall: continuous detection stops it; discrete steps pass through.
TEST_F(PhysicsStepTest, ContinuousDetectionStopsAFastSphereAtAThinWall)
{
    BoxCollider* wall = Make<BoxCollider>("Wall", Vector3f(5, 0, 0));
    wall->SetSize(Vector3f(0.05f, 10, 10));
    for (const int mode : {1, 0})
    {
        Rigidbody* sphere = MakeBody<SphereCollider>(mode == 1 ? "Continuous" : "Discrete", Vector3f(0, 0, 0));
        sphere->SetUseGravity(false);
        sphere->SetCollisionDetectionMode(mode);
        sphere->SetVelocity(Vector3f(150, 0, 0));
        Step(5);
        if (mode == 1)
            EXPECT_LT(PositionOf(*sphere).x, 5.0f);
        else
            EXPECT_GT(PositionOf(*sphere).x, 5.0f);
        DestroyGameObjectHierarchy(*sphere->GetGameObjectPtr());
    }
}

// Frozen position axes come from the transform; frozen rotation axes keep their inertia at zero.
TEST_F(PhysicsStepTest, FrozenAxesHold)
{
    Rigidbody* body = MakeBody("Body", Vector3f(1, 5, 0));
    body->SetUseGravity(false);
    body->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotationZ);
    body->GetActor()->setLinearVelocity(Vector3f(3, 0, 2), true);
    Step(10);
    EXPECT_NEAR(PositionOf(*body).x, 1.0f, 1e-4f);
    EXPECT_NEAR(PositionOf(*body).z, 0.4f, 1e-3f);
    EXPECT_EQ(body->GetActor()->getMassSpaceInertiaTensor().z, 0.0f);
    // Unfreezing does not restore the inertia here; the next mass update does.
    body->SetConstraints(0);
    EXPECT_GT(body->GetActor()->getMassSpaceInertiaTensor().z, 0.0f);
}

// Parents are written before children, so the child's world pose is the one its kit body reached.
TEST_F(PhysicsStepTest, WriteBackRunsParentsFirst)
{
    Rigidbody* parent = MakeBody("Parent", Vector3f(0, 10, 0));
    Rigidbody* child = MakeBody("Child", Vector3f(3, 10, 0), parent->GetGameObjectPtr());
    child->SetUseGravity(false);
    Step(3);
    const PhysicsKit::Pose childPose = child->GetActor()->getGlobalPose();
    EXPECT_LT(std::fabs(PositionOf(*child).y - childPose.p.y), 1e-4f);
    EXPECT_LT(PositionOf(*parent).y, 10.0f);
    EXPECT_NEAR(PositionOf(*child).y, 10.0f, 1e-4f);
}

// A kinematic body follows its transform through a target and keeps the transform as it was set; a
// moved kinematic body pushes a dynamic one through the velocity the target gives it.
TEST_F(PhysicsStepTest, KinematicBodiesFollowTheirTargets)
{
    Rigidbody* pusher = MakeBody("Pusher", Vector3f(0, 0.5f, 0));
    pusher->SetIsKinematic(true);
    Rigidbody* pushed = MakeBody("Pushed", Vector3f(1.05f, 0.5f, 0));
    pushed->SetUseGravity(false);
    pusher->GetTransform()->SetPosition(Vector3f(0.02f, 0.5f, 0));
    EXPECT_NE(pusher->GetPoseFlags() & Rigidbody::kTransformOwnsPose, 0u);
    Step();
    EXPECT_EQ(PositionOf(*pusher), Vector3f(0.02f, 0.5f, 0));
    PhysicsKit::Pose target;
    EXPECT_FALSE(pusher->GetActor()->getKinematicTarget(target));

    pusher->MovePosition(Vector3f(0.3f, 0.5f, 0));
    EXPECT_EQ(pusher->GetPoseFlags() & Rigidbody::kTransformOwnsPose, 0u);
    Step();
    EXPECT_NEAR(PositionOf(*pusher).x, 0.3f, 1e-5f);
    EXPECT_GT(pushed->GetVelocity().x, 0.0f);
}

// Interpolation blends the last two poses by the time since the last step; extrapolation moves on by
// the velocity. A teleport leaves the transform alone until the next step.
TEST_F(PhysicsStepTest, InterpolationAndExtrapolation)
{
    m_Time->SetFixedTimestep(0.02f);
    Rigidbody* interpolated = MakeBody("Interpolated", Vector3f(0, 0, 0));
    Rigidbody* extrapolated = MakeBody("Extrapolated", Vector3f(10, 0, 0));
    for (Rigidbody* body : {interpolated, extrapolated})
    {
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        body->SetVelocity(Vector3f(0, 5, 0));
    }
    interpolated->SetInterpolation(Rigidbody::kInterpolate);
    extrapolated->SetInterpolation(Rigidbody::kExtrapolate);
    m_Time->SetFixedStepTime(1.0);
    m_Time->SetFrameTime(1.01);
    m_Manager->PostFixedUpdate();
    EXPECT_EQ(PositionOf(*interpolated), Vector3f(0, 0, 0));

    Step();
    m_Manager->PostFixedUpdate();
    EXPECT_NEAR(PositionOf(*interpolated).y, 0.05f, 1e-4f);
    EXPECT_NEAR(PositionOf(*extrapolated).y, 0.1f + 0.05f, 1e-4f);

    interpolated->SetPosition(Vector3f(0, 7, 0));
    m_Manager->PostFixedUpdate();
    EXPECT_NEAR(PositionOf(*interpolated).y, 0.05f, 1e-4f);
}

TEST_F(PhysicsStepTest, VelocityChangeReachesHandlersAfterTheWriteBack)
{
    Rigidbody* body = MakeBody("Body", Vector3f(0, 5, 0));
    PhysicsMessageProbe* probe = Add<PhysicsMessageProbe>(body->GetGameObjectPtr());
    Step();
    EXPECT_TRUE(PhysicsMessageProbe::s_Log.empty());
    probe->mask = 0x20;
    body->GetGameObjectPtr()->RefreshNotificationMask();
    Step();
    ASSERT_EQ(PhysicsMessageProbe::s_Log.size(), 1u);
    EXPECT_EQ(PhysicsMessageProbe::s_Log[0].message, "OnDidVelocityChange");
}

namespace
{
struct CountingKitTask : PhysicsKit::BaseTask
{
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    void run() override { runs.fetch_add(1, std::memory_order_relaxed); }
    void release() override { releases.fetch_add(1, std::memory_order_release); }
};
} // namespace

// A helping waiter runs what is submitted meanwhile; what it leaves behind still runs, on the workers.
TEST_F(PhysicsStepTest, KitTasksSubmittedDuringAHelpingWaitRunOnceEachByTheWaiterOrAfterIt)
{
    KitJobDispatcher& dispatcher = GetKitJobDispatcher();
    CountingKitTask taken, left;
    dispatcher.beginHelpingWait();
    dispatcher.submitTask(taken);
    EXPECT_TRUE(dispatcher.runPendingTask());
    EXPECT_FALSE(dispatcher.runPendingTask());
    dispatcher.submitTask(left);
    dispatcher.endHelpingWait();
    while (left.releases.load(std::memory_order_acquire) == 0)
        ExecuteOneJob();
    // The jobs of both tasks have nothing left to run.
    while (ExecuteOneJob())
    {
    }
    EXPECT_EQ(taken.runs.load(), 1);
    EXPECT_EQ(taken.releases.load(), 1);
    EXPECT_EQ(left.runs.load(), 1);
    EXPECT_EQ(left.releases.load(), 1);
}

TEST_F(PhysicsStepTest, CompletionTaskWaitsForItsLastReference)
{
    PhysicsKit::Scene* scene = GetKitScene();
    ASSERT_NE(scene, nullptr);
    CompletionTask task;
    task.Init(*scene);
    EXPECT_FALSE(task.IsDone());
    task.addReference();
    task.removeReference();
    EXPECT_FALSE(task.IsDone());
    task.removeReference();
    task.Wait();
    EXPECT_TRUE(task.IsDone());
    task.Init(*scene);
    EXPECT_FALSE(task.IsDone());
    EXPECT_STREQ(task.getName(), "Completion Task");
}
