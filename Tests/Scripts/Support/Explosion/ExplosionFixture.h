/*
 * Builds the meshes, shaders and hosts that the explosion tests share. MakeMesh turns plain
 * vectors into a script mesh through the wrapper setters, and TriangleSoup feeds it generated
 * triangles; the UV and colour values follow the vertex index, so a test can tell which source
 * vertex a value came from. ExplosionFrames installs the physics manager and the shaders before a
 * test makes its hosts, and Exploder assembles one host per call. An exploder comes back
 * unprepared: a test sets its fields, then calls Prepare or runs a frame, and after that calls
 * Explode.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Explosion/MeshExploder.h"
#include "Tests/Common/ScriptFrames.h"
#include "Tests/Scripts/Support/MappedTestShaders.h"

namespace ExplosionTests
{
namespace Api = TavixEngine;
using Api::Vector3;

// One submesh's corners (indices into the positions).
using IndexList = std::vector<int32_t>;

// A script mesh over the positions, with normals (+z), tangents, both UV sets and colours when asked.
inline Api::Mesh* MakeMesh(const std::vector<Vector3>& positions, const std::vector<IndexList>& subMeshes, bool allChannels)
{
    auto* mesh = VortanNew<Api::Mesh>();
    const auto count = static_cast<int64_t>(positions.size());
    auto* vertices = System::ArrayOf<Vector3>::New(count);
    for (int64_t i = 0; i < count; ++i)
        (*vertices)[i] = positions[static_cast<size_t>(i)];
    mesh->SetVertices(vertices);
    if (allChannels)
    {
        auto* normals = System::ArrayOf<Vector3>::New(count);
        auto* tangents = System::ArrayOf<Api::Vector4>::New(count);
        auto* uv0 = System::ArrayOf<Api::Vector2>::New(count);
        auto* uv1 = System::ArrayOf<Api::Vector2>::New(count);
        auto* colours = System::ArrayOf<Api::Color>::New(count);
        // The index goes into both UV sets and the red channel: vertex 3 gets uv0 (3, 0.5), uv1
        // (0.25, 3) and red 3 / 8 = 0.375.
        for (int64_t i = 0; i < count; ++i)
        {
            const float f = static_cast<float>(i);
            (*normals)[i] = Vector3(0.0f, 0.0f, 1.0f);
            (*tangents)[i] = Api::Vector4(1.0f, 0.0f, 0.0f, -1.0f);
            (*uv0)[i] = Api::Vector2(f, 0.5f);
            (*uv1)[i] = Api::Vector2(0.25f, f);
            (*colours)[i] = Api::Color(f / 8.0f, 0.0f, 1.0f, 1.0f);
        }
        mesh->SetNormals(normals);
        mesh->SetTangents(tangents);
        mesh->SetUv0(uv0);
        mesh->SetUv1(uv1);
        mesh->SetColors(colours);
    }
    // The vertices and the submesh count are in place before the loop, because each SetTriangles
    // call refers to both by index.
    mesh->set_subMeshCount(static_cast<int32_t>(subMeshes.size()));
    for (size_t s = 0; s < subMeshes.size(); ++s)
    {
        auto* list = System::ArrayOf<int32_t>::New(static_cast<int64_t>(subMeshes[s].size()));
        for (size_t i = 0; i < subMeshes[s].size(); ++i)
            (*list)[static_cast<int64_t>(i)] = subMeshes[s][i];
        mesh->SetTriangles(list, static_cast<int32_t>(s));
    }
    return mesh;
}

// A grid of separate right triangles in the z = 0 plane, one submesh.
inline Api::Mesh* TriangleSoup(int32_t triangles)
{
    std::vector<Vector3> positions;
    IndexList indices;
    for (int32_t t = 0; t < triangles; ++t)
    {
        // A row holds 128 triangles, so t = 130 lands at x = 2, y = 1 with indices 390, 391 and
        // 392. No vertex is shared, which makes the vertex count three times the triangle count.
        const float x = static_cast<float>(t % 128);
        const float y = static_cast<float>(t / 128);
        positions.insert(positions.end(), {Vector3(x, y, 0.0f), Vector3(x + 1.0f, y, 0.0f), Vector3(x, y + 1.0f, 0.0f)});
        indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    return MakeMesh(positions, {indices}, false);
}

// The pointer is dereferenced unchecked, so the script mesh must still have its native object.
inline ::Mesh& NativeOf(Api::Mesh* mesh)
{
    return *static_cast<::Mesh*>(ScriptingObjectToNative(mesh));
}

// Copies a managed array into a vector. Null becomes an empty vector, so a test cannot tell a
// missing channel from an empty one.
template <class T>
std::vector<T> Elements(System::ArrayOf<T>* array)
{
    return array != nullptr ? std::vector<T>(array->begin(), array->end()) : std::vector<T>{};
}

inline bool IsFinite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what = "")
{
    constexpr float kTolerance = 1e-4f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Frames with the physics manager in its slot and a lit shader that has a fade counterpart; exploders
// are hosts with a mesh filter and a renderer over one material of that shader.
class ExplosionFrames : public ScriptFrames
{
protected:
    void SetUp() override
    {
        ScriptFrames::SetUp();
        m_Physics = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, m_Physics);
        m_Shaders.Install();
        m_Lit = m_Shaders.Add("Test/Exploded");
        m_FadeLit = m_Shaders.Add("Fade/Test/Exploded");
        m_Unfaded = m_Shaders.Add("Test/Solid");
    }
    void TearDown() override
    {
        // The base fixture is torn down while the shaders and the physics manager are still
        // installed. The slot is cleared before the manager is freed, so it never holds a dangling
        // pointer.
        ScriptFrames::TearDown();
        m_Shaders.Remove();
        SetManagerBySlot(kPhysicsManagerSlot, nullptr);
        DestroyAndFreeObject(m_Physics);
    }

    // A host carrying the mesh and an exploder; its renderer has one material per shader given.
    Support::MeshExploder* Exploder(Api::Mesh* mesh, std::vector<Api::Shader*> shaders = {}, const char* name = "Crate")
    {
        if (shaders.empty())
            shaders.push_back(m_Lit);
        Api::GameObject* host = Host(name);
        host->AddComponentOfType<Api::MeshFilter>()->set_sharedMesh(mesh);
        auto* materials = System::ArrayOf<Api::Material*>::New(static_cast<int64_t>(shaders.size()));
        for (size_t i = 0; i < shaders.size(); ++i)
            (*materials)[static_cast<int64_t>(i)] = VortanNew<Api::Material>(shaders[i]);
        host->AddComponentOfType<Api::MeshRenderer>()->set_sharedMaterials(materials);
        // The exploder goes on last, when the host already has its filter and renderer.
        return host->AddComponentOfType<Support::MeshExploder>();
    }

    PhysicsManager* m_Physics = nullptr;
    MappedTestShaders m_Shaders;
    Api::Shader* m_Lit = nullptr;
    Api::Shader* m_FadeLit = nullptr;
    Api::Shader* m_Unfaded = nullptr;
};
} // namespace ExplosionTests
