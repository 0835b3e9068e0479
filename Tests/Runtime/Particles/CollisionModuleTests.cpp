// The Collision module: the frame's plane list and its move into a local simulation space, plane
// detection (first passing plane only), the response (bounce, dampen, lifetime loss, kill speeds, the
// animated velocity kept) with its draws, and the collision events.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Runs the plane side of the module stage by stage rather than through a whole update.
// DetectPlaneCollisions turns the particles of a ParticleStorage into a list of records, and
// RespondToCollisions reads that list to change the same storage, so a test has to add particles,
// detect, then respond. The fixture tests at the end cover what comes before detection:
// PreparePlanes fills the plane list in the runtime state, PlanesToSimulationSpace rewrites it in
// place and ReleasePlanes empties it. Detection and response expectations are worked out by hand
// from a radius of 0.5 against the floor y = 0 and the wall x = 1.
constexpr float kStep = 0.1f;
// One step per lane, because the response works on groups of four. Equal lanes keep the expected
// numbers independent of the lane a record falls into.
const float kSteps[4] = {kStep, kStep, kStep, kStep};
// Size 1 with the default radius scale: a radius of 0.5.
constexpr float kRadiusFactor = 0.5f;
// The plane ids must not be 0: the detection table uses 0 for "no record", and the response sends
// no event for a collider of 0.
constexpr int32_t kFloorID = 11;
constexpr int32_t kWallID = 12;

Vector3f At(const dynamic_array<float>& x, const dynamic_array<float>& y, const dynamic_array<float>& z, size_t i)
{
    return Vector3f(x[i], y[i], z[i]);
}

// The checks are EXPECT, not ASSERT, so one bad axis still lets the others report, and the label
// tells which table row failed.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A point's signed distance to the plane is dot(normal, point) + distance. The wall x = 1 facing
// -x therefore has distance +1: a centre at x = 0.8 gives -0.8 + 1 = 0.2, inside the radius of
// 0.5.
CollisionPlane Plane(const Vector3f& normal, float distance, int32_t id)
{
    CollisionPlane plane;
    plane.normal = normal;
    plane.distance = distance;
    plane.instanceID = id;
    return plane;
}

// The floor y = 0 and the wall x = 1 (facing -x).
const CollisionPlane kFloorAndWall[] = {Plane({0, 1, 0}, 0.0f, kFloorID), Plane({-1, 0, 0}, 1.0f, kWallID)};

// The animated velocity lives in channels of its own, apart from the particle's velocity. The
// particle has to be in the storage already, as this writes by index.
void SetModuleVelocity(ParticleStorage& s, size_t i, const Vector3f& v)
{
    s.moduleVelocityX[i] = v.x;
    s.moduleVelocityY[i] = v.y;
    s.moduleVelocityZ[i] = v.z;
}

struct DetectionCase
{
    const char* what;
    Vector3f position;
    Vector3f velocity;
    Vector3f moduleVelocity;
    // Takes a prefix of the list: 1 tests the floor alone, 2 adds the wall behind it.
    int planeCount; // of kFloorAndWall
    int32_t expectedPlane; // 0: no record
    // The centre of the sphere at the moment of touching, not the point on the surface, so a floor
    // contact has y = 0.5.
    Vector3f expectedHit;
};
} // namespace

TEST(CollisionModulePlanes, DetectsTheFirstPassingPlaneWithinTheRadius)
{
    const Vector3f none(0, 0, 0);
    // The hit is found by sliding the centre along its total velocity until it is one radius from
    // the plane. From (0, 0.2) at (1, -2) the missing 0.3 takes 0.15 back in time, giving x =
    // -0.15. No step length is passed in, so the way back may be longer than a frame. In the
    // corner row both planes would give (0.5, 0.5), so only the id and the record count show that
    // the floor won.
    const DetectionCase cases[] = {
        {"above the radius", {0, 0.6f, 0}, {0, -1, 0}, none, 1, 0, none},
        {"within the radius, falling: hit where the sphere touches", {0, 0.2f, 0}, {1, -2, 0}, none, 1, kFloorID, {-0.15f, 0.5f, 0}},
        {"resting within the radius: no normal speed, no record", {0, 0.2f, 0}, {3, 0, 0}, none, 1, 0, none},
        {"within the radius, moving away: still a record", {0, 0.2f, 0}, {0, 1, 0}, none, 1, kFloorID, {0, 0.5f, 0}},
        {"the module velocity counts", {0, 0.2f, 0}, none, {0, -1, 0}, 1, kFloorID, {0, 0.5f, 0}},
        {"in the corner: only the first plane in list order", {0.8f, 0.2f, 0}, {1, -1, 0}, none, 2, kFloorID, {0.5f, 0.5f, 0}},
        {"the floor fails, the wall passes", {0.8f, 2, 0}, {1, -1, 0}, none, 2, kWallID, {0.5f, 2.3f, 0}},
        {"below the surface counts as touching", {0, -3, 0}, {0, -1, 0}, none, 1, kFloorID, {0, 0.5f, 0}},
    };
    for (const DetectionCase& c : cases)
    {
        ParticleStorage storage;
        AddTestParticles(storage, {{c.position, c.velocity}});
        SetModuleVelocity(storage, 0, c.moduleVelocity);
        ParticleCollisionList records;
        CollisionModule::DetectPlaneCollisions(kFloorAndWall, c.planeCount, storage, 0, kRadiusFactor, records);
        if (c.expectedPlane == 0)
        {
            EXPECT_EQ(records.size(), 0u) << c.what;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.what;
        const ParticleCollisionRecord& r = records[0];
        EXPECT_EQ(r.index, 0) << c.what;
        EXPECT_EQ(r.collider, c.expectedPlane) << c.what;
        // For a plane, collider and receiver are the same id.
        EXPECT_EQ(r.receiver, c.expectedPlane) << c.what;
        ExpectNear(Vector3f(r.hit[0], r.hit[1], r.hit[2]), c.expectedHit, c.what);
        // The record holds the sum of both velocities. The response must take the animated part
        // out again before it stores the result.
        ExpectNear(Vector3f(r.velocity[0], r.velocity[1], r.velocity[2]), c.velocity + c.moduleVelocity, c.what);
    }
}

TEST(CollisionModulePlanes, StartsAtTheFirstIndexAndUsesTheLargestSizeIn3D)
{
    ParticleStorage storage;
    AddTestParticles(storage, {{{0, 0.2f, 0}, {0, -1, 0}}, {{0, 0.9f, 0}, {0, -1, 0}}});
    ParticleCollisionList records;
    // Particle 0 lies at 0.2, well within the radius, so it would give a record if the first index
    // were ignored.
    CollisionModule::DetectPlaneCollisions(kFloorAndWall, 1, storage, 1, kRadiusFactor, records);
    EXPECT_EQ(records.size(), 0u) << "particle 0 is before the first index, particle 1 is out of reach at size 1";

    storage.AddSize3DChannels();
    // Only z grows: the radius becomes 2 * 0.5 = 1, which reaches the floor from y = 0.9. Using
    // the x size alone would still find nothing.
    storage.sizeZ[1] = 2.0f;
    CollisionModule::DetectPlaneCollisions(kFloorAndWall, 1, storage, 1, kRadiusFactor, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].index, 1);
}

namespace
{
struct ResponseCase
{
    const char* what;
    Vector3f position;
    Vector3f velocity;
    Vector3f moduleVelocity;
    float bounce, dampen, loss, minKill, maxKill;
    // Ages are in percent of the lifetime, so a loss of 0.25 adds 25.
    float startAge;
    Vector3f expectedPosition;
    Vector3f expectedVelocity;
    bool dies;
    float expectedAge; // when alive
};
} // namespace

// Falling onto the floor from y = 0.2 at (1, -2): contact at (-0.15, 0.5), 0.3 of penetration to answer.
TEST(CollisionModuleResponse, ReflectsWithBounceAndDampenAndAppliesLossAndKillSpeeds)
{
    const Vector3f none(0, 0, 0);
    const Vector3f p(0, 0.2f, 0), v(1, -2, 0);
    // The new position is the hit plus the reflected velocity over the time since contact. With
    // bounce 1 that is (-0.15, 0.5) + 0.15 * (1, 2) = (0, 0.8); dampen 0.5 scales the velocity to
    // (0.5, 1) and ends at (-0.075, 0.65). With an animated (0, -1) the total reflects to (1, 2)
    // and (1, 3) is stored, so that the sum is right again. The speed after the bounce is the
    // square root of 5, about 2.236: under a minimum of 3 it dies, under a maximum of 2.3 it
    // lives.
    const ResponseCase cases[] = {
        {"bounce 1, dampen 0: a mirror", p, v, none, 1, 0, 0, 0, 10000, 10, {0, 0.8f, 0}, {1, 2, 0}, false, 10},
        {"bounce 0 removes the normal part", p, v, none, 0, 0, 0, 0, 10000, 10, {0, 0.5f, 0}, {1, 0, 0}, false, 10},
        {"bounce 2 doubles the normal part", p, v, none, 2, 0, 0, 0, 10000, 10, {0, 1.1f, 0}, {1, 4, 0}, false, 10},
        {"dampen 0.5 halves the reflected motion", p, v, none, 1, 0.5f, 0, 0, 10000, 10, {-0.075f, 0.65f, 0}, {0.5f, 1, 0}, false, 10},
        {"the animated velocity stays as it was", p, {1, -1, 0}, {0, -1, 0}, 1, 0, 0, 0, 10000, 10, {0, 0.8f, 0}, {1, 3, 0}, false, 10},
        {"moving away is turned back towards the plane", p, {0, 1, 0}, none, 1, 0, 0, 0, 10000, 10, {0, 0.8f, 0}, {0, -1, 0}, false, 10},
        {"a quarter of the lifetime lost", p, v, none, 1, 0, 0.25f, 0, 10000, 10, {0, 0.8f, 0}, {1, 2, 0}, false, 35},
        {"a loss of 1 kills", p, v, none, 1, 0, 1, 0, 10000, 10, {0, 0.8f, 0}, {1, 2, 0}, true, 0},
        {"slower than the minimum kill speed", p, v, none, 1, 0, 0, 3, 10000, 10, {0, 0.8f, 0}, {1, 2, 0}, true, 0},
        {"a negative minimum acts as its size", p, v, none, 1, 0, 0, -3, 10000, 10, {0, 0.8f, 0}, {1, 2, 0}, true, 0},
        {"a maximum kill speed of 0 kills a moving particle", p, v, none, 1, 0, 0, 0, 0, 10, {0, 0.8f, 0}, {1, 2, 0}, true, 0},
        {"just under the maximum kill speed", p, v, none, 1, 0, 0, 0, 2.3f, 10, {0, 0.8f, 0}, {1, 2, 0}, false, 10},
    };
    for (const ResponseCase& c : cases)
    {
        CollisionModule module;
        SetCurveScalar(module.m_Bounce, c.bounce);
        SetCurveScalar(module.m_Dampen, c.dampen);
        SetCurveScalar(module.m_EnergyLossOnCollision, c.loss);
        module.minKillSpeed = c.minKill;
        module.maxKillSpeed = c.maxKill;
        ParticleStorage storage;
        AddTestParticles(storage, {{c.position, c.velocity, 1.0f, c.startAge}});
        SetModuleVelocity(storage, 0, c.moduleVelocity);
        ParticleCollisionList records;
        CollisionModule::DetectPlaneCollisions(kFloorAndWall, 1, storage, 0, kRadiusFactor, records);
        ASSERT_EQ(records.size(), 1u) << c.what;
        ParticleSystemMainSettings settings;
        settings.moveWithTransform = kParticleSpaceWorld;
        ParticleSystemRuntimeState state;
        module.RespondToCollisions(nullptr, settings, state, storage, records, kSteps, false);
        ExpectNear(At(storage.positionX, storage.positionY, storage.positionZ, 0), c.expectedPosition, c.what);
        ExpectNear(At(storage.velocityX, storage.velocityY, storage.velocityZ, 0), c.expectedVelocity, c.what);
        // Death is an age above 100, and the exact value is left open: a loss of 1 gives 110 here,
        // while a kill speed need not add the same amount.
        if (c.dies)
            EXPECT_GT(storage.agePercent[0], 100.0f) << c.what;
        else
            EXPECT_NEAR(storage.agePercent[0], c.expectedAge, 1e-4f) << c.what;
        // The response only marks a particle as dead by its age. It does not remove it, so indices
        // held by other records stay valid.
        EXPECT_EQ(storage.Count(), 1) << c.what;
    }
}

// Pins the order in which random numbers are used; changing it would alter the bounces that a
// given seed produces.
TEST(CollisionModuleResponse, DrawsBounceFirstThenLossThenDampenForEachGroupOfFour)
{
    CollisionModule module;
    RandomState4::Seed(module.random, 99);
    SetRandomConstants(module.m_Bounce, 0.0f, 2.0f);
    SetRandomConstants(module.m_EnergyLossOnCollision, 0.0f, 0.5f);
    // Five particles falling straight down: the reflected speed is the bounce, the age the loss.
    ParticleStorage storage;
    std::vector<TestParticle> falling(5, TestParticle{{0, 0.2f, 0}, {0, -1, 0}});
    AddTestParticles(storage, falling);
    ParticleCollisionList records;
    CollisionModule::DetectPlaneCollisions(kFloorAndWall, 1, storage, 0, kRadiusFactor, records);
    ASSERT_EQ(records.size(), 5u);

    // The copy has to be taken before the response advances the module's generator.
    RandomState4 expected = module.random;
    float draws[6][4];
    for (float(&draw)[4] : draws)
        expected.GetFloat(draw);
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState state;
    module.RespondToCollisions(nullptr, settings, state, storage, records, kSteps, false);
    for (size_t k = 0; k < 5; ++k)
    {
        // Each group of four records uses three draws, so record 4 is lane 0 of the second group
        // and reads its bounce from draws[3] and its loss from draws[4].
        const size_t group = k / 4 * 3, lane = k % 4;
        EXPECT_NEAR(storage.velocityY[k], 2.0f * draws[group][lane], 1e-5f) << "bounce of record " << k;
        // The loss runs from 0 to 0.5 of the lifetime, hence 50 percent times the draw.
        EXPECT_NEAR(storage.agePercent[k], 50.0f * draws[group + 1][lane], 1e-3f) << "loss of record " << k;
    }
    // Two groups, three draws each: the generator stands where the copy does.
    uint32_t next[4], nextExpected[4];
    // Comparing the next raw values shows that the dampen draw is taken although dampen is not
    // random here, and that the second group draws for four lanes with only one record in it.
    module.random.Get(next);
    expected.Get(nextExpected);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(next[lane], nextExpected[lane]);
}

TEST(CollisionModuleResponse, EventsAreAppendedLastToFirstInWorldSpaceAndSkipColliderZero)
{
    CollisionModule module;
    ParticleStorage storage;
    storage.SetCollectCollisionEvents(true);
    AddTestParticles(storage, {{{0, 0.2f, 0}, {0, -1, 0}}, {{0.8f, 2, 0}, {1, 0, 0}}, {{3, 0.1f, 0}, {0, -1, 0}}});
    const CollisionPlane planes[] = {Plane({0, 1, 0}, 0.0f, kFloorID), Plane({-1, 0, 0}, 1.0f, kWallID)};
    ParticleCollisionList records;
    CollisionModule::DetectPlaneCollisions(planes, 2, storage, 0, kRadiusFactor, records);
    ASSERT_EQ(records.size(), 3u);
    // Only the collider is cleared; the index still leads the response to particle 2.
    records[2].collider = 0; // no collider: bounced, no event

    // Local simulation, the system one unit up: events come out one unit higher.
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceLocal;
    ParticleSystemRuntimeState state;
    state.simulationMatrix.SetTranslate(Vector3f(0, 1, 0));
    module.RespondToCollisions(nullptr, settings, state, storage, records, kSteps, false);

    ASSERT_EQ(storage.collisionEvents.size(), 2u);
    EXPECT_EQ(storage.collisionEvents[0].colliderInstanceID, kWallID) << "the first record is answered last";
    EXPECT_EQ(storage.collisionEvents[1].colliderInstanceID, kFloorID);
    // The hit (0, 0.5, 0) is moved up by the simulation matrix. The velocity below is a direction,
    // so the same translation leaves it unchanged.
    ExpectNear(storage.collisionEvents[1].intersection, Vector3f(0, 1.5f, 0), "floor contact in world space");
    ExpectNear(storage.collisionEvents[1].velocity, Vector3f(0, -1, 0), "the velocity before the collision");
    ExpectNear(storage.collisionEvents[0].normal, Vector3f(-1, 0, 0), "wall normal");
    EXPECT_NEAR(storage.velocityY[2], 1.0f, 1e-5f) << "the record without a collider still bounces";
}

class CollisionModulePlaneList : public ParticleSystemTest
{
protected:
    // The plane is taken from the transform: its position lies on the plane and its up axis is the
    // normal. A particle system serves merely as a holder for the transform.
    Transform* MakePlaneTransform(const char* name, const Vector3f& position, const Quaternionf& rotation)
    {
        ParticleSystem* holder = MakeSystem(name);
        Transform* transform = holder->GetGameObjectPtr()->FindTransform();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        return transform;
    }
};

TEST_F(CollisionModulePlaneList, KeepsLiveSlotsInOrderAndMovesThemIntoLocalSpace)
{
    // Slot 1: the floor raised to y = 2; slot 3: a wall at x = 4 facing -x (up turned onto -x); slot 4 destroyed.
    Transform* floor = MakePlaneTransform("Floor", {0, 2, 0}, Quaternionf::identity);
    Transform* wall = MakePlaneTransform("Wall", {4, 0, 0}, UnitAxisAngleToQuaternion(90.0f, Vector3f(0, 0, 1)));
    Transform* gone = MakePlaneTransform("Gone", {0, 0, 0}, Quaternionf::identity);
    CollisionModule module;
    module.planes[1] = floor;
    module.planes[3] = wall;
    module.planes[4] = gone;
    // Destroyed only after it was put in the slot, so that PreparePlanes meets a reference to a
    // dead object and not just an empty slot.
    DestroyObjectChecked(gone->GetGameObjectPtr(), true);

    ParticleSystemRuntimeState state;
    module.PreparePlanes(state);
    // Slots 1 and 3 are packed into entries 0 and 1, so an entry's place is not its slot number;
    // the instance id identifies the plane.
    ASSERT_EQ(state.collisionPlaneCount, 2);
    ExpectNear(state.collisionPlanes[0].normal, Vector3f(0, 1, 0), "floor normal");
    // The distance is -dot(normal, position): -2 for the floor at y = 2, and +4 for the wall at x
    // = 4 with normal (-1, 0, 0).
    EXPECT_NEAR(state.collisionPlanes[0].distance, -2.0f, 1e-5f);
    EXPECT_EQ(state.collisionPlanes[0].instanceID, floor->GetInstanceID());
    ExpectNear(state.collisionPlanes[1].normal, Vector3f(-1, 0, 0), "wall normal");
    EXPECT_NEAR(state.collisionPlanes[1].distance, 4.0f, 1e-5f);

    // A local system one unit up sees the floor at y = 1.
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceLocal;
    state.simulationMatrix.SetTranslate(Vector3f(0, 1, 0));
    module.PlanesToSimulationSpace(settings, state);
    ExpectNear(state.collisionPlanes[0].normal, Vector3f(0, 1, 0), "local floor normal");
    EXPECT_NEAR(state.collisionPlanes[0].distance, -1.0f, 1e-5f);

    CollisionModule::ReleasePlanes(state);
    EXPECT_EQ(state.collisionPlaneCount, 0);
    EXPECT_EQ(state.collisionPlanes, nullptr);
}

TEST_F(CollisionModulePlaneList, NoLivePlaneOrWorldModeGivesAnEmptyListAndASquashedSpaceAUnitNormal)
{
    CollisionModule module;
    ParticleSystemRuntimeState state;
    module.PreparePlanes(state);
    EXPECT_EQ(state.collisionPlaneCount, 0);

    module.planes[0] = MakePlaneTransform("Floor", {0, 0, 0}, Quaternionf::identity);
    // A live plane now sits in slot 0, so the empty list can only come from the type.
    module.type = CollisionModule::kTypeWorld;
    module.PreparePlanes(state);
    EXPECT_EQ(state.collisionPlaneCount, 0);

    // A system stretched 1e7 times along y: the floor's normal shrinks below 1e-5 in its space.
    module.type = CollisionModule::kTypePlanes;
    module.PreparePlanes(state);
    ASSERT_EQ(state.collisionPlaneCount, 1);
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceLocal;
    state.simulationMatrix.SetScale(Vector3f(1, 1e7f, 1));
    module.PlanesToSimulationSpace(settings, state);
    // The normal shrinks to a length of about 1e-7, too short to normalize, and is replaced by a
    // unit vector along z. Detection measures distances with the normal and relies on its length
    // being 1.
    ExpectNear(state.collisionPlanes[0].normal, Vector3f(0, 0, 1), "the fallback normal");
}
