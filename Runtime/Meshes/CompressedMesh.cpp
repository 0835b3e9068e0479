/*
 * Turns a mesh's indices, vertex channels and bone weights into bit-packed streams and builds a
 * mesh back from them. Compress copies channels out as floats and quantises them; Decompress
 * checks the streams, asks the mesh for a vertex layout matching those present, then decodes into
 * it. The vertex count is not stored: it is the number of position floats divided by 3, and
 * normals, tangents and colours are measured against it. Bone weights carry no per-vertex length
 * either, so EncodeBoneWeights and DecodeSkin have to follow the same stopping rules, or later
 * vertices would get their neighbours' weights.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
constexpr int kPosition = int(VertexChannel::Position);
constexpr int kNormal = int(VertexChannel::Normal);
constexpr int kColor = int(VertexChannel::Color);
constexpr int kTexCoord0 = int(VertexChannel::TexCoord0);
constexpr int kTangent = int(VertexChannel::Tangent);
constexpr uint32_t kWeightUnits = 31; // bone weights are stored in 31sts
constexpr uint8_t kFloat32 = uint8_t(VertexChannelFormat::Float32);
constexpr uint8_t kUNorm8 = uint8_t(VertexChannelFormat::UNorm8);

const MeshCompressionBits kMeshCompressionBits[kMaxMeshCompression] = {
    {20, 8, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// A channel of the mesh as Float32 x dimension in a temporary array (zeros where it is absent).
dynamic_array<float> ExtractChannelFloats(const Mesh& mesh, int channel, int dimension)
{
    const uint32_t n = mesh.GetVertexCount();
    dynamic_array<float> values(MemoryLabel::TempAlloc);
    values.resize_initialized(size_t(n) * size_t(dimension), 0.0f, true);
    VertexData view;
    // The view lays the VertexData interface over the array, so CopyChannels can write into it;
    // values keeps the memory, which is why the view is detached before it goes out of scope.
    view.InitSingleChannel(values.data(), n, channel, ChannelFormatDimension{kFloat32, uint8_t(dimension)});
    VertexData::CopyChannels(n, 1u << channel, mesh.GetVertexData(), view);
    view.DetachView();
    return values;
}

// (x, y) pairs and z > 0 signs (and w > 0 for tangents) of unit vectors.
void EncodeDirections(const dynamic_array<float>& values, int dimension, uint32_t n, int bits, PackedFloatVector& pairs,
                      PackedIntVector& signs)
{
    dynamic_array<float> xy(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> sign(MemoryLabel::TempAlloc);
    xy.resize_uninitialized(size_t(n) * 2);
    for (uint32_t v = 0; v < n; ++v)
    {
        const float* d = values.data() + size_t(v) * size_t(dimension);
        xy[v * 2] = d[0];
        xy[v * 2 + 1] = d[1];
        // A z of exactly 0 is stored as 0. Tangents add a second sign per vertex, so theirs run z,
        // w, z, w, and DecodeDirections steps through them by 2.
        sign.push_back(d[2] > 0.0f ? 1 : 0);
        if (dimension == 4)
            sign.push_back(d[3] > 0.0f ? 1 : 0);
    }
    PackedBitVector::EncodeFloats(pairs, xy.data(), 2, 2 * sizeof(float), int(n), bits, false);
    PackedBitVector::EncodeInts(signs, sign.data(), sign.size());
}

// x and y as stored, z from the unit length (or the pair normalised when it is too long).
void DecodeDirection(float x, float y, bool zPositive, float* out)
{
    // For the pair (0.6, 0) zz is 0.64 and z is 0.8, or -0.8 when the sign is clear. Quantising
    // can push a pair outside the unit circle: (0.8, 0.8) gives -0.28, where a square root would
    // be NaN, so the pair is scaled to about (0.707, 0.707) with z 0. Its length is above 1 there,
    // so the division is well defined.
    const float zz = 1.0f - x * x - y * y;
    float z;
    if (zz >= 0.0f)
    {
        z = std::sqrt(zz);
    }
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    if (!zPositive)
        z = -z;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The weight scheme: slots while not after the last non-zero one, the sum stays below 31 and fewer
// than three were written; a fourth weight is implied by its bone index alone.
void EncodeBoneWeights(const dynamic_array<BoneWeights4>& skin, dynamic_array<uint32_t>& weights, dynamic_array<uint32_t>& indices)
{
    for (const BoneWeights4& bw : skin)
    {
        // Zero slots before the last non-zero one still have to be written to keep the slot
        // numbers: {0.5, 0, 0.5, 0} becomes 15, 0, 15, and the rounding loss then raises the last
        // to 16.
        int lastNonZero = -1;
        for (int s = 0; s < 4; ++s)
        {
            if (bw.weight[s] != 0.0f)
                lastNonZero = s;
        }
        uint32_t sum = 0;
        int written = 0;
        for (int s = 0; s < 4; ++s)
        {
            // Slot 0 is written even when all four weights are zero, so a vertex adds at least one
            // weight and weights.back() below belongs to it.
            if ((s > lastNonZero && s > 0) || sum > kWeightUnits - 1 || written >= 3)
                break;
            const float weight = !(bw.weight[s] > 0.0f) ? 0.0f : std::min(bw.weight[s], 1.0f); // NaN and junk stay in range
            const uint32_t w = uint32_t(weight * float(kWeightUnits));
            weights.push_back(w);
            indices.push_back(uint32_t(bw.boneIndex[s]));
            sum += w;
            ++written;
        }
        // A vertex must end either with a sum of 31 or more, or with three weights and a fourth
        // index. {0.4, 0.3, 0.2, 0.1} gives 12, 9 and 6, sum 27, plus a fourth index, from which
        // the decoder derives 4/31. Otherwise the missing units go to the last weight written:
        // {0.5, 0.5, 0, 0} gives 15 and 15, stored as 15 and 16. Without that the decoder would
        // take the next vertex's weight as part of this one.
        if (bw.weight[3] != 0.0f && written == 3 && sum <= kWeightUnits - 1)
            indices.push_back(uint32_t(bw.boneIndex[3]));
        else if (sum <= kWeightUnits - 1)
            weights.back() += kWeightUnits - sum;
    }
}
} // namespace

// Levels outside 1..3 are clamped, so 0 gets the row of level 1 and 7 the row of level 3.
const MeshCompressionBits& GetMeshCompressionBits(int level)
{
    return kMeshCompressionBits[std::clamp(level, 1, kMaxMeshCompression) - 1];
}

template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

#define TAVIX_INSTANTIATE_COMPRESSED_MESH_TRANSFER(Arg, Backend) template void CompressedMesh::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_COMPRESSED_MESH_TRANSFER, 0)

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    const uint32_t n = mesh.GetVertexCount();
    const VertexData& vertexData = mesh.GetVertexData();
    if (vertexData.HasChannel(kPosition) && vertexData.GetDataPtr() != nullptr)
    {
        const dynamic_array<float> positions = ExtractChannelFloats(mesh, kPosition, 3);
        PackedBitVector::EncodeFloats(m_Vertices, positions.data(), 3, 3 * sizeof(float), int(n), bits.position, false);
    }

    const dynamic_array<uint8_t>& indexBuffer = mesh.GetIndexBuffer();
    dynamic_array<uint16_t> indices(MemoryLabel::TempAlloc);
    indices.resize_uninitialized(indexBuffer.size() / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), indexBuffer.data(), indices.size() * 2);
    PackedBitVector::EncodeInts(m_Triangles, indices.data(), indices.size());

    m_UVInfo = 0;
    dynamic_array<float> uvs(MemoryLabel::TempAlloc);
    for (int set = 0; set < 4; ++set)
    {
        const int dimension = vertexData.GetChannel(kTexCoord0 + set).dimension;
        if (dimension == 0)
            continue;
        const int used = std::min(dimension, 4);
        // Four bits per set: the low two hold the dimension minus 1, and the 4 marks the set as
        // present. Set 0 with 2 components and set 1 with 3 give 5 and 6, so the word is 0x65.
        m_UVInfo |= (uint32_t(used - 1) | 4u) << (4 * set);
        const size_t start = uvs.size();
        // Sets follow one another in a single array: with 100 vertices and dimensions 2 and 3, set
        // 0 has floats 0 to 199 and set 1 has 200 to 499.
        uvs.resize_initialized(start + size_t(used) * n, 0.0f);
        mesh.ExtractUVSetFloat(set, uvs.data() + start, used);
    }
    // Encoded as one run of floats, since the sets may differ in dimension and no single stride
    // fits them.
    if (!uvs.empty())
        PackedBitVector::EncodeFloats(m_UV, uvs.data(), int(uvs.size()), 0, 1, bits.texCoord, true);

    if (vertexData.HasChannel(kNormal))
        EncodeDirections(ExtractChannelFloats(mesh, kNormal, 3), 3, n, bits.normal, m_Normals, m_NormalSigns);
    if (vertexData.HasChannel(kTangent))
        EncodeDirections(ExtractChannelFloats(mesh, kTangent, 4), 4, n, bits.normal, m_Tangents, m_TangentSigns);
    if (vertexData.HasChannel(kColor))
    {
        dynamic_array<float> colors(MemoryLabel::TempAlloc);
        colors.resize_initialized(size_t(n) * 4, 0.0f, true);
        mesh.ExtractColorsFloat(colors.data());
        PackedBitVector::EncodeFloats(m_FloatColors, colors.data(), 4, 4 * sizeof(float), int(n), bits.color, false);
    }
    const dynamic_array<BoneWeights4>& skin = mesh.GetBoneWeightsArray();
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(MemoryLabel::TempAlloc);
        dynamic_array<uint32_t> boneIndices(MemoryLabel::TempAlloc);
        EncodeBoneWeights(skin, weights, boneIndices);
        PackedBitVector::EncodeInts(m_Weights, weights.data(), weights.size());
        PackedBitVector::EncodeInts(m_BoneIndices, boneIndices.data(), boneIndices.size());
    }
}

bool CompressedMesh::IsConsistent() const
{
    // The signed cast turns counts of 2^31 and above negative, so they are refused; this also
    // keeps 4 * n below from overflowing 32 bits.
    const int32_t items = int32_t(m_Vertices.m_NumItems);
    if (items < 0 || items % 3 != 0)
        return false;
    const uint32_t n = uint32_t(items / 3);
    // An empty stream stands for an absent channel and passes. Four vertices (12 position floats)
    // need 8 normal floats with 4 signs, 8 tangent floats with 8 signs, and 16 colour floats.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    return m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n;
}

// Beyond the count checks: every stream holds the bits it claims, and the sizes stay within what a
// mesh can have, so that nothing is read past a stream and nothing huge is made from a few bytes.
bool CompressedMesh::CanDecode() const
{
    if (!IsConsistent() || m_Vertices.m_NumItems / 3 > kMaxVertexCount || m_Triangles.m_NumItems > kMaxIndexCount)
        return false;
    return m_Vertices.HasConsistentData() && m_UV.HasConsistentData() && m_Normals.HasConsistentData() &&
           m_Tangents.HasConsistentData() && m_FloatColors.HasConsistentData() && m_Weights.HasConsistentData() &&
           m_NormalSigns.HasConsistentData() && m_TangentSigns.HasConsistentData() && m_BoneIndices.HasConsistentData() &&
           m_Triangles.HasConsistentData() && m_Weights.m_NumItems <= 4 * kMaxVertexCount &&
           m_BoneIndices.m_NumItems <= 4 * kMaxVertexCount;
}

// 1. Indices. 2. The layout from the streams present. 3. Positions, texture coordinates, normals,
// tangents, colours straight into their channels. 4. Bone weights by the weight scheme.
namespace
{
// The dimension of each UV set (0: absent): from the UV info word, or two sets of 2 for old data
// that has none.
void UVDimensionsOf(const CompressedMesh& compressed, uint32_t n, int uvDimensions[4])
{
    // Writes the entries of sets that are present and leaves the rest alone, so the caller passes
    // an array of zeros. The word 0x65 yields dimensions 2 and 3.
    if (compressed.m_UVInfo != 0)
    {
        for (int set = 0; set < 4; ++set)
        {
            const uint32_t info = compressed.m_UVInfo >> (4 * set);
            if ((info & 4) != 0)
                uvDimensions[set] = int(info & 3) + 1;
        }
    }
    else if (compressed.m_UV.m_NumItems != 0)
    {
        // Four floats per vertex mean two sets here: with 10 vertices, 40 items give sets 0 and 1,
        // and 20 items give set 0 alone.
        uvDimensions[0] = 2;
        if (compressed.m_UV.m_NumItems == 4 * n)
            uvDimensions[1] = 2;
    }
}

void DecodeFloatChannel(const VertexData& vertexData, int channel, const PackedFloatVector& vector, int items, uint32_t startItem, uint32_t n)
{
    // Decoding goes straight into the vertex buffer with the channel's stride, so the layout must
    // already be made; startItem is where a UV set begins inside the shared stream.
    const VertexChannelIterator it = vertexData.GetChannelIterator(channel, 0);
    if (it.pointer != nullptr)
        PackedBitVector::DecodeFloats(vector, reinterpret_cast<float*>(it.pointer), items, size_t(it.stride), startItem, int(n));
}

// Normals or tangents from their (x, y) pairs and z signs; a tangent's second sign is its w.
void DecodeDirections(const VertexData& vertexData, int channel, const PackedFloatVector& vector, const PackedIntVector& signVector,
                      bool tangent, uint32_t n)
{
    dynamic_array<float> pairs(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> signs(MemoryLabel::TempAlloc);
    pairs.resize_initialized(size_t(n) * 2, 0.0f, true);
    // CanDecode has compared this count with n, so it is n for normals and 2 * n for tangents,
    // enough for the indexing below.
    signs.resize_initialized(signVector.m_NumItems, 0, true);
    PackedBitVector::DecodeFloats(vector, pairs.data(), 2, 2 * sizeof(float), 0, int(n));
    PackedBitVector::DecodeInts(signVector, signs.data());
    VertexChannelIterator it = vertexData.GetChannelIterator(channel, 0);
    const uint32_t signsPerVertex = tangent ? 2 : 1;
    for (uint32_t v = 0; v < n && it.pointer != nullptr; ++v, it.pointer += it.stride)
    {
        float out[4];
        DecodeDirection(pairs[v * 2], pairs[v * 2 + 1], signs[v * signsPerVertex] != 0, out);
        // The tangent test comes first because normals have one sign per vertex, and v * 2 + 1
        // would run past them. For normals out[3] is filled too, but the 12-byte copy leaves it
        // out.
        out[3] = tangent && signs[v * 2 + 1] != 0 ? 1.0f : -1.0f;
        std::memcpy(it.pointer, out, tangent ? 16 : 12);
    }
}

// Colours as floats, or clamped to bytes when every value lies in [0, 1].
void DecodeColors(Mesh& mesh, const VertexData& vertexData, const PackedFloatVector& vector, bool floatColors, uint32_t n)
{
    dynamic_array<float> colors(MemoryLabel::TempAlloc);
    colors.resize_initialized(size_t(n) * 4, 0.0f, true);
    PackedBitVector::DecodeFloats(vector, colors.data(), 4, 4 * sizeof(float), 0, int(n));
    VertexChannelIterator it = vertexData.GetChannelIterator(kColor, 0);
    for (uint32_t v = 0; v < n && it.pointer != nullptr; ++v, it.pointer += it.stride)
    {
        if (floatColors)
        {
            std::memcpy(it.pointer, colors.data() + size_t(v) * 4, 16);
            continue;
        }
        for (int c = 0; c < 4; ++c)
        {
            float value = colors[size_t(v) * 4 + size_t(c)];
            // Written as !(value > 0) so that NaN becomes 0 too. Adding 0.5 before the cast rounds
            // to the nearest byte: 0.5 scales to 127.5 and is stored as 128.
            value = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
            it.pointer[c] = uint8_t(value * 255.0f + 0.5f);
        }
    }
    if (!floatColors)
        mesh.SyncDeviceColorOrder(true);
}

// A vertex's weights run until they sum to the whole, at most three stored; a fourth takes the rest.
void DecodeSkin(const CompressedMesh& compressed, uint32_t n, dynamic_array<BoneWeights4>& skin)
{
    dynamic_array<uint32_t> weights(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> boneIndices(MemoryLabel::TempAlloc);
    weights.resize_initialized(compressed.m_Weights.m_NumItems, 0, true);
    boneIndices.resize_initialized(compressed.m_BoneIndices.m_NumItems, 0, true);
    PackedBitVector::DecodeInts(compressed.m_Weights, weights.data());
    PackedBitVector::DecodeInts(compressed.m_BoneIndices, boneIndices.data());
    skin.clear();
    skin.resize_initialized(n, BoneWeights4(), true);
    // s is the slot within vertex v, j the next unread bone index, sum the units so far. The
    // stored weights 12, 9, 6 fill three slots, reach s == 2 with sum 27, and give slot 3 the
    // weight 4/31 and the next index.
    uint32_t s = 0, v = 0, j = 0, sum = 0;
    // An index stream that ends early yields bone 0 instead of a read past the end.
    auto nextIndex = [&]() { return j < boneIndices.size() ? int32_t(boneIndices[j++]) : 0; };
    for (size_t k = 0; k < weights.size() && v < n; ++k)
    {
        BoneWeights4& target = skin[v];
        target.weight[s] = float(weights[k]) / float(kWeightUnits);
        target.boneIndex[s] = nextIndex();
        sum += weights[k];
        // The test is >= rather than == because the encoder lets a sum exceed 31: weights 0.9 and
        // 0.9 are stored as 27 and 27.
        if (sum >= kWeightUnits)
        {
            s = 0, sum = 0, ++v; // the slots after stay 0
        }
        else if (s == 2)
        {
            target.weight[3] = float(kWeightUnits - sum) / float(kWeightUnits);
            target.boneIndex[3] = nextIndex();
            s = 0, sum = 0, ++v;
        }
        else
        {
            ++s;
        }
    }
}
} // namespace

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!CanDecode())
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    // Has to come before data is taken: the writes below go into m_SharedData, and other users of
    // shared data would otherwise see them.
    mesh.UnshareMeshData();
    SharedMeshData& data = *mesh.m_SharedData;
    data.m_IndexBuffer.resize_initialized(size_t(m_Triangles.m_NumItems) * 2, 0, true);
    PackedBitVector::DecodeInts(m_Triangles, reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data()));

    // The channels the stored vectors fill, in the formats they decode to.
    const uint32_t n = m_Vertices.m_NumItems / 3;
    uint32_t mask = 0;
    ChannelFormatDimension formats[kVertexChannelCount] = {};
    auto request = [&](int channel, uint8_t format, int dimension) {
        mask |= 1u << channel;
        formats[channel] = ChannelFormatDimension{format, uint8_t(dimension)};
    };
    if (m_Vertices.m_NumItems != 0)
        request(kPosition, kFloat32, 3);
    if (m_Normals.m_NumItems != 0)
        request(kNormal, kFloat32, 3);
    if (m_Tangents.m_NumItems != 0)
        request(kTangent, kFloat32, 4);
    int uvDimensions[4] = {};
    UVDimensionsOf(*this, n, uvDimensions);
    for (int set = 0; set < 4; ++set)
    {
        if (uvDimensions[set] != 0)
            request(kTexCoord0 + set, kFloat32, uvDimensions[set]);
    }
    // Decided from the stream's range, without decoding it: start 0 with range 1 fits bytes, while
    // range 2.5 needs floats. For an empty stream the result is not used.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
        request(kColor, floatColors ? kFloat32 : kUNorm8, 4);

    uint32_t streamMasks[kVertexStreamCount];
    mesh.GetStreamsLayout(streamMasks);
    if (!mesh.ResizeVertices(n, mask, mask, formats, streamMasks))
        return false;
    mesh.RestoreFileColorOrder(false);
    const VertexData& vertexData = mesh.GetVertexData();

    if (m_Vertices.m_NumItems != 0)
        DecodeFloatChannel(vertexData, kPosition, m_Vertices, 3, 0, n);
    // Advances in the order Compress appended the sets; an absent set has no items in the stream,
    // so skipping it leaves the position right.
    uint32_t uvItem = 0;
    for (int set = 0; set < 4; ++set)
    {
        if (uvDimensions[set] == 0)
            continue;
        DecodeFloatChannel(vertexData, kTexCoord0 + set, m_UV, uvDimensions[set], uvItem, n);
        uvItem += uint32_t(uvDimensions[set]) * n;
    }
    if (m_Normals.m_NumItems != 0)
        DecodeDirections(vertexData, kNormal, m_Normals, m_NormalSigns, false, n);
    if (m_Tangents.m_NumItems != 0)
        DecodeDirections(vertexData, kTangent, m_Tangents, m_TangentSigns, true, n);
    if (m_FloatColors.m_NumItems != 0)
        DecodeColors(mesh, vertexData, m_FloatColors, floatColors, n);
    if (m_Weights.m_NumItems != 0)
        DecodeSkin(*this, n, data.m_BoneWeights);
    return true;
}
