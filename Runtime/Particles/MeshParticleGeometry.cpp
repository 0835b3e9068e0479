/*
 * Writes the vertices of a mesh once for one particle, transformed, tinted and interleaved in the
 * layout the stream flags ask for. The public writers choose a template instance by the normal,
 * colour and tangent flags and by whether a texture sheet is used, so these are not tested per
 * vertex. The instance gathers the particle's constant values first, then walks the mesh and
 * appends each vertex to the output. The returned pointer is just past the last byte, where
 * another particle can continue; the caller must provide enough room.
 */
#include "Runtime/Particles/MeshParticleGeometry.h"

#include <cstring>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Turns an age in percent into a fraction: 50 becomes 0.5.
constexpr float kAgeFractionScale = 0.01f;
constexpr float kAgeRandomSteps = 100000.0f;
// The second texture-coordinate stream is four floats wide.
constexpr int kWideUVStream = 1;
constexpr int kMaxMeshUVStreams = 4;
// The extra streams are skipped together when the flags are below this one, so no extra stream's
// flag may have a smaller value.
constexpr int kFirstExtraStream = kParticleStreamCenterAndVertexID;

struct Vec2
{
    float u, v;
};

// Stride-0 readers of the channels a mesh lacks.
const Vector3f kNoVector(0.0f, 0.0f, 0.0f);
const Vector4f kNoTangent(0.0f, 0.0f, 0.0f, 0.0f);
const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);
const Vec2 kNoUV{0.0f, 0.0f};

// A channel as base address and stride. With stride 0 each vertex reads the same value, so the
// vertex loop needs no test for channels the mesh lacks.
struct ChannelReader
{
    const uint8_t* pointer;
    int stride;

    template <typename T>
    T At(uint32_t vertex) const
    {
        T value;
        // Copying bytes puts no alignment demand on the vertex data. The offset is computed in
        // size_t so that large meshes do not overflow 32 bits.
        std::memcpy(&value, pointer + static_cast<size_t>(vertex) * static_cast<size_t>(stride), sizeof(T));
        return value;
    }
};

// A channel counts as present only if the lookup for this format and dimension yields a pointer.
// `fallback` must outlive the reader, which keeps its address, and hold a full value of the type
// later read.
ChannelReader ReadChannel(const SharedMeshData& mesh, VertexChannel channel, VertexChannelFormat format, int dimension, const void* fallback)
{
    const VertexChannelIterator it = mesh.m_VertexData.GetChannelIteratorIfFormat(channel, format, dimension);
    if (it.pointer == nullptr)
        return ChannelReader{static_cast<const uint8_t*>(fallback), 0};
    return ChannelReader{it.pointer, it.stride};
}

// Appends the raw bytes and returns the next position. Output order is therefore simply call
// order, and nothing is padded between values.
template <typename T>
uint8_t* Put(uint8_t* out, const T& value)
{
    std::memcpy(out, &value, sizeof(T));
    return out + sizeof(T);
}

uint8_t* PutFloats(uint8_t* out, std::initializer_list<float> values)
{
    for (float f : values)
        out = Put(out, f);
    return out;
}

// Adding 1 lets a shift replace the division by 255 while white stays neutral: 255 with 200 gives
// 256 · 200 >> 8 = 200, and 100 with 255 gives 101 · 255 >> 8 = 100. A zero on either side gives
// 0.
uint8_t ModulateByte(uint8_t mesh, uint8_t particle)
{
    return static_cast<uint8_t>(((static_cast<uint32_t>(mesh) + 1u) * particle) >> 8);
}

// Everything of one particle that does not change from vertex to vertex.
struct ParticleConstants
{
    Vector3f velocity, size, rotation;
    float age, inverseLifetime;
    Vector4f custom1, custom2;
    float random[4];
};

// Velocity and random values are computed only when their stream is asked for and otherwise stay
// zero.
ParticleConstants GatherConstants(const ParticleStorage& storage, const MeshParticleInstance& instance, int streams)
{
    const int i = instance.particleIndex;
    ParticleConstants c{};
    // The particle's own and its module velocity are summed, then turned by the same matrix as the
    // normals.
    if (streams & kParticleStreamVelocity)
        c.velocity = instance.normalMatrix.MultiplyVector3(Vector3f(storage.velocityX[i] + storage.moduleVelocityX[i],
                                                                    storage.velocityY[i] + storage.moduleVelocityY[i],
                                                                    storage.velocityZ[i] + storage.moduleVelocityZ[i]));
    const float sx = storage.sizeX[i];
    // Without separate axes the x size stands for all three, and below the z rotation does; the
    // other arrays are not read then.
    c.size = storage.size3D ? Vector3f(sx, storage.sizeY[i], storage.sizeZ[i]) : Vector3f(sx, sx, sx);
    const float rz = storage.rotationZ[i];
    c.rotation = storage.rotation3D ? Vector3f(storage.rotationX[i], storage.rotationY[i], rz) : Vector3f(rz, rz, rz);
    c.age = storage.agePercent[i] * kAgeFractionScale;
    c.inverseLifetime = storage.inverseLifetime[i];
    // The custom arrays are indexed only when present; otherwise the stream carries zeros.
    c.custom1 = storage.HasCustomData(0) ? storage.customData1[i] : kNoTangent;
    c.custom2 = storage.HasCustomData(1) ? storage.customData2[i] : kNoTangent;
    if (streams & kParticleStreamRandom)
        MeshParticleRandomValues(storage.randomSeed[i], storage.agePercent[i], c.random);
    return c;
}

// The sheet cell a frame value falls in, and the blend towards the next one.
struct SheetCell
{
    float column, row, blend, frame;
};

// With frameCount 16, frame 0.35 and four tiles across, f is 5.6: cell 5, so column 1, row 1, and
// a blend of 0.6.
SheetCell CellOf(const MeshParticleSheet& sheet)
{
    const float f = sheet.frameCount * sheet.frame;
    // Converting a negative or NaN float to unsigned is undefined, so both give cell 0.
    const uint32_t n = f > 0.0f ? static_cast<uint32_t>(f) : 0u;
    // Avoids dividing by zero when the sheet has no columns set.
    const uint32_t tilesX = sheet.tilesX == 0 ? 1u : sheet.tilesX;
    return SheetCell{static_cast<float>(n % tilesX), static_cast<float>(n / tilesX), f - static_cast<float>(n), f};
}

// The order of the writes in the loop is the vertex layout: position, normal, colour, texture
// coordinates, extra streams, tangent. Moving one changes the offsets of everything after it.
template <bool kNormal, bool kColor, bool kTangent, bool kSheet>
uint8_t* WriteVertices(uint8_t* out, const SharedMeshData& mesh, const ParticleStorage& storage, const MeshParticleInstance& instance,
                       const MeshParticleStreams& layout, const MeshParticleSheet* sheet)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    const ChannelReader positions = ReadChannel(mesh, VertexChannel::Position, VertexChannelFormat::Float32, 3, &kNoVector);
    if (vertexCount == 0)
        return out;
    const ChannelReader normals = ReadChannel(mesh, VertexChannel::Normal, VertexChannelFormat::Float32, 3, &kNoVector);
    const ChannelReader colors = ReadChannel(mesh, VertexChannel::Color, VertexChannelFormat::UNorm8, 4, &kOpaqueWhite);
    const ChannelReader tangents = ReadChannel(mesh, VertexChannel::Tangent, VertexChannelFormat::Float32, 4, &kNoTangent);
    // Streams beyond four are not written, so the caller's vertex size must not count them.
    const int uvStreams = layout.uvStreamCount < kMaxMeshUVStreams ? layout.uvStreamCount : kMaxMeshUVStreams;
    ChannelReader uvs[kMaxMeshUVStreams];
    for (int k = 0; k < uvStreams; ++k)
        uvs[k] = ReadChannel(mesh, static_cast<VertexChannel>(static_cast<int>(VertexChannel::TexCoord0) + k), VertexChannelFormat::Float32, 2, &kNoUV);

    const int streams = layout.streams;
    const ParticleConstants c = GatherConstants(storage, instance, streams);
    SheetCell cell{0.0f, 0.0f, 0.0f, 0.0f};
    MeshParticleSheet cellSheet;
    if constexpr (kSheet)
    {
        // `sheet` is null in the instances without a sheet, so it may be dereferenced only inside
        // these compile-time branches.
        cell = CellOf(*sheet);
        cellSheet = *sheet;
    }
    // Locals, so that the byte stores below cannot be taken to change them.
    const ColorRGBA32 tint = instance.color;
    const Matrix3x3f n = instance.normalMatrix;
    const Vector3f ax = instance.axisX, ay = instance.axisY, az = instance.axisZ, center = instance.center;
    // The pivot offset is in mesh space and goes through the axes like a vertex. It is the same
    // for each vertex, so it is folded into the centre once.
    const Vector3f origin = ax * instance.pivotOffset.x + ay * instance.pivotOffset.y + az * instance.pivotOffset.z + instance.center;

    for (uint32_t j = 0; j < vertexCount; ++j)
    {
        const Vector3f p = positions.At<Vector3f>(j);
        out = Put(out, ax * p.x + ay * p.y + az * p.z + origin);
        if constexpr (kNormal)
            out = Put(out, n.MultiplyVector3(normals.At<Vector3f>(j)));
        if constexpr (kColor)
        {
            const ColorRGBA32 m = colors.At<ColorRGBA32>(j);
            out = Put(out, ColorRGBA32(ModulateByte(m.r, tint.r), ModulateByte(m.g, tint.g), ModulateByte(m.b, tint.b), ModulateByte(m.a, tint.a)));
        }
        for (int k = 0; k < uvStreams; ++k)
        {
            Vec2 uv = uvs[k].At<Vec2>(j);
            // Only streams whose bit is set in the mask are moved into the cell; the others keep
            // the mesh's coordinates.
            const bool remap = kSheet && (cellSheet.uvChannelMask >> k & 1u) != 0;
            if constexpr (kSheet)
            {
                // Rows count down from v = 1. In a 4 by 4 sheet, column 1 and row 1 map u to
                // 0.25-0.5 and v to 0.5-0.75.
                if (remap)
                    uv = Vec2{cellSheet.invTilesX * uv.u + cellSheet.invTilesX * cell.column,
                              (1.0f - cellSheet.invTilesY) - cell.row * cellSheet.invTilesY + uv.v * cellSheet.invTilesY};
            }
            out = Put(out, uv);
            // This stream always takes 16 bytes instead of 8. The extra pair is zero when the
            // stream is not remapped, so the layout does not depend on the sheet.
            if (k == kWideUVStream)
                out = remap ? PutFloats(out, {cell.blend, cell.frame}) : PutFloats(out, {0.0f, 0.0f});
        }
        if (streams >= kFirstExtraStream)
        {
            // The centre is written without the pivot offset, and the vertex number restarts at 0
            // for each particle.
            if (streams & kParticleStreamCenterAndVertexID)
                out = PutFloats(out, {center.x, center.y, center.z, static_cast<float>(j)});
            if (streams & kParticleStreamSize)
                out = Put(out, c.size);
            if (streams & kParticleStreamRotation)
                out = Put(out, c.rotation);
            if (streams & kParticleStreamVelocity)
                out = Put(out, c.velocity);
            if (streams & kParticleStreamLifetime)
                out = PutFloats(out, {c.age, c.inverseLifetime});
            if (streams & kParticleStreamCustom1)
                out = Put(out, c.custom1);
            if (streams & kParticleStreamCustom2)
                out = Put(out, c.custom2);
            if (streams & kParticleStreamRandom)
                out = PutFloats(out, {c.random[0], c.random[1], c.random[2], c.random[3]});
        }
        if constexpr (kTangent)
        {
            // Only the direction is turned; w passes through unchanged because it carries the
            // bitangent's sign.
            const Vector4f t = tangents.At<Vector4f>(j);
            const Vector3f r = n.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            out = PutFloats(out, {r.x, r.y, r.z, t.w});
        }
    }
    return out;
}

using VertexWriter = uint8_t* (*)(uint8_t*, const SharedMeshData&, const ParticleStorage&, const MeshParticleInstance&, const MeshParticleStreams&,
                                  const MeshParticleSheet*);

template <bool kSheet>
VertexWriter ChooseWriter(int streams)
{
    // Indexed by normal = 1, colour = 2, tangent = 4, so the order of the entries matters: normal
    // with tangent is entry 5.
    static constexpr VertexWriter kWriters[8] = {
        &WriteVertices<false, false, false, kSheet>, &WriteVertices<true, false, false, kSheet>, &WriteVertices<false, true, false, kSheet>,
        &WriteVertices<true, true, false, kSheet>,   &WriteVertices<false, false, true, kSheet>, &WriteVertices<true, false, true, kSheet>,
        &WriteVertices<false, true, true, kSheet>,   &WriteVertices<true, true, true, kSheet>,
    };
    const int normal = (streams & kParticleStreamNormal) ? 1 : 0;
    const int color = (streams & kParticleStreamColor) ? 2 : 0;
    const int tangent = (streams & kParticleStreamTangent) ? 4 : 0;
    return kWriters[normal | color | tangent];
}
} // namespace

// The first three values depend on the seed alone and hold for the particle's life. The fourth
// uses the age as its lane, so it changes as the particle ages: 12.5 percent gives lane 1,250,000.
void MeshParticleRandomValues(uint32_t seed, float agePercent, float out[4])
{
    for (uint32_t lane = 0; lane < 3; ++lane)
        out[lane] = ParticleRandomValue(seed, lane);
    out[3] = ParticleRandomValue(seed, static_cast<uint32_t>(static_cast<int32_t>(agePercent * kAgeRandomSteps)));
}

uint8_t* WriteMeshParticleVertices(uint8_t* out, const SharedMeshData& mesh, const ParticleStorage& storage, const MeshParticleInstance& instance,
                                   const MeshParticleStreams& streams)
{
    return ChooseWriter<false>(streams.streams)(out, mesh, storage, instance, streams, nullptr);
}

uint8_t* WriteMeshParticleVerticesSheet(uint8_t* out, const SharedMeshData& mesh, const ParticleStorage& storage,
                                        const MeshParticleInstance& instance, const MeshParticleStreams& streams, const MeshParticleSheet& sheet)
{
    return ChooseWriter<true>(streams.streams)(out, mesh, storage, instance, streams, &sheet);
}
