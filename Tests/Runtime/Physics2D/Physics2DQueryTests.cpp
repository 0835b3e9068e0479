/*
 * Exercises the scene-level 2D queries: raycasts, ray intersections through depth, circle casts,
 * point overlaps and the particle services. Each test places named colliders in the module's
 * world, runs a query and checks the order, geometry and count of what comes back. Position z
 * serves as a collider's depth, which the queries can filter and sort by. The query switches live
 * in the settings object shared with other tests, so the fixture saves them before each test and
 * puts them back after it. Most expectations follow from unit boxes, whose sides lie 0.5 from
 * their centres.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Tests/Runtime/Physics2D/Physics2DTestFixture.h"

namespace
{
// Stands for no limit, both as a cast distance and, with its negative, as an open depth range.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kAllLayers = ~0u;

// Static colliders in the module's world; the query switches of the settings come back after each test.
class Physics2DQueryTest : public Physics2DSceneTest
{
protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        m_Settings = GetPhysics2DSettings();
        ASSERT_NE(m_Settings, nullptr);
        m_HitTriggers = m_Settings->m_QueriesHitTriggers;
        m_StartInColliders = m_Settings->m_QueriesStartInColliders;
    }
    void TearDown() override
    {
        m_Settings->m_QueriesHitTriggers = m_HitTriggers;
        m_Settings->m_QueriesStartInColliders = m_StartInColliders;
        Physics2DSceneTest::TearDown();
    }

    // The name is what Names() reports later, and position.z is the depth that the filters
    // compare.
    TestBoxCollider2D* AddBox(const char* name, Vector3f position, Vector2f size = Vector2f(1.0f, 1.0f))
    {
        TestBoxCollider2D* box = Add<TestBoxCollider2D>(Make(name, position));
        box->SetSize(size);
        return box;
    }
    // The defaults filter nothing, so a test spells out only the argument it is about. Inside the
    // fixture this name hides the global Ray type, which is why the intersection test writes
    // ::Ray.
    int Ray(Vector2f origin, Vector2f direction, float distance, RaycastHit2D* hits, int maxCount = 8,
            const Collider2D* ignored = nullptr, float minDepth = -kInfinity, float maxDepth = kInfinity,
            uint32_t mask = kAllLayers)
    {
        return Physics2D::Raycast(m_Manager, origin, direction, mask, ignored, false, hits, maxCount, distance, minDepth,
                                  maxDepth);
    }
    // Joins the names of the first count hits with commas, giving an empty string for none. Each
    // of those hits must have a collider, since it is dereferenced. Passing Ray(...) as the count
    // is fine: arguments are evaluated before the body reads the array.
    static std::string Names(const RaycastHit2D* hits, int count)
    {
        std::string names;
        for (int i = 0; i < count; ++i)
            names += (names.empty() ? "" : ",") + std::string(hits[i].collider->GetGameObjectPtr()->GetName());
        return names;
    }

    // Borrowed from GetPhysics2DSettings(), not owned by the fixture.
    Physics2DSettings* m_Settings = nullptr;
    bool m_HitTriggers = true;
    bool m_StartInColliders = true;
};
} // namespace

TEST_F(Physics2DQueryTest, RaycastReportsEveryColliderAlongTheSegmentByFraction)
{
    // Added out of order: the result is sorted by fraction, not by tree order.
    AddBox("C", Vector3f(6.0f, 0.0f, 0.0f));
    AddBox("A", Vector3f(2.0f, 0.0f, 0.0f));
    AddBox("B", Vector3f(4.0f, 0.0f, 0.0f));
    RaycastHit2D hits[8];

    // The direction has length 2 but the segment is still 10 long, so direction is normalised
    // first. Box A's near side at x = 1.5 then gives 1.5 / 10 = 0.15; an unscaled direction would
    // give a 20-unit segment and 0.075.
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), 10.0f, hits), 3);
    EXPECT_EQ(Names(hits, 3), "A,B,C");
    EXPECT_NEAR(hits[0].fraction, 0.15f, 1e-5f);
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-5f);
    EXPECT_NEAR(hits[0].point.x, 1.5f, 1e-5f);
    // A ray has no width, so the centre of what was cast and the contact point coincide.
    EXPECT_EQ(hits[0].centroid, hits[0].point);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);

    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 1), 1);
    EXPECT_EQ(Names(hits, 1), "A") << "maxCount 1 keeps the nearest";

    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity, hits), 3);
    EXPECT_NEAR(hits[0].fraction, 1.5f, 1e-3f) << "an infinite ray's fractions are the distance travelled";
    EXPECT_NEAR(hits[2].fraction, 5.5f, 1e-3f);

    // The near sides are at 1.5, 3.5 and 5.5; a segment that stops at 5 meets the first two.
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, hits), 2) << "the segment ends inside C's reach";

    // Degenerate and non-finite arguments find nothing and never reach the library.
    EXPECT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 0), 0);
    EXPECT_EQ(Ray(Vector2f(kNaN, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits), 0);
    EXPECT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(kInfinity, 0.0f), 10.0f, hits), 0);
    EXPECT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kNaN, hits), 0);
    // No collider holds the origin here. The same call from inside one does report it, as the next
    // test shows.
    EXPECT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), 10.0f, hits), 0) << "a zero direction: no segment";
}

TEST_F(Physics2DQueryTest, RaysStartingInsideACollider)
{
    AddBox("A", Vector3f(2.0f, 0.0f, 0.0f));
    AddBox("B", Vector3f(4.0f, 0.0f, 0.0f));
    RaycastHit2D hits[8];
    struct Case
    {
        bool startInColliders;
        Vector2f direction;
        const char* names;
    };
    // Each ray starts at the centre of A. With the switch on, A counts as a hit at the start; with
    // it off, A is skipped altogether instead of being reported where the ray leaves it.
    const Case cases[] = {
        {true, Vector2f(1.0f, 0.0f), "A,B"},
        {false, Vector2f(1.0f, 0.0f), "B"},
        {true, Vector2f(0.0f, 0.0f), "A"}, // a zero-length ray: start overlaps only
        {false, Vector2f(0.0f, 0.0f), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names);
        m_Settings->m_QueriesStartInColliders = c.startInColliders;
        const int count = Ray(Vector2f(2.0f, 0.0f), c.direction, 10.0f, hits);
        EXPECT_EQ(Names(hits, count), c.names);
        // Checks the made-up hit for the start collider: there is no surface crossing to measure,
        // so fraction and distance are 0 and the point is the origin. For the zero direction the
        // expected normal is negative zero, which compares equal to zero.
        if (c.startInColliders && count > 0)
        {
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[0].distance, 0.0f);
            EXPECT_EQ(hits[0].point, Vector2f(2.0f, 0.0f));
            EXPECT_EQ(hits[0].normal, -c.direction) << "back along the ray, zero without one";
        }
    }
}

TEST_F(Physics2DQueryTest, QueriesFilterTriggersLayersDepthAndTheIgnoredCollider)
{
    // The four boxes lie on one line along x and each differs from the rest in one way, so a name
    // missing from the list shows which filter dropped it. The depths are 2, 5, 0 and 0.
    TestBoxCollider2D* near = AddBox("Near", Vector3f(2.0f, 0.0f, 2.0f));
    TestBoxCollider2D* deep = AddBox("Deep", Vector3f(4.0f, 0.0f, 5.0f));
    TestBoxCollider2D* trigger = AddBox("Trigger", Vector3f(6.0f, 0.0f, 0.0f));
    trigger->SetIsTrigger(true);
    TestBoxCollider2D* layered = AddBox("Layered", Vector3f(8.0f, 0.0f, 0.0f));
    layered->GetGameObjectPtr()->SetLayer(9);
    RaycastHit2D hits[8];
    const Vector2f origin(0.0f, 0.0f);
    const Vector2f right(1.0f, 0.0f);

    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits)), "Near,Deep,Trigger,Layered");
    m_Settings->m_QueriesHitTriggers = false;
    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits)), "Near,Deep,Layered");
    m_Settings->m_QueriesHitTriggers = true;
    // Clears bit 9 alone, the layer given to Layered above.
    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits, 8, nullptr, -kInfinity, kInfinity, ~(1u << 9))),
              "Near,Deep,Trigger");
    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits, 8, near)), "Deep,Trigger,Layered");
    // The range 0 to 4 keeps depths 2, 0 and 0 and drops Deep at 5.
    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits, 8, nullptr, 0.0f, 4.0f)), "Near,Trigger,Layered");
    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits, 8, nullptr, 4.0f, 0.0f)), "Near,Trigger,Layered")
        << "a reversed range is swapped";
    // A range of zero width still matches, so both ends are inclusive.
    EXPECT_EQ(Names(hits, Ray(origin, right, 20.0f, hits, 8, nullptr, 5.0f, 5.0f)), "Deep");

    // The same filter in the point and circle queries.
    dynamic_array<Collider2D*> found(MemoryLabel::TempAlloc);
    // The point is the centre of Deep, whose depth of 5 lies outside 0 to 4; the next call opens
    // the range and finds it.
    EXPECT_EQ(OverlapPoint(Vector2f(4.0f, 0.0f), kAllLayers, nullptr, found, 0.0f, 4.0f), 0);
    EXPECT_EQ(OverlapPoint(Vector2f(4.0f, 0.0f), kAllLayers, nullptr, found, -kInfinity, kInfinity), 1);
    EXPECT_EQ(found[0], deep);
    // The circle falls onto Trigger alone: it covers x from 5.75 to 6.25, while the neighbours'
    // sides are at 4.5 and 7.5. It would touch after 2.25 of its 5 units, so the zero comes from
    // the switch and not from a short cast.
    m_Settings->m_QueriesHitTriggers = false;
    EXPECT_EQ(CircleCast(Vector2f(6.0f, 3.0f), Vector2f(0.0f, -1.0f), kAllLayers, nullptr, false, hits, 8, 0.25f, 5.0f,
                         -kInfinity, kInfinity),
              0);
}

TEST_F(Physics2DQueryTest, RayIntersectionAllOrdersByDepthAlongTheRay)
{
    // All three boxes share x and y and are added out of order, so only depth along the ray can
    // sort them.
    for (float z : {2.0f, 3.0f, 1.0f})
        AddBox(std::to_string(static_cast<int>(z)).c_str(), Vector3f(0.0f, 0.0f, z));
    dynamic_array<RaycastHit2D> hits(MemoryLabel::TempAlloc);

    ::Ray forward{Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    ASSERT_EQ(Physics2D::GetRayIntersectionAll(m_Manager, forward, kAllLayers, nullptr, hits, kInfinity), 3);
    EXPECT_EQ(Names(hits.data(), 3), "1,2,3");
    // From z = -10 to the first box's plane at z = 1 is 11 units.
    EXPECT_NEAR(hits[0].distance, 11.0f, 1e-4f) << "with an infinite distance: the ray parameter";
    EXPECT_EQ(hits[0].point, Vector2f(0.0f, 0.0f));

    ::Ray backward{Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -2.0f)};
    ASSERT_EQ(Physics2D::GetRayIntersectionAll(m_Manager, backward, kAllLayers, nullptr, hits, 20.0f), 3);
    EXPECT_EQ(Names(hits.data(), 3), "3,2,1");
    // The direction's length of 2 does not count: the plane at z = 3 is 7 units from the origin at
    // z = 10, out of a cast length of 20.
    EXPECT_NEAR(hits[0].fraction, 7.0f / 20.0f, 1e-5f);

    // A tilted ray meets each plane at a different point: only the box it crosses there counts.
    ::Ray tilted{Vector3f(-2.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 1.0f)};
    // At depth z this ray is at x = z - 2, so it crosses the three planes at x = -1, 0 and 1. The
    // boxes reach only 0.5 either side of zero, which leaves the one at depth 2.
    ASSERT_EQ(Physics2D::GetRayIntersectionAll(m_Manager, tilted, kAllLayers, nullptr, hits, 10.0f), 1);
    EXPECT_EQ(Names(hits.data(), 1), "2");
    EXPECT_NEAR(hits[0].point.x, 0.0f, 1e-5f);

    ::Ray flat{Vector3f(-5.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f)};
    // The ray runs straight through the box at depth 2, yet finds nothing: hits come from crossing
    // a collider's depth plane, which needs a z component in the direction.
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(m_Manager, flat, kAllLayers, nullptr, hits, 10.0f), 0)
        << "a ray in the plane crosses no depth";

    RaycastHit2D nearest;
    EXPECT_TRUE(m_Manager->GetRayIntersection(forward, kAllLayers, nearest, kInfinity));
    EXPECT_EQ(Names(&nearest, 1), "1");
}

TEST_F(Physics2DQueryTest, CircleCastFindsTheImpactPoseAndNormal)
{
    AddBox("Wall", Vector3f(4.0f, 0.0f, 0.0f));
    // Placed 10 units up, out of the way of the casts along y = 0.
    TestCapsuleCollider2D* capsule = Add<TestCapsuleCollider2D>(Make("Capsule", Vector3f(0.0f, 10.0f, 0.0f)));
    // The first number is the full height including the caps, the second the radius: the caps'
    // centres sit 1 from the middle and the ends 1.5.
    capsule->SetSize(3.0f, 0.5f);
    RaycastHit2D hits[4];
    auto cast = [&](Vector2f origin, Vector2f direction, float distance, float radius = 0.5f) {
        return CircleCast(origin, direction, kAllLayers, nullptr, false, hits, 4, radius, distance, -kInfinity, kInfinity);
    };

    // The wall's near side is at x = 3.5, so a circle of radius 0.5 stops with its centre near 3.
    // The 0.02 tolerances are wider than those for rays, because the circle need not stop at exact
    // contact.
    ASSERT_EQ(cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f), 1);
    EXPECT_NEAR(hits[0].centroid.x, 3.0f, 0.02f) << "the circle stops at the wall";
    EXPECT_NEAR(hits[0].point.x, 3.5f, 0.02f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f) << "away from the wall";
    EXPECT_NEAR(hits[0].fraction, hits[0].centroid.x / 10.0f, 1e-4f);
    EXPECT_NEAR(hits[0].distance, hits[0].centroid.x, 1e-4f);

    ASSERT_EQ(cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity), 1);
    // As with rays, an infinite cast reports the distance travelled in place of a fraction.
    EXPECT_NEAR(hits[0].fraction, hits[0].centroid.x, 1e-2f);

    // Down the capsule's axis: its top cap, box and bottom cap are all candidates; one hit, the earliest.
    ASSERT_EQ(cast(Vector2f(0.0f, 20.0f), Vector2f(0.0f, -1.0f), 20.0f), 1);
    // A single result also shows that hits are merged per collider, not returned per part.
    EXPECT_EQ(hits[0].collider, capsule);
    EXPECT_NEAR(hits[0].centroid.y, 10.0f + 1.5f + 0.5f, 0.02f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-3f);

    // Starting inside the wall: reported only when queries may start in colliders.
    m_Settings->m_QueriesStartInColliders = true;
    // The circle starts at the wall's centre, so the hit is at fraction 0.
    ASSERT_EQ(cast(Vector2f(4.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f), 1);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    m_Settings->m_QueriesStartInColliders = false;
    EXPECT_EQ(cast(Vector2f(4.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f), 0);

    // The same cast with the default radius hits the wall, so the radius alone causes the empty
    // result.
    EXPECT_EQ(cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, 0.0001f), 0) << "too small a circle";
    EXPECT_EQ(cast(Vector2f(kNaN, 0.0f), Vector2f(1.0f, 0.0f), 10.0f), 0);
}

TEST_F(Physics2DQueryTest, CircleCastCanSkipItsOwnBody)
{
    // The player has a body with a circle of its own, and the child's box belongs to that same
    // body. The cast starts at the player's centre and passes the shield at x = 1 before the wall
    // at x = 5.
    GameObject* player = Make("Player", Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsBody2D* body = AddBody(player);
    body->SetKind(PhysicsBody2D::kKinematic);
    TestCircleCollider2D* own = Add<TestCircleCollider2D>(player);
    TestBoxCollider2D* shield = Add<TestBoxCollider2D>(MakeChild("Shield", player, Vector3f(1.0f, 0.0f, 0.0f)));
    AddBox("Wall", Vector3f(5.0f, 0.0f, 0.0f));
    RaycastHit2D hits[4];
    auto cast = [&](bool ignoreOwnBody) {
        return CircleCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, own, ignoreOwnBody, hits, 4, 0.25f, 10.0f,
                          -kInfinity, kInfinity);
    };
    // Without the flag only the ignored collider itself is skipped, so the shield blocks first.
    // With it, every collider on that collider's body is left out.
    ASSERT_EQ(cast(false), 2);
    EXPECT_EQ(hits[0].collider, shield);
    ASSERT_EQ(cast(true), 1);
    EXPECT_EQ(Names(hits, 1), "Wall");
    // The wall has no body, so the target is the collider's own game object.
    EXPECT_EQ(GetHitMessageTarget(hits[0]), hits[0].collider->GetGameObjectPtr());
    RaycastHit2D shieldHit;
    shieldHit.collider = shield;
    EXPECT_EQ(m_Manager->GetHitMessageTarget(shieldHit), player) << "the body's game object, not the child's";
    // A hit without a collider must give null, not be dereferenced.
    EXPECT_EQ(GetHitMessageTarget(RaycastHit2D()), nullptr);
}

TEST_F(Physics2DQueryTest, OverlapPointSortsByDepthAndCountsEachColliderOnce)
{
    AddBox("Three", Vector3f(0.0f, 0.0f, 3.0f));
    AddBox("One", Vector3f(0.0f, 0.0f, 1.0f));
    // The top cap is centred at y = 0.5, where the capsule's box part ends. The point (0, 0.45)
    // lies in both, and without merging the count would be 4.
    TestCapsuleCollider2D* capsule = Add<TestCapsuleCollider2D>(Make("Two", Vector3f(0.0f, 0.0f, 2.0f)));
    capsule->SetSize(2.0f, 0.5f);
    dynamic_array<Collider2D*> found(MemoryLabel::TempAlloc);
    ASSERT_EQ(OverlapPoint(Vector2f(0.0f, 0.45f), kAllLayers, nullptr, found, -kInfinity, kInfinity), 3)
        << "the capsule's box and top cap both hold the point";
    EXPECT_EQ(found[0]->GetGameObjectPtr()->GetName(), std::string("One"));
    EXPECT_EQ(found[1], capsule);
    EXPECT_EQ(found[2]->GetGameObjectPtr()->GetName(), std::string("Three"));
    // The offset from the cap's centre is (0.49, 0.45), about 0.67 long and beyond the radius of
    // 0.5. Both boxes end at y = 0.5, so they cannot hold the point either.
    EXPECT_EQ(OverlapPoint(Vector2f(0.49f, 0.95f), kAllLayers, nullptr, found, -kInfinity, kInfinity), 0)
        << "beside the rounded end, within its bounds";
}

TEST_F(Physics2DQueryTest, ParticleServices)
{
    TestBoxCollider2D* wall = AddBox("Wall", Vector3f(3.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    GameObject* mover = Make("Mover", Vector3f(0.0f, 10.0f, 0.0f));
    PhysicsBody2D* body = AddBody(mover);
    TestCircleCollider2D* ball = Add<TestCircleCollider2D>(mover);

    ParticleCastPacket2D cast = {};
    // Fills one slot of the packet. The index is the caller's own particle number, which comes
    // back in the result and need not match the slot.
    auto lane = [&](int i, int index, Vector2f from, Vector2f to, float radius) {
        cast.index[i] = index;
        cast.x[i] = from.x;
        cast.y[i] = from.y;
        cast.z[i] = 7.0f;
        cast.nextX[i] = to.x;
        cast.nextY[i] = to.y;
        cast.radius[i] = radius;
    };
    lane(0, 40, Vector2f(0.0f, 0.0f), Vector2f(4.0f, 0.0f), 0.1f);   // into the wall
    lane(1, 41, Vector2f(0.0f, 0.0f), Vector2f(-4.0f, 0.0f), 0.1f);  // away from it
    lane(2, 42, Vector2f(0.0f, 8.0f), Vector2f(0.0f, 12.0f), 0.1f);  // into the body's ball
    lane(3, 43, Vector2f(0.0f, 0.0f), Vector2f(4.0f, 0.0f), 0.1f);   // not live
    dynamic_array<ParticleCollision2D> results(MemoryLabel::TempAlloc);
    // Only the first 3 slots are live. Slot 3 repeats the path of slot 0 and would hit the wall,
    // so a third result would mean a dead slot was read.
    m_Manager->CastParticles2D(&cast, 3, results, kAllLayers);
    // Results are packed without gaps: slot 1 misses, so slot 2 becomes results[1] and must be
    // recognised by its particleIndex.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].particleIndex, 40);
    EXPECT_EQ(results[0].colliderInstanceID, wall->GetInstanceID());
    EXPECT_EQ(results[0].bodyInstanceID, wall->GetInstanceID()) << "no body: the collider itself";
    EXPECT_EQ(results[0].direction, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(results[0].normal.x, -1.0f, 1e-4f);
    // The position is the particle's centre at impact: the wall's side at 2.5 less the radius of
    // 0.1.
    EXPECT_NEAR(results[0].hitPosition.x, 2.4f, 0.02f);
    // The cast is flat, so z is passed through unchanged.
    EXPECT_EQ(results[0].hitPosition.z, 7.0f);
    EXPECT_EQ(results[1].particleIndex, 42);
    EXPECT_EQ(results[1].colliderInstanceID, ball->GetInstanceID());
    EXPECT_EQ(results[1].bodyInstanceID, body->GetInstanceID());

    ParticleInsidePacket2D inside = {};
    // Each row is a start and an end, tested against a wall covering x from 2.5 to 3.5 and y from
    // -2 to 2. The second row has both ends outside, so the whole path must be tested and not just
    // its ends.
    const Vector2f moves[4][2] = {{{3.0f, 0.0f}, {3.0f, 0.0f}},   // resting inside
                                  {{0.0f, 1.0f}, {5.0f, 1.0f}},   // passing through
                                  {{0.0f, 5.0f}, {5.0f, 5.0f}},   // passing above
                                  {{0.0f, 0.0f}, {0.0f, 0.0f}}};  // resting outside
    for (int i = 0; i < 4; ++i)
    {
        inside.x[i] = moves[i][0].x;
        inside.y[i] = moves[i][0].y;
        inside.nextX[i] = moves[i][1].x;
        inside.nextY[i] = moves[i][1].y;
    }
    Collider2D* colliders[] = {nullptr, wall};
    // The count of 1 covers all four slots here, unlike the live-slot count given to
    // CastParticles2D. The null entry in the list must be passed over.
    m_Manager->MarkParticlesInsideColliders(&inside, 1, colliders, 2);
    EXPECT_EQ(inside.inside[0], 1);
    EXPECT_EQ(inside.inside[1], 1);
    EXPECT_EQ(inside.inside[2], 0);
    EXPECT_EQ(inside.inside[3], 0);

    // From instance ids to colliders: any component of a game object with a collider, loaded ones only.
    const int32_t ids[] = {mover->FindTransform()->GetInstanceID(), 0, Make("Empty", Vector3f::zero)->GetInstanceID(),
                           wall->GetInstanceID(), 987654321};
    dynamic_array<Collider2D*> colliderList(MemoryLabel::TempAlloc);
    // Five ids give two colliders, in the order of the ids: zero, the object without a collider
    // and the unknown id are dropped without leaving a null behind.
    EXPECT_EQ(m_Manager->GetCollidersFromInstanceIDs(ids, 5, colliderList), 2);
    ASSERT_EQ(colliderList.size(), 2u);
    EXPECT_EQ(colliderList[0], ball);
    EXPECT_EQ(colliderList[1], wall);
}
