/*
 * Turns point and triangle descriptions into cooked blobs and reads such blobs back as meshes the
 * solver can use. Cooking checks and gathers the input, drops degenerate triangles or computes a
 * convex hull, and writes a header followed by plain arrays; the reading functions take the arrays
 * in the same order and check counts, coordinates and indices again before a mesh is created. A
 * mesh is reference counted and frees itself on its last release, while the one Cooking object
 * lives until ReleaseCooking.
 */
#include "Runtime/Physics/Kit/KitMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <LinearMath/btConvexHullComputer.h>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitPhysics.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
Cooking* s_Cooking = nullptr;

// 16-bit indices name at most this many points.
constexpr uint32_t kMaxTrianglePoints = 65536;
// A stored triangle count beyond this is refused before anything is read (64 MB of triangles).
constexpr uint32_t kMaxCookedTriangles = 1u << 24;
// Arrays are read in pieces of this many bytes, so a count in a short blob allocates no more than
// the bytes that are there.
constexpr uint32_t kReadChunkBytes = 64 * 1024;
// A hull thinner than this (volume against the bounds' size) is flat.
constexpr float kFlatHullRelativeVolume = 1e-6f;
// Coordinates beyond this are refused: the solver's tree quantizes the mesh's bounds into 16 bits.
constexpr float kMaxCoordinate = 1e16f;
// Triangles whose doubled area is below this (relative to the longest edge squared) are degenerate.
constexpr float kDegenerateRelativeArea = 1e-12f;

// An empty write counts as success without touching the stream, which the optional padding relies
// on.
bool WriteAll(OutputStream& stream, const void* data, size_t count)
{
    return count == 0 || stream.write(data, static_cast<uint32_t>(count)) == count;
}

// Reads count elements piece by piece, growing the array only as bytes arrive. A piece may end
// inside an element: 65536 bytes are 5461 and a third Vector3f, so the size rounds up to 5462 and
// the next piece goes on at byte 65536. A short read returns false with the array partly filled.
template <class T>
bool ReadArray(InputStream& stream, dynamic_array<T>& out, uint32_t count)
{
    out.clear();
    const uint64_t total = uint64_t(count) * sizeof(T);
    uint64_t done = 0;
    while (done < total)
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kReadChunkBytes, total - done));
        out.resize_uninitialized(static_cast<size_t>((done + piece + sizeof(T) - 1) / sizeof(T)));
        if (stream.read(reinterpret_cast<uint8_t*>(out.data()) + done, piece) != piece)
            return false;
        done += piece;
    }
    return true;
}

bool ReadHeader(InputStream& stream, CookedMeshKind kind, CookedMeshHeader& header)
{
    if (stream.read(&header, sizeof(header)) != sizeof(header))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: the data end inside the header");
        return false;
    }
    if (header.magic != kCookedMeshMagic || header.version != kCookedMeshVersion)
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: not a cooked mesh of version %u", kCookedMeshVersion);
        return false;
    }
    if (header.kind != static_cast<uint32_t>(kind))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: a mesh of kind %u where kind %u was asked for", header.kind, static_cast<uint32_t>(kind));
        return false;
    }
    if (!(header.margin >= 0.0f && header.margin <= kMaxCoordinate))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: the margin is negative, not finite or too large");
        return false;
    }
    return true;
}

// Finite and within kMaxCoordinate of the origin on every axis.
bool PointsAreFinite(const Vector3f* points, uint32_t count)
{
    // A comparison with NaN is false, so the negated test catches NaN and infinity along with
    // large values.
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f& p = points[i];
        if (!(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate && std::fabs(p.z) <= kMaxCoordinate))
            return false;
    }
    return true;
}

// The points of a description as a packed array; false for a missing array or a stride below 12.
bool GatherPoints(const BoundedData& points, dynamic_array<Vector3f>& out)
{
    if (points.data == nullptr || points.count == 0 || points.stride < sizeof(Vector3f))
        return false;
    out.resize_uninitialized(points.count);
    const uint8_t* source = static_cast<const uint8_t*>(points.data);
    for (uint32_t i = 0; i < points.count; ++i)
        std::memcpy(&out[i], source + size_t(i) * points.stride, sizeof(Vector3f));
    return PointsAreFinite(out.data(), points.count);
}

// The hull's vertices; their count is at most limit: beyond it, the support points in limit directions
// spread over the sphere span the reduced hull.
bool ComputeHull(const dynamic_array<Vector3f>& points, uint32_t limit, dynamic_array<Vector3f>& hull)
{
    btConvexHullComputer computer;
    if (computer.compute(&points[0].x, static_cast<int>(sizeof(Vector3f)), static_cast<int>(points.size()), 0.0f, 0.0f) < 0.0f)
        return false;
    hull.clear();
    for (int i = 0; i < computer.vertices.size(); ++i)
        hull.push_back(FromSolver(computer.vertices[i]));
    if (hull.size() <= limit)
        return !hull.empty();

    dynamic_array<Vector3f> reduced(MemoryLabel::TempAlloc);
    const float golden = 2.39996323f;
    // Directions run from top to bottom in even steps of y, each turned by golden from the last:
    // with a limit of 4, y is 0.75, 0.25, −0.25 and −0.75.
    for (uint32_t d = 0; d < limit; ++d)
    {
        const float y = 1.0f - 2.0f * (static_cast<float>(d) + 0.5f) / static_cast<float>(limit);
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const Vector3f direction(r * std::cos(golden * d), y, r * std::sin(golden * d));
        size_t best = 0;
        float bestDot = Dot(hull[0], direction);
        for (size_t i = 1; i < hull.size(); ++i)
        {
            const float dot = Dot(hull[i], direction);
            if (dot > bestDot)
            {
                bestDot = dot;
                best = i;
            }
        }
        // Several directions may pick the same vertex, so the result can hold fewer than limit
        // points. They are all vertices of the full hull, so the reduced one never reaches outside
        // it.
        if (std::find(reduced.begin(), reduced.end(), hull[best]) == reduced.end())
            reduced.push_back(hull[best]);
    }
    hull.assign(reduced.begin(), reduced.end());
    return true;
}

bool IsDegenerate(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Both sides are squares: the doubled area squared against the longest edge to the fourth
    // power. A triangle with longest edge 1 and height h is kept if h² > 1e-12, so for h above
    // 1e-6. The negated test makes three equal points and NaN degenerate too.
    const Vector3f ab = b - a, ac = c - a, bc = c - b;
    const float longest = std::max({SqrMagnitude(ab), SqrMagnitude(ac), SqrMagnitude(bc)});
    return !(SqrMagnitude(Cross(ab, ac)) > kDegenerateRelativeArea * longest * longest);
}
} // namespace

// --- Meshes ------------------------------------------------------------------------------------------

void BaseMesh::release()
{
    if (m_References == 0 || --m_References > 0)
        return;
    this->~BaseMesh();
    KitFree(this);
}

void BaseMesh::getLocalBounds(Vector3f& min, Vector3f& max) const
{
    // Starting from the first point, not from zero, keeps a mesh far from the origin from
    // stretching its box to it. The points are scanned on each call; an empty mesh gives a zero
    // box.
    min = max = m_Points.empty() ? Vector3f::zero : m_Points[0];
    for (const Vector3f& p : m_Points)
    {
        min = Min(min, p);
        max = Max(max, p);
    }
}

TriangleMesh* TriangleMesh::Create(const Vector3f* points, uint32_t pointCount, const uint16_t* triangles, const uint32_t* remap,
                                   uint32_t triangleCount, bool flipNormals)
{
    // Copies the arrays into the mesh, so the caller's may go afterwards. The caller must have
    // checked the indices: nothing here does.
    TriangleMesh* mesh = KitNew<TriangleMesh>("TriangleMesh");
    if (mesh == nullptr)
        return nullptr;
    mesh->m_Points.assign(points, points + pointCount);
    mesh->m_Triangles.assign(triangles, triangles + size_t(triangleCount) * 3);
    mesh->m_SolverTriangles.assign(triangles, triangles + size_t(triangleCount) * 3);
    mesh->m_Remap.assign(remap, remap + triangleCount);
    mesh->m_FlipNormals = flipNormals;
    // m_Triangles keeps the order given; only the solver's copy is turned, so (0, 1, 2) becomes
    // (0, 2, 1) and the face normal points the other way.
    if (flipNormals)
    {
        for (uint32_t t = 0; t < triangleCount; ++t)
            std::swap(mesh->m_SolverTriangles[size_t(t) * 3 + 1], mesh->m_SolverTriangles[size_t(t) * 3 + 2]);
    }
    // Bullet does not copy these arrays. It reads m_Points and m_SolverTriangles in place through
    // the base pointers, so neither may be resized while the shape lives.
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(triangleCount);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_SolverTriangles.data());
    part.m_triangleIndexStride = 3 * sizeof(uint16_t);
    part.m_numVertices = static_cast<int>(pointCount);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Points.data());
    part.m_vertexStride = sizeof(Vector3f);
    // Bullet reads PHY_SHORT indices as unsigned, so points up to 65535 can be named.
    part.m_indexType = PHY_SHORT;
    part.m_vertexType = PHY_FLOAT;
    mesh->m_Arrays = new btTriangleIndexVertexArray();
    mesh->m_Arrays->addIndexedMesh(part, PHY_SHORT);
    mesh->m_Bvh = new btBvhTriangleMeshShape(mesh->m_Arrays, true, true);
    return mesh;
}

TriangleMesh::~TriangleMesh()
{
    // The shape holds a pointer to the arrays, so it goes first.
    delete m_Bvh;
    delete m_Arrays;
}

ConvexMesh* ConvexMesh::Create(const Vector3f* points, uint32_t pointCount, float margin)
{
    ConvexMesh* mesh = KitNew<ConvexMesh>("ConvexMesh");
    if (mesh == nullptr)
        return nullptr;
    mesh->m_Points.assign(points, points + pointCount);
    mesh->m_Margin = margin;
    // The mass properties are computed from m_Points, so the points must be in place first. Create
    // succeeds for a flat hull as well, with volume 0.
    mesh->ComputeMassProperties();
    return mesh;
}

// The hull's faces as tetrahedra from the points' mean: volume, centre, and the covariance per unit
// mass about the centre (a tetrahedron (0, a, b, c) adds det/120 · (aaᵀ + bbᵀ + ccᵀ + ssᵀ), s = a+b+c).
// Inertia = trace(C)·I − C.
void ConvexMesh::ComputeMassProperties()
{
    // Every early return below leaves these zeros, and volume 0 is how callers recognise a hull
    // without an inside.
    m_Volume = 0.0f;
    m_CenterOfMass = Vector3f::zero;
    std::fill(m_UnitInertia, m_UnitInertia + 9, 0.0f);
    if (m_Points.size() < 4)
        return;
    btConvexHullComputer computer;
    if (computer.compute(&m_Points[0].x, static_cast<int>(sizeof(Vector3f)), static_cast<int>(m_Points.size()), 0.0f, 0.0f) < 0.0f)
        return;
    // Measuring from a point in the middle of the hull keeps the terms small when the mesh lies
    // far from its origin; the reference is added back to the centre at the end.
    btVector3 reference(0, 0, 0);
    for (int i = 0; i < computer.vertices.size(); ++i)
        reference += computer.vertices[i];
    reference /= btScalar(std::max(1, computer.vertices.size()));

    double volume = 0.0;
    double centre[3] = {0, 0, 0};
    double covariance[3][3] = {};
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const btVector3 a = computer.vertices[first->getSourceVertex()] - reference;
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        // Fans the face out from its first vertex: a face a, b, c, d gives (a, b, c) and (a, c,
        // d). The guard ends the walk after as many steps as there are edges.
        for (int guard = 0; edge != first && guard < computer.edges.size(); ++guard)
        {
            const btConvexHullComputer::Edge* next = edge->getNextEdgeOfFace();
            if (next == first)
                break;
            const btVector3 b = computer.vertices[edge->getSourceVertex()] - reference;
            const btVector3 c = computer.vertices[next->getSourceVertex()] - reference;
            const double det = a.dot(b.cross(c));
            volume += det / 6.0;
            const btVector3 s = a + b + c;
            for (int r = 0; r < 3; ++r)
            {
                // The tetrahedron's volume det/6 times its centroid s/4, hence det/24.
                centre[r] += det / 24.0 * s[r];
                for (int k = 0; k < 3; ++k)
                    covariance[r][k] += det / 120.0 * (a[r] * a[k] + b[r] * b[k] + c[r] * c[k] + s[r] * s[k]);
            }
            edge = next;
        }
    }
    const float bounds = [&] {
        Vector3f min, max;
        getLocalBounds(min, max);
        const Vector3f size = max - min;
        return size.x * size.y * size.z;
    }();
    // The limit is relative to the box of the points, so the mesh's size does not matter: a box of
    // volume 1 needs a hull above 1e-6. A flat hull lying along the axes has 0 on both sides and
    // fails as well.
    if (!(volume > kFlatHullRelativeVolume * bounds) || !std::isfinite(volume))
        return;
    double com[3];
    for (int r = 0; r < 3; ++r)
        com[r] = centre[r] / volume;
    double unit[3][3];
    for (int r = 0; r < 3; ++r)
    {
        // Moves the covariance from the reference point to the centre of mass.
        for (int k = 0; k < 3; ++k)
            unit[r][k] = covariance[r][k] / volume - com[r] * com[k];
    }
    const double trace = unit[0][0] + unit[1][1] + unit[2][2];
    for (int r = 0; r < 3; ++r)
    {
        // For a unit cube the covariance is 1/12 on each axis and its trace 1/4, so the inertia is
        // 1/6.
        for (int k = 0; k < 3; ++k)
            m_UnitInertia[r * 3 + k] = static_cast<float>((r == k ? trace : 0.0) - unit[r][k]);
    }
    m_Volume = static_cast<float>(volume);
    m_CenterOfMass = Vector3f(float(com[0] + reference.x()), float(com[1] + reference.y()), float(com[2] + reference.z()));
}

// --- Cooking -----------------------------------------------------------------------------------------

Cooking* GetCooking()
{
    return s_Cooking;
}

Cooking* CreateCooking(uint32_t version, const CookingParams& params)
{
    if (version != kKitVersion || GetFoundation() == nullptr)
        return nullptr;
    // There is one Cooking object: a second call returns the same one, but with its parameters
    // replaced for all holders.
    if (s_Cooking == nullptr)
        s_Cooking = KitNew<Cooking>("Cooking");
    if (s_Cooking != nullptr)
        s_Cooking->setParams(params);
    return s_Cooking;
}

void ReleaseCooking()
{
    KitDelete(s_Cooking);
    s_Cooking = nullptr;
}

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    dynamic_array<Vector3f> points(MemoryLabel::TempAlloc);
    // At most 65536 points, so an index that passes the range check below fits 16 bits without
    // loss.
    if (!GatherPoints(desc.points, points) || points.size() > kMaxTrianglePoints)
    {
        KIT_REPORT_INVALID_PARAMETER("Cooking::cookTriangleMesh: the points are missing, not finite or more than 16-bit indices name");
        return false;
    }
    const bool small = (desc.flags & kMesh16BitIndices) != 0;
    const uint32_t indexSize = small ? 2 : 4;
    if (desc.triangles.data == nullptr || desc.triangles.count == 0 || desc.triangles.stride < 3 * indexSize ||
        desc.triangles.count > kMaxCookedTriangles)
    {
        KIT_REPORT_INVALID_PARAMETER("Cooking::cookTriangleMesh: no triangles, or a stride below three indices");
        return false;
    }
    dynamic_array<uint16_t> triangles(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> remap(MemoryLabel::TempAlloc);
    triangles.reserve(size_t(desc.triangles.count) * 3);
    remap.reserve(desc.triangles.count);
    const uint8_t* source = static_cast<const uint8_t*>(desc.triangles.data);
    for (uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        uint32_t index[3];
        for (int k = 0; k < 3; ++k)
        {
            const uint8_t* at = source + size_t(t) * desc.triangles.stride + size_t(k) * indexSize;
            if (small)
            {
                uint16_t value;
                std::memcpy(&value, at, 2);
                index[k] = value;
            }
            else
            {
                std::memcpy(&index[k], at, 4);
            }
            // Checked before the degenerate test, which reads the points by these indices; one bad
            // index refuses the whole mesh, even in a triangle that would be dropped.
            if (index[k] >= points.size())
            {
                KIT_REPORT_INVALID_PARAMETER("Cooking::cookTriangleMesh: triangle %u names point %u of %u", t, index[k],
                                             static_cast<uint32_t>(points.size()));
                return false;
            }
        }
        if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2] ||
            IsDegenerate(points[index[0]], points[index[1]], points[index[2]]))
            continue;
        for (uint32_t k : index)
            triangles.push_back(static_cast<uint16_t>(k));
        // remap leads from a kept triangle to its place in the source: if triangle 1 of 0 to 2 is
        // degenerate, remap is {0, 2}. Points that lose their last triangle are still written.
        remap.push_back(t);
    }
    if (remap.empty())
    {
        KIT_REPORT_INVALID_PARAMETER("Cooking::cookTriangleMesh: every triangle is degenerate");
        return false;
    }
    CookedMeshHeader header;
    header.kind = static_cast<uint32_t>(CookedMeshKind::Triangles);
    header.flags = (desc.flags & kMeshFlipNormals) != 0 ? static_cast<uint32_t>(kCookedFlipNormals) : 0u;
    header.targetPlatform = m_Params.targetPlatform;
    header.pointCount = static_cast<uint32_t>(points.size());
    header.triangleCount = static_cast<uint32_t>(remap.size());
    // Three 16-bit indices are 6 bytes, so an odd number of triangles gets 2 bytes of padding and
    // an even number none, which keeps the index block a multiple of 4 long. The reader works out
    // the same number from the triangle count.
    const uint8_t padding[2] = {0, 0};
    return WriteAll(stream, &header, sizeof(header)) && WriteAll(stream, points.data(), points.size() * sizeof(Vector3f)) &&
           WriteAll(stream, triangles.data(), triangles.size() * sizeof(uint16_t)) &&
           WriteAll(stream, padding, (triangles.size() * sizeof(uint16_t)) % 4) &&
           WriteAll(stream, remap.data(), remap.size() * sizeof(uint32_t));
}

bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const
{
    dynamic_array<Vector3f> points(MemoryLabel::TempAlloc);
    if (!GatherPoints(desc.points, points) || (desc.flags & kConvexComputeHull) == 0)
    {
        KIT_REPORT_INVALID_PARAMETER("Cooking::cookConvexMesh: the points are missing or not finite, or the hull is not to be computed");
        return false;
    }
    const bool inflate = (desc.flags & kConvexInflate) != 0;
    // A limit below 4 is raised, as a solid needs four corners; the upper bound is the one the
    // reader enforces.
    const uint32_t limit = std::clamp<uint32_t>(desc.vertexLimit, 4, kConvexVertexLimit);
    dynamic_array<Vector3f> hull(MemoryLabel::TempAlloc);
    if (points.size() < 3 || !ComputeHull(points, limit, hull))
        return false;
    // A negative or NaN skin width comes out as 0, because max returns its first argument unless
    // the second is greater; infinity is refused by the next check.
    const float margin = inflate ? std::max(0.0f, m_Params.skinWidth) : 0.0f;
    if (!(margin <= kMaxCoordinate))
    {
        KIT_REPORT_INVALID_PARAMETER("Cooking::cookConvexMesh: the skin width is too large to inflate by");
        return false;
    }
    // A flat hull has no inside: only an inflated one makes a solid.
    ConvexMesh* probe = ConvexMesh::Create(hull.data(), static_cast<uint32_t>(hull.size()), margin);
    if (probe == nullptr)
        return false;
    // The probe is made just for its volume and released before anything is written. A flat hull
    // passes only with a margin above 0, and then stays at volume 0 when read back.
    const bool solid = probe->getVolume() > 0.0f;
    probe->release();
    if (!solid && !(margin > 0.0f))
        return false;

    CookedMeshHeader header;
    header.kind = static_cast<uint32_t>(CookedMeshKind::Convex);
    header.flags = inflate ? static_cast<uint32_t>(kCookedInflated) : 0u;
    header.targetPlatform = m_Params.targetPlatform;
    header.pointCount = static_cast<uint32_t>(hull.size());
    header.margin = margin;
    return WriteAll(stream, &header, sizeof(header)) && WriteAll(stream, hull.data(), hull.size() * sizeof(Vector3f));
}

TriangleMesh* Physics::createTriangleMesh(InputStream& stream)
{
    return CreateTriangleMeshFromStream(stream);
}

ConvexMesh* Physics::createConvexMesh(InputStream& stream)
{
    return CreateConvexMeshFromStream(stream);
}

// --- Reading blobs -----------------------------------------------------------------------------------

TriangleMesh* CreateTriangleMeshFromStream(InputStream& stream)
{
    CookedMeshHeader header;
    if (!ReadHeader(stream, CookedMeshKind::Triangles, header))
        return nullptr;
    // The counts are checked before anything is allocated by them; the limit on triangles also
    // keeps triangleCount * 3 inside 32 bits.
    if (header.pointCount == 0 || header.pointCount > kMaxTrianglePoints || header.triangleCount == 0 ||
        header.triangleCount > kMaxCookedTriangles)
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: %u points and %u triangles are outside the limits", header.pointCount, header.triangleCount);
        return nullptr;
    }
    dynamic_array<Vector3f> points(MemoryLabel::TempAlloc);
    dynamic_array<uint16_t> triangles(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> remap(MemoryLabel::TempAlloc);
    uint8_t padding[2];
    const uint32_t paddingBytes = (header.triangleCount * 3 * sizeof(uint16_t)) % 4;
    if (!ReadArray(stream, points, header.pointCount) || !ReadArray(stream, triangles, header.triangleCount * 3) ||
        stream.read(padding, paddingBytes) != paddingBytes || !ReadArray(stream, remap, header.triangleCount))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: the data end before the counts say");
        return nullptr;
    }
    if (!PointsAreFinite(points.data(), header.pointCount))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: a point is not finite or too far out");
        return nullptr;
    }
    for (uint16_t index : triangles)
    {
        // TriangleMesh::Create takes the indices as they are and the solver reads points through
        // them, so one past the end must be stopped here.
        if (index >= header.pointCount)
        {
            KIT_REPORT_INVALID_PARAMETER("cooked mesh: a triangle names point %u of %u", index, header.pointCount);
            return nullptr;
        }
    }
    return TriangleMesh::Create(points.data(), header.pointCount, triangles.data(), remap.data(), header.triangleCount,
                                (header.flags & kCookedFlipNormals) != 0);
}

ConvexMesh* CreateConvexMeshFromStream(InputStream& stream)
{
    CookedMeshHeader header;
    if (!ReadHeader(stream, CookedMeshKind::Convex, header))
        return nullptr;
    // A single point is enough here: ConvexMesh::Create gives fewer than four points volume 0 and
    // does not fail. A triangle count other than 0 is refused, because a convex blob carries no
    // triangle arrays.
    if (header.pointCount == 0 || header.pointCount > kConvexVertexLimit || header.triangleCount != 0)
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: a convex mesh of %u points (1 to %u) and %u triangles", header.pointCount,
                                     kConvexVertexLimit, header.triangleCount);
        return nullptr;
    }
    dynamic_array<Vector3f> points(MemoryLabel::TempAlloc);
    if (!ReadArray(stream, points, header.pointCount))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: the data end before the counts say");
        return nullptr;
    }
    if (!PointsAreFinite(points.data(), header.pointCount))
    {
        KIT_REPORT_INVALID_PARAMETER("cooked mesh: a point is not finite or too far out");
        return nullptr;
    }
    // The margin comes from the header, while the mass properties are worked out anew, since the
    // blob does not hold them.
    return ConvexMesh::Create(points.data(), header.pointCount, header.margin);
}
} // namespace PhysicsKit
