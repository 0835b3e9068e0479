// Bone weights, the bone caches and blend-shape evaluation.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Blend weights and frame fractions at or below this count as zero, so a frame with next to no
// effect costs no pass over its vertices.
constexpr float kMinBlendWeight = 0.0001f;

// The bytes are copied out because p points into a raw vertex block, which promises neither a
// Vector3f object nor its alignment.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The sum is stored over the old value, so the deltas of several frames and channels pile up in
// one vertex. Running the same call twice adds the delta twice.
void AddScaled(uint8_t* p, const Vector3f& delta, float weight)
{
    const Vector3f sum = ReadVector3(p) + delta * weight;
    std::memcpy(p, &sum, sizeof(sum));
}

void GrowBox(MinMaxAABB& box, const Vector3f& p)
{
    box.min = Min(box.min, p);
    box.max = Max(box.max, p);
}
} // namespace

// Must run after bone weights or bind poses change. The getters below recognise a filled cache by
// its size alone, so swapping 100 weights for 100 others would go unnoticed. The reduced weight
// arrays live in the shared data, the boxes and the maximum index in this mesh.
void Mesh::ClearBoneCaches()
{
    m_CachedBonesAABB.clear();
    m_MaxBoneIndex = -1;
    m_SharedData->m_BoneWeights2.clear();
    m_SharedData->m_BoneIndices1.clear();
}

// Returns the stored weights for 4 bones per vertex, and for 2 or 1 a reduced array built on first
// use. The pointer leads into the shared data, so it must not be kept across a change of the
// weights or a ClearBoneCaches call. Other bone counts, or a mesh without weights, give null.
const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.m_BoneWeights.empty())
        return nullptr;
    const size_t n = data.m_BoneWeights.size();
    switch (bonesPerVertex)
    {
    case 4:
        return data.m_BoneWeights.data();
    case 2:
        if (data.m_BoneWeights2.size() != n)
        {
            data.m_BoneWeights2.resize_uninitialized(n);
            for (size_t v = 0; v < n; ++v)
            {
                const BoneWeights4& w = data.m_BoneWeights[v];
                // Influences 0 and 1 are taken by position and scaled to sum to 1 again. Weights
                // 0.6, 0.2, 0.1, 0.1 have a pair sum of 0.8 and become 0.75 and 0.25. A pair that
                // sums to 0 keeps weights of 0 instead of dividing by it.
                const float sum = w.weight[0] + w.weight[1];
                const float scale = sum != 0.0f ? 1.0f / sum : 0.0f;
                data.m_BoneWeights2[v] = BoneWeights2{{w.weight[0] * scale, w.weight[1] * scale}, {w.boneIndex[0], w.boneIndex[1]}};
            }
        }
        return data.m_BoneWeights2.data();
    case 1:
        if (data.m_BoneIndices1.size() != n)
        {
            data.m_BoneIndices1.resize_uninitialized(n);
            for (size_t v = 0; v < n; ++v)
                data.m_BoneIndices1[v] = data.m_BoneWeights[v].boneIndex[0];
        }
        return data.m_BoneIndices1.data();
    default:
        return nullptr;
    }
}

// The result is kept in m_MaxBoneIndex, where -1 means not computed yet and -2 means a negative
// index was found. A mesh without weights gives 0. All four indices of a vertex count, even those
// whose weight is 0.
int32_t Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex;
    int32_t maximum = 0;
    for (const BoneWeights4& w : m_SharedData->m_BoneWeights)
    {
        for (int32_t index : w.boneIndex)
        {
            // Storing -2 rather than -1 lets the next call return at once instead of scanning the
            // weights again.
            if (index < 0)
                return m_MaxBoneIndex = -2;
            maximum = std::max(maximum, index);
        }
    }
    return m_MaxBoneIndex = maximum;
}

bool Mesh::VerifyBoneIndices()
{
    const int32_t maximum = GetMaxBoneIndex();
    if (maximum < 0)
        return false;
    // Without weights the maximum is 0, which would fail against an empty bind pose list, so that
    // case passes on its own. With 20 bind poses the highest index that passes is 19.
    return m_SharedData->m_BoneWeights.empty() || size_t(maximum) < m_SharedData->m_BindPoses.size();
}

// 1. Every index must name a bind pose.
// 2. Each influence with weight grows its bone's box by the vertex in bind space; with blend shapes
//    the vertex's extreme corners over all its shapes are used.
const dynamic_array<MinMaxAABB>& Mesh::GetCachedBoneBounds()
{
    const dynamic_array<Matrix4x4f>& poses = m_SharedData->m_BindPoses;
    // One box per bind pose marks the cache as filled. A mesh without bind poses returns its empty
    // list here, before any index is checked.
    if (m_CachedBonesAABB.size() == poses.size())
        return m_CachedBonesAABB;
    m_CachedBonesAABB.clear();
    // The indices are used below to address both the poses and the boxes without another check, so
    // they have to pass first. After a failure the list stays empty, and the next call checks and
    // reports again.
    if (!VerifyBoneIndices())
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", GetInstanceID());
        return m_CachedBonesAABB;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // The boxes start inside out, so the first point grown into one becomes both its min and its
    // max. A bone that no vertex influences keeps min at +infinity and max at -infinity, which
    // callers have to expect.
    m_CachedBonesAABB.resize_initialized(poses.size(), MinMaxAABB{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)});
    const dynamic_array<BoneWeights4>& weights = m_SharedData->m_BoneWeights;
    const VertexChannelIterator it = GetVertexData().GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    const uint32_t n = std::min<uint32_t>(GetVertexCount(), uint32_t(weights.size()));
    // Without three-float positions the boxes are returned still inside out, and since their count
    // now matches the poses they also stay cached.
    if (it.pointer == nullptr)
        return m_CachedBonesAABB;

    dynamic_array<MinMaxAABB> corners(MemoryLabel::TempAlloc);
    if (!m_Shapes.vertices.empty())
    {
        corners.resize_uninitialized(n);
        for (uint32_t v = 0; v < n; ++v)
        {
            const Vector3f p = ReadVector3(it.pointer + size_t(v) * size_t(it.stride));
            corners[v] = MinMaxAABB{p, p};
        }
        for (const BlendShapeVertex& delta : m_Shapes.vertices)
        {
            // Each delta is added to the base position by itself, and deltas for vertices beyond
            // the n handled here are skipped because corners has no entry for them.
            if (delta.index < n)
                GrowBox(corners[delta.index], ReadVector3(it.pointer + size_t(delta.index) * size_t(it.stride)) + delta.vertex);
        }
    }
    for (uint32_t v = 0; v < n; ++v)
    {
        const Vector3f p = ReadVector3(it.pointer + size_t(v) * size_t(it.stride));
        for (int k = 0; k < 4; ++k)
        {
            // Written as a negated comparison so that a NaN weight is skipped along with zero and
            // negative ones.
            if (!(weights[v].weight[k] > 0.0f))
                continue;
            const Matrix4x4f& pose = poses[size_t(weights[v].boneIndex[k])];
            MinMaxAABB& box = m_CachedBonesAABB[size_t(weights[v].boneIndex[k])];
            if (corners.empty())
            {
                GrowBox(box, pose.MultiplyPoint3(p));
            }
            else
            {
                GrowBox(box, pose.MultiplyPoint3(corners[v].min));
                GrowBox(box, pose.MultiplyPoint3(corners[v].max));
            }
        }
    }
    return m_CachedBonesAABB;
}

namespace
{
// Per channel with weight w: below the first frame's full weight (or a single frame) the first frame
// at w / full; otherwise the two frames around w, blended linearly. Past the last frame the last
// frame applies fully. applyFrame(frame, x) is called with x > 0.0001, clamped to 1.
template <class ApplyFrame>
void ForEachWeightedFrame(const BlendShapeData& shapes, const float* weights, int weightCount, ApplyFrame&& applyFrame)
{
    // Both the single-frame case and the blend go through here, so the callback gets a frame that
    // exists and a fraction above the threshold and at most 1. A lone frame with full weight 100
    // at weight 150 gives 1.5 and is applied at 1.
    auto apply = [&](size_t frame, float x) {
        if (x > kMinBlendWeight && frame < shapes.shapes.size())
            applyFrame(shapes.shapes[frame], std::min(x, 1.0f));
    };
    const size_t frames = std::min(shapes.shapes.size(), shapes.fullWeights.size());
    const int channelCount = std::min(weightCount, int(shapes.channels.size()));
    for (int c = 0; c < channelCount; ++c)
    {
        const float w = weights[c];
        const MeshBlendShapeChannel& channel = shapes.channels[size_t(c)];
        // The negated test also drops a NaN weight. A channel whose frames run past the frames or
        // full weights that exist is skipped as a whole, so the lookups in full below stay in
        // range.
        if (!(w > kMinBlendWeight) || channel.frameCount <= 0 || channel.frameIndex < 0 ||
            size_t(channel.frameIndex) + size_t(channel.frameCount) > frames)
            continue;
        const size_t first = size_t(channel.frameIndex);
        const size_t last = first + size_t(channel.frameCount) - 1;
        const float* full = shapes.fullWeights.data();
        if (w < full[first] || first == last)
        {
            apply(first, w / full[first]);
            continue;
        }
        if (w > full[last])
        {
            apply(last, 1.0f);
            continue;
        }
        size_t k = first;
        // Finds the pair of frames around w and stops with k + 1 at the last frame at the latest.
        // For full weights 25, 50, 100 and w = 60, k moves from the first frame to the second.
        while (k + 1 < last && full[k + 1] < w)
            ++k;
        // In that example span is 50 and t is 0.2, so the second frame applies at 0.8 and the
        // third at 0.2. Two frames with the same full weight would divide by zero, so the later
        // one is taken entirely.
        const float span = full[k + 1] - full[k];
        const float t = span > 0.0f ? (w - full[k]) / span : 1.0f;
        apply(k, 1.0f - t);
        apply(k + 1, t);
    }
}
} // namespace

// Works in place on interleaved vertices with the position at offset 0. The vertices must already
// hold the unmorphed values, since deltas are only added, and normals and tangents are not
// normalised afterwards. A negative offset means the stream lacks that attribute.
void ApplyBlendShapesToStream(const BlendShapeData& shapes, const float* weights, int weightCount, uint8_t* vertices,
                              uint32_t vertexCount, uint32_t stride, int normalOffset, int tangentOffset)
{
    if (vertices == nullptr)
        return;
    ForEachWeightedFrame(shapes, weights, weightCount, [&](const MeshBlendShape& shape, float x) {
        // The end is clamped to the vertices that exist, and a frame that starts beyond them runs
        // no loop at all.
        const size_t end = std::min<size_t>(size_t(shape.firstVertex) + shape.vertexCount, shapes.vertices.size());
        for (size_t i = shape.firstVertex; i < end; ++i)
        {
            const BlendShapeVertex& delta = shapes.vertices[i];
            if (delta.index >= vertexCount)
                continue;
            uint8_t* vertex = vertices + size_t(delta.index) * size_t(stride);
            AddScaled(vertex, delta.vertex, x);
            // Tangents are nested under normals, so a shape without normals adds no tangent deltas
            // either.
            if (normalOffset >= 0 && shape.hasNormals)
            {
                AddScaled(vertex + normalOffset, delta.normal, x);
                if (tangentOffset >= 0 && shape.hasTangents)
                    AddScaled(vertex + tangentOffset, delta.tangent, x);
            }
        }
    });
}

// Same evaluation as ApplyBlendShapesToStream, but each channel is found through its own iterator,
// so positions and normals may lie in different streams of the destination. This mesh supplies
// only the shapes; the destination must already hold the base vertices.
void Mesh::ApplyBlendShapes(const float* weights, int weightCount, VertexData& destination) const
{
    const uint32_t n = destination.GetVertexCount();
    const VertexChannelIterator positions = destination.GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    if (positions.pointer == nullptr)
        return;
    const VertexChannelIterator normals = destination.GetChannelIteratorIfFormat(VertexChannel::Normal, VertexChannelFormat::Float32, 3);
    const VertexChannelIterator tangents = destination.GetChannelIteratorIfFormat(VertexChannel::Tangent, VertexChannelFormat::Float32, 3);
    ForEachWeightedFrame(m_Shapes, weights, weightCount, [&](const MeshBlendShape& shape, float x) {
        const size_t end = std::min<size_t>(size_t(shape.firstVertex) + shape.vertexCount, m_Shapes.vertices.size());
        for (size_t i = shape.firstVertex; i < end; ++i)
        {
            const BlendShapeVertex& delta = m_Shapes.vertices[i];
            if (delta.index >= n)
                continue;
            AddScaled(positions.pointer + size_t(delta.index) * size_t(positions.stride), delta.vertex, x);
            if (normals.pointer != nullptr && shape.hasNormals)
            {
                AddScaled(normals.pointer + size_t(delta.index) * size_t(normals.stride), delta.normal, x);
                if (tangents.pointer != nullptr && shape.hasTangents)
                    AddScaled(tangents.pointer + size_t(delta.index) * size_t(tangents.stride), delta.tangent, x);
            }
        }
    });
}

// Each of the four vertices is looked up in a frame by bisection (a frame's vertices are sorted by
// index); found deltas are added to the structure-of-arrays outputs.
void Mesh::ApplyBlendShapesToVertices(const float* weights, int weightCount, const uint32_t indices[4], float positions[3][4],
                                      float normals[3][4]) const
{
    ForEachWeightedFrame(m_Shapes, weights, weightCount, [&](const MeshBlendShape& shape, float x) {
        const size_t first = std::min<size_t>(shape.firstVertex, m_Shapes.vertices.size());
        const size_t end = std::min<size_t>(size_t(shape.firstVertex) + shape.vertexCount, m_Shapes.vertices.size());
        for (int lane = 0; lane < 4; ++lane)
        {
            // Narrows to the first entry whose index is not below the wanted one. In a frame with
            // indices 2, 5, 9, looking for 5 ends at the second entry and matches, while 6 ends at
            // 9 and the lane is left unchanged.
            size_t lo = first, hi = end;
            while (lo < hi)
            {
                const size_t mid = lo + (hi - lo) / 2;
                if (m_Shapes.vertices[mid].index < indices[lane])
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == end || m_Shapes.vertices[lo].index != indices[lane])
                continue;
            const BlendShapeVertex& delta = m_Shapes.vertices[lo];
            positions[0][lane] += delta.vertex.x * x;
            positions[1][lane] += delta.vertex.y * x;
            positions[2][lane] += delta.vertex.z * x;
            if (normals != nullptr && shape.hasNormals)
            {
                normals[0][lane] += delta.normal.x * x;
                normals[1][lane] += delta.normal.y * x;
                normals[2][lane] += delta.normal.z * x;
            }
        }
    });
}

// The vertex block is made in the source's layout and filled with its vertices; bone weights and
// bind poses stay behind (the bake is a plain mesh). Indices and sub-meshes follow unless both share
// one data block already.
void Mesh::CopyVerticesForBake(const Mesh& source)
{
    SharedMeshData* sourceData = source.m_SharedData;
    // The extra reference keeps the source's block alive while this mesh gives up or replaces its
    // own, and it is held until the copy is done.
    sourceData->Retain();
    // Has to be compared before the unshare, which can give this mesh a block of its own and hide
    // that the two were shared.
    const bool sameData = sourceData == m_SharedData;
    UnshareMeshData();
    const VertexData& from = sourceData->m_VertexData;
    uint32_t streamMasks[kVertexStreamCount];
    ChannelFormatDimension formats[kVertexChannelCount];
    from.GetStreamMasks(streamMasks);
    from.GetChannelFormats(formats);
    const uint32_t channels = from.GetChannelMask();
    VertexData& to = m_SharedData->m_VertexData;
    // Resizing to nothing first drops the old contents, so the second call lays out the channels
    // afresh in the source's streams and formats.
    to.Resize(0, 0, ~0u, streamMasks, formats);
    to.Resize(from.GetVertexCount(), channels, ~channels, streamMasks, formats);
    VertexData::CopyChannels(from.GetVertexCount(), channels, from, to);
    if (!sameData)
    {
        m_SharedData->m_IndexBuffer = sourceData->m_IndexBuffer;
        m_SharedData->m_SubMeshes = sourceData->m_SubMeshes;
    }
    m_SharedData->m_BoneWeights.clear();
    m_SharedData->m_BindPoses.clear();
    // Colour bytes are copied as they are, so the flag that tells their order has to come from the
    // source as well.
    m_ChangeFlags = uint8_t((m_ChangeFlags & ~kColorsInDeviceOrder) | (source.m_ChangeFlags & kColorsInDeviceOrder));
    MarkCollisionDataChanged();
    ClearBoneCaches();
    sourceData->Release();
}

// Unsharing comes first so that writes through the pointer do not reach other meshes on the same
// block. Null means there is no vertex block or stream 0 is empty. The pointer goes stale once the
// vertex data is resized or replaced.
uint8_t* Mesh::GetFirstStreamForWrite()
{
    UnshareMeshData();
    VertexData& vertices = m_SharedData->m_VertexData;
    if (vertices.GetDataPtr() == nullptr || vertices.GetStream(0).stride == 0)
        return nullptr;
    return vertices.GetDataPtr() + vertices.GetStream(0).offset;
}
