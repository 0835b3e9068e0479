/*
 * Exercises four level mechanisms: a group that sinks on contact, a trigger that swaps sliding
 * objects, a pressure switch that lowers a linked object, and a pickup that reveals a beacon. A
 * shared fixture supplies the level, touching objects, painted pieces and animated parts, and each
 * mechanism adds a fixture with its own wiring. Fields are set before the first frame, whose start
 * looks up the character or the beacon. Contacts through Touch and Leave report errors to the log,
 * while direct calls inside Raised return them to the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Mechanics/LevelMechanisms.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The whole message, because Raised results are compared with it for equality; the log checks look
// for the type name alone.
const std::string kNullReference = "System.NullReferenceException: Object reference not set to an instance of an object";

// The tap-to-move level (the player, tagged as the character, touches triggers) with painted
// pieces and animated parts that go with the test.
class LevelMechanismsTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        MakeToucher(m_Player);
    }
    void TearDown() override
    {
        // The base goes first: the scene's renderers and animations refer to these materials and
        // clips, which are therefore freed last.
        TapToMoveLevel::TearDown();
        for (::Material* material : m_Materials)
            DestroyAndFreeObject(material);
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }
    // Layers, tags and positions are read through the script object; renderers are reached through
    // the native one behind it.
    static GameObject* Native(Api::GameObject* object) { return static_cast<GameObject*>(ScriptingObjectToNative(object)); }
    // A null tag leaves the object with the tag it was created with. A parent is set without
    // moving the object, so it stays at height 5.
    Api::GameObject* Toucher(const char* name, const char* tag, Api::Transform* parent = nullptr)
    {
        Api::GameObject* object = Object(name, {}, Vector3f(0.0f, 5.0f, 0.0f));
        MakeToucher(object);
        if (tag != nullptr)
            object->set_tag(Text(tag));
        if (parent != nullptr)
            object->get_transform()->SetParentKeepWorld(parent);
        return object;
    }
    Api::GameObject* Painted(const char* name, Vector3f at, Api::Transform* parent = nullptr)
    {
        Api::GameObject* object = Object(name, {}, at);
        // The material is kept for TearDown to free. Its mid grey differs from the cyan and red
        // the switch uses, so an untouched piece can be told apart.
        m_Materials.push_back(Paint(object, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
        if (parent != nullptr)
            object->get_transform()->SetParentKeepWorld(parent);
        return object;
    }
    ColorRGBAf ColorOf(Api::GameObject* object)
    {
        auto* renderer = Native(object)->GetComponent<MeshRenderer>();
        return renderer->GetMaterial(0)->GetColor(ShaderPropertyID(Texts::kMainColourProperty));
    }
    static bool Shown(Api::GameObject* object) { return Native(object)->GetComponent<MeshRenderer>()->GetEnabled(); }
    ::Animation* Animated(Api::GameObject* object) { return AddLegacyAnimation(object, Texts::kSharedClipName, m_Clips); }
    static int32_t TweenCount(Api::GameObject* object) { return object->GetComponentsOfType<Support::Tweener>()->Length(); }
    static Api::Vector3 At(Api::GameObject* object) { return object->get_transform()->get_position(); }
    // Compares by distance, so small errors along several axes add up against one tolerance; the
    // actual position is printed on failure.
    static void ExpectAt(Api::GameObject* object, Api::Vector3 expected)
    {
        EXPECT_LT(Api::Vector3::Distance(At(object), expected), kEpsilon)
            << At(object).x << " " << At(object).y << " " << At(object).z;
    }

    std::vector<::Material*> m_Materials;
    std::vector<AnimationClip*> m_Clips;
};

// --- SinkOnContact ---

class SinkOnContactTest : public LevelMechanismsTest
{
public:
    void SetUp() override
    {
        LevelMechanismsTest::SetUp();
        m_Trigger = Object("Sink Trigger", {"BoxCollider", "AudioSource"}, Vector3f(0.0f, 1.0f, 0.0f));
        MakeTrigger(m_Trigger);
        m_Sink = m_Trigger->AddComponentOfType<Game::SinkOnContact>();
        m_Root = Object("Sinking", {}, Vector3f(3.0f, 0.0f, 4.0f));
        // The child starts where the root is, and only its layer is watched; the tween and the
        // movement belong to the root.
        m_Child = Object("Sinking Piece", {}, Vector3f(3.0f, 0.0f, 4.0f));
        m_Child->get_transform()->SetParentKeepWorld(m_Root->get_transform());
        m_Child->set_layer(Texts::kTileLayer);
        m_Sink->sinkRoot = m_Root->get_transform();
    }
    // Touches once; whether that contact started a sink (the group's child changes layer, the root gets a tween).
    bool Sinks(Api::GameObject* toucher)
    {
        // A sink leaves the child on the ignore-raycast layer, so it is put back first; otherwise
        // an earlier sink would pass for a new one.
        m_Child->set_layer(Texts::kTileLayer);
        const int32_t before = TweenCount(m_Root);
        Touch(toucher, m_Trigger);
        const bool moved = m_Child->get_layer() == Game::SinkOnContact::kIgnoreRaycastLayer;
        // The two signs of a sink must agree: a layer change without a tween, or a tween without
        // the change, is a failure for any contact.
        EXPECT_EQ(moved, TweenCount(m_Root) > before);
        return moved;
    }

    Api::GameObject* m_Trigger = nullptr;
    Game::SinkOnContact* m_Sink = nullptr;
    Api::GameObject* m_Root = nullptr;
    Api::GameObject* m_Child = nullptr;
};
} // namespace

TEST_F(SinkOnContactTest, ContactsCountByEitherCharacterTagOrAMarkerTaggedParent)
{
    Api::Transform* marker = Object("Marker Parent")->get_transform();
    marker->get_gameObject()->set_tag(Text(Texts::kMarkerTag));
    Api::Transform* tile = Object("Tile Parent")->get_transform();
    tile->get_gameObject()->set_tag(Text(Texts::kTileTag));
    struct Case
    {
        const char* tag;
        Api::Transform* parent;
        bool counted;
    };
    // Besides the two character tags, what counts is the parent's tag and not the object's own: a
    // tile under the marker counts, while a marker-tagged object under a tile does not.
    const Case cases[] = {
        {Texts::kCharacterTag, nullptr, true},    {Texts::kSecondPlayerTag, nullptr, true}, {nullptr, marker, true},
        {Texts::kTileTag, marker, true},          {Texts::kMarkerTag, tile, false},         {Texts::kTileTag, tile, false},
        {Texts::kObstacleTag, tile, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag != nullptr ? c.tag : "untagged") + (c.parent == marker ? " under the marker" : ""));
        Api::GameObject* toucher = Toucher("Toucher", c.tag, c.parent);
        EXPECT_EQ(Game::IsSinkContact(toucher->GetComponentOfType<Api::Collider>()), c.counted);
    }
    // A parentless object of another tag is the null-reference error; the count is untouched.
    Frame();
    Api::GameObject* loose = Toucher("Loose", Texts::kTileTag);
    EXPECT_EQ(Raised([&] { Game::IsSinkContact(loose->GetComponentOfType<Api::Collider>()); }), kNullReference);
    LogCapture log;
    // Sent through the trigger, the same error ends up in the log instead of in the test. The
    // count stays at its initial 1 because the tag test comes before the decrement.
    Touch(loose, m_Trigger);
    EXPECT_EQ(m_Sink->contactsLeft, 1);
}

TEST_F(SinkOnContactTest, TheGroupSinksAtTheContactThatEmptiesTheCountOrAtAnyContactOnceTheGuardIsGone)
{
    struct Case
    {
        const char* name;
        int32_t contacts;
        bool guarded;
        int destroyGuardAfter; // contact number after which the guard goes, 0 = never
        std::vector<bool> sinks;
    };
    // With a guard alive, only the contact that brings the count to exactly 0 sinks: 3 goes 2, 1,
    // 0 and then -1, so the third contact sinks and the fourth does not. Once the guard is
    // destroyed, or if none was set, each counted contact sinks, whatever the count.
    const Case cases[] = {
        {"default count, no guard", 1, false, 0, {true, true, true}},
        {"three with a guard", 3, true, 0, {false, false, true, false}},
        {"three, guard gone after the first", 3, true, 1, {false, true, true, true}},
        {"one with a guard", 1, true, 0, {true, false, false}},
        {"two, never guarded", 2, false, 0, {true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Sink->contactsLeft = c.contacts;
        Api::GameObject* guard = c.guarded ? Object("Guard") : nullptr;
        m_Sink->guard = guard;
        Frame(); // Start
        for (size_t i = 0; i < c.sinks.size(); ++i)
        {
            EXPECT_EQ(Sinks(m_Player), c.sinks[i]) << "contact " << i + 1;
            // Contacts are numbered from 1, so a value of 0 never matches and the guard stays.
            if (static_cast<int>(i) + 1 == c.destroyGuardAfter)
            {
                Api::Object::DestroyImmediate(guard, false);
            }
        }
        // Contacts that start no sink are counted too, and the count runs below zero: 1 - 3 = -2
        // in the first case.
        EXPECT_EQ(m_Sink->contactsLeft, c.contacts - static_cast<int32_t>(c.sinks.size()));
        // Placed under the root because an object of another tag with no parent would raise; this
        // parent is not marker-tagged, so the contact is simply not counted.
        Api::GameObject* stranger = Toucher("Stranger", Texts::kObstacleTag, m_Root->get_transform());
        EXPECT_FALSE(Sinks(stranger));
        EXPECT_EQ(m_Sink->contactsLeft, c.contacts - static_cast<int32_t>(c.sinks.size())) << "another tag leaves the count";
        // Lets the hold and the pending sink run out, so that they do not reach into the next
        // case.
        FramesFor(Game::SinkOnContact::kHoldSeconds + kSettleSeconds);
        // It hangs under the reused root and would otherwise remain one of the group's children.
        Api::Object::DestroyImmediate(stranger, false);
    }
}

TEST_F(SinkOnContactTest, TheSinkWaitsHalfASecondSinksToItsDepthAndHoldsTheTapsUnsettled)
{
    Frame();
    Touch(m_Player, m_Trigger);
    EXPECT_FALSE(m_Controller->ready);
    EXPECT_EQ(m_Child->get_layer(), Game::SinkOnContact::kIgnoreRaycastLayer);
    EXPECT_EQ(m_Root->get_layer(), 0) << "only the children leave the raycasts";
    // The root must not have moved 0.05 s before the delay ends.
    FramesFor(Game::SinkOnContact::kSinkDelay - 0.05);
    ExpectAt(m_Root, Api::Vector3(3.0f, 0.0f, 4.0f));
    // Together with the wait before, this comes to kHoldSeconds - 0.15, so the taps must still be
    // held; the 0.15 s that follow complete the hold.
    FramesFor(Game::SinkOnContact::kHoldSeconds - Game::SinkOnContact::kSinkDelay - 0.1);
    EXPECT_FALSE(m_Controller->ready);
    FramesFor(0.15);
    EXPECT_TRUE(m_Controller->ready);
    FramesFor(Game::SinkOnContact::kSinkDelay + kSettleSeconds);
    ExpectAt(m_Root, Api::Vector3(3.0f, Game::SinkOnContact::kSunkHeight, 4.0f));
}

TEST_F(SinkOnContactTest, WithoutACharacterTheSinkStartsAndThenRaises)
{
    // The tag is missing only while the start looks for the character. It is put back so that the
    // contact itself still counts.
    m_Player->set_tag(Text("Untagged"));
    Frame();
    m_Player->set_tag(Text(Texts::kCharacterTag));
    LogCapture log;
    Touch(m_Player, m_Trigger);
    EXPECT_EQ(m_Child->get_layer(), Game::SinkOnContact::kIgnoreRaycastLayer);
    EXPECT_EQ(TweenCount(m_Root), 1);
    // The error comes after the layer change and the tween but before the hold, so the group sinks
    // while the taps stay ready.
    EXPECT_TRUE(m_Controller->ready);
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 1u);
}

// --- SlideSwapTrigger ---

namespace
{
class SlideSwapTriggerTest : public LevelMechanismsTest
{
public:
    void SetUp() override
    {
        LevelMechanismsTest::SetUp();
        m_Trigger = Object("Swap Trigger", {"BoxCollider"});
        MakeTrigger(m_Trigger);
        m_Swap = m_Trigger->AddComponentOfType<Game::SlideSwapTrigger>();
        // Positions and offsets add up to the end points checked later: Out A goes from y 0 to -4,
        // Out B from x 2 to 5, and In A from y -5 to 0.
        m_Out = {Painted("Out A", Vector3f(1.0f, 0.0f, 0.0f)), Painted("Out B", Vector3f(2.0f, 0.0f, 0.0f))};
        m_In = {Painted("In A", Vector3f(0.0f, -5.0f, 1.0f))};
        // Hidden at first, so that a visible renderer proves the swap has shown it.
        Native(m_In[0])->GetComponent<MeshRenderer>()->SetEnabled(false);
        m_Swap->outgoing = Objects(m_Out);
        m_Swap->outgoingOffsets = Offsets({{0.0f, -4.0f, 0.0f}, {3.0f, 0.0f, 0.0f}});
        m_Swap->incoming = Objects(m_In);
        m_Swap->incomingOffsets = Offsets({{0.0f, 5.0f, 0.0f}});
    }
    static Game::SlideSwapTrigger::ObjectArray* Objects(const std::vector<Api::GameObject*>& objects)
    {
        auto* array = Game::SlideSwapTrigger::ObjectArray::New(static_cast<int32_t>(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = objects[i];
        return array;
    }
    static Game::SlideSwapTrigger::OffsetArray* Offsets(std::initializer_list<Api::Vector3> offsets)
    {
        auto* array = Game::SlideSwapTrigger::OffsetArray::New(static_cast<int32_t>(offsets.size()));
        int32_t at = 0;
        for (const Api::Vector3& offset : offsets)
            (*array)[at++] = offset;
        return array;
    }

    Api::GameObject* m_Trigger = nullptr;
    Game::SlideSwapTrigger* m_Swap = nullptr;
    std::vector<Api::GameObject*> m_Out;
    std::vector<Api::GameObject*> m_In;
};
} // namespace

TEST_F(SlideSwapTriggerTest, TheCharactersFirstContactSwapsOnceAndTheFirstOutgoingSlideRemovesTheOutgoingAndTheTrigger)
{
    Frame();
    // Another tag must leave the trigger armed, or the character's later contact would find it
    // already spent.
    Api::GameObject* stranger = Toucher("Stranger", Texts::kTileTag);
    Touch(stranger, m_Trigger);
    EXPECT_TRUE(m_Swap->armed);
    EXPECT_EQ(TweenCount(m_Out[0]), 0);

    Touch(m_Player, m_Trigger);
    EXPECT_FALSE(m_Swap->armed);
    EXPECT_TRUE(Shown(m_In[0]));
    Touch(m_Player, m_Trigger); // ignored while the swap runs
    // One tween on each side after two contacts: the second contact started no further slide.
    EXPECT_EQ(TweenCount(m_Out[0]), 1);
    EXPECT_EQ(TweenCount(m_In[0]), 1);

    // Just before the slides end everything must still exist. After them, both outgoing objects
    // and the trigger are gone, while the incoming one stays at its end point.
    FramesFor(Game::SlideSwapTrigger::kSlideSeconds - 0.1);
    EXPECT_TRUE(Api::Object::IsAlive(m_Trigger));
    EXPECT_TRUE(Api::Object::IsAlive(m_Out[1]));
    FramesFor(0.1 + kSettleSeconds);
    EXPECT_FALSE(Api::Object::IsAlive(m_Out[0]));
    EXPECT_FALSE(Api::Object::IsAlive(m_Out[1]));
    EXPECT_FALSE(Api::Object::IsAlive(m_Trigger));
    ExpectAt(m_In[0], Api::Vector3(0.0f, 0.0f, 1.0f));
}

TEST_F(SlideSwapTriggerTest, TheSecondCharacterSwapsTooAndTheOutgoingSlideToTheirOffsetsUntilTheyGo)
{
    Frame();
    m_Player->set_tag(Text(Texts::kSecondPlayerTag));
    Touch(m_Player, m_Trigger);
    // Read 0.05 s before the end, since the outgoing objects are destroyed when the slide
    // finishes; the tolerance of 0.1 covers the distance still to go.
    FramesFor(Game::SlideSwapTrigger::kSlideSeconds - 0.05);
    EXPECT_NEAR(At(m_Out[0]).y, -4.0f, 0.1f);
    EXPECT_NEAR(At(m_Out[1]).x, 5.0f, 0.1f);
}

TEST_F(SlideSwapTriggerTest, AShortOffsetArrayStopsAtTheIndexErrorAndLeavesTheTriggerArmed)
{
    // One offset for two outgoing objects: the first slides, and the lookup for the second raises.
    m_Swap->outgoingOffsets = Offsets({{0.0f, -4.0f, 0.0f}});
    Frame();
    EXPECT_EQ(Raised([&] { m_Swap->Swap(m_Player->GetComponentOfType<Api::Collider>()); }),
              "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    // The trigger is disarmed and the incoming object shown only after the outgoing loop, so
    // neither has happened when the error comes.
    EXPECT_TRUE(m_Swap->armed);
    EXPECT_EQ(TweenCount(m_Out[0]), 1);
    EXPECT_EQ(TweenCount(m_Out[1]), 0);
    EXPECT_FALSE(Shown(m_In[0]));
}

// --- PressureSwitch ---

namespace
{
class PressureSwitchTest : public LevelMechanismsTest
{
public:
    static constexpr int32_t kRequiredScene = 5;

    void SetUp() override
    {
        LevelMechanismsTest::SetUp();
        m_Switch = Object("Switch", {"BoxCollider"}, Vector3f(0.0f, 1.0f, 0.0f));
        MakeTrigger(m_Switch);
        m_Switch->set_layer(Game::PressureSwitch::kReleasedLayer);
        // The pieces are children of the switch; that is how the switch finds what to tint.
        m_Pieces = {Painted("Switch Piece A", Vector3f(0.0f, 1.0f, 0.0f), m_Switch->get_transform()),
                    Painted("Switch Piece B", Vector3f(0.5f, 1.0f, 0.0f), m_Switch->get_transform())};
        m_Bridge = Object("Bridge", {}, Vector3f(2.0f, 3.0f, 1.0f));
        // The animated parts hang under an object of their own, apart from the switch, so they are
        // not tinted with its pieces.
        Api::GameObject* parts = Object("Parts");
        for (const char* name : {"Part A", "Part B"})
        {
            Api::GameObject* part = Object(name, {}, Vector3f(1.0f, 0.0f, 0.0f));
            part->get_transform()->SetParentKeepWorld(parts->get_transform());
            m_Animations.push_back(Animated(part));
            m_Parts.push_back(part);
        }
        m_Press = m_Switch->AddComponentOfType<Game::PressureSwitch>();
        m_Press->requiredScene = kRequiredScene;
        m_Press->animatedParts = parts;
        m_Press->linkedObject = m_Bridge;
    }
    // Stored in the player preferences, which outlive a fixture, so a test that depends on the
    // value sets it first.
    static void SetReached(int32_t scene) { Api::PlayerPrefs::SetIntOrThrow(Text(Texts::kReachedSceneKey), scene); }
    void ExpectPieces(const ColorRGBAf& colour)
    {
        for (Api::GameObject* piece : m_Pieces)
        {
            // Alpha is left out of the comparison.
            const ColorRGBAf c = ColorOf(piece);
            EXPECT_NEAR(c.r, colour.r, kEpsilon);
            EXPECT_NEAR(c.g, colour.g, kEpsilon);
            EXPECT_NEAR(c.b, colour.b, kEpsilon);
        }
    }
    void ExpectParts(float speed)
    {
        for (::Animation* animation : m_Animations)
        {
            // The sign and size of the speed tell a press from a release, since both play the same
            // clip.
            EXPECT_TRUE(animation->IsPlaying());
            EXPECT_FLOAT_EQ(animation->GetState(Texts::kSharedClipName)->GetSpeed(), speed);
        }
    }

    Api::GameObject* m_Switch = nullptr;
    std::vector<Api::GameObject*> m_Pieces;
    Api::GameObject* m_Bridge = nullptr;
    std::vector<Api::GameObject*> m_Parts;
    std::vector<::Animation*> m_Animations;
    Game::PressureSwitch* m_Press = nullptr;
};

const ColorRGBAf kCyan(0.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kSceneGrey(0.5f, 0.5f, 0.5f, 1.0f);
} // namespace

TEST_F(PressureSwitchTest, AtStartThePiecesTurnCyanOnlyOnceTheRequiredSceneIsReachedAndThePartsRise)
{
    struct Case
    {
        int32_t reached;
        ColorRGBAf colour;
    };
    // With 5 required, 4 leaves the pieces as they were, while 5 and 8 turn them cyan: the bound
    // is inclusive.
    for (const Case& c : {Case{kRequiredScene - 1, kSceneGrey}, Case{kRequiredScene, kCyan}, Case{kRequiredScene + 3, kCyan}})
    {
        SCOPED_TRACE(c.reached);
        SetReached(c.reached);
        // Painted grey again, or the cyan left by the second case would let the third pass without
        // any work.
        for (Api::GameObject* piece : m_Pieces)
            Native(piece)->GetComponent<MeshRenderer>()->GetMaterial(0)->SetColor(ShaderPropertyID(Texts::kMainColourProperty), kSceneGrey);
        // Called directly in place of a frame, so it can run once per case; the parts are lifted
        // again by each call and end three lifts up.
        m_Press->Prepare();
        ExpectPieces(c.colour);
    }
    for (Api::GameObject* part : m_Parts)
        EXPECT_NEAR(At(part).y, 3 * Game::PressureSwitch::kPartLift, kEpsilon); // three starts above
    ExpectAt(m_Bridge, Api::Vector3(2.0f, 3.0f, 1.0f));
    // The lowered position is worked out at the start, 10 below the bridge: 3 - 10 = -7. The
    // bridge itself has not moved yet.
    EXPECT_LT(Api::Vector3::Distance(m_Press->loweredPosition, Api::Vector3(2.0f, -7.0f, 1.0f)), kEpsilon);
}

TEST_F(PressureSwitchTest, StandingOnTheSwitchLowersTheBridgeAndLeavingRaisesItWithTheColoursLayersAndParts)
{
    // With nothing reached the pieces are still grey after the start, so the cyan seen after
    // leaving comes from the release.
    SetReached(0);
    Frame(); // Start
    Touch(m_Player, m_Switch);
    EXPECT_EQ(m_Switch->get_layer(), Game::PressureSwitch::kPressedLayer);
    ExpectPieces(kRed);
    ExpectParts(Game::PressureSwitch::kPressedSpeed);
    FramesFor(Game::PressureSwitch::kMoveSeconds + kSettleSeconds);
    ExpectAt(m_Bridge, Api::Vector3(2.0f, -7.0f, 1.0f));

    Leave(m_Player, m_Switch);
    EXPECT_EQ(m_Switch->get_layer(), Game::PressureSwitch::kReleasedLayer);
    ExpectPieces(kCyan);
    ExpectParts(Game::PressureSwitch::kReleasedSpeed);
    FramesFor(Game::PressureSwitch::kMoveSeconds + kSettleSeconds);
    ExpectAt(m_Bridge, Api::Vector3(2.0f, 3.0f, 1.0f));
}

TEST_F(PressureSwitchTest, LeavingMidWayReversesAndRisesOverAFullMove)
{
    SetReached(0);
    Frame();
    Touch(m_Player, m_Switch);
    FramesFor(Game::PressureSwitch::kMoveSeconds / 2);
    // Taken in the middle of the way down from 3 to -7; the two bounds make sure the bridge has
    // clearly moved but not arrived.
    const float midway = At(m_Bridge).y;
    EXPECT_LT(midway, 2.0f);
    EXPECT_GT(midway, -7.0f + 0.1f); // not yet down
    Leave(m_Player, m_Switch);
    // The way back is only part of the full distance but takes the full time, so half a second
    // before the end the bridge is still below its height.
    FramesFor(Game::PressureSwitch::kMoveSeconds - 0.5);
    EXPECT_LT(At(m_Bridge).y, 3.0f - kEpsilon) << "still rising";
    EXPECT_GT(At(m_Bridge).y, midway);
    FramesFor(0.5 + kSettleSeconds);
    ExpectAt(m_Bridge, Api::Vector3(2.0f, 3.0f, 1.0f));
}

TEST_F(PressureSwitchTest, OnlyTheCharacterTagPressesAndAPieceWithoutARendererRaisesWhileTinting)
{
    SetReached(0);
    Frame();
    // The second character's tag sinks groups and swaps slides, but it does not work the switch.
    m_Player->set_tag(Text(Texts::kSecondPlayerTag));
    Touch(m_Player, m_Switch);
    Leave(m_Player, m_Switch);
    EXPECT_EQ(TweenCount(m_Bridge), 0);
    EXPECT_EQ(m_Switch->get_layer(), Game::PressureSwitch::kReleasedLayer);
    ExpectPieces(kSceneGrey);

    m_Player->set_tag(Text(Texts::kCharacterTag));
    // A child with no renderer makes the tinting fail, and by then the bridge's tween has been
    // made.
    Object("Bare Piece")->get_transform()->SetParentKeepWorld(m_Switch->get_transform());
    EXPECT_EQ(Raised([&] { m_Press->Press(m_Player->GetComponentOfType<Api::Collider>()); }), kNullReference);
    EXPECT_EQ(TweenCount(m_Bridge), 1) << "the tween had started";
}

// --- RevealPickup ---

namespace
{
class RevealPickupTest : public LevelMechanismsTest
{
public:
    void SetUp() override
    {
        LevelMechanismsTest::SetUp();
        m_Beacon = Painted("Beacon", Vector3f(4.0f, 0.0f, 0.0f));
        // The pickup's start finds the beacon by this tag, so it must be set before the first
        // frame.
        m_Beacon->set_tag(Text(Texts::kBeaconTag));
        Native(m_Beacon)->GetComponent<MeshRenderer>()->SetEnabled(false);
    }
    Game::RevealPickup* Pickup(const char* name)
    {
        Api::GameObject* object = Object(name, {"BoxCollider", "AudioSource"});
        MakeTrigger(object);
        auto* pickup = object->AddComponentOfType<Game::RevealPickup>();
        // The sound has to be wired by hand; without it a contact raises before anything else
        // happens, as the last test shows.
        pickup->pickupSound = object->GetComponentOfType<Api::AudioSource>();
        return pickup;
    }

    Api::GameObject* m_Beacon = nullptr;
};
} // namespace

TEST_F(RevealPickupTest, AnyContactTakesThePickupAndOnlyTheCharacterRevealsTheBeaconAndIsRenamed)
{
    struct Case
    {
        const char* toucherTag;
        bool reveals;
    };
    for (const Case& c : {Case{Texts::kTileTag, false}, Case{Texts::kSecondPlayerTag, false}, Case{Texts::kCharacterTag, true}})
    {
        SCOPED_TRACE(c.toucherTag);
        // Hidden and rebuilt per case: a contact destroys the pickup, and a reveal leaves the
        // beacon visible.
        Native(m_Beacon)->GetComponent<MeshRenderer>()->SetEnabled(false);
        Game::RevealPickup* pickup = Pickup("Pickup");
        Api::GameObject* pickupObject = pickup->get_gameObject();
        Frame(); // Start
        Api::GameObject* toucher = Toucher("Toucher", c.toucherTag);
        Touch(toucher, pickupObject);
        // The destruction asked for during the contact is checked after a further frame, when it
        // has surely taken effect.
        Frame();
        EXPECT_FALSE(Api::Object::IsAlive(pickupObject));
        EXPECT_EQ(Shown(m_Beacon), c.reveals);
        // The character takes on the second player's tag; the other touchers keep their own.
        EXPECT_EQ(toucher->get_tag()->ToUtf8(), c.reveals ? Texts::kSecondPlayerTag : c.toucherTag);
    }
}

TEST_F(RevealPickupTest, WithoutItsSoundOrItsBeaconThePickupRaisesAndStays)
{
    Game::RevealPickup* pickup = Pickup("Pickup");
    pickup->pickupSound = nullptr;
    Frame();
    EXPECT_EQ(Raised([&] { pickup->Collect(m_Player->GetComponentOfType<Api::Collider>()); }), kNullReference);
    // Gives a pending destruction the chance to happen, so that finding the pickup alive means
    // none was requested.
    Frame();
    EXPECT_TRUE(Api::Object::IsAlive(pickup));
    EXPECT_FALSE(Shown(m_Beacon));
    EXPECT_EQ(m_Player->get_tag()->ToUtf8(), Texts::kCharacterTag);

    // Without a beacon at start the character's contact fails before the tag changes.
    m_Beacon->set_tag(Text("Untagged"));
    // Made after the beacon lost its tag, so this pickup's start finds none; its sound is in
    // place, which lets the contact get past that step.
    Game::RevealPickup* blind = Pickup("Blind Pickup");
    Frame();
    EXPECT_EQ(Raised([&] { blind->Collect(m_Player->GetComponentOfType<Api::Collider>()); }), kNullReference);
    Frame();
    EXPECT_TRUE(Api::Object::IsAlive(blind));
    EXPECT_EQ(m_Player->get_tag()->ToUtf8(), Texts::kCharacterTag);
}
