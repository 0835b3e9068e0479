#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Tests/Runtime/Physics/MeshColliderTestSupport.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

class MeshColliderTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroyAndFreeObject(mesh);
    }
    Mesh* Keep(Mesh* mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }
    MeshCollider* MakeMeshCollider(const char* name, Mesh* mesh, const Vector3f& position = Vector3f::zero, bool convex = false)
    {
        MeshCollider* collider = Make<MeshCollider>(name, position);
        collider->SetConvex(convex);
        collider->SetSharedMesh(PPtr<Mesh>(mesh));
        return collider;
    }
    static void SetScale(Collider& collider, const Vector3f& scale)
    {
        collider.GetGameObjectPtr()->FindTransform()->SetLocalScaleNotify(scale);
    }
    std::vector<Mesh*> m_Meshes;
};

PhysicsKit::Geometry GeometryOf(const Collider& collider)
{
    return collider.GetShape() != nullptr ? collider.GetShape()->getGeometry() : PhysicsKit::Geometry();
}
} // namespace

// Reset takes the mesh filter's mesh and makes the shape; the skin width is clamped into a finite,
// positive range by the setter and by the consistency check.
TEST_F(MeshColliderTest, ResetTakesTheFilterMeshAndSkinWidthIsClamped)
{
    Mesh* plane = Keep(MakePlaneMesh());
    GameObject* gameObject = MakeObject("Floor");
    Add<MeshFilter>(gameObject)->SetSharedMesh(PPtr<Mesh>(plane));
    MeshCollider* collider = Add<MeshCollider>(gameObject);
    collider->Reset();
    EXPECT_EQ(collider->GetSharedMeshID(), plane->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometryType(), PhysicsKit::GeometryType::TriangleMesh);
    EXPECT_FALSE(collider->GetConvex());
    EXPECT_FLOAT_EQ(collider->GetSkinWidth(), 0.01f);

    collider->SetSkinWidth(0.0f);
    EXPECT_EQ(collider->GetSkinWidth(), 1e-20f);
    collider->SetSkinWidth(std::numeric_limits<float>::infinity());
    EXPECT_EQ(collider->GetSkinWidth(), 3.4028233e38f);
    collider->SetSkinWidth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(collider->GetSkinWidth(), 1e-20f);
}

TEST_F(MeshColliderTest, StoredFormRoundTripsThroughEveryBackend)
{
    Mesh* box = Keep(MakeBoxMesh());
    MeshCollider* collider = NewObject<MeshCollider>();
    collider->SetConvex(true);
    collider->SetInflateMesh(true);
    collider->SetSkinWidth(0.25f);
    collider->SetSharedMesh(PPtr<Mesh>(box));
    ExpectRoundTripsThroughEveryBackend(*collider);
    const TypeTree tree = TypeTreeOf(*collider);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    EXPECT_FALSE(tree.Root().FindChild("m_InflateMesh").IsNull());
    EXPECT_FALSE(tree.Root().FindChild("m_Mesh").IsNull());
    DestroyAndFreeObject(collider);
}

// Uniform scale 2: the mesh's shared triangles scaled by the shape. A mirrored non-uniform scale bakes an
// own copy with flipped normals, which needs a readable mesh.
TEST_F(MeshColliderTest, SharedMeshUnderUniformScaleOwnCopyWhenMirrored)
{
    Mesh* plane = Keep(MakePlaneMesh());
    MeshCollider* shared = MakeMeshCollider("Shared", plane);
    SetScale(*shared, Vector3f(2, 2, 2));
    ASSERT_NE(shared->GetShape(), nullptr);
    EXPECT_TRUE(shared->UsesSharedMesh());
    PhysicsKit::Geometry geometry = GeometryOf(*shared);
    EXPECT_EQ(geometry.meshScale.scale, Vector3f(2, 2, 2));
    EXPECT_EQ(static_cast<PhysicsKit::BaseMesh*>(geometry.triangleMesh), plane->GetCookedTriangleMesh());

    MeshCollider* mirrored = MakeMeshCollider("Mirrored", plane);
    SetScale(*mirrored, Vector3f(-1, 1, 2));
    ASSERT_NE(mirrored->GetShape(), nullptr);
    EXPECT_FALSE(mirrored->UsesSharedMesh());
    geometry = GeometryOf(*mirrored);
    EXPECT_EQ(geometry.meshScale.scale, Vector3f(1, 1, 1));
    EXPECT_TRUE(geometry.triangleMesh->hasFlippedNormals());
    Vector3f min, max;
    geometry.triangleMesh->getLocalBounds(min, max);
    EXPECT_FLOAT_EQ(max.z, 10.0f); // baked: 5 × 2

    Mesh* locked = Keep(MakePlaneMesh());
    locked->SetIsReadable(false);
    LogCapture log;
    MeshCollider* refused = Make<MeshCollider>("Refused");
    SetScale(*refused, Vector3f(-1, 1, 2));
    refused->SetSharedMesh(PPtr<Mesh>(locked));
    EXPECT_EQ(refused->GetShape(), nullptr);
    EXPECT_EQ(log.CountContaining("This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform."), 1u);

    // A baked scale of 0 on an axis leaves no triangle to cook: the shape keeps its geometry with a warning.
    log.Clear();
    SetScale(*mirrored, Vector3f(0, 1, -2));
    EXPECT_EQ(log.CountContaining("Setting scale failed, ignoring request."), 1u);
    EXPECT_NE(mirrored->GetShape(), nullptr);
}

// The shared meshes are cooked once and kept, stale, when the positions change: the collider then cooks
// its own from the edited shape. The colliders learn of the change and of the mesh's destruction.
TEST_F(MeshColliderTest, MeshMessagesReachTheCollider)
{
    Mesh* plane = MakePlaneMesh();
    MeshCollider* collider = MakeMeshCollider("Floor", plane);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->IsMeshModified());
    PhysicsKit::BaseMesh* first = plane->GetCookedTriangleMesh();
    EXPECT_EQ(plane->GetCookedTriangleMesh(), first);

    const Vector3f raised[] = {{-5, 1, -5}, {-5, 1, 5}, {5, 1, 5}, {5, 1, -5}};
    ASSERT_TRUE(plane->SetVertices(raised, 4));
    EXPECT_TRUE(collider->IsMeshModified());
    EXPECT_TRUE(plane->GetCollisionCache().IsStale());
    EXPECT_EQ(plane->GetCookedTriangleMesh(), first);
    collider->SetSharedMesh(PPtr<Mesh>(plane));
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->UsesSharedMesh());
    EXPECT_NE(static_cast<PhysicsKit::BaseMesh*>(GeometryOf(*collider).triangleMesh), first);
    Vector3f min, max;
    GeometryOf(*collider).triangleMesh->getLocalBounds(min, max);
    EXPECT_FLOAT_EQ(min.y, 1.0f);

    const int32_t planeID = plane->GetInstanceID();
    DestroyAndFreeObject(plane);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // Nothing left to resolve: no shape and no message.
    LogCapture log;
    collider->SetSharedMesh(PPtr<Mesh>(planeID));
    EXPECT_EQ(collider->GetShape(), nullptr);
}

// Concave shapes only work static or on kinematic bodies, and never as triggers.
TEST_F(MeshColliderTest, NonConvexRulesOnBodiesAndTriggers)
{
    Mesh* plane = Keep(MakePlaneMesh());
    GameObject* gameObject = MakeObject("Dynamic");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    MeshCollider* collider = Add<MeshCollider>(gameObject);
    collider->SetSharedMesh(PPtr<Mesh>(plane));
    EXPECT_EQ(collider->GetShape(), nullptr);
    LogCapture log;
    Step();
    Step();
    EXPECT_EQ(log.CountContaining("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Tavix 5."), 1u);

    body->SetIsKinematic(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometryType(), PhysicsKit::GeometryType::TriangleMesh);
    EXPECT_EQ(collider->GetAttachedRigidbody(), body);
    body->SetIsKinematic(false);
    EXPECT_EQ(collider->GetShape(), nullptr);

    log.Clear();
    MeshCollider* floor = MakeMeshCollider("Floor", plane);
    floor->SetIsTrigger(true);
    EXPECT_FALSE(floor->GetIsTrigger());
    EXPECT_EQ(log.CountContaining("Triggers on concave MeshColliders are not supported"), 1u);
    EXPECT_NE(floor->GetShape(), nullptr);

    // A flat mesh has no hull; a box has. Convex it may be a trigger; going back to concave is then refused.
    floor->SetConvex(true);
    EXPECT_EQ(floor->GetShape(), nullptr);
    EXPECT_EQ(log.CountContaining("Failed to create Convex Mesh from source mesh \"Ground\"."), 1u);
    log.Clear();
    Mesh* box = Keep(MakeBoxMesh());
    floor->SetSharedMesh(PPtr<Mesh>(box));
    ASSERT_NE(floor->GetShape(), nullptr);
    EXPECT_EQ(floor->GetShape()->getGeometryType(), PhysicsKit::GeometryType::ConvexMesh);
    floor->SetIsTrigger(true);
    EXPECT_TRUE(floor->GetIsTrigger());
    floor->SetConvex(false);
    EXPECT_TRUE(floor->GetConvex());
    EXPECT_EQ(log.CountContaining("Triggers on concave MeshColliders are not supported"), 1u);
}

// A sphere dropped on a mesh plane comes to rest on it; a convex mesh box on a body does the same.
TEST_F(MeshColliderTest, BodiesComeToRestOnAMeshPlane)
{
    Mesh* plane = Keep(MakePlaneMesh());
    MakeMeshCollider("Floor", plane);
    GameObject* ball = MakeObject("Ball", Vector3f(0, 2, 0));
    Rigidbody* sphereBody = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    GameObject* crate = MakeObject("Crate", Vector3f(2, 3, 2));
    Rigidbody* crateBody = Add<Rigidbody>(crate);
    MeshCollider* hull = Add<MeshCollider>(crate);
    hull->SetConvex(true);
    hull->SetSharedMesh(PPtr<Mesh>(Keep(MakeBoxMesh())));
    ASSERT_NE(hull->GetShape(), nullptr);
    EXPECT_GT(crateBody->GetActor()->getMassSpaceInertiaTensor().x, 0.0f);
    Step(200);
    EXPECT_NEAR(sphereBody->GetTransform()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(crateBody->GetTransform()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_LT(Magnitude(sphereBody->GetVelocity()), 0.05f);
    EXPECT_LT(Magnitude(crateBody->GetVelocity()), 0.05f);
}

// A ray on a mesh collider names the source triangle (through the cooked remap) and its barycentric
// coordinates; back faces only with m_QueriesHitBackfaces.
TEST_F(MeshColliderTest, RayHitsNameTheSourceTriangle)
{
    Mesh* plane = Keep(MakePlaneMesh());
    // A degenerate first triangle is dropped by cooking: the hit triangle is still source triangle 2.
    SetRawIndices(*plane, {0, 0, 1, 0, 1, 2, 0, 2, 3}, kPrimitiveTriangles);
    MeshCollider* collider = MakeMeshCollider("Floor", plane, Vector3f(0, 1, 0));
    SetScale(*collider, Vector3f(2, 2, 2));
    RaycastHit hit{};
    ASSERT_TRUE(m_Manager->Raycast(Ray{Vector3f(6, 5, -2), Vector3f(0, -1, 0)}, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, 100.0f));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_EQ(hit.faceID, 2);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    // Triangle (0, 2, 3) scaled by 2: (-10, -10), (10, 10), (10, -10) in x, z; the point (6, -2).
    const Vector3f v0(-10, 1, -10), v1(10, 1, 10), v2(10, 1, -10);
    const Vector2f uv = hit.barycentricCoordinate;
    const Vector3f rebuilt = v0 * (1.0f - uv.x - uv.y) + v1 * uv.x + v2 * uv.y;
    EXPECT_NEAR(rebuilt.x, 6.0f, 1e-3f);
    EXPECT_NEAR(rebuilt.z, -2.0f, 1e-3f);

    const Ray fromBelow{Vector3f(1, -3, 1), Vector3f(0, 1, 0)};
    EXPECT_FALSE(m_Manager->Raycast(fromBelow, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, 100.0f));
    m_Manager->SetQueriesHitBackfaces(true);
    ASSERT_TRUE(m_Manager->Raycast(fromBelow, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, 100.0f));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.faceID, 1);
}

// Baked bytes in a stored mesh become its shared convex mesh, which a convex collider then uses as is.
TEST_F(MeshColliderTest, BakedBytesBecomeTheSharedConvexMesh)
{
    Mesh* box = Keep(MakeBoxMesh(Vector3f(1, 1, 1)));
    dynamic_array<uint8_t> baked(MemoryLabel::Test);
    static_cast<PhysicsModule*>(GetIPhysics())->CookMeshToBytes(*box, true, false, true, baked);
    ASSERT_FALSE(baked.empty());

    dynamic_array<uint8_t> stored = StoredWithBakedConvex(*box, baked);
    Mesh* read = Keep(ReadStoredMesh(stored));
    PhysicsKit::BaseMesh* shared = read->GetCollisionCache().GetHeldConvexMesh();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getNbVertices(), 8u);
    MeshCollider* collider = MakeMeshCollider("Baked", read, Vector3f::zero, true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(static_cast<PhysicsKit::BaseMesh*>(GeometryOf(*collider).convexMesh), shared);

    // Bytes that are not a cooked mesh leave the slot empty, with the kit's error.
    LogCapture log;
    stored[stored.size() - 8 - baked.size() + 4] ^= 0xFF;
    Mesh* broken = Keep(ReadStoredMesh(stored));
    EXPECT_EQ(broken->GetCollisionCache().GetHeldConvexMesh(), nullptr);
    EXPECT_EQ(log.CountContaining("cooked mesh:"), 1u);
}

TEST_F(MeshColliderTest, ShapeDescriptionNamesTheMeshWithTheWorldScale)
{
    PhysicsModule module;
    Mesh* plane = Keep(MakePlaneMesh());
    MeshCollider* collider = MakeMeshCollider("Described", plane, Vector3f(1, 2, 3));
    collider->GetGameObjectPtr()->FindTransform()->SetLocalScale(Vector3f(2, 3, 4));
    ColliderShapeDescription description;
    ASSERT_TRUE(module.DescribeColliderShape(collider, description));
    EXPECT_EQ(description.kind, ColliderShapeDescription::kMesh);
    EXPECT_EQ(description.mesh, plane);
    EXPECT_EQ(description.position, Vector3f(1, 2, 3));
    EXPECT_EQ(description.size, Vector3f(2, 3, 4));

    collider->SetSharedMesh(PPtr<Mesh>());
    EXPECT_FALSE(module.DescribeColliderShape(collider, description)) << "no mesh: nothing to describe";
}
