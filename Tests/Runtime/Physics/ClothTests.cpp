/*
 * Tests cloth at two levels: the kit's own cloth in a bare scene, and the engine component that
 * feeds a skinned mesh through such a cloth. KitSheet drives the kit directly, stepping a grid and
 * copying its particles out. For the component, a vertex array is handed over, ClothUpdateBegin
 * steps the cloth scene and writes the result into that same array, and the late update then
 * applies changed settings and moves the fade on. The array must therefore stay alive and in place
 * from the hand-over to the step. Module, cloth scene and smoothed time step are global, so the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothModule.h"
#include "Runtime/Physics/Kit/KitCloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

using Tavix::Cloth;
using Tavix::ClothConstrainCoefficients;

namespace
{
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kGravity = -9.81f;

// An n × n grid of unit spacing in the XZ plane, two triangles per cell.
Mesh* MakeGridMesh(int n)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Sheet");
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    // Vertices go row by row, so vertex (x, z) has index z * n + x and the first n form the row at
    // z = 0. MakeCloth relies on this order for its coefficients and skin.
    for (int z = 0; z < n; ++z)
    {
        for (int x = 0; x < n; ++x)
        {
            positions.push_back(Vector3f(float(x), 0.0f, float(z)));
            normals.push_back(Vector3f(0.0f, 1.0f, 0.0f));
        }
    }
    std::vector<int32_t> triangles;
    for (int z = 0; z + 1 < n; ++z)
    {
        for (int x = 0; x + 1 < n; ++x)
        {
            const int i = z * n + x;
            // For n = 3 the first cell gives 0, 3, 1 and 1, 3, 4. Both triangles have their cross
            // product along +y, in agreement with the normals.
            triangles.insert(triangles.end(), {i, i + n, i + 1, i + 1, i + n, i + n + 1});
        }
    }
    // A failed expectation here does not stop the helper: the mesh is returned anyway, and the
    // caller has to destroy it.
    EXPECT_TRUE(mesh->SetVertices(positions.data(), int(positions.size())));
    mesh->SetNormals(normals.data(), int(normals.size()));
    EXPECT_TRUE(mesh->SetIndices(triangles.data(), int(triangles.size()), 0, kPrimitiveTriangles, 0));
    return mesh;
}

// The kit's cloth alone: a grid fabric with its first row fixed, in a cloth scene of its own.
struct KitSheet
{
    PhysicsKit::ClothScene* scene = nullptr;
    PhysicsKit::Cloth* cloth = nullptr;
    // The starting places and inverse weights. Stepping does not change this copy, so tests
    // compare what Read returns with it.
    std::vector<PhysicsKit::ClothParticle> particles;

    // Cloth support is registered before the scene is made; then the grid is cooked into a fabric,
    // the cloth is made from it and added to the scene. Needs n of at least 2 for there to be a
    // triangle, and at most 256 because indices are 16 bits wide.
    explicit KitSheet(int n, bool pinFirstRow = true)
    {
        PhysicsKit::Physics& physics = *GetKitPhysics();
        PhysicsKit::RegisterCloth(physics);
        PhysicsKit::SceneDesc desc(physics.getTolerancesScale());
        desc.cpuDispatcher = &GetKitJobDispatcher();
        // How long a cloth must stay quiet before it sleeps: 0.4 s is 24 frames of 1/60 s, which
        // the sleep test straddles with 23 and 25.
        desc.wakeCounterResetValue = 0.39999998f;
        scene = PhysicsKit::CreateClothScene(physics, desc);
        scene->setGravity(Vector3f(0.0f, kGravity, 0.0f));
        std::vector<uint16_t> triangles;
        // An inverse weight of 0 fixes a particle, and 1 leaves it free. With pinFirstRow false,
        // none is fixed.
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                particles.push_back({Vector3f(float(x), 0.0f, float(z)), pinFirstRow && z == 0 ? 0.0f : 1.0f});
        for (int z = 0; z + 1 < n; ++z)
        {
            for (int x = 0; x + 1 < n; ++x)
            {
                const uint16_t i = uint16_t(z * n + x);
                triangles.insert(triangles.end(), {i, uint16_t(i + n), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + n), uint16_t(i + n + 1)});
            }
        }
        PhysicsKit::ClothMeshDesc mesh;
        // Positions and inverse masses are read from the same interleaved array, each with the
        // stride of a whole particle. The descriptor merely points into the vectors, so neither
        // may be resized or destroyed before the fabric is cooked.
        mesh.points = particles.data();
        mesh.pointCount = uint32_t(particles.size());
        mesh.pointStride = sizeof(PhysicsKit::ClothParticle);
        mesh.invMasses = &particles[0].invWeight;
        mesh.invMassStride = sizeof(PhysicsKit::ClothParticle);
        mesh.triangles = triangles.data();
        mesh.triangleCount = uint32_t(triangles.size() / 3);
        // Three 16-bit indices per triangle, in bytes; it has to change together with the index
        // flag below.
        mesh.triangleStride = 6;
        mesh.flags = PhysicsKit::kClothMesh16BitIndices;
        PhysicsKit::ClothFabric* fabric = PhysicsKit::CookClothFabric(physics, mesh, Vector3f(0, -1, 0), true);
        cloth = PhysicsKit::CreateCloth(physics, PhysicsKit::Pose(), *fabric, particles.data(), 0);
        // Gives up this constructor's own reference. The cloth is used long after this, so it has
        // to keep the fabric alive itself.
        fabric->release();
        scene->addActor(*cloth);
    }
    // The sheet owns both objects and releases the cloth before the scene it was added to. Use a
    // KitSheet in place: a copy would hold the same two pointers.
    ~KitSheet()
    {
        cloth->release();
        scene->release();
    }
    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            scene->simulate(kFrame);
            // Waits for the step to finish, so that the next simulate, or a Read after the loop,
            // finds no step still running.
            scene->fetchResults(true);
        }
    }
    std::vector<PhysicsKit::ClothParticle> Read() const
    {
        PhysicsKit::ClothParticleData* data = cloth->lockParticleData();
        // Copied while the lock is held, so callers keep a snapshot that later steps cannot
        // change.
        std::vector<PhysicsKit::ClothParticle> out(data->particles, data->particles + cloth->getNbParticles());
        data->unlock();
        return out;
    }
};
} // namespace

// --- The kit's cloth ------------------------------------------------------------------------------

TEST_F(PhysicsTest, KitClothHangsFromItsFixedRowAndTethersHoldTheLength)
{
    KitSheet sheet(5);
    sheet.cloth->setSolverFrequency(240.0f);
    sheet.cloth->setTetherConfig(PhysicsKit::ClothTetherConfig{1.0f, 1.0f});
    // Three seconds. Falling freely for that long would cover about 44 units, so the row limits
    // checked below can hold only if the cloth keeps its length.
    sheet.Step(180);
    const std::vector<PhysicsKit::ClothParticle> out = sheet.Read();
    EXPECT_EQ(sheet.cloth->GetLastIterationCount(), 4u) << "240 Hz at 60 frames a second";
    for (int i = 0; i < 25; ++i)
    {
        ASSERT_TRUE(IsFinite(out[i].pos));
        if (i < 5)
        {
            EXPECT_EQ(out[i].pos, sheet.particles[i].pos) << "fixed particle " << i;
        }
        else
        {
            EXPECT_LT(out[i].pos.y, -0.5f) << "free particle " << i << " hangs";
        }
        // No particle is further from the fixed row than the mesh lets it be.
        const int row = i / 5;
        // Rows lie one unit apart, so row 4 may hang at most 4 units below the fixed row, plus a
        // small tolerance.
        EXPECT_LE(std::fabs(out[i].pos.y), float(row) * 1.0f + 1e-3f) << i;
    }
}

TEST_F(PhysicsTest, KitClothConstraintsAndSpheresBoundTheParticles)
{
    // With no pinned row every particle has weight, so particle 0 is held by its motion constraint
    // of radius 0 and by nothing else.
    KitSheet sheet(4, false);
    // Each particle may move 0.25 from its start; particle 0 not at all.
    std::vector<PhysicsKit::ClothSphere> motion;
    // The list is still empty while the first entry is being built, which gives radius 0 to
    // particle 0 and 0.25 to the rest.
    for (const PhysicsKit::ClothParticle& p : sheet.particles)
        motion.push_back({p.pos, motion.empty() ? 0.0f : 0.25f});
    sheet.cloth->setMotionConstraints(motion.data());
    // A sphere under particle 5 that it may not enter.
    const PhysicsKit::ClothSphere sphere{sheet.particles[5].pos + Vector3f(0, -0.3f, 0), 0.2f};
    // The sphere's top is 0.1 below particle 5. Its motion constraint alone would let the particle
    // drop 0.25, to within 0.05 of the sphere's centre, so the collision has to stop it first.
    sheet.cloth->setCollisionSpheres(&sphere, 1);
    sheet.Step(60);
    const std::vector<PhysicsKit::ClothParticle> out = sheet.Read();
    EXPECT_EQ(out[0].pos, sheet.particles[0].pos);
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_LE(Magnitude(out[i].pos - sheet.particles[i].pos), 0.25f + 1e-4f) << i;
        EXPECT_GE(Magnitude(out[i].pos - sphere.pos), sphere.radius - 1e-4f) << i;
    }
    // A capsule naming a sphere past the list is refused; a shorter list drops the capsules beyond it.
    LogCapture log;
    sheet.cloth->addCollisionCapsule(0, 1);
    EXPECT_EQ(sheet.cloth->getNbCollisionCapsules(), 0u);
    const PhysicsKit::ClothSphere two[] = {sphere, sphere};
    sheet.cloth->setCollisionSpheres(two, 2);
    // With two spheres listed, the call refused above names valid ones. Cutting the list back to
    // one must then remove the capsule, or it would point at a sphere that is gone.
    sheet.cloth->addCollisionCapsule(0, 1);
    sheet.cloth->setCollisionSpheres(two, 1);
    EXPECT_EQ(sheet.cloth->getNbCollisionCapsules(), 0u);
}

TEST_F(PhysicsTest, KitClothSleepsBelowTheSleepVelocityAndWakes)
{
    KitSheet sheet(3);
    // Without gravity nothing moves, so the cloth counts as quiet from the first step.
    sheet.scene->setGravity(Vector3f::zero);
    sheet.cloth->setSleepLinearVelocity(0.1f);
    // 23 frames are 0.383 s and the two more below make 0.417 s. Frame 24, right at the limit, is
    // not tested because rounding could decide it either way.
    sheet.Step(23);
    EXPECT_FALSE(sheet.cloth->isSleeping()) << "quiet for less than the wake counter's 0.4 s";
    sheet.Step(2);
    EXPECT_TRUE(sheet.cloth->isSleeping());
    // A sleeping cloth is not stepped: gravity moves nothing until it wakes.
    sheet.scene->setGravity(Vector3f(0, kGravity, 0));
    sheet.Step(5);
    // Particle 8 is the far corner of the last row and free, so it would have dropped had the
    // cloth been stepped.
    EXPECT_EQ(sheet.Read()[8].pos, sheet.particles[8].pos);
    sheet.cloth->wakeUp();
    sheet.Step(5);
    EXPECT_LT(sheet.Read()[8].pos.y, 0.0f);
}

TEST_F(PhysicsTest, KitClothFollowsItsFrameByTheInertiaScale)
{
    for (float inertia : {0.0f, 1.0f})
    {
        KitSheet sheet(3, false);
        sheet.scene->setGravity(Vector3f::zero);
        sheet.cloth->setInertiaScale(inertia);
        // Moves the cloth's frame by 1 along x. Particle positions are local to that frame, so a
        // particle that stays put in the world appears to move by -1.
        sheet.cloth->setTargetPose(PhysicsKit::Pose(Vector3f(1, 0, 0), Quaternionf::identity));
        sheet.Step(1);
        // Inertia 0: the particles move with the frame (same local place); 1: they stay in the world.
        const Vector3f local = sheet.Read()[4].pos;
        // Particle 4 starts at x = 1: with inertia 0 it stays at local 1, with inertia 1 it ends
        // at local 0.
        EXPECT_NEAR(local.x, sheet.particles[4].pos.x - inertia, 1e-4f) << inertia;
    }
}

// --- The generator --------------------------------------------------------------------------------

TEST(ClothRandom, FirstDrawsFollowTheXorshiftFromSeedOne)
{
    Tavix::ClothRandom random{};
    random.Seed(1);
    // Each state word is the one before times a constant plus 1, wrapping at 32 bits. From seed 1
    // the second word is 1812433253 + 1 = 1812433254.
    uint32_t x = 1, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
    EXPECT_EQ(random.x, 1u);
    EXPECT_EQ(random.y, 1812433254u);
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // The fraction is drawn from a copy, so that it uses the same draw as the Next call below
        // without moving the real generator on. It takes the low 23 bits and scales them by about
        // 1 / 2^23.
        Tavix::ClothRandom copy = random;
        EXPECT_EQ(copy.NextFraction(), float(w & 0x7FFFFF) * 1.192093e-7f);
        EXPECT_EQ(random.Next(), w) << "draw " << i;
    }
}

// --- The component --------------------------------------------------------------------------------

class ClothTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // A module that is already installed is used as it is. Otherwise the fixture makes one,
        // and a non-null m_Module records that it has to remove it again.
        if (GetICloth() == nullptr)
        {
            m_Module = TAVIX_NEW(ClothModule, MemoryLabel::Physics);
            SetICloth(m_Module);
        }
        GetICloth()->StartUp();
        // The smoothed step is global. At zero, the next update takes its delta unblended, so no
        // test inherits timing from the one before.
        SetClothSmoothedDeltaTime(0.0f);
    }
    // Goes from users to what they use: the base fixture's teardown, then the cloth scene, the
    // module and finally the meshes.
    void TearDown() override
    {
        PhysicsTest::TearDown();
        GetICloth()->ReleaseClothScene();
        if (m_Module != nullptr)
        {
            // The global pointer is cleared before the module is deleted, so that it never refers
            // to freed memory.
            SetICloth(nullptr);
            TAVIX_DELETE(m_Module, MemoryLabel::Physics);
        }
        for (Mesh* mesh : m_Meshes)
            DestroyAndFreeObject(mesh);
    }

    // A game object with a skinned renderer of an n × n grid and a cloth whose first row is fixed.
    Cloth* MakeCloth(int n, float fixedRowDistance = 0.0f)
    {
        GameObject* owner = MakeObject("Sheet");
        SkinnedMeshRenderer* renderer = Add<SkinnedMeshRenderer>(owner);
        m_Meshes.push_back(MakeGridMesh(n));
        renderer->SetSharedMesh(m_Meshes.back());
        Cloth* cloth = Add<Cloth>(owner);
        dynamic_array<ClothConstrainCoefficients> coefficients(MemoryLabel::Test);
        for (int i = 0; i < n * n; ++i)
            coefficients.push_back(ClothConstrainCoefficients{i < n ? fixedRowDistance : FLT_MAX, FLT_MAX});
        cloth->SetCoefficients(coefficients);
        // Drops any kit cloth the component already has, so that the new one is built from the
        // coefficients just set.
        cloth->Cleanup();
        cloth->Create();
        m_Skin.assign(size_t(n) * n, Vector3f::zero);
        // Same order as the grid mesh: with n = 3, vertex 5 is at (2, 0, 1). The array serves one
        // cloth at a time, since making another overwrites it.
        for (int i = 0; i < n * n; ++i)
            m_Skin[i] = Vector3f(float(i % n), 0.0f, float(i / n));
        return cloth;
    }
    // One cloth frame: hand-over, step, read-back, late update.
    void Frame(Cloth& cloth, float dt = kFrame)
    {
        // The step writes its result into m_Skin and nothing resets it, so from the second frame
        // on the cloth is handed its own last shape instead of the flat grid.
        cloth.SetUpSkinnedData(m_Skin.data(), nullptr, sizeof(Vector3f));
        ClothUpdateBegin(dt);
        cloth.LateUpdateWithDelta(dt, 1.0f / dt);
    }

    // Set only when this fixture installed the module itself; null means it belongs to someone
    // else.
    ClothModule* m_Module = nullptr;
    // Meshes made for the cloths, owned by the fixture and destroyed at the end of TearDown.
    std::vector<Mesh*> m_Meshes;
    // Input and output at once: the skinned positions handed to the cloth, then the simulated ones
    // read back.
    std::vector<Vector3f> m_Skin;
};

TEST_F(ClothTest, SettersClampWithTheirMessages)
{
    Cloth* cloth = Add<Cloth>(MakeObject("Plain"));
    struct Case
    {
        void (Cloth::*set)(float);
        float (Cloth::*get)() const;
        float value, stored;
        const char* message;
    };
    // A value out of range is reported and clamped, as 0.5 Hz becomes 1. Stretching stiffness 0 is
    // reported too, yet is stored as 0. A null message means that nothing at all may be logged.
    const Case cases[] = {
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 0.0f, 0.0f, "value must be greater than 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 1.5f, 1.0f, "value must be smaller than or equal to 1"},
        {&Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, -1.0f, 0.0f, "value must be greater than or equal to 0"},
        {&Cloth::SetDamping, &Cloth::GetDamping, 2.0f, 1.0f, "value must be smaller than or equal to 1"},
        {&Cloth::SetFriction, &Cloth::GetFriction, 0.25f, 0.25f, nullptr},
        {&Cloth::SetCollisionMassScale, &Cloth::GetCollisionMassScale, 1e6f, 1e6f, nullptr},
        {&Cloth::SetSolverFrequency, &Cloth::GetSolverFrequency, 0.5f, 1.0f, "value must be greater than or equal to 1"},
        {&Cloth::SetSleepThreshold, &Cloth::GetSleepThreshold, -0.1f, 0.0f, "value must be greater than or equal to 0"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the counts from adding up across the table.
        LogCapture log;
        (cloth->*c.set)(c.value);
        EXPECT_EQ((cloth->*c.get)(), c.stored) << c.value;
        EXPECT_EQ(log.Entries().size(), c.message != nullptr ? 1u : 0u) << c.value;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.CountContaining(c.message, kLogTypeError), 1u) << c.message;
        }
    }
    cloth->Reset();
    EXPECT_EQ(cloth->GetSolverFrequency(), 120.0f);
    EXPECT_EQ(cloth->GetFriction(), 0.5f);
    EXPECT_EQ(cloth->GetStretchingStiffness(), 1.0f);
}

TEST_F(ClothTest, CreationStopsWithItsMessages)
{
    {
        // Adding a cloth brings its renderer along: only a cloth on no game object meets none.
        LogCapture log;
        // Made directly, without a game object, so there is no renderer for Create to find. The
        // test has to destroy it itself.
        Cloth* lonely = NewObject<Cloth>();
        lonely->Create();
        EXPECT_EQ(log.CountContaining("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", kLogTypeError), 1u);
        EXPECT_EQ(lonely->GetKitCloth(), nullptr);
        DestroyAndFreeObject(lonely);
    }
    LogCapture log;
    Cloth* pinned = MakeCloth(3, 0.0f);
    EXPECT_NE(pinned->GetKitCloth(), nullptr);
    EXPECT_TRUE(pinned->GetHasFixedParticles());
    EXPECT_EQ(pinned->GetCoefficients().size(), 9u);

    dynamic_array<ClothConstrainCoefficients> allFixed(MemoryLabel::Test);
    // One entry for each of the 9 vertices of the 3 × 3 grid, all at distance 0.
    allFixed.resize_initialized(9, ClothConstrainCoefficients{0.0f, FLT_MAX});
    pinned->SetCoefficients(allFixed);
    pinned->Cleanup();
    pinned->Create();
    // The cloth that existed before Cleanup must not survive the refused creation.
    EXPECT_EQ(pinned->GetKitCloth(), nullptr);
    // At least one, since the count leaves room for the warning to be logged more than once.
    EXPECT_GE(log.CountContaining("All cloth particles are fixed so the Cloth component is not initialized"), 1u);
}

TEST_F(ClothTest, ClothWithoutFixedParticlesHasNoTethers)
{
    Cloth* loose = MakeCloth(3, FLT_MAX);
    ASSERT_NE(loose->GetKitCloth(), nullptr);
    EXPECT_FALSE(loose->GetHasFixedParticles());
    // Tethers hold free particles to fixed ones. With none fixed there is nothing to hold to, so
    // their stiffness is set to 0.
    EXPECT_EQ(loose->GetKitCloth()->getTetherConfig().stiffness, 0.0f);
    Cloth* pinned = MakeCloth(3, 0.0f);
    EXPECT_EQ(pinned->GetKitCloth()->getTetherConfig().stiffness, 1.0f);
}

TEST_F(ClothTest, PinnedClothHangsUnderRandomAccelerationAndReadsBack)
{
    Cloth* cloth = MakeCloth(6, 0.0f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // Acts along x and z only, so the drop in y checked below is the work of gravity.
    cloth->SetRandomAcceleration(Vector3f(5.0f, 0.0f, 5.0f));
    for (int frame = 0; frame < 120; ++frame)
        Frame(*cloth);
    for (size_t i = 0; i < m_Skin.size(); ++i)
    {
        ASSERT_TRUE(IsFinite(m_Skin[i])) << i;
        if (i < 6)
        {
            EXPECT_NEAR(m_Skin[i].y, 0.0f, 1e-5f) << "fixed vertex " << i;
        }
    }
    // Vertex 33 is row 5, column 3 of the 6 × 6 grid, on the edge opposite the fixed row.
    EXPECT_LT(m_Skin[33].y, -1.0f) << "the free edge hangs";
    // The skin starts flat, with no height. A y extent above 0.5 can come only from the simulated
    // shape.
    EXPECT_GT(cloth->GetBoundsExtents().y, 0.5f) << "bounds follow the read-back";
}

TEST_F(ClothTest, EnablingFadesInOverATenthOfASecond)
{
    Cloth* cloth = MakeCloth(4, 0.0f);
    cloth->SetEnabled(false);
    // Disabling is counted, and the kit cloth is put to sleep while the count is above zero.
    EXPECT_EQ(cloth->GetDisableCount(), 1);
    EXPECT_TRUE(cloth->GetKitCloth()->isSleeping());
    cloth->SetEnabled(true);
    EXPECT_EQ(cloth->GetDisableCount(), 0);
    EXPECT_FALSE(cloth->GetKitCloth()->isSleeping());
    EXPECT_EQ(cloth->GetBlendWeight(), 0.0f);
    // The first frames stay at the skin; the weight reaches 1 after 0.1 s.
    Frame(*cloth, 0.025f);
    EXPECT_NEAR(m_Skin[13].y, 0.0f, 1e-4f) << "weight 0: the skinned shape";
    // The read-back used the weight from before the late update, which then adds 0.025 / 0.1 =
    // 0.25. Three more frames bring it to 1.
    EXPECT_FLOAT_EQ(cloth->GetBlendWeight(), 0.25f);
    for (int i = 0; i < 3; ++i)
        Frame(*cloth, 0.025f);
    EXPECT_FLOAT_EQ(cloth->GetBlendWeight(), 1.0f);
    // A fifth frame would add up to 1.25 without the limit.
    Frame(*cloth, 0.025f);
    EXPECT_EQ(cloth->GetBlendWeight(), 1.0f) << "it stops at the target";
}

TEST_F(ClothTest, ExternalAccelerationWakesOnlyWhenItChanges)
{
    Cloth* cloth = MakeCloth(3, 0.0f);
    cloth->LateUpdateWithDelta(kFrame, 1.0f / kFrame); // the wake-up creation asked for
    cloth->GetKitCloth()->putToSleep();
    cloth->SetExternalAcceleration(Vector3f::zero);
    cloth->LateUpdateWithDelta(kFrame, 1.0f / kFrame);
    EXPECT_TRUE(cloth->GetKitCloth()->isSleeping()) << "the same value does not wake it";
    cloth->SetExternalAcceleration(Vector3f(1, 0, 0));
    // The setter merely marks the parameters; the late update passes them on, wakes the cloth and
    // clears the mark.
    EXPECT_TRUE(cloth->GetParametersDirty());
    cloth->LateUpdateWithDelta(kFrame, 1.0f / kFrame);
    EXPECT_FALSE(cloth->GetKitCloth()->isSleeping());
    EXPECT_FALSE(cloth->GetParametersDirty());
    // Put to sleep by the component (disabled), a new value does not wake it.
    cloth->SetEnabled(false);
    cloth->SetExternalAcceleration(Vector3f(2, 0, 0));
    cloth->LateUpdateWithDelta(kFrame, 1.0f / kFrame);
    EXPECT_TRUE(cloth->GetKitCloth()->isSleeping());
}

TEST_F(ClothTest, SphereColliderPairsAndUnresolvableEntries)
{
    Cloth* cloth = MakeCloth(3, 0.0f);
    SphereCollider* a = Make<SphereCollider>("A", Vector3f(1, -1, 1));
    SphereCollider* b = Make<SphereCollider>("B", Vector3f(2, -1, 1));
    // A pair stands for a capsule between two spheres, and one collider named twice collapses to a
    // single sphere.
    cloth->GetSphereColliders().push_back({a, a});
    cloth->SetupColliders();
    EXPECT_EQ(cloth->GetUsedSphereColliders().size(), 1u);
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionCapsules(), 0u) << "the same collider twice: one sphere";

    cloth->GetSphereColliders().clear();
    // A pair with one empty side still gives its sphere but no capsule. The next pair names the
    // same collider a again, which is shared: two spheres in total, not three, and one capsule.
    cloth->GetSphereColliders().push_back({a, PPtr<SphereCollider>()});
    cloth->GetSphereColliders().push_back({a, b});
    cloth->SetupColliders();
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionSpheres(), 2u);
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionCapsules(), 1u);

    // A collider that stops resolving: the colliders are set up again, no capsule names a lost sphere.
    DestroyObjectChecked(a->GetGameObjectPtr(), false);
    cloth->SetUpSkinnedData(m_Skin.data(), nullptr, sizeof(Vector3f));
    // Only b is left. The pair a, b loses its capsule along with a, while b stays on as a plain
    // sphere.
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionSpheres(), 1u);
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionCapsules(), 0u);
}

TEST_F(ClothTest, NewMeshRebuildsTheClothAndEmptiesTheCoefficients)
{
    Cloth* cloth = MakeCloth(3, 0.0f);
    SkinnedMeshRenderer* renderer = cloth->GetGameObjectPtr()->GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(renderer->GetCloth(), cloth);
    // Goes from 9 vertices to 4 while the cloth still holds 9 coefficients, so the old entries no
    // longer fit the mesh.
    m_Meshes.push_back(MakeGridMesh(2));
    renderer->SetSharedMesh(m_Meshes.back());
    // The new mesh has 4 vertices: the hand-over rebuilds and reads no further than they go.
    std::vector<Vector3f> small = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    cloth->SetUpSkinnedData(small.data(), nullptr, sizeof(Vector3f));
    EXPECT_EQ(cloth->GetVertexCount(), 4u);
    EXPECT_EQ(cloth->GetCoefficients().size(), 4u);
    EXPECT_FALSE(cloth->GetHasFixedParticles()) << "the emptied coefficients come back unconstrained";
    // Destroying the cloth leaves no reference in its renderer.
    DestroyObjectChecked(cloth, false);
    EXPECT_EQ(renderer->GetCloth(), nullptr);
}

TEST_F(ClothTest, StoredFormRoundTrips)
{
    Cloth* cloth = Add<Cloth>(MakeObject("Stored"));
    cloth->SetDamping(0.25f);
    cloth->SetExternalAcceleration(Vector3f(1, 2, 3));
    cloth->GetCoefficients().push_back(ClothConstrainCoefficients{0.5f, 0.25f});
    SphereCollider* sphere = Make<SphereCollider>("S");
    cloth->GetSphereColliders().push_back({sphere, sphere});
    dynamic_array<uint8_t> stored(MemoryLabel::Test);
    {
        MemoryCacheWriter sink(stored);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        cloth->VirtualTransfer(writer);
        // Finishes the writer before the bytes are read; until then the stored array may be
        // incomplete.
        writer.GetCachedWriter().CompleteWriting();
    }
    // Read back into the same component after changing it: the stored form carries the owning game
    // object, so a cloth of another game object would be moved onto this one.
    Cloth* read = cloth;
    // Each value is changed or emptied first, so the checks below can pass only if the read really
    // restores it.
    read->SetDamping(0.75f);
    read->SetExternalAcceleration(Vector3f(0, 0, 0));
    read->GetCoefficients().clear();
    read->GetSphereColliders().clear();
    MemoryCacheReader source(stored);
    StreamReader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, stored.size());
    read->VirtualTransfer(reader);
    reader.GetCachedReader().End();
    EXPECT_EQ(read->GetDamping(), 0.25f);
    EXPECT_EQ(read->GetExternalAcceleration(), Vector3f(1, 2, 3));
    ASSERT_EQ(read->GetCoefficients().size(), 1u);
    EXPECT_EQ(read->GetCoefficients()[0].collisionSphereDistance, 0.25f);
    ASSERT_EQ(read->GetSphereColliders().size(), 1u);
    // Compared by instance ID, because what is stored is a reference to the collider and not the
    // collider itself.
    EXPECT_EQ(read->GetSphereColliders()[0].second.GetInstanceID(), sphere->GetInstanceID());
}

TEST_F(ClothTest, TypeTreeListsTheFieldsInOrder)
{
    Cloth* cloth = Add<Cloth>(MakeObject("Tree"));
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, cloth, 0);
    // The transfer needs an enclosing root node; the component's fields become its children.
    builder.BeginTransfer("Base", "Cloth", cloth, kNoTransferMetaFlags);
    cloth->VirtualTransfer(builder);
    builder.EndTransfer();
    const char* const after[][2] = {
        {"m_StretchingStiffness", "float"}, {"m_BendingStiffness", "float"}, {"m_UseTethers", "bool"},
        {"m_UseGravity", "bool"}, {"m_Damping", "float"}, {"m_ExternalAcceleration", "Vector3f"},
        {"m_RandomAcceleration", "Vector3f"}, {"m_WorldVelocityScale", "float"}, {"m_WorldAccelerationScale", "float"},
        {"m_Friction", "float"}, {"m_CollisionMassScale", "float"}, {"m_UseContinuousCollision", "bool"},
        {"m_UseVirtualParticles", "bool"}, {"m_SolverFrequency", "float"}, {"m_SleepThreshold", "float"},
        {"m_Coefficients", "vector"}, {"m_CapsuleColliders", "vector"}, {"m_SphereColliders", "vector"},
    };
    // Starts at the first cloth field, so whatever the base classes write before it does not
    // matter. Next moves between siblings and does not descend into the arrays.
    TypeTreeIterator field = tree.Root().FindChild("m_StretchingStiffness");
    for (const auto& expected : after)
    {
        ASSERT_FALSE(field.IsNull()) << expected[0];
        EXPECT_STREQ(field.Name(), expected[0]);
        EXPECT_STREQ(field.Type(), expected[1]) << expected[0];
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull()) << "nothing after the sphere colliders";
    EXPECT_EQ(tree.Root().FindChild("m_SolverFrequency").GetNode().m_MetaFlags & 0x800000u, 0x800000u);
    // Dotted paths lead down through the nested nodes to the element type of the arrays.
    EXPECT_STREQ(tree.Root().FindChild("m_Coefficients.Array.data").Type(), "ClothConstrainCoefficients");
    EXPECT_STREQ(tree.Root().FindChild("m_SphereColliders.Array.data.first").Type(), "PPtr<SphereCollider>");
}

// Stored coefficients without their second field: the entries read come in unconstrained there.
TEST_F(ClothTest, ConvertingReaderFillsMissingCoefficientFieldsUnconstrained)
{
    const TypeTree tree = MakeStoredTree({
        {0, "Cloth", "Base", -1},
        {1, "float", "m_Damping", 4},
        {1, "vector", "m_Coefficients", -1, 1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "ClothConstrainCoefficients", "data", 4},
        {4, "float", "maxDistance", 4},
    });
    Cloth* read = Add<Cloth>(MakeObject("Converted"));
    // The bytes follow the stored tree: damping 0.5, an element count of 2, then one float per
    // element, 0 and 0.75. No bytes exist for the second field, so its value has to come from the
    // reader's side.
    ASSERT_TRUE(ReadConverted(tree, StoredBytes().Add(0.5f).Add<int32_t>(2).Add(0.0f).Add(0.75f).Bytes(), *read, "Cloth"));
    EXPECT_EQ(read->GetDamping(), 0.5f);
    ASSERT_EQ(read->GetCoefficients().size(), 2u);
    EXPECT_EQ(read->GetCoefficients()[1].maxDistance, 0.75f);
    EXPECT_EQ(read->GetCoefficients()[0].collisionSphereDistance, FLT_MAX);
    EXPECT_EQ(read->GetCoefficients()[1].collisionSphereDistance, FLT_MAX);
}

// --- The module -----------------------------------------------------------------------------------

TEST_F(ClothTest, SmoothedDeltaStartsRawThenBlends)
{
    ClothUpdateBegin(0.02f);
    EXPECT_FLOAT_EQ(GetClothSmoothedDeltaTime(), 0.02f);
    ClothUpdateBegin(0.04f);
    // The new delta weighs 0.7 and the previous smoothed value 0.3: 0.028 + 0.006 = 0.034.
    EXPECT_FLOAT_EQ(GetClothSmoothedDeltaTime(), 0.7f * 0.04f + 0.3f * 0.02f);
}

// Paused time: no step, the particles keep their places, and the read-back still writes them.
TEST_F(ClothTest, ZeroDeltaSkipsTheStepButReadsBack)
{
    Cloth* cloth = MakeCloth(4, 0.0f);
    for (int frame = 0; frame < 20; ++frame)
        Frame(*cloth);
    const std::vector<Vector3f> hanging = m_Skin;
    ASSERT_LT(hanging[15].y, -0.1f);
    // The free vertices get a height the cloth never reaches, so any that the read-back skipped
    // would show. The fixed row keeps its real place, because fixed particles follow the skin.
    std::fill(m_Skin.begin(), m_Skin.end(), Vector3f(0, 5, 0));
    for (int i = 0; i < 4; ++i)
        m_Skin[i] = hanging[i];
    cloth->SetUpSkinnedData(m_Skin.data(), nullptr, sizeof(Vector3f));
    ClothUpdateBegin(0.0f);
    // Exact equality is right here: without a step the particles are written back unchanged.
    for (size_t i = 0; i < m_Skin.size(); ++i)
        EXPECT_EQ(m_Skin[i], hanging[i]) << i;
}

TEST_F(ClothTest, SceneIsReleasedOnceNoClothIsLeft)
{
    Cloth* cloth = MakeCloth(3, 0.0f);
    ASSERT_NE(PeekClothScene(), nullptr);
    ClothUpdateBegin(kFrame);
    EXPECT_NE(PeekClothScene(), nullptr) << "a cloth is in it";
    DestroyObjectChecked(cloth, false);
    // Destroying the last cloth does not free the scene by itself; the next update finds it empty
    // and releases it.
    ClothUpdateBegin(kFrame);
    EXPECT_EQ(PeekClothScene(), nullptr);
    // A new cloth makes a new scene; releasing the physics scene takes it along.
    Cloth* again = MakeCloth(3, 0.0f);
    EXPECT_NE(PeekClothScene(), nullptr);
    PhysicsManager::ReleaseScene();
    EXPECT_EQ(PeekClothScene(), nullptr);
    EXPECT_EQ(again->GetKitCloth(), nullptr) << "its kit cloth went with the scene";
    // The cloth component outlived the physics scene and just lost its kit cloth. A new physics
    // scene has to exist before it can be built again.
    PhysicsManager::CreateScene(false, true);
    // The next hand-over makes the cloth anew in a new scene, and it simulates there.
    for (int frame = 0; frame < 10; ++frame)
        Frame(*again);
    ASSERT_NE(again->GetKitCloth(), nullptr);
    EXPECT_EQ(again->GetKitCloth()->getScene(), PeekClothScene());
    // Vertex 8 is the free far corner. Having dropped below zero shows that the rebuilt cloth is
    // really stepped in the new scene.
    EXPECT_LT(m_Skin[8].y, 0.0f);
}
