#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/Game/Staging/NoiseMeshDeformer.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
namespace Api = TavixEngine;
using Game::NoiseMeshDeformer;

namespace
{
// A tetrahedron-like mesh of four vertices and two triangles under a deformer.
class NoiseMeshDeformerTest : public TapToMoveScene
{
public:
    static constexpr int32_t kVertices = 4;

    NoiseMeshDeformer* Deformed(float strength, float speed)
    {
        Api::GameObject* object = Object("Blob", {"MeshFilter"});
        m_Mesh = VortanNew<Api::Mesh>();
        auto* points = System::ArrayOf<Api::Vector3>::New(kVertices);
        const Api::Vector3 base[kVertices] = {{0, 0, 0}, {1.5f, 0, 0}, {0, 0.75f, 0}, {0.2f, 0.3f, -1.1f}};
        for (int32_t i = 0; i < kVertices; ++i)
            (*points)[i] = base[i];
        m_Mesh->SetVertices(points);
        auto* triangles = System::ArrayOf<int32_t>::New(6);
        const int32_t indices[] = {0, 1, 2, 0, 2, 3};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = indices[i];
        m_Mesh->SetTriangles(triangles, 0);
        m_Filter = object->GetComponentOfType<Api::MeshFilter>();
        m_Filter->set_mesh(m_Mesh);
        auto* deformer = object->AddComponentOfType<NoiseMeshDeformer>();
        EXPECT_EQ(deformer->strength, 1.0f);
        EXPECT_EQ(deformer->speed, 1.0f);
        EXPECT_FALSE(deformer->recalculateNormals);
        deformer->strength = strength;
        deformer->speed = speed;
        return deformer;
    }
    // What a vertex must be at this frame's time, written out axis by axis from its base.
    static Api::Vector3 Expected(NoiseMeshDeformer* deformer, Api::Vector3 base)
    {
        const float a = Api::Time::get_time() * deformer->speed + NoiseMeshDeformer::kNoiseOffset;
        Support::PerlinLattice* noise = deformer->noise;
        const float x = base.x + noise->Noise3D(a + base.x, a + base.y, a + base.z) * deformer->strength;
        const float y = base.y + noise->Noise3D(a + x, a + base.y, a + base.z) * deformer->strength;
        const float z = base.z + noise->Noise3D(a + x, a + y, a + base.z) * deformer->strength;
        return Api::Vector3(x, y, z);
    }
    Api::Vector3 Vertex(int32_t i) { return (*m_Filter->get_mesh()->GetVertices())[i]; }
    void ExpectFrameMatchesTheBase(NoiseMeshDeformer* deformer)
    {
        for (int32_t i = 0; i < kVertices; ++i)
        {
            const Api::Vector3 want = Expected(deformer, (*deformer->baseVertices)[i]);
            EXPECT_NEAR(Vertex(i).x, want.x, 1e-5f) << i;
            EXPECT_NEAR(Vertex(i).y, want.y, 1e-5f) << i;
            EXPECT_NEAR(Vertex(i).z, want.z, 1e-5f) << i;
        }
    }

    Api::Mesh* m_Mesh = nullptr;
    Api::MeshFilter* m_Filter = nullptr;
    LogCapture m_Log;
};
} // namespace

// Each frame is a function of the base vertices and the time only: strength scales the noise, speed
// the drift, and what a frame wrote (or what someone else wrote) never feeds the next.
TEST_F(NoiseMeshDeformerTest, EveryFrameDisplacesTheBaseVerticesByTheNoiseOfThisFramesTime)
{
    const struct
    {
        float strength, speed;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 3.0f}, {2.0f, 0.0f}, {-1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.strength) + " " + std::to_string(c.speed));
        NoiseMeshDeformer* deformer = Deformed(c.strength, c.speed);
        Frame();
        ASSERT_NE(deformer->noise, nullptr);
        ASSERT_NE(deformer->baseVertices, nullptr);
        EXPECT_EQ((*deformer->baseVertices)[1].x, 1.5f) << "captured before the first write";
        ExpectFrameMatchesTheBase(deformer);
        Frames(7);
        ExpectFrameMatchesTheBase(deformer);
        // Another writer's vertices are forgotten the next frame.
        auto* scribbled = System::ArrayOf<Api::Vector3>::New(kVertices);
        m_Filter->get_mesh()->SetVertices(scribbled);
        Frame();
        ExpectFrameMatchesTheBase(deformer);
        Api::Object::DestroyImmediate(deformer->get_gameObject(), false);
    }
}

// x first; y from the displaced x; z from the displaced x and y. Reading every axis from the base
// instead gives other values.
TEST_F(NoiseMeshDeformerTest, TheAxesAreDisplacedInOrderEachFromTheAlreadyDisplacedOnes)
{
    NoiseMeshDeformer* deformer = Deformed(1.0f, 1.0f);
    Frame();
    const float a = Api::Time::get_time() + NoiseMeshDeformer::kNoiseOffset;
    Support::PerlinLattice* noise = deformer->noise;
    // The lattice is random: the vertex checked is one whose y displacement differs between reading the
    // displaced x and reading the base x, so the order shows.
    int32_t shown = -1;
    for (int32_t i = 0; i < kVertices && shown < 0; ++i)
    {
        const Api::Vector3 base = (*deformer->baseVertices)[i];
        const Api::Vector3 moved = Vertex(i);
        if (std::fabs(noise->Noise3D(a + base.x, a + base.y, a + base.z) - noise->Noise3D(a + moved.x, a + base.y, a + base.z)) > 1e-4f)
            shown = i;
    }
    ASSERT_GE(shown, 0) << "no vertex shows the order";
    const Api::Vector3 base = (*deformer->baseVertices)[shown];
    const Api::Vector3 moved = Vertex(shown);
    EXPECT_NEAR(moved.x - base.x, noise->Noise3D(a + base.x, a + base.y, a + base.z), 1e-6f);
    EXPECT_NEAR(moved.y - base.y, noise->Noise3D(a + moved.x, a + base.y, a + base.z), 1e-6f);
    EXPECT_NEAR(moved.z - base.z, noise->Noise3D(a + moved.x, a + moved.y, a + base.z), 1e-6f);
    EXPECT_EQ(NoiseMeshDeformer::Displace(noise, base, a, 1.0f).z, moved.z);
}

// Strength 0 writes the base back; the bounds always follow the written vertices, the normals only on
// request.
TEST_F(NoiseMeshDeformerTest, TheBoundsFollowEveryFrameAndTheNormalsOnlyOnRequest)
{
    for (bool normals : {false, true})
    {
        SCOPED_TRACE(normals ? "normals" : "no normals");
        NoiseMeshDeformer* deformer = Deformed(normals ? 1.0f : 0.0f, 1.0f);
        deformer->recalculateNormals = normals;
        auto* marked = System::ArrayOf<Api::Vector3>::New(kVertices);
        for (int32_t i = 0; i < kVertices; ++i)
            (*marked)[i] = Api::Vector3(0.0f, 0.0f, 5.0f);
        m_Mesh->SetNormals(marked);
        Frames(3);
        if (!normals)
        {
            EXPECT_EQ(Vertex(1).x, 1.5f) << "strength 0 leaves the base";
        }
        Api::Vector3 low = Vertex(0);
        Api::Vector3 high = Vertex(0);
        for (int32_t i = 1; i < kVertices; ++i)
        {
            low = Api::Vector3::Min(low, Vertex(i));
            high = Api::Vector3::Max(high, Vertex(i));
        }
        const Api::Bounds bounds = m_Filter->get_mesh()->get_bounds();
        EXPECT_LT(Api::Vector3::Distance(bounds.GetMin(), low), 1e-5f);
        EXPECT_LT(Api::Vector3::Distance(bounds.GetMax(), high), 1e-5f);
        const Api::Vector3 normal = (*m_Filter->get_mesh()->GetNormals())[0];
        EXPECT_NEAR(normal.z, normals ? normal.z : 5.0f, 1e-6f);
        EXPECT_NEAR(Api::Vector3::Magnitude(normal), normals ? 1.0f : 5.0f, 1e-4f);
        Api::Object::DestroyImmediate(deformer->get_gameObject(), false);
    }
}

TEST_F(NoiseMeshDeformerTest, AFrameBeforeTheLatticeOrWithoutAMeshFilterFails)
{
    NoiseMeshDeformer* early = Deformed(1.0f, 1.0f);
    EXPECT_EQ(Raised([&] { early->Update(); }), kNullReference);
    EXPECT_EQ(Vertex(1).x, 1.5f) << "nothing written";

    auto* bare = Object("Bare")->AddComponentOfType<NoiseMeshDeformer>();
    Frames(3);
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 3u);
    EXPECT_EQ(bare->baseVertices, nullptr);
}
