#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics/Kit/KitTypes.h"

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

// The kit's cooked meshes: cooking turns positions and 16-bit triangles into a blob of our own format,
// and the physics object makes a kit mesh by reading a blob back. A triangle mesh is the solver's BVH
// triangle mesh over the cooked arrays (shapes scale it without copying); a convex mesh is a point set
// of at most kConvexVertexLimit hull points. Main thread.
//
// Blob: a header (magic "TXCM", version, kind, flags, counts, margin), then the points (3 floats each),
// then for a triangle mesh the triangles (3 16-bit indices each), padding to 4 bytes, and the remap
// table (one 32-bit source triangle index per cooked triangle). Little-endian as the devices are.
namespace PhysicsKit
{
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual uint32_t write(const void* data, uint32_t count) = 0;
};

class InputStream
{
public:
    virtual ~InputStream() = default;
    virtual uint32_t read(void* destination, uint32_t count) = 0;
};

constexpr uint32_t kConvexVertexLimit = 256;
constexpr uint32_t kCookedMeshMagic = 0x4D435854; // "TXCM"
constexpr uint32_t kCookedMeshVersion = 1;

enum class CookedMeshKind : uint32_t
{
    Triangles = 0,
    Convex = 1,
};

// Cooked flags.
enum CookedMeshFlag : uint32_t
{
    kCookedFlipNormals = 1,
    kCookedInflated = 2,
};

struct CookedMeshHeader
{
    uint32_t magic = kCookedMeshMagic;
    uint32_t version = kCookedMeshVersion;
    uint32_t kind = 0;
    uint32_t flags = 0;
    uint32_t targetPlatform = 0;
    uint32_t pointCount = 0;
    uint32_t triangleCount = 0;
    float margin = 0.0f;
};

// Triangle description flags.
enum MeshFlag : uint32_t
{
    kMeshFlipNormals = 1,
    kMesh16BitIndices = 2,
};
// Convex description flags.
enum ConvexFlag : uint32_t
{
    kConvexComputeHull = 4,
    kConvexInflate = 8,
};

struct BoundedData
{
    uint32_t count = 0;
    uint32_t stride = 0;
    const void* data = nullptr;
};

struct TriangleMeshDesc
{
    BoundedData points;
    BoundedData triangles;
    uint32_t flags = 0;
    const uint16_t* materialIndices = nullptr;
    float convexEdgeThreshold = 0.001f;
};

struct ConvexMeshDesc
{
    BoundedData points;
    BoundedData polygons;
    BoundedData indices;
    uint32_t flags = 0;
    uint16_t vertexLimit = kConvexVertexLimit;
};

struct CookingParams
{
    float skinWidth = 0.025f;
    uint32_t targetPlatform = 0;
    TolerancesScale scale;
};

// Reference-counted: the creator holds one reference, every shape that uses the mesh another.
class BaseMesh
{
public:
    void acquireReference() { ++m_References; }
    // Drops one reference; the last one frees the mesh.
    void release();
    uint32_t getReferenceCount() const { return m_References; }
    const Vector3f* getVertices() const { return m_Points.data(); }
    uint32_t getNbVertices() const { return static_cast<uint32_t>(m_Points.size()); }
    // The bounds of the points (a convex mesh's without its margin).
    void getLocalBounds(Vector3f& min, Vector3f& max) const;

protected:
    BaseMesh() = default;
    virtual ~BaseMesh() = default;

    dynamic_array<Vector3f> m_Points{MemoryLabel::Physics};
    uint32_t m_References = 1;
};

class TriangleMesh : public BaseMesh
{
public:
    uint32_t getNbTriangles() const { return static_cast<uint32_t>(m_Remap.size()); }
    // Three indices per triangle in cooked order, as the source wound them.
    const uint16_t* getTriangles() const { return m_Triangles.data(); }
    // The source triangle of each cooked triangle.
    const uint32_t* getTrianglesRemap() const { return m_Remap.data(); }
    bool hasFlippedNormals() const { return m_FlipNormals; }
    // The solver's mesh; shapes wrap it with their scale.
    btBvhTriangleMeshShape* GetSolverMesh() const { return m_Bvh; }

    // From the blob's arrays (already checked); null when the solver refuses them.
    static TriangleMesh* Create(const Vector3f* points, uint32_t pointCount, const uint16_t* triangles, const uint32_t* remap,
                                uint32_t triangleCount, bool flipNormals);

    // Through Create (KitNew).
    TriangleMesh() = default;

private:
    ~TriangleMesh() override;

    dynamic_array<uint16_t> m_Triangles{MemoryLabel::Physics};
    // What the solver indexes: the triangles, with the winding turned when the normals are flipped.
    dynamic_array<uint16_t> m_SolverTriangles{MemoryLabel::Physics};
    dynamic_array<uint32_t> m_Remap{MemoryLabel::Physics};
    btTriangleIndexVertexArray* m_Arrays = nullptr;
    btBvhTriangleMeshShape* m_Bvh = nullptr;
    bool m_FlipNormals = false;
};

class ConvexMesh : public BaseMesh
{
public:
    // The inflation: the solver keeps it as the shape's margin around the hull points.
    float getMargin() const { return m_Margin; }
    // Volume, centre of mass and inertia per unit mass about the centre (a symmetric 3x3, row major)
    // of the hull polyhedron; 0 volume for a flat hull.
    float getVolume() const { return m_Volume; }
    const Vector3f& getCenterOfMass() const { return m_CenterOfMass; }
    const float* getUnitInertia() const { return m_UnitInertia; }

    static ConvexMesh* Create(const Vector3f* points, uint32_t pointCount, float margin);

    // Through Create (KitNew).
    ConvexMesh() = default;

private:
    void ComputeMassProperties();

    float m_Margin = 0.0f;
    float m_Volume = 0.0f;
    Vector3f m_CenterOfMass = Vector3f::zero;
    float m_UnitInertia[9] = {};
};

// The cooking library: one per physics object.
class Cooking
{
public:
    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }
    // Drops degenerate triangles (two equal indices or no area) and records the remap; false (error
    // reported) for points not finite or beyond 1e16, indices outside them, or no triangle left.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
    // The hull of the points, reduced to the vertex limit; the inflation is the skin width. False
    // (error reported) for fewer than four points or a flat hull without inflation.
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;

private:
    CookingParams m_Params;
};

Cooking* GetCooking();
// Brought up with the physics object and down with it.
Cooking* CreateCooking(uint32_t version, const CookingParams& params);
void ReleaseCooking();

// Read a blob through the stream. Null, with an error reported, for anything malformed: a wrong
// magic, version or kind, counts that do not fit the bytes or the limits, an index outside the points,
// a point not finite or beyond 1e16 on an axis, a margin not finite.
TriangleMesh* CreateTriangleMeshFromStream(InputStream& stream);
ConvexMesh* CreateConvexMeshFromStream(InputStream& stream);
} // namespace PhysicsKit
