// The canvas's geometry job body: each valid entry's vertices transformed into root space with the
// entry's colour applied, and its indices rebased onto its sub-batch, into the mapped shared buffers.
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/UI/CanvasBatchBuilding.h"

namespace UI
{
namespace
{
// Reads n components of a channel as floats (formats float, half, unorm8, snorm8).
void ReadComponents(const uint8_t* p, const ChannelInfo& channel, int n, float* out)
{
    // Clamps to what the channel stores. Components past that keep whatever the caller put in out,
    // so callers preset defaults: a three-component colour read with n = 4 leaves alpha at the
    // caller's 1.
    const int available = std::min<int>(channel.dimension, n);
    // One format decision per read, not per component: every vertex of a canvas comes through here.
    switch (VertexChannelFormat(channel.format))
    {
    case VertexChannelFormat::Float32:
        if (available > 0)
            std::memcpy(out, p, 4 * size_t(available));
        break;
    case VertexChannelFormat::Float16:
        for (int i = 0; i < available; ++i)
        {
            // Copied through a local because the vertex stream gives no guarantee that p is
            // aligned for a 16-bit load.
            uint16_t h;
            std::memcpy(&h, p + 2 * i, 2);
            out[i] = HalfToFloat(h);
        }
        break;
    case VertexChannelFormat::UNorm8:
        for (int i = 0; i < available; ++i)
            out[i] = p[i] / 255.0f;
        break;
    case VertexChannelFormat::SNorm8:
        // The byte -128 would give about -1.008, so the result is held at -1; -127 and -128 both
        // read as -1.
        for (int i = 0; i < available; ++i)
            out[i] = std::max(-1.0f, int8_t(p[i]) / 127.0f);
        break;
    // A format not handled above reads as zeros, not as the caller's defaults, and
    // ChannelCursor::Read still reports success for it.
    default:
        for (int i = 0; i < available; ++i)
            out[i] = 0.0f;
        break;
    }
}

// A read position in one vertex channel, already advanced to the entry's first vertex, so reads
// take indices relative to the entry. A null pointer is the mark of an absent channel. It borrows
// the vertex data and must not outlive it.
struct ChannelCursor
{
    const uint8_t* pointer = nullptr;
    int stride = 0;
    ChannelInfo info{};

    ChannelCursor(const VertexData& vertices, VertexChannel channel, uint32_t firstVertex)
    {
        if (!vertices.HasChannel(int(channel)))
            return;
        const VertexChannelIterator it = vertices.GetChannelIterator(int(channel), int(firstVertex));
        pointer = it.pointer;
        stride = it.stride;
        info = vertices.GetChannel(int(channel));
    }
    // Returns false and leaves out untouched when the channel is absent, which lets the caller's
    // preset values stand as defaults. There is no range check on vertex.
    bool Read(uint32_t vertex, int n, float* out) const
    {
        if (pointer == nullptr)
            return false;
        ReadComponents(pointer + size_t(vertex) * size_t(stride), info, n, out);
        return true;
    }
};

// Float positions, byte colours and float uv0 with no normals, uv1 or tangents: what canvas
// graphics are made of.
bool IsPlainCanvasLayout(const ChannelCursor& position, const ChannelCursor& normal, const ChannelCursor& color,
                         const ChannelCursor& uv0, const ChannelCursor& uv1, const ChannelCursor& tangent)
{
    // The dimension tests guard the fixed-size copies in WritePlainVertices: three floats, four
    // bytes and two floats per vertex. Wider channels also pass, since the loop steps by stride
    // and ignores the extra components. Loosening a condition here needs a matching change there.
    return position.pointer != nullptr && VertexChannelFormat(position.info.format) == VertexChannelFormat::Float32 &&
           position.info.dimension >= 3 && normal.pointer == nullptr && color.pointer != nullptr &&
           VertexChannelFormat(color.info.format) == VertexChannelFormat::UNorm8 && color.info.dimension >= 4 &&
           uv0.pointer != nullptr && VertexChannelFormat(uv0.info.format) == VertexChannelFormat::Float32 &&
           uv0.info.dimension >= 2 && uv1.pointer == nullptr && tangent.pointer == nullptr;
}

// The general loop's arithmetic for that layout, without a format decision per channel and vertex.
void WritePlainVertices(const CanvasGeometryEntry& entry, const ChannelCursor& position, const ChannelCursor& color,
                        const ChannelCursor& uv0, bool linear, CanvasVertex* out)
{
    const Matrix4x4f& m = entry.matrix;
    for (uint32_t i = 0; i < entry.vertexCount; ++i, ++out)
    {
        float p[3];
        std::memcpy(p, position.pointer + size_t(i) * size_t(position.stride), sizeof(p));
        const Vector3f world = m.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
        out->position[0] = world.x;
        out->position[1] = world.y;
        out->position[2] = world.z;
        // The normal, uv1 and tangent constants equal what the general loop yields when those
        // channels are absent. The two must change together, or a mesh would look different
        // depending on the path it takes.
        out->normal[0] = 0.0f;
        out->normal[1] = 0.0f;
        out->normal[2] = -1.0f;
        const uint8_t* bytes = color.pointer + size_t(i) * size_t(color.stride);
        float c[4] = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
        // Only the vertex colour's red, green and blue are converted; alpha stays as stored, and
        // the entry's colour is multiplied in afterwards as given.
        if (linear)
            for (int k = 0; k < 3; ++k)
                c[k] = GammaToLinearSpace(c[k]);
        // The product is formed in floats and packed once at the end, so the vertex colour is not
        // rounded to bytes before the entry's colour is applied.
        const ColorRGBA32 packed = ColorRGBA32::FromFloatColor(
            ColorRGBAf(c[0] * entry.color[0], c[1] * entry.color[1], c[2] * entry.color[2], c[3] * entry.color[3]));
        out->color[0] = packed.r;
        out->color[1] = packed.g;
        out->color[2] = packed.b;
        out->color[3] = packed.a;
        std::memcpy(out->uv0, uv0.pointer + size_t(i) * size_t(uv0.stride), sizeof(out->uv0));
        out->uv1[0] = out->uv1[1] = 0.0f;
        out->tangent[0] = 1.0f;
        out->tangent[1] = 0.0f;
        out->tangent[2] = 0.0f;
        out->tangent[3] = -1.0f;
    }
}
} // namespace

// Packs the entries back to back and returns the number of vertices written; the index total is
// not reported. Each entry picks the plain or the general vertex path, and both share the index
// step. The caller owns the buffers, and source indices are read as 16-bit.
uint32_t WriteCanvasGeometry(const CanvasGeometryEntry* entries, int count, bool linear, CanvasVertex* vertices,
                             uint32_t vertexCapacity, uint16_t* indices, uint32_t indexCapacity)
{
    // Running write positions for vertices and indices; they advance only once an entry has been
    // written in full.
    uint32_t v = 0;
    uint32_t n = 0;
    for (int e = 0; e < count; ++e)
    {
        const CanvasGeometryEntry& entry = entries[e];
        // A skipped entry takes no room in either buffer, so the next one starts where the last
        // written one ended.
        if (!entry.valid || entry.meshData == nullptr)
            continue;
        // The sums are made in 64 bits so that large counts can't wrap and appear to fit. The
        // first entry that doesn't fit ends the whole job: later ones are not tried, even if
        // smaller, and no entry is written in part.
        if (uint64_t(v) + entry.vertexCount > vertexCapacity || uint64_t(n) + entry.indexCount > indexCapacity)
            break;
        const VertexData& source = entry.meshData->m_VertexData;
        const ChannelCursor position(source, VertexChannel::Position, entry.firstVertex);
        const ChannelCursor normal(source, VertexChannel::Normal, entry.firstVertex);
        const ChannelCursor color(source, VertexChannel::Color, entry.firstVertex);
        const ChannelCursor uv0(source, VertexChannel::TexCoord0, entry.firstVertex);
        const ChannelCursor uv1(source, VertexChannel::TexCoord1, entry.firstVertex);
        const ChannelCursor tangent(source, VertexChannel::Tangent, entry.firstVertex);

        // N: the upper 3x3 of M scaled by 1 / |first column|.
        const Matrix4x4f& m = entry.matrix;
        Matrix4x4f normalMatrix = m;
        // Dividing by one column's length removes a uniform scale: with scale 2 the first column
        // has length 2 and every element is halved, leaving pure rotation. Under non-uniform scale
        // the results are not unit length. A first column near zero skips the division, and the
        // matrix is used as it stands.
        const float length = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
        if (length > 1e-6f)
        {
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    normalMatrix.Get(row, col) *= 1.0f / length;
        }

        const uint32_t entryStart = v;
        const bool plain = IsPlainCanvasLayout(position, normal, color, uv0, uv1, tangent);
        if (plain)
            WritePlainVertices(entry, position, color, uv0, linear, vertices + v);
        for (uint32_t i = 0; !plain && i < entry.vertexCount; ++i)
        {
            CanvasVertex& out = vertices[v + i];
            float p[3] = {0, 0, 0};
            position.Read(i, 3, p);
            const Vector3f world = m.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
            out.position[0] = world.x;
            out.position[1] = world.y;
            out.position[2] = world.z;

            float nrm[3] = {0, 0, -1};
            Vector3f outNormal(0, 0, -1);
            // The default normal is written untransformed; only a normal read from the mesh goes
            // through the matrix.
            if (normal.Read(i, 3, nrm))
                outNormal = normalMatrix.MultiplyVector3(Vector3f(nrm[0], nrm[1], nrm[2]));
            out.normal[0] = outNormal.x;
            out.normal[1] = outNormal.y;
            out.normal[2] = outNormal.z;

            // White, so that a mesh without colours shows the entry's colour alone.
            float c[4] = {1, 1, 1, 1};
            color.Read(i, 4, c);
            if (linear)
                for (int k = 0; k < 3; ++k)
                    c[k] = GammaToLinearSpace(c[k]);
            const ColorRGBA32 packed = ColorRGBA32::FromFloatColor(
                ColorRGBAf(c[0] * entry.color[0], c[1] * entry.color[1], c[2] * entry.color[2], c[3] * entry.color[3]));
            out.color[0] = packed.r;
            out.color[1] = packed.g;
            out.color[2] = packed.b;
            out.color[3] = packed.a;

            out.uv0[0] = out.uv0[1] = 0.0f;
            uv0.Read(i, 2, out.uv0);
            out.uv1[0] = out.uv1[1] = 0.0f;
            uv1.Read(i, 2, out.uv1);

            float t[4] = {1, 0, 0, -1};
            // The fourth component is carried over unchanged, because the matrix applies to the
            // direction alone.
            if (tangent.Read(i, 4, t))
            {
                const Vector3f tv = normalMatrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                t[0] = tv.x;
                t[1] = tv.y;
                t[2] = tv.z;
            }
            std::memcpy(out.tangent, t, sizeof(t));
        }

        // Indices relative to the sub-batch's base vertex. An index outside the submesh's vertex
        // range would point at another element's vertices: it collapses onto the entry's first vertex.
        const uint16_t* source16 = entry.meshData->GetIndices() + entry.firstIndexByte / 2;
        // Rebases onto the vertex the draw adds back. With entryStart 100, drawBaseVertex 60 and
        // firstVertex 10, source index 12 gives local 2 and offset 40, so 42 is stored; adding 60
        // gives 102, the entry's third vertex. The sum must stay below 65536, as the cast keeps
        // the low 16 bits.
        const uint32_t offset = entryStart - uint32_t(entry.drawBaseVertex);
        for (uint32_t i = 0; i < entry.indexCount; ++i)
        {
            const uint32_t index = source16[i];
            // With firstVertex 10 and vertexCount 4, index 13 maps to 3, while 9 and 14 both map
            // to 0.
            const uint32_t local = index >= entry.firstVertex && index - entry.firstVertex < entry.vertexCount ? index - entry.firstVertex : 0;
            indices[n + i] = uint16_t(offset + local);
        }
        v += entry.vertexCount;
        n += entry.indexCount;
    }
    return v;
}
} // namespace UI
