// The trail renderer's per-frame update on a game object: points added where it moved, aged out after
// their lifetime, the ring grown in order, bounds that only grow, and the autodestruct.
#include <gtest/gtest.h>

#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/ManagerSlotScope.h"

namespace
{
class TrailFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = CreateGameObjectWithComponents("Trail", {"Transform", "TrailRenderer"});
        m_Object->Activate();
        m_Trail = m_Object->GetComponent<TrailRenderer>();
        m_Trail->Reset();
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyGameObjectHierarchy(*m_Object);
        Renderer::ProcessPendingSceneUpdates(true);
    }

    // One frame at the given time, after the object was put at position.
    void Frame(double time, const Vector3f& position)
    {
        m_Time->SetFrameTime(time);
        m_Object->FindTransform()->SetLocalPositionNotify(position);
        Renderer::ProcessPendingSceneUpdates(true);
    }
    std::vector<float> Xs() const
    {
        std::vector<float> xs;
        for (int i = 0; i < m_Trail->GetPointCount(); ++i)
            xs.push_back(m_Trail->GetPoint(i).position.x);
        return xs;
    }

    NewManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    GameObject* m_Object = nullptr;
    TrailRenderer* m_Trail = nullptr;
};
} // namespace

TEST_F(TrailFrames, PointsAreAddedWhereTheObjectMovedFarEnough)
{
    Frame(0.0, Vector3f(1, 0, 0));
    Frame(0.1, Vector3f(2, 0, 0));
    Frame(0.2, Vector3f(3, 0, 0));
    EXPECT_EQ(Xs(), (std::vector<float>{3, 2, 1})) << "newest first";
    Frame(0.3, Vector3f(3, 0, 0));
    EXPECT_EQ(m_Trail->GetPointCount(), 3) << "a stationary object adds nothing";
    // Steps of 0.05 add a point whenever the object is more than 0.1 from the newest point.
    Frame(0.4, Vector3f(3.05f, 0, 0));
    Frame(0.5, Vector3f(3.1f, 0, 0));
    EXPECT_EQ(m_Trail->GetPointCount(), 3);
    Frame(0.6, Vector3f(3.15f, 0, 0));
    EXPECT_EQ(m_Trail->GetPointCount(), 4);
    EXPECT_FLOAT_EQ(m_Trail->GetPoint(0).position.x, 3.15f);
}

TEST_F(TrailFrames, PointsAgeOutAndTheRingGrowsInOrder)
{
    m_Trail->SetTime(1.0f);
    Frame(0.0, Vector3f(1, 0, 0));
    Frame(0.5, Vector3f(2, 0, 0));
    Frame(1.0, Vector3f(3, 0, 0));
    // The first point expires: the oldest moves off ring index 0, and its slot is reused.
    Frame(1.2, Vector3f(4, 0, 0));
    EXPECT_EQ(Xs(), (std::vector<float>{4, 3, 2}));
    // The ring is full: the next point grows it, keeping the order.
    Frame(1.3, Vector3f(5, 0, 0));
    EXPECT_EQ(Xs(), (std::vector<float>{5, 4, 3, 2}));
    Frame(1.4, Vector3f(6, 0, 0));
    EXPECT_EQ(Xs(), (std::vector<float>{6, 5, 4, 3, 2}));

    // Bounds hold every point the trail had, even expired ones.
    AABB bounds;
    m_Trail->GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.m_Center.x - bounds.m_Extent.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.x + bounds.m_Extent.x, 6.0f);

    // A stationary object loses its points m_Time seconds after they were added.
    Frame(2.35, Vector3f(6, 0, 0));
    EXPECT_EQ(Xs(), (std::vector<float>{6}));
    Frame(3.0, Vector3f(6, 0, 0));
    EXPECT_EQ(m_Trail->GetPointCount(), 0);
}

TEST_F(TrailFrames, AutodestructSchedulesTheDestroyOnceTheTrailDiesOut)
{
    NewManagerInSlot<DelayedCallManager> calls(kDelayedCallManagerSlot);
    m_Trail->m_Autodestruct = true;
    m_Trail->SetTime(1.0f);
    const int objectID = m_Object->GetInstanceID();
    Frame(0.0, Vector3f(1, 0, 0));
    EXPECT_FALSE(calls->HasDelayedCall(objectID, nullptr, nullptr, nullptr)) << "one point: it never had two";
    Frame(0.5, Vector3f(2, 0, 0));
    EXPECT_TRUE(m_Trail->GetHadPoints());
    Frame(1.2, Vector3f(2, 0, 0));
    EXPECT_EQ(m_Trail->GetPointCount(), 1);
    calls->Update(FramePass);
    EXPECT_EQ(FindRegisteredObject(objectID), nullptr) << "destroyed at the manager's next pass";
    m_Object = nullptr;
}

TEST_F(TrailFrames, StartWidthIsStoredRelativeToTheMultiplier)
{
    m_Trail->GetParameters()->widthMultiplier = 2.0f;
    m_Trail->SetStartWidth(1.0f);
    EXPECT_FLOAT_EQ(m_Trail->GetParameters()->widthCurve.GetKey(0).value, 0.5f);
}
