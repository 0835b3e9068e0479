#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"

// Meshes made at run time for the mesh-collider tests; the caller destroys them.

// A square of side 2·half in the XZ plane at height y, its two triangles facing up.
inline Mesh* MakePlaneMesh(float half = 5.0f, float y = 0.0f)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Ground");
    const Vector3f positions[] = {{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}};
    const int32_t triangles[] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetVertices(positions, 4));
    EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
    return mesh;
}

// The corners of an axis-aligned box of the given half size around the origin, as twelve triangles.
inline Mesh* MakeBoxMesh(const Vector3f& half = Vector3f(0.5f, 0.5f, 0.5f))
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Crate");
    std::vector<Vector3f> positions;
    for (int i = 0; i < 8; ++i)
        positions.push_back(Vector3f((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z));
    const int32_t triangles[] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    EXPECT_TRUE(mesh->SetVertices(positions.data(), 8));
    EXPECT_TRUE(mesh->SetIndices(triangles, 36, 0, kPrimitiveTriangles, 0));
    return mesh;
}

// Raw indices into submesh 0, past the scripting API's checks (a stored mesh can hold anything).
inline void SetRawIndices(Mesh& mesh, const std::vector<uint16_t>& indices, int32_t topology)
{
    if (mesh.GetSubMeshCount() == 0)
        mesh.SetSubMeshCount(1, false);
    mesh.SetIndexData(0, static_cast<uint32_t>(indices.size()), indices.data(), topology, Mesh::kIndices16Bit);
}

// The mesh's stored form with convexBytes in its baked convex array (empty for none). A written mesh
// ends with the two baked arrays written empty (two zero counts), which the test checks first.
inline dynamic_array<uint8_t> StoredWithBakedConvex(Mesh& mesh, const dynamic_array<uint8_t>& convexBytes)
{
    dynamic_array<uint8_t> stored(MemoryLabel::Test);
    {
        MemoryCacheWriter sink(stored);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        mesh.VirtualTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    EXPECT_GE(stored.size(), 8u);
    if (stored.size() < 8)
        return stored;
    for (size_t i = stored.size() - 8; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], 0u) << "byte " << i;
    stored.resize_uninitialized(stored.size() - 8);
    const uint32_t count = static_cast<uint32_t>(convexBytes.size());
    for (int i = 0; i < 4; ++i)
        stored.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (uint8_t byte : convexBytes)
        stored.push_back(byte);
    while (stored.size() % 4 != 0)
        stored.push_back(0);
    for (int i = 0; i < 4; ++i)
        stored.push_back(0);
    return stored;
}

// A new mesh read from its stored form; the caller destroys it.
inline Mesh* ReadStoredMesh(const dynamic_array<uint8_t>& stored)
{
    Mesh* read = NewObject<Mesh>();
    MemoryCacheReader source(stored);
    StreamReader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, stored.size());
    read->VirtualTransfer(reader);
    reader.GetCachedReader().End();
    return read;
}
