/*
 * Answers ray, point and circle queries against the library world and translates library colliders
 * back into Collider2D results. The public functions check their input, build a filter and a query
 * object, and let the world call that object's Report for each candidate. Results gather in
 * scratch arrays, are sorted, and are then trimmed to the caller's buffer by CopyHits. One
 * Collider2D may own several library colliders, so the queries merge their finds by owner. Rays
 * through 3D space build on the flat ray cast and the point overlap, and particle casts build on
 * CircleCast. Settings and world are looked up anew on each call.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

namespace
{
// Stands for an open end of a depth range: NormaliseDepthRange turns infinities into it, and
// Accept compares with it exactly to skip the depth test.
constexpr float kLargestFloat = 3.4028235e38f;
// An infinite query distance runs this far: the library never sees an infinite segment.
constexpr float kInfiniteQueryLength = 100000.0f;
// Segments no longer than this (squared) reach no ray cast: only start-point overlaps count.
constexpr float kMinimumSegmentLengthSquared = 1.4210855e-14f; // 2^-46
// A 3D ray whose z changes by no more than this over its length, or meets a collider's plane this
// flatly, crosses no 2D collider.
constexpr float kParallelTolerance = 0.000001f;
// Impact times at most this are "at the start" for a cast that may not start inside colliders.
constexpr float kStartImpactTime = 0.0000011920929f;
// Two contact points whose separations differ by at most this give their midpoint.
constexpr float kEqualSeparation = 0.000025f;
// A particle moving less than this (squared) is cast in no direction.
constexpr float kMinimumParticleMoveSquared = 0.00001f;
// A particle's hit position lies this far off the surface along the normal.
constexpr float kParticleHitOffset = 0.000001f;
// Room a query's scratch array starts with: most queries find fewer colliders, so they never grow it.
constexpr size_t kScratchHits = 32;
// A cast circle at most this large finds nothing.
constexpr float kMinimumCastRadius = 0.0001f;

// Without settings both query switches count as on.
bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->m_QueriesHitTriggers;
}

bool QueriesStartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->m_QueriesStartInColliders;
}

// A collider's depth is the world z of its transform, or 0 when it has none.
float WorldDepthOf(const Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

b2Vector ToKit(Vector2f v)
{
    return b2Vector(v.x, v.y);
}

Vector2f FromKit(b2Vector v)
{
    return Vector2f(v.x, v.y);
}

bool IsFinite(Vector2f v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A zero vector stays zero instead of dividing by zero; a query segment built from it collapses to
// its start point.
Vector2f NormalisedOrZero(Vector2f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f::zero;
}

float LengthOf(Vector2f v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The query length and whether the distance was infinite.
float QueryLength(float distance, bool& infinite)
{
    infinite = distance == std::numeric_limits<float>::infinity();
    return infinite ? kInfiniteQueryLength : distance;
}

// The end of a query segment, kept finite.
Vector2f SegmentEnd(Vector2f origin, Vector2f direction, float length)
{
    Vector2f end = origin + direction * length;
    const Vector2f delta = end - origin;
    // Squaring overflows a float from lengths of about 1.8e19 on: a distance of 1e30 gives an
    // infinite length here and falls back to 100000 units.
    if (!std::isfinite(LengthOf(delta)))
        end = origin + direction * kInfiniteQueryLength;
    return end;
}

// The sort is not stable, so hits with equal fractions come in no particular order.
void SortByFraction(dynamic_array<RaycastHit2D>& hits)
{
    std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

// The returned pointer leads into the array and is valid only until the next push_back.
RaycastHit2D* FindHitOf(dynamic_array<RaycastHit2D>& hits, const Collider2D* collider)
{
    for (RaycastHit2D& hit : hits)
    {
        if (hit.collider == collider)
            return &hit;
    }
    return nullptr;
}

int CopyHits(const dynamic_array<RaycastHit2D>& found, RaycastHit2D* hits, int maxCount, bool infinite)
{
    const int count = std::min(maxCount, static_cast<int>(found.size()));
    for (int i = 0; i < count; ++i)
    {
        hits[i] = found[i];
        if (infinite)
            hits[i].fraction *= kInfiniteQueryLength;
    }
    return count;
}

float AngleOf(const b2Rotation& rotation)
{
    return std::atan2(rotation.sine, rotation.cosine);
}

// A sweep that stays at a pose for the whole step.
b2MotionSweep RestingSweep(const b2Pose& pose)
{
    b2MotionSweep sweep;
    sweep.centre0 = sweep.centre = pose.position;
    sweep.angle0 = sweep.angle = AngleOf(pose.rotation);
    return sweep;
}

bool ConvexOverlap(const b2ConvexProxy& a, const b2Pose& poseA, const b2ConvexProxy& b, const b2Pose& poseB)
{
    b2ProximityQuery query;
    query.convexA = a;
    query.convexB = b;
    query.poseA = poseA;
    query.poseB = poseB;
    // With the radii included the distance runs between the rounded outlines, so shapes that touch
    // or overlap give about zero. The small tolerance below absorbs rounding.
    query.includeRadii = true;
    b2SimplexMemo memo;
    b2ProximityResult result;
    ComputeProximity(result, memo, query);
    return result.distance < 10.0f * b2FloatEpsilon;
}

// The first vertex seeds the box, so the proxy must have at least one. The radius then widens it
// on all sides: a single vertex placed at (5, 5) with radius 2 gives (3, 3) to (7, 7).
b2Bounds BoundsOf(const b2ConvexProxy& proxy, const b2Pose& pose)
{
    b2Bounds bounds;
    bounds.lower = bounds.upper = b2Apply(pose, proxy.vertices[0]);
    for (int32_t i = 1; i < proxy.count; ++i)
    {
        const b2Vector v = b2Apply(pose, proxy.vertices[i]);
        bounds.lower = b2Vector(std::min(bounds.lower.x, v.x), std::min(bounds.lower.y, v.y));
        bounds.upper = b2Vector(std::max(bounds.upper.x, v.x), std::max(bounds.upper.y, v.y));
    }
    bounds.lower -= b2Vector(proxy.radius, proxy.radius);
    bounds.upper += b2Vector(proxy.radius, proxy.radius);
    return bounds;
}
} // namespace

void NormaliseDepthRange(float& minDepth, float& maxDepth)
{
    auto clamp = [](float& value) {
        if (value == -std::numeric_limits<float>::infinity())
            value = -kLargestFloat;
        else if (value == std::numeric_limits<float>::infinity())
            value = kLargestFloat;
    };
    clamp(minDepth);
    clamp(maxDepth);
    // Repairs a reversed range, so 5 to -2 becomes -2 to 5. GetRayIntersectionAll relies on this
    // for rays that travel towards smaller z.
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// Decides for the world queries whether a library collider counts, and returns its owner or null
// to skip it. The tests run from cheap to costly, with the transform lookup last. A mask of 5
// passes layers 0 and 2. A layer of 32 or more passes only the full mask, because a 32-bit shift
// that wide is undefined.
Collider2D* Query2DFilter::Accept(const b2Collider* collider) const
{
    if (collider == nullptr || (collider->IsSensor() && !QueriesHitTriggers()))
        return nullptr;
    Collider2D* owner = Collider2D::FromLibrary(collider);
    if (owner == nullptr || owner == ignoredCollider)
        return nullptr;
    GameObject* gameObject = owner->GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Every layer passes a full mask: the game object is not read (one cache miss less per hit).
    if (layerMask != ~0u && (gameObject->GetLayer() >= 32 || (layerMask & (1u << gameObject->GetLayer())) == 0))
        return nullptr;
    // An unbounded range holds every depth: the transform is not asked.
    if (minDepth == -kLargestFloat && maxDepth == kLargestFloat)
        return owner;
    const float depth = WorldDepthOf(*owner);
    // Both ends belong to the range: a collider exactly at minDepth or maxDepth is accepted.
    if (depth > maxDepth || depth < minDepth)
        return nullptr;
    return owner;
}

// --- rays ------------------------------------------------------------------------------------------

float Raycast2DQuery::Report(b2Collider* collider, b2Vector point, b2Vector normal, float fraction)
{
    Collider2D* owner = m_Filter.Accept(collider);
    if (owner == nullptr)
        return -1.0f; // ignored: the ray goes on unclipped
    RaycastHit2D hit;
    // A ray has no thickness, so the centroid is the hit point itself.
    hit.centroid = hit.point = FromKit(point);
    hit.normal = FromKit(normal);
    hit.distance = fraction > 0.0f ? LengthOf(hit.point - m_Origin) : 0.0f;
    hit.fraction = fraction;
    hit.collider = owner;
    // Start overlaps added by RaycastCollectAll are in m_Results before the ray is traced, so a
    // collider found there is replaced only by a nearer hit and never listed twice.
    if (RaycastHit2D* existing = FindHitOf(m_Results, owner))
    {
        // A collider of several library parts comes once, at its nearest part.
        if (fraction < existing->fraction)
            *existing = hit;
    }
    else
    {
        m_Results.push_back(hit);
    }
    return 1.0f; // never clip: every collider along the segment is wanted
}

int Raycast2DQuery::RaycastCollectAll(bool forceStartInColliders)
{
    // Works in two stages: colliders around the start point, then those the segment crosses. The
    // results array is not cleared here, and the return value is its whole size, so callers pass
    // an empty one.
    const Vector2f delta = m_End - m_Origin;
    const float lengthSquared = delta.x * delta.x + delta.y * delta.y;
    if (forceStartInColliders || QueriesStartInColliders())
    {
        // Needs an array of its own, because OverlapPoint clears its output and delivers colliders
        // instead of hits.
        dynamic_array<Collider2D*> inside(MemoryLabel::TempAlloc);
        inside.reserve(kScratchHits);
        OverlapPoint(m_Origin, m_Filter.layerMask, m_Filter.ignoredCollider, inside, m_Filter.minDepth, m_Filter.maxDepth);
        // A start overlap has no surface point, so its normal faces back along the ray: a ray
        // going right gives (-1, 0). A segment without length gives a zero normal.
        const Vector2f back = lengthSquared > kMinimumSegmentLengthSquared ? NormalisedOrZero(m_Origin - m_End) : Vector2f::zero;
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = m_Origin;
            hit.normal = back;
            hit.collider = collider;
            m_Results.push_back(hit);
        }
    }
    // Without a usable length the library is not called, and the start overlaps keep the depth
    // order that OverlapPoint gave them.
    if (lengthSquared > kMinimumSegmentLengthSquared)
    {
        if (const Physics2DContext* context = GetPhysics2DContext(); context != nullptr && context->world != nullptr)
            TraceRay(*context->world, *this, ToKit(m_Origin), ToKit(m_End));
        SortByFraction(m_Results);
    }
    return static_cast<int>(m_Results.size());
}

int Physics2D::Raycast(IPhysics2D* /*manager*/, Vector2f origin, Vector2f direction, uint32_t layerMask,
                       const Collider2D* ignoredCollider, bool startInColliders, RaycastHit2D* hits, int maxCount,
                       float distance, float minDepth, float maxDepth)
{
    // Bad numbers end in zero hits before they can reach the library. A zero direction is valid,
    // though: it asks only about colliders at the origin.
    if (maxCount <= 0 || hits == nullptr || !IsFinite(origin) || !IsFinite(direction) || std::isnan(distance))
        return 0;
    bool infinite = false;
    const float length = QueryLength(distance, infinite);
    const Vector2f unit = NormalisedOrZero(direction);
    Query2DFilter filter{layerMask, minDepth, maxDepth, ignoredCollider};
    NormaliseDepthRange(filter.minDepth, filter.maxDepth);
    dynamic_array<RaycastHit2D> found(MemoryLabel::TempAlloc);
    found.reserve(kScratchHits);
    Raycast2DQuery query(origin, SegmentEnd(origin, unit, length), filter, found);
    // Passing false does not forbid start overlaps; it leaves the choice to the settings.
    query.RaycastCollectAll(startInColliders);
    return CopyHits(found, hits, maxCount, infinite);
}

// Casts the ray's shadow on the xy plane to collect candidates, then intersects the 3D ray with
// the plane z = depth of each one and tests the crossing point exactly. Hits come out in the order
// in which the ray passes the planes.
int Physics2D::GetRayIntersectionAll(IPhysics2D* /*manager*/, const Ray& ray, uint32_t layerMask,
                                     const Collider2D* ignoredCollider, dynamic_array<RaycastHit2D>& hits, float distance)
{
    // Cleared before the checks, so a rejected ray leaves an empty array and no earlier results.
    hits.clear();
    const Vector3f& origin = ray.origin;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z) || std::isnan(distance))
        return 0;
    const float directionLength = Magnitude(ray.direction);
    if (!std::isfinite(directionLength) || directionLength <= 0.0f)
        return 0;
    const Vector3f direction = ray.direction / directionLength;
    bool infinite = false;
    const float length = QueryLength(distance, infinite);
    const float endZ = origin.z + direction.z * length;
    // The negated comparison also turns away a NaN end depth.
    if (!(std::fabs(origin.z - endZ) > kParallelTolerance))
        return 0;

    // Only colliders whose depth lies between the ray's two ends become candidates, which bounds
    // the ray in z before any plane is intersected.
    Query2DFilter filter{layerMask, origin.z, endZ, ignoredCollider};
    NormaliseDepthRange(filter.minDepth, filter.maxDepth);
    const Vector2f start(origin.x, origin.y);
    // Deliberately not normalised, so that t measures the same stretch on the shadow as on the 3D
    // ray. A direction of (0.6, 0, 0.8) and a length of 10 give a shadow 6 units long.
    const Vector2f planar(direction.x, direction.y);
    dynamic_array<RaycastHit2D> found(MemoryLabel::TempAlloc);
    Raycast2DQuery query(start, SegmentEnd(start, planar, length), filter, found);
    // Start overlaps are forced whatever the settings say: a ray straight along z has a shadow
    // without length and finds its colliders through the point overlap alone.
    if (query.RaycastCollectAll(true) == 0)
        return 0;

    const bool forward = endZ > origin.z;
    // Replaces the order by fraction, which speaks of the shadow and says nothing about which
    // plane the ray passes first.
    std::sort(found.begin(), found.end(), [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
        const float za = WorldDepthOf(*a.collider);
        const float zb = WorldDepthOf(*b.collider);
        return forward ? za < zb : za > zb;
    });
    const float planeSign = forward ? 1.0f : -1.0f;
    for (const RaycastHit2D& candidate : found)
    {
        const float depth = WorldDepthOf(*candidate.collider);
        const float facing = direction.z * planeSign;
        // The earlier test looks at the whole z travel, this one at the slope: a direction.z of
        // 0.0000005 over 100 units passes the first and is too flat here. It also keeps the
        // division below away from zero.
        if (std::fabs(facing) <= kParallelTolerance)
            continue;
        // From (0, 0, -8) along (0.6, 0, 0.8), a collider at depth 0 gives t = 10 and the crossing
        // point (6, 0). A plane through the origin itself gives t = 0 and is not hit.
        const float t = (depth - origin.z) / direction.z;
        if (!(t > 0.0f))
            continue;
        const Vector2f p = start + planar * t;
        // A candidate only lies somewhere under the shadow. The ray may still pass its plane
        // beside the shape, so the crossing point decides.
        if (!candidate.collider->OverlapPoint(p))
            continue;
        RaycastHit2D hit = candidate;
        hit.point = p;
        hit.distance = hit.fraction = infinite ? t : t / distance;
        hits.push_back(hit);
    }
    return static_cast<int>(hits.size());
}

int GetRayIntersectionInto(IPhysics2D* manager, const Ray& ray, uint32_t layerMask, const Collider2D* ignoredCollider,
                           RaycastHit2D* hits, int maxCount, float distance)
{
    if (maxCount <= 0 || hits == nullptr)
        return 0;
    dynamic_array<RaycastHit2D> found(MemoryLabel::TempAlloc);
    Physics2D::GetRayIntersectionAll(manager, ray, layerMask, ignoredCollider, found, distance);
    // Passes false even for an infinite distance, because GetRayIntersectionAll has already put
    // its values in units; scaling again would multiply them by 100000.
    return CopyHits(found, hits, maxCount, false);
}

// --- point overlap ---------------------------------------------------------------------------------

bool OverlapPointQuery2D::Report(b2Collider* collider)
{
    Collider2D* owner = m_Filter.Accept(collider);
    // Returning true keeps the area walk going in every case. An owner already listed is not
    // tested again, so a collider of several parts appears once.
    if (owner == nullptr || std::find(m_Results.begin(), m_Results.end(), owner) != m_Results.end())
        return true;
    // The area walk goes by bounding boxes. A point in the corner of a circle's box is reported
    // but lies outside the circle, hence the exact test.
    if (collider->ContainsPoint(ToKit(m_Point)))
        m_Results.push_back(owner);
    return true;
}

int OverlapPoint(Vector2f point, uint32_t layerMask, const Collider2D* ignoredCollider, dynamic_array<Collider2D*>& colliders,
                 float minDepth, float maxDepth)
{
    colliders.clear();
    const Physics2DContext* context = GetPhysics2DContext();
    if (context == nullptr || context->world == nullptr || !IsFinite(point))
        return 0;
    Query2DFilter filter{layerMask, minDepth, maxDepth, ignoredCollider};
    NormaliseDepthRange(filter.minDepth, filter.maxDepth);
    OverlapPointQuery2D query(point, filter, colliders);
    // The box has no size: lower and upper corner are the point itself.
    QueryArea(*context->world, query, b2Bounds{ToKit(point), ToKit(point)});
    // Ascending depth puts the collider with the smallest z first.
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider2D* a, const Collider2D* b) { return WorldDepthOf(*a) < WorldDepthOf(*b); });
    return static_cast<int>(colliders.size());
}

// --- casts -----------------------------------------------------------------------------------------

Cast2DQueryBase::Cast2DQueryBase(Vector2f start, Vector2f end, const Query2DFilter& filter, bool ignoreOwnBody,
                                 dynamic_array<RaycastHit2D>& results)
    : m_Start(start), m_End(end), m_Filter(filter), m_Results(results)
{
    NormaliseDepthRange(m_Filter.minDepth, m_Filter.maxDepth);
    const Collider2D* ignored = filter.ignoredCollider;
    // Excluding the whole body is optional. The ignored collider itself is turned away by the
    // filter in either case.
    if (!ignoreOwnBody || ignored == nullptr)
        return;
    // Takes the body from the collider's first library part, else from its attached rigid body,
    // else falls back to the ground body, which carries colliders without one. In that last case
    // the cast skips everything else on the ground body too.
    if (const b2Collider* first = ignored->GetCollider())
        m_IgnoredBody = first->GetBody();
    else if (const PhysicsBody2D* body = ignored->GetAttachedBody(true); body != nullptr && body->GetBody() != nullptr)
        m_IgnoredBody = body->GetBody();
    else
        m_IgnoredBody = GetPhysics2DGroundBody();
}

// Only gathers candidates and always lets the walk go on; Run computes the impacts once the walk
// is over. The owner's pose is stored with the candidate because both the impact query and the
// overlap test need it.
bool Cast2DQueryBase::Report(const b2ColliderProxy& proxy)
{
    if (m_IgnoredBody != nullptr && proxy.collider->GetBody() == m_IgnoredBody)
        return true;
    if (m_Filter.Accept(proxy.collider) == nullptr)
        return true;
    Candidate candidate;
    candidate.proxy = proxy;
    candidate.ownerPose = b2GetColliderPose(*proxy.collider);
    m_Candidates.push_back(candidate);
    return true;
}

// Sweeps the shape from start to end in four stages: collect proxies in the swept box, find each
// one's impact time, sort by that time, then compute contact details for the nearest part of each
// collider. GetShape and ComputeHit come from the derived query, so the stages stay the same for
// other shapes.
int Cast2DQueryBase::Run(bool forceStartInColliders)
{
    m_Results.clear();
    m_Candidates.clear();
    const Physics2DContext* context = GetPhysics2DContext();
    if (context == nullptr || context->world == nullptr)
        return 0;

    b2ConvexProxy castConvex;
    castConvex.SetFromShape(GetShape(), 0);
    b2Pose startPose;
    startPose.position = ToKit(m_Start);
    b2Pose endPose;
    endPose.position = ToKit(m_End);
    // The box spans the shape at both ends, and the path between them lies inside it. A circle of
    // radius 1 going from (0, 0) to (10, 0) gives (-1, -1) to (11, 1).
    b2Bounds swept = BoundsOf(castConvex, startPose);
    const b2Bounds atEnd = BoundsOf(castConvex, endPose);
    swept.lower = b2Vector(std::min(swept.lower.x, atEnd.lower.x), std::min(swept.lower.y, atEnd.lower.y));
    swept.upper = b2Vector(std::max(swept.upper.x, atEnd.upper.x), std::max(swept.upper.y, atEnd.upper.y));
    b2MotionSweep castSweep;
    castSweep.centre0 = startPose.position;
    castSweep.centre = endPose.position;

    // Fills m_Candidates through Report, so it has to run before the loop below.
    QueryAreaProxies(*context->world, *this, swept);

    const bool allowStart = forceStartInColliders || QueriesStartInColliders();
    size_t kept = 0;
    for (Candidate& candidate : m_Candidates)
    {
        b2ImpactQuery query;
        query.convexA = b2GetProxyConvex(candidate.proxy);
        query.convexB = castConvex;
        // The candidate rests while the cast shape moves, so the impact time is directly the
        // fraction of the cast path.
        query.sweepA = RestingSweep(candidate.ownerPose);
        query.sweepB = castSweep;
        query.tLimit = 1.0f;
        b2ImpactResult impact;
        ComputeImpactTime(impact, query);
        // A touch after the start counts always. A touch right at the start is dropped only if
        // start hits are not allowed and the shapes do meet at the start pose. Overlapped shapes
        // follow the start rule alone, and other outcomes keep nothing.
        bool keep = false;
        if (impact.state == kImpactTouching)
            keep = allowStart || impact.time > kStartImpactTime ||
                   !ConvexOverlap(query.convexA, candidate.ownerPose, castConvex, startPose);
        else if (impact.state == kImpactOverlapped)
            keep = allowStart;
        if (!keep)
            continue;
        candidate.castPose = b2SweepPoseAt(castSweep, impact.time);
        candidate.distance = b2Length(candidate.castPose.position - startPose.position);
        candidate.fraction = impact.time;
        // Compacts in place: kept never runs ahead of the candidate being read, so no unread entry
        // is overwritten.
        m_Candidates[kept++] = candidate;
    }
    m_Candidates.resize_uninitialized(kept);
    std::sort(m_Candidates.begin(), m_Candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });

    // The candidates come nearest first, so the first part of a collider that yields a contact
    // supplies its hit and later parts are skipped. When ComputeHit fails for a part, the
    // collider's next part still gets its chance.
    for (const Candidate& candidate : m_Candidates)
    {
        Collider2D* owner = Collider2D::FromLibrary(candidate.proxy.collider);
        RaycastHit2D* existing = FindHitOf(m_Results, owner);
        if (existing != nullptr && !(candidate.fraction < existing->fraction))
            continue;
        RaycastHit2D hit;
        if (!ComputeHit(candidate, hit))
            continue;
        if (existing != nullptr)
            *existing = hit;
        else
            m_Results.push_back(hit);
    }
    return static_cast<int>(m_Results.size());
}

CircleCast2DQuery::CircleCast2DQuery(Vector2f start, Vector2f end, float radius, const Query2DFilter& filter,
                                     bool ignoreOwnBody, dynamic_array<RaycastHit2D>& results)
    : Cast2DQueryBase(start, end, filter, ignoreOwnBody, results), m_Radius(radius)
{
}

// The centre stays at the origin, so a pose position is the circle's centre. The reference leads
// to a member and lives as long as the query.
const b2ShapeGeometry& CircleCast2DQuery::GetShape()
{
    m_Circle.type = kCircleShape;
    m_Circle.center1 = b2Vector();
    m_Circle.radius = m_Radius;
    return m_Circle;
}

// Computes the contact anew at the impact pose, since the impact query yields only a time. Without
// a contact point the candidate gives no hit.
bool CircleCast2DQuery::ComputeHit(const Candidate& candidate, RaycastHit2D& hit)
{
    b2WorldContactPoints contact;
    const int count = b2CollideProxyWithCircle(candidate.proxy, candidate.castPose.position, m_Radius, contact);
    if (count == 0)
        return false;
    // Of two contact points the one with the smaller separation wins: -0.01 and -0.02 pick the
    // second. Nearly equal separations take the midpoint, so rounding does not make the hit jump
    // between the two ends.
    b2Vector point = contact.points[0];
    if (count == 2)
    {
        if (std::fabs(contact.separations[0] - contact.separations[1]) <= kEqualSeparation)
            point = 0.5f * (contact.points[0] + contact.points[1]);
        else if (contact.separations[1] < contact.separations[0])
            point = contact.points[1];
    }
    hit.centroid = FromKit(candidate.castPose.position);
    hit.point = FromKit(point);
    hit.normal = FromKit(contact.normal); // from the candidate towards the cast circle
    hit.distance = candidate.distance;
    hit.fraction = candidate.fraction;
    hit.collider = Collider2D::FromLibrary(candidate.proxy.collider);
    return true;
}

int CircleCast(Vector2f origin, Vector2f direction, uint32_t layerMask, const Collider2D* ignoredCollider, bool ignoreOwnBody,
               RaycastHit2D* hits, int maxCount, float radius, float distance, float minDepth, float maxDepth)
{
    // Written as a negated comparison so that a NaN radius is rejected too.
    if (!(radius > kMinimumCastRadius) || !std::isfinite(radius) || maxCount <= 0 || hits == nullptr || !IsFinite(origin) ||
        !IsFinite(direction) || std::isnan(distance))
        return 0;
    bool infinite = false;
    const float length = QueryLength(distance, infinite);
    const Vector2f unit = NormalisedOrZero(direction);
    dynamic_array<RaycastHit2D> found(MemoryLabel::TempAlloc);
    // The depth limits go in as given; the query's base constructor normalises its own copy.
    CircleCast2DQuery query(origin, SegmentEnd(origin, unit, length), radius,
                            Query2DFilter{layerMask, minDepth, maxDepth, ignoredCollider}, ignoreOwnBody, found);
    query.Run(false);
    return CopyHits(found, hits, maxCount, infinite);
}

// --- hits and particles ----------------------------------------------------------------------------

GameObject* GetHitMessageTarget(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // Messages go to the rigid body's game object when the collider is attached to one, which may
    // differ from the collider's own.
    if (PhysicsBody2D* body = hit.collider->GetAttachedBody(false))
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void CastParticles2D(const ParticleCastPacket2D* packets, int liveCount, dynamic_array<ParticleCollision2D>& results,
                     uint32_t layerMask)
{
    if (packets == nullptr || liveCount <= 0)
        return;
    // Particles come in packets of four, rounded up: 5 live particles need 2 packets, and the
    // inner loop stops after lane 0 of the second. Hits are appended to results without clearing
    // it.
    const int packetCount = (liveCount + 3) / 4;
    for (int p = 0; p < packetCount; ++p)
    {
        const ParticleCastPacket2D& packet = packets[p];
        for (int lane = 0; lane < 4 && p * 4 + lane < liveCount; ++lane)
        {
            const Vector2f position(packet.x[lane], packet.y[lane]);
            const Vector2f move(packet.nextX[lane] - packet.x[lane], packet.nextY[lane] - packet.y[lane]);
            const float moveSquared = move.x * move.x + move.y * move.y;
            const float length = std::sqrt(moveSquared);
            // A move shorter than about 0.00316 gives a zero direction, so the cast covers only
            // the particle's present place and length no longer matters.
            const Vector2f direction = moveSquared > kMinimumParticleMoveSquared ? move * (1.0f / length) : Vector2f::zero;
            RaycastHit2D hit;
            if (CircleCast(position, direction, layerMask, nullptr, false, &hit, 1, packet.radius[lane], length,
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()) == 0)
                continue;
            ParticleCollision2D collision;
            collision.particleIndex = packet.index[lane];
            collision.position = Vector3f(packet.x[lane], packet.y[lane], packet.z[lane]);
            collision.direction = Vector3f(direction.x, direction.y, 0.0f);
            collision.normal = Vector3f(hit.normal.x, hit.normal.y, 0.0f);
            // Built from the circle's centre at impact, not from the contact point, so the
            // particle keeps its radius from the surface. The depth is the particle's own.
            collision.hitPosition = Vector3f(hit.centroid.x + hit.normal.x * kParticleHitOffset,
                                             hit.centroid.y + hit.normal.y * kParticleHitOffset, packet.z[lane]);
            collision.colliderInstanceID = hit.collider->GetInstanceID();
            const PhysicsBody2D* body = hit.collider->GetAttachedBody(false);
            // Without a rigid body the collider's id stands in, so the two ids are then equal.
            collision.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collision.colliderInstanceID;
            results.push_back(collision);
        }
    }
}

void MarkParticlesInsideColliders(ParticleInsidePacket2D* packets, int packetCount, Collider2D* const* colliders,
                                  int colliderCount)
{
    if (packets == nullptr || colliders == nullptr)
        return;
    for (int p = 0; p < packetCount; ++p)
    {
        ParticleInsidePacket2D& packet = packets[p];
        // All four lanes of each packet are tested, since no live count is passed. Marks are only
        // set and never cleared, so the caller has to prepare them.
        for (int lane = 0; lane < 4; ++lane)
        {
            const b2Vector from(packet.x[lane], packet.y[lane]);
            const b2Vector to(packet.nextX[lane], packet.nextY[lane]);
            for (int c = 0; c < colliderCount; ++c)
            {
                if (colliders[c] == nullptr)
                    continue;
                for (const b2Collider* collider : colliders[c]->GetLibraryColliders())
                {
                    b2RayHit hit;
                    // Counts a particle that starts in the collider as well as one whose move
                    // meets it, so a fast particle that passes through within one move is still
                    // caught. The containment test runs only for positions b2IsWithinWorld
                    // accepts.
                    if ((b2IsWithinWorld(from) && collider->ContainsPoint(from)) || b2RayCastCollider(*collider, from, to, 1.0f, hit))
                    {
                        packet.inside[lane] = 1;
                        // Leaves only the loop over this collider's parts. The remaining colliders
                        // are still tested, which can only set the same mark again.
                        break;
                    }
                }
            }
        }
    }
}

int GetCollidersFromInstanceIDs(const int32_t* ids, int count, dynamic_array<Collider2D*>& colliders)
{
    int found = 0;
    // The null test sits in the loop condition, so a null array simply yields 0.
    for (int i = 0; ids != nullptr && i < count; ++i)
    {
        Object* object = ids[i] != 0 ? InstanceIDToObject(ids[i]) : nullptr;
        auto* component = DynamicObjectCast<Tavix::Component>(object);
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        // An id may name any component; the collider is looked up on that component's game object.
        Collider2D* collider = gameObject != nullptr ? gameObject->GetComponent<Collider2D>() : nullptr;
        if (collider == nullptr)
            continue;
        // Ids that lead to no collider are skipped, so positions in the output do not match those
        // in ids: {7, 0, 9} gives two entries at most. Repeated ids give repeated entries. The
        // array is appended to, and the return value counts only what this call added.
        colliders.push_back(collider);
        ++found;
    }
    return found;
}
