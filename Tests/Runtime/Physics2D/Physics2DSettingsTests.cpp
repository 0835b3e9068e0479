/*
 * Checks the 2D physics settings object: its defaults, the limits put on stored values, its saved
 * layout, reading older data, and how it passes tuning values and gravity on to the solver. Tests
 * change a private settings object, but applying it writes process-wide tuning values and the
 * gravity of the shared world, so the fixture restores both afterwards. The usual path is stored
 * bytes, then a read, then OnAfterLoad, which pushes the result out. The last tests follow that
 * path with real bodies in the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2TuningValues.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A settings object of its own; the process tuning values and the world's gravity are put back after.
class Physics2DSettingsTest : public testing::Test
{
protected:
    // Reset also applies the defaults to the process-wide tuning values, so each test starts from
    // a known state.
    void SetUp() override
    {
        m_Settings = NewObject<Physics2DSettings>();
        m_Settings->Reset();
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Settings);
        // A fresh object supplies the default gravity, as the test may have changed its own. Its
        // Reset writes tuning values too, so the initial ones have to be written back after it.
        Physics2DSettings* defaults = NewObject<Physics2DSettings>();
        defaults->Reset();
        SetWorldGravityFromSettings(*defaults);
        DestroyAndFreeObject(defaults);
        // Applying settings wrote the process-wide tuning values; later tests expect the initial ones.
        b2WriteTuningValues(kInitialTuningValues);
    }

    Physics2DSettings* m_Settings = nullptr;
};

// The stored tree of a version-1 file: the fields up to the query switches, under their former names.
TypeTree VersionOneTree()
{
    // The rows give nesting depth, type, name and byte size. Stored bytes are read in this order,
    // so any test data used with the tree has to match it row by row.
    return MakeStoredTree({
        {0, "Physics2DSettings", "Base", -1, 0, false, 1},
        {1, "int", "m_VelocityIterations", 4},
        {1, "bool", "m_RaycastsHitTriggers", 1},
        {1, "bool", "m_RaycastsStartInColliders", 1},
        {1, "bool", "m_DeleteStopsCallbacks", 1},
    });
}
} // namespace

TEST_F(Physics2DSettingsTest, ResetGivesTheDefaultsAndAFullLayerMatrix)
{
    EXPECT_EQ(m_Settings->m_Gravity, Vector2f(0.0f, -9.81f));
    EXPECT_EQ(m_Settings->m_VelocityIterations, 8);
    EXPECT_EQ(m_Settings->m_PositionIterations, 3);
    EXPECT_EQ(m_Settings->m_MaxRotationSpeed, 360.0f);
    EXPECT_TRUE(m_Settings->m_QueriesHitTriggers);
    EXPECT_FALSE(m_Settings->m_ChangeStopsCallbacks);
    ASSERT_EQ(m_Settings->m_LayerCollisionMatrix.size(), 32u);
    // Each of the 32 entries is a row of bits, one per other layer; all bits set means that every
    // pair collides.
    for (uint32_t entry : m_Settings->m_LayerCollisionMatrix)
        EXPECT_EQ(entry, 0xFFFFFFFFu);
}

TEST_F(Physics2DSettingsTest, CheckConsistencyClampsEveryField)
{
    struct IterationCase
    {
        int32_t stored, expected;
    };
    // Both counts have a lower limit of 1; 2 is there to show that a valid count is left alone.
    for (const IterationCase& c : {IterationCase{0, 1}, IterationCase{-5, 1}, IterationCase{1, 1}, IterationCase{2, 2}})
    {
        m_Settings->m_VelocityIterations = c.stored;
        m_Settings->m_PositionIterations = c.stored;
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->m_VelocityIterations, c.expected) << c.stored;
        EXPECT_EQ(m_Settings->m_PositionIterations, c.expected) << c.stored;
    }
    struct FloatCase
    {
        // A pointer to member lets one loop set and read back a different field in each case.
        float Physics2DSettings::*field;
        float stored, expected;
    };
    // Values beyond a limit, infinities included, move to the nearest limit: 5 becomes 1 and minus
    // infinity becomes 0.0001. NaN is neither above nor below a limit, so clamping cannot fix it
    // and it is replaced, here by 0.5.
    const FloatCase cases[] = {
        {&Physics2DSettings::m_MinPenetrationForPenalty, 5.0f, 1.0f},
        {&Physics2DSettings::m_MinPenetrationForPenalty, 0.0f, 0.0001f},
        {&Physics2DSettings::m_VelocityThreshold, 2e6f, 1e6f},
        {&Physics2DSettings::m_MaxTranslationSpeed, -kInfinity, 0.0001f},
        {&Physics2DSettings::m_TimeToSleep, kNaN, 0.5f},
        {&Physics2DSettings::m_AngularSleepTolerance, kInfinity, 1e6f},
    };
    for (const FloatCase& c : cases)
    {
        m_Settings->*c.field = c.stored;
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->*c.field, c.expected) << c.stored;
    }
}

TEST_F(Physics2DSettingsTest, ANonFiniteStoredGravityBecomesTheDefaultWithAnError)
{
    LogCapture log;
    // One bad component replaces the whole vector: the valid y of -1 is not kept.
    m_Settings->m_Gravity = Vector2f(kNaN, -1.0f);
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->m_Gravity, Vector2f(0.0f, -9.81f));
    EXPECT_EQ(log.CountContaining("the stored gravity", kLogTypeError), 1u);
}

TEST_F(Physics2DSettingsTest, TuningValuesReachTheLayerInRadians)
{
    m_Settings->m_MaxRotationSpeed = 360.0f;
    m_Settings->m_MaxTranslationSpeed = 30.0f;
    m_Settings->m_VelocityThreshold = 2.5f;
    ApplyPhysics2DTuningValues(*m_Settings);
    const b2TuningValues& values = b2GetTuningValues();
    // The settings hold degrees and the solver radians: 360 becomes 2 * pi, about 6.2832. The
    // square is stored next to it, taken after the conversion (about 39.478), and must change
    // together with it.
    EXPECT_FLOAT_EQ(values.maxRotationSpeed, 6.2831855f);
    EXPECT_FLOAT_EQ(values.maxRotationSpeedSquared, 39.47842f);
    EXPECT_EQ(values.maxTranslationSpeedSquared, 900.0f);
    EXPECT_EQ(values.velocityThreshold, 2.5f);
    // This field was not set above; 2 degrees is what Reset gave it.
    EXPECT_FLOAT_EQ(values.angularSleepTolerance, 2.0f * 0.017453292f);
    m_Settings->Reset();
    EXPECT_EQ(b2GetTuningValues().velocityThreshold, 1.0f) << "Reset applies the defaults";
}

TEST_F(Physics2DSettingsTest, AFixedTuningValueThatDiffersIsKeptAndNamedOnce)
{
    LogCapture log;
    m_Settings->m_BaumgarteScale = 0.3f;
    ApplyPhysics2DTuningValues(*m_Settings);
    // Applied a second time on purpose: the warning must not be repeated for a value already
    // named.
    ApplyPhysics2DTuningValues(*m_Settings);
    EXPECT_EQ(log.CountContaining("m_BaumgarteScale is 0.3", kLogTypeWarning), 1u);
    EXPECT_EQ(m_Settings->m_BaumgarteScale, 0.3f);
    EXPECT_FLOAT_EQ(b2GetTuningValues().baumgarteScale, 0.3f);
    // Written back unchanged.
    Physics2DSettings* copy = NewObject<Physics2DSettings>();
    // Passes the value through the stream to show that the warning does not alter what gets saved.
    ASSERT_TRUE(ReadStreamInto(*copy, StreamBytesOf(*m_Settings)));
    EXPECT_EQ(copy->m_BaumgarteScale, 0.3f);
    DestroyAndFreeObject(copy);
    EXPECT_EQ(log.CountContaining("m_TimeToSleep"), 0u) << "values equal to the solver's are not named";
}

TEST_F(Physics2DSettingsTest, EveryFieldRoundTripsThroughEveryBackend)
{
    // The numbers differ from the defaults wherever an earlier test states one, so a backend that
    // drops such a field cannot pass by leaving the default in place.
    m_Settings->m_Gravity = Vector2f(1.5f, -3.0f);
    m_Settings->m_DefaultMaterial = 77;
    m_Settings->m_VelocityIterations = 12;
    m_Settings->m_PositionIterations = 5;
    m_Settings->m_VelocityThreshold = 0.75f;
    m_Settings->m_MaxRotationSpeed = 180.0f;
    m_Settings->m_AngularSleepTolerance = 4.0f;
    m_Settings->m_QueriesHitTriggers = false;
    m_Settings->m_QueriesStartInColliders = false;
    m_Settings->m_ChangeStopsCallbacks = true;
    m_Settings->m_LayerCollisionMatrix[3] = 0x12345678u;
    // The matrix is cut to 20 entries so that its stored length, not a fixed 32, has to survive.
    // Entry 3 lies within the part that is kept.
    m_Settings->m_LayerCollisionMatrix.resize_uninitialized(20);
    ExpectRoundTripsThroughEveryBackend(*m_Settings);
}

TEST_F(Physics2DSettingsTest, TheStoredTreeHasTheStoredLayout)
{
    const TypeTree tree = TypeTreeOf(*m_Settings);
    TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 2);
    // The order counts as much as the names, because the stream form holds no names and is read by
    // position.
    const char* const expected[] = {"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations", "m_PositionIterations",
                                    "m_VelocityThreshold", "m_MaxLinearCorrection", "m_MaxAngularCorrection",
                                    "m_MaxTranslationSpeed", "m_MaxRotationSpeed", "m_MinPenetrationForPenalty",
                                    "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep",
                                    "m_LinearSleepTolerance", "m_AngularSleepTolerance", "m_QueriesHitTriggers",
                                    "m_QueriesStartInColliders", "m_ChangeStopsCallbacks", "m_LayerCollisionMatrix"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : expected)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
    // Catches a field added at the end, which the loop alone would not notice.
    EXPECT_TRUE(child.IsNull());
    EXPECT_EQ(root.FirstChild().GetNode().m_MetaFlags & 0x200000u, 0x200000u) << "gravity is a value type";
    // Stream form: 8 + 12 + 8 + 44 + 3 bools + 1 pad + count + 32 entries.
    EXPECT_EQ(StreamBytesOf(*m_Settings).size(), 8u + 12u + 8u + 44u + 4u + 4u + 32u * 4u);
}

TEST_F(Physics2DSettingsTest, VersionOneQueryNamesAndTheFormerCallbackNameAreRead)
{
    StoredBytes stored;
    // Seven bytes that match the version-1 tree: a four-byte 6 followed by three bools. Each bool
    // is the opposite of its default where an earlier test states one, so a name that was not
    // mapped would show.
    stored.Add<int32_t>(6).Add<uint8_t>(0).Add<uint8_t>(0).Add<uint8_t>(1);
    ASSERT_TRUE(ReadConvertedInto(*m_Settings, VersionOneTree(), stored.Bytes()));
    EXPECT_EQ(m_Settings->m_VelocityIterations, 6);
    EXPECT_FALSE(m_Settings->m_QueriesHitTriggers);
    EXPECT_FALSE(m_Settings->m_QueriesStartInColliders);
    EXPECT_TRUE(m_Settings->m_ChangeStopsCallbacks);
    EXPECT_EQ(m_Settings->m_PositionIterations, 3) << "not stored: unchanged";

    // The flag is false from the read before, and the current name also says false, so only the
    // former name can make it true.
    ReadJsonInto(*m_Settings, R"({"m_RaycastsHitTriggers": true, "m_QueriesHitTriggers": false})");
    EXPECT_TRUE(m_Settings->m_QueriesHitTriggers) << "JSON without a version is version 1";
    // The flag stays true from the previous read, which shows that the former name's false was
    // passed over.
    ReadJsonInto(*m_Settings, R"({"serializedVersion": 2, "m_RaycastsHitTriggers": false})");
    EXPECT_TRUE(m_Settings->m_QueriesHitTriggers) << "version 2 ignores the former query names";
}

TEST_F(Physics2DSettingsTest, AShortStoredLayerMatrixIsNeverReadPastItsEnd)
{
    m_Settings->m_LayerCollisionMatrix.resize_uninitialized(4);
    // A cleared bit means that the pair is ignored: row 3 with bit 7 cleared ignores layers 3 and
    // 7 and nothing else in that row.
    m_Settings->m_LayerCollisionMatrix[3] = ~(1u << 7);
    EXPECT_TRUE(GetIgnoreLayerCollision(*m_Settings, 3, 7));
    EXPECT_FALSE(GetIgnoreLayerCollision(*m_Settings, 3, 8));
    EXPECT_FALSE(GetIgnoreLayerCollision(*m_Settings, 20, 7)) << "a missing entry collides";
    // With no rows at all, even the highest valid pair is answered without an access.
    m_Settings->m_LayerCollisionMatrix.clear();
    EXPECT_FALSE(GetIgnoreLayerCollision(*m_Settings, 31, 31));

    LogCapture log;
    // 32 is the first number past the range and -1 the last one before it. Each call logs one
    // error and answers false, the same as for a pair that collides.
    EXPECT_FALSE(GetIgnoreLayerCollision(*m_Settings, 5, 32));
    EXPECT_FALSE(GetIgnoreLayerCollision(*m_Settings, -1, 0));
    EXPECT_EQ(log.CountContaining("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31",
                                  kLogTypeError),
              2u);
}

TEST_F(Physics2DSettingsTest, AfterLoadPushesGravityAndWakesOnlyBodiesGravityMoves)
{
    Physics2DContext* context = GetPhysics2DContext();
    ASSERT_NE(context, nullptr);
    b2PhysicsWorld& world = *context->world;

    // The least that a body owner has to provide. It is a local object that the bodies refer to,
    // so they must be gone before it goes out of scope.
    struct Owner final : b2BodyOwner
    {
        b2BodyMassSettings settings;
        b2BodyMassSettings& GetMassSettings() override { return settings; }
        void RefreshBodyConstraints(bool) override {}
    } owner;
    b2RigidBodyDef definition;
    definition.kind = kDynamicBody;
    definition.owner = &owner;
    // Both bodies start asleep, so being awake later can only come from the settings being loaded.
    definition.awake = false;
    b2RigidBody* scaled = world.AddBody(definition);
    // The same definition is reused with one change: a gravity scale of 0, which means that
    // gravity never moves this body.
    definition.gravityScale = 0.0f;
    b2RigidBody* unscaled = world.AddBody(definition);

    m_Settings->m_Gravity = Vector2f(0.0f, 0.0f);
    m_Settings->OnAfterLoad(0);
    EXPECT_EQ(world.GetGravity(), b2Vector(0.0f, 0.0f));
    EXPECT_FALSE(scaled->IsAwake()) << "zero gravity wakes nobody";

    m_Settings->m_Gravity = Vector2f(0.0f, -1.0f);
    m_Settings->OnAfterLoad(0);
    EXPECT_EQ(world.GetGravity(), b2Vector(0.0f, -1.0f));
    EXPECT_TRUE(scaled->IsAwake());
    EXPECT_FALSE(unscaled->IsAwake());
    // The world outlives the test, so the bodies are removed by hand while their owner still
    // exists.
    world.RemoveBody(scaled);
    world.RemoveBody(unscaled);
}

TEST_F(Physics2DSettingsTest, HostileStoredValuesNeverReachTheSolver)
{
    LogCapture log;
    Physics2DContext* context = GetPhysics2DContext();
    ASSERT_NE(context, nullptr);
    b2PhysicsWorld& world = *context->world;
    struct Owner final : b2BodyOwner
    {
        b2BodyMassSettings settings;
        b2BodyMassSettings& GetMassSettings() override { return settings; }
        void RefreshBodyConstraints(bool) override {}
    } owner;
    b2RigidBodyDef definition;
    definition.kind = kDynamicBody;
    definition.owner = &owner;
    definition.position = b2Vector(0.0f, 5.0f);
    b2RigidBody* body = world.AddBody(definition);
    b2ShapeGeometry box;
    ASSERT_TRUE(b2MakeBox(box, 0.5f, 0.5f, b2Vector(), 0.0f));
    b2ColliderDef collider;
    collider.shape = &box;
    // The collider's density gives the dynamic body its mass.
    collider.density = 1.0f;
    body->AddCollider(collider);

    // 1e30 is finite, so the check for non-finite gravity lets it pass; the limit of 1e6 is what
    // refuses it when it is pushed to the world.
    m_Settings->m_Gravity = Vector2f(1e30f, -1e30f);
    m_Settings->m_VelocityIterations = std::numeric_limits<int32_t>::max();
    m_Settings->m_PositionIterations = std::numeric_limits<int32_t>::max();
    m_Settings->m_VelocityThreshold = kNaN;
    m_Settings->m_MaxTranslationSpeed = kInfinity;
    // The values go through a stream into a second object, as they would when loaded from a file,
    // instead of being used straight from memory.
    Physics2DSettings* read = NewObject<Physics2DSettings>();
    ASSERT_TRUE(ReadStreamInto(*read, StreamBytesOf(*m_Settings)));
    read->OnAfterLoad(0);
    EXPECT_EQ(log.CountContaining("the gravity must be finite and at most 1e6", kLogTypeError), 1u);
    // The world still has its default gravity because every test in this fixture puts it back.
    EXPECT_EQ(world.GetGravity(), b2Vector(0.0f, -9.81f)) << "the refused gravity leaves the world's";
    EXPECT_EQ(b2GetTuningValues().velocityThreshold, 1.0f);
    // Ten steps of 0.02 make 0.2 seconds, in which default gravity moves the body down by roughly
    // 0.2. The steps use the iteration counts as read back, so the loop would not end in
    // reasonable time if the huge stored counts were really carried out.
    for (int step = 0; step < 10; ++step)
        world.StepWorld(0.02f, read->m_VelocityIterations, read->m_PositionIterations);
    EXPECT_TRUE(b2IsFinite(body->GetPosition()));
    EXPECT_LT(body->GetPosition().y, 5.0f);
    // Removed while the local owner is still alive, as the body refers to it.
    world.RemoveBody(body);
    DestroyAndFreeObject(read);
}
