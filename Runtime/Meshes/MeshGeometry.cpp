// Triangles, bounds, normals and transformed copies of a mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Objects/EngineMessages.h"

namespace
{
constexpr int kPosition = int(VertexChannel::Position);
constexpr int kNormal = int(VertexChannel::Normal);
constexpr float kMinNormalLength = 0.00001f;

// The indices of a submesh that lie inside the index buffer.
uint32_t StoredIndexCount(const Mesh& mesh, int submesh)
{
    const SubMesh& s = mesh.GetSubMesh(submesh);
    const size_t bytes = mesh.GetIndexBuffer().size();
    // Tested before the subtraction below, which would wrap around for a submesh that starts past
    // the end of the buffer.
    if (s.firstByte >= bytes)
        return 0;
    // Indices take 2 bytes: with 100 bytes in the buffer, firstByte 40 and indexCount 50, this
    // gives min(50, 60 / 2) = 30.
    return uint32_t(std::min<size_t>(s.indexCount, (bytes - s.firstByte) / 2));
}

// A box that starts inverted, so the first Add sets both corners. If nothing is added, min.x stays
// at +infinity above max.x at -infinity, and ToAABB returns the zero box instead of infinities.
struct Bounds
{
    Vector3f min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
    Vector3f max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()};

    void Add(const Vector3f& p)
    {
        min = Min(min, p);
        max = Max(max, p);
    }
    // Written as a negated <= so that a NaN in x also counts as empty.
    bool IsEmpty() const { return !(min.x <= max.x); }
    AABB ToAABB() const { return IsEmpty() ? AABB::zero : AABB::FromMinMax(min, max); }
};

// Goes through memcpy because raw vertex bytes promise neither the alignment nor the type of a
// Vector3f.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
} // namespace

// Appends to out without clearing it, which lets GetAllTriangles gather the submeshes in one list.
// Indices are not checked against the vertex count, so callers that look up vertices must do that
// themselves.
bool Mesh::GetTriangles(int submesh, dynamic_array<int32_t>& out) const
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& s = GetSubMesh(submesh);
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    const uint32_t count = StoredIndexCount(*this, submesh);
    switch (s.topology)
    {
    case kPrimitiveTriangles:
        // The bound i + 2 < count avoids the unsigned wrap that count - 2 would have for a count
        // of 0 or 1. With 7 indices the loop runs for i = 0 and 3 and drops the seventh.
        for (uint32_t i = 0; i + 2 < count; i += 3)
            for (uint32_t k = 0; k < 3; ++k)
                out.push_back(indices[i + k]);
        return true;
    case kPrimitiveTriangleStrip:
        if (indices != nullptr)
            AppendStripTriangles(indices, int(count), out);
        return true;
    case kPrimitiveQuads:
        for (uint32_t i = 0; i + 3 < count; i += 4)
        {
            // Quad (4, 5, 6, 7) becomes (4, 5, 6) and (4, 6, 7), both wound like the quad. An
            // incomplete last quad is dropped.
            const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2], d = indices[i + 3];
            for (int32_t index : {a, b, c, a, c, d})
                out.push_back(index);
        }
        return true;
    default:
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
        return false;
    }
}

void Mesh::GetAllTriangles(dynamic_array<int32_t>& out) const
{
    // Cleared here because GetTriangles only appends. Its result is ignored: a submesh of lines or
    // points logs an error, adds nothing, and the loop goes on.
    out.clear();
    for (int i = 0; i < GetSubMeshCount(); ++i)
        GetTriangles(i, out);
}

// Appends the raw indices whatever the topology, so unlike GetTriangles it accepts lines and
// points and leaves strips and quads as stored.
bool Mesh::GetIndices(int submesh, dynamic_array<int32_t>& out) const
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    const uint32_t count = StoredIndexCount(*this, submesh);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(indices[i]);
    return true;
}

namespace
{
// Min and max over count positions at a float stride.
Bounds VertexBounds(const float* positions, size_t stride, uint32_t count)
{
    // With count 0 these starting values survive, and the caller gets an inverted box that ToAABB
    // turns into zero.
    const float inf = std::numeric_limits<float>::infinity();
    float lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
    for (uint32_t v = 0; v < count; ++v)
    {
        const float* p = positions + v * stride;
        lx = std::min(lx, p[0]), ly = std::min(ly, p[1]), lz = std::min(lz, p[2]);
        hx = std::max(hx, p[0]), hy = std::max(hy, p[1]), hz = std::max(hz, p[2]);
    }
    Bounds bounds;
    bounds.min = Vector3f(lx, ly, lz);
    bounds.max = Vector3f(hx, hy, hz);
    return bounds;
}

// Min and max over the positions an index range names (indices past the vertices are skipped).
// Long ranges mark the vertices they use in a bit set first and then walk the vertices in order: one
// pass over the positions instead of a gather per index; when every vertex is used, the box of all
// vertices is the answer (allVertices when the caller has it).
constexpr uint32_t kMinIndicesForVertexMarks = 256;

AABB IndexedBounds(const float* positions, size_t stride, uint32_t n, const uint16_t* indices, uint32_t count,
                   const Bounds* allVertices)
{
    Bounds bounds;
    if (positions == nullptr || indices == nullptr)
        return bounds.ToAABB();
    if (count < kMinIndicesForVertexMarks)
    {
        for (uint32_t k = 0; k < count; ++k)
        {
            if (indices[k] >= n)
                continue;
            const float* p = positions + indices[k] * stride;
            bounds.Add(Vector3f(p[0], p[1], p[2]));
        }
        return bounds.ToAABB();
    }
    dynamic_array<uint64_t> used(MemoryLabel::TempAlloc);
    // One bit per vertex, rounded up to whole words: n = 70 needs (70 + 63) / 64 = 2 words.
    used.resize_initialized((size_t(n) + 63) / 64, 0, true);
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t index = indices[k];
        // The test also keeps the write inside the bit set, which has room for n bits rounded up
        // to a multiple of 64.
        if (index < n)
            used[index / 64] |= uint64_t(1) << (index % 64);
    }
    bool everyVertex = true;
    for (size_t word = 0; word < used.size() && everyVertex; ++word)
    {
        // The last word holds only n % 64 vertices and is compared with a mask of that many bits:
        // n = 70 gives (1 << 6) - 1 = 63. For a multiple of 64 that formula would give 0, so such
        // a word is compared with all ones instead.
        const uint64_t full = word + 1 < used.size() || n % 64 == 0 ? ~uint64_t(0) : (uint64_t(1) << (n % 64)) - 1;
        everyVertex = used[word] == full;
    }
    if (everyVertex)
        return (allVertices != nullptr ? *allVertices : VertexBounds(positions, stride, n)).ToAABB();
    for (size_t word = 0; word < used.size(); ++word)
    {
        // bits &= bits - 1 clears the lowest set bit, the one ctzll has just found: 0b1010 visits
        // bits 1 and 3 and then ends. The loop condition matters, since ctzll has no defined
        // result for 0.
        for (uint64_t bits = used[word]; bits != 0; bits &= bits - 1)
        {
            const size_t v = word * 64 + size_t(__builtin_ctzll(bits));
            const float* p = positions + v * stride;
            bounds.Add(Vector3f(p[0], p[1], p[2]));
        }
    }
    return bounds.ToAABB();
}
} // namespace

// 1. Min and max over the positions and every blend-shape delta added to the vertex it moves.
// 2. Each submesh over the vertices its indices name.
// 3. Users and listeners hear of it.
void Mesh::RecalculateBounds()
{
    // The submesh boxes are written into the shared data, so this mesh needs its own copy first.
    // The position pointer is fetched afterwards, because unsharing can put another data object in
    // place.
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    const VertexChannelIterator it = GetVertexData().GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    // When this is null the boxes below stay empty, and both the mesh and its submeshes get the
    // zero AABB.
    const float* positions = reinterpret_cast<const float*>(it.pointer);
    // The float pointers step in floats, so a 32-byte stride becomes 8. This relies on strides
    // being multiples of 4.
    const size_t stride = size_t(it.stride) / sizeof(float);
    const Bounds vertices = positions != nullptr ? VertexBounds(positions, stride, n) : Bounds();
    // A separate copy, because IndexedBounds reuses the plain vertex box for submeshes that use
    // each vertex. Blend-shape deltas widen only the mesh's own AABB, not the submesh boxes.
    Bounds bounds = vertices;
    if (positions != nullptr)
    {
        for (const BlendShapeVertex& delta : m_Shapes.vertices)
        {
            if (delta.index >= n)
                continue;
            const float* p = positions + delta.index * stride;
            // Each delta is applied alone and at full strength to the undeformed position.
            bounds.Add(Vector3f(p[0], p[1], p[2]) + delta.vertex);
        }
    }
    m_LocalAABB = n == 0 ? AABB::zero : bounds.ToAABB();
    for (int i = 0; i < GetSubMeshCount(); ++i)
        m_SharedData->m_SubMeshes[size_t(i)].localAABB =
            IndexedBounds(positions, stride, n, GetSubMeshIndexPointer(i), StoredIndexCount(*this, i), &vertices);
    NotifyUsers(EngineMessages::OnDidModifyMeshBounds);
    m_Listeners.Notify(ListenerList::kObjectChanged);
}

// Updates one submesh box and leaves m_LocalAABB as it is; a submesh index out of range is ignored
// without a message. No box of all vertices is at hand, so IndexedBounds gets nullptr and computes
// one only if the submesh turns out to use all vertices.
void Mesh::RecalculateSubMeshBounds(int submesh)
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return;
    UnshareMeshData();
    const VertexChannelIterator it = GetVertexData().GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    const float* positions = reinterpret_cast<const float*>(it.pointer);
    const size_t stride = size_t(it.stride) / sizeof(float);
    m_SharedData->m_SubMeshes[size_t(submesh)].localAABB =
        IndexedBounds(positions, stride, GetVertexCount(), GetSubMeshIndexPointer(submesh), StoredIndexCount(*this, submesh), nullptr);
    NotifyUsers(EngineMessages::OnDidModifyMeshBounds);
    m_Listeners.Notify(ListenerList::kObjectChanged);
}

// Area-weighted face normals summed per index, then normalised; a zero sum stays zero. Triangle
// submeshes are read straight from the index buffer; strips and quads go through GetTriangles.
void Mesh::RecalculateNormals()
{
    const uint32_t n = GetVertexCount();
    if (n > 0)
    {
        UnshareMeshData();
        const ChannelInfo& position = GetVertexData().GetChannel(kPosition);
        if (position.format != uint8_t(VertexChannelFormat::Float32) || position.dimension != 3)
            AddChannel(kPosition);
        const ChannelInfo& normal = GetVertexData().GetChannel(kNormal);
        if (normal.format != uint8_t(VertexChannelFormat::Float32) || normal.dimension != 3)
            AddChannel(kNormal);

        // Taken only after both AddChannel calls, since a new channel changes the layout that
        // these pointers and strides describe.
        const VertexChannelIterator p = GetVertexData().GetChannelIterator(kPosition, 0);
        const VertexChannelIterator q = GetVertexData().GetChannelIterator(kNormal, 0);
        if (p.pointer != nullptr && q.pointer != nullptr)
        {
            const size_t ps = size_t(p.stride) / sizeof(float);
            const size_t qs = size_t(q.stride) / sizeof(float);
            const float* positions = reinterpret_cast<const float*>(p.pointer);
            float* normals = reinterpret_cast<float*>(q.pointer);
            // The triangles add into this array, so old normals must go first. A vertex that no
            // triangle uses ends with a zero normal.
            for (uint32_t v = 0; v < n; ++v)
                normals[v * qs] = normals[v * qs + 1] = normals[v * qs + 2] = 0.0f;

            auto addTriangle = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
                // A triangle naming a vertex past the end is skipped whole, so its other corners
                // get no contribution either.
                if (i0 >= n || i1 >= n || i2 >= n)
                    return;
                const float* a = positions + i0 * ps;
                const float* b = positions + i1 * ps;
                const float* c = positions + i2 * ps;
                const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
                const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
                // (p1 - p0) x (p2 - p0), unnormalised: larger triangles weigh more
                const float fx = uy * vz - uz * vy, fy = uz * vx - ux * vz, fz = ux * vy - uy * vx;
                // Each corner receives the full cross product, whose length is twice the
                // triangle's area: (0,0,0), (2,0,0), (0,2,0) add (0, 0, 4) to all three.
                for (uint32_t i : {i0, i1, i2})
                {
                    float* target = normals + i * qs;
                    target[0] += fx;
                    target[1] += fy;
                    target[2] += fz;
                }
            };

            dynamic_array<int32_t> triangles(MemoryLabel::TempAlloc);
            for (int s = 0; s < GetSubMeshCount(); ++s)
            {
                if (GetSubMesh(s).topology != kPrimitiveTriangles)
                {
                    // The list is reused and GetTriangles appends, so leftovers would be counted
                    // again. Lines and points log an error there and leave the list empty, adding
                    // no normals.
                    triangles.clear();
                    GetTriangles(s, triangles);
                    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
                        addTriangle(uint32_t(triangles[t]), uint32_t(triangles[t + 1]), uint32_t(triangles[t + 2]));
                    continue;
                }
                const uint16_t* indices = GetSubMeshIndexPointer(s);
                const uint32_t count = StoredIndexCount(*this, s);
                for (uint32_t t = 0; t + 2 < count; t += 3)
                    addTriangle(indices[t], indices[t + 1], indices[t + 2]);
            }
            for (uint32_t v = 0; v < n; ++v)
            {
                float* target = normals + v * qs;
                const float sqr = target[0] * target[0] + target[1] * target[1] + target[2] * target[2];
                // Guards the division: the sum is zero for an unused vertex or where opposite
                // faces cancel out.
                if (sqr != 0.0f)
                {
                    const float scale = 1.0f / std::sqrt(sqr);
                    target[0] *= scale;
                    target[1] *= scale;
                    target[2] *= scale;
                }
            }
        }
    }
    // Reached for a mesh without vertices too. The flag makes the next
    // Mesh::GetVertexBufferStreams upload the new normals, provided the mesh is readable or keeps
    // its vertices.
    m_ChangeFlags |= kVerticesChanged;
    NotifyUsers(EngineMessages::OnDidModifyMesh);
}

// 1. This mesh takes the source's vertex count, channels, streams and formats.
// 2. Positions by the matrix, normals by its inverse transpose, tangents by its 3x3 part.
// 3. Indices, submeshes and bone weights unless both already share the data; the rest unchanged.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    SharedMeshData* sourceData = source.m_SharedData;
    sourceData->Retain(); // source may be this mesh: keep its data alive through the unshare
    // Compared before the unshare, after which m_SharedData may point to another object.
    const bool sameData = sourceData == m_SharedData;
    UnshareMeshData();
    const VertexData& from = sourceData->m_VertexData;
    uint32_t streamMasks[kVertexStreamCount];
    ChannelFormatDimension formats[kVertexChannelCount];
    from.GetStreamMasks(streamMasks);
    from.GetChannelFormats(formats);
    const uint32_t channels = from.GetChannelMask();
    VertexData& to = m_SharedData->m_VertexData;
    // The destination takes over the source's layout before the channels are copied. The iterators
    // below must be fetched after this, since resizing can replace the storage.
    to.Resize(from.GetVertexCount(), channels, ~channels, streamMasks, formats);
    VertexData::CopyChannels(from.GetVertexCount(), channels, from, to);

    const uint32_t n = to.GetVertexCount();
    const VertexChannelIterator p = to.GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    // Source and destination are the same array, so the copied positions are transformed in place.
    if (p.pointer != nullptr)
        MultiplyPoint3ArrayStrided(matrix, p.pointer, size_t(p.stride), p.pointer, size_t(p.stride), int(n));

    // Under uneven scale the matrix itself would tilt normals off their surface; the inverse
    // transpose keeps them perpendicular. For a scale of (2, 1, 1) it is a scale of (0.5, 1, 1),
    // and the length is restored below.
    Matrix4x4f normalMatrix;
    if (!InvertMatrixGaussJordan(matrix, normalMatrix))
        normalMatrix = matrix;
    normalMatrix.Transpose();
    auto transformDirections = [n](VertexChannelIterator it, const Matrix4x4f& m) {
        for (uint32_t v = 0; v < n && it.pointer != nullptr; ++v, it.pointer += it.stride)
        {
            // Only the first three floats are read and written, so the fourth float of a tangent
            // keeps its value.
            Vector3f d = m.MultiplyVector3(ReadVector3(it.pointer));
            const float length = Magnitude(d);
            // A direction of length 0.00001 or less becomes zero rather than being blown up by the
            // division.
            d = length > kMinNormalLength ? d / length : Vector3f::zero;
            std::memcpy(it.pointer, &d, sizeof(d));
        }
    };
    transformDirections(to.GetChannelIteratorIfFormat(VertexChannel::Normal, VertexChannelFormat::Float32, 3), normalMatrix);
    transformDirections(to.GetChannelIteratorIfFormat(VertexChannel::Tangent, VertexChannelFormat::Float32, 4), matrix);

    if (!sameData)
    {
        m_SharedData->m_IndexBuffer = sourceData->m_IndexBuffer;
        m_SharedData->m_SubMeshes = sourceData->m_SubMeshes;
        m_SharedData->m_BoneWeights = sourceData->m_BoneWeights;
    }
    // This bit describes the colours just copied, so it comes from the source; the other flags
    // stay this mesh's own.
    m_ChangeFlags = uint8_t((m_ChangeFlags & ~kColorsInDeviceOrder) | (source.m_ChangeFlags & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    MarkCollisionDataChanged();
    // Balances the Retain at the top. It may free the data, so nothing below may use sourceData or
    // from.
    sourceData->Release();
    SetChangedFlags(channels, true);
    ClearBoneCaches();
}
