#include <gtest/gtest.h>

#include <string>

#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Tests/Runtime/Physics/MeshColliderTestSupport.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

// The mesh's collision cache on the running physics module, with every cook seen on the way through.
namespace
{
class CookRecordingModule : public PhysicsModule
{
public:
    PhysicsKit::BaseMesh* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType,
                                        float skinWidth) override
    {
        cooks += convex ? 'c' : 't';
        return failCooks ? nullptr : PhysicsModule::CreateKitMesh(mesh, convex, inflate, matrix, transformType, skinWidth);
    }
    std::string cooks;
    bool failCooks = false;
};

class MeshCollisionCacheTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        m_Previous = GetIPhysics();
        SetIPhysics(&m_Module);
        m_Mesh = MakeBoxMesh();
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Mesh);
        SetIPhysics(m_Previous);
        PhysicsTest::TearDown();
    }
    MeshCollisionCache& Cache() { return m_Mesh->GetCollisionCache(); }

    // The mesh written and read back into a new one with the given usage flags and stored cooked
    // bytes (empty for none), then its threaded after-load step.
    Mesh* ReadBack(int32_t usageFlags, const dynamic_array<uint8_t>& convexBytes)
    {
        m_Mesh->SetMeshUsageFlags(usageFlags);
        Mesh* read = ReadStoredMesh(StoredWithBakedConvex(*m_Mesh, convexBytes));
        read->OnAfterLoadThreaded();
        return read;
    }

    CookRecordingModule m_Module;
    IPhysics* m_Previous = nullptr;
    Mesh* m_Mesh = nullptr;
};
} // namespace

// Load-time cooking follows bits 4 (triangles, first) and 2 (convex) of the usage flags; other bits,
// and slots filled from stored bytes, cook nothing.
TEST_F(MeshCollisionCacheTest, UsageFlagsCookAtLoadTrianglesFirst)
{
    dynamic_array<uint8_t> cooked(MemoryLabel::Test);
    m_Module.CookMeshToBytes(*m_Mesh, true, false, true, cooked);
    ASSERT_FALSE(cooked.empty());
    ASSERT_NE(m_Mesh->GetCookedConvexMesh(), nullptr);
    const dynamic_array<uint8_t> none(MemoryLabel::Test);
    struct Case
    {
        int32_t flags;
        bool storedConvex;
        const char* cooks;
        bool convex, triangles;
    };
    const Case cases[] = {
        {0, false, "", false, false},  {1 | 8, false, "", false, false}, {2, false, "c", true, false},
        {4, false, "t", false, true},  {6, false, "tc", true, true},     {2, true, "", true, false},
        {6, true, "t", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.storedConvex ? " stored" : ""));
        m_Module.cooks.clear();
        Mesh* read = ReadBack(c.flags, c.storedConvex ? cooked : none);
        EXPECT_EQ(m_Module.cooks, c.cooks);
        EXPECT_EQ(read->GetCollisionCache().GetHeldConvexMesh() != nullptr, c.convex);
        EXPECT_EQ(read->GetCollisionCache().GetHeldTriangleMesh() != nullptr, c.triangles);
        if (c.storedConvex)
        {
            EXPECT_EQ(read->GetCollisionCache().GetHeldConvexMesh()->getNbVertices(), 8u);
        }
        EXPECT_FALSE(read->GetCollisionCache().IsStale());
        DestroyAndFreeObject(read);
    }
}

// Bytes the kit cannot read leave the slot empty and the mesh cookable on request.
TEST_F(MeshCollisionCacheTest, UnreadableStoredBytesLeaveTheSlotCookable)
{
    dynamic_array<uint8_t> garbage(MemoryLabel::Test);
    for (int i = 0; i < 13; ++i)
        garbage.push_back(static_cast<uint8_t>(0xA5 ^ i));
    LogCapture log;
    Mesh* read = ReadBack(0, garbage);
    EXPECT_EQ(read->GetCollisionCache().GetHeldConvexMesh(), nullptr);
    EXPECT_EQ(log.CountContaining("cooked mesh:"), 1u);
    EXPECT_NE(read->GetCookedConvexMesh(), nullptr);
    EXPECT_EQ(m_Module.cooks, "c");
    DestroyAndFreeObject(read);
}

// One cook per slot; an edit before anything was cooked leaves the cache fresh and the next request
// cooks the edited shape; an edit after keeps the old objects, marks the cache stale for good.
TEST_F(MeshCollisionCacheTest, StaleKeepsTheOldObjectsUntilRelease)
{
    const Vector3f tall[] = {{0, 0, 0}, {0, 3, 0}, {1, 0, 0}, {1, 3, 1}, {0, 0, 1}, {0, 3, 1}, {1, 0, 1}, {1, 3, 0}};
    ASSERT_TRUE(m_Mesh->SetVertices(tall, 8));
    EXPECT_FALSE(Cache().IsStale());
    PhysicsKit::BaseMesh* triangles = m_Mesh->GetCookedTriangleMesh();
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(m_Mesh->GetCookedTriangleMesh(), triangles);
    EXPECT_EQ(m_Module.cooks, "t");
    Vector3f min, max;
    triangles->getLocalBounds(min, max);
    EXPECT_FLOAT_EQ(max.y, 3.0f);
    EXPECT_EQ(triangles->getReferenceCount(), 1u);

    const Vector3f flat[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    ASSERT_TRUE(m_Mesh->SetVertices(flat, 8));
    EXPECT_TRUE(Cache().IsStale());
    EXPECT_EQ(m_Mesh->GetCookedTriangleMesh(), triangles);
    PhysicsKit::BaseMesh* convex = m_Mesh->GetCookedConvexMesh();
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(m_Module.cooks, "tc");

    Cache().Release();
    EXPECT_EQ(Cache().GetHeldTriangleMesh(), nullptr);
    EXPECT_EQ(Cache().GetHeldConvexMesh(), nullptr);
    EXPECT_TRUE(Cache().IsStale());
    Cache().Release();
    EXPECT_TRUE(Cache().IsStale());
}

// A failed cook stores nothing and the next request cooks again.
TEST_F(MeshCollisionCacheTest, FailedCookIsRetried)
{
    m_Module.failCooks = true;
    EXPECT_EQ(m_Mesh->GetCookedTriangleMesh(), nullptr);
    EXPECT_EQ(m_Mesh->GetCookedTriangleMesh(), nullptr);
    EXPECT_EQ(m_Module.cooks, "tt");
    m_Mesh->GetCollisionCache().MarkStale();
    EXPECT_FALSE(Cache().IsStale());
    m_Module.failCooks = false;
    EXPECT_NE(m_Mesh->GetCookedTriangleMesh(), nullptr);
    EXPECT_EQ(m_Module.cooks, "ttt");
}
