// Ray and box queries of the physics manager through CastFilter, and the hit record conversion.
#include <cmath>
#include <limits>

#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// The kit takes +infinity as the largest float.
constexpr float kLargestDistance = std::numeric_limits<float>::max();
// The query filter data the manager hands the kit: no layer, no collider.
const PhysicsKit::FilterData kNoFilterData;
// The UV flag matters as much as the others: Raycast and RaycastCallback copy u and v into the
// barycentric coordinate, which FromKitHit leaves at zero.
constexpr uint32_t kRayHitFlags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance | PhysicsKit::kHitUV;
// Rays ask for both filter stages, because layers, triggers and ignored actors are judged in
// preFilter and the starting overlap in postFilter.
constexpr uint32_t kRayQueryFlags =
    PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPreFilter | PhysicsKit::kQueryPostFilter;
// Without the pre-filter flag, an overlap goes through PostFilteredUserCollector::postFilter
// alone.
constexpr uint32_t kOverlapQueryFlags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPostFilter;

// A NaN distance, or a ray that is not finite, answers no hit; +infinity is the largest float.
bool PrepareRay(const Ray& ray, float& maxDistance)
{
    // Written as a negated comparison, the last test turns away zero and negative lengths,
    // negative infinity among them, so the infinity test below can only meet the positive one.
    if (std::isnan(maxDistance) || !IsFinite(ray.origin) || !IsFinite(ray.direction) || !(maxDistance > 0.0f))
        return false;
    // The reference parameter is changed in place. The callers pass their own by-value copy, so
    // the clamp stays inside the query.
    if (std::isinf(maxDistance))
        maxDistance = kLargestDistance;
    return true;
}

// The all-hits callback: every touch becomes a record in the manager's vector.
class RaycastCallback : public PhysicsKit::HitCallback<PhysicsKit::RaycastHit>
{
public:
    // The buffer is working space for the kit and the output array gathers the records. The
    // callback owns neither, so both must outlive the query.
    RaycastCallback(PhysicsKit::RaycastHit* buffer, uint32_t capacity, dynamic_array<RaycastHit>& out)
        : HitCallback(buffer, capacity), m_Out(&out)
    {
    }
    bool processTouches(const PhysicsKit::RaycastHit* buffer, uint32_t count) override
    {
        // Records are appended to what is already there, so hits delivered in several batches add
        // up. Reserving first means at most one growth per batch.
        m_Out->reserve(m_Out->size() + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            RaycastHit hit = RaycastHit::FromKitHit(buffer[i]);
            // FromKitHit has just zeroed this field, so it has to be filled after the conversion.
            hit.barycentricCoordinate = Vector2f(buffer[i].u, buffer[i].v);
            m_Out->push_back(hit);
        }
        return true;
    }

private:
    dynamic_array<RaycastHit>* m_Out;
};

// A body whose collision detection is off keeps its shapes in the scene; queries look through them.
bool IgnoredForCollisionDetection(const PhysicsKit::Actor* actor)
{
    // The type test has to come before the cast: only for a dynamic actor is the user data read as
    // a Rigidbody here.
    if (actor == nullptr || !actor->isRigidDynamic())
        return false;
    const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData);
    // A dynamic actor without a body in its user data still counts as hittable.
    return body != nullptr && !body->GetDetectCollisions();
}
} // namespace

// The hit kind is what accepted shapes are answered with: Raycast and RaycastTest pass Block,
// RaycastAll passes Touch. The trigger rule is settled once here, so a later change of the
// manager's setting does not affect a filter that already exists.
CastFilter::CastFilter(PhysicsKit::QueryHitType hitKind, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, const PhysicsKit::Actor* ignoredActor)
    : m_HitKind(hitKind), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask)
{
    if (queryTriggerInteraction == QueryTriggerInteraction::Collide)
        m_HitTriggers = true;
    else if (queryTriggerInteraction == QueryTriggerInteraction::Ignore)
        m_HitTriggers = false;
    else
    {
        // A value other than Collide or Ignore follows the manager's setting, and with no manager
        // triggers are hit.
        const PhysicsManager* manager = GetPhysicsManager();
        m_HitTriggers = manager == nullptr || manager->GetQueriesHitTriggers();
    }
}

// A shape has to pass each test in turn, and the first failure drops it. The filter data argument
// belongs to the query, the shape carries its own, and the ignore rule compares the two.
PhysicsKit::QueryHitType CastFilter::preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape* shape,
                                               const PhysicsKit::Actor* actor, uint32_t& /*hitFlags*/)
{
    if (actor == m_IgnoredActor)
        return PhysicsKit::QueryHitType::None;
    // Trigger shapes are dropped only when the rule resolved in the constructor excludes them.
    // Other shapes pass whatever that rule says.
    if ((shape->getFlags() & PhysicsKit::kShapeTrigger) != 0 && !m_HitTriggers)
        return PhysicsKit::QueryHitType::None;
    if (IgnoredForCollisionDetection(actor))
        return PhysicsKit::QueryHitType::None;
    const PhysicsKit::FilterData& shapeData = shape->getQueryFilterData();
    if (PhysicsManager::CollidersIgnoreEachOther(filterData, shapeData))
        return PhysicsKit::QueryHitType::None;
    // The layer sits in the low byte of word0: 0x105 gives layer 5, which passes when the mask
    // contains 0x20. Values above 31 are refused before the shift, since shifting a 32-bit value
    // by 32 or more is undefined. A mask of 0 accepts nothing.
    const uint32_t layer = shapeData.word0 & 0xFFu;
    if (layer > 31u || (m_LayerMask & (1u << layer)) == 0)
        return PhysicsKit::QueryHitType::None;
    return m_HitKind;
}

// A ray starting inside or on a shape does not report that shape.
PhysicsKit::QueryHitType CastFilter::postFilter(const PhysicsKit::FilterData&, const PhysicsKit::QueryHit& hit)
{
    // The downcast holds only for ray queries. PostFilteredUserCollector overrides this stage for
    // overlaps, whose hits are of another type.
    const PhysicsKit::RaycastHit& rayHit = static_cast<const PhysicsKit::RaycastHit&>(hit);
    return rayHit.distance > 0.0f ? m_HitKind : PhysicsKit::QueryHitType::None;
}

// The overlap asks the kit for this stage alone, so the rule on bodies without collision detection is kept here.
PhysicsKit::QueryHitType PostFilteredUserCollector::postFilter(const PhysicsKit::FilterData&, const PhysicsKit::QueryHit& hit)
{
    // A hit without a shape skips this test and reaches the callback with a null collider.
    if (hit.shape != nullptr && IgnoredForCollisionDetection(hit.shape->getActor()))
        return PhysicsKit::QueryHitType::None;
    // The result is delivered from inside the filter, while the query is still running. Answering
    // None afterwards keeps the hit out of the kit's buffer, so the number of shapes reported does
    // not depend on that buffer's capacity.
    m_Callback->OnOverlap(hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr,
                          static_cast<const PhysicsKit::OverlapHit&>(hit));
    return PhysicsKit::QueryHitType::None;
}

RaycastHit RaycastHit::FromKitHit(const PhysicsKit::RaycastHit& hit)
{
    RaycastHit result;
    result.point = hit.position;
    result.normal = hit.normal;
    result.distance = hit.distance;
    result.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    // Only triangle-mesh shapes have faces: the source triangle through the cooked remap table.
    const bool meshFace = hit.shape != nullptr && hit.shape->getGeometryType() == PhysicsKit::GeometryType::TriangleMesh &&
                          hit.faceIndex != 0xFFFFFFFFu;
    // -1 means no face: a box or sphere gives it, and so does a mesh hit whose index is
    // 0xFFFFFFFF.
    result.faceID = meshFace ? static_cast<int32_t>(hit.faceIndex) : -1;
    // Set to zero here for callers that have no u and v to give; the ray queries overwrite it.
    result.barycentricCoordinate = Vector2f(0.0f, 0.0f);
    return result;
}

// Swaps the native pointer for its scripting object in the same field. Afterwards the field must
// not be used as a Collider, and a second call on the same record would look up the wrong kind of
// pointer.
void RaycastHit::ResolveCollider(RaycastHit& hit)
{
    if (hit.collider != nullptr)
        hit.collider = reinterpret_cast<Collider*>(GetScriptingObjectForNative(hit.collider));
}

// Reports one blocking hit. On false, hitOut is left untouched, so callers must not read it
// without checking the result.
bool PhysicsManager::Raycast(const Ray& ray, RaycastHit& hitOut, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, float maxDistance)
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr || !PrepareRay(ray, maxDistance))
        return false;
    CastFilter filter(PhysicsKit::QueryHitType::Block, layerMask, queryTriggerInteraction);
    PhysicsKit::RaycastBuffer buffer;
    const uint32_t hitFlags = kRayHitFlags | (m_QueriesHitBackfaces ? PhysicsKit::kHitMeshBothSides : 0u);
    scene->raycast(ray.origin, ray.direction, maxDistance, buffer, hitFlags, PhysicsKit::QueryFilterData(kNoFilterData, kRayQueryFlags), &filter);
    // A block without a shape is treated as a miss, so a true result comes with a hit that names a
    // shape.
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    hitOut = RaycastHit::FromKitHit(buffer.block);
    hitOut.barycentricCoordinate = Vector2f(buffer.block.u, buffer.block.v);
    return true;
}

// Asks for no hit details and lets the kit stop at any accepted hit, since only the yes or no is
// read. The hit it stops at need not be the nearest.
bool PhysicsManager::RaycastTest(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, float maxDistance)
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr || !PrepareRay(ray, maxDistance))
        return false;
    CastFilter filter(PhysicsKit::QueryHitType::Block, layerMask, queryTriggerInteraction);
    PhysicsKit::RaycastBuffer buffer;
    scene->raycast(ray.origin, ray.direction, maxDistance, buffer, 0,
                   PhysicsKit::QueryFilterData(kNoFilterData, kRayQueryFlags | PhysicsKit::kQueryAnyHit), &filter);
    return buffer.hasBlock;
}

// The result refers to the manager's own array, which the next call clears and refills, so callers
// must copy what they want to keep. Clearing comes before the checks, so a refused ray returns an
// empty array and not the previous hits.
const dynamic_array<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, float maxDistance)
{
    m_RaycastHits.clear();
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr || !PrepareRay(ray, maxDistance))
        return m_RaycastHits;
    // Touch lets the ray carry on past a shape, where Block would end it, so shapes behind one
    // another are reported. They are not sorted by distance here.
    CastFilter filter(PhysicsKit::QueryHitType::Touch, layerMask, queryTriggerInteraction);
    RaycastCallback callback(m_KitHitPool.data(), static_cast<uint32_t>(m_KitHitPool.size()), m_RaycastHits);
    const uint32_t hitFlags = kRayHitFlags | (m_QueriesHitBackfaces ? PhysicsKit::kHitMeshBothSides : 0u);
    scene->raycast(ray.origin, ray.direction, maxDistance, callback, hitFlags, PhysicsKit::QueryFilterData(kNoFilterData, kRayQueryFlags),
                   &filter);
    return m_RaycastHits;
}

// The filter is asked for its post-filter stage only, so the mask and the trigger rule do not restrict
// which shapes reach the callback.
void PhysicsManager::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t layerMask,
                                QueryTriggerInteraction queryTriggerInteraction, OverlapCallback& callback)
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr)
        return;
    // The user callback runs during the overlap call below, through the collector.
    PostFilteredUserCollector collector(layerMask, queryTriggerInteraction, callback);
    // Stays empty, because the collector answers None for each shape; the call merely requires a
    // buffer.
    PhysicsKit::OverlapBuffer buffer;
    scene->overlap(PhysicsKit::Geometry::Box(halfExtents), PhysicsKit::Pose(center, rotation), buffer,
                   PhysicsKit::QueryFilterData(kNoFilterData, kOverlapQueryFlags), &collector);
}
