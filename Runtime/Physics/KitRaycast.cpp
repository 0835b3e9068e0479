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
// Below this length a sweep has no usable direction. SweepParticlesAgainstScene then uses the zero
// vector, whereas TestParticlesAgainstColliders, with its own threshold, falls back to the Y axis.
constexpr float kSweepDirectionEpsilon = 1e-6f;
constexpr float kTestDirectionEpsilon = 1e-5f;
constexpr float kNormalEpsilon = 1e-5f;
// Added to the radius when the sphere's centre is placed at a hit, so that the sphere ends just
// clear of the surface rather than exactly on it.
constexpr float kContactSkin = 1e-6f;
// The lower bound for a hit's distance when initial overlaps are accepted. The test is strict, so
// 0 and negative distances above -1 pass; without acceptance the bound is 0 and the distance must
// be positive.
constexpr float kInitialOverlapDistance = -1.0f;
constexpr uint32_t kSweepHitFlags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitMTD;

struct Box
{
    Vector3f min;
    Vector3f max;
    bool Overlaps(const Box& o) const
    {
        // Boxes are closed, so boxes that share just a face overlap. A NaN on either side makes a
        // comparison false and the boxes count as apart.
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z && max.z >= o.min.z;
    }
};

struct QueryCandidate
{
    const PhysicsKit::Actor* actor;
    const PhysicsKit::Shape* shape;
    // Left empty by the collector and filled in by SweepParticlesAgainstScene once the scene query
    // is over; the collider test sets it at once.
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
    // Starts inside out, so the first lane replaces both corners. All lanes count here, even those
    // without a particle, so they need sensible positions too.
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
    // One margin serves the whole box: with radii of 0.1 and 0.5, each side moves out by 0.5 plus
    // the epsilon. That is loose for the small particles but cannot miss a shape.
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
    // The box round the whole swept sphere. From (0, 0, 0) to (4, 0, 0) with radius 0.5 the centre
    // is (2, 0, 0) and the half size (2.5, 0.5, 0.5), so x runs from -0.5 to 4.5.
    const Vector3f center = (start + end) * 0.5f;
    const Vector3f half = Abs(end - start) * 0.5f + Vector3f(r, r, r);
    return Box{center - half, center + half};
}

// The candidates binned on a coarse grid over the query's union box, so each packet looks only at the
// candidates near it instead of all of them. A packet's list keeps the candidates' order, so the
// nearest-hit choice among equals is the one the full scan makes.
class CandidateGrid
{
public:
    CandidateGrid(const Box& area, const QueryCandidate* candidates, size_t count)
        : m_Starts(MemoryLabel::TempAlloc), m_Entries(MemoryLabel::TempAlloc), m_Fill(MemoryLabel::TempAlloc), m_Seen(count, MemoryLabel::TempAlloc),
          m_Area(area)
    {
        std::fill(m_Seen.begin(), m_Seen.end(), 0u);
        // Cells about the size of a candidate on each axis, within the cell budget.
        Vector3f mean(0.0f, 0.0f, 0.0f);
        size_t finite = 0;
        for (size_t c = 0; c < count; ++c)
        {
            const Vector3f extent = candidates[c].bounds.max - candidates[c].bounds.min;
            // An unbounded candidate would make the mean infinite and spoil the cell size. It is
            // left out of the mean only; it is still binned, into all the cells it covers.
            if (IsFinite(extent))
            {
                mean = mean + extent;
                ++finite;
            }
        }
        if (finite > 0)
            mean = mean / static_cast<float>(finite);
        const Vector3f size = area.max - area.min;
        for (int axis = 0; axis < 3; ++axis)
        {
            // With an area 10 wide and a mean extent of 3 this is 3.33, hence 3 cells. A mean of 0
            // gives one cell, and the cap is applied as a float, before the cast to int.
            const float cells = mean[axis] > 0.0f ? size[axis] / mean[axis] : 1.0f;
            m_Cells[axis] = cells >= 1.0f ? static_cast<int>(std::min(cells, static_cast<float>(kMaxCellsPerAxis))) : 1;
        }
        // Halves the axis with the most cells until the budget holds: 64 x 64 x 64 comes down in
        // six halvings to 16 x 16 x 16 = 4096.
        while (static_cast<size_t>(m_Cells[0]) * m_Cells[1] * m_Cells[2] > kMaxCells)
        {
            int* largest = std::max_element(m_Cells, m_Cells + 3);
            *largest = std::max(1, *largest / 2);
        }
        // Cells per unit of length. 0 marks a flat axis, which CellRange maps to its single cell
        // instead of dividing by zero.
        for (int axis = 0; axis < 3; ++axis)
            m_Scale[axis] = size[axis] > 0.0f ? static_cast<float>(m_Cells[axis]) / size[axis] : 0.0f;

        const size_t cellCount = static_cast<size_t>(m_Cells[0]) * m_Cells[1] * m_Cells[2];
        m_Starts.resize_initialized(cellCount + 1, 0u);
        // A counting sort in two passes: the first counts the entries of each cell, the second
        // writes them. Counts of 2, 0 and 3 turn into starts 0, 2, 2, 5, so cell 2 owns entries 2
        // to 4. Both passes must visit the same cells, or the writes would run into a neighbour's
        // range.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (size_t c = 0; c < count; ++c)
            {
                int lo[3], hi[3];
                if (!CellRange(candidates[c].bounds, lo, hi))
                    continue;
                for (int z = lo[2]; z <= hi[2]; ++z)
                    for (int y = lo[1]; y <= hi[1]; ++y)
                        for (int x = lo[0]; x <= hi[0]; ++x)
                        {
                            const size_t cell = CellIndex(x, y, z);
                            if (pass == 0)
                                ++m_Starts[cell + 1];
                            else
                                m_Entries[m_Fill[cell]++] = static_cast<uint32_t>(c);
                        }
            }
            if (pass == 0)
            {
                for (size_t cell = 0; cell < cellCount; ++cell)
                    m_Starts[cell + 1] += m_Starts[cell];
                m_Entries.resize_uninitialized(m_Starts[cellCount]);
                m_Fill.resize_uninitialized(cellCount);
                // The write cursors are a copy because the second pass advances them, while Gather
                // still needs the original starts.
                std::copy(m_Starts.begin(), m_Starts.begin() + cellCount, m_Fill.begin());
            }
        }
    }

    // The candidates whose cells meet any of the boxes, in ascending order, into `out`.
    void Gather(const Box* boxes, int boxCount, dynamic_array<uint32_t>& out)
    {
        out.resize_uninitialized(0);
        // A new stamp makes all earlier marks in m_Seen stale without clearing the array. A
        // candidate that spans several cells is thus added once per call. As this writes to the
        // grid, threads must not share one.
        ++m_Stamp;
        for (int b = 0; b < boxCount; ++b)
        {
            int lo[3], hi[3];
            if (!CellRange(boxes[b], lo, hi))
                continue;
            for (int z = lo[2]; z <= hi[2]; ++z)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int x = lo[0]; x <= hi[0]; ++x)
                    {
                        const size_t cell = CellIndex(x, y, z);
                        for (uint32_t e = m_Starts[cell]; e < m_Starts[cell + 1]; ++e)
                        {
                            const uint32_t c = m_Entries[e];
                            if (m_Seen[c] != m_Stamp)
                            {
                                m_Seen[c] = m_Stamp;
                                out.push_back(c);
                            }
                        }
                    }
        }
        // Cells yield candidates in cell order, so sorting restores the original one, which
        // decides between equally near hits. The result may hold candidates that share a cell but
        // do not overlap, so callers still test the bounds.
        std::sort(out.begin(), out.end());
    }

private:
    static constexpr int kMaxCellsPerAxis = 64;
    static constexpr size_t kMaxCells = 4096;

    // x runs fastest, then y, then z. In a grid of 4 x 3 x 2 cells, (1, 2, 1) gives (1 * 3 + 2) *
    // 4 + 1 = 21.
    size_t CellIndex(int x, int y, int z) const { return (static_cast<size_t>(z) * m_Cells[1] + y) * m_Cells[0] + x; }

    // The cells a box covers, clamped to the grid; false for a box no overlap test can accept (NaN).
    bool CellRange(const Box& box, int lo[3], int hi[3]) const
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // The negated comparison catches NaN. Boxes wholly outside the area are dropped, which
            // loses nothing as long as the queries lie inside the area the grid was built for.
            if (!(box.min[axis] <= box.max[axis]) || box.max[axis] < m_Area.min[axis] || box.min[axis] > m_Area.max[axis])
                return false;
            if (m_Scale[axis] == 0.0f)
            {
                lo[axis] = hi[axis] = 0;
                continue;
            }
            const float last = static_cast<float>(m_Cells[axis] - 1);
            // Clamped while still a float, because casting an infinite or huge value to int is
            // undefined. The far edge of the area lands one past the last cell and is pulled back
            // into it. Candidates and queries go through the same monotonic mapping, so boxes that
            // overlap inside the area share at least one cell.
            lo[axis] = static_cast<int>(std::clamp((box.min[axis] - m_Area.min[axis]) * m_Scale[axis], 0.0f, last));
            hi[axis] = static_cast<int>(std::clamp((box.max[axis] - m_Area.min[axis]) * m_Scale[axis], 0.0f, last));
        }
        return true;
    }

    dynamic_array<uint32_t> m_Starts;
    dynamic_array<uint32_t> m_Entries;
    dynamic_array<uint32_t> m_Fill;
    dynamic_array<uint32_t> m_Seen;
    Box m_Area;
    int m_Cells[3] = {1, 1, 1};
    float m_Scale[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_Stamp = 0;
};

template <class Candidates>
bool AnyLaneTouches(const Box lanes[kLanes], const Candidates& candidates, size_t count)
{
    bool any = false;
    for (int lane = 0; lane < kLanes; ++lane)
    {
        for (size_t c = 0; c < count && !any; ++c)
            any = lanes[lane].Overlaps(candidates[c].bounds);
    }
    return any;
}

template <class Candidates>
bool PacketTouchesAny(const ParticleQueryPacket& packet, const Candidates& candidates, size_t count, Box lanes[kLanes])
{
    // All lane boxes are filled in before the test, so the caller can go on using them for its own
    // checks on each lane.
    for (int lane = 0; lane < kLanes; ++lane)
        lanes[lane] = LaneBox(packet, lane);
    return AnyLaneTouches(lanes, candidates, count);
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
        // The shape is recorded as a side effect, and None is returned so that the scene query
        // keeps no hit of its own. Once the array is full, further shapes are dropped in whatever
        // order the scene offers them.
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
    // The rows hold floats, and this row's integers are stored as raw bits. memcpy reads those
    // bits without a numeric conversion and without breaking the aliasing rules.
    std::memcpy(&value, &rows[row].lanes[lane], sizeof(value));
    return value;
}

void ParticleQueryPacket::SetInt(int row, int lane, int32_t value)
{
    std::memcpy(&rows[row].lanes[lane], &value, sizeof(value));
}

// One scene overlap with the box round all packets finds the candidates, the grid narrows them for
// each packet, and an exact sphere sweep decides for each lane. A lane adds at most one record,
// its nearest hit. Records are appended, so whatever hitsOut already holds stays.
void KitRaycast::SweepParticlesAgainstScene(const dynamic_array<ParticleQueryPacket>& packets, int particleCount,
                                              dynamic_array<ParticleSceneHit>& hitsOut, uint32_t layerMask, bool includeDynamic,
                                              int maxCandidates, QueryTriggerInteraction queryTriggerInteraction, bool acceptInitialOverlap)
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (maxCandidates <= 0 || scene == nullptr || packets.empty())
        return;
    const Box unionBox = UnionOfPackets(packets);
    // A single infinite position or radius makes the union infinite, and then the whole call ends
    // without hits, not just that lane.
    if (!IsFinite(unionBox.min) || !IsFinite(unionBox.max))
        return;

    dynamic_array<QueryCandidate> candidates(static_cast<size_t>(maxCandidates), MemoryLabel::TempAlloc);
    CollectBroadphaseTerrain collector(layerMask, queryTriggerInteraction, candidates.data(), candidates.size());
    PhysicsKit::OverlapBuffer buffer;
    // The pre-filter flag is essential: the collector gets its candidates through preFilter, and
    // the overlap buffer is not read afterwards.
    const uint32_t queryFlags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryPreFilter | (includeDynamic ? PhysicsKit::kQueryDynamic : 0u);
    const Vector3f half = (unionBox.max - unionBox.min) * 0.5f;
    // Geometry::IsValid wants sizes above 0, so each half extent is kept at the epsilon or more.
    // Far from the origin, rounding can swallow the margin UnionOfPackets added.
    scene->overlap(PhysicsKit::Geometry::Box(Max(half, Vector3f(kPhysicsBoundsEpsilon, kPhysicsBoundsEpsilon, kPhysicsBoundsEpsilon))),
                   PhysicsKit::Pose((unionBox.min + unionBox.max) * 0.5f, Quaternionf::identity), buffer,
                   PhysicsKit::QueryFilterData(PhysicsKit::FilterData(), queryFlags), &collector);
    const size_t count = collector.GetCount();
    if (count == 0)
        return;
    for (size_t c = 0; c < count; ++c)
        candidates[c].bounds = ComputeShapeWorldBounds(*candidates[c].shape);

    CandidateGrid grid(unionBox, candidates.data(), count);
    dynamic_array<uint32_t> nearIndices(MemoryLabel::TempAlloc);
    dynamic_array<QueryCandidate> nearCandidates(MemoryLabel::TempAlloc);
    nearIndices.reserve(count);
    nearCandidates.reserve(count);
    for (const ParticleQueryPacket& packet : packets)
    {
        Box lanes[kLanes];
        for (int lane = 0; lane < kLanes; ++lane)
            lanes[lane] = LaneBox(packet, lane);
        grid.Gather(lanes, kLanes, nearIndices);
        nearCandidates.resize_uninitialized(nearIndices.size());
        for (size_t n = 0; n < nearIndices.size(); ++n)
            nearCandidates[n] = candidates[nearIndices[n]];
        const size_t nearCount = nearCandidates.size();
        if (!AnyLaneTouches(lanes, nearCandidates, nearCount))
            continue;
        for (int lane = 0; lane < kLanes; ++lane)
        {
            const int32_t index = packet.GetInt(ParticleQueryPacket::kIndexRow, lane);
            // Lanes whose index is not below particleCount carry no particle and only pad the
            // packet.
            if (index >= particleCount)
                continue;
            const Vector3f start = packet.GetStart(lane);
            const Vector3f segment = packet.GetEnd(lane) - start;
            const float length = Magnitude(segment);
            // For a particle nearly at rest the division would blow up or return noise. The zero
            // direction also ends up in the record.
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
            for (size_t c = 0; c < nearCount; ++c)
            {
                if (!lanes[lane].Overlaps(nearCandidates[c].bounds))
                    continue;
                PhysicsKit::SweepHit hit;
                if (!PhysicsKit::GeometryQuery::sweep(direction, length, sphere, PhysicsKit::Pose(start, Quaternionf::identity),
                                                      nearCandidates[c].shape->getGeometry(), ShapeWorldPose(*nearCandidates[c].shape), hit,
                                                      kSweepHitFlags | (acceptInitialOverlap ? 0u : PhysicsKit::kHitDistance)))
                    continue;
                // Nearest is judged by the squared distance from the start to the contact point,
                // not by the sweep distance. On a tie the earlier candidate stays, which is why
                // Gather returns them in ascending order.
                const float squared = SqrMagnitude(hit.position - start);
                if (!(hit.distance > minDistance) || squared >= nearest)
                    continue;
                const Collider* collider = static_cast<const Collider*>(nearCandidates[c].shape->userData);
                // A trigger is skipped before nearest is updated, so it cannot hide a solid shape
                // behind it. A shape without a collider passes and is recorded with instance ID 0.
                if (collider != nullptr && collider->GetIsTrigger())
                    continue;
                nearest = squared;
                best = hit;
                bestCandidate = &nearCandidates[c];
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
            // Prefers the body: collider 12 on body 40 records 40, and without a body it records
            // 12.
            record.bodyOrColliderInstanceID = body != nullptr ? body->GetInstanceID() : record.colliderInstanceID;
            // Reached only when initial overlaps are accepted. The normal then points from the
            // contact towards the start: from (0, 0.8, 0) to (0, 1, 0) gives (0, 1, 0). If the two
            // nearly coincide, up is used.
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
            // The centre of the sphere resting on the contact: with the contact at the origin,
            // normal +Y and radius 0.5 it lies at y = 0.500001.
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
        // Colliders without a shape or an active game object are passed over. Triggers are not
        // filtered out here, unlike in SweepParticlesAgainstScene.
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
        // A packet skipped here keeps what its result row held, as all packets do on the early
        // returns above. A caller that reads the row must therefore set it beforehand.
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
            // The union box is not checked for infinities in this method, so each lane is checked
            // on its own. A bad lane gets the result 0 and the others are still tested.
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
                        // Any touch answers the question, so the first hit ends the search; the
                        // order of the colliders does not matter.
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
    // Without a physics manager the answer is false and hitOut is left as it was.
    return manager != nullptr && manager->Raycast(ray, hitOut, layerMask, queryTriggerInteraction, maxDistance);
}

void KitRaycast::RaycastAll(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, dynamic_array<RaycastHit>& hitsOut,
                              float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    // The manager returns a reference to a list it holds, so the hits are copied out rather than
    // kept by reference. They go after any entries already in hitsOut.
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
    // A collider attached to a body reports the body's game object, which may be another than the
    // one the collider sits on.
    if (const Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
