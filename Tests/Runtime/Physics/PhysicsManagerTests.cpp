/*
 * Exercises a PhysicsManager and the module around it: defaults, loading, pair filtering, scene
 * replacement and a failed start. Results are read back through getters, the kit scene and
 * captured log messages. Stored settings arrive by two paths: StoredManagerTree and
 * StoredManagerBytes together feed the converting reader, while ReadJsonInto feeds the JSON one.
 * The last test has no fixture; it takes the module down, starts it with kit creation failing, and
 * has to bring the kit back before it ends because that state is global to the process.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/Kit/KitTypes.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

using PhysicsManagerTest = PhysicsTest;

namespace
{
// The stored form up to m_EnablePCM as the converting reader sees it, with a chosen name for the
// trigger switch and the class version.
TypeTree StoredManagerTree(const char* triggerName, int16_t version, const char* contactOffsetName = "m_DefaultContactOffset")
{
    // A row gives depth, type, field name and byte size, and the root adds the class version that
    // decides which renames apply. Order and sizes must match what StoredManagerBytes writes. The
    // spelling m_BounceTreshold is one of the names the renames must recognise, so correcting it
    // here would drop that check.
    return MakeStoredTree({
        {0, "PhysicsManager", "Base", -1, 0, false, version},
        {1, "Vector3f", "m_Gravity", 12},
        {2, "float", "x", 4},
        {2, "float", "y", 4},
        {2, "float", "z", 4},
        {1, "float", "m_BounceTreshold", 4},
        {1, "float", contactOffsetName, 4},
        {1, "int", "m_SolverIterationCount", 4},
        {1, "int", "m_SolverVelocityIterations", 4},
        {1, "bool", triggerName, 1},
    });
}

std::vector<uint8_t> StoredManagerBytes(float gravityY, float contactOffset, int solverIterations, bool hitTriggers)
{
    // Bytes carry no names, so they must follow the tree's rows: gravity x, y, z, bounce threshold
    // 3.5, contact offset, two solver counts and one byte for the trigger switch.
    StoredBytes stored;
    stored.Add<float>(0).Add<float>(gravityY).Add<float>(0).Add<float>(3.5f).Add<float>(contactOffset);
    stored.Add<int32_t>(solverIterations).Add<int32_t>(0).Add<uint8_t>(hitTriggers ? 1 : 0);
    return stored.Bytes();
}
} // namespace

TEST_F(PhysicsManagerTest, DefaultsAndResetKeepExtraMatrixEntries)
{
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(m_Manager->GetSleepThreshold(), 0.005f);
    EXPECT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(m_Manager->GetBounceThreshold(), 2.0f);
    EXPECT_EQ(m_Manager->GetDefaultSolverIterations(), 6);
    EXPECT_EQ(m_Manager->GetDefaultSolverVelocityIterations(), 1);
    EXPECT_TRUE(m_Manager->GetQueriesHitTriggers());
    EXPECT_FALSE(m_Manager->GetQueriesHitBackfaces());
    EXPECT_TRUE(m_Manager->GetEnablePCM());
    // One entry per layer, with one bit for each layer it collides with; all bits set means that a
    // fresh manager ignores no pair.
    ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u);
    for (uint32_t entry : m_Manager->GetLayerCollisionMatrix())
        EXPECT_EQ(entry, 0xFFFFFFFFu);

    // Gravity and one matrix pair both change before Reset, which separates the settings it
    // restores from the matrix it leaves alone.
    m_Manager->SetGravity(Vector3f(0, -1, 0));
    m_Manager->IgnoreLayerCollision(3, 4, true);
    m_Manager->Reset();
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_TRUE(m_Manager->LayersIgnoreCollision(3, 4)); // existing entries stay
}

TEST_F(PhysicsManagerTest, StoredFormRoundTripsThroughEveryBackend)
{
    // These settings are moved off their defaults, so a field lost on the way does not look right
    // merely because the default was already there.
    m_Manager->SetGravity(Vector3f(1, -2, 3));
    m_Manager->SetBounceThreshold(1.5f);
    m_Manager->SetDefaultContactOffset(0.05f);
    m_Manager->SetQueriesHitTriggers(false);
    m_Manager->IgnoreLayerCollision(2, 9, true);
    ExpectRoundTripsThroughEveryBackend(*m_Manager);

    // Field order is part of the stored form. The walk goes from sibling to sibling and needs each
    // name at its exact place, so swapping two fields fails even though both could still be found
    // by name.
    const TypeTree tree = TypeTreeOf(*m_Manager);
    const char* const order[] = {"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold",
                                 "m_DefaultContactOffset", "m_DefaultSolverIterations", "m_DefaultSolverVelocityIterations",
                                 "m_QueriesHitBackfaces", "m_QueriesHitTriggers", "m_EnableAdaptiveForce", "m_EnablePCM",
                                 "m_LayerCollisionMatrix"};
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const char* name : order)
    {
        // Stops the test before Name() is called on a null iterator.
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
    EXPECT_EQ(tree.Root().FindChild("m_Gravity").GetNode().m_MetaFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
}

// Former names through the registered renames, version 1's trigger switch, and the solver count clamped.
TEST_F(PhysicsManagerTest, ConvertingReaderTakesFormerNames)
{
    PhysicsManager* read = NewObject<PhysicsManager>();
    // The switch is on by default, so reading false shows that the version 1 name was matched. The
    // 400 solver iterations exceed the upper limit and come out as 255.
    EXPECT_TRUE(ReadConvertedInto(*read, StoredManagerTree("m_RaycastsHitTriggers", 1), StoredManagerBytes(-3.0f, 0.02f, 400, false)));
    EXPECT_EQ(read->GetGravity(), Vector3f(0, -3, 0));
    EXPECT_EQ(read->GetBounceThreshold(), 3.5f);
    EXPECT_EQ(read->GetDefaultContactOffset(), 0.02f);
    EXPECT_EQ(read->GetDefaultSolverIterations(), 255);
    EXPECT_EQ(read->GetDefaultSolverVelocityIterations(), 1); // stored 0, clamped
    EXPECT_FALSE(read->GetQueriesHitTriggers());
    EXPECT_EQ(read->GetSleepThreshold(), 0.005f); // not stored: unchanged
    DestroyAndFreeObject(read);

    // A fresh object is needed here, as the first one already holds false and would hide whether
    // the default survived.
    read = NewObject<PhysicsManager>();
    EXPECT_TRUE(ReadConvertedInto(*read, StoredManagerTree("m_RaycastsHitTriggers", 3), StoredManagerBytes(-3.0f, 0.02f, 4, false)));
    EXPECT_TRUE(read->GetQueriesHitTriggers()); // version 3 has no field of that name
    DestroyAndFreeObject(read);
}

TEST_F(PhysicsManagerTest, JsonVersionOneTakesTheFormerTriggerName)
{
    // The version that the tree keeps at its root arrives here as the serializedVersion key. The
    // switch starts on, so it can be off afterwards only if the former name was matched.
    ReadJsonInto(*m_Manager, R"({"serializedVersion": 1, "m_RaycastsHitTriggers": false})");
    EXPECT_FALSE(m_Manager->GetQueriesHitTriggers());
}

// Faults: a NaN or non-positive contact offset, a non-finite gravity, a short layer matrix.
TEST_F(PhysicsManagerTest, BadStoredValuesAreRefused)
{
    LogCapture log;
    PhysicsManager* read = NewObject<PhysicsManager>();
    // NaN goes in as gravity y and 0 as the contact offset. Each is refused with its own error and
    // the field keeps its default, yet the read still returns true: a bad value costs that
    // setting, not the whole load.
    EXPECT_TRUE(ReadConvertedInto(*read, StoredManagerTree("m_QueriesHitTriggers", 3), StoredManagerBytes(NAN, 0.0f, 6, true)));
    EXPECT_EQ(read->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(read->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(log.CountContaining("The default contact offset must be greater than zero", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("gravity", kLogTypeError), 1u);
    // The setter keeps the same rule outside loading. NaN compares false with any number, so
    // testing only for a value at or below zero would let it through.
    read->SetDefaultContactOffset(NAN);
    EXPECT_EQ(read->GetDefaultContactOffset(), 0.01f);
    DestroyAndFreeObject(read);

    // 4294967291 is 0xFFFFFFFF minus 4, which clears bit 2 of entry 0, so layer 0 ignores layer 2;
    // entry 1 has all bits set. The matrix keeps its two entries and is not filled up to 32, so a
    // lookup has to check the size before indexing. Layer 30 is in range but has no entry; layer
    // 40 is out of range and accounts for the one logged range error.
    ReadJsonInto(*m_Manager, R"({"m_LayerCollisionMatrix": [4294967291, 4294967295]})");
    ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 2u);
    EXPECT_TRUE(m_Manager->LayersIgnoreCollision(0, 2));
    EXPECT_FALSE(m_Manager->LayersIgnoreCollision(1, 2));
    EXPECT_FALSE(m_Manager->LayersIgnoreCollision(30, 2)); // no entry: collides
    EXPECT_FALSE(m_Manager->LayersIgnoreCollision(40, 2));
    EXPECT_EQ(log.CountContaining("layer numbers must be between 0 and 31", kLogTypeError), 1u);
}

TEST_F(PhysicsManagerTest, FilterShaderDecisions)
{
    using PhysicsKit::FilterData;
    struct Case
    {
        uint32_t attributes0;
        FilterData a;
        FilterData b;
        uint32_t answer;
        uint32_t pairFlags;
    };
    // The shader gets no manager argument, so the last row below works only if this change reaches
    // the matrix that the shader consults.
    m_Manager->IgnoreLayerCollision(5, 6, true);
    // Read the rows against the first, whose flags are 0x401. The second shifts word0 down by 8
    // bits, 0x21C00 to 0x21C, and combines it with 0x401 to give 0x61D. The fourth and fifth add
    // 0x800. The last two are suppressed, one through word2 and the other through the ignored
    // layers 5 and 6 in word0.
    const Case cases[] = {
        {0, FilterData(0, 0, 1, 0), FilterData(0, 0, 2, 0), PhysicsKit::kFilterDefault, 0x401},
        {0, FilterData(0x21C00, 0, 1, 0), FilterData(0, 0, 2, 0), PhysicsKit::kFilterDefault, 0x21C | 0x401},
        {0x20, FilterData(0, 0, 1, 0), FilterData(0, 0, 2, 0), PhysicsKit::kFilterDefault, 0x414},
        {0, FilterData(0, 0, 2 | 4, 0), FilterData(0, 0, 1, 0), PhysicsKit::kFilterDefault, 0xC01},
        {0, FilterData(0, 0, 2 | 12, 0), FilterData(0, 0, 2, 0), PhysicsKit::kFilterDefault, 0xC01},
        {0, FilterData(0, 0, 2 | 16, 0), FilterData(0, 0, 1, 0), PhysicsKit::kFilterSuppress, 0xDEAD},
        {0, FilterData(5, 0, 1, 0), FilterData(6, 0, 2, 0), PhysicsKit::kFilterSuppress, 0xDEAD},
    };
    for (const Case& c : cases)
    {
        // 0xDEAD is a marker: a suppressed pair must leave the flags unwritten, so it has to be
        // there after the call. Setting it inside the loop keeps one row's flags from reaching the
        // next.
        uint32_t flags = 0xDEAD;
        EXPECT_EQ(PhysicsFilterShader(c.attributes0, c.a, 0, c.b, flags, nullptr, 0), c.answer) << c.a.word0 << " " << c.a.word2;
        EXPECT_EQ(flags, c.pairFlags) << c.a.word0 << " " << c.a.word2;
    }
}

// One collider ignoring another makes the filter suppress their pair in either order of the two; a
// destroyed collider leaves the sets of the colliders it ignored.
TEST_F(PhysicsManagerTest, IgnoreSetsSuppressPairs)
{
    BoxCollider* a = Make<BoxCollider>("A");
    BoxCollider* b = Make<BoxCollider>("B");
    BoxCollider* bystander = Make<BoxCollider>("Bystander");
    // One call on one side is enough for the pair; b makes no matching call until the table has
    // run.
    a->IgnoreCollision(*b, true);
    // The filter works from shape filter data and is handed no collider pointers. The data belongs
    // to live shapes, so the table has to run before b is destroyed.
    const PhysicsKit::FilterData& dataA = a->GetShape()->getSimulationFilterData();
    const PhysicsKit::FilterData& dataB = b->GetShape()->getSimulationFilterData();
    const PhysicsKit::FilterData& dataBystander = bystander->GetShape()->getSimulationFilterData();
    struct Case
    {
        const char* pair;
        const PhysicsKit::FilterData& first;
        const PhysicsKit::FilterData& second;
        bool ignored;
    };
    // The bystander rows catch a filter that suppresses a pair merely because one of the two
    // ignores something.
    const Case cases[] = {
        {"ignoring first", dataA, dataB, true},
        {"ignoring second", dataB, dataA, true},
        {"a bystander with the ignoring", dataA, dataBystander, false},
        {"a bystander with the ignored", dataBystander, dataB, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PhysicsManager::CollidersIgnoreEachOther(c.first, c.second), c.ignored) << c.pair;
        uint32_t flags = 0;
        EXPECT_EQ(PhysicsFilterShader(0, c.first, 0, c.second, flags, nullptr, 0),
                  c.ignored ? PhysicsKit::kFilterSuppress : PhysicsKit::kFilterDefault) << c.pair;
    }
    b->IgnoreCollision(*a, true);
    DestroyGameObjectHierarchy(*b->GetGameObjectPtr());
    EXPECT_FALSE(a->IsIgnoring(*b));
}

// A destroyed collider leaves every ignore set that held it, its own ignoring or not: no set keeps the
// address of a freed collider, which a later one may be given.
TEST_F(PhysicsManagerTest, ADestroyedColliderLeavesEveryIgnoreSet)
{
    // Covers both directions together and each alone, since a destroyed collider must be found in
    // the survivor's set even when it ignored nothing itself.
    struct Case
    {
        const char* who;
        bool survivorIgnores;
        bool goneIgnores;
    };
    const Case cases[] = {{"each ignores the other", true, true}, {"the survivor ignores", true, false}, {"the gone one ignores", false, true}};
    for (const Case& c : cases)
    {
        BoxCollider* survivor = Make<BoxCollider>("Survivor");
        BoxCollider* gone = Make<BoxCollider>("Gone");
        BoxCollider* bystander = Make<BoxCollider>("Bystander");
        // This entry must outlast the removal of the other collider; clearing the survivor's whole
        // set would fail here.
        survivor->IgnoreCollision(*bystander, true);
        if (c.survivorIgnores)
            survivor->IgnoreCollision(*gone, true);
        if (c.goneIgnores)
            gone->IgnoreCollision(*survivor, true);
        const Collider& goneAddress = *gone;
        DestroyGameObjectHierarchy(*gone->GetGameObjectPtr());
        EXPECT_FALSE(survivor->IsIgnoring(goneAddress)) << c.who;
        EXPECT_TRUE(survivor->IsIgnoring(*bystander)) << c.who;
        // The survivor's own destruction then reaches no freed collider.
        DestroyGameObjectHierarchy(*survivor->GetGameObjectPtr());
        EXPECT_FALSE(bystander->IsIgnoring(*survivor)) << c.who;
        DestroyGameObjectHierarchy(*bystander->GetGameObjectPtr());
    }
}

TEST_F(PhysicsManagerTest, ModuleStartFilledTheLoopAndPublishedTheInterfaces)
{
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[38], &PhysicsSimulateHook);
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[42], &PhysicsPostFixedHook);
    EXPECT_NE(GetIRaycast(), nullptr);
    EXPECT_NE(GetKitScene(), nullptr);
    // Asks for at most one material from index 0. The count is asserted before the pointer, null
    // until then, is dereferenced.
    PhysicsKit::Material* first = nullptr;
    ASSERT_EQ(GetKitPhysics()->getMaterials(&first, 1, 0), 1u);
    EXPECT_EQ(first->getStaticFriction(), 0.6f); // the manager applied the unresolved default material
}

// An unload that leaves no actor replaces the scene; one with a static actor keeps it.
TEST_F(PhysicsManagerTest, RecreateSceneIfEmpty)
{
    BoxCollider* box = Make<BoxCollider>("Box");
    PhysicsKit::Scene* before = GetKitScene();
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_EQ(GetKitScene(), before);
    // Disabling the box leaves the scene without an actor. A new scene may be given the old one's
    // address, so comparing with the earlier pointer would prove nothing; what counts is that a
    // scene exists and reports its events to the manager.
    box->SetEnabled(false);
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_NE(GetKitScene(), nullptr);
    EXPECT_EQ(GetKitScene()->getSimulationEventCallback(), m_Manager);
    // Enabling must put the shape in the current scene, not in the one that existed when the box
    // was made.
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetShape()->getActor()->getScene(), GetKitScene());
}

// Pending warnings are logged once per (text, level, collider) at the next step, then dropped.
TEST_F(PhysicsManagerTest, PendingWarningsAreLoggedOnceAtTheStep)
{
    BoxCollider* box = Make<BoxCollider>("Flipped");
    // A negative size only marks the warning as pending. Capture starts after this call, so the
    // message counted below must come from Simulate.
    box->SetSize(Vector3f(-1, 1, 1));
    EXPECT_TRUE(box->IsNegativeScaleWarningPending());
    LogCapture log;
    m_Manager->Simulate();
    box->SetSize(Vector3f(-1, 1, 1));
    m_Manager->Simulate();
    // Text and hierarchy path are each found once, and the total at the end is 1, so a single
    // message carries both.
    EXPECT_EQ(log.CountContaining("BoxColliders does not support negative scale or size.", kLogTypeWarning), 1u);
    EXPECT_EQ(log.CountContaining("Scene hierarchy path \"Flipped\"", kLogTypeWarning), 1u);

    box->SetSize(Vector3f(-2, 1, 1));
    box->SetSize(Vector3f(2, 1, 1)); // corrected before the step: nothing
    m_Manager->Simulate();
    EXPECT_EQ(log.Count(), 1u);
}

// Kit not up: every kit call skipped, settings still load but for the kit-dependent ones.
TEST(PhysicsKitNotUp, StartFailsCleanlyAndSettingsStillLoad)
{
    // The failure has to be forced while the module is down, before the start that is meant to
    // meet it.
    PhysicsModuleShutdown();
    PhysicsKit::SetForceCreationFailure(true);
    {
        LogCapture log;
        PhysicsModuleStart();
        EXPECT_EQ(log.CountContaining("Couldn't load physics", kLogTypeError), 1u);
    }
    EXPECT_FALSE(IsPhysicsKitUp());
    EXPECT_EQ(GetKitScene(), nullptr);
    EXPECT_NE(GetIRaycast(), nullptr);

    // With no fixture there is no m_Manager, so a manager is put in the slot before the collider
    // is created. Loading goes into a second object and leaves that one alone.
    PhysicsManager* manager = NewObject<PhysicsManager>();
    SetManagerBySlot(kPhysicsManagerSlot, manager);
    PhysicsManager* read = NewObject<PhysicsManager>();
    StoredBytes stored;
    const TypeTree tree = MakeStoredTree({{0, "PhysicsManager", "Base", -1, 0, false, 3},
                                          {1, "float", "m_SleepThreshold", 4},
                                          {1, "float", "m_BounceThreshold", 4},
                                          {1, "int", "m_DefaultSolverIterations", 4}});
    // In row order: sleep threshold 0.5, bounce threshold 7, solver iterations 9. Only the bounce
    // threshold is taken without the kit; the other two keep 0.005 and 6, though the read still
    // returns true.
    stored.Add<float>(0.5f).Add<float>(7.0f).Add<int32_t>(9);
    EXPECT_TRUE(ReadConvertedInto(*read, tree, stored.Bytes()));
    EXPECT_EQ(read->GetBounceThreshold(), 7.0f);
    EXPECT_EQ(read->GetSleepThreshold(), 0.005f);
    EXPECT_EQ(read->GetDefaultSolverIterations(), 6);

    // Without the kit a collider can still be created and destroyed, but it has no shape, so
    // callers of GetShape() must allow for null.
    GameObject* gameObject = CreateGameObject("NoKit", {"Transform", "BoxCollider"});
    BoxCollider* box = gameObject->GetComponent<BoxCollider>();
    EXPECT_EQ(box->GetShape(), nullptr);
    RaycastHit hit{};
    EXPECT_FALSE(manager->Raycast(Ray{Vector3f(0, 0, -5), Vector3f(0, 0, 1)}, hit, 0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, INFINITY));
    EXPECT_TRUE(manager->RaycastAll(Ray{Vector3f(0, 0, -5), Vector3f(0, 0, 1)}, 0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, INFINITY).empty());
    manager->Simulate();
    PhysicsManager::RecreateSceneIfEmpty();
    // The object goes while the manager is still in the slot, and the slot is cleared before the
    // manager is freed, so it does not hold a dangling pointer.
    DestroyGameObjectHierarchy(*gameObject);
    DestroyAndFreeObject(read);
    SetManagerBySlot(kPhysicsManagerSlot, nullptr);
    DestroyAndFreeObject(manager);

    // Shutdown after the failed start only takes the IRaycast away; then the kit comes back.
    PhysicsModuleShutdown();
    EXPECT_EQ(GetIRaycast(), nullptr);
    // The forced failure outlives this test unless it is lifted; tests run later in the same
    // process would then find no kit.
    PhysicsKit::SetForceCreationFailure(false);
    PhysicsModuleStart();
    EXPECT_TRUE(IsPhysicsKitUp());
}
