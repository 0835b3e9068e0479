#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/TapToMove/TileRaiseTrigger.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using Game::TileRaiseTrigger;
namespace Api = TavixEngine;

namespace
{
// The tap-to-move level with a switch block above it, its sound, and a player that can touch it.
// The level's tiles lie within the faces but for "Far" at x = 2; each case adds its own tiles.
class TileRaiseTriggerTest : public TapToMoveLevel
{
public:
    static constexpr float kBlockHeight = 4.0f;

    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        Find("Far")->set_tag(EngineApiTests::Text("Untagged")); // the level's own tiles stay where they are
        m_Block = Object("Switch", {"BoxCollider", "AudioSource"}, Vector3f(0.0f, kBlockHeight, 0.0f));
        MakeTrigger(m_Block);
        m_Trigger = m_Block->AddComponentOfType<TileRaiseTrigger>();
        m_Trigger->switchSound = m_Block->GetComponentOfType<Api::AudioSource>();
        MakeToucher(m_Player);
    }
    // Tiles at the given places; Start has to run after them.
    std::vector<Api::GameObject*> Tiles(std::initializer_list<Api::Vector3> places)
    {
        std::vector<Api::GameObject*> made;
        for (const Api::Vector3& at : places)
            made.push_back(Tile("Board Tile", at.x, at.y, at.z));
        return made;
    }
    static int32_t TweenCount(Api::GameObject* object) { return object->GetComponentsOfType<Support::Tweener>()->Length(); }
    static Api::Vector3 At(Api::GameObject* object) { return object->get_transform()->get_position(); }

    Api::GameObject* m_Block = nullptr;
    TileRaiseTrigger* m_Trigger = nullptr;
};

struct FaceCase
{
    Api::Vector3 tile;
    int32_t tweens;
    Api::Vector3 raised; // where a single tween leaves the tile
};
} // namespace

TEST_F(TileRaiseTriggerTest, TheTilesBeyondEachEnabledFaceGetOneTweenPerFace)
{
    const float o = TileRaiseTrigger::kDefaultOffset;
    const FaceCase cases[] = {
        {{1.5f, 0.0f, 0.0f}, 0, {1.5f, 0.0f, 0.0f}},  // the tests are strict
        {{-1.5f, 0.0f, 0.0f}, 0, {-1.5f, 0.0f, 0.0f}},
        {{2.0f, 0.0f, 0.0f}, 1, {2.0f, o, 0.0f}},     // x faces raise along y
        {{-2.0f, 0.0f, 0.0f}, 1, {-2.0f, o, 0.0f}},
        {{0.0f, 2.0f, 0.0f}, 1, {o, 2.0f, 0.0f}},     // y faces move along x
        {{0.0f, -2.0f, 0.0f}, 1, {o, -2.0f, 0.0f}},
        {{0.0f, 0.0f, 2.0f}, 1, {0.0f, o, 2.0f}},     // z faces raise along y
        {{0.0f, 0.0f, -1.6f}, 1, {0.0f, o, -1.6f}},
        {{2.0f, 2.0f, 0.0f}, 2, {}},                   // on the +x and the +y face
    };
    std::vector<Api::GameObject*> tiles;
    for (const FaceCase& c : cases)
        tiles.push_back(Tile("Board Tile", c.tile.x, c.tile.y, c.tile.z));
    Frame(); // Start
    m_Trigger->RaiseFaceTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(TweenCount(tiles[i]), cases[i].tweens) << i;
    FramesFor(TileRaiseTrigger::kRaiseSeconds + kSettleSeconds);
    for (size_t i = 0; i + 1 < tiles.size(); ++i)
        EXPECT_LT(Api::Vector3::Distance(At(tiles[i]), cases[i].raised), kEpsilon) << i;
}

TEST_F(TileRaiseTriggerTest, ThePlayersEntryRaisesOnceThenTheReleaseGivesTheTapsBackAndRemovesTheBlock)
{
    Api::GameObject* raised = Tiles({{0.0f, 0.0f, 3.0f}})[0];
    Frame(); // Start
    Touch(m_Player, m_Block);
    EXPECT_TRUE(m_Trigger->touched);
    EXPECT_FALSE(m_Controller->inputEnabled);
    Api::AudioSource* sound = m_Block->GetComponentOfType<Api::AudioSource>();
    EXPECT_FLOAT_EQ(sound->get_pitch(), TileRaiseTrigger::kEntryPitch); // a sound without a clip never plays
    Frame(); // the controller is ready: the raise runs
    EXPECT_FALSE(m_Trigger->touched);
    EXPECT_EQ(TweenCount(raised), 1);
    Frames(2);
    EXPECT_FALSE(m_Controller->ready); // the start callback holds the player, at a low pitch
    EXPECT_GE(sound->get_pitch(), TileRaiseTrigger::kHoldPitchMin);
    EXPECT_LE(sound->get_pitch(), TileRaiseTrigger::kHoldPitchMax);
    FramesFor(TileRaiseTrigger::kRaiseSeconds - 4 * kFrameTime);
    EXPECT_TRUE(Api::Object::IsAlive(m_Block));
    EXPECT_FALSE(m_Controller->inputEnabled);

    FramesFor(kSettleSeconds); // the release waits a frame, then gives the taps back and removes the block
    EXPECT_NEAR(At(raised).y, TileRaiseTrigger::kDefaultOffset, kEpsilon);
    EXPECT_TRUE(m_Controller->inputEnabled);
    EXPECT_TRUE(m_Controller->ready);
    EXPECT_FALSE(Api::Object::IsAlive(m_Block));
}

TEST_F(TileRaiseTriggerTest, AnyEntrySinksTheBlockAlongTheEntrantsDownAxisAndSwitchesTapsOff)
{
    Api::GameObject* raised = Tiles({{3.0f, 0.0f, 0.0f}})[0];
    Api::GameObject* stranger = Object("Stranger", {}, Vector3f(0.0f, -20.0f, 0.0f));
    MakeToucher(stranger);
    stranger->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 0.0f, 90.0f)); // up is -x
    Frame();
    Touch(stranger, m_Block);
    EXPECT_FALSE(m_Trigger->touched);
    EXPECT_FALSE(m_Controller->inputEnabled);
    FramesFor(1.0 + kSettleSeconds);
    EXPECT_LT(Api::Vector3::Distance(At(m_Block), Api::Vector3(1.0f, kBlockHeight, 0.0f)), kEpsilon);
    EXPECT_EQ(TweenCount(raised), 0);
    EXPECT_NEAR(At(raised).y, 0.0f, kEpsilon);
    EXPECT_FLOAT_EQ(m_Block->GetComponentOfType<Api::AudioSource>()->get_pitch(), 1.0f); // no sound for a stranger
}

TEST_F(TileRaiseTriggerTest, TheRaiseWaitsForTheControllerToBeReady)
{
    Api::GameObject* raised = Tiles({{0.0f, 0.0f, 3.0f}})[0];
    Frame();
    m_Controller->ready = false;
    Touch(m_Player, m_Block);
    Frames(5);
    EXPECT_TRUE(m_Trigger->touched);
    EXPECT_EQ(TweenCount(raised), 0);
    m_Controller->ready = true;
    Frame();
    EXPECT_FALSE(m_Trigger->touched);
    EXPECT_EQ(TweenCount(raised), 1);
}

TEST_F(TileRaiseTriggerTest, ATileDestroyedSinceStartUpIsPassedOver)
{
    const std::vector<Api::GameObject*> tiles = Tiles({{2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}});
    Frame();
    // The first cached tile goes: every board tile after it is still raised.
    Api::GameObject* first = m_Trigger->tiles->Data()[0]->get_gameObject();
    Api::Object::DestroyImmediate(first, false);
    EXPECT_EQ(Raised([&] { m_Trigger->RaiseFaceTiles(); }), "nothing");
    int32_t expected = 0, tweened = 0;
    for (Api::GameObject* tile : tiles)
    {
        if (!Api::Object::IsAlive(tile))
            continue;
        ++expected;
        tweened += TweenCount(tile);
    }
    EXPECT_EQ(tweened, expected);
    EXPECT_GE(expected, 2);
}

TEST_F(TileRaiseTriggerTest, APlayerEntryWithoutTheSoundRaisesTheNullReferenceError)
{
    Frame();
    m_Trigger->switchSound = nullptr;
    EXPECT_EQ(Raised([&] { m_Trigger->OnSwitchEntered(m_Player->GetComponentOfType<Api::Collider>()); }),
              "System.NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_TRUE(m_Controller->inputEnabled); // the operation ended before the taps went off
}
