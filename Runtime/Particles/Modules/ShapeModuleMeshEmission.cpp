// Emission from a mesh surface: the channels of the held mesh data, the three placements over the
// triangle table, the corners' skinning, then the shapes' finishing step and the colour tint. Runs in
// the system's update job and reads nothing the main thread may change meanwhile.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/GfxDevice/VertexChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr int kCornerCount = 3;
constexpr float kByteScale = 255.0f;
// A constant white read with stride 0: the batch has no vertex colours.
constexpr ColorRGBA32 kWhite = ColorRGBA32::white;

// The offset is computed in size_t because a vertex index times a stride can pass 32 bits on a
// large mesh. memcpy reads the floats without assuming that the byte pointer is aligned for them.
// Nothing is bounds-checked here: EmitFromMesh compares the vertex count with the table's
// verticesNeeded before any sampling starts.
Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    float f[3];
    std::memcpy(f, base + size_t(vertex) * stride, sizeof(f));
    return Vector3f(f[0], f[1], f[2]);
}

// Call only when the batch has vertex colours, since the colour pointer is null otherwise. Float
// colours are converted to bytes here, so the blending and tinting that follow work on one format.
ColorRGBA32 ReadColor(const MeshSampleChannels& channels, uint32_t vertex)
{
    const uint8_t* at = channels.colors + size_t(vertex) * channels.colorStride;
    if (!channels.floatColors)
        return ColorRGBA32(at[0], at[1], at[2], at[3]);
    float f[4];
    std::memcpy(f, at, sizeof(f));
    return ColorRGBA32::FromFloatColor(ColorRGBAf(f[0], f[1], f[2], f[3]));
}

// Any corner number above 1 gives the third corner, so callers keep it in 0..2 with a loop bound
// or a modulo.
uint32_t Corner(const MeshTriangleRecord& record, uint32_t corner)
{
    return corner == 0 ? record.first : (corner == 1 ? record.second : record.third);
}

// Sum over the influences of weight times bone matrix. Indices outside the bones count for nothing.
template <int Influences>
void BlendBoneMatrix(const SkinMeshInfo& pose, const float* weights, const int32_t* bones, Matrix4x4f& out)
{
    float* m = out.GetPtr();
    // The loop below only adds, so the matrix must start at zero. When every influence is skipped
    // it stays zero; no identity is substituted.
    std::fill(m, m + 16, 0.0f);
    for (int k = 0; k < Influences; ++k)
    {
        const int32_t bone = bones[k];
        if (bone < 0 || bone >= pose.boneCount)
            continue;
        const float* b = pose.matrices[bone].GetPtr();
        // Null weights mean a single influence at full strength, the layout that stores bone
        // indices alone.
        const float w = weights != nullptr ? weights[k] : 1.0f;
        for (int e = 0; e < 16; ++e)
            m[e] += w * b[e];
    }
}

// The influence count also decides how the untyped boneWeights array is read: structs of weights
// and indices for 4 and 2, a bare int32 index per vertex for 1. The count and the array must
// therefore change together. Any other count leaves position and normal as they came in.
void SkinByBones(const SkinMeshInfo& pose, uint32_t vertex, Vector3f& position, Vector3f& normal)
{
    Matrix4x4f m;
    switch (pose.influences)
    {
    case 4:
    {
        const BoneWeights4& w = static_cast<const BoneWeights4*>(pose.boneWeights)[vertex];
        BlendBoneMatrix<4>(pose, w.weight, w.boneIndex, m);
        break;
    }
    case 2:
    {
        const BoneWeights2& w = static_cast<const BoneWeights2*>(pose.boneWeights)[vertex];
        BlendBoneMatrix<2>(pose, w.weight, w.boneIndex, m);
        break;
    }
    case 1:
        BlendBoneMatrix<1>(pose, nullptr, static_cast<const int32_t*>(pose.boneWeights) + vertex, m);
        break;
    default:
        return;
    }
    position = m.MultiplyPoint3(position);
    // The vector transform leaves out the translation, which must not shift a direction. The
    // result is not renormalised, so bone scale and blended matrices can change its length.
    normal = m.MultiplyVector3(normal);
}

// Turns the four vectors into one array per axis, the layout the mesh's blend shape routine takes,
// and back again afterwards. The arrays are filled first because the routine is handed the current
// values to change in place. Both the snapshot's pose and its shapeSource must be non-null.
void ApplyBlendShapes(const SkinningSnapshot& skinning, const uint32_t vertices[4], Vector3f positions[4], Vector3f normals[4])
{
    float p[3][4], n[3][4];
    for (int lane = 0; lane < 4; ++lane)
        for (int axis = 0; axis < 3; ++axis)
        {
            p[axis][lane] = positions[lane][axis];
            n[axis][lane] = normals[lane][axis];
        }
    skinning.shapeSource->ApplyBlendShapesToVertices(skinning.pose->blendWeights, skinning.pose->activeBlendShapes, vertices, p, n);
    for (int lane = 0; lane < 4; ++lane)
    {
        positions[lane] = Vector3f(p[0][lane], p[1][lane], p[2][lane]);
        normals[lane] = Vector3f(n[0][lane], n[1][lane], n[2][lane]);
    }
}

// The corners c0, c1, c2 of each lane's triangle.
void FetchCorners(const MeshTriangleTable& table, const MeshSampleChannels& channels, const int triangles[4], Vector3f p[3][4], Vector3f n[3][4],
                  ColorRGBA32 c[3][4])
{
    // Goes corner by corner rather than triangle by triangle because FetchMeshVertices takes one
    // vertex per lane. Three calls thus cover the four triangles, and results are indexed
    // [corner][lane].
    for (uint32_t corner = 0; corner < kCornerCount; ++corner)
    {
        uint32_t vertices[4];
        for (int lane = 0; lane < 4; ++lane)
            vertices[lane] = Corner(table.records[size_t(triangles[lane])], corner);
        FetchMeshVertices(channels, vertices, p[corner], n[corner], c[corner]);
    }
}

uint8_t WeightByte(float w)
{
    // Rounding down keeps the bytes of weights that add up to 1 from exceeding 255 together: 0.5,
    // 0.25 and 0.25 become 127, 63 and 63. The clamp catches a weight that rounding left slightly
    // below 0, which would not convert to a byte properly.
    return uint8_t(std::clamp(std::floor(w * kByteScale), 0.0f, kByteScale));
}

// The corners' colours weighted by byte weights, each channel summed with saturation.
ColorRGBA32 BlendCornerColors(const ColorRGBA32 colors[3], const float weights[3])
{
    int sum[4] = {};
    for (int k = 0; k < kCornerCount; ++k)
    {
        const uint8_t b = WeightByte(weights[k]);
        sum[0] += MultiplyColorByte(colors[k].r, b);
        sum[1] += MultiplyColorByte(colors[k].g, b);
        sum[2] += MultiplyColorByte(colors[k].b, b);
        sum[3] += MultiplyColorByte(colors[k].a, b);
    }
    // The sums are kept as int and capped before narrowing, so a total above 255 becomes 255
    // instead of wrapping round to a dark value.
    auto saturate = [](int v) { return uint8_t(std::min(v, 255)); };
    return ColorRGBA32(saturate(sum[0]), saturate(sum[1]), saturate(sum[2]), saturate(sum[3]));
}

// Point, normal and colour of each lane from its triangle's corners and their weights.
void BlendCorners(const MeshTriangleTable& table, const MeshSampleChannels& channels, const int triangles[4], const float weights[3][4],
                  MeshSampleGroup& out)
{
    Vector3f p[3][4], n[3][4];
    ColorRGBA32 c[3][4];
    FetchCorners(table, channels, triangles, p, n, c);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float w[3] = {weights[0][lane], weights[1][lane], weights[2][lane]};
        out.point[lane] = p[0][lane] * w[0] + p[1][lane] * w[1] + p[2][lane] * w[2];
        out.normal[lane] = n[0][lane] * w[0] + n[1][lane] * w[1] + n[2][lane] * w[2];
        // Without vertex colours the fetched corners are only placeholder white, so the lane takes
        // the colour stored with its triangle.
        if (channels.HasVertexColors())
        {
            const ColorRGBA32 corners[3] = {c[0][lane], c[1][lane], c[2][lane]};
            out.color[lane] = BlendCornerColors(corners, w);
        }
        else
            out.color[lane] = table.records[size_t(triangles[lane])].color;
    }
}

// Each lane's triangle by area: the first whose running sum reaches total·(1 − r).
void PickTrianglesByArea(const MeshTriangleTable& table, RandomState4& random, int triangles[4])
{
    float r[4];
    random.GetFloat(r);
    // Larger triangles cover more of the running sum and are hit more often. With areas 3 and 1
    // the sums are 3 and 4: a draw of 0.5 gives target 2 and the first triangle, a draw of 0.2
    // gives 3.2 and the second.
    for (int lane = 0; lane < 4; ++lane)
        triangles[lane] = table.Find(table.totalArea * (1.0f - r[lane]));
}

float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

uint8_t MultiplyColorByte(uint8_t a, uint8_t b)
{
    // Division by 255 done with shifts. For 200 and 100, t is 20128, adding t >> 8 (78) gives
    // 20206, and the last shift gives 78, where 20000 / 255 is 78.4. A factor of 255 returns the
    // other operand unchanged, so white tints nothing.
    const uint32_t t = uint32_t(a) * b + 128u;
    return uint8_t((t + (t >> 8)) >> 8);
}

// Only channels that are found get written, so `out` must arrive in its default state: a stride
// left at 0 is how the samplers recognise missing normals or colours.
bool GetMeshSampleChannels(const SharedMeshData& data, bool useColors, MeshSampleChannels& out)
{
    const VertexData& vertices = data.m_VertexData;
    const VertexChannelIterator positions = vertices.GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    if (positions.pointer == nullptr)
        return false;
    out.positions = positions.pointer;
    out.positionStride = uint32_t(positions.stride);
    const VertexChannelIterator normals = vertices.GetChannelIteratorIfFormat(VertexChannel::Normal, VertexChannelFormat::Float32, 3);
    if (normals.pointer != nullptr)
    {
        out.normals = normals.pointer;
        out.normalStride = uint32_t(normals.stride);
    }
    if (!useColors)
        return true;
    VertexChannelIterator colors = vertices.GetChannelIteratorIfFormat(VertexChannel::Color, VertexChannelFormat::UNorm8, 4);
    // Byte colours are tried first and floats only if those are missing. The flag is set back to
    // false when neither format exists.
    out.floatColors = colors.pointer == nullptr;
    if (out.floatColors)
        colors = vertices.GetChannelIteratorIfFormat(VertexChannel::Color, VertexChannelFormat::Float32, 4);
    if (colors.pointer != nullptr)
    {
        out.colors = colors.pointer;
        out.colorStride = uint32_t(colors.stride);
    }
    else
        out.floatColors = false;
    return true;
}

void FetchMeshVertices(const MeshSampleChannels& channels, const uint32_t vertices[4], Vector3f positions[4], Vector3f normals[4],
                       ColorRGBA32 colors[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint32_t v = vertices[lane];
        positions[lane] = ReadVector(channels.positions, channels.positionStride, v);
        normals[lane] = channels.normalStride != 0 ? ReadVector(channels.normals, channels.normalStride, v) : Vector3f(0.0f, 0.0f, 0.0f);
        colors[lane] = channels.HasVertexColors() ? ReadColor(channels, v) : kWhite;
    }
    const SkinningSnapshot* skinning = channels.skinning;
    if (skinning == nullptr)
        return;
    // Blend shapes come first because they alter the vertex before the bones carry it into the
    // emitter's space. The two tests are separate, so a pose may use either one alone.
    if (skinning->HasBlendShapes())
        ApplyBlendShapes(*skinning, vertices, positions, normals);
    if (skinning->HasBones())
        for (int lane = 0; lane < 4; ++lane)
            SkinByBones(*skinning->pose, vertices[lane], positions[lane], normals[lane]);
}

// Triangles are drawn evenly here, not by area, so small ones count as much as large ones and a
// vertex shared by several triangles comes up more often.
void SampleMeshVertex(const MeshTriangleTable& table, const MeshSampleChannels& channels, RandomState4& random, MeshSampleGroup& out)
{
    uint32_t triangleDraw[4], cornerDraw[4];
    random.Get(triangleDraw);
    random.Get(cornerDraw);
    uint32_t vertices[4];
    const MeshTriangleRecord* records[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        records[lane] = &table.records[triangleDraw[lane] % uint32_t(table.count)];
        vertices[lane] = Corner(*records[lane], cornerDraw[lane] % kCornerCount);
    }
    FetchMeshVertices(channels, vertices, out.point, out.normal, out.color);
    // Replaces the white that FetchMeshVertices wrote with each triangle's own colour.
    if (!channels.HasVertexColors())
        for (int lane = 0; lane < 4; ++lane)
            out.color[lane] = records[lane]->color;
}

void SampleMeshEdge(const MeshTriangleTable& table, const MeshSampleChannels& channels, RandomState4& random, MeshSampleGroup& out)
{
    int triangles[4];
    PickTrianglesByArea(table, random, triangles);
    float r2[4];
    random.GetFloat(r2);
    // e runs 0..3 along c0→c1→c2→c0, one unit per edge whatever its length.
    float weights[3][4];
    for (int lane = 0; lane < 4; ++lane)
    {
        const float e = 3.0f * (1.0f - r2[lane]);
        // At most two weights are non-zero and they sum to 1. For e = 0.25 they are 0.75, 0.25, 0;
        // for e = 1.5 they are 0, 0.5, 0.5; for e = 2.25 they are 0.25, 0, 0.75, on the way back
        // to the first corner.
        weights[0][lane] = Clamp01(1.0f - e) + Clamp01(e - 2.0f);
        weights[1][lane] = Clamp01(e) - Clamp01(e - 1.0f);
        weights[2][lane] = Clamp01(e - 1.0f) - Clamp01(e - 2.0f);
    }
    BlendCorners(table, channels, triangles, weights, out);
}

void SampleMeshTriangle(const MeshTriangleTable& table, const MeshSampleChannels& channels, RandomState4& random, MeshSampleGroup& out)
{
    int triangles[4];
    PickTrianglesByArea(table, random, triangles);
    float r2[4], r3[4];
    random.GetFloat(r2);
    random.GetFloat(r3);
    float weights[3][4];
    for (int lane = 0; lane < 4; ++lane)
    {
        float a = r2[lane], b = r3[lane];
        // Folded back into the triangle: uniform over its area.
        if (a + b > 1.0f)
        {
            // Draws of 0.8 and 0.5 become 0.2 and 0.5, which leaves 0.3 for the third corner;
            // unfolded, that weight would be -0.3 and the point would lie outside the triangle.
            a = 1.0f - a;
            b = 1.0f - b;
        }
        weights[0][lane] = a;
        weights[1][lane] = b;
        weights[2][lane] = 1.0f - a - b;
    }
    BlendCorners(table, channels, triangles, weights, out);
}

void ShapeModule::EmitFromMesh(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const Matrix4x4f& emissionBasis, int first,
                               bool fillAxis, float randomAmount, float sphericalAmount)
{
    // A source that is gone, a mesh without triangles, or held data that no longer covers the
    // table's corners (the mesh changed after it was taken) leaves the particles at the emitter.
    if (resolvedMesh == nullptr || meshData == nullptr || triangleTable.count <= 0 || meshData->GetVertexCount() < triangleTable.verticesNeeded)
        return;
    MeshSampleChannels channels;
    if (!GetMeshSampleChannels(*meshData, useMeshColors, channels))
        return;
    // Points at the module's own snapshot, which must stay held until the loop ends. Null makes
    // the samplers use the mesh's vertices as stored.
    channels.skinning = skinning.IsHeld() ? &skinning : nullptr;
    void (*sample)(const MeshTriangleTable&, const MeshSampleChannels&, RandomState4&, MeshSampleGroup&) = nullptr;
    switch (placementMode)
    {
    case VertexPlacement:
        sample = &SampleMeshVertex;
        break;
    case EdgePlacement:
        sample = &SampleMeshEdge;
        break;
    case TrianglePlacement:
        sample = &SampleMeshTriangle;
        break;
    default:
        // An unknown mode leaves before any random number is drawn or any particle is touched.
        return;
    }
    // A NaN or infinite setting would spread to every emitted position, so it is replaced by the
    // neutral value: scale 1, offset 0.
    const float scale = FiniteOr(meshScale, 1.0f);
    const float normalOffset = FiniteOr(meshNormalOffset, 0.0f);
    const int count = particles.Count();
    for (int group = first; group < count; group += kParticleGroupSize)
    {
        // Groups start at `first`, which need not be a multiple of four. With first 10 and count
        // 16 they start at 10 with four lanes and at 14 with two. The sampler still draws four
        // particles for the short group, so the generator advances by whole groups, but only the
        // live lanes are tinted.
        const int lanes = std::min(kParticleGroupSize, count - group);
        MeshSampleGroup s;
        sample(triangleTable, channels, random, s);
        Vector3f p[kParticleGroupSize];
        for (int i = 0; i < kParticleGroupSize; ++i)
            p[i] = s.point[i] * scale + s.normal[i] * normalOffset;
        ApplyToParticles(state, particles, emissionBasis, group, lanes, p, s.normal, randomAmount, sphericalAmount, fillAxis);
        for (int lane = 0; lane < lanes; ++lane)
        {
            ColorRGBA32& c = particles.color[size_t(group + lane)];
            const ColorRGBA32 t = s.color[lane];
            // Multiplies into the colour the particle already has, so that colour must be set
            // beforehand and each particle tinted only once.
            c = ColorRGBA32(MultiplyColorByte(c.r, t.r), MultiplyColorByte(c.g, t.g), MultiplyColorByte(c.b, t.b), MultiplyColorByte(c.a, t.a));
        }
    }
}
