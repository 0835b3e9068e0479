// Where the emitter shapes put new particles and which way they send them: measured over many
// particles against each shape's geometry, plus the blends, the alignment and settings that are
// not finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTolerance = 1e-4f;
// Serves both as the system's particle limit and as the number requested by each emission, so one
// batch fills the system exactly.
constexpr int kParticles = 400;

// Gives each test a system with its shape module switched on and a constant start speed of 1. At
// that speed a particle's velocity equals its emission direction, so the tests can compare
// velocities with unit vectors directly.
class ShapeEmissionTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        system = MakeSystem();
        system->GetInitialModule().maxNumParticles = kParticles;
        SetConstant(system->GetInitialModule().startSpeed, 1.0f);
        SetConstant(system->GetInitialModule().startLifetime, 10.0f);
        system->GetShapeModule().enabled = true;
    }

    // The start point and the start velocity of every particle emitted.
    struct Start
    {
        Vector3f p;
        Vector3f v;
    };
    // Emits a full batch and copies it out of the storage, so the result stays valid when a later
    // call empties the storage again.
    std::vector<Start> EmitAll()
    {
        // The previous batch has to go first: the particle limit equals one batch, so a full
        // system would have no room for the next.
        system->GetStorage().Resize(0);
        system->Emit(kParticles);
        const ParticleStorage& storage = system->GetStorage();
        std::vector<Start> starts;
        for (int i = 0; i < storage.Count(); ++i)
            starts.push_back({Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]),
                              Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i])});
        return starts;
    }

    ParticleSystem* system = nullptr;
};

// Distance from the Z axis, the axis that the cones and discs are built around.
float RadiusXY(const Vector3f& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// The angle of a direction from +Z.
float AngleFromZ(const Vector3f& v)
{
    // The result is 0 along +Z, pi / 2 within the XY plane and pi along -Z. Using atan2 avoids a
    // division by zero when v.z is 0.
    return std::atan2(RadiusXY(v), v.z);
}
} // namespace

TEST_F(ShapeEmissionTests, EachShapeStartsItsParticlesOnItsGeometryAndAimsThemItsWay)
{
    // The cone cases leave the angle alone, so this must equal the 25 degrees that ResetToDefaults
    // gives the shape.
    const float cone = 25.0f * kPi / 180.0f;
    struct Case
    {
        const char* what;
        int type;
        std::function<void(ShapeModule&)> setup;
        // Checks one particle's start; the whole set is checked by `spread`.
        std::function<void(const Vector3f& p, const Vector3f& v)> check;
    };
    // Each row changes only the settings its shape depends on; the rest come from the defaults
    // restored before each case. The checks apply to single particles, so they state limits that
    // every point must meet.
    const Case cases[] = {
        {"sphere surface", kParticleShapeSphereSurface, [](ShapeModule& s) { s.radius = 1.0f; },
         [](const Vector3f& p, const Vector3f& v) {
             EXPECT_NEAR(Magnitude(p), 1.0f, kTolerance);
             // On a unit sphere the position is itself the outward unit vector, so at speed 1
             // velocity and position must be equal.
             EXPECT_NEAR(Magnitude(v - p), 0.0f, kTolerance) << "outward";
         }},
        {"sphere volume", kParticleShapeSphereVolume, [](ShapeModule& s) { s.radius = 1.0f; },
         [](const Vector3f& p, const Vector3f& v) {
             // Volume grows with the cube of the radius, so a lower limit of 0.005 on the volume
             // fraction becomes a distance of about 0.171.
             EXPECT_GE(Magnitude(p), std::cbrt(0.005f) - kTolerance);
             EXPECT_LE(Magnitude(p), 1.0f + kTolerance);
             EXPECT_NEAR(Magnitude(v), 1.0f, kTolerance);
         }},
        {"hemisphere surface", kParticleShapeHemisphereSurface, [](ShapeModule& s) { s.radius = 2.0f; },
         [](const Vector3f& p, const Vector3f&) {
             EXPECT_NEAR(Magnitude(p), 2.0f, 2 * kTolerance);
             EXPECT_GE(p.z, 0.0f);
         }},
        {"cone base", kParticleShapeConeBase, [](ShapeModule& s) { s.radius = 1.0f; },
         [cone](const Vector3f& p, const Vector3f& v) {
             EXPECT_EQ(p.z, 0.0f);
             EXPECT_LE(RadiusXY(p), 1.0f + kTolerance);
             // Area grows with the square of the radius, so here the limit of 0.005 becomes a
             // distance of about 0.071.
             EXPECT_GE(RadiusXY(p), std::sqrt(0.005f) - kTolerance);
             // Farther out, farther from the axis: the rim at the cone's angle.
             EXPECT_NEAR(std::tan(AngleFromZ(v)), std::sin(cone) * RadiusXY(p) / std::cos(cone), kTolerance);
         }},
        {"cone rim", kParticleShapeConeBaseRim, [](ShapeModule& s) { s.radius = 1.5f; },
         [cone](const Vector3f& p, const Vector3f& v) {
             EXPECT_NEAR(RadiusXY(p), 1.5f, kTolerance);
             EXPECT_NEAR(AngleFromZ(v), cone, kTolerance);
         }},
        {"cone volume", kParticleShapeConeVolume, [](ShapeModule& s) { s.radius = 1.0f, s.length = 5.0f; },
         [cone](const Vector3f& p, const Vector3f& v) {
             // Near the axis a particle goes almost straight up to the cone's length.
             EXPECT_GE(p.z, 0.0f);
             EXPECT_LE(p.z, 5.0f + kTolerance);
             // The cone widens with height: at z = 5 the allowed radius is 1 + 5 * 0.466, about
             // 3.33.
             EXPECT_LE(RadiusXY(p), 1.0f + p.z * std::tan(cone) + kTolerance);
             EXPECT_LE(AngleFromZ(v), cone + kTolerance);
         }},
        {"cone surface", kParticleShapeConeSurface, [](ShapeModule& s) { s.radius = 1.0f, s.length = 5.0f; },
         [cone](const Vector3f& p, const Vector3f& v) {
             // The same widening as in the volume case, but as an equality, since each point must
             // lie on the slanted side.
             EXPECT_NEAR(RadiusXY(p), 1.0f + p.z * std::tan(cone), 10 * kTolerance);
             EXPECT_NEAR(AngleFromZ(v), cone, kTolerance);
         }},
        {"flat box", kParticleShapeBoxVolume, [](ShapeModule& s) { s.boxX = 2.0f, s.boxY = 4.0f, s.boxZ = 0.0f; },
         [](const Vector3f& p, const Vector3f& v) {
             // The box settings are full sizes centred on the origin, so 2 by 4 reaches 1 and 2 to
             // either side. A depth of 0 must give exactly z = 0.
             EXPECT_LE(std::fabs(p.x), 1.0f);
             EXPECT_LE(std::fabs(p.y), 2.0f);
             EXPECT_EQ(p.z, 0.0f);
             EXPECT_NEAR(Magnitude(v - Vector3f(0, 0, 1)), 0.0f, kTolerance);
         }},
        {"box surface", kParticleShapeBoxSurface, [](ShapeModule& s) { s.boxX = s.boxY = s.boxZ = 2.0f; },
         [](const Vector3f& p, const Vector3f&) {
             // A point on a cube's face has at least one coordinate at the half size and none
             // beyond it, so its largest absolute coordinate is 1.
             EXPECT_NEAR(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 1.0f, kTolerance) << "on a face";
         }},
        {"box edges", kParticleShapeBoxEdges, [](ShapeModule& s) { s.boxX = s.boxY = s.boxZ = 2.0f; },
         [](const Vector3f& p, const Vector3f&) {
             // The comparisons are exact, so the shape must place edge points at precisely the
             // half size. An edge lies on two faces and a corner on three, hence at least two
             // matches.
             const int onFaces = (std::fabs(p.x) == 1.0f) + (std::fabs(p.y) == 1.0f) + (std::fabs(p.z) == 1.0f);
             EXPECT_GE(onFaces, 2) << "on an edge";
         }},
        {"quarter disc", kParticleShapeDisc, [](ShapeModule& s) { s.radius = 2.0f, s.arc = 90.0f; },
         [](const Vector3f& p, const Vector3f&) {
             EXPECT_EQ(p.z, 0.0f);
             EXPECT_GE(RadiusXY(p), 0.005f - kTolerance);
             EXPECT_LE(RadiusXY(p), 2.0f + kTolerance);
             // The 90-degree arc starts at +X and sweeps to +Y, so neither coordinate may be
             // negative beyond rounding.
             EXPECT_GE(p.x, -kTolerance);
             EXPECT_GE(p.y, -kTolerance);
         }},
        {"disc rim", kParticleShapeDiscRim, [](ShapeModule& s) { s.radius = 2.0f; },
         [](const Vector3f& p, const Vector3f&) { EXPECT_NEAR(RadiusXY(p), 2.0f, kTolerance); }},
        {"line", kParticleShapeLine, [](ShapeModule& s) { s.radius = 3.0f; },
         [](const Vector3f& p, const Vector3f& v) {
             // A line uses radius as its half length along X, and sends its particles along +Y.
             EXPECT_LE(std::fabs(p.x), 3.0f);
             EXPECT_EQ(p.y, 0.0f);
             EXPECT_NEAR(Magnitude(v - Vector3f(0, 1, 0)), 0.0f, kTolerance);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShapeModule& shape = system->GetShapeModule();
        // The reset comes before the type and the setup, so nothing carries over from the previous
        // case, such as the 90-degree arc into the disc rim.
        shape.ResetToDefaults();
        shape.type = c.type;
        c.setup(shape);
        const std::vector<Start> starts = EmitAll();
        // Without this check an emission that produced nothing would skip the loop and its
        // per-particle checks.
        ASSERT_EQ(starts.size(), size_t(kParticles));
        // The box starts inside out, so the first point replaces all six limits.
        Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const Start& s : starts)
        {
            c.check(s.p, s.v);
            lo = Vector3f(std::min(lo.x, s.p.x), std::min(lo.y, s.p.y), std::min(lo.z, s.p.z));
            hi = Vector3f(std::max(hi.x, s.p.x), std::max(hi.y, s.p.y), std::max(hi.z, s.p.z));
        }
        // The points spread over the shape rather than piling up: the box they fill is wide.
        EXPECT_GT(hi.x - lo.x, 0.5f);
    }
}

// The four parts share one system and build on each other's settings. Each part therefore switches
// off the blend it no longer wants before emitting, and reordering them would change what is
// tested.
TEST_F(ShapeEmissionTests, BlendsTurnTheDirectionAndAlignmentTurnsTheParticle)
{
    ShapeModule& shape = system->GetShapeModule();
    shape.type = kParticleShapeBoxVolume;
    // Fully outward from a box: each direction points from the centre to its point.
    shape.sphericalDirectionAmount = 1.0f;
    for (const auto& start : EmitAll())
        EXPECT_NEAR(Magnitude(start.v - Normalize(start.p)), 0.0f, kTolerance);

    // Half random: the blend of two unit vectors is mostly shorter, so the start is slower.
    shape.sphericalDirectionAmount = 0.0f;
    shape.randomDirectionAmount = 0.5f;
    // Halfway between two unit vectors the length is the cosine of half the angle between them:
    // about 0.71 for perpendicular ones. Anything over roughly 52 degrees apart falls below 0.9,
    // so at least one of the particles must do so.
    float slowest = 1.0f;
    for (const auto& start : EmitAll())
    {
        EXPECT_LE(Magnitude(start.v), 1.0f + kTolerance);
        slowest = std::min(slowest, Magnitude(start.v));
    }
    EXPECT_LT(slowest, 0.9f);

    // A cone of angle 0 sends everything along +Z, whatever the random amount.
    shape.type = kParticleShapeConeBase;
    shape.angle = 0.0f;
    shape.randomDirectionAmount = 1.0f;
    for (const auto& start : EmitAll())
        EXPECT_NEAR(Magnitude(start.v - Vector3f(0, 0, 1)), 0.0f, kTolerance);

    // Aligned to +Z: pitch 0, yaw half a turn, added to the start rotation.
    shape.type = kParticleShapeBoxVolume;
    // With the random blend off, the box sends everything along +Z again, which gives the
    // alignment a known direction.
    shape.randomDirectionAmount = 0.0f;
    shape.alignToDirection = true;
    // Pitch and yaw are stored in the X and Y rotation, so the storage must be in 3D rotation mode
    // before the particles are emitted.
    system->GetStorage().rotation3D = true;
    EmitAll();
    const ParticleStorage& storage = system->GetStorage();
    for (int i = 0; i < storage.Count(); ++i)
    {
        EXPECT_NEAR(storage.rotationX[i], 0.0f, kTolerance);
        EXPECT_NEAR(storage.rotationY[i], kPi, kTolerance);
    }
}

// The settings-based bounds decide culling: every start point must lie inside the shape's own box.
TEST_F(ShapeEmissionTests, EveryStartPointLiesInsideTheShapesBounds)
{
    ShapeModule& shape = system->GetShapeModule();
    // Radius and length stay fixed for the whole test while the loops vary the type and the angle.
    shape.radius = 1.0f;
    shape.length = 5.0f;
    for (int type : {kParticleShapeConeVolume, kParticleShapeConeSurface, kParticleShapeConeBase, kParticleShapeSphereVolume,
                     kParticleShapeHemisphereVolume, kParticleShapeBoxVolume, kParticleShapeDisc})
    {
        for (float angle : {5.0f, 25.0f, 60.0f})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " angle " << angle);
            shape.type = type;
            shape.angle = angle;
            Vector3f low, high;
            // The box is computed from the settings alone, before any particle exists, and the
            // emission that follows is measured against it.
            shape.ComputeBounds(low, high, Vector3f(1, 1, 1), 0.0f, 0.0f);
            float highest = 0.0f;
            for (const Start& start : EmitAll())
            {
                highest = std::max(highest, start.p.z);
                for (int axis = 0; axis < 3; ++axis)
                {
                    EXPECT_GE(start.p[axis], low[axis] - kTolerance) << "axis " << axis;
                    EXPECT_LE(start.p[axis], high[axis] + kTolerance) << "axis " << axis;
                }
            }
            // Cone particles travel along their own direction, so a rim point rises only length *
            // cos(angle), while one near the axis rises almost the full length. At 25 degrees that
            // is 4.53 against 5, so bounds based on the rim's height would be too low. At 5
            // degrees the gap is only about 0.02, too thin to count on a random point landing in
            // it, so that angle is left out.
            if (type == kParticleShapeConeVolume && angle > 20.0f)
            {
                EXPECT_GT(highest, 5.0f * std::cos(angle * kPi / 180.0f)) << "points near the axis pass the rim's height";
            }
        }
    }
}

TEST_F(ShapeEmissionTests, SettingsThatAreNotFiniteStillGiveFinitePositions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type : {kParticleShapeSphereVolume, kParticleShapeConeVolume, kParticleShapeBoxSurface, kParticleShapeDisc, kParticleShapeLine})
    {
        for (float bad : {nan, inf, -inf})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " value " << bad);
            ShapeModule& shape = system->GetShapeModule();
            shape.type = type;
            // All these settings go bad together, so whichever of them a shape type reads, it
            // meets the bad value.
            shape.radius = shape.angle = shape.length = shape.boxX = shape.boxY = shape.boxZ = shape.arc = bad;
            shape.randomDirectionAmount = shape.sphericalDirectionAmount = bad;
            for (const auto& start : EmitAll())
            {
                // isfinite rejects NaN as well as both infinities, so one check covers all the
                // ways a bad setting could come through.
                EXPECT_TRUE(std::isfinite(start.p.x) && std::isfinite(start.p.y) && std::isfinite(start.p.z));
                EXPECT_TRUE(std::isfinite(start.v.x) && std::isfinite(start.v.y) && std::isfinite(start.v.z));
            }
        }
    }
}

// Follows a mesh source through its whole life: resolved on load, referenced between BeginUpdate
// and EndUpdate, and dropped when the mesh is destroyed.
TEST_F(ShapeEmissionTests, AMeshSourceGivesItsBoundsIsHeldForAnUpdateAndIsForgottenWhenDeleted)
{
    Mesh* mesh = NewObject<Mesh>();
    // One triangle: a submesh without indices would make the shape forget the mesh.
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    // These bounds are deliberately unlike the triangle's, whose corners all have z = 0, so
    // finding them in the module shows they were read from the mesh's local box.
    mesh->SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2)));
    ShapeModule& shape = system->GetShapeModule();
    shape.type = kParticleShapeMeshAsset;
    shape.mesh = PPtr<Mesh>(mesh);
    shape.meshMaterialIndex = 5; // the mesh has one submesh: index 0 is the only one left
    // Loading turns the stored reference into a mesh pointer, copies the mesh's bounds and brings
    // the material index into range, here from 5 to 0.
    system->OnAfterLoad(0);
    EXPECT_EQ(shape.GetResolvedMesh(), mesh);
    EXPECT_EQ(shape.meshBoundsCenter, Vector3f(1, 2, 3));
    EXPECT_EQ(shape.meshBoundsExtent, Vector3f(0.5f, 1, 2));
    EXPECT_EQ(shape.meshMaterialIndex, 0);

    // The update holds one reference on the mesh's contents and drops it at its end.
    const int references = mesh->GetSharedMeshData().GetRefCount();
    system->BeginUpdate(0, static_cast<float>(kFrame));
    EXPECT_EQ(shape.GetAcquiredMeshData(), &mesh->GetSharedMeshData());
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), references + 1);
    // Each BeginUpdate needs its EndUpdate: the reference taken at the start is given back only
    // here.
    system->EndUpdate();
    EXPECT_EQ(shape.GetAcquiredMeshData(), nullptr);
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), references);

    // The mesh's deletion reaches the module through its user list; nothing dangles afterwards.
    DestroyAndFreeObject(mesh);
    EXPECT_EQ(shape.GetResolvedMesh(), nullptr);
    // A further update with the source type still set to a mesh shows that the module copes with
    // having none to acquire.
    system->BeginUpdate(0, static_cast<float>(kFrame));
    EXPECT_EQ(shape.GetAcquiredMeshData(), nullptr);
    system->EndUpdate();
}

TEST_F(ShapeEmissionTests, ARendererSourceThatIsGoneLeavesNoMeshAndZeroBounds)
{
    ShapeModule& shape = system->GetShapeModule();
    shape.type = kParticleShapeMeshRenderer;
    // A non-zero starting value, so the zero extent expected below can only come from OnAfterLoad
    // clearing it.
    shape.meshBoundsExtent = Vector3f(4, 4, 4);
    system->OnAfterLoad(0);
    EXPECT_EQ(shape.GetResolvedMesh(), nullptr);
    EXPECT_EQ(shape.meshBoundsExtent, Vector3f(0, 0, 0));
    // Called directly instead of through BeginUpdate. With no mesh resolved it must acquire
    // nothing, and the matching release must accept that there is nothing to give back.
    shape.AcquireMeshData(Matrix4x4f::identity);
    EXPECT_EQ(shape.GetAcquiredMeshData(), nullptr);
    shape.ReleaseMeshData();
}
