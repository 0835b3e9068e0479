// The collision budget's sharing, the "OnTransformChanged" handler with the particle hierarchy's
// playOnAwake, and the render preparation's wait.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Objects/AddComponent.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Fixture that owns the quality settings the budget is read from. They are created on the first
// SetRaycastBudget and reused by later calls, so tests that set no budget leave the manager slot
// alone.
class ParticleSystemHooksTests : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        if (m_Quality != nullptr)
        {
            // The slot is emptied before the object goes, so nothing can reach destroyed settings
            // through it, and both steps come before the base fixture tears down.
            SetManagerBySlot(kQualitySettingsSlot, nullptr);
            DestroyObjectChecked(m_Quality, true);
        }
        ParticleSystemTest::TearDown();
    }
    void SetRaycastBudget(int budget)
    {
        if (m_Quality == nullptr)
        {
            m_Quality = NewObject<QualitySettings>();
            m_Quality->Reset();
            SetManagerBySlot(kQualitySettingsSlot, m_Quality);
        }
        m_Quality->GetCurrentMutable().particleRaycastBudget = budget;
    }
    // A listed system colliding with the world at `quality`, holding `count` particles.
    ParticleSystem* MakeColliding(int quality, int count)
    {
        ParticleSystem* system = MakeSystem();
        CollisionModule& collision = system->GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.quality = quality;
        system->Emit(count);
        return system;
    }

private:
    QualitySettings* m_Quality = nullptr;
};
} // namespace

// Systems at a quality other than 0 split the budget evenly, then what small systems leave over
// goes to those that want more. In the first row 300 / 3 gives 100 apiece; the system with 10
// particles leaves 90, so the one with 1000 ends at 100 + 90 = 190. In the third row the quality 0
// system gets its 30 without charging the budget, and the other two halve the whole 50.
TEST_F(ParticleSystemHooksTests, TheCollisionBudgetIsSharedInTwoPasses)
{
    const struct
    {
        int budget;
        int qualities[3];
        int counts[3];
        int expected[3];
    } cases[] = {
        {300, {1, 1, 1}, {100, 10, 1000}, {100, 10, 190}},
        // High quality always takes its particle count; the others split what there is.
        {0, {0, 1, 2}, {20, 30, 40}, {20, 0, 0}},
        {50, {1, 0, 1}, {40, 30, 40}, {25, 30, 25}},
        // A negative budget from the quality settings leaves every shared system at 0, never below.
        {-100, {1, 2, 0}, {40, 30, 20}, {0, 0, 20}},
        {std::numeric_limits<int>::min(), {1, 1, 1}, {4, 8, 12}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SetRaycastBudget(c.budget);
        ParticleSystem* systems[3];
        for (int i = 0; i < 3; ++i)
            systems[i] = MakeColliding(c.qualities[i], c.counts[i]);
        manager->DistributeCollisionBudget();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(systems[i]->GetCollisionBudget(), c.expected[i]) << c.budget << " " << i;
            systems[i]->Clear();
            // The list entry goes before the next row, since a system left in the list would take
            // part in that row's split.
            systems[i]->RemoveFromManager();
        }
    }
}

// The fifth and tenth calls give the system its full 8, well under the budget of 100; the calls
// between give 0. The pattern counts calls of DistributeCollisionBudget, as the clock is not
// advanced here.
TEST_F(ParticleSystemHooksTests, LowQualityCollidesOnEveryFifthFrame)
{
    SetRaycastBudget(100);
    ParticleSystem* system = MakeColliding(CollisionModule::kQualityLow, 8);
    std::vector<int> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        manager->DistributeCollisionBudget();
        budgets.push_back(system->GetCollisionBudget());
    }
    EXPECT_EQ(budgets, (std::vector<int>{0, 0, 0, 0, 8, 0, 0, 0, 0, 8}));

    // Without the world as collider, or inactive, nothing is shared.
    system->GetCollisionModule().type = 0;
    // Five calls span a whole period of the pattern above, so a 0 in all of them cannot be just
    // the frames that are skipped anyway.
    for (int frame = 0; frame < 5; ++frame)
    {
        manager->DistributeCollisionBudget();
        EXPECT_EQ(system->GetCollisionBudget(), 0);
    }
}

// Child holds Grandchild directly and BelowAPlainObject through Plain, which has just a Transform.
// The particle hierarchy ends at an object without a particle system, so Plain cuts its subtree
// off from the copy.
TEST_F(ParticleSystemHooksTests, ReparentingCopiesTheRootsPlayOnAwakeDownTheParticleHierarchy)
{
    ParticleSystem* root = MakeSystem("Root");
    ParticleSystem* child = MakeSystem("Child");
    ParticleSystem* grandchild = MakeSystem("Grandchild");
    ParticleSystem* cut = MakeSystem("BelowAPlainObject");
    GameObject* plain = CreateGameObject("Plain", {"Transform"});
    root->GetSettings().playOnAwake = true;
    Transform* childTransform = child->GetGameObjectPtr()->FindTransform();
    grandchild->GetGameObjectPtr()->FindTransform()->SetParent(childTransform);
    plain->FindTransform()->SetParent(childTransform);
    cut->GetGameObjectPtr()->FindTransform()->SetParent(plain->FindTransform());
    EXPECT_FALSE(child->GetSettings().playOnAwake);
    EXPECT_EQ(grandchild->FindRootParticleSystem(), child);

    // The move under the root sends "OnTransformChanged" with the parent bit.
    childTransform->SetParent(root->GetGameObjectPtr()->FindTransform());
    EXPECT_EQ(grandchild->FindRootParticleSystem(), root);
    EXPECT_TRUE(child->GetSettings().playOnAwake);
    EXPECT_TRUE(grandchild->GetSettings().playOnAwake);
    // Still a descendant of Root by transform, but the flag is not carried across Plain.
    EXPECT_FALSE(cut->GetSettings().playOnAwake);
    DestroyObjectChecked(plain, true);
}

TEST_F(ParticleSystemHooksTests, MovingTheEmitterMovesTheLastBoundsWithIt)
{
    ParticleSystem* system = MakeSystem();
    auto* renderer = RendererOf(*system);
    ASSERT_NE(renderer, nullptr);
    // Stores matrices with the emitter at the origin, so the last check can tell whether the
    // handler overwrote them.
    system->UpdateEmitterMatrices();
    system->GetState().boundsMin = Vector3f(-1, -1, -1);
    system->GetState().boundsMax = Vector3f(1, 1, 1);
    system->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(4, 0, 0));
    // Called directly with no change bits. The box from -1 to 1 has to follow the move of 4 along
    // x, giving 3 to 5, while y stays as it was.
    system->OnTransformChanged(0);
    const AABB& bounds = renderer->GetParticleWorldBounds();
    EXPECT_NEAR(bounds.GetMin().x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().x, 5.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().y, 1.0f, 1e-5f);
    // The state keeps the matrices of the last update.
    EXPECT_EQ(system->GetState().emitterMatrix.GetPosition().x, 0.0f);
}

TEST_F(ParticleSystemHooksTests, RenderPreparationWaitsForTheUpdateJobs)
{
    FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeParticleSystem);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 0);
    ParticleSystem* system = MakeSystem();
    system->Emit(4);
    clock.Advance(kFrame);
    manager->Update();
    // Without jobs in flight the check after the callback would pass even if the callback waited
    // for nothing.
    ASSERT_TRUE(manager->JobsInFlight());
    // An empty call, with no renderers, camera or matrices, still has to finish the jobs.
    list->Invoke(static_cast<BaseRenderer* const*>(nullptr), 0, static_cast<Camera*>(nullptr), static_cast<const Matrix4x4f*>(nullptr));
    EXPECT_FALSE(manager->JobsInFlight());
    EXPECT_NEAR(system->GetStorage().agePercent[0], 100.0f * static_cast<float>(kFrame), 1e-3f);
}

// The emitter moves kFrame units in a frame of kFrame seconds, so its transform's speed is 1. A
// dynamic body on the emitter's own object replaces that with the body's velocity, 0 at rest. With
// the body on the parent, the emitter's motion relative to it still counts, which gives 1 again.
TEST_F(ParticleSystemHooksTests, AWorldSpaceEmitterUnderADynamicBodyTakesTheBodysVelocity)
{
    const struct
    {
        const char* what;
        bool onParent;
        bool body;
        bool kinematic;
        bool world;
        float expected;
    } cases[] = {
        {"no body: the transform's motion", false, false, false, true, 1.0f},
        {"a dynamic body at rest carries the emitter", false, true, false, true, 0.0f},
        {"a kinematic body leaves the transform's motion", false, true, true, true, 1.0f},
        {"moving against a parent's body counts", true, true, false, true, 1.0f},
        {"local space has no emitter velocity", false, false, false, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        ParticleSystem* system = MakeSystem();
        system->GetSettings().moveWithTransform = c.world ? kParticleSpaceWorld : kParticleSpaceLocal;
        GameObject* parent = CreateGameObject("Parent", {"Transform"});
        Transform* transform = system->GetGameObjectPtr()->FindTransform();
        transform->SetParent(parent->FindTransform());
        if (c.body)
        {
            GameObject* holder = c.onParent ? parent : system->GetGameObjectPtr();
            auto* body = static_cast<Rigidbody*>(AddComponentByName(holder, "Rigidbody", nullptr));
            ASSERT_NE(body, nullptr) << c.what;
            body->SetIsKinematic(c.kinematic);
        }
        system->Play();
        float x = 0.0f;
        for (int frame = 0; frame < 3; ++frame)
        {
            x += static_cast<float>(kFrame);
            transform->SetPosition(Vector3f(x, 0, 0));
            PlayFrames(1);
        }
        EXPECT_NEAR(system->GetState().emitterVelocity.x, c.expected, 1e-3f) << c.what;
        // A parent's body counts as in use too, although the velocity there still comes out as 1.
        EXPECT_EQ(system->GetState().rigidbodyInUse, c.body && !c.kinematic && c.world) << c.what;
        system->Stop(false);
        system->RemoveFromManager();
        // Detached first, so the emitter's transform is not under the parent when that is
        // destroyed.
        transform->SetParent(nullptr);
        DestroyObjectChecked(parent, true);
    }
}
