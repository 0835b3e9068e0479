#pragma once

#include <cstdint>

#include "Runtime/Physics2D/Kit/b2Contacts.h"
#include "Runtime/Physics2D/Kit/b2Math.h"
#include "Runtime/Physics2D/Kit/b2Shapes.h"

// Geometric queries of the 2D world: closest distance, overlap and impact time of convex shapes (the
// solver's own routines), and the world's box and ray queries with the engine's callbacks. Main thread;
// the world queries may run at any time outside a step, also from a contact callback.

class b2Collider;
class b2PhysicsWorld;

// An axis-aligned box.
struct b2Bounds
{
    b2Vector lower;
    b2Vector upper;
};

// One convex child of a shape: a point, a segment or a polygon, rounded by radius.
struct b2ConvexProxy
{
    b2Vector buffer[2];
    const b2Vector* vertices = nullptr;
    int32_t count = 0;
    float radius = 0.0f;

    b2ConvexProxy() = default;
    // A copy of a proxy over its own buffer reads the copy's buffer, not the original's.
    b2ConvexProxy(const b2ConvexProxy& other) { *this = other; }
    b2ConvexProxy& operator=(const b2ConvexProxy& other)
    {
        buffer[0] = other.buffer[0];
        buffer[1] = other.buffer[1];
        vertices = other.vertices == other.buffer ? buffer : other.vertices;
        count = other.count;
        radius = other.radius;
        return *this;
    }

    // circle: its centre; polygon: its vertices; chain: link index (index + 1 wraps to 0); edge: both
    // ends; capsule: the two end centres. The radius is the shape's. A kind out of range changes nothing.
    void SetFromShape(const b2ShapeGeometry& shape, int32_t index);
};

// What a distance search keeps between calls to start from the last simplex; count 0 starts anew.
struct b2SimplexMemo
{
    float measure = 0.0f;
    uint16_t count = 0;
    uint8_t fromA[3] = {0, 0, 0};
    uint8_t fromB[3] = {0, 0, 0};
};

struct b2ProximityQuery
{
    b2ConvexProxy convexA;
    b2ConvexProxy convexB;
    b2Pose poseA;
    b2Pose poseB;
    bool includeRadii = false;
};

struct b2ProximityResult
{
    b2Vector nearestA;
    b2Vector nearestB;
    float distance = 0.0f;
    int32_t steps = 0;
};

// A body's motion over one step: its centre moves from centre0 to centre and turns from angle0 to angle;
// fraction0 is the part of the step already taken.
struct b2MotionSweep
{
    b2Vector localCenter;
    b2Vector centre0;
    b2Vector centre;
    float angle0 = 0.0f;
    float angle = 0.0f;
    float fraction0 = 0.0f;
};

// The pose of a sweep at a fraction t of the step.
b2Pose b2SweepPoseAt(const b2MotionSweep& sweep, float t);

enum b2ImpactState : int32_t
{
    kImpactUnknown = 0,
    kImpactFailed = 1,
    kImpactOverlapped = 2,
    kImpactTouching = 3,
    kImpactSeparated = 4
};

struct b2ImpactQuery
{
    b2ConvexProxy convexA;
    b2ConvexProxy convexB;
    b2MotionSweep sweepA;
    b2MotionSweep sweepB;
    float tLimit = 1.0f;
};

struct b2ImpactResult
{
    b2ImpactState state = kImpactUnknown;
    float time = 0.0f;
};

// Closest points of two convex children. A proxy without vertices or with non-finite input gives
// distance 0 with an error in the log.
void ComputeProximity(b2ProximityResult& out, b2SimplexMemo& memo, const b2ProximityQuery& query);
// Distance with both radii below ten times float epsilon.
bool ShapesOverlap(const b2ShapeGeometry& shapeA, int32_t childA, const b2ShapeGeometry& shapeB, int32_t childB,
                   const b2Pose& poseA, const b2Pose& poseB);
// kImpactFailed with time 0 (an error in the log) for proxies without vertices or non-finite input.
void ComputeImpactTime(b2ImpactResult& out, const b2ImpactQuery& query);

// One part of a collider in the world's pair search: a convex child of one of its solver parts.
struct b2ColliderProxy
{
    b2Bounds bounds;
    b2Collider* collider = nullptr;
    int32_t part = 0;       // which of the collider's parts (a capsule has three)
    int32_t childIndex = 0; // which child of that part (a chain's link)
    int32_t proxyId = -1;
};

// The convex child of a proxy, and its pose (the collider's body).
b2ConvexProxy b2GetProxyConvex(const b2ColliderProxy& proxy);
b2Pose b2GetColliderPose(const b2Collider& collider);

struct b2RayHit
{
    b2Vector point;
    b2Vector normal;
    float fraction = 0.0f;
};

// The segment p1 -> p2 against one collider: the nearest hit of all its parts and children within
// maxFraction. A zero-length segment hits nothing.
bool b2RayCastCollider(const b2Collider& collider, b2Vector p1, b2Vector p2, float maxFraction, b2RayHit& hit);

// A circle (world centre, radius) against one proxy's child, through the solver's contact routines:
// the world normal points from the proxy's shape towards the circle; points lie midway between the
// surfaces. The point count (0: apart).
int b2CollideProxyWithCircle(const b2ColliderProxy& proxy, b2Vector centre, float radius, b2WorldContactPoints& out);

// The world's query callbacks (see b2PhysicsWorld::QueryArea and TraceRay).
class b2WorldQueryCallback
{
public:
    virtual ~b2WorldQueryCallback() = default;
    // False stops the query.
    virtual bool Report(b2Collider* collider) = 0;
};

class b2WorldProxyCallback
{
public:
    virtual ~b2WorldProxyCallback() = default;
    // False stops the query.
    virtual bool Report(const b2ColliderProxy& proxy) = 0;
};

class b2WorldRayCallback
{
public:
    virtual ~b2WorldRayCallback() = default;
    // The new maximum fraction: the reported fraction clips the ray (closest hit), 1 keeps every hit
    // coming, 0 stops, a negative value ignores this hit.
    virtual float Report(b2Collider* collider, b2Vector point, b2Vector normal, float fraction) = 0;
};

// The world's box queries report every part whose (fattened) box touches the box, so a collider can come
// once per part; TraceRay reports per part hit, in tree order. Zero-length or non-finite rays and boxes
// report nothing.
void QueryArea(const b2PhysicsWorld& world, b2WorldQueryCallback& callback, const b2Bounds& box);
void QueryAreaProxies(const b2PhysicsWorld& world, b2WorldProxyCallback& callback, const b2Bounds& box);
void TraceRay(const b2PhysicsWorld& world, b2WorldRayCallback& callback, b2Vector point1, b2Vector point2);
