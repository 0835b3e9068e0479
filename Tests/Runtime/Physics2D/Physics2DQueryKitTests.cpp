/*
 * Checks the 2D query kit from the bottom up: distance, overlap and impact time between two
 * shapes, then area, ray and point queries on a world of static bodies. The shape tests fill a
 * query from convex proxies and poses or sweeps and compare the result with hand-worked geometry.
 * The world tests add colliders through the fixture and pass in a recorder, whose answers steer
 * the search and whose lists are checked afterwards. Refused input is checked as well, by its
 * result and, for the distance and impact queries, by the one log line it leaves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Physics2D/Kit/b2Queries.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DKitWorld.h"

namespace
{
b2Pose At(float x, float y, float angle = 0.0f)
{
    b2Pose pose;
    pose.position = b2Vector(x, y);
    pose.rotation = b2Rotation(angle);
    return pose;
}

// The child index picks one part of a shape with several, such as a link of a chain; single shapes
// use 0.
b2ConvexProxy ProxyOf(const b2ShapeGeometry& shape, int child = 0)
{
    b2ConvexProxy proxy;
    proxy.SetFromShape(shape, child);
    return proxy;
}

// Records every report and answers with a fixed rule.
struct RayRecorder final : b2WorldRayCallback
{
    enum Answer
    {
        kKeepAll,
        kClip,
        kStop
    };
    explicit RayRecorder(Answer inAnswer) : answer(inAnswer) {}
    // The returned number steers the search: 1 leaves the ray at full length, the hit's own
    // fraction cuts it off there, and 0 ends it.
    float Report(b2Collider* collider, b2Vector, b2Vector normal, float fraction) override
    {
        hits.push_back({collider, fraction});
        normals.push_back(normal);
        return answer == kKeepAll ? 1.0f : answer == kClip ? fraction : 0.0f;
    }
    struct Hit
    {
        b2Collider* collider;
        float fraction;
    };
    Answer answer;
    std::vector<Hit> hits;
    std::vector<b2Vector> normals;
};

// Serves both kinds of area query through its two Report overloads: whole colliders land in one
// list, single parts in the other. Both answer true so that the search goes on.
struct AreaRecorder final : b2WorldQueryCallback, b2WorldProxyCallback
{
    bool Report(b2Collider* collider) override
    {
        colliders.push_back(collider);
        return true;
    }
    bool Report(const b2ColliderProxy& proxy) override
    {
        proxies.push_back(proxy);
        return true;
    }
    std::vector<b2Collider*> colliders;
    std::vector<b2ColliderProxy> proxies;
};

class QueryKitTest : public testing::Test
{
protected:
    // The definition only points at the shape, so the shape must live until AddCollider returns.
    // Callers may pass a temporary such as Box(0.5f, 0.5f), which lasts until the end of the
    // calling expression.
    b2Collider* AddStatic(b2Vector position, const b2ShapeGeometry& shape)
    {
        b2RigidBodyDef definition;
        definition.position = position;
        b2RigidBody* body = m_World.AddBody(definition);
        b2ColliderDef collider;
        collider.shape = &shape;
        return body->AddCollider(collider);
    }

    b2PhysicsWorld m_World{b2Vector(0.0f, -9.81f)};
};
} // namespace

TEST(Physics2DQueryKit, ProximityOfConvexShapes)
{
    // Coincident circles: one vertex, a zero direction; with radii distance 0 at the common centre.
    const b2ShapeGeometry circle = Circle(0.5f);
    b2ProximityQuery query;
    query.convexA = ProxyOf(circle);
    query.convexB = ProxyOf(circle);
    EXPECT_EQ(query.convexA.vertices, query.convexA.buffer) << "a copied circle reads its own buffer";
    query.poseA = At(2.0f, 3.0f);
    query.poseB = At(2.0f, 3.0f);
    query.includeRadii = true;
    b2SimplexMemo memo;
    b2ProximityResult result;
    ComputeProximity(result, memo, query);
    EXPECT_EQ(result.distance, 0.0f);
    EXPECT_FLOAT_EQ(result.nearestA.x, 2.0f);
    EXPECT_FLOAT_EQ(result.nearestB.y, 3.0f);
    EXPECT_EQ(memo.count, 1);

    // Two unit boxes 3 apart (centre to centre): 1 between faces without radii, less their skins with.
    const b2ShapeGeometry box = Box(0.5f, 0.5f);
    query.convexA = ProxyOf(box);
    query.convexB = ProxyOf(box);
    query.poseB = At(5.0f, 3.0f);
    query.includeRadii = false;
    // The memo still describes the circles' vertices, so it is emptied before other shapes are
    // measured.
    memo = b2SimplexMemo();
    ComputeProximity(result, memo, query);
    // Box A spans x from 1.5 to 2.5 and box B from 4.5 to 5.5, so the gap is 2 and the nearest
    // points lie on the facing sides.
    EXPECT_NEAR(result.distance, 2.0f, 1e-5f);
    EXPECT_NEAR(result.nearestA.x, 2.5f, 1e-5f);
    EXPECT_NEAR(result.nearestB.x, 4.5f, 1e-5f);
    // The memo carries over: a second call from it agrees.
    ComputeProximity(result, memo, query);
    EXPECT_NEAR(result.distance, 2.0f, 1e-5f);

    // A capsule proxy is its segment with the radius: distance to a point 2 beside its middle.
    b2ShapeGeometry capsule;
    ASSERT_TRUE(b2MakeCapsule(capsule, b2Vector(0.0f, -1.0f), b2Vector(0.0f, 1.0f), 0.5f));
    query.convexA = ProxyOf(capsule);
    // The circle is a temporary that is gone after this line; the proxy can still be used because
    // it reads its own buffer.
    query.convexB = ProxyOf(Circle(0.25f));
    query.poseA = At(0.0f, 0.0f);
    query.poseB = At(2.0f, 0.5f);
    query.includeRadii = true;
    memo = b2SimplexMemo();
    ComputeProximity(result, memo, query);
    // The segment lies on x = 0 and the point at (2, 0.5) is level with it: 2 - 0.5 - 0.25 = 1.25.
    EXPECT_NEAR(result.distance, 1.25f, 1e-5f);

    LogCapture log;
    query.convexA = b2ConvexProxy();
    ComputeProximity(result, memo, query);
    EXPECT_EQ(result.distance, 0.0f);
    EXPECT_EQ(log.CountContaining("2D distance"), 1u) << "a proxy without vertices is refused, never read";
}

TEST(Physics2DQueryKit, ShapesOverlapCountsExactTouchingAsOverlap)
{
    const b2ShapeGeometry circle = Circle(0.5f);
    // The radii add up to exactly the centre distance, 0.5 + 0.5 = 1, so this fails if the
    // comparison becomes a strict one.
    EXPECT_TRUE(ShapesOverlap(circle, 0, circle, 0, At(0.0f, 0.0f), At(1.0f, 0.0f))) << "touching exactly";
    EXPECT_FALSE(ShapesOverlap(circle, 0, circle, 0, At(0.0f, 0.0f), At(1.001f, 0.0f)));

    b2ShapeGeometry chain;
    const b2Vector points[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}};
    ASSERT_TRUE(b2MakeChain(chain, points, 3));
    // Link 1 runs from (2, 0) to (2, 2), 0.3 from the circle's centre and within its radius of
    // 0.5. Link 0 ends at (2, 0), about 1.04 away, so only the child index decides the answer.
    EXPECT_TRUE(ShapesOverlap(chain, 1, circle, 0, At(0.0f, 0.0f), At(2.3f, 1.0f))) << "link 1 is the right side";
    EXPECT_FALSE(ShapesOverlap(chain, 0, circle, 0, At(0.0f, 0.0f), At(2.3f, 1.0f)));
}

TEST(Physics2DQueryKit, ImpactTimeStates)
{
    const b2ShapeGeometry box = Box(0.5f, 0.5f);
    // Sets the two centres only; everything else in the sweep keeps its default.
    auto sweep = [](b2Vector from, b2Vector to) {
        b2MotionSweep s;
        s.centre0 = from;
        s.centre = to;
        return s;
    };
    struct Case
    {
        const char* name;
        b2Vector fromB;
        b2Vector toB;
        b2ImpactState state;
        // A fraction of the sweep from 0 to 1, not seconds.
        float time;
    };
    // Boxes carry a skin of 0.01 each: the target distance between their cores is 0.02 - 0.015 = 0.005,
    // within a tolerance of 0.00125.
    const Case cases[] = {
        {"overlapping at the start", {0.5f, 0.0f}, {3.0f, 0.0f}, kImpactOverlapped, 0.0f},
        {"never close", {3.0f, 0.0f}, {3.0f, 5.0f}, kImpactSeparated, 1.0f},
        {"starting within the target", {1.004f, 0.0f}, {3.0f, 0.0f}, kImpactTouching, 0.0f},
        {"moving in", {5.0f, 0.0f}, {-5.0f, 0.0f}, kImpactTouching, (5.0f - 1.005f) / 10.0f},
    };
    // With half widths of 0.5 each, the target gap of 0.005 is met at a centre distance of 1.005.
    // Moving in from 5 over 10 units gives 3.995 / 10 = 0.3995. A start at 1.004 leaves a gap of
    // 0.004, inside the tolerance, so it touches at time 0 although the box then moves away.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2ImpactQuery query;
        query.convexA = ProxyOf(box);
        query.convexB = ProxyOf(box);
        query.sweepA = sweep(b2Vector(), b2Vector());
        query.sweepB = sweep(c.fromB, c.toB);
        b2ImpactResult result;
        ComputeImpactTime(result, query);
        EXPECT_EQ(result.state, c.state);
        EXPECT_NEAR(result.time, c.time, 0.001f);
    }

    LogCapture log;
    b2ImpactQuery bad;
    bad.convexA = ProxyOf(box);
    bad.convexB = ProxyOf(box);
    bad.sweepB = sweep(b2Vector(kNaN, 0.0f), b2Vector());
    b2ImpactResult result;
    ComputeImpactTime(result, bad);
    EXPECT_EQ(result.state, kImpactFailed);
    EXPECT_EQ(log.CountContaining("2D impact time"), 1u);
}

TEST_F(QueryKitTest, BoxQueriesReportEveryPartTouchingTheBox)
{
    AreaRecorder empty;
    QueryArea(m_World, empty, b2Bounds{{-100.0f, -100.0f}, {100.0f, 100.0f}});
    EXPECT_TRUE(empty.colliders.empty());

    b2Collider* box = AddStatic(b2Vector(0.0f, 0.0f), Box(0.5f, 0.5f));
    b2ShapeGeometry capsuleShape;
    ASSERT_TRUE(b2MakeCapsule(capsuleShape, b2Vector(0.0f, -1.0f), b2Vector(0.0f, 1.0f), 0.5f));
    b2Collider* capsule = AddStatic(b2Vector(5.0f, 0.0f), capsuleShape);

    // The query stays 0.05 clear of the box's side at x = -0.5. Area queries compare bounds only,
    // so a caller that needs real contact must test the shape itself.
    AreaRecorder near;
    QueryArea(m_World, near, b2Bounds{{-0.6f, -0.6f}, {-0.55f, -0.55f}});
    EXPECT_EQ(near.colliders, std::vector<b2Collider*>{box}) << "the fattened box is reported though its shape is not reached";

    AreaRecorder parts;
    QueryAreaProxies(m_World, parts, b2Bounds{{4.0f, -3.0f}, {6.0f, 3.0f}});
    ASSERT_EQ(parts.proxies.size(), 3u) << "a capsule is a box and two circles";
    for (const b2ColliderProxy& proxy : parts.proxies)
        EXPECT_EQ(proxy.collider, capsule);
    EXPECT_NE(parts.proxies[0].part, parts.proxies[1].part);
}

TEST_F(QueryKitTest, TraceRayCallbackAnswersClipStopOrKeepGoing)
{
    b2Collider* a = AddStatic(b2Vector(2.0f, 0.0f), Box(0.5f, 0.5f));
    AddStatic(b2Vector(4.0f, 0.0f), Box(0.5f, 0.5f));
    AddStatic(b2Vector(6.0f, 0.0f), Box(0.5f, 0.5f));
    const b2Vector from(0.0f, 0.0f);
    const b2Vector to(10.0f, 0.0f);

    RayRecorder all(RayRecorder::kKeepAll);
    TraceRay(m_World, all, from, to);
    EXPECT_EQ(all.hits.size(), 3u);

    RayRecorder clip(RayRecorder::kClip);
    TraceRay(m_World, clip, from, to);
    // Tree order is not fixed, so one to three reports are possible; the check is that fractions
    // never grow. The last one must be the nearest box, since no farther hit could have cut it
    // off.
    float smallest = 1.0f;
    for (const RayRecorder::Hit& hit : clip.hits)
    {
        EXPECT_LE(hit.fraction, smallest) << "every report after a clip lies within it";
        smallest = hit.fraction;
    }
    EXPECT_EQ(clip.hits.back().collider, a);
    EXPECT_NEAR(clip.hits.back().fraction, 1.5f / 10.0f, 1e-5f) << "rays meet the core, not the skin";
    EXPECT_NEAR(clip.normals.back().x, -1.0f, 1e-5f);

    RayRecorder stop(RayRecorder::kStop);
    TraceRay(m_World, stop, from, to);
    // Which of the three boxes comes first is up to the tree, so only the count is checked.
    EXPECT_EQ(stop.hits.size(), 1u);

    // Both refused rays share this recorder; one empty list covers the two.
    RayRecorder none(RayRecorder::kKeepAll);
    TraceRay(m_World, none, b2Vector(2.0f, 0.0f), b2Vector(2.0f, 0.0f));
    TraceRay(m_World, none, b2Vector(kNaN, 0.0f), to);
    EXPECT_TRUE(none.hits.empty()) << "zero-length and non-finite rays never reach the tree";
}

TEST_F(QueryKitTest, CapsulePartsAnswerRaysAndPointsExactly)
{
    b2ShapeGeometry shape;
    ASSERT_TRUE(b2MakeCapsule(shape, b2Vector(0.0f, -1.0f), b2Vector(0.0f, 1.0f), 0.5f));
    b2Collider* capsule = AddStatic(b2Vector(0.0f, 0.0f), shape);

    struct Case
    {
        const char* name;
        b2Vector from;
        b2Vector to;
        bool hits;
        float fraction;
        b2Vector normal;
    };
    // The top cap is centred on (0, 1) with radius 0.5. At y = 1.45 the ray passes 0.45 above that
    // centre, so the half chord is sqrt(0.25 - 0.2025) = sqrt(0.0475), about 0.218. At x = 0.45
    // the cap's surface is at y = 1.218, so a ray ending at 1.3 enters the bounds, which reach
    // 1.5, but misses the shape.
    const Case cases[] = {
        {"down onto the top cap", {0.0f, 5.0f}, {0.0f, -5.0f}, true, 3.5f / 10.0f, {0.0f, 1.0f}},
        {"into the side", {-5.0f, 0.0f}, {5.0f, 0.0f}, true, 4.5f / 10.0f, {-1.0f, 0.0f}},
        {"across the top cap", {-5.0f, 1.45f}, {5.0f, 1.45f}, true, (5.0f - std::sqrt(0.0475f)) / 10.0f,
         {-std::sqrt(0.0475f) / 0.5f, 0.9f}},
        {"just past the rounded end", {0.45f, 5.0f}, {0.45f, 1.3f}, false, 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2RayHit hit;
        ASSERT_EQ(b2RayCastCollider(*capsule, c.from, c.to, 1.0f, hit), c.hits);
        if (!c.hits)
            continue;
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-4f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
    }
    // This point is 0.45 from the cap's centre and inside; the next is about 0.64 away and
    // outside.
    EXPECT_TRUE(capsule->ContainsPoint(b2Vector(0.0f, 1.45f)));
    EXPECT_FALSE(capsule->ContainsPoint(b2Vector(0.45f, 1.45f))) << "outside the rounded end, inside its box";
}
