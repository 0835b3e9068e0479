/*
 * Answers geometric questions about shapes, colliders and whole worlds by converting the engine's
 * values to solver types, running the solver's routine and converting the result back. Input is
 * checked first, because the solver asserts on or misreads values it does not expect. Shape
 * queries work on convex proxies, which are point sets with a radius, and need no world. World
 * searches pass a short-lived relay to the solver; it maps fixtures to colliders and hands the
 * engine callback's answer straight back, so that callback steers the search.
 */
#include "Runtime/Physics2D/Kit/b2Queries.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2SolverCallbacks.h"

namespace
{
b2Vec2 ToSolver(b2Vector v)
{
    return b2Vec2(v.x, v.y);
}

b2Vector FromSolver(const b2Vec2& v)
{
    return b2Vector(v.x, v.y);
}

// Sine and cosine are copied as they are, not normalised, so the pair must already describe a
// rotation.
b2Transform ToSolver(const b2Pose& pose)
{
    b2Transform transform;
    transform.p = ToSolver(pose.position);
    transform.q.s = pose.rotation.sine;
    transform.q.c = pose.rotation.cosine;
    return transform;
}

b2Pose FromSolver(const b2Transform& transform)
{
    b2Pose pose;
    pose.position = FromSolver(transform.p);
    pose.rotation.sine = transform.q.s;
    pose.rotation.cosine = transform.q.c;
    return pose;
}

bool IsFinitePose(const b2Pose& pose)
{
    return b2IsWithinWorld(pose.position) && std::isfinite(pose.rotation.sine) && std::isfinite(pose.rotation.cosine);
}

// The count limit matters for memory as well as meaning: callers copy the vertices into arrays of
// exactly kMaxPolygonVertices.
bool IsUsableProxy(const b2ConvexProxy& proxy)
{
    if (proxy.vertices == nullptr || proxy.count < 1 || proxy.count > kMaxPolygonVertices ||
        !std::isfinite(proxy.radius) || proxy.radius < 0.0f)
        return false;
    for (int32_t i = 0; i < proxy.count; ++i)
    {
        if (!b2IsWithinWorld(proxy.vertices[i]))
            return false;
    }
    return true;
}

// The solver's proxy over a copy of our vertices (the caller keeps storage alive).
void ToSolver(const b2ConvexProxy& proxy, b2Vec2 (&storage)[kMaxPolygonVertices], b2DistanceProxy& out)
{
    // The count must have passed IsUsableProxy, as nothing here stops a write past the end of
    // storage.
    for (int32_t i = 0; i < proxy.count; ++i)
        storage[i] = ToSolver(proxy.vertices[i]);
    // The solver proxy only points at storage, so both must stay in the same scope until the
    // solver call returns.
    out.m_vertices = storage;
    out.m_count = proxy.count;
    out.m_radius = proxy.radius;
}

// centre0 and angle0 describe the start of the motion, centre and angle its end. Centres are
// centres of mass, which localCenter relates to the body's origin.
b2Sweep ToSolver(const b2MotionSweep& sweep)
{
    b2Sweep out;
    out.localCenter = ToSolver(sweep.localCenter);
    out.c0 = ToSolver(sweep.centre0);
    out.c = ToSolver(sweep.centre);
    out.a0 = sweep.angle0;
    out.a = sweep.angle;
    out.alpha0 = sweep.fraction0;
    return out;
}

// fraction0 may be 0 but not 1, since advancing a solver sweep divides by 1 - alpha0. A NaN fails
// both comparisons and is refused too.
bool IsUsableSweep(const b2MotionSweep& sweep)
{
    return b2IsWithinWorld(sweep.localCenter) && b2IsWithinWorld(sweep.centre0) && b2IsWithinWorld(sweep.centre) &&
           std::isfinite(sweep.angle0) && std::isfinite(sweep.angle) && sweep.fraction0 >= 0.0f && sweep.fraction0 < 1.0f;
}

// A collider can be made of several solver fixtures; this finds which one by a linear search. A
// fixture that matches none gives 0.
int PartIndexOf(const b2Collider& collider, const b2Fixture* fixture)
{
    for (int i = 0; i < collider.GetPartCount(); ++i)
    {
        if (collider.GetSolverPart(i) == fixture)
            return i;
    }
    return 0;
}

// A box of zero size passes, so a single point can be queried: lower (2, 3) with upper (2, 3) is
// usable.
bool IsUsableBox(const b2Bounds& box)
{
    return b2IsFinite(box.lower) && b2IsFinite(box.upper) && box.lower.x <= box.upper.x && box.lower.y <= box.upper.y;
}

b2AABB ToSolver(const b2Bounds& box)
{
    b2AABB out;
    out.lowerBound = ToSolver(box.lower);
    out.upperBound = ToSolver(box.upper);
    return out;
}

// Returning false from the callback ends the search. The test is on bounding boxes, so a reported
// collider may not overlap the area itself, and one with several parts or chain children can be
// reported more than once.
class QueryRelay final : public b2QueryCallback
{
public:
    explicit QueryRelay(b2WorldQueryCallback& callback) : m_Callback(callback) {}
    bool ReportFixture(b2Fixture* fixture) override { return m_Callback.Report(b2ColliderOfFixture(fixture)); }

private:
    b2WorldQueryCallback& m_Callback;
};

// Walks the pair search's tree for the proxy records themselves (the world's own query hands out fixtures
// only).
struct ProxyRelay
{
    const b2BroadPhase* broadPhase;
    b2WorldProxyCallback* callback;

    // The name and signature are what the solver's tree query calls for each leaf it reaches. The
    // proxy id leads to the fixture proxy stored as that leaf's user data.
    bool QueryCallback(int32 proxyId)
    {
        const b2FixtureProxy* solverProxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2ColliderProxy proxy;
        // These are the fixture's own bounds, without the margin the tree adds. The tree tests its
        // enlarged box, so a reported proxy's bounds can lie just outside the queried area.
        proxy.bounds.lower = FromSolver(solverProxy->aabb.lowerBound);
        proxy.bounds.upper = FromSolver(solverProxy->aabb.upperBound);
        proxy.collider = b2ColliderOfFixture(solverProxy->fixture);
        proxy.part = PartIndexOf(*proxy.collider, solverProxy->fixture);
        proxy.childIndex = solverProxy->childIndex;
        proxy.proxyId = solverProxy->proxyId;
        return callback->Report(proxy);
    }
};

class RayRelay final : public b2RayCastCallback
{
public:
    explicit RayRelay(b2WorldRayCallback& callback) : m_Callback(callback) {}
    // The return value controls the rest of the ray: -1 ignores this fixture, 0 stops, the given
    // fraction shortens the ray to this hit, and 1 carries on at full length. Hits do not arrive
    // in order of distance, so a callback after the nearest one should return the fraction.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        return m_Callback.Report(b2ColliderOfFixture(fixture), FromSolver(point), FromSolver(normal), fraction);
    }

private:
    b2WorldRayCallback& m_Callback;
};
} // namespace

// A polygon's vertices are borrowed, so the shape must outlive the proxy; the other kinds copy
// their one or two points into buffer. An unknown type or a chain index out of range leaves the
// proxy as it was, radius included.
void b2ConvexProxy::SetFromShape(const b2ShapeGeometry& shape, int32_t index)
{
    switch (shape.type)
    {
    case kCircleShape:
        buffer[0] = shape.center1;
        vertices = buffer;
        count = 1;
        break;
    case kPolygonShape:
        vertices = shape.vertices;
        count = shape.count;
        break;
    case kChainShape:
    {
        const int32_t size = static_cast<int32_t>(shape.chainVertices.size());
        if (index < 0 || index >= size)
            return;
        buffer[0] = shape.chainVertices[index];
        // The last index wraps to the first vertex. With 4 vertices, index 1 gives the segment
        // from 1 to 2 and index 3 the one from 3 to 0.
        buffer[1] = shape.chainVertices[index + 1 < size ? index + 1 : 0];
        vertices = buffer;
        count = 2;
        break;
    }
    case kEdgeShape:
        buffer[0] = shape.vertices[0];
        buffer[1] = shape.vertices[1];
        vertices = buffer;
        count = 2;
        break;
    // Two centres plus the shape's radius describe the capsule in full: a segment thickened on all
    // sides.
    case kCapsuleShape:
        buffer[0] = shape.center1;
        buffer[1] = shape.center2;
        vertices = buffer;
        count = 2;
        break;
    default:
        return;
    }
    radius = shape.radius;
}

// Centre and angle are interpolated linearly and the origin is then worked out from the rotated
// localCenter. With centre0 (0, 0), centre (4, 0) and t 0.25 the centre is at (1, 0). t is not
// clamped, and fraction0 plays no part.
b2Pose b2SweepPoseAt(const b2MotionSweep& sweep, float t)
{
    b2Transform transform;
    ToSolver(sweep).GetTransform(&transform, t);
    return FromSolver(transform);
}

// The memo is both input and output: it carries the closest features of the last call so that the
// next one on the same pair can start near its answer. Refused input resets out and leaves the
// memo untouched.
void ComputeProximity(b2ProximityResult& out, b2SimplexMemo& memo, const b2ProximityQuery& query)
{
    out = b2ProximityResult();
    if (!IsUsableProxy(query.convexA) || !IsUsableProxy(query.convexB) || !IsFinitePose(query.poseA) ||
        !IsFinitePose(query.poseB) || memo.count > 3)
    {
        ErrorString("2D distance: both shapes need vertices and finite poses; distance 0 was reported.");
        return;
    }
    b2Vec2 storageA[kMaxPolygonVertices];
    b2Vec2 storageB[kMaxPolygonVertices];
    b2DistanceInput input;
    ToSolver(query.convexA, storageA, input.proxyA);
    ToSolver(query.convexB, storageB, input.proxyB);
    input.transformA = ToSolver(query.poseA);
    input.transformB = ToSolver(query.poseB);
    // With radii the distance is between the rounded surfaces and does not go below 0. Two circles
    // of radius 1 with centres 5 apart give 3 with radii and 5 without.
    input.useRadii = query.includeRadii;

    b2SimplexCache cache;
    // The solver compares this measure with the one it recomputes from the cached vertices and
    // drops the cache if they differ too much, so a memo from an earlier pose can be passed in.
    cache.metric = memo.measure;
    cache.count = memo.count;
    for (int i = 0; i < 3; ++i)
    {
        // A memo naming vertices the proxies lack would read past them: start anew instead.
        if (i < memo.count && (memo.fromA[i] >= query.convexA.count || memo.fromB[i] >= query.convexB.count))
            cache.count = 0;
        // Indices at or beyond the count are copied but not read by the solver, so they need no
        // check.
        cache.indexA[i] = memo.fromA[i];
        cache.indexB[i] = memo.fromB[i];
    }
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);

    // Written back after the call, since the solver replaces the cache with its final simplex.
    memo.measure = cache.metric;
    memo.count = cache.count;
    for (int i = 0; i < 3; ++i)
    {
        memo.fromA[i] = cache.indexA[i];
        memo.fromB[i] = cache.indexB[i];
    }
    out.nearestA = FromSolver(output.pointA);
    out.nearestB = FromSolver(output.pointB);
    out.distance = output.distance;
    out.steps = output.iterations;
}

// Each call starts with its own memo, so nothing is carried between calls. The child indices
// matter for chains only.
bool ShapesOverlap(const b2ShapeGeometry& shapeA, int32_t childA, const b2ShapeGeometry& shapeB, int32_t childB,
                   const b2Pose& poseA, const b2Pose& poseB)
{
    b2ProximityQuery query;
    query.convexA.SetFromShape(shapeA, childA);
    query.convexB.SetFromShape(shapeB, childB);
    query.poseA = poseA;
    query.poseB = poseB;
    // Without the radii two circles would be compared as bare points and overlap only where their
    // centres meet.
    query.includeRadii = true;
    b2SimplexMemo memo;
    b2ProximityResult result;
    ComputeProximity(result, memo, query);
    // The limit is about 1.2e-6, which absorbs rounding: shapes that just touch count as
    // overlapping, a gap of 0.001 does not.
    return result.distance < 10.0f * b2FloatEpsilon;
}

// Finds the first time within 0 to tLimit at which the moving shapes come into contact. If they
// stay apart throughout, the time reported is tLimit itself, so read the state before the time.
void ComputeImpactTime(b2ImpactResult& out, const b2ImpactQuery& query)
{
    if (!IsUsableProxy(query.convexA) || !IsUsableProxy(query.convexB) || !IsUsableSweep(query.sweepA) ||
        !IsUsableSweep(query.sweepB) || !std::isfinite(query.tLimit))
    {
        ErrorString("2D impact time: both shapes need vertices and finite sweeps; the query failed.");
        out.state = kImpactFailed;
        out.time = 0.0f;
        return;
    }
    b2Vec2 storageA[kMaxPolygonVertices];
    b2Vec2 storageB[kMaxPolygonVertices];
    b2TOIInput input;
    ToSolver(query.convexA, storageA, input.proxyA);
    ToSolver(query.convexB, storageB, input.proxyB);
    input.sweepA = ToSolver(query.sweepA);
    input.sweepB = ToSolver(query.sweepB);
    input.tMax = query.tLimit;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    // A plain numeric cast, so the values of b2ImpactState must stay equal to those of the
    // solver's state enum.
    out.state = static_cast<b2ImpactState>(output.state);
    out.time = output.t;
}

// Gives the vertices in the body's local space; pair them with b2GetColliderPose to place them in
// the world. A proxy without a collider or a matching part returns a default-constructed convex.
b2ConvexProxy b2GetProxyConvex(const b2ColliderProxy& proxy)
{
    b2ConvexProxy out;
    const b2Fixture* fixture = proxy.collider != nullptr ? proxy.collider->GetSolverPart(proxy.part) : nullptr;
    if (fixture == nullptr)
        return out;
    b2DistanceProxy solver;
    solver.Set(fixture->GetShape(), proxy.childIndex);
    out.count = solver.m_count;
    out.radius = solver.m_radius;
    // The solver fills its own buffer for a chain child only. That buffer dies with the local
    // proxy, so the two points are copied out.
    if (solver.m_vertices == solver.m_buffer)
    {
        out.buffer[0] = FromSolver(solver.m_buffer[0]);
        out.buffer[1] = FromSolver(solver.m_buffer[1]);
        out.vertices = out.buffer;
    }
    else
    {
        // The solver's polygon vertices are two floats each, as ours.
        static_assert(sizeof(b2Vec2) == sizeof(b2Vector));
        // Circle, polygon and edge vertices are borrowed from the fixture's shape, so the result
        // is valid only while that fixture exists.
        out.vertices = reinterpret_cast<const b2Vector*>(solver.m_vertices);
    }
    return out;
}

// All parts of a collider sit on one body, so the first part's transform serves for the whole. A
// collider without parts gives the default pose: origin, no rotation.
b2Pose b2GetColliderPose(const b2Collider& collider)
{
    const b2Fixture* fixture = collider.GetSolverPart(0);
    return fixture != nullptr ? FromSolver(fixture->GetBody()->GetTransform()) : b2Pose();
}

// Reports the nearest hit over all parts and their children; hit is written only when true is
// returned. Fractions are measured along p1 to p2, so a maxFraction of 2 looks as far again beyond
// p2.
bool b2RayCastCollider(const b2Collider& collider, b2Vector p1, b2Vector p2, float maxFraction, b2RayHit& hit)
{
    if (!b2IsWithinWorld(p1) || !b2IsWithinWorld(p2) || !std::isfinite(maxFraction) || p1 == p2)
        return false;
    b2RayCastInput input;
    input.p1 = ToSolver(p1);
    input.p2 = ToSolver(p2);
    input.maxFraction = maxFraction;
    bool found = false;
    for (int part = 0; part < collider.GetPartCount(); ++part)
    {
        const b2Fixture* fixture = collider.GetSolverPart(part);
        for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
        {
            b2RayCastOutput output;
            // found is tested first, so hit.fraction is not read before this function has set it.
            // On equal fractions the earlier part or child wins.
            if (fixture->RayCast(&output, input, child) && (!found || output.fraction < hit.fraction))
            {
                found = true;
                hit.fraction = output.fraction;
                hit.normal = FromSolver(output.normal);
                // Interpolated on the original end points: from (0, 0) to (10, 0), a fraction of
                // 0.25 gives (2.5, 0).
                hit.point = (1.0f - output.fraction) * p1 + output.fraction * p2;
            }
        }
    }
    return found;
}

// The proxy is shape A and the circle shape B, so the normal points from the proxy towards the
// circle. The result is the number of points written; on 0, out is left untouched.
int b2CollideProxyWithCircle(const b2ColliderProxy& proxy, b2Vector centre, float radius, b2WorldContactPoints& out)
{
    const b2Fixture* fixture = proxy.collider != nullptr ? proxy.collider->GetSolverPart(proxy.part) : nullptr;
    if (fixture == nullptr || !b2IsWithinWorld(centre) || !std::isfinite(radius) || radius < 0.0f)
        return 0;
    b2CircleShape circle;
    circle.m_radius = radius;
    const b2Transform transformA = fixture->GetBody()->GetTransform();
    b2Transform transformB;
    // The circle's local centre stays at (0, 0), so the transform alone places it; its rotation
    // has no effect.
    transformB.Set(ToSolver(centre), 0.0f);

    b2Manifold manifold;
    manifold.pointCount = 0;
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(shape), transformA, &circle, transformB);
        break;
    case b2Shape::e_polygon:
        b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(shape), transformA, &circle, transformB);
        break;
    case b2Shape::e_edge:
        b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(shape), transformA, &circle, transformB);
        break;
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
        if (proxy.childIndex < 0 || proxy.childIndex >= chain->GetChildCount())
            return 0;
        // The solver has no chain against circle routine, so the child is taken out as an edge.
        // Such an edge is one-sided, and a circle behind it yields no contact.
        b2EdgeShape edge;
        chain->GetChildEdge(&edge, proxy.childIndex);
        b2CollideEdgeAndCircle(&manifold, &edge, transformA, &circle, transformB);
        break;
    }
    default:
        return 0;
    }
    if (manifold.pointCount == 0)
        return 0;
    b2WorldManifold world;
    // Turns the local manifold into world points midway between the two surfaces, with negative
    // separations for overlap. Circles of radius 1 with centres 1.5 apart give -0.5 and a point
    // 0.75 from either centre.
    world.Initialize(&manifold, transformA, shape->m_radius, transformB, radius);
    out.normal = FromSolver(world.normal);
    for (int i = 0; i < manifold.pointCount; ++i)
    {
        out.points[i] = FromSolver(world.points[i]);
        out.separations[i] = world.separations[i];
    }
    return manifold.pointCount;
}

// An unusable box returns without an error or a callback, which the caller cannot tell from an
// empty area. The relay can live on the stack because the search finishes before the call returns.
void QueryArea(const b2PhysicsWorld& world, b2WorldQueryCallback& callback, const b2Bounds& box)
{
    if (!IsUsableBox(box))
        return;
    QueryRelay relay(callback);
    world.GetSolverWorld()->QueryAABB(&relay, ToSolver(box));
}

void QueryAreaProxies(const b2PhysicsWorld& world, b2WorldProxyCallback& callback, const b2Bounds& box)
{
    if (!IsUsableBox(box))
        return;
    // Goes straight to the tree so that part, child index and proxy id survive.
    ProxyRelay relay{&world.GetSolverWorld()->GetContactManager().m_broadPhase, &callback};
    relay.broadPhase->Query(&relay, ToSolver(box));
}

// A refused ray makes no callback, just like one that hits nothing. How far the search goes on
// after a hit depends on what the callback returns.
void TraceRay(const b2PhysicsWorld& world, b2WorldRayCallback& callback, b2Vector point1, b2Vector point2)
{
    // The solver's tree refuses a zero-length ray (an assertion ends the process).
    if (!b2IsWithinWorld(point1) || !b2IsWithinWorld(point2) || point1 == point2)
        return;
    RayRelay relay(callback);
    world.GetSolverWorld()->RayCast(&relay, ToSolver(point1), ToSolver(point2));
}
