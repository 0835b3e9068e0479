// The IRaycast of the physics module: ray casts by the manager, and particle packets swept against the
// scene's shapes or tested against given colliders.
#include "Runtime/Physics/KitRaycast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
constexpr int kLanes = 4;
constexpr float kSweepDirectionEpsilon = 1e-6f;
constexpr float kTestDirectionEpsilon = 1e-5f;
constexpr float kNormalEpsilon = 1e-5f;
constexpr float kContactSkin = 1e-6f;
constexpr float kInitialOverlapDistance = -1.0f;
constexpr uint32_t kSweepHitFlags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitMTD;

struct Box
{
    Vector3f min;
    Vector3f max;
    bool Overlaps(const Box& o) const
    {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z && max.z >= o.min.z;
    }
};

struct QueryCandidate
{
    const PhysicsKit::Actor* actor;
    const PhysicsKit::Shape* shape;
    Box bounds;
};

// World bounds of the shape (actor pose × local pose), widened by the bounds epsilon.
Box ComputeShapeWorldBounds(const PhysicsKit::Shape& shape)
{
    const PhysicsKit::Pose pose = shape.getActor()->getGlobalPose().Transform(shape.getLocalPose());
    Box box;
    PhysicsKit::ComputeGeometryWorldBounds(shape.getGeometry(), pose, 1.0f, box.min, box.max);
    const Vector3f widen(kPhysicsBoundsEpsilon, kPhysicsBoundsEpsilon, kPhysicsBoundsEpsilon);
    box.min = box.min - widen;
    box.max = box.max + widen;
    return box;
}

PhysicsKit::Pose ShapeWorldPose(const PhysicsKit::Shape& shape)
{
    return shape.getActor()->getGlobalPose().Transform(shape.getLocalPose());
}

Box UnionOfPackets(const dynamic_array<ParticleQueryPacket>& packets)
{
    Box box{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    float radius = 0.0f;
    for (const ParticleQueryPacket& packet : packets)
    {
        for (int lane = 0; lane < kLanes; ++lane)
        {
            box.min = Min(box.min, Min(packet.GetStart(lane), packet.GetEnd(lane)));
            box.max = Max(box.max, Max(packet.GetStart(lane), packet.GetEnd(lane)));
            radius = std::max(radius, packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane]);
        }
    }
    const float widen = radius + kPhysicsBoundsEpsilon;
    box.min = box.min - Vector3f(widen, widen, widen);
    box.max = box.max + Vector3f(widen, widen, widen);
    return box;
}

Box LaneBox(const ParticleQueryPacket& packet, int lane)
{
    const Vector3f start = packet.GetStart(lane);
    const Vector3f end = packet.GetEnd(lane);
    const float r = packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane];
    const Vector3f center = (start + end) * 0.5f;
    const Vector3f half = Abs(end - start) * 0.5f + Vector3f(r, r, r);
    return Box{center - half, center + half};
}

template <class Candidates>
bool PacketTouchesAny(const ParticleQueryPacket& packet, const Candidates& candidates, size_t count, Box lanes[kLanes])
{
    bool any = false;
    for (int lane = 0; lane < kLanes; ++lane)
    {
        lanes[lane] = LaneBox(packet, lane);
        for (size_t c = 0; c < count && !any; ++c)
            any = lanes[lane].Overlaps(candidates[c].bounds);
    }
    return any;
}

// Collects the candidates from the pre-filter and records nothing itself. The kit has no height fields,
// so every accepted shape fills the caller's array from the front.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, QueryCandidate* out, size_t capacity)
        : CastFilter(PhysicsKit::QueryHitType::Touch, layerMask, queryTriggerInteraction), m_Out(out), m_Capacity(capacity)
    {
    }
    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape* shape,
                                       const PhysicsKit::Actor* actor, uint32_t& hitFlags) override
    {
        if (CastFilter::preFilter(filterData, shape, actor, hitFlags) != PhysicsKit::QueryHitType::None && m_Count < m_Capacity)
            m_Out[m_Count++] = QueryCandidate{actor, shape, Box{}};
        return PhysicsKit::QueryHitType::None;
    }
    size_t GetCount() const { return m_Count; }

private:
    QueryCandidate* m_Out;
    size_t m_Capacity;
    size_t m_Count = 0;
};
} // namespace

int32_t ParticleQueryPacket::GetInt(int row, int lane) const
{
    int32_t value;
    std::memcpy(&value, &rows[row].lanes[lane], sizeof(value));
    return value;
}

void ParticleQueryPacket::SetInt(int row, int lane, int32_t value)
{
    std::memcpy(&rows[row].lanes[lane], &value, sizeof(value));
}

void KitRaycast::SweepParticlesAgainstScene(const dynamic_array<ParticleQueryPacket>& packets, int particleCount,
                                              dynamic_array<ParticleSceneHit>& hitsOut, uint32_t layerMask, bool includeDynamic,
                                              int maxCandidates, QueryTriggerInteraction queryTriggerInteraction, bool acceptInitialOverlap)
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (maxCandidates <= 0 || scene == nullptr || packets.empty())
        return;
    const Box unionBox = UnionOfPackets(packets);
    if (!IsFinite(unionBox.min) || !IsFinite(unionBox.max))
        return;

    dynamic_array<QueryCandidate> candidates(static_cast<size_t>(maxCandidates), MemoryLabel::TempAlloc);
    CollectBroadphaseTerrain collector(layerMask, queryTriggerInteraction, candidates.data(), candidates.size());
    PhysicsKit::OverlapBuffer buffer;
    const uint32_t queryFlags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryPreFilter | (includeDynamic ? PhysicsKit::kQueryDynamic : 0u);
    const Vector3f half = (unionBox.max - unionBox.min) * 0.5f;
    scene->overlap(PhysicsKit::Geometry::Box(Max(half, Vector3f(kPhysicsBoundsEpsilon, kPhysicsBoundsEpsilon, kPhysicsBoundsEpsilon))),
                   PhysicsKit::Pose((unionBox.min + unionBox.max) * 0.5f, Quaternionf::identity), buffer,
                   PhysicsKit::QueryFilterData(PhysicsKit::FilterData(), queryFlags), &collector);
    const size_t count = collector.GetCount();
    if (count == 0)
        return;
    for (size_t c = 0; c < count; ++c)
        candidates[c].bounds = ComputeShapeWorldBounds(*candidates[c].shape);

    for (const ParticleQueryPacket& packet : packets)
    {
        Box lanes[kLanes];
        if (!PacketTouchesAny(packet, candidates, count, lanes))
            continue;
        for (int lane = 0; lane < kLanes; ++lane)
        {
            const int32_t index = packet.GetInt(ParticleQueryPacket::kIndexRow, lane);
            if (index >= particleCount)
                continue;
            const Vector3f start = packet.GetStart(lane);
            const Vector3f segment = packet.GetEnd(lane) - start;
            const float length = Magnitude(segment);
            const Vector3f direction = length > kSweepDirectionEpsilon ? segment / length : Vector3f::zero;
            const float radius = packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane];
            if (!(radius > 0.0f))
                continue;
            const PhysicsKit::Geometry sphere = PhysicsKit::Geometry::Sphere(radius);
            const float minDistance = acceptInitialOverlap ? kInitialOverlapDistance : 0.0f;
            bool found = false;
            float nearest = INFINITY;
            PhysicsKit::SweepHit best;
            const QueryCandidate* bestCandidate = nullptr;
            for (size_t c = 0; c < count; ++c)
            {
                if (!lanes[lane].Overlaps(candidates[c].bounds))
                    continue;
                PhysicsKit::SweepHit hit;
                if (!PhysicsKit::GeometryQuery::sweep(direction, length, sphere, PhysicsKit::Pose(start, Quaternionf::identity),
                                                      candidates[c].shape->getGeometry(), ShapeWorldPose(*candidates[c].shape), hit,
                                                      kSweepHitFlags | (acceptInitialOverlap ? 0u : PhysicsKit::kHitDistance)))
                    continue;
                const float squared = SqrMagnitude(hit.position - start);
                if (!(hit.distance > minDistance) || squared >= nearest)
                    continue;
                const Collider* collider = static_cast<const Collider*>(candidates[c].shape->userData);
                if (collider != nullptr && collider->GetIsTrigger())
                    continue;
                nearest = squared;
                best = hit;
                bestCandidate = &candidates[c];
                found = true;
            }
            if (!found)
                continue;
            const Collider* collider = static_cast<const Collider*>(bestCandidate->shape->userData);
            const Rigidbody* body = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
            ParticleSceneHit record;
            record.particleIndex = index;
            record.start = start;
            record.direction = direction;
            record.colliderInstanceID = collider != nullptr ? collider->GetInstanceID() : 0;
            record.bodyOrColliderInstanceID = body != nullptr ? body->GetInstanceID() : record.colliderInstanceID;
            if (best.distance <= 0.0f)
            {
                const Vector3f away = start - best.position;
                const float awayLength = Magnitude(away);
                record.normal = awayLength > kNormalEpsilon ? away / awayLength : Vector3f::yAxis;
            }
            else
            {
                record.normal = best.normal;
            }
            record.sphereCenter = best.position + record.normal * (radius + kContactSkin);
            hitsOut.push_back(record);
        }
    }
}

void KitRaycast::TestParticlesAgainstColliders(dynamic_array<ParticleQueryPacket>& packets, Collider* const* colliders, int colliderCount)
{
    if (packets.empty() || colliders == nullptr || colliderCount <= 0)
        return;
    const Box unionBox = UnionOfPackets(packets);
    dynamic_array<QueryCandidate> candidates(MemoryLabel::TempAlloc);
    for (int i = 0; i < colliderCount; ++i)
    {
        const Collider* collider = colliders[i];
        if (collider == nullptr || collider->GetShape() == nullptr || collider->GetGameObjectPtr() == nullptr ||
            !collider->GetGameObjectPtr()->IsActiveInHierarchy())
            continue;
        const PhysicsKit::Shape* shape = collider->GetShape();
        const Box bounds = ComputeShapeWorldBounds(*shape);
        if (bounds.Overlaps(unionBox))
            candidates.push_back(QueryCandidate{shape->getActor(), shape, bounds});
    }
    if (candidates.empty())
        return;
    for (ParticleQueryPacket& packet : packets)
    {
        Box lanes[kLanes];
        if (!PacketTouchesAny(packet, candidates, candidates.size(), lanes))
            continue;
        for (int lane = 0; lane < kLanes; ++lane)
        {
            const Vector3f start = packet.GetStart(lane);
            const Vector3f segment = packet.GetEnd(lane) - start;
            const float length = Magnitude(segment);
            const Vector3f direction = length > kTestDirectionEpsilon ? segment / length : Vector3f::yAxis;
            const float radius = packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane];
            int32_t result = 0;
            if (radius > 0.0f && IsFinite(start) && std::isfinite(length))
            {
                const PhysicsKit::Geometry sphere = PhysicsKit::Geometry::Sphere(radius);
                for (const QueryCandidate& candidate : candidates)
                {
                    PhysicsKit::SweepHit hit;
                    if (lanes[lane].Overlaps(candidate.bounds) &&
                        PhysicsKit::GeometryQuery::sweep(direction, length, sphere, PhysicsKit::Pose(start, Quaternionf::identity),
                                                         candidate.shape->getGeometry(), ShapeWorldPose(*candidate.shape), hit, 0))
                    {
                        result = 1;
                        break;
                    }
                }
            }
            packet.SetInt(ParticleQueryPacket::kResultRow, lane, result);
        }
    }
}

bool KitRaycast::Raycast(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, RaycastHit& hitOut, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->Raycast(ray, hitOut, layerMask, queryTriggerInteraction, maxDistance);
}

void KitRaycast::RaycastAll(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, dynamic_array<RaycastHit>& hitsOut,
                              float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, layerMask, queryTriggerInteraction, maxDistance);
    if (hitsOut.capacity() < hits.size())
        hitsOut.reserve(hits.size());
    for (const RaycastHit& hit : hits)
        hitsOut.push_back(hit);
}

GameObject* KitRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (const Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
