// Scene ray and overlap queries: the solver's broad phase finds the candidates, the query filter and
// the hit rules (blocks, touches, any hit) are the kit's own.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitScene.h"
#include "Runtime/Physics/Kit/KitSolver.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace PhysicsKit
{
namespace
{
// A direction counts as unit within this distance of length 1.
constexpr float kUnitDirectionTolerance = 1e-3f;
// The solver's ray test loses precision on rays far longer than the world; a ray is cut where it
// leaves the bounds of everything in the scene, plus this much.
constexpr float kRayClipSlack = 1.0f;

// An actor that is not a rigid dynamic counts as static here, so a query with neither
// kQueryDynamic nor kQueryStatic set matches no actor.
bool ActorPassesQueryFlags(const Actor& actor, uint32_t queryFlags)
{
    return (queryFlags & (actor.isRigidDynamic() ? kQueryDynamic : kQueryStatic)) != 0;
}

// The hit type of one shape before the exact test: the pre-filter when asked for, else a block.
QueryHitType PreFilterShape(const Shape& shape, const QueryFilterData& filterData, QueryFilterCallback* filterCall)
{
    // A shape with neither flag is invisible to queries; one of the two is enough, so triggers are
    // candidates as well. The test comes before the callback, which therefore never sees such
    // shapes.
    if ((shape.getFlags() & (kShapeSceneQuery | kShapeTrigger)) == 0)
        return QueryHitType::None;
    if (filterCall == nullptr || (filterData.flags & kQueryPreFilter) == 0)
        return QueryHitType::Block;
    uint32_t hitFlags = 0;
    return filterCall->preFilter(filterData.data, &shape, shape.getActor(), hitFlags);
}

// Where the ray leaves the box [min, max]; false when it misses it.
bool ClipRayToBox(const btVector3& origin, const btVector3& dir, const btVector3& min, const btVector3& max, float& exit)
{
    // Slab test: each axis narrows the interval [tNear, tFar] of ray parameters inside the box.
    // Starting tNear at 0 makes an origin inside the box pass and a box wholly behind the ray
    // miss.
    float tNear = 0.0f, tFar = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray parallel to this pair of faces would divide by almost zero. It stays between them
        // for its whole length or never gets there, so the origin alone decides.
        if (std::fabs(dir[axis]) < 1e-12f)
        {
            if (origin[axis] < min[axis] || origin[axis] > max[axis])
                return false;
            continue;
        }
        const float inverse = 1.0f / dir[axis];
        float t0 = (min[axis] - origin[axis]) * inverse;
        float t1 = (max[axis] - origin[axis]) * inverse;
        // With a negative direction component the ray meets the max face first, so the two are put
        // in order of entry and exit.
        if (t0 > t1)
            std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar)
            return false;
    }
    // For a box from -1 to 1 on each axis, a ray from (-5, 0, 0) along +x has tNear 4 and tFar 6,
    // so exit is 6.
    exit = tFar;
    return true;
}

// Records hits into the caller's callback by the kit's rules: the nearest block is kept, touches
// beyond it are dropped, touches go out in batches of the buffer's size.
template <class Hit>
class HitRecorder
{
public:
    HitRecorder(HitCallback<Hit>& callback, bool anyHit) : m_Callback(callback), m_AnyHit(anyHit) {}

    // Answers whether the query goes on.
    bool Add(const Hit& hit, QueryHitType type, float distance)
    {
        if (type == QueryHitType::Block)
        {
            // m_BlockDistance means nothing until there is a block, so hasBlock is tested first.
            // On equal distances the block recorded first stays.
            if (!m_Callback.hasBlock || distance < m_BlockDistance)
            {
                m_Callback.block = hit;
                m_Callback.hasBlock = true;
                m_BlockDistance = distance;
            }
            // Only a block ends an any-hit query; touches let it go on.
            return !m_AnyHit;
        }
        // A touch at exactly the block's distance is still kept. Type None also lands here and is
        // ignored without stopping the query.
        if (type != QueryHitType::Touch || (m_Callback.hasBlock && distance > m_BlockDistance))
            return true;
        // A caller that gave no touch buffer only wants the block, so touches are skipped and the
        // search continues.
        if (m_Callback.touches == nullptr || m_Callback.maxNbTouches == 0)
            return true;
        // The buffer is flushed when the next touch needs room, not when it becomes full. With
        // room for 4 and 10 touches, batches of 4 go out on the fifth and ninth touch, and Finish
        // sends the last 2.
        if (m_Callback.nbTouches == m_Callback.maxNbTouches)
        {
            if (!m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches))
                return false;
            m_Callback.nbTouches = 0;
        }
        m_Callback.touches[m_Callback.nbTouches++] = hit;
        return true;
    }

    // The last batch of touches goes out too; then the query is finalised.
    void Finish()
    {
        // The callback's answer no longer matters because the search is over. nbTouches is not
        // reset, so the count of the last batch remains in the callback for the caller.
        if (m_Callback.nbTouches > 0)
            m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
        m_Callback.finalizeQuery();
    }

    float BlockDistance() const { return m_BlockDistance; }

private:
    HitCallback<Hit>& m_Callback;
    bool m_AnyHit;
    float m_BlockDistance = 0.0f;
};

// A triangle of a triangle-mesh shape in world space (the winding the source gave it).
void WorldTriangle(const Shape& shape, uint32_t triangle, Vector3f out[3])
{
    // The caller must have checked that the shape is a triangle mesh and that triangle is below
    // its triangle count; neither is tested here.
    const Geometry& geometry = shape.getGeometry();
    const TriangleMesh& mesh = *geometry.triangleMesh;
    const Pose pose = shape.getActor()->getGlobalPose().Transform(shape.getLocalPose());
    // Three 16-bit indices per triangle; the multiplication is done in size_t so that a large
    // triangle number does not wrap in 32 bits.
    const uint16_t* indices = mesh.getTriangles() + size_t(triangle) * 3;
    // The mesh scale applies in the mesh's own space, so it comes before the shape's local pose
    // and the actor's pose.
    for (int k = 0; k < 3; ++k)
        out[k] = pose.TransformPoint(Scale(mesh.getVertices()[indices[k]], geometry.meshScale.scale));
}

// Whether point lies on the triangle (within tolerance of its plane and inside its edges).
bool TriangleHolds(const Vector3f v[3], const Vector3f& point, float tolerance)
{
    // The normal is left unnormalised: its length is twice the triangle's area, and the tests
    // below divide by it or scale the tolerance with it.
    const Vector3f normal = Cross(v[1] - v[0], v[2] - v[0]);
    const float area2 = Magnitude(normal);
    // Written as a negated comparison so that a NaN area is rejected along with a degenerate
    // triangle, before the division.
    if (!(area2 > 0.0f))
        return false;
    if (std::fabs(Dot(point - v[0], normal)) / area2 > tolerance)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        // The product is edge length times signed distance from the edge times area2, negative
        // outside the edge. The slack thus shrinks with longer edges: at a tolerance of 0.001, an
        // edge of length 2 lets the point lie 0.0005 outside.
        if (Dot(Cross(v[(k + 1) % 3] - v[k], point - v[k]), normal) < -tolerance * area2)
            return false;
    }
    return true;
}

// The triangle-mesh shape of actor that a hit on the given triangle came from: a hit inside a
// compound keeps the triangle's index, not the child's.
Shape* FindMeshShape(const Actor& actor, uint32_t triangle, const Vector3f& point)
{
    constexpr float kOnTriangleTolerance = 1e-3f;
    Shape* only = nullptr;
    int meshes = 0;
    for (uint32_t i = 0; i < actor.getNbShapes(); ++i)
    {
        Shape* shape = nullptr;
        actor.getShapes(&shape, 1, i);
        // The index may belong to a larger mesh of the same actor, so a mesh too small to have it
        // is ruled out before its vertices are read.
        if (shape->getGeometryType() != GeometryType::TriangleMesh || triangle >= shape->getGeometry().triangleMesh->getNbTriangles())
            continue;
        ++meshes;
        only = shape;
        Vector3f v[3];
        WorldTriangle(*shape, triangle, v);
        if (TriangleHolds(v, point, kOnTriangleTolerance))
            return shape;
    }
    // If the point lies on no candidate's triangle, perhaps through rounding, a single candidate
    // is still the certain answer. With two or more the source is ambiguous, and the null makes
    // the ray callback ignore the hit.
    return meshes == 1 ? only : nullptr;
}

// The source triangle and the barycentric u, v of the point (point = (1-u-v)·v0 + u·v1 + v·v2).
void FillMeshHit(const Shape& shape, uint32_t triangle, RaycastHit& hit)
{
    // Needs hit.position to be set already and a shape that is a triangle mesh. An index out of
    // range leaves the hit as the caller filled it.
    const TriangleMesh& mesh = *shape.getGeometry().triangleMesh;
    if (triangle >= mesh.getNbTriangles())
        return;
    // The solver numbers triangles as the mesh stores them; the remap table turns that into the
    // source's numbering.
    hit.faceIndex = mesh.getTrianglesRemap()[triangle];
    Vector3f v[3];
    WorldTriangle(shape, triangle, v);
    const Vector3f e1 = v[1] - v[0], e2 = v[2] - v[0], d = hit.position - v[0];
    const float d11 = Dot(e1, e1), d12 = Dot(e1, e2), d22 = Dot(e2, e2);
    const float d1 = Dot(d, e1), d2 = Dot(d, e2);
    // Determinant of the 2x2 system for u and v. It is zero for a degenerate triangle, and u and v
    // are then left untouched.
    const float denominator = d11 * d22 - d12 * d12;
    if (!(std::fabs(denominator) > 0.0f))
        return;
    // For v0 (0,0,0), v1 (2,0,0), v2 (0,2,0) and the point (1, 0.5, 0): d11 = d22 = 4, d12 = 0, d1
    // = 2, d2 = 1, so the denominator is 16, u = 8/16 = 0.5 and v = 4/16 = 0.25.
    hit.u = (d22 * d1 - d12 * d2) / denominator;
    hit.v = (d11 * d2 - d12 * d1) / denominator;
}

// Turns each hit the solver reports into a RaycastHit, filters it and passes it to the recorder.
// It holds references to the recorder and filter data, so both must outlive the ray test.
struct KitRayCallback : btCollisionWorld::RayResultCallback
{
    KitRayCallback(const btVector3& from, const btVector3& to, float length, HitRecorder<RaycastHit>& recorder,
                   const QueryFilterData& filterData, QueryFilterCallback* filterCall, uint32_t hitFlags)
        : m_From(from), m_To(to), m_Length(length), m_Recorder(recorder), m_FilterData(filterData), m_FilterCall(filterCall),
          m_HitFlags(hitFlags)
    {
        // Back faces of triangles are culled by the solver itself, so such hits never reach
        // addSingleResult or the filters.
        if ((hitFlags & kHitMeshBothSides) == 0)
            m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    // Replaces the solver's group and mask test: whether the actor is static or dynamic decides,
    // and objects without an actor are skipped.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Actor* actor = ActorOfSolverObject(object);
        return actor != nullptr && ActorPassesQueryFlags(*actor, m_FilterData.flags);
    }

    // The returned fraction limits the rest of the search. Every rejected hit returns the current
    // limit unchanged, so shapes behind it are still found.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const bool compound = result.m_collisionObject->getCollisionShape()->isCompound();
        // Part -1: the compound's own child record; a part of 0 or more: a triangle of a mesh.
        const bool meshTriangle = result.m_localShapeInfo != nullptr && result.m_localShapeInfo->m_shapePart >= 0;
        const int triangle = meshTriangle ? result.m_localShapeInfo->m_triangleIndex : -1;
        const Vector3f point = FromSolver(m_From.lerp(m_To, result.m_hitFraction));
        Shape* shape = nullptr;
        // Here the solver gives a triangle index but not the child, so the shape has to be found
        // from the hit point.
        if (compound && meshTriangle)
        {
            const Actor* owner = ActorOfSolverObject(result.m_collisionObject);
            shape = owner != nullptr ? FindMeshShape(*owner, static_cast<uint32_t>(triangle), point) : nullptr;
        }
        else
        {
            const int child = result.m_localShapeInfo != nullptr && compound ? result.m_localShapeInfo->m_triangleIndex : -1;
            shape = ShapeOfSolverObject(result.m_collisionObject, child);
        }
        if (shape == nullptr)
            return m_closestHitFraction;
        QueryHitType type = PreFilterShape(*shape, m_FilterData, m_FilterCall);
        if (type == QueryHitType::None)
            return m_closestHitFraction;

        RaycastHit hit;
        hit.actor = shape->getActor();
        hit.shape = shape;
        hit.faceIndex = 0xFFFFFFFFu;
        hit.flags = m_HitFlags & (kHitPosition | kHitNormal | kHitDistance | kHitUV);
        hit.position = point;
        // Only the rotation is applied, because a normal is a direction and must not be
        // translated.
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hit.normal = NormalizeSafe(FromSolver(normal));
        // The fraction is relative to the clipped ray, so it is multiplied by that length, not by
        // the distance the caller asked for.
        hit.distance = result.m_hitFraction * m_Length;
        // The type is checked again because FillMeshHit reads the shape's triangleMesh.
        if (meshTriangle && shape->getGeometryType() == GeometryType::TriangleMesh)
            FillMeshHit(*shape, static_cast<uint32_t>(triangle), hit);
        // The post-filter runs last so that it sees the complete hit, and its answer replaces the
        // pre-filter's.
        if (m_FilterCall != nullptr && (m_FilterData.flags & kQueryPostFilter) != 0)
            type = m_FilterCall->postFilter(m_FilterData.data, hit);
        if (type == QueryHitType::None)
            return m_closestHitFraction;

        m_collisionObject = result.m_collisionObject;
        if (!m_Recorder.Add(hit, type, hit.distance))
        {
            m_closestHitFraction = 0.0f; // the broad phase stops at a fraction of 0
            return 0.0f;
        }
        // Later candidates beyond the nearest block cannot matter.
        if (type == QueryHitType::Block)
            m_closestHitFraction = result.m_hitFraction;
        return m_closestHitFraction;
    }

    btVector3 m_From, m_To;
    float m_Length;
    HitRecorder<RaycastHit>& m_Recorder;
    const QueryFilterData& m_FilterData;
    QueryFilterCallback* m_FilterCall;
    uint32_t m_HitFlags;
};

// Gathers the candidates first, so that filter callbacks and exact tests run after the broad
// phase's traversal has ended. The pointers are borrowed from the world.
struct CandidateCollector : btBroadphaseAabbCallback
{
    explicit CandidateCollector(dynamic_array<const btCollisionObject*>& out) : objects(out) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    dynamic_array<const btCollisionObject*>& objects;
};

// The children of candidate that touch or penetrate the query object.
struct ChildContacts : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        // A positive distance is a gap between the shapes; exactly 0 counts as touching.
        if (point.getDistance() > 0.0f)
            return 0.0f;
        // The query object is wrapper 0 or 1; the candidate's child index is the other one's.
        const bool queryFirst = wrap0->getCollisionObject() == queryObject;
        const int child = queryFirst ? index1 : index0;
        (void)wrap1;
        // One bit per child: child 5 sets 0x20. The range check keeps the shift defined, as an
        // object without children may report a negative index; anyTouch alone then records the
        // contact.
        if (child >= 0 && child < static_cast<int>(sizeof(touched) * 8))
            touched |= uint64_t(1) << child;
        anyTouch = true;
        return 0.0f;
    }
    // Must be set before the test, since it tells which side of a contact is the query. Use a new
    // instance per candidate, because touched and anyTouch accumulate.
    const btCollisionObject* queryObject = nullptr;
    uint64_t touched = 0;
    bool anyTouch = false;
};
} // namespace

bool Scene::raycast(const Vector3f& origin, const Vector3f& unitDir, float distance, HitCallback<RaycastHit>& hitCall,
                    uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filterCall) const
{
    // Reset before the checks so that a refused query leaves no hits of an earlier one behind.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    // The negated comparison also refuses a NaN distance. A direction of length 1.0005 passes, one
    // of 1.002 does not.
    if (!IsFinite(origin) || !IsFinite(unitDir) || std::fabs(Magnitude(unitDir) - 1.0f) > kUnitDirectionTolerance ||
        !(distance > 0.0f))
    {
        KIT_REPORT_INVALID_PARAMETER("Scene::raycast: the origin and direction must be finite, the direction of unit "
                                     "length and the distance above 0");
        return false;
    }
    HitRecorder<RaycastHit> recorder(hitCall, (filterData.flags & kQueryAnyHit) != 0);
    btVector3 worldMin, worldMax;
    m_Broadphase->getBroadphaseAabb(worldMin, worldMax);
    const btVector3 from = ToSolver(origin);
    const btVector3 direction = ToSolver(unitDir);
    float exit = 0.0f;
    // With an empty scene or a ray that misses the world's bounds the ray test is skipped, but
    // Finish below still finalises the query.
    if (m_World->getNumCollisionObjects() > 0 && ClipRayToBox(from, direction, worldMin, worldMax, exit))
    {
        // If the ray leaves the bounds at 6 and the caller asks for 100, the length is 7; if the
        // caller asks for 3, it stays 3.
        const float length = std::min(distance, exit + kRayClipSlack);
        const btVector3 to = from + direction * length;
        KitRayCallback callback(from, to, length, recorder, filterData, filterCall, hitFlags);
        m_World->rayTest(from, to, callback);
    }
    recorder.Finish();
    return hitCall.hasAnyHits();
}

bool Scene::overlap(const Geometry& geometry, const Pose& pose, HitCallback<OverlapHit>& hitCall, const QueryFilterData& filterData,
                    QueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!geometry.IsValid() || !pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Scene::overlap: invalid geometry or pose");
        return false;
    }
    // Owned by this function and deleted at the end. It is created after the checks, so the early
    // return has nothing to free.
    btCollisionShape* queryShape = NewSolverShape(geometry);
    // Lives on the stack and is never added to the world; contactPairTest takes it directly.
    btCollisionObject queryObject;
    queryObject.setCollisionShape(queryShape);
    queryObject.setWorldTransform(ToSolver(pose));

    Vector3f min, max;
    ComputeGeometryWorldBounds(geometry, pose, 1.0f, min, max);
    dynamic_array<const btCollisionObject*> candidates(MemoryLabel::TempAlloc);
    CandidateCollector collector(candidates);
    // Compares bounding boxes only, so a candidate may still turn out not to touch the geometry.
    m_Broadphase->aabbTest(ToSolver(min), ToSolver(max), collector);

    HitRecorder<OverlapHit> recorder(hitCall, (filterData.flags & kQueryAnyHit) != 0);
    bool goOn = true;
    // Equals the number of bits in ChildContacts::touched, so each child index in the loops below
    // has its own bit.
    constexpr int kMaxChildren = 64;
    for (size_t i = 0; i < candidates.size() && goOn; ++i)
    {
        const btCollisionObject* object = candidates[i];
        const Actor* actor = ActorOfSolverObject(object);
        if (actor == nullptr || !ActorPassesQueryFlags(*actor, filterData.flags))
            continue;
        // The pre-filter runs on every candidate shape before any exact test.
        const bool compound = object->getCollisionShape()->isCompound();
        const int children = compound ? std::min(static_cast<const btCompoundShape*>(object->getCollisionShape())->getNumChildShapes(), kMaxChildren) : 1;
        QueryHitType types[kMaxChildren];
        bool anyAccepted = false;
        for (int child = 0; child < children; ++child)
        {
            Shape* shape = ShapeOfSolverObject(object, compound ? child : -1);
            types[child] = shape != nullptr ? PreFilterShape(*shape, filterData, filterCall) : QueryHitType::None;
            anyAccepted |= types[child] != QueryHitType::None;
        }
        // The exact test is the costly part and is skipped when the filter wants none of the
        // object's shapes.
        if (!anyAccepted)
            continue;
        ChildContacts contacts;
        contacts.queryObject = &queryObject;
        m_World->contactPairTest(&queryObject, const_cast<btCollisionObject*>(object), contacts);
        if (!contacts.anyTouch)
            continue;
        for (int child = 0; child < children && goOn; ++child)
        {
            // An object that is not a compound has one shape, for which anyTouch above already
            // gave the answer; the bits matter for compounds only.
            if (types[child] == QueryHitType::None || (compound && (contacts.touched & (uint64_t(1) << child)) == 0))
                continue;
            // Not null here: a child without a shape was given type None in the first pass.
            Shape* shape = ShapeOfSolverObject(object, compound ? child : -1);
            OverlapHit hit;
            hit.actor = shape->getActor();
            hit.shape = shape;
            QueryHitType type = types[child];
            if (filterCall != nullptr && (filterData.flags & kQueryPostFilter) != 0)
                type = filterCall->postFilter(filterData.data, hit);
            // Overlaps have no distance: the first block is kept, touches are all recorded.
            if (type == QueryHitType::Block)
            {
                // Blocks bypass the recorder, so its block distance stays 0. A touch passed to Add
                // with distance 0 is not beyond that and is kept even after a block.
                if (!hitCall.hasBlock)
                {
                    hitCall.block = hit;
                    hitCall.hasBlock = true;
                }
                goOn = (filterData.flags & kQueryAnyHit) == 0;
            }
            else
            {
                // A post-filter answer of None also goes this way; Add ignores it and the loop
                // continues.
                goOn = recorder.Add(hit, type, 0.0f);
            }
        }
    }
    recorder.Finish();
    delete queryShape;
    return hitCall.hasAnyHits();
}
} // namespace PhysicsKit
