/*
 * Turns triangle meshes into cloth simulated by Bullet soft bodies. Cooking reads a mesh once into
 * a fabric of edge links, bending links and tethers, which cloths share by reference count; a
 * cloth builds its soft body from the fabric and joins a scene. A scene step prepares the awake
 * cloths on the calling thread, then runs Bullet's world and corrects the node positions, at once
 * or on a dispatcher task. Nodes, collision spheres and constraints are in the cloth's own frame,
 * which the pose places in the world. Register cloth support before creating cloths, and call
 * fetchResults after simulate before touching them.
 */
#include "Runtime/Physics/Kit/KitCloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitPhysics.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
// Process-wide switch that RegisterCloth sets and CreateCloth checks; it guards creation and has
// no effect on cooking a fabric.
bool s_ClothRegistered = false;

// The soft body divides by a link's stiffness: a stiffness of 0 holds as this.
constexpr float kMinLinkStiffness = 1e-4f;
// A frequency far above the frame rate must not stall the step.
constexpr int kMaxIterationsPerStep = 256;
// Until a step has run, velocities handed in with previous positions assume this step time.
constexpr float kDefaultStepTime = 1.0f / 60.0f;

// The result is in the cloth's frame; a caller that wants world space still has to apply m_Pose,
// as getWorldBounds does.
Vector3f NodePosition(const btSoftBody::Node& node)
{
    return FromSolver(node.m_x);
}

// Moves p out of the sphere (centre c, radius r); answers whether it was inside.
bool PushOutOfSphere(Vector3f& p, const Vector3f& c, float r, Vector3f& normal)
{
    // With c at the origin, r = 2 and p = (0.5, 0, 0), the squared distance 0.25 is below 4, the
    // normal is (1, 0, 0) and p becomes (2, 0, 0). The normal is written on a hit alone, so a
    // caller testing several shapes is left with the normal of the last one touched.
    const Vector3f d = p - c;
    const float squared = SqrMagnitude(d);
    // Written as a negated "less than" so that a NaN position or radius counts as outside and p is
    // left alone.
    if (!(squared < r * r))
        return false;
    const float length = std::sqrt(squared);
    // A point at the centre has no direction to leave by, so it goes straight up instead of being
    // divided by a length near zero.
    normal = length > kVectorNormalizeEpsilon ? d / length : Vector3f(0.0f, 1.0f, 0.0f);
    p = c + normal * r;
    return true;
}

// Both directions of an edge give one key: (7, 3) and (3, 7) each put 3 in the high half and 7 in
// the low half. BuildLinks relies on this to find shared edges by sorting, and takes the two
// indices back out with a shift and a mask.
uint64_t EdgeKey(uint32_t a, uint32_t b)
{
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

// The stride is widened to size_t before the multiplication, so on a 64-bit build a large buffer's
// offset does not wrap at 32 bits.
const uint8_t* At(const void* base, uint32_t stride, uint32_t index)
{
    return static_cast<const uint8_t*>(base) + size_t(stride) * index;
}
} // namespace

// --- Mesh description and fabric ------------------------------------------------------------------

bool ClothMeshDesc::isValid() const
{
    // Strides may be larger than the element, which lets the data sit interleaved in a vertex
    // buffer, but not smaller. A triangle record needs at least 6 bytes with 16-bit indices and 12
    // with 32-bit ones; the masses are optional.
    return points != nullptr && pointCount > 0 && pointStride >= sizeof(Vector3f) && (invMasses == nullptr || invMassStride >= sizeof(float)) &&
           triangles != nullptr && triangleCount > 0 &&
           triangleStride >= ((flags & kClothMesh16BitIndices) != 0 ? 3 * sizeof(uint16_t) : 3 * sizeof(uint32_t));
}

ClothFabric::ClothFabric()
    : m_Rest(MemoryLabel::Physics), m_StretchLinks(MemoryLabel::Physics), m_BendLinks(MemoryLabel::Physics), m_Tethers(MemoryLabel::Physics)
{
}

// The last holder destroys the object in place and returns the block with KitFree, the counterpart
// of the placement new in CookClothFabric; a plain delete would not match that allocation.
void ClothFabric::release()
{
    if (m_References > 1)
    {
        --m_References;
        return;
    }
    this->~ClothFabric();
    KitFree(this);
}

namespace
{
// The triangles' indices as 32-bit; false (reported) when one is past the points.
bool ReadTriangles(const ClothMeshDesc& desc, dynamic_array<uint32_t>& triangles)
{
    const bool shortIndices = (desc.flags & kClothMesh16BitIndices) != 0;
    triangles.resize_uninitialized(size_t(desc.triangleCount) * 3);
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        const uint8_t* record = At(desc.triangles, desc.triangleStride, t);
        for (uint32_t k = 0; k < 3; ++k)
        {
            uint32_t index;
            if (shortIndices)
            {
                uint16_t value;
                // Copied byte by byte because a caller's stride gives no promise that the record
                // is aligned for its index type.
                std::memcpy(&value, record + k * sizeof(uint16_t), sizeof(value));
                index = value;
            }
            else
            {
                std::memcpy(&index, record + k * sizeof(uint32_t), sizeof(index));
            }
            // This check is what lets the link and tether code index particles by these values
            // without testing them again.
            if (index >= desc.pointCount)
            {
                KIT_REPORT_INVALID_PARAMETER("CookClothFabric: triangle index %u past %u points", index, desc.pointCount);
                return false;
            }
            triangles[size_t(t) * 3 + k] = index;
        }
    }
    return true;
}

// The rest positions and inverse weights (1 without masses); false (reported) for one not finite.
bool ReadRestParticles(const ClothMeshDesc& desc, dynamic_array<ClothParticle>& rest)
{
    rest.resize_uninitialized(desc.pointCount);
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        ClothParticle& p = rest[i];
        std::memcpy(&p.pos, At(desc.points, desc.pointStride, i), sizeof(Vector3f));
        // An inverse weight of 0 marks a fixed particle; such particles become the anchors of the
        // tethers. A negative weight is refused below along with the non-finite ones.
        p.invWeight = 1.0f;
        if (desc.invMasses != nullptr)
            std::memcpy(&p.invWeight, At(desc.invMasses, desc.invMassStride, i), sizeof(float));
        if (!IsFinite(p.pos) || !std::isfinite(p.invWeight) || p.invWeight < 0.0f)
        {
            KIT_REPORT_INVALID_PARAMETER("CookClothFabric: particle %u is not finite", i);
            return false;
        }
    }
    return true;
}

// Edges, each with the triangle corner across it; an edge of two triangles gives a bending pair.
void BuildLinks(const dynamic_array<uint32_t>& triangles, dynamic_array<ClothFabric::Link>& stretch, dynamic_array<ClothFabric::Link>& bend)
{
    struct EdgeCorner
    {
        uint64_t key;
        uint32_t corner;
    };
    dynamic_array<EdgeCorner> edges(MemoryLabel::TempAlloc);
    edges.reserve(triangles.size());
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        for (uint32_t k = 0; k < 3; ++k)
        {
            // For k = 0, 1, 2 the edges are v0-v1, v1-v2 and v2-v0, with v2, v0 and v1 as the
            // corner across. A triangle that repeats an index has an edge from a particle to
            // itself, which is left out since a link needs two ends.
            const uint32_t a = triangles[t + k], b = triangles[t + (k + 1) % 3], c = triangles[t + (k + 2) % 3];
            if (a != b)
                edges.push_back(EdgeCorner{EdgeKey(a, b), c});
        }
    }
    // Sorting by key brings the triangles around one edge next to each other; the corner as second
    // criterion makes the order, and so the bending pairs, independent of the triangle order.
    std::sort(edges.begin(), edges.end(), [](const EdgeCorner& x, const EdgeCorner& y) { return x.key < y.key || (x.key == y.key && x.corner < y.corner); });
    dynamic_array<uint64_t> bendKeys(MemoryLabel::TempAlloc);
    for (size_t i = 0; i < edges.size();)
    {
        size_t end = i + 1;
        while (end < edges.size() && edges[end].key == edges[i].key)
            ++end;
        // One stretch link per run of equal keys, however many triangles meet at the edge.
        stretch.push_back(ClothFabric::Link{uint32_t(edges[i].key >> 32), uint32_t(edges[i].key & 0xFFFFFFFFu)});
        // Triangles (0, 1, 2) and (2, 1, 3) share edge 1-2 with corners 0 and 3, so 0-3 becomes a
        // bending pair. Where more than two triangles meet, the first corner is paired with each
        // different one. Equal corners come from repeated triangles and would link a particle to
        // itself.
        for (size_t j = i + 1; j < end; ++j)
        {
            if (edges[j].corner != edges[i].corner)
                bendKeys.push_back(EdgeKey(edges[i].corner, edges[j].corner));
        }
        i = end;
    }
    std::sort(bendKeys.begin(), bendKeys.end());
    // The same two corners can face each other across more than one edge. std::unique moves the
    // distinct keys to the front without shrinking the array, so the loop stops at bendEnd and not
    // at end().
    const uint64_t* bendEnd = std::unique(bendKeys.begin(), bendKeys.end());
    // The search compares keys alone, so the corner 0 in the probe has no influence. It works
    // because edges is still in key order from the sort above.
    for (const uint64_t* key = bendKeys.begin(); key != bendEnd; ++key)
    {
        // A pair that is an edge already is held by the stretch phases.
        const bool isEdge = std::binary_search(edges.begin(), edges.end(), EdgeCorner{*key, 0},
                                               [](const EdgeCorner& x, const EdgeCorner& y) { return x.key < y.key; });
        if (!isEdge)
            bend.push_back(ClothFabric::Link{uint32_t(*key >> 32), uint32_t(*key & 0xFFFFFFFFu)});
    }
}

// Each particle's nearest fixed particle along the edges: Dijkstra from every fixed particle at once
// over the adjacency in compressed rows.
void BuildGeodesicTethers(const dynamic_array<ClothParticle>& rest, const dynamic_array<ClothFabric::Link>& links,
                          dynamic_array<ClothFabric::Tether>& tethers)
{
    // Expects tethers to hold one entry per particle, preset to kNoAnchor. Particles that no chain
    // of links joins to a fixed one are never visited and keep that value.
    const uint32_t pointCount = static_cast<uint32_t>(rest.size());
    dynamic_array<uint32_t> rowStart(MemoryLabel::TempAlloc);
    rowStart.resize_initialized(size_t(pointCount) + 1, 0u);
    for (const ClothFabric::Link& link : links)
    {
        // Counts go one slot further on, so that the running sum turns them into row starts. Three
        // particles in a chain have 1, 2 and 1 neighbours: 0, 1, 2, 1 becomes 0, 1, 3, 4, and
        // particle 1 owns entries 1 and 2.
        ++rowStart[link.a + 1];
        ++rowStart[link.b + 1];
    }
    for (size_t i = 1; i < rowStart.size(); ++i)
        rowStart[i] += rowStart[i - 1];
    // A separate write cursor per row; rowStart itself must stay unchanged, as the search below
    // reads the row limits from it.
    dynamic_array<uint32_t> fill(rowStart);
    dynamic_array<uint32_t> neighbours(MemoryLabel::TempAlloc);
    neighbours.resize_uninitialized(links.size() * 2);
    for (const ClothFabric::Link& link : links)
    {
        neighbours[fill[link.a]++] = link.b;
        neighbours[fill[link.b]++] = link.a;
    }
    struct Visit
    {
        float distance;
        uint32_t particle;
        uint32_t anchor;
    };
    // The standard heap functions keep the largest element in front, so the comparison is reversed
    // to pop the shortest distance first.
    const auto later = [](const Visit& x, const Visit& y) { return x.distance > y.distance; };
    dynamic_array<Visit> heap(MemoryLabel::TempAlloc);
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        // Each fixed particle starts the search at distance 0 with itself as anchor, and so ends
        // up tethered to itself with length 0.
        if (rest[i].invWeight == 0.0f)
            heap.push_back(Visit{0.0f, i, i});
    }
    std::make_heap(heap.begin(), heap.end(), later);
    dynamic_array<uint8_t> done(MemoryLabel::TempAlloc);
    done.resize_initialized(pointCount, uint8_t(0));
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Visit visit = heap.back();
        heap.pop_back();
        // A particle can be on the heap several times, once for each path that reached it. The
        // first one popped is the shortest, so later entries are dropped here instead of being
        // searched for and updated in the heap.
        if (done[visit.particle] != 0)
            continue;
        done[visit.particle] = 1;
        tethers[visit.particle] = ClothFabric::Tether{visit.anchor, visit.distance};
        for (uint32_t n = rowStart[visit.particle]; n < rowStart[visit.particle + 1]; ++n)
        {
            const uint32_t next = neighbours[n];
            if (done[next] != 0)
                continue;
            // Lengths are measured in the rest shape and passed on with the anchor, so the tether
            // is the path length along the cloth, not the direct distance.
            heap.push_back(Visit{visit.distance + Magnitude(rest[next].pos - rest[visit.particle].pos), next, visit.anchor});
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
}

// Each particle's nearest fixed particle in a straight line.
void BuildStraightTethers(const dynamic_array<ClothParticle>& rest, dynamic_array<ClothFabric::Tether>& tethers)
{
    // Compares every particle with every fixed one and ignores the links, so an anchor may lie
    // across a gap or on a separate piece of the mesh. With equal distances the lower index wins.
    for (size_t i = 0; i < rest.size(); ++i)
    {
        for (uint32_t f = 0; f < rest.size(); ++f)
        {
            if (rest[f].invWeight != 0.0f)
                continue;
            const float distance = Magnitude(rest[i].pos - rest[f].pos);
            ClothFabric::Tether& tether = tethers[i];
            // The anchor must be tested first: the preset length is 0, which no distance could
            // undercut.
            if (tether.anchor == ClothFabric::kNoAnchor || distance < tether.length)
                tether = ClothFabric::Tether{f, distance};
        }
    }
}
} // namespace

// Returns null on failure with nothing left allocated. The triangles are read before the fabric is
// allocated, so a bad index needs no cleanup, while bad rest particles release the half-built
// fabric. A cloth made from the result takes its own reference.
ClothFabric* CookClothFabric(Physics& /*physics*/, const ClothMeshDesc& desc, const Vector3f& gravityDirection, bool useGeodesicTether)
{
    if (!desc.isValid())
    {
        KIT_REPORT_INVALID_PARAMETER("CookClothFabric: invalid cloth mesh description");
        return nullptr;
    }
    dynamic_array<uint32_t> triangles(MemoryLabel::TempAlloc);
    if (!ReadTriangles(desc, triangles))
        return nullptr;

    void* memory = KitAllocate(sizeof(ClothFabric), "ClothFabric");
    if (memory == nullptr)
        return nullptr;
    ClothFabric* fabric = new (memory) ClothFabric();
    fabric->m_ParticleCount = desc.pointCount;
    fabric->m_Gravity = gravityDirection;
    if (!ReadRestParticles(desc, fabric->m_Rest))
    {
        fabric->release();
        return nullptr;
    }
    // Must run before the tethers, because the geodesic search walks the stretch links.
    BuildLinks(triangles, fabric->m_StretchLinks, fabric->m_BendLinks);
    // Tethers: each particle's nearest fixed particle, along the edges (geodesic) or straight.
    fabric->m_Tethers.resize_initialized(desc.pointCount, ClothFabric::Tether{ClothFabric::kNoAnchor, 0.0f});
    if (useGeodesicTether)
        BuildGeodesicTethers(fabric->m_Rest, fabric->m_StretchLinks, fabric->m_Tethers);
    else
        BuildStraightTethers(fabric->m_Rest, fabric->m_Tethers);
    return fabric;
}

// --- Cloth ----------------------------------------------------------------------------------------

void RegisterCloth(Physics& /*physics*/)
{
    s_ClothRegistered = true;
}

bool IsClothRegistered()
{
    return s_ClothRegistered;
}

// The array must hold as many particles as the fabric. Positions are checked here; a weight that
// is negative, NaN or infinite is not refused but gives a fixed particle in the constructor.
Cloth* CreateCloth(Physics& /*physics*/, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles, uint32_t flags)
{
    if (!s_ClothRegistered)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "CreateCloth: cloth support is not registered");
        return nullptr;
    }
    if (!pose.IsValid() || particles == nullptr)
    {
        KIT_REPORT_INVALID_PARAMETER("CreateCloth: invalid pose or no particles");
        return nullptr;
    }
    for (uint32_t i = 0; i < fabric.getNbParticles(); ++i)
    {
        if (!IsFinite(particles[i].pos))
        {
            KIT_REPORT_INVALID_PARAMETER("CreateCloth: particle %u is not finite", i);
            return nullptr;
        }
    }
    void* memory = KitAllocate(sizeof(Cloth), "Cloth");
    if (memory == nullptr)
        return nullptr;
    Cloth* cloth = new (memory) Cloth(fabric, pose, particles);
    cloth->m_ClothFlags = flags;
    return cloth;
}

Cloth::Cloth(ClothFabric& fabric, const Pose& pose, const ClothParticle* particles)
    : m_Fabric(&fabric),
      m_ParticleCount(fabric.getNbParticles()),
      m_Pose(pose),
      m_TargetPose(pose),
      m_LockedCurrent(MemoryLabel::Physics),
      m_LockedPrevious(MemoryLabel::Physics),
      m_MotionConstraints(MemoryLabel::Physics),
      m_SeparationConstraints(MemoryLabel::Physics),
      m_Spheres(MemoryLabel::Physics),
      m_Capsules(MemoryLabel::Physics)
{
    // Keeps the fabric alive for as long as the cloth, which reads its tethers in each step;
    // Cloth::release gives the reference back.
    fabric.acquireReference();
    // Each cloth has its own world info because Bullet reads a soft body's gravity from there, and
    // here gravity differs from cloth to cloth with the rotation of its frame.
    m_WorldInfo = new btSoftBodyWorldInfo();
    m_WorldInfo->m_sparsesdf.Initialize();
    m_WorldInfo->m_gravity.setZero();
    btAlignedObjectArray<btVector3> positions;
    btAlignedObjectArray<btScalar> masses;
    positions.resize(int(m_ParticleCount));
    masses.resize(int(m_ParticleCount));
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        positions[int(i)] = ToSolver(particles[i].pos);
        // Bullet wants masses where the kit has inverse weights: 0.5 becomes a mass of 2, while 0
        // stays 0, which Bullet takes as immovable.
        masses[int(i)] = particles[i].invWeight > 0.0f ? 1.0f / particles[i].invWeight : 0.0f;
    }
    // Taking the address of element 0 needs at least one particle, which ClothMeshDesc::isValid
    // ensures when the fabric is cooked.
    m_Body = new btSoftBody(m_WorldInfo, int(m_ParticleCount), &positions[0], &masses[0]);
    // Bullet's own soft body collisions are off; the spheres and capsules are handled in
    // ApplyCollisions after the solver.
    m_Body->m_cfg.collisions = 0;
    m_Body->m_cfg.kDP = 0.0f;
    m_Body->m_cfg.piterations = 1;
    btSoftBody::Material* stretch = m_Body->m_materials[0];
    stretch->m_kLST = 1.0f;
    btSoftBody::Material* bend = m_Body->appendMaterial();
    bend->m_kLST = kMinLinkStiffness;
    m_StretchMaterial = stretch;
    m_BendMaterial = bend;
    // Rest lengths come from the fabric's rest shape, not from the particles handed in.
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
        m_Body->m_nodes[int(i)].m_x = ToSolver(fabric.getRestParticles()[i].pos);
    // The last argument skips Bullet's search for an existing link, which would scan the whole
    // list on each call; BuildLinks has already removed duplicates.
    for (const ClothFabric::Link& link : fabric.getStretchLinks())
        m_Body->appendLink(int(link.a), int(link.b), stretch, false);
    for (const ClothFabric::Link& link : fabric.getBendLinks())
        m_Body->appendLink(int(link.a), int(link.b), bend, false);
    m_Body->updateConstants();
    // Adding links sets this flag, and a set flag makes Bullet recompute the constants in the next
    // step. That would measure the rest lengths again from the starting particles placed below and
    // lose the fabric's shape.
    m_Body->m_bUpdateRtCst = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        node.m_x = node.m_q = ToSolver(particles[i].pos);
        node.m_v.setZero();
    }
    // Keeps Bullet from deactivating the body by its own rules; the wake counter in FinishStep
    // decides about sleep.
    m_Body->forceActivationState(DISABLE_DEACTIVATION);
}

Cloth::~Cloth()
{
    // The body goes first because it holds a pointer to the world info.
    delete m_Body;
    delete m_WorldInfo;
}

// Leaving the scene comes first, since removeActor waits for a running step and takes the body out
// of Bullet's world. The fabric pointer is copied because the member may not be read once the
// destructor has run.
void Cloth::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    ClothFabric* fabric = m_Fabric;
    this->~Cloth();
    KitFree(this);
    if (fabric != nullptr)
        fabric->release();
}

void Cloth::setActorFlag(uint8_t flag, bool value)
{
    m_ActorFlags = uint8_t(value ? (m_ActorFlags | flag) : (m_ActorFlags & ~flag));
}

void Cloth::setClothFlag(uint32_t flag, bool value)
{
    m_ClothFlags = value ? (m_ClothFlags | flag) : (m_ClothFlags & ~flag);
}

// Boxes the nodes in the cloth's frame, then boxes that rotated box in the world, so the result
// encloses the cloth but can be larger than a tight fit. The inflation multiplies the extents
// about the centre: 1 leaves them as they are.
void Cloth::getWorldBounds(float inflation, Vector3f& min, Vector3f& max) const
{
    if (m_ParticleCount == 0)
    {
        min = max = m_Pose.p;
        return;
    }
    Vector3f low = NodePosition(m_Body->m_nodes[0]), high = low;
    for (uint32_t i = 1; i < m_ParticleCount; ++i)
    {
        const Vector3f p = NodePosition(m_Body->m_nodes[int(i)]);
        low = Min(low, p);
        high = Max(high, p);
    }
    const Vector3f centre = m_Pose.TransformPoint((low + high) * 0.5f);
    const Vector3f half = (high - low) * 0.5f;
    // The box's extents along the world axes after the frame's rotation.
    const Vector3f ax = RotateVectorByQuat(m_Pose.q, Vector3f(half.x, 0.0f, 0.0f));
    const Vector3f ay = RotateVectorByQuat(m_Pose.q, Vector3f(0.0f, half.y, 0.0f));
    const Vector3f az = RotateVectorByQuat(m_Pose.q, Vector3f(0.0f, 0.0f, half.z));
    // With half extents (2, 1, 0) and a quarter turn about z, the axes become (0, 2, 0) and (-1,
    // 0, 0) and the sum of their absolute values is (1, 2, 0).
    const Vector3f extent = (Abs(ax) + Abs(ay) + Abs(az)) * inflation;
    min = centre - extent;
    max = centre + extent;
}

// Stores the goal alone; the next PrepareStep moves the frame there and gives the particles the
// inertia of that motion.
void Cloth::setTargetPose(const Pose& pose)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setTargetPose: invalid pose");
        return;
    }
    m_TargetPose = pose;
}

void Cloth::setGlobalPose(const Pose& pose)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setGlobalPose: invalid pose");
        return;
    }
    // Setting both poses leaves no motion for the next step, so the cloth jumps with its frame and
    // its particles feel nothing of it.
    m_Pose = m_TargetPose = pose;
}

void Cloth::clearInterpolation()
{
    m_TargetPose = m_Pose;
}

// Hands out copies of the nodes, both sets with the node's current inverse mass. Edits in them
// reach the body through setParticles alone. A second lock before unlock gets null, because both
// would share the same arrays.
ClothParticleData* Cloth::lockParticleData()
{
    if (m_Locked)
        return nullptr;
    m_Locked = true;
    m_LockedCurrent.resize_uninitialized(m_ParticleCount);
    m_LockedPrevious.resize_uninitialized(m_ParticleCount);
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        const btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        m_LockedCurrent[i] = ClothParticle{FromSolver(node.m_x), node.m_im};
        m_LockedPrevious[i] = ClothParticle{FromSolver(node.m_q), node.m_im};
    }
    m_LockData.particles = m_LockedCurrent.data();
    m_LockData.previousParticles = m_LockedPrevious.data();
    m_LockData.m_Owner = this;
    return &m_LockData;
}

// Dropping the owner makes a second unlock harmless to a lock taken by someone else in between
// through another object, and the cleared pointers stop use of the arrays after the lock ends.
void ClothParticleData::unlock()
{
    if (m_Owner != nullptr)
        m_Owner->m_Locked = false;
    m_Owner = nullptr;
    particles = previousParticles = nullptr;
}

// Either array may be null. Without current the positions and weights stay and just the velocity
// changes; without previous the particle counts as at rest. Each array given must hold one entry
// per particle.
void Cloth::setParticles(const ClothParticle* current, const ClothParticle* previous)
{
    if (current == nullptr && previous == nullptr)
        return;
    bool weightsChanged = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        if (current != nullptr)
        {
            if (!IsFinite(current[i].pos))
                continue; // a non-finite particle keeps its place
            node.m_x = ToSolver(current[i].pos);
            // A weight that is not finite and positive fixes the particle.
            const float weight = current[i].invWeight > 0.0f && std::isfinite(current[i].invWeight) ? current[i].invWeight : 0.0f;
            if (weight != node.m_im)
            {
                node.m_im = weight;
                weightsChanged = true;
            }
        }
        node.m_q = previous != nullptr && IsFinite(previous[i].pos) ? ToSolver(previous[i].pos) : node.m_x;
        const float dt = m_LastIterations > 0 ? m_Body->m_sst.sdt : kDefaultStepTime;
        // Velocity is not passed in but follows from the two positions: 0.1 apart with a step of
        // 1/60 s gives 6 units per second.
        node.m_v = node.m_im > 0.0f ? (node.m_x - node.m_q) / dt : btVector3(0.0f, 0.0f, 0.0f);
    }
    // Each Bullet link stores a constant made from the inverse masses of its two ends, so a
    // changed weight has no proper effect on the links until these are rebuilt.
    if (weightsChanged)
        m_Body->updateLinkConstants();
}

// Null turns the constraints off. Otherwise one sphere per particle is copied, so the caller's
// array is free again afterwards.
void Cloth::setMotionConstraints(const ClothSphere* constraints)
{
    if (constraints == nullptr)
    {
        m_MotionConstraints.clear_dealloc();
        return;
    }
    m_MotionConstraints.assign(constraints, constraints + m_ParticleCount);
}

// The output needs room for one sphere per particle; false means there was nothing to copy or
// nowhere to put it.
bool Cloth::getMotionConstraints(ClothSphere* out) const
{
    if (m_MotionConstraints.empty() || out == nullptr)
        return false;
    std::copy(m_MotionConstraints.begin(), m_MotionConstraints.end(), out);
    return true;
}

void Cloth::setSeparationConstraints(const ClothSphere* constraints)
{
    if (constraints == nullptr)
    {
        m_SeparationConstraints.clear_dealloc();
        return;
    }
    m_SeparationConstraints.assign(constraints, constraints + m_ParticleCount);
}

void Cloth::setCollisionSpheres(const ClothSphere* spheres, uint32_t count)
{
    m_Spheres.assign(spheres, spheres + (spheres != nullptr ? count : 0));
    size_t kept = 0;
    // Capsules name spheres by index, so a shorter sphere list can leave some pointing past its
    // end. With 3 spheres the capsule (0, 1) stays and (2, 3) goes. Compacting in place works
    // because kept never runs ahead of the element being read.
    for (const Capsule& capsule : m_Capsules)
    {
        if (capsule.first < m_Spheres.size() && capsule.second < m_Spheres.size())
            m_Capsules[kept++] = capsule;
    }
    if (kept != m_Capsules.size())
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setCollisionSpheres: capsules past the %u spheres are removed", uint32_t(m_Spheres.size()));
        m_Capsules.resize_uninitialized(kept);
    }
}

// The spheres must be set first, as both indices are checked against the current list.
void Cloth::addCollisionCapsule(uint32_t first, uint32_t second)
{
    if (first >= m_Spheres.size() || second >= m_Spheres.size())
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::addCollisionCapsule: sphere index past the %u spheres", uint32_t(m_Spheres.size()));
        return;
    }
    m_Capsules.push_back(Capsule{first, second});
}

// None of the setters defined here wakes a sleeping cloth, so a caller who wants a change
// simulated calls this too. Bullet's ordinary state setter refuses to leave the two DISABLE
// states, hence the forced one.
void Cloth::wakeUp()
{
    m_Sleeping = false;
    m_WakeCounter = m_Scene != nullptr ? m_Scene->getDesc().wakeCounterResetValue : 0.0f;
    m_Body->forceActivationState(DISABLE_DEACTIVATION);
}

void Cloth::putToSleep()
{
    m_Sleeping = true;
    m_WakeCounter = 0.0f;
    // Clearing the velocity and the distance to the previous position keeps old motion from
    // returning when the cloth wakes.
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        m_Body->m_nodes[i].m_v.setZero();
        m_Body->m_nodes[i].m_q = m_Body->m_nodes[i].m_x;
    }
    m_Body->forceActivationState(DISABLE_SIMULATION);
}

ClothStretchConfig Cloth::getStretchConfig(ClothPhaseType type) const
{
    return type < kClothPhaseCount ? m_Stretch[type] : ClothStretchConfig();
}

void Cloth::setStretchConfig(ClothPhaseType type, const ClothStretchConfig& config)
{
    if (type == kClothPhaseInvalid || type >= kClothPhaseCount)
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setStretchConfig: invalid phase type %u", uint32_t(type));
        return;
    }
    // A NaN would pass through the clamp in UpdateLinkStiffness and from there into the constant
    // of each link.
    if (!std::isfinite(config.stiffness))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setStretchConfig: not finite");
        return;
    }
    m_Stretch[type] = config;
    UpdateLinkStiffness();
}

void Cloth::UpdateLinkStiffness()
{
    // The two stretch phases share the edge links: the stiffer one holds.
    const float stretch = std::max(m_Stretch[kClothPhaseVertical].stiffness, m_Stretch[kClothPhaseHorizontal].stiffness);
    // With 0.3 vertical and 0.8 horizontal, the edge links get 0.8. Values above 1 are cut to 1.
    static_cast<btSoftBody::Material*>(m_StretchMaterial)->m_kLST = std::clamp(stretch, kMinLinkStiffness, 1.0f);
    static_cast<btSoftBody::Material*>(m_BendMaterial)->m_kLST = std::clamp(m_Stretch[kClothPhaseBending].stiffness, kMinLinkStiffness, 1.0f);
    // Rebuilds the stored link constants for the new stiffness. Bullet's updateConstants would not
    // do here: it also takes the current, possibly stretched shape as the new rest lengths.
    m_Body->updateLinkConstants();
}

void Cloth::setDampingCoefficient(const Vector3f& damping)
{
    if (!IsFinite(damping))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setDampingCoefficient: not finite");
        return;
    }
    m_Damping = damping;
    // Bullet has one damping factor for all axes, so the mean is used: (0.2, 0.2, 0.5) gives 0.3.
    m_Body->m_cfg.kDP = std::clamp((damping.x + damping.y + damping.z) / 3.0f, 0.0f, 1.0f);
}

void Cloth::setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t /*weightCount*/, const Vector3f* /*weights*/)
{
    m_VirtualParticleCount = indices != nullptr ? count : 0;
}

void Cloth::setInertiaScale(float scale)
{
    setLinearInertiaScale(Vector3f(scale, scale, scale));
    setAngularInertiaScale(Vector3f(scale, scale, scale));
}

void Cloth::setLinearInertiaScale(const Vector3f& scale)
{
    if (!IsFinite(scale))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setLinearInertiaScale: not finite");
        return;
    }
    m_LinearInertia = scale;
}

void Cloth::setAngularInertiaScale(const Vector3f& scale)
{
    if (!IsFinite(scale))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setAngularInertiaScale: not finite");
        return;
    }
    m_AngularInertia = scale;
}

void Cloth::setExternalAcceleration(const Vector3f& acceleration)
{
    if (!IsFinite(acceleration))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setExternalAcceleration: not finite");
        return;
    }
    m_ExternalAcceleration = acceleration;
}

void Cloth::setTetherConfig(const ClothTetherConfig& config)
{
    if (!std::isfinite(config.stiffness) || !std::isfinite(config.stretchLimit))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setTetherConfig: not finite");
        return;
    }
    m_Tether = config;
}

void Cloth::setFrictionCoefficient(float friction)
{
    if (!std::isfinite(friction))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setFrictionCoefficient: not finite");
        return;
    }
    m_Friction = friction;
}

void Cloth::setSolverFrequency(float frequency)
{
    if (!(frequency > 0.0f) || !std::isfinite(frequency))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setSolverFrequency: must be finite and above 0");
        return;
    }
    m_SolverFrequency = frequency;
}

void Cloth::setSleepLinearVelocity(float threshold)
{
    if (!std::isfinite(threshold))
    {
        KIT_REPORT_INVALID_PARAMETER("Cloth::setSleepLinearVelocity: not finite");
        return;
    }
    m_SleepVelocity = threshold;
}

// Runs on the thread that calls simulate, before the solver: carries the particles into the new
// frame, then sets gravity and the iteration count for this step.
void Cloth::PrepareStep(float dt, const Vector3f& sceneGravity, float wakeCounterReset)
{
    // The frame moves from its pose to the target: a particle at rest in the world would land at
    // D·x in the new frame; the inertia scales take that share of the motion, the rest follows the frame.
    const Pose motion = m_TargetPose.GetInverse().Transform(m_Pose);
    const bool moved = !(motion.p == Vector3f::zero) || !(motion.q == Quaternionf::identity);
    if (moved)
    {
        // If the frame moves by +1 in x, motion.p is (-1, 0, 0). A linear inertia of 1 shifts the
        // particle by -1, so it stays put in the world; 0 lets it ride along fully; 0.25 shifts it
        // by -0.25, so it moves 0.75 in the world.
        const auto shift = [&](const btVector3& x) {
            const Vector3f local = FromSolver(x);
            return ToSolver(Scale(RotateVectorByQuat(motion.q, local) - local, m_AngularInertia) + Scale(motion.p, m_LinearInertia));
        };
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = m_Body->m_nodes[i];
            // Fixed particles keep their place in the frame and so follow it completely.
            if (node.m_im <= 0.0f)
                continue;
            node.m_x += shift(node.m_x);
            // The previous position moves as well; otherwise the frame's motion would appear as a
            // difference between the two positions.
            node.m_q += shift(node.m_q);
            const Vector3f v = FromSolver(node.m_v);
            // A velocity has a direction but no place, so it is turned with the frame and not
            // shifted.
            node.m_v = ToSolver(v + Scale(RotateVectorByQuat(motion.q, v) - v, m_AngularInertia));
        }
    }
    // Must come before gravity is computed, which has to be expressed in the new frame.
    m_Pose = m_TargetPose;
    const bool gravity = (m_ActorFlags & kActorDisableGravity) == 0;
    // Scene gravity is given in world space and turned into the cloth's frame; the external
    // acceleration is added unturned, so it is taken as already in that frame.
    const Vector3f localGravity = gravity ? RotateVectorByQuat(Conjugate(m_Pose.q), sceneGravity) : Vector3f::zero;
    m_WorldInfo->m_gravity = ToSolver(localGravity + m_ExternalAcceleration);
    // The small subtraction absorbs rounding: 120 Hz at 1/60 s should be 2, but a product slightly
    // above 2 would round up to 3. At 1/50 s the product 2.4 gives 3.
    const float iterations = std::ceil(m_SolverFrequency * dt - 1e-3f);
    // The limit is applied while the value is still a float, because converting one too large for
    // an int is undefined. A product that is not finite falls back to one iteration.
    m_LastIterations = uint32_t(std::clamp(std::isfinite(iterations) ? int(std::min(iterations, float(kMaxIterationsPerStep))) : 1, 1, kMaxIterationsPerStep));
    m_Body->m_cfg.piterations = int(m_LastIterations);
    // An awake cloth with a spent counter would fall asleep after its first slow step, so it gets
    // the full time back.
    if (m_WakeCounter <= 0.0f)
        m_WakeCounter = wakeCounterReset;
}

// Order decides which rule wins where they conflict: each pass moves the positions the one before
// left, so the motion constraints, coming last, hold exactly. Needs dt above 0, which simulate
// checks.
void Cloth::FinishStep(float dt)
{
    ApplyTethers();
    ApplyCollisions();
    ApplySeparation();
    ApplyMotionConstraints();
    float fastest = 0.0f;
    const float inverseDt = 1.0f / dt;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        // m_q is the position from which Bullet began the step.
        if (!IsFinite(FromSolver(node.m_x)))
            node.m_x = node.m_q; // a particle the solver lost stays where it was
        if (node.m_im <= 0.0f)
        {
            node.m_v.setZero();
            continue;
        }
        // Derived again because the passes above moved positions after Bullet had set its
        // velocities. With the old values a particle pushed out of a sphere would head straight
        // back in.
        node.m_v = (node.m_x - node.m_q) * inverseDt;
        fastest = std::max(fastest, float(node.m_v.length()));
    }
    // Sleeping below the sleep velocity once it has stayed there for the wake counter's time.
    if (fastest < m_SleepVelocity)
    {
        // Time at rest adds up over steps: with 0.4 s on the counter and steps of 0.02 s, sleep
        // comes after about 20 slow steps in a row.
        m_WakeCounter -= dt;
        if (m_WakeCounter <= 0.0f)
            putToSleep();
    }
    else
    {
        // A single step with one fast enough particle restores the full time.
        m_WakeCounter = m_Scene != nullptr ? m_Scene->getDesc().wakeCounterResetValue : 0.0f;
    }
}

void Cloth::ApplyTethers()
{
    if (m_Tether.stiffness <= 0.0f)
        return;
    // Capped at 1 so that a correction ends at the limit and does not overshoot towards the
    // anchor.
    const float stiffness = std::min(m_Tether.stiffness, 1.0f);
    const dynamic_array<ClothFabric::Tether>& tethers = m_Fabric->getTethers();
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        const ClothFabric::Tether& tether = tethers[i];
        if (node.m_im <= 0.0f || tether.anchor == ClothFabric::kNoAnchor)
            continue;
        // Measured to where the anchor is now, not to its rest position, so the limit follows an
        // anchor that has been moved.
        const btVector3 d = node.m_x - m_Body->m_nodes[int(tether.anchor)].m_x;
        const float length = float(d.length());
        const float limit = tether.length * m_Tether.stretchLimit;
        // With a limit of 2 and a distance of 3, stiffness 1 takes away a third of d and leaves 2;
        // stiffness 0.5 leaves 2.5. A shorter distance is left slack. The second test avoids
        // dividing by a length near zero when the limit is 0.
        if (length > limit && length > kVectorNormalizeEpsilon)
            node.m_x -= d * ((length - limit) / length * stiffness);
    }
}

void Cloth::ApplyCollisions()
{
    if (m_Spheres.empty())
        return;
    const float keep = 1.0f - std::clamp(m_Friction, 0.0f, 1.0f);
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        if (node.m_im <= 0.0f)
            continue;
        Vector3f p = FromSolver(node.m_x);
        // Spheres and capsules are applied in turn to the same point, so the last one touched
        // provides the normal used for friction.
        Vector3f normal = Vector3f::zero;
        bool touched = false;
        for (const ClothSphere& sphere : m_Spheres)
            touched |= PushOutOfSphere(p, sphere.pos, sphere.radius, normal);
        for (const Capsule& capsule : m_Capsules)
        {
            const ClothSphere& a = m_Spheres[capsule.first];
            const ClothSphere& b = m_Spheres[capsule.second];
            const Vector3f axis = b.pos - a.pos;
            const float squared = SqrMagnitude(axis);
            // t is the place along the axis nearest to p, from 0 at the first sphere to 1 at the
            // second; coincident centres use 0 to avoid dividing by zero. The radius is blended
            // likewise: with radii 1 and 3, t = 0.25 gives 1.5.
            const float t = squared > 0.0f ? std::clamp(Dot(p - a.pos, axis) / squared, 0.0f, 1.0f) : 0.0f;
            touched |= PushOutOfSphere(p, a.pos + axis * t, a.radius + (b.radius - a.radius) * t, normal);
        }
        if (touched)
        {
            // Friction takes away part of the motion along the surface.
            const Vector3f previous = FromSolver(node.m_q);
            const Vector3f motion = p - previous;
            // Taking out the part along the normal leaves the sliding part. With a friction of
            // 0.25 and a slide of 4, the particle is set back by 1; a friction of 1 cancels the
            // slide.
            const Vector3f along = motion - normal * Dot(motion, normal);
            p -= along * (1.0f - keep);
        }
        node.m_x = ToSolver(p);
    }
}

void Cloth::ApplySeparation()
{
    // The array is empty while no constraints are set, so the pass ends here.
    if (m_SeparationConstraints.size() != m_ParticleCount)
        return;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        if (node.m_im <= 0.0f)
            continue;
        Vector3f p = FromSolver(node.m_x);
        Vector3f normal = Vector3f::zero;
        const ClothSphere& sphere = m_SeparationConstraints[i];
        // A particle has to stay outside its own sphere. A radius that is not finite switches the
        // constraint off for that particle, as an infinite one would push it to infinity.
        if (std::isfinite(sphere.radius) && PushOutOfSphere(p, sphere.pos, sphere.radius, normal))
            node.m_x = ToSolver(p);
    }
}

void Cloth::ApplyMotionConstraints()
{
    if (m_MotionConstraints.size() != m_ParticleCount)
        return;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[int(i)];
        // Unlike the other passes this one does not skip fixed particles, so a constraint can also
        // move those.
        const ClothSphere& sphere = m_MotionConstraints[i];
        if (!IsFinite(sphere.pos))
            continue;
        const Vector3f p = FromSolver(node.m_x);
        const Vector3f d = p - sphere.pos;
        const float length = Magnitude(d);
        // A radius that is zero, negative or NaN pins the particle to the centre. Otherwise it is
        // drawn back to the surface along its own direction: at distance 5 from a sphere of radius
        // 2, d is scaled by 0.4. An infinite radius leaves it free.
        if (!(sphere.radius > 0.0f))
            node.m_x = ToSolver(sphere.pos);
        else if (length > sphere.radius && std::isfinite(sphere.radius))
            node.m_x = ToSolver(sphere.pos + d * (sphere.radius / length));
    }
}

// --- Cloth scene ----------------------------------------------------------------------------------

struct ClothScene::StepTask : BaseTask
{
    ClothScene* scene = nullptr;
    // Holds the reference simulate added; release gives it back when the step is over.
    LightCpuTask* completion = nullptr;
    void run() override { scene->Step(); }
    void release() override
    {
        // Taken out before the flag is set, because from then on a waiting thread may reuse this
        // task for the next step or delete it along with the scene.
        LightCpuTask* done = completion;
        completion = nullptr;
        // Pairs with the acquire loads in fetchResults and the destructor, so that a thread seeing
        // true also sees the node positions the step wrote.
        scene->m_StepDone.store(true, std::memory_order_release);
        // Comes after the flag, so a continuation that this sets off finds the step finished when
        // it calls fetchResults.
        if (done != nullptr)
            done->removeReference();
    }
};

ClothScene* CreateClothScene(Physics& /*physics*/, const SceneDesc& desc)
{
    // The comparison is negated so that a NaN reset value is refused as well.
    if (desc.cpuDispatcher == nullptr || !IsFinite(desc.gravity) || !(desc.wakeCounterResetValue > 0.0f))
    {
        KIT_REPORT_INVALID_PARAMETER("CreateClothScene: invalid scene description");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(ClothScene), "ClothScene");
    return memory != nullptr ? new (memory) ClothScene(desc) : nullptr;
}

ClothScene::ClothScene(const SceneDesc& desc) : m_Desc(desc), m_Cloths(MemoryLabel::Physics), m_Stepping(MemoryLabel::Physics)
{
    m_Configuration = new btSoftBodyRigidBodyCollisionConfiguration();
    m_Dispatcher = new btCollisionDispatcher(m_Configuration);
    m_Broadphase = new btDbvtBroadphase();
    m_Solver = new btSequentialImpulseConstraintSolver();
    m_World = new btSoftRigidDynamicsWorld(m_Dispatcher, m_Broadphase, m_Solver, m_Configuration);
    // The world itself has no gravity; each cloth brings its own through its world info.
    m_World->setGravity(btVector3(0.0f, 0.0f, 0.0f));
}

ClothScene::~ClothScene()
{
    // A running task still writes to this scene, so its memory must not go before the step is
    // done.
    while (!m_StepDone.load(std::memory_order_acquire))
        std::this_thread::yield();
    delete m_StepTask;
    // The world goes before the parts it was built on, and the dispatcher before the configuration
    // it points to.
    delete m_World;
    delete m_Solver;
    delete m_Broadphase;
    delete m_Dispatcher;
    delete m_Configuration;
}

void ClothScene::release()
{
    fetchResults(true);
    // Cloths still in the scene leave it; their owners release them.
    while (!m_Cloths.empty())
        removeActor(*m_Cloths.back());
    this->~ClothScene();
    KitFree(this);
}

// To be called between steps, since it changes the Bullet world and the cloth list without waiting
// for a running step.
void ClothScene::addActor(Cloth& cloth)
{
    if (cloth.m_Scene != nullptr)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "ClothScene::addActor: the cloth is in a scene already");
        return;
    }
    // Set before wakeUp below, which takes the wake time from the scene.
    cloth.m_Scene = this;
    btSoftBodyWorldInfo& shared = m_World->getWorldInfo();
    cloth.m_WorldInfo->m_broadphase = shared.m_broadphase;
    cloth.m_WorldInfo->m_dispatcher = shared.m_dispatcher;
    // The cloth collides with nothing the world holds: no group meets its empty mask.
    m_World->addSoftBody(cloth.m_Body, btBroadphaseProxy::DefaultFilter, 0);
    m_Cloths.push_back(&cloth);
    cloth.wakeUp();
}

void ClothScene::removeActor(Cloth& cloth)
{
    if (cloth.m_Scene != this)
        return;
    // Besides ending a running step this empties m_Stepping, which may still point to the cloth.
    fetchResults(true);
    m_World->removeSoftBody(cloth.m_Body);
    cloth.m_WorldInfo->m_broadphase = nullptr;
    cloth.m_WorldInfo->m_dispatcher = nullptr;
    cloth.m_Scene = nullptr;
    Cloth** found = std::find(m_Cloths.begin(), m_Cloths.end(), &cloth);
    if (found != m_Cloths.end())
    {
        const size_t index = size_t(found - m_Cloths.begin());
        m_Cloths.erase(index, index + 1);
    }
}

uint32_t ClothScene::getNbActors(uint32_t actorTypeFlags) const
{
    return (actorTypeFlags & kActorCloth) != 0 ? uint32_t(m_Cloths.size()) : 0u;
}

// Can be read page by page: with 5 cloths, a buffer of 2 and a start index of 4, one is written
// and 1 returned. A start past the end gives 0.
uint32_t ClothScene::getActors(uint32_t actorTypeFlags, Cloth** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    if ((actorTypeFlags & kActorCloth) == 0 || buffer == nullptr)
        return 0;
    uint32_t written = 0;
    for (size_t i = startIndex; i < m_Cloths.size() && written < bufferSize; ++i)
        buffer[written++] = m_Cloths[i];
    return written;
}

// An unusable time starts no step and leaves the completion task untouched. Without a completion
// task the step runs to its end inside this call.
void ClothScene::simulate(float elapsedTime, LightCpuTask* completion)
{
    if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime))
    {
        KIT_REPORT_INVALID_PARAMETER("ClothScene::simulate: the elapsed time must be finite and above 0");
        return;
    }
    // The step before must be over, since its task and the list of stepping cloths are used again
    // below.
    fetchResults(true);
    m_Stepping.clear();
    for (Cloth* cloth : m_Cloths)
    {
        if (cloth->m_Sleeping)
        {
            cloth->m_Pose = cloth->m_TargetPose; // a sleeping cloth follows its frame
            continue;
        }
        // The target pose is read here, so one set after this call counts for the next step.
        cloth->PrepareStep(elapsedTime, m_Desc.gravity, m_Desc.wakeCounterResetValue);
        m_Stepping.push_back(cloth);
    }
    m_StepTime = elapsedTime;
    m_Simulating = true;
    if (completion == nullptr || m_Desc.cpuDispatcher == nullptr)
    {
        Step();
        return;
    }
    if (m_StepTask == nullptr)
        m_StepTask = new StepTask();
    m_StepTask->scene = this;
    m_StepTask->completion = completion;
    // Keeps the completion task from starting before the step ends. It must precede the submit, as
    // a quick worker could otherwise drop the reference before it was added.
    completion->addReference();
    // Also has to come before the submit: set afterwards, it could overwrite the worker's true and
    // leave fetchResults waiting forever.
    m_StepDone.store(false, std::memory_order_release);
    m_Desc.cpuDispatcher->submitTask(*m_StepTask);
}

void ClothScene::Step()
{
    // With 0 as the substep limit Bullet takes one step of exactly the elapsed time and does not
    // split it into fixed parts.
    if (!m_Stepping.empty())
        m_World->stepSimulation(m_StepTime, 0, m_StepTime);
    // The corrections need the solver's result for the whole step, so they start after the world
    // is done.
    for (Cloth* cloth : m_Stepping)
        cloth->FinishStep(m_StepTime);
}

// Without block it returns false while the step runs and changes nothing, so it can be asked
// again. With no step outstanding it returns true at once.
bool ClothScene::fetchResults(bool block)
{
    if (!m_Simulating)
        return true;
    while (!m_StepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    m_Simulating = false;
    m_Stepping.clear();
    return true;
}
} // namespace PhysicsKit
