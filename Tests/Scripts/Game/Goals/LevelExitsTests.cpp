#include <gtest/gtest.h>

#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Goals/LevelExits.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"
#include "Tests/Scripts/Game/PreferenceRefusal.h"
#include "Tests/Scripts/Game/Menus/PreferencesScene.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
using Game::TapBurstAdvance;
using Game::TimedMenuReturn;
using Game::TwoTapContinueButton;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
constexpr const char* kNullReference = "System.NullReferenceException";

class LevelExitsTest : public PreferencesScene
{
public:
    static void Press(Api::GameObject* object)
    {
        object->SendMessage(Text(Api::SendMouseEvents::kPressMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
    }
    static Api::Vector3 At(Api::GameObject* object) { return object->get_transform()->get_position(); }
    static Api::Vector3 Scale(Api::GameObject* object) { return object->get_transform()->get_localScale(); }
};

// A tappable object with its sound and a child, and pieces carrying the piece tag.
class TapBurstTest : public LevelExitsTest
{
public:
    void SetUp() override
    {
        LevelExitsTest::SetUp();
        m_Tapped = Object("Tapped", {"BoxCollider", "AudioSource"});
        m_Child = Object("Spun");
        m_Child->get_transform()->SetParentKeepWorld(m_Tapped->get_transform());
    }
    Api::GameObject* Piece(const char* name, Vector3f at)
    {
        Api::GameObject* piece = Object(name, {}, at);
        piece->set_tag(Text(Texts::kPieceTag));
        return piece;
    }

    Api::GameObject* m_Tapped = nullptr;
    Api::GameObject* m_Child = nullptr;
};
} // namespace

// Pieces fly to twice their distance from the origin, the object swells once by 1.2 however many
// pieces start the same tween, child 0 turns 500 degrees about y.
TEST_F(TapBurstTest, ATapBurstsThePiecesSwellsTheObjectAndSpinsItsFirstChild)
{
    Api::GameObject* right = Piece("Right", Vector3f(1.0f, 0.0f, 0.0f));
    Api::GameObject* high = Piece("High", Vector3f(0.0f, 2.0f, -1.0f));
    Api::GameObject* centre = Piece("Centre", Vector3f(0.0f, 0.0f, 0.0f));
    auto* burst = m_Tapped->AddComponentOfType<TapBurstAdvance>();
    Frame();
    ASSERT_EQ(burst->pieceTransforms->Length(), 3);
    ASSERT_EQ(burst->sound, m_Tapped->GetComponentOfType<Api::AudioSource>());
    Press(m_Tapped);
    FramesFor(TapBurstAdvance::kBurstSeconds + kSettleSeconds);
    EXPECT_NEAR(At(right).x, 2.0f, kEpsilon);
    EXPECT_NEAR(At(high).y, 4.0f, kEpsilon);
    EXPECT_NEAR(At(high).z, -2.0f, kEpsilon);
    EXPECT_NEAR(Api::Vector3::Magnitude(At(centre)), 0.0f, kEpsilon) << "a piece at the origin stays";
    EXPECT_NEAR(Scale(m_Tapped).x, TapBurstAdvance::kSwellFactor, kEpsilon);
    EXPECT_NEAR(Scale(m_Tapped).z, TapBurstAdvance::kSwellFactor, kEpsilon);
    EXPECT_NEAR(m_Child->get_transform()->GetEulerDegrees().y, 500.0f - 360.0f, 0.6f) << "additive steps, not exact";
    EXPECT_EQ(Loads(), 0u);
}

TEST_F(TapBurstTest, WithoutPiecesOnlyTheChildSpins)
{
    m_Tapped->AddComponentOfType<TapBurstAdvance>();
    Frame();
    Press(m_Tapped);
    FramesFor(TapBurstAdvance::kBurstSeconds + kSettleSeconds);
    EXPECT_NEAR(Scale(m_Tapped).x, 1.0f, kEpsilon);
    EXPECT_NEAR(m_Child->get_transform()->GetEulerDegrees().y, 140.0f, 0.6f);
}

// The pitch climbs before each play; the sixth tap stores active index + 1 over a higher value and
// asks for that scene once; its burst still plays; later taps never load again.
TEST_F(TapBurstTest, TheSixthTapStoresTheNextSceneAndLoadsItExactlyOnce)
{
    Api::PlayerPrefs::SetIntOrThrow(Text(Texts::kReachedSceneKey), 40);
    auto* burst = m_Tapped->AddComponentOfType<TapBurstAdvance>();
    Frame();
    auto* sound = m_Tapped->GetComponentOfType<Api::AudioSource>();
    const float pitches[] = {1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
    for (int tap = 0; tap < 8; ++tap)
    {
        SCOPED_TRACE(tap + 1);
        Press(m_Tapped);
        EXPECT_FLOAT_EQ(sound->get_pitch(), pitches[tap]);
        EXPECT_EQ(burst->tapCount, tap + 1);
        EXPECT_EQ(Loads(), tap < 5 ? 0u : 1u);
        EXPECT_EQ(m_Child->GetComponentsOfType<Support::Tweener>()->Length() > 0, true) << "the burst of every tap plays";
        if (tap == 4)
        {
            EXPECT_EQ(Api::PlayerPrefs::GetIntOrZero(Text(Texts::kReachedSceneKey)), 40);
        }
        Frame();
    }
    EXPECT_EQ(Api::PlayerPrefs::GetIntOrZero(Text(Texts::kReachedSceneKey)), Api::Application::GetActiveSceneIndex() + 1);
}

// A refused store raises the preferences error at the sixth tap: no load, no pitch step, no burst.
TEST_F(TapBurstTest, ARefusedStoreEndsTheSixthTapBeforeTheLoad)
{
    auto* burst = m_Tapped->AddComponentOfType<TapBurstAdvance>();
    Frame();
    auto* sound = m_Tapped->GetComponentOfType<Api::AudioSource>();
    burst->tapCount = TapBurstAdvance::kAdvanceTap;
    {
        GameTests::RefusedPreferenceStores refused;
        m_Tapped->SendMessage(Text(Api::SendMouseEvents::kPressMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
    }
    EXPECT_EQ(m_Log.CountContaining("PlayerPrefsException"), 1u);
    EXPECT_EQ(Loads(), 0u);
    EXPECT_FLOAT_EQ(sound->get_pitch(), 1.0f);
    EXPECT_EQ(m_Child->GetComponentsOfType<Support::Tweener>()->Length(), 0);
    EXPECT_FALSE(Api::PlayerPrefs::HasKey(Text(Texts::kReachedSceneKey)));
    Press(m_Tapped);
    EXPECT_EQ(Loads(), 0u) << "the seventh tap never loads";
}

TEST_F(TapBurstTest, AMissingSoundOrChildEndsTheHandlerWithTheNullReferenceError)
{
    Api::GameObject* piece = Piece("Piece", Vector3f(1.0f, 0.0f, 0.0f));
    Api::GameObject* silent = Object("Silent", {"BoxCollider"});
    silent->AddComponentOfType<TapBurstAdvance>();
    Api::GameObject* childless = Object("Childless", {"BoxCollider", "AudioSource"});
    childless->AddComponentOfType<TapBurstAdvance>();
    Frame();
    Press(silent);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_EQ(piece->GetComponentsOfType<Support::Tweener>()->Length(), 0) << "the burst comes after the sound";
    Press(childless);
    EXPECT_EQ(piece->GetComponentsOfType<Support::Tweener>()->Length(), 1) << "the pieces fly before the spin fails";
    EXPECT_EQ(m_Log.CountContaining("Exception"), 2u);
}

namespace
{
// The button with its collider and sound and the object its first press turns.
class TwoTapTest : public LevelExitsTest
{
public:
    void SetUp() override
    {
        LevelExitsTest::SetUp();
        m_Spun = Object("Turned");
        m_Button = Object("Button", {"BoxCollider", "AudioSource"});
        m_Continue = m_Button->AddComponentOfType<TwoTapContinueButton>();
        m_Continue->spinObject = m_Spun;
        Frame();
    }
    bool ColliderOn() { return NativeCollider(m_Button)->GetEnabled(); }

    Api::GameObject* m_Spun = nullptr;
    Api::GameObject* m_Button = nullptr;
    TwoTapContinueButton* m_Continue = nullptr;
};
} // namespace

// First press: a quarter turn in 2 s, the pulse to 0.43, 1.8 s without collider, back to 0.39.
// Second press: pulse, and 0.3 s later the next scene; a third press changes nothing.
TEST_F(TwoTapTest, TwoPressesTurnPulseAndLoadTheNextSceneLaterPressesNothing)
{
    Press(m_Button);
    EXPECT_FALSE(ColliderOn());
    FramesFor(TwoTapContinueButton::kPulseSeconds + kSettleSeconds);
    EXPECT_NEAR(Scale(m_Button).x, TwoTapContinueButton::kPressedScale, 0.01f);
    FramesFor(TwoTapContinueButton::kColliderOffSeconds - TwoTapContinueButton::kPulseSeconds - kSettleSeconds - 0.05);
    EXPECT_FALSE(ColliderOn());
    FramesFor(0.1);
    EXPECT_TRUE(ColliderOn());
    FramesFor(TwoTapContinueButton::kPulseSeconds + kSettleSeconds);
    EXPECT_NEAR(Scale(m_Button).x, TwoTapContinueButton::kRestScale, 0.01f);
    EXPECT_NEAR(m_Spun->get_transform()->GetEulerDegrees().y, 270.0f, 0.2f) << "a quarter turn the negative way";
    EXPECT_EQ(Loads(), 0u);

    Press(m_Button);
    EXPECT_EQ(m_Continue->pressCount, 2);
    FramesFor(TwoTapContinueButton::kLoadDelaySeconds - 0.05);
    EXPECT_EQ(Loads(), 0u);
    FramesFor(0.1);
    EXPECT_EQ(Loads(), 1u);
    FramesFor(TwoTapContinueButton::kPulseSeconds);
    EXPECT_NEAR(Scale(m_Button).x, TwoTapContinueButton::kPressedScale, 0.01f);

    Press(m_Button);
    FramesFor(1.0);
    EXPECT_EQ(m_Continue->pressCount, 3);
    EXPECT_EQ(Loads(), 1u);
    EXPECT_NEAR(Scale(m_Button).x, TwoTapContinueButton::kPressedScale, 0.01f);
}

// A second press that reaches the button during the wait (not through its collider) loads 0.3 s
// later, and the first sequence, waking to a count of 2, loads as well.
TEST_F(TwoTapTest, ASecondPressDuringTheWaitMakesBothSequencesLoad)
{
    Press(m_Button);
    FramesFor(1.0);
    Press(m_Button);
    FramesFor(TwoTapContinueButton::kLoadDelaySeconds + 0.05);
    EXPECT_EQ(Loads(), 1u);
    FramesFor(TwoTapContinueButton::kColliderOffSeconds - 1.0 + TwoTapContinueButton::kLoadDelaySeconds);
    EXPECT_EQ(Loads(), 2u);
}

TEST_F(TwoTapTest, WithoutItsColliderTheFirstPressStopsBeforeTheWait)
{
    Api::GameObject* bare = Object("Bare", {"AudioSource"});
    auto* button = bare->AddComponentOfType<TwoTapContinueButton>();
    button->spinObject = m_Spun;
    Frame();
    Press(bare);
    FramesFor(TwoTapContinueButton::kColliderOffSeconds + TwoTapContinueButton::kPulseSeconds + kSettleSeconds);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_NEAR(Scale(bare).x, TwoTapContinueButton::kPressedScale, 0.01f) << "never back to the rest scale";
}

// The return fails without a loading screen (or when the screen's own load fails) and stays armed,
// so a later call tries again; a disarmed component does nothing at all.
TEST_F(LevelExitsTest, TheTimedReturnStaysArmedUntilACallSucceeds)
{
    auto* timed = Object("Timer")->AddComponentOfType<TimedMenuReturn>();
    FramesFor(TimedMenuReturn::kReturnSeconds - 0.1);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 0u);
    FramesFor(0.2);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_TRUE(timed->armed);

    // A loading screen without its overlay image: its own load raises, the return stays armed.
    Object(Texts::kLoadingScreenObjectName)->AddComponentOfType<Game::LoadingScreen>();
    EXPECT_EQ(Raised([&] { timed->ReturnToMenuOnce(); }).rfind(kNullReference, 0), 0u);
    EXPECT_TRUE(timed->armed);

    timed->armed = false;
    EXPECT_EQ(Raised([&] { timed->ReturnToMenuOnce(); }), "nothing");
    FramesFor(1.0);
    EXPECT_EQ(Loads(), 0u);
}
