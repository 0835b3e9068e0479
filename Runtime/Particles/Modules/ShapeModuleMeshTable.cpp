// The Shape module's table of emitting triangles: built on the main thread when the mesh source is
// resolved or its mesh changes, read by the samplers in the update job.
//
// 1. the submeshes taking part, each with indices and a triangle or strip topology (else the mesh is
//    forgotten); 2. strips unrolled without degenerates; 3. every corner checked against the vertex
//    count (else the table stays empty, with a warning); 4. colour, area and corners per triangle;
//    5. largest first, then the running sums the search walks.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/VertexChannels.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace
{
struct SubMeshTriangles
{
    int submesh;
    const uint16_t* indices;
    uint32_t indexCount;
    bool strip;
    int triangleCount;
};

bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}

int CountStripTriangles(const uint16_t* indices, uint32_t indexCount)
{
    int count = 0;
    for (uint32_t i = 2; i < indexCount; ++i)
        count += IsDegenerate(indices[i - 2], indices[i - 1], indices[i]) ? 0 : 1;
    return count;
}

// Calls emit(i0, i1, i2) for each triangle of the submesh, strips in list order with the first two
// corners of every odd triangle swapped so all face one way.
template <class Emit>
void ForEachTriangle(const SubMeshTriangles& part, Emit&& emit)
{
    const uint16_t* ix = part.indices;
    if (!part.strip)
    {
        for (int t = 0; t < part.triangleCount; ++t)
            emit(ix[3 * t], ix[3 * t + 1], ix[3 * t + 2]);
        return;
    }
    for (uint32_t i = 2; i < part.indexCount; ++i)
    {
        const uint16_t a = ix[i - 2], b = ix[i - 1], c = ix[i];
        if (IsDegenerate(a, b, c))
            continue;
        if (((i - 2) & 1u) != 0)
            emit(b, a, c);
        else
            emit(a, b, c);
    }
}

Renderer* SourceRenderer(const ShapeModule& shape)
{
    if (shape.type == kParticleShapeMeshRenderer)
        return static_cast<MeshRenderer*>(shape.meshRenderer);
    if (shape.type == kParticleShapeSkinnedMeshRenderer)
        return static_cast<SkinnedMeshRenderer*>(shape.skinnedMeshRenderer);
    return nullptr;
}

// The tint of a renderer's material: "_Color", else "_TintColor", else white. A renderer that no
// longer resolves tints white too, as a missing material does.
ColorRGBA32 MaterialTint(Renderer* renderer, int submesh)
{
    static const FastPropertyName colorName = ShaderPropertyID("_Color");
    static const FastPropertyName tintName = ShaderPropertyID("_TintColor");
    if (renderer == nullptr || submesh >= renderer->GetMaterialCount())
        return ColorRGBA32::white;
    Material* material = renderer->GetMaterial(submesh);
    if (material == nullptr)
        return ColorRGBA32::white;
    if (material->HasProperty(colorName))
        return ColorRGBA32::FromFloatColor(material->GetColor(colorName));
    if (material->HasProperty(tintName))
        return ColorRGBA32::FromFloatColor(material->GetColor(tintName));
    return ColorRGBA32::white;
}

// Not finite counts as 0: the sort and the search need ordered areas.
float TriangleArea(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    const float area = 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
    return std::isfinite(area) ? area : 0.0f;
}

Vector3f ReadPosition(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    const float* f = reinterpret_cast<const float*>(base + size_t(vertex) * stride);
    return Vector3f(f[0], f[1], f[2]);
}
} // namespace

int MeshTriangleTable::Find(float target) const
{
    // Areas are never negative, so the running sums rise and the first sum >= target is the one the
    // walk from the largest triangle stops at.
    const float* sums = runningAreas.data();
    const float* found = std::lower_bound(sums, sums + count, target);
    return found == sums + count ? count - 1 : int(found - sums);
}

void ShapeModule::BuildTriangleTable()
{
    triangleTable.Clear();
    Mesh* source = resolvedMesh;
    if (source == nullptr)
        return;

    // 1. The submeshes taking part.
    dynamic_array<SubMeshTriangles> parts(MemoryLabel::TempAlloc);
    const uint32_t indexBufferCount = uint32_t(source->GetIndexBuffer().size() / sizeof(uint16_t));
    int total = 0;
    bool indicesOutsideBuffer = false;
    for (int s = 0; s < source->GetSubMeshCount(); ++s)
    {
        if (useMeshMaterialIndex && s != meshMaterialIndex)
            continue;
        const SubMesh& sub = source->GetSubMesh(s);
        const uint16_t* indices = source->GetSubMeshIndexPointer(s);
        const bool strip = sub.topology == kPrimitiveTriangleStrip;
        if (indices == nullptr || (sub.topology != kPrimitiveTriangles && !strip))
        {
            resolvedMesh = nullptr;
            return;
        }
        const uint32_t firstIndex = sub.firstByte / sizeof(uint16_t);
        if (sub.indexCount > indexBufferCount - firstIndex)
            indicesOutsideBuffer = true;
        const uint32_t indexCount = std::min(sub.indexCount, indexBufferCount - firstIndex);
        const int count = strip ? CountStripTriangles(indices, indexCount) : int(indexCount / 3);
        parts.push_back(SubMeshTriangles{s, indices, indexCount, strip, count});
        total += count;
    }

    // 2. Positions as three floats; anything else cannot be measured.
    const VertexData& vertices = source->GetVertexData();
    const VertexChannelIterator positions = vertices.GetChannelIteratorIfFormat(VertexChannel::Position, VertexChannelFormat::Float32, 3);
    const uint32_t vertexCount = source->GetVertexCount();
    if (total == 0 || positions.pointer == nullptr)
        return;

    // 3. Every corner must name a vertex: such a mesh gives no triangles rather than reads past its end.
    uint32_t largest = 0;
    for (const SubMeshTriangles& part : parts)
        ForEachTriangle(part, [&](uint16_t a, uint16_t b, uint16_t c) { largest = std::max<uint32_t>({largest, a, b, c}); });
    if (indicesOutsideBuffer || largest >= vertexCount)
    {
        WarningStringObject(Format("Mesh '%s' has indices that reference vertices beyond its %u vertices; the particle system cannot emit from it.",
                                   source->GetName(), vertexCount),
                            source->GetInstanceID());
        return;
    }

    // 4. One record per triangle.
    if (triangleTable.records.size() < size_t(total))
    {
        triangleTable.records.resize_uninitialized(size_t(total));
        triangleTable.runningAreas.resize_uninitialized(size_t(total));
    }
    Renderer* renderer = useMeshColors ? SourceRenderer(*this) : nullptr;
    const bool tintFromMaterial = useMeshColors && (type == kParticleShapeMeshRenderer || type == kParticleShapeSkinnedMeshRenderer);
    const uint8_t* base = positions.pointer;
    const uint32_t stride = uint32_t(positions.stride);
    MeshTriangleRecord* out = triangleTable.records.data();
    int n = 0;
    for (const SubMeshTriangles& part : parts)
    {
        const ColorRGBA32 color = tintFromMaterial ? MaterialTint(renderer, part.submesh) : ColorRGBA32::white;
        float submeshArea = 0.0f;
        ForEachTriangle(part, [&](uint16_t a, uint16_t b, uint16_t c) {
            const float area = TriangleArea(ReadPosition(base, stride, a), ReadPosition(base, stride, b), ReadPosition(base, stride, c));
            out[n++] = MeshTriangleRecord{color, area, a, b, c};
            submeshArea += area;
        });
        triangleTable.totalArea += submeshArea;
    }

    // 5. Largest first: the search mostly stops early, and the sums follow that order.
    std::sort(out, out + n, [](const MeshTriangleRecord& x, const MeshTriangleRecord& y) { return x.area > y.area; });
    float running = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        running += out[i].area;
        triangleTable.runningAreas[size_t(i)] = running;
    }
    triangleTable.count = n;
    triangleTable.verticesNeeded = largest + 1;
}
