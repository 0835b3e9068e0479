/*
 * Exercises the physics kit through its own interface: error reporting into the log, ray, overlap
 * and sweep queries, mass computed from shapes, and contact reports from step to step. The fixture
 * gives each test a scene and a material on the module's physics object and releases them
 * afterwards, along with every actor the test put in m_Actors. Queries are made straight after
 * actors are added or moved, with no simulation step between; the contact test is the one that
 * steps the scene. Errors are read through a log capture, which has to exist before the call that
 * reports them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Physics/Kit/KitPhysics.h"
#include "Runtime/Physics/Kit/KitQueries.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"

using namespace PhysicsKit;

namespace
{
// A scene of its own on the module's physics object, with a filter shader that accepts every pair.
uint32_t AcceptAll(uint32_t, const FilterData&, uint32_t, const FilterData&, uint32_t& pairFlags, const void*, uint32_t)
{
    // Contacts are solved but no touch events are asked for, so a scene with this shader is of no
    // use for checking contact reports.
    pairFlags = kPairSolveContact;
    return kFilterDefault;
}

// Owns what a test creates. A test that makes an actor without AddBox has to push it into m_Actors
// itself, or nothing releases it.
class KitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetKitPhysics(), nullptr);
        // The filter shader and dispatcher are part of the description, so they have to be set
        // before createScene; using another shader means making another scene.
        SceneDesc desc(GetKitPhysics()->getTolerancesScale());
        desc.filterShader = &AcceptAll;
        desc.cpuDispatcher = &GetKitJobDispatcher();
        m_Scene = GetKitPhysics()->createScene(desc);
        ASSERT_NE(m_Scene, nullptr);
        m_Material = GetKitPhysics()->createMaterial(0.5f, 0.5f, 0.0f);
    }
    void TearDown() override
    {
        // Actors go first, while the scene that holds them and the material their shapes use still
        // exist.
        for (Actor* actor : m_Actors)
            actor->release();
        m_Scene->release();
        m_Material->release();
    }
    // Returns the shape because query hits name shapes; the actor is m_Actors.back() right after
    // the call. The extents are halves, so (1, 1, 1) is a box two units wide.
    Shape* AddBox(const Vector3f& position, const Vector3f& halfExtents, uint8_t flags = kShapeSimulation | kShapeSceneQuery)
    {
        RigidStatic* actor = GetKitPhysics()->createRigidStatic(Pose(position, Quaternionf::identity));
        Shape* shape = actor->createShape(Geometry::Box(halfExtents), *m_Material, flags);
        m_Scene->addActor(*actor);
        m_Actors.push_back(actor);
        return shape;
    }

    // A test may replace this scene, as the contact test does; TearDown releases whichever one is
    // held at the end.
    Scene* m_Scene = nullptr;
    Material* m_Material = nullptr;
    std::vector<Actor*> m_Actors;
};

// Collects touches across batches. Each hit is copied out because the same two-entry buffer serves
// the whole query.
class Touches : public HitCallback<PhysicsKit::RaycastHit>
{
public:
    // The base is constructed before m_Buffer, so it gets the address and must not read the
    // entries yet.
    Touches() : HitCallback(m_Buffer, 2) {}
    bool processTouches(const PhysicsKit::RaycastHit* buffer, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            hits.push_back(buffer[i]);
        // True lets the query go on to the next batch.
        return true;
    }
    std::vector<PhysicsKit::RaycastHit> hits;

private:
    PhysicsKit::RaycastHit m_Buffer[2];
};

// With no hit counted as blocking, a ray runs on through all shapes in its path.
class TouchEverything : public QueryFilterCallback
{
public:
    QueryHitType preFilter(const FilterData&, const Shape*, const Actor*, uint32_t&) override { return QueryHitType::Touch; }
    QueryHitType postFilter(const FilterData&, const QueryHit&) override { return QueryHitType::Touch; }
};
} // namespace

// Debug information is a plain line, an invalid parameter an error with the kit's file and line, warnings
// are never written.
TEST(PhysicsKitErrors, ErrorStreamMapsTheKitCodes)
{
    // The stream is called directly, so the foundation's level mask plays no part and the two
    // missing warnings were dropped by the stream itself.
    LogCapture log;
    ErrorStream stream;
    stream.reportError(kErrorDebugInfo, "kit says hello", "kit.cpp", 7);
    stream.reportError(kErrorDebugWarning, "debug warning", "kit.cpp", 8);
    stream.reportError(kErrorPerfWarning, "slow path", "kit.cpp", 9);
    stream.reportError(kErrorInvalidParameter, "bad value", "kit.cpp", 10);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "kit says hello");
    EXPECT_EQ(entries[0].logType, kLogTypeLog);
    EXPECT_EQ(entries[1].message, "bad value");
    EXPECT_EQ(entries[1].logType, kLogTypeError);
}

// With stack traces on every line gets its source: the kit's own for an error, none for information.
TEST(PhysicsKitErrors, DebugInformationNeverCarriesTheKitsFileAndLine)
{
    // The stack trace modes are global, so they are saved here and put back before the checks.
    const int previousLog = GetStackTraceMode(kLogTypeLog);
    const int previousError = GetStackTraceMode(kLogTypeError);
    SetStackTraceMode(kLogTypeLog, kStackTraceFull);
    SetStackTraceMode(kLogTypeError, kStackTraceFull);
    std::string text;
    {
        // Scoped so that capturing ends before the expectations run and their failure text reaches
        // the real console.
        ConsoleCapture console;
        ErrorStream stream;
        stream.reportError(kErrorDebugInfo, "kit says hello", "kit.cpp", 7);
        stream.reportError(kErrorInvalidParameter, "bad value", "kit.cpp", 10);
        text = console.Text();
    }
    SetStackTraceMode(kLogTypeLog, previousLog);
    SetStackTraceMode(kLogTypeError, previousError);
    EXPECT_NE(text.find("kit says hello"), std::string::npos) << text;
    EXPECT_EQ(text.find("Line: 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Filename: kit.cpp Line: 10"), std::string::npos) << text;
}

// The kit's own checks reach the log through the foundation, and its level masks the warnings.
TEST_F(KitTest, InvalidParametersAreReportedAndRefused)
{
    LogCapture log;
    EXPECT_EQ(GetKitFoundation()->getErrorLevel() & (kErrorDebugWarning | kErrorPerfWarning), 0u);
    // A valid actor, so that the shape's NaN extent is the one thing to refuse. The second actor,
    // at an infinite position, comes back null and has nothing to release.
    RigidStatic* actor = GetKitPhysics()->createRigidStatic(Pose());
    m_Actors.push_back(actor);
    EXPECT_EQ(actor->createShape(Geometry::Box(Vector3f(1, NAN, 1)), *m_Material, kShapeSceneQuery), nullptr);
    EXPECT_EQ(GetKitPhysics()->createRigidStatic(Pose(Vector3f(INFINITY, 0, 0), Quaternionf::identity)), nullptr);
    // One report for each of the two refused calls.
    EXPECT_EQ(log.CountContaining("invalid", kLogTypeError), 2u);
}

TEST_F(KitTest, ClosestRayHitIsOnTheNearestFace)
{
    // The farther box is added first, so the answer can't come from insertion order. Its near face
    // is at z = 4, 14 units from the ray's start.
    AddBox(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    Shape* near = AddBox(Vector3f(0, 0, 2), Vector3f(0.5f, 0.5f, 0.5f));
    RaycastBuffer buffer;
    // The near box starts at 2 - 0.5 = 1.5, which is 11.5 from the start at -10. The normal points
    // back along the ray. The largest finite float is accepted as a length.
    EXPECT_TRUE(m_Scene->raycast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), std::numeric_limits<float>::max(), buffer, kHitPosition | kHitNormal,
                                 QueryFilterData(), nullptr));
    ASSERT_TRUE(buffer.hasBlock);
    EXPECT_EQ(buffer.block.shape, near);
    EXPECT_NEAR(buffer.block.distance, 11.5f, 1e-3f);
    EXPECT_NEAR(buffer.block.position.z, 1.5f, 1e-3f);
    EXPECT_NEAR(buffer.block.normal.z, -1.0f, 1e-4f);
}

// Touches go out in batches of the buffer's size, the last batch included.
TEST_F(KitTest, TouchesArriveInBatches)
{
    // The boxes are centred at z = 0, 3, 6, 9 and 12, and the last one is entered 16 units along
    // the ray. Five touches through a buffer of two need batches of 2, 2 and 1.
    for (int i = 0; i < 5; ++i)
        AddBox(Vector3f(0, 0, 3.0f * static_cast<float>(i)), Vector3f(1, 1, 1));
    Touches touches;
    TouchEverything filter;
    m_Scene->raycast(Vector3f(0, 0, -5), Vector3f(0, 0, 1), 100.0f, touches, kHitPosition,
                     QueryFilterData(FilterData(), kQueryStatic | kQueryPreFilter), &filter);
    EXPECT_EQ(touches.hits.size(), 5u);
    EXPECT_FALSE(touches.hasBlock);
}

TEST_F(KitTest, InvalidRaysAnswerNoHit)
{
    // The box lies in the path of both rays, so a ray that was cast despite its bad input would
    // report a hit.
    AddBox(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    LogCapture log;
    RaycastBuffer buffer;
    // The first ray has a NaN length and the second a direction of length 2, where a unit vector
    // is required.
    EXPECT_FALSE(m_Scene->raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), NAN, buffer, 0, QueryFilterData(), nullptr));
    EXPECT_FALSE(m_Scene->raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 2), 10.0f, buffer, 0, QueryFilterData(), nullptr));
    EXPECT_EQ(log.CountContaining("Scene::raycast", kLogTypeError), 2u);
}

TEST_F(KitTest, OverlapFindsOnlyTouchingShapes)
{
    Shape* touched = AddBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AddBox(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    HitBuffer<OverlapHit> buffer;
    // The sphere spans x from 0.7 to 1.7. The first box ends at 1 and is touched; the second
    // starts at 4 and is not.
    EXPECT_TRUE(m_Scene->overlap(Geometry::Sphere(0.5f), Pose(Vector3f(1.2f, 0, 0), Quaternionf::identity), buffer, QueryFilterData(), nullptr));
    EXPECT_EQ(buffer.block.shape, touched);
}

TEST_F(KitTest, TriggerShapesAreSeparateObjectsThatFollowTheirActor)
{
    Shape* trigger = AddBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1), kShapeSceneQuery | kShapeTrigger);
    // The actor moves after its shape has been added, and no step follows. The hit at 10 - 1 = 9
    // shows that the query already uses the new pose; at the old one the ray would start inside
    // the box.
    m_Actors.back()->setGlobalPose(Pose(Vector3f(0, 0, 10), Quaternionf::identity));
    RaycastBuffer buffer;
    m_Scene->raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100.0f, buffer, kHitPosition, QueryFilterData(), nullptr);
    ASSERT_TRUE(buffer.hasBlock);
    EXPECT_EQ(buffer.block.shape, trigger);
    EXPECT_NEAR(buffer.block.distance, 9.0f, 1e-3f);
}

TEST(PhysicsKitGeometry, SweepAndBounds)
{
    SweepHit hit;
    const Geometry box = Geometry::Box(Vector3f(1, 1, 1));
    // The sphere's front starts at -4.5 and the box's face is at -1, so it travels 3.5. The normal
    // points back towards the sphere.
    ASSERT_TRUE(GeometryQuery::sweep(Vector3f(1, 0, 0), 10.0f, Geometry::Sphere(0.5f), Pose(Vector3f(-5, 0, 0), Quaternionf::identity), box,
                                     Pose(), hit, kHitPosition | kHitNormal | kHitDistance));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    // Both shapes start at the origin. An initial overlap counts as a hit at distance 0.
    EXPECT_TRUE(GeometryQuery::sweep(Vector3f(1, 0, 0), 1.0f, Geometry::Sphere(0.5f), Pose(), box, Pose(), hit, 0));
    EXPECT_EQ(hit.distance, 0.0f);
    // Moving along y at x = -5, the sphere reaches no further than x = -4.5 and misses the box.
    EXPECT_FALSE(GeometryQuery::sweep(Vector3f(0, 1, 0), 10.0f, Geometry::Sphere(0.5f), Pose(Vector3f(-5, 0, 0), Quaternionf::identity), box,
                                      Pose(), hit, 0));

    Vector3f min, max;
    // A quarter turn about z, with 0.7071 as the sine and cosine of the half angle. It brings the
    // capsule's long axis from x to y: the top is at 2 + 0.5 = 2.5, and x reaches 1 + 0.5 = 1.5.
    const Quaternionf quarterTurnZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    ComputeGeometryWorldBounds(Geometry::Capsule(0.5f, 2.0f), Pose(Vector3f(1, 0, 0), quarterTurnZ), 1.0f, min, max);
    EXPECT_NEAR(max.y, 2.5f, 1e-5f);
    EXPECT_NEAR(max.x, 1.5f, 1e-5f);
}

// Mass spread by shape volume: the centre is the volume-weighted mean of the solid shapes, triggers and
// query-only shapes are left out, and the tensor sits on the principal axes.
TEST_F(KitTest, MassPropertiesFromShapeVolumes)
{
    constexpr float kPi = 3.14159265f;
    struct Case
    {
        Geometry geometry;
        float volume;
        // The moments about the shape's own centre for a mass of 1.
        Vector3f unitInertia;
    };
    // The box has sides 2, 4 and 6, so its volume is 48 and its first moment is (2² + 3²) / 3 =
    // 13/3. A sphere has 2/5·r², which is 1.6 for radius 2 and 0.4 for radius 1.
    const Case cases[] = {
        {Geometry::Box(Vector3f(1, 2, 3)), 48.0f, Vector3f(13, 10, 5) / 3.0f},
        {Geometry::Sphere(2.0f), 32.0f / 3.0f * kPi, Vector3f(1.6f, 1.6f, 1.6f)},
        // A capsule of radius 1 with no core is a unit sphere.
        {Geometry::Capsule(1.0f, 0.0f), 4.0f / 3.0f * kPi, Vector3f(0.4f, 0.4f, 0.4f)},
    };
    for (const Case& c : cases)
    {
        RigidDynamic* body = GetKitPhysics()->createRigidDynamic(Pose());
        m_Actors.push_back(body);
        Shape* solid = body->createShape(c.geometry, *m_Material, kShapeSimulation | kShapeSceneQuery);
        // The offset shows in the centre of mass, at y = 1, but not in the moments, which are
        // taken about that centre.
        solid->setLocalPose(Pose(Vector3f(0, 1, 0), Quaternionf::identity));
        // This trigger and the query-only sphere sit at the origin. If either counted, the mass
        // would be too large and the centre would fall below y = 1.
        body->createShape(Geometry::Box(Vector3f(5, 5, 5)), *m_Material, kShapeTrigger | kShapeSceneQuery);
        body->createShape(Geometry::Sphere(3.0f), *m_Material, kShapeSceneQuery);
        // The second argument is a density, so the box weighs 2 · 48 = 96. For
        // setMassAndUpdateInertia further down it is the total mass.
        ASSERT_TRUE(RigidBodyExt::updateMassAndInertia(*body, 2.0f));
        EXPECT_NEAR(body->getMass(), 2.0f * c.volume, 1e-3f * c.volume);
        const Pose frame = body->getCMassLocalPose();
        EXPECT_NEAR(frame.p.y, 1.0f, 1e-5f);
        // Sorted, the principal moments match the shape's own (the axes may come in any order).
        float expected[3] = {c.unitInertia.x, c.unitInertia.y, c.unitInertia.z};
        const Vector3f tensor = body->getMassSpaceInertiaTensor() / body->getMass();
        float actual[3] = {tensor.x, tensor.y, tensor.z};
        std::sort(expected, expected + 3);
        std::sort(actual, actual + 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-3f * expected[i]);
    }
    // Two unit boxes a unit either side of the centre: the offsets add m·d² about y and z.
    RigidDynamic* pair = GetKitPhysics()->createRigidDynamic(Pose());
    m_Actors.push_back(pair);
    for (const float x : {-1.0f, 1.0f})
        pair->createShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), *m_Material, kShapeSimulation)->setLocalPose(Pose(Vector3f(x, 0, 0), Quaternionf::identity));
    // Each box gets mass 1. About x the moments add up to 2 · 1/6 = 1/3; about y and z the offsets
    // add 2 · 1 · 1² = 2, giving 7/3.
    ASSERT_TRUE(RigidBodyExt::setMassAndUpdateInertia(*pair, 2.0f));
    EXPECT_NEAR(pair->getCMassLocalPose().p.x, 0.0f, 1e-6f);
    float moments[3] = {pair->getMassSpaceInertiaTensor().x, pair->getMassSpaceInertiaTensor().y, pair->getMassSpaceInertiaTensor().z};
    std::sort(moments, moments + 3);
    EXPECT_NEAR(moments[0], 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(moments[1], 7.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(moments[2], 7.0f / 3.0f, 1e-4f);

    // Nothing solid: nothing computed.
    RigidDynamic* empty = GetKitPhysics()->createRigidDynamic(Pose());
    m_Actors.push_back(empty);
    empty->createShape(Geometry::Box(Vector3f(1, 1, 1)), *m_Material, kShapeTrigger | kShapeSceneQuery);
    EXPECT_FALSE(RigidBodyExt::setMassAndUpdateInertia(*empty, 3.0f));
    // The refused call leaves the new body's mass of 1 in place instead of applying the 3 asked
    // for.
    EXPECT_FLOAT_EQ(empty->getMass(), 1.0f);
}

namespace
{
// Asks for all three touch events, so a pair is reported when it starts, while it lasts and when
// it ends.
uint32_t NotifyTouches(uint32_t, const FilterData&, uint32_t, const FilterData&, uint32_t& pairFlags, const void*, uint32_t)
{
    pairFlags = kPairSolveContact | kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;
    return kFilterDefault;
}

struct ContactLog : SimulationEventCallback
{
    struct Entry
    {
        const Shape* shapes[2];
        uint16_t events;
    };
    // Appends, so several calls within one step still make a single list in report order.
    void onContact(const ContactPairHeader&, const ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            entries.push_back({{pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events});
    }
    std::vector<Entry> entries;
};

// Sorts the two pointers on each side, so (a, b) equals (b, a). Events are not compared.
bool SamePair(const ContactLog::Entry& a, const ContactLog::Entry& b)
{
    return std::minmax(a.shapes[0], a.shapes[1]) == std::minmax(b.shapes[0], b.shapes[1]);
}
} // namespace

// Three bodies rest on three blocks, then the first moves onto a fourth block: that step reports its
// old pair lost first, then its new pair found among the other two persisting, which keep their order
// from step to step.
TEST_F(KitTest, ContactReportsKeepTheirOrderWhenAPairChanges)
{
    // The fixture's scene asks for no touch events, so it is replaced. The new one goes into
    // m_Scene, where AddBox and TearDown find it.
    m_Scene->release();
    SceneDesc desc(GetKitPhysics()->getTolerancesScale());
    desc.filterShader = &NotifyTouches;
    desc.cpuDispatcher = &GetKitJobDispatcher();
    m_Scene = GetKitPhysics()->createScene(desc);
    ASSERT_NE(m_Scene, nullptr);
    ContactLog log;
    m_Scene->setSimulationEventCallback(&log);

    constexpr int kCount = 3;
    constexpr float kSpacing = 3.0f;
    // Places are 3 apart and blocks 2 wide, so neighbours leave a gap of 1 and no body touches two
    // blocks.
    const auto at = [](int i, float y) { return Pose(Vector3f(kSpacing * static_cast<float>(i), y, 0), Quaternionf::identity); };
    std::vector<RigidDynamic*> bodies;
    std::vector<const Shape*> bodyShapes;
    std::vector<const Shape*> blocks;
    // One block more than there are bodies: block 3, at x = 9, stays free for the later move.
    for (int i = 0; i <= kCount; ++i)
        blocks.push_back(AddBox(at(i, 0).p, Vector3f(1, 0.5f, 1)));
    for (int i = 0; i < kCount; ++i)
    {
        // The block's top is at 0.5 and the body's underside at 1 - 0.5 = 0.5, so they touch from
        // the start and the first step reports each pair as found.
        RigidDynamic* body = GetKitPhysics()->createRigidDynamic(at(i, 1.0f));
        bodyShapes.push_back(body->createShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), *m_Material, kShapeSimulation | kShapeSceneQuery));
        m_Scene->addActor(*body);
        m_Actors.push_back(body);
        bodies.push_back(body);
    }
    // The entries are complete once fetchResults has waited for the step. They are returned as a
    // copy, since the next call clears the log.
    const auto step = [&] {
        log.entries.clear();
        m_Scene->simulate(0.02f);
        m_Scene->fetchResults(true);
        return log.entries;
    };
    const auto pairOf = [&](int body, int block) { return ContactLog::Entry{{bodyShapes[body], blocks[block]}, 0}; };

    // No particular order is expected here; the order seen becomes the reference for the later
    // steps.
    const std::vector<ContactLog::Entry> found = step();
    ASSERT_EQ(found.size(), static_cast<size_t>(kCount));
    for (const ContactLog::Entry& entry : found)
        EXPECT_EQ(entry.events, kPairNotifyTouchFound);
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<ContactLog::Entry> persisting = step();
        ASSERT_EQ(persisting.size(), found.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_TRUE(SamePair(persisting[i], found[i])) << i;
            EXPECT_EQ(persisting[i].events, kPairNotifyTouchPersists) << i;
        }
    }

    // Same height over the free block, so the new contact begins in the very next step.
    bodies[0]->setGlobalPose(at(kCount, 1.0f));
    const std::vector<ContactLog::Entry> moved = step();
    // One pair lost, one found and two persisting make four.
    ASSERT_EQ(moved.size(), found.size() + 1);
    EXPECT_TRUE(SamePair(moved[0], pairOf(0, 0)));
    EXPECT_EQ(moved[0].events, kPairNotifyTouchLost);
    std::vector<ContactLog::Entry> persistingBefore;
    for (const ContactLog::Entry& entry : found)
    {
        if (!SamePair(entry, pairOf(0, 0)))
            persistingBefore.push_back(entry);
    }
    std::vector<ContactLog::Entry> persistingNow;
    int newPairs = 0;
    // Starts after the lost pair. The new pair may stand anywhere among the rest, so it is counted
    // and skipped, and the order of the others is compared.
    for (size_t i = 1; i < moved.size(); ++i)
    {
        if (SamePair(moved[i], pairOf(0, kCount)))
        {
            EXPECT_EQ(moved[i].events, kPairNotifyTouchFound);
            ++newPairs;
            continue;
        }
        EXPECT_EQ(moved[i].events, kPairNotifyTouchPersists) << i;
        persistingNow.push_back(moved[i]);
    }
    EXPECT_EQ(newPairs, 1);
    ASSERT_EQ(persistingNow.size(), persistingBefore.size());
    for (size_t i = 0; i < persistingNow.size(); ++i)
        EXPECT_TRUE(SamePair(persistingNow[i], persistingBefore[i])) << i;

    const std::vector<ContactLog::Entry> settled = step();
    ASSERT_EQ(settled.size(), found.size());
    for (size_t i = 0; i < settled.size(); ++i)
    {
        // With the lost entry gone, each pair moves up one place, and the new pair keeps the
        // position it was found in.
        EXPECT_TRUE(SamePair(settled[i], moved[i + 1])) << i;
        EXPECT_EQ(settled[i].events, kPairNotifyTouchPersists) << i;
    }
    // The log is a local, while the scene lives on until TearDown; without this the scene would
    // keep a pointer to a destroyed object.
    m_Scene->setSimulationEventCallback(nullptr);
}
