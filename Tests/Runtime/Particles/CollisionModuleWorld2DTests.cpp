// The Collision module against the 2D physics world: a particle falling onto a 2D collider bounces at
// its edge, and a query window that starts past the first particle casts only the window's lanes.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"

namespace
{
constexpr float kStep = 0.1f;
const float kSteps[4] = {kStep, kStep, kStep, kStep};
constexpr int kMode2D = 1;

// A wide 2D box whose top edge is at y = 0.5, and particles of radius 0.1 whose centres fell from
// 0.75 to 0.55 this step: their circles touched the edge at 0.6.
class CollisionModuleWorld2D : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Ground = CreateGameObject("Ground", {"Transform"});
        auto* box = static_cast<TestBoxCollider2D*>(AddComponent(m_Ground, TypeOf<TestBoxCollider2D>()->classID, nullptr, nullptr));
        ASSERT_NE(box, nullptr);
        box->SetSize(Vector2f(100.0f, 1.0f));
        module.enabled = true;
        module.type = CollisionModule::kTypeWorld;
        module.collisionMode = kMode2D;
        settings.moveWithTransform = kParticleSpaceWorld;
    }
    void TearDown() override
    {
        DestroyObjectChecked(m_Ground, true);
    }
    void AddFalling(int count)
    {
        std::vector<TestParticle> particles;
        for (int i = 0; i < count; ++i)
            particles.push_back({{static_cast<float>(i), 0.55f, 0}, {0, -2, 0}});
        AddTestParticles(storage, particles);
        for (int i = 0; i < storage.Count(); ++i)
            storage.sizeX[static_cast<size_t>(i)] = 0.2f;
    }
    std::vector<int> Bounced() const
    {
        std::vector<int> bounced;
        for (int i = 0; i < storage.Count(); ++i)
            if (storage.velocityY[static_cast<size_t>(i)] > 0.0f)
                bounced.push_back(i);
        return bounced;
    }

    CollisionModule module;
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
    ParticleStorage storage;

private:
    NewManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    NewManagerInSlot<Physics2DSettings> m_Settings{kPhysics2DSettingsSlot};
    GameObject* m_Ground = nullptr;
};
} // namespace

TEST_F(CollisionModuleWorld2D, AFallingParticleBouncesAtTheCollidersEdge)
{
    AddFalling(1);
    module.collisionMessages = true;
    state.collisionBudget = storage.Count();
    module.Update(nullptr, settings, state, storage, 0, kSteps);

    EXPECT_EQ(Bounced(), (std::vector<int>{0}));
    EXPECT_NEAR(storage.velocityY[0], 2.0f, 1e-3f) << "a full bounce turns the velocity";
    EXPECT_GE(storage.positionY[0], 0.6f - 1e-3f) << "the circle stays on the edge";
    ASSERT_EQ(storage.collisionEvents.size(), 1u);
    EXPECT_NEAR(storage.collisionEvents[0].intersection.y, 0.5f, 0.11f);
    EXPECT_NEAR(storage.collisionEvents[0].normal.y, 1.0f, 1e-4f);
    EXPECT_NE(storage.collisionEvents[0].colliderInstanceID, 0);
}

TEST_F(CollisionModuleWorld2D, AWindowPastTheFirstParticleCastsOnlyItsOwnLanes)
{
    // Twelve particles over the edge; the cached quality queries four a frame, this frame 8 to 11.
    AddFalling(12);
    module.quality = CollisionModule::kQualityLow - 1;
    state.collisionBudget = 4;
    state.nextCollisionQueryIndex = 8;
    module.Update(nullptr, settings, state, storage, 0, kSteps);
    EXPECT_EQ(Bounced(), (std::vector<int>{8, 9, 10, 11}));
}
