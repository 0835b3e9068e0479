/*
 * Gives mesh tests a new mesh per test, helpers that fill and read it, and a listener that logs
 * its calls. Tests set positions before triangles, because indices are checked against the vertex
 * count.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectLifetime.h"

// A mesh made at run time, destroyed with the test.
class MeshTest : public testing::Test
{
protected:
    void SetUp() override { m_Mesh = NewObject<Mesh>(); }
    void TearDown() override
    {
        if (m_Mesh != nullptr)
            DestroyAndFreeObject(m_Mesh);
    }

    // Positions (i, 2i, 3i) for count vertices.
    void SetPositions(uint32_t count)
    {
        std::vector<Vector3f> positions(count);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = Vector3f(float(i), float(2 * i), float(3 * i));
        // A failed assertion here ends this helper but not the calling test, which carries on with
        // the mesh as it is.
        ASSERT_TRUE(m_Mesh->SetVertices(positions.data(), count));
    }
    void SetTriangles(std::initializer_list<int32_t> indices, int submesh = 0)
    {
        std::vector<int32_t> values(indices);
        ASSERT_TRUE(m_Mesh->SetIndices(values.data(), uint32_t(values.size()), submesh, kPrimitiveTriangles, 0));
    }
    // A negative submesh asks for the triangles of the whole mesh.
    std::vector<int32_t> Triangles(int submesh = -1) const
    {
        dynamic_array<int32_t> out(MemoryLabel::Test);
        if (submesh < 0)
            m_Mesh->GetAllTriangles(out);
        else
            m_Mesh->GetTriangles(submesh, out);
        return std::vector<int32_t>(out.begin(), out.end());
    }

    Mesh* m_Mesh = nullptr;
};

// Counts the listener calls of a mesh's listener list.
struct CountingListener : IListener
{
    // Writes id * 10 for a deletion and id * 10 + 1 for a change, so listener 2 logs 20 or 21. The
    // vector is held by reference and must outlive the listener.
    void OnObjectDeleted() override { order.push_back(id * 10); }
    void OnObjectChanged() override { order.push_back(id * 10 + 1); }

    int id = 0;
    std::vector<int>& order;
    CountingListener(int listenerId, std::vector<int>& calls) : id(listenerId), order(calls) {}
};
