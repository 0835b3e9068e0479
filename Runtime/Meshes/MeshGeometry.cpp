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
constexpr int kTangent = int(VertexChannel::Tangent);
constexpr float kMinNormalLength = 0.00001f;

// The indices of a submesh that lie inside the index buffer.
uint32_t StoredIndexCount(const Mesh& mesh, int submesh)
{
    const SubMesh& s = mesh.GetSubMesh(submesh);
    const size_t bytes = mesh.GetIndexBuffer().size();
    if (s.firstByte >= bytes)
        return 0;
    return uint32_t(std::min<size_t>(s.indexCount, (bytes - s.firstByte) / 2));
}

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
    bool IsEmpty() const { return !(min.x <= max.x); }
    AABB ToAABB() const { return IsEmpty() ? AABB::zero : AABB::FromMinMax(min, max); }
};

Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
} // namespace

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
    out.clear();
    for (int i = 0; i < GetSubMeshCount(); ++i)
        GetTriangles(i, out);
}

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

// 1. Min and max over the positions and every blend-shape delta added to the vertex it moves.
// 2. Each submesh over the vertices its indices name.
// 3. Users and listeners hear of it.
void Mesh::RecalculateBounds()
{
    Bounds bounds;
    const VertexData& vertexData = GetVertexData();
    const uint32_t n = GetVertexCount();
    VertexChannelIterator it = vertexData.GetChannelIteratorIfFormat(kPosition, VertexChannelFormat::Float32, 3);
    if (it.pointer != nullptr)
    {
        const uint8_t* positions = it.pointer;
        for (uint32_t v = 0; v < n; ++v, it.pointer += it.stride)
            bounds.Add(ReadVector3(it.pointer));
        for (const BlendShapeVertex& delta : m_Shapes.vertices)
        {
            if (delta.index < n)
                bounds.Add(ReadVector3(positions + size_t(delta.index) * size_t(it.stride)) + delta.vertex);
        }
    }
    m_LocalAABB = n == 0 ? AABB::zero : bounds.ToAABB();

    UnshareMeshData();
    const uint8_t* positions = vertexData.GetChannelIteratorIfFormat(kPosition, VertexChannelFormat::Float32, 3).pointer;
    const int stride = vertexData.GetChannel(kPosition).dimension != 0 ? vertexData.GetStream(vertexData.GetChannel(kPosition).stream).stride : 0;
    for (int i = 0; i < GetSubMeshCount(); ++i)
    {
        SubMesh& s = m_SharedData->m_SubMeshes[size_t(i)];
        Bounds sub;
        const uint16_t* indices = GetSubMeshIndexPointer(i);
        const uint32_t count = StoredIndexCount(*this, i);
        for (uint32_t k = 0; k < count && positions != nullptr; ++k)
        {
            if (indices[k] < n)
                sub.Add(ReadVector3(positions + size_t(indices[k]) * size_t(stride)));
        }
        s.localAABB = sub.ToAABB();
    }
    NotifyUsers(EngineMessages::OnDidModifyMeshBounds);
    m_Listeners.Notify(ListenerList::kObjectChanged);
}

void Mesh::RecalculateSubMeshBounds(int submesh)
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return;
    UnshareMeshData();
    const VertexData& vertexData = GetVertexData();
    const uint32_t n = GetVertexCount();
    const VertexChannelIterator it = vertexData.GetChannelIteratorIfFormat(kPosition, VertexChannelFormat::Float32, 3);
    Bounds sub;
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    const uint32_t count = StoredIndexCount(*this, submesh);
    for (uint32_t k = 0; k < count && it.pointer != nullptr; ++k)
    {
        if (indices[k] < n)
            sub.Add(ReadVector3(it.pointer + size_t(indices[k]) * size_t(it.stride)));
    }
    m_SharedData->m_SubMeshes[size_t(submesh)].localAABB = sub.ToAABB();
    NotifyUsers(EngineMessages::OnDidModifyMeshBounds);
    m_Listeners.Notify(ListenerList::kObjectChanged);
}

// Area-weighted face normals summed per index, then normalised; a zero sum stays zero.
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

        dynamic_array<int32_t> triangles(MemoryLabel::TempAlloc);
        GetAllTriangles(triangles);

        const VertexChannelIterator p = GetVertexData().GetChannelIterator(kPosition, 0);
        const VertexChannelIterator q = GetVertexData().GetChannelIterator(kNormal, 0);
        if (p.pointer != nullptr && q.pointer != nullptr)
        {
            uint8_t* normals = q.pointer;
            for (uint32_t v = 0; v < n; ++v)
                std::memset(normals + size_t(v) * size_t(q.stride), 0, sizeof(Vector3f));
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const uint32_t i0 = uint32_t(triangles[t]), i1 = uint32_t(triangles[t + 1]), i2 = uint32_t(triangles[t + 2]);
                if (i0 >= n || i1 >= n || i2 >= n)
                    continue;
                const Vector3f p0 = ReadVector3(p.pointer + size_t(i0) * size_t(p.stride));
                const Vector3f p1 = ReadVector3(p.pointer + size_t(i1) * size_t(p.stride));
                const Vector3f p2 = ReadVector3(p.pointer + size_t(i2) * size_t(p.stride));
                const Vector3f face = Cross(p1 - p0, p2 - p0); // unnormalised: larger triangles weigh more
                for (uint32_t i : {i0, i1, i2})
                {
                    uint8_t* target = normals + size_t(i) * size_t(q.stride);
                    const Vector3f sum = ReadVector3(target) + face;
                    std::memcpy(target, &sum, sizeof(sum));
                }
            }
            for (uint32_t v = 0; v < n; ++v)
            {
                uint8_t* target = normals + size_t(v) * size_t(q.stride);
                Vector3f value = ReadVector3(target);
                const float sqr = SqrMagnitude(value);
                if (sqr != 0.0f)
                    value = value * (1.0f / std::sqrt(sqr));
                std::memcpy(target, &value, sizeof(value));
            }
        }
    }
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
    const bool sameData = sourceData == m_SharedData;
    UnshareMeshData();
    const VertexData& from = sourceData->m_VertexData;
    uint32_t streamMasks[kVertexStreamCount];
    ChannelFormatDimension formats[kVertexChannelCount];
    from.GetStreamMasks(streamMasks);
    from.GetChannelFormats(formats);
    const uint32_t channels = from.GetChannelMask();
    VertexData& to = m_SharedData->m_VertexData;
    to.Resize(from.GetVertexCount(), channels, ~channels, streamMasks, formats);
    VertexData::CopyChannels(from.GetVertexCount(), channels, from, to);

    const uint32_t n = to.GetVertexCount();
    const VertexChannelIterator p = to.GetChannelIteratorIfFormat(kPosition, VertexChannelFormat::Float32, 3);
    if (p.pointer != nullptr)
        MultiplyPoint3ArrayStrided(matrix, p.pointer, size_t(p.stride), p.pointer, size_t(p.stride), int(n));

    Matrix4x4f normalMatrix;
    if (!InvertMatrixGaussJordan(matrix, normalMatrix))
        normalMatrix = matrix;
    normalMatrix.Transpose();
    auto transformDirections = [n](VertexChannelIterator it, const Matrix4x4f& m) {
        for (uint32_t v = 0; v < n && it.pointer != nullptr; ++v, it.pointer += it.stride)
        {
            Vector3f d = m.MultiplyVector3(ReadVector3(it.pointer));
            const float length = Magnitude(d);
            d = length > kMinNormalLength ? d / length : Vector3f::zero;
            std::memcpy(it.pointer, &d, sizeof(d));
        }
    };
    transformDirections(to.GetChannelIteratorIfFormat(kNormal, VertexChannelFormat::Float32, 3), normalMatrix);
    transformDirections(to.GetChannelIteratorIfFormat(kTangent, VertexChannelFormat::Float32, 4), matrix);

    if (!sameData)
    {
        m_SharedData->m_IndexBuffer = sourceData->m_IndexBuffer;
        m_SharedData->m_SubMeshes = sourceData->m_SubMeshes;
        m_SharedData->m_BoneWeights = sourceData->m_BoneWeights;
    }
    m_ChangeFlags = uint8_t((m_ChangeFlags & ~kColorsInDeviceOrder) | (source.m_ChangeFlags & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    MarkCollisionDataChanged();
    sourceData->Release();
    SetChangedFlags(channels, true);
    ClearBoneCaches();
}
