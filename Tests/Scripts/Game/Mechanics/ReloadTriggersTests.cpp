/*
 * Plays contacts against the dock-or-reload and hazard triggers and reads the outcome from the
 * log, the parents, the sound's pitch and a reaction counter. A reload shows up as a refused scene
 * load in the log. Log and counter run on through a whole test, so looped tests compare
 * differences or one final total, and destroy their carrier after each pass. Timed tests step
 * frames to just short of a trigger's delay and then across it. The last suite checks the shared
 * sound rule on real audio sources.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/Mechanics/ReloadTriggers.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using Game::DockOrReloadTrigger;
using Game::HazardTrigger;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The tap level with a reacting character and, per case, a carrier with a dock-or-reload trigger.
class DockOrReloadTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        // The contact message carries the toucher's collider, so the character needs one. It and
        // the probe are added before any frame runs, because the trigger picks its character at
        // Start.
        MakeToucher(m_Player);
        m_Reaction = m_Player->AddComponentOfType<ReactionProbe>();
    }
    // A carrier at (0, 0, 3) and its trigger child; Start has to run after it.
    DockOrReloadTrigger* Carrier(Api::Vector3 triggerUp, bool reloadMode, bool withSound = true)
    {
        m_Carrier = Object("Carrier", {}, Vector3f(0.0f, 0.0f, 3.0f));
        m_Volume = Object("Dock", {"BoxCollider"}, Vector3f(0.0f, 0.0f, 3.0f));
        if (withSound)
            AddComponentByName(static_cast<GameObject*>(ScriptingObjectToNative(m_Volume)), "AudioSource", nullptr);
        MakeTrigger(m_Volume);
        m_Volume->get_transform()->SetParentKeepWorld(m_Carrier->get_transform());
        // Turns the trigger and leaves the carrier upright, so the direction that decides the
        // docking is the trigger's own.
        m_Volume->get_transform()->SetUpAxis(triggerUp);
        DockOrReloadTrigger* trigger = m_Volume->AddComponentOfType<DockOrReloadTrigger>();
        trigger->reloadMode = reloadMode;
        return trigger;
    }
    // Docking moves the trigger's parent, not the trigger: the whole carrier ends up under the
    // piece the character stands on.
    bool Docked() { return m_Carrier->get_transform()->GetParent() == m_Start->get_transform(); }
    // The test has no active scene: the reload of its build index (-1) is refused with a log.
    size_t ReloadsAsked() const { return m_Log.CountContaining("Cannot load scene"); }

    ReactionProbe* m_Reaction = nullptr;
    Api::GameObject* m_Carrier = nullptr;
    Api::GameObject* m_Volume = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(DockOrReloadTest, TheDockNeedsTheSameRoundedUpDirectionAndTheTapsOn)
{
    struct Case
    {
        const char* what;
        Api::Vector3 triggerUp, ownerUp;
        bool tapsOn;
        bool docks;
    };
    // Directions are compared after rounding each component. (0, 0.6, 0.8) becomes (0, 1, 1) and
    // misses (0, 1, 0), while (0.5, 0.5, 0.707) becomes (0, 0, 1) because 0.5 goes to the even 0.
    // Rounding halves away from zero would give (1, 1, 1) and lose that match.
    const Case cases[] = {
        {"both up", {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, true, true},
        {"(0, 1, 1) against (0, 1, 0)", {0.0f, 0.6f, 0.8f}, {0.0f, 1.0f, 0.0f}, true, false},
        {"halves go to even: both (0, 0, 1)", {0.5f, 0.5f, 0.7071068f}, {0.0f, 0.0f, 1.0f}, true, true},
        {"halves go to even: both (0, 1, 0)", {0.0f, 1.0f, 0.0f}, {-0.5f, 0.7071068f, 0.5f}, true, true},
        {"the taps are off", {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Carrier(c.triggerUp, false);
        m_Player->get_transform()->SetUpAxis(c.ownerUp);
        Frame(); // Start
        // Set after Start and right before the contact, so the value at the moment of entry
        // decides.
        m_Controller->inputEnabled = c.tapsOn;
        const size_t docks = m_Log.CountContaining(Texts::kDockText);
        const int32_t reactions = m_Reaction->reactions;
        Touch(m_Player, m_Volume);
        EXPECT_EQ(Docked(), c.docks);
        EXPECT_EQ(m_Log.CountContaining(Texts::kDockText) - docks, c.docks ? 1u : 0u);
        EXPECT_EQ(m_Reaction->reactions - reactions, c.docks ? 1 : 0);
        // A docked carrier is still gliding here, so its tweens are stopped before the object they
        // move is destroyed.
        Support::Tweener::StopAllOn(m_Carrier);
        Api::Object::DestroyImmediate(m_Carrier, false);
    }
}

TEST_F(DockOrReloadTest, TheDockedCarrierHangsUnderTheCharactersPieceAtOnceAndGlidesOntoIt)
{
    Carrier(Api::Vector3(0.0f, 1.0f, 0.0f), false);
    Frame();
    Touch(m_Player, m_Volume);
    EXPECT_TRUE(Docked()); // in the same frame as the glide starts
    EXPECT_FLOAT_EQ(m_Volume->GetComponentOfType<Api::AudioSource>()->get_pitch(), 2.0f);
    FramesFor(DockOrReloadTrigger::kDockSeconds / 2.0);
    const float halfway = m_Carrier->get_transform()->get_position().z;
    // Strictly between the start at z = 3 and the piece at z = 0, which rules out both a jump and
    // a glide that never began.
    EXPECT_GT(halfway, kEpsilon);
    EXPECT_LT(halfway, 3.0f - kEpsilon);
    FramesFor(DockOrReloadTrigger::kDockSeconds / 2.0 + kSettleSeconds);
    EXPECT_LT(Api::Vector3::Distance(m_Carrier->get_transform()->get_position(), m_Start->get_transform()->get_position()), kEpsilon);
    EXPECT_EQ(ReloadsAsked(), 0u);
}

TEST_F(DockOrReloadTest, TheReloadComesNineTenthsOfASecondAfterTheCharactersEntryAndOnlyItsOwn)
{
    Carrier(Api::Vector3(0.0f, 1.0f, 0.0f), true);
    Api::GameObject* other = TaggedToucher(*this, "Other Character", Texts::kCharacterTag); // not the one found at start
    Frame();
    Touch(other, m_Volume);
    EXPECT_EQ(m_Reaction->reactions, 0);
    Touch(m_Player, m_Volume);
    EXPECT_EQ(m_Log.CountContaining(Texts::kReloadText), 1u);
    EXPECT_EQ(m_Reaction->reactions, 1);
    EXPECT_FALSE(Docked());
    // Stops three frames short of the delay, then plays those three, so the reload is pinned to
    // that narrow window and small rounding in the frame times does no harm.
    FramesFor(DockOrReloadTrigger::kReloadDelay - 3 * kFrameTime);
    EXPECT_EQ(ReloadsAsked(), 0u);
    FramesFor(3 * kFrameTime);
    EXPECT_EQ(ReloadsAsked(), 1u);
}

TEST_F(DockOrReloadTest, WithoutItsSoundTheTriggerNeitherReloadsNorDocks)
{
    for (const bool reload : {true, false})
    {
        SCOPED_TRACE(reload ? "reload" : "dock");
        Carrier(Api::Vector3(0.0f, 1.0f, 0.0f), reload, false);
        Frame();
        Touch(m_Player, m_Volume);
        // Waits past the reload delay, so that a reload queued despite the error would still be
        // noticed.
        FramesFor(DockOrReloadTrigger::kReloadDelay + kSettleSeconds);
        EXPECT_EQ(ReloadsAsked(), 0u);
        EXPECT_FALSE(Docked());
        EXPECT_EQ(m_Reaction->reactions, 0);
        Support::Tweener::StopAllOn(m_Carrier);
        Api::Object::DestroyImmediate(m_Carrier, false);
    }
    // One error per pass. It ends up in the log instead of leaving Touch, and it comes before the
    // reaction, the docking and the reload, so the sound has to be played ahead of them.
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 2u);
}

TEST_F(DockOrReloadTest, RestartAndNoteLogTheOneDockNote)
{
    DockOrReloadTrigger* trigger = Carrier(Api::Vector3(0.0f, 1.0f, 0.0f), true);
    // No frame runs in this test, so both methods work before Start, and Restart asks for its
    // reload at once, without the delay that follows a contact.
    trigger->Note();
    EXPECT_EQ(m_Log.CountContaining(Texts::kDockNoteText), 1u);
    EXPECT_EQ(ReloadsAsked(), 0u);
    trigger->Restart();
    EXPECT_EQ(m_Log.CountContaining(Texts::kDockNoteText), 2u);
    EXPECT_EQ(ReloadsAsked(), 1u);
}

namespace
{
// A hazard under an object carrying a tap controller and a reaction.
class HazardTriggerTest : public DockOrReloadTest
{
public:
    void SetUp() override
    {
        DockOrReloadTest::SetUp();
        m_Hazard = Object("Hazard", {"BoxCollider", "AudioSource"});
        MakeTrigger(m_Hazard);
        // The hazard obeys the tap controller of its parent, so it must hang under the character
        // when a piece enters.
        m_Hazard->get_transform()->SetParentKeepWorld(m_Player->get_transform());
        m_Hazard->AddComponentOfType<HazardTrigger>();
        m_Piece = TaggedToucher(*this, "Piece", Texts::kPieceTag);
        Frame();
    }
    Api::GameObject* m_Hazard = nullptr;
    Api::GameObject* m_Piece = nullptr;
};
} // namespace

TEST_F(HazardTriggerTest, APieceReloadsHalfASecondLaterOnlyWhileTheParentsTapsAreOff)
{
    Api::AudioSource* sound = m_Hazard->GetComponentOfType<Api::AudioSource>();
    // Two entries that each miss one condition: a piece while the taps are on, then the character
    // while they are off.
    m_Controller->inputEnabled = true;
    Touch(m_Piece, m_Hazard);
    m_Controller->inputEnabled = false;
    Touch(m_Player, m_Hazard); // not a piece
    FramesFor(HazardTrigger::kReloadDelay + kSettleSeconds);
    EXPECT_EQ(m_Log.CountContaining(Texts::kHazardText), 0u);
    EXPECT_FLOAT_EQ(sound->get_pitch(), 1.0f); // not even a sound
    EXPECT_EQ(m_Hazard->get_transform()->GetParent(), m_Player->get_transform());

    // Now both conditions hold. The log line, the sound, the detaching and the reaction come at
    // once, and only the reload waits.
    Touch(m_Piece, m_Hazard);
    EXPECT_EQ(m_Log.CountContaining(Texts::kHazardText), 1u);
    EXPECT_FLOAT_EQ(sound->get_pitch(), 2.0f);
    EXPECT_EQ(m_Hazard->get_transform()->GetParent(), nullptr);
    // The probe sits on the former parent, so the reaction reaches it even though the hazard ends
    // the entry detached.
    EXPECT_EQ(m_Reaction->reactions, 1);
    FramesFor(HazardTrigger::kReloadDelay - 3 * kFrameTime);
    EXPECT_EQ(ReloadsAsked(), 0u);
    FramesFor(3 * kFrameTime);
    EXPECT_EQ(ReloadsAsked(), 1u);

    // Detached now, it fails its next entry at the parent's lookup and reloads nothing.
    Touch(m_Piece, m_Hazard);
    FramesFor(HazardTrigger::kReloadDelay + kSettleSeconds);
    EXPECT_EQ(ReloadsAsked(), 1u);
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 1u);
}

namespace
{
// Real sources with a one-second clip: the trigger sound rule.
class TriggerSoundTest : public AudioSourceTest
{
};
} // namespace

TEST_F(TriggerSoundTest, AQuietSourceStartsAtPitchTwoAndAPlayingOneIsLeftAlone)
{
    for (const bool playing : {false, true})
    {
        SCOPED_TRACE(playing ? "playing" : "quiet");
        auto* sound = static_cast<Api::AudioSource*>(GetScriptingObjectForNative(MakeSource(Vector3f(0, 0, 0), 0.0f)));
        if (playing)
        {
            sound->PlayNoDelay();
            Frame();
            // Stops the test if the source is not playing, since the pitch check below would then
            // be testing the quiet case.
            ASSERT_TRUE(sound->get_isPlaying());
        }
        Game::PlayTriggerSound(sound);
        Frame();
        EXPECT_TRUE(sound->get_isPlaying());
        // Pitch 1 on the playing source shows that the rule changes nothing once a sound is
        // running.
        EXPECT_FLOAT_EQ(sound->get_pitch(), playing ? 1.0f : 2.0f);
    }
    Api::GameObject* bare = static_cast<Api::GameObject*>(GetScriptingObjectForNative(MakeObject("Bare", {"Transform"}, Vector3f(0, 0, 0))));
    // The object has nothing but a transform, so the search for a source beside it finds none.
    // Called directly, the error reaches the caller; raised inside a contact message it is logged
    // instead.
    EXPECT_EQ(Raised([&] { Game::PlayTriggerSound(bare->get_transform()); }), kNullReference);
}
