/*
 * Plays the two scatter intros on a small built scene and checks where the pieces and framing
 * objects are, and when the taps return, at chosen moments of the timeline. The fixture builds the
 * character, reveal object, sounds and framing objects; each test adds pieces and an intro, then
 * steps frames. An intro does its start work in the first frame stepped, so pieces, tallies and
 * field values must be in place before that frame. Tests that loop over cases clear up after each
 * one, because the cases share one scene.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <type_traits>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/Staging/ScatterIntros.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;
using Game::ScatterIntroLong;
using Game::ScatterIntroShort;

namespace
{
// Counts the flights' callbacks where they arrive.
class FlightCallbackTally : public Api::VortanBehaviour
{
    VORTAN_CLASS(FlightCallbackTally, Api::VortanBehaviour)

public:
    void CountStart() { ++starts; }
    void CountComplete() { ++completes; }

    int32_t starts = 0;
    int32_t completes = 0;
};
} // namespace

// The flights report by message name, so each counter is registered under the text the intro
// sends, not under its C++ name. Without this table the calls would not reach the counters.
VORTAN_CLASS_BEGIN(FlightCallbackTally, HubTests::kImage, "Game", "FlightCallbackTally", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(CountStart, Texts::kScatterStartMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(CountComplete, Texts::kMoveCompleteMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
std::string Show(Api::Vector3 v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// Compares the straight-line distance, strictly below the tolerance, so an error spread over
// several axes adds up.
bool Near(Api::Vector3 a, Api::Vector3 b, float tolerance = kEpsilon)
{
    return Api::Vector3::Distance(a, b) < tolerance;
}

// A character with the tap controller (taps on), a hidden reveal object, an end sound and two
// framing objects; pieces are tagged objects at their homes.
class ScatterIntroTest : public TapToMoveScene
{
public:
    // The two z values differ in size and sign, so the depth factor shows on both sides of zero: 2
    // x 12 = 24 and -0.5 x 12 = -6.
    static constexpr Api::Vector3 kFrameAHome{1.0f, 0.0f, 2.0f};
    static constexpr Api::Vector3 kFrameBHome{0.0f, -1.0f, -0.5f};

    void SetUp() override
    {
        // The base scene comes first, as the objects below are created in it.
        TapToMoveScene::SetUp();
        m_Character = Object("Character");
        m_Character->set_tag(Text(Texts::kCharacterTag));
        m_Character->get_transform()->SetParentKeepWorld(Object("Board")->get_transform()); // the controller's turn reference
        m_Taps = m_Character->AddComponentOfType<Game::TapRaycastController>();
        m_Taps->soundObject = Object("Step Sound", {"AudioSource"});
        m_Taps->animationControl = false;
        m_Reveal = Object("Reveal");
        // Hidden from the outset, so that finding it active later marks the end of an intro.
        m_Reveal->SetActive(false);
        m_EndSound = Object("End Sound", {"AudioSource"})->GetComponentOfType<Api::AudioSource>();
        m_FrameA = Object("Frame A");
        m_FrameA->get_transform()->set_position(kFrameAHome);
        m_FrameB = Object("Frame B");
        m_FrameB->get_transform()->set_position(kFrameBHome);
    }
    Api::GameObject* Piece(Api::Vector3 home)
    {
        Api::GameObject* piece = Object("Piece", {}, Vector3f(home.x, home.y, home.z));
        piece->set_tag(Text(Texts::kPieceTag));
        return piece;
    }
    // Adds the intro on an object with its own start sound, checks the default flight time of 5,
    // then fills in the fields. No frame runs in here, so a caller may still change a field before
    // the intro starts.
    template <class Intro>
    Intro* NewIntro(int32_t flyDuration)
    {
        auto* intro = Object("Intro", {"AudioSource"})->AddComponentOfType<Intro>();
        EXPECT_EQ(intro->flyDuration, 5);
        intro->flyDuration = flyDuration;
        intro->revealObject = m_Reveal;
        intro->endSound = m_EndSound;
        // Decided at compile time, so the framing fields are not looked up on the short intro.
        if constexpr (std::is_same_v<Intro, ScatterIntroLong>)
        {
            intro->frameObjectA = m_FrameA;
            intro->frameObjectB = m_FrameB;
        }
        return intro;
    }
    ScatterIntroLong* Long(int32_t flyDuration) { return NewIntro<ScatterIntroLong>(flyDuration); }
    ScatterIntroShort* Short(int32_t flyDuration) { return NewIntro<ScatterIntroShort>(flyDuration); }
    // Removes a case's objects and puts the reveal and the framing objects back.
    void ClearCase(std::initializer_list<Api::GameObject*> objects)
    {
        // Destroyed at once, so that the next case's intro does not meet this case's tagged
        // pieces. The taps are not reset here: the next intro turns them off in its first frame.
        for (Api::GameObject* gone : objects)
            Api::Object::DestroyImmediate(gone, false);
        m_Reveal->SetActive(false);
        m_FrameA->get_transform()->set_position(kFrameAHome);
        m_FrameB->get_transform()->set_position(kFrameBHome);
    }
    static Api::Vector3 At(Api::GameObject* object) { return object->get_transform()->get_position(); }
    bool Finished() const { return m_Taps->inputEnabled && m_Reveal->get_activeSelf(); }
    // The seconds after start at which the intro gave the taps back (and showed the reveal); -1 when
    // it never did within the limit. The taps and the reveal go together.
    double SecondsToFinish(double limit)
    {
        for (int frame = 1; frame * kFrameTime < limit; ++frame)
        {
            Frame();
            // Checked after every frame, so a single frame with one back and the other not would
            // fail. It holds from the first frame because the intro's start has turned the taps
            // off by then.
            EXPECT_EQ(m_Taps->inputEnabled, m_Reveal->get_activeSelf());
            if (Finished())
                return (frame - 1) * kFrameTime; // start runs in the first frame
        }
        return -1.0;
    }

    Api::GameObject* m_Character = nullptr;
    Game::TapRaycastController* m_Taps = nullptr;
    Api::GameObject* m_Reveal = nullptr;
    Api::AudioSource* m_EndSound = nullptr;
    Api::GameObject* m_FrameA = nullptr;
    Api::GameObject* m_FrameB = nullptr;
    LogCapture m_Log;
};
} // namespace

// Pieces start at home x 3 (long) or x 9 (short), fly home in flyDuration seconds, all at once; the
// origin stays put. Their start callback reaches the intro's object, their completion the piece.
TEST_F(ScatterIntroTest, PiecesStartAtTheirHomeTimesTheFactorAndFlyHomeInFlyDuration)
{
    const struct
    {
        bool isLong;
        Api::Vector3 home;
        Api::Vector3 start;
    } cases[] = {
        {true, {1, 2, 0}, {3, 6, 0}},      {false, {1, 2, 0}, {9, 18, 0}},  {true, {0, 0, 0}, {0, 0, 0}},
        {false, {-0.5f, 0, 1}, {-4.5f, 0, 9}}, {true, {-1, 0.5f, -2}, {-3, 1.5f, -6}},
    };
    constexpr int32_t kFly = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Show(c.home) + (c.isLong ? " long" : " short"));
        Api::GameObject* piece = Piece(c.home);
        // A second piece makes the expected start count 2, which shows that the flights do not
        // wait for one another.
        Api::GameObject* other = Piece(Api::Vector3(2, 0, 2));
        // Both tallies are attached before the first frame, so no callback can arrive uncounted.
        auto* pieceTally = piece->AddComponentOfType<FlightCallbackTally>();
        Api::VortanBehaviour* intro = c.isLong ? static_cast<Api::VortanBehaviour*>(Long(kFly)) : Short(kFly);
        auto* introTally = intro->get_gameObject()->AddComponentOfType<FlightCallbackTally>();
        Frame(); // start
        EXPECT_TRUE(Near(At(piece), c.start)) << Show(At(piece));
        EXPECT_FALSE(m_Taps->inputEnabled);
        Frame();
        EXPECT_EQ(introTally->starts, 2) << "both flights started in the same frame";
        EXPECT_EQ(pieceTally->starts, 0);
        FramesFor(kFly - 0.1);
        // A piece whose home is the origin starts at home, so being near it proves nothing and the
        // second half of the condition excuses it. For the others, being home 0.1 s early is a
        // failure.
        EXPECT_FALSE(Near(At(piece), c.home, 1e-3f) && !Near(c.home, c.start)) << "still flying";
        FramesFor(0.1 + kSettleSeconds);
        EXPECT_TRUE(Near(At(piece), c.home, 1e-3f)) << Show(At(piece));
        EXPECT_TRUE(Near(At(other), Api::Vector3(2, 0, 2), 1e-3f));
        EXPECT_EQ(pieceTally->completes, 1);
        EXPECT_EQ(introTally->completes, 0);
        ClearCase({piece, other, intro->get_gameObject()});
    }
}

// The taps and the reveal come back after flyDuration - 2 + 1 + 1 (long) or 1 + flyDuration - 1
// (short) seconds; a negative wait is no wait.
TEST_F(ScatterIntroTest, TheTapsAndTheRevealComeBackAtTheEndOfTheTimeline)
{
    // Long with 1: the first wait is 1 - 2 = -1 and counts as 0, then 1 + 1 gives 2 s. Short with
    // 0: 1 s, then 0 - 1 counts as 0, giving 1 s.
    const struct
    {
        bool isLong;
        int32_t flyDuration;
        double finish;
    } cases[] = {{true, 5, 5.0}, {true, 2, 2.0}, {true, 1, 2.0}, {false, 5, 5.0}, {false, 1, 1.0}, {false, 0, 1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.flyDuration) + (c.isLong ? " long" : " short"));
        Api::GameObject* piece = Piece(Api::Vector3(1, 0, 0));
        Api::VortanBehaviour* intro = c.isLong ? static_cast<Api::VortanBehaviour*>(Long(c.flyDuration)) : Short(c.flyDuration);
        // Each wait ends on the first frame past its time, so every wait may add a frame.
        const double finished = SecondsToFinish(8.0);
        // An intro that never finishes yields -1 and fails here.
        EXPECT_GE(finished, c.finish - kFrameTime / 2);
        // Allows one extra frame for each of the long intro's three waits, plus half a frame for
        // rounding.
        EXPECT_LE(finished, c.finish + 3.5 * kFrameTime);
        // A few more frames show that the intro does not begin again and take the taps away.
        Frames(5);
        EXPECT_TRUE(Finished()) << "one pass";
        ClearCase({piece, intro->get_gameObject()});
    }
}

// Pushed to z x 12 at start, still there until flyDuration - 2 s, back at z in 1.5 s; x and y stay.
TEST_F(ScatterIntroTest, TheFramingObjectsStartTwelveTimesDeeperAndComeBackBeforeThePiecesLand)
{
    // No piece exists here, so the framing flight is shown to run without any. It should end at 5
    // - 2 + 1.5 = 4.5 s, half a second before the taps return.
    Long(5);
    Frame();
    EXPECT_TRUE(Near(At(m_FrameA), Api::Vector3(1, 0, 24))) << Show(At(m_FrameA));
    EXPECT_TRUE(Near(At(m_FrameB), Api::Vector3(0, -1, -6))) << Show(At(m_FrameB));
    // Stops two frames short of the 3 s wait, so the flight cannot have begun.
    FramesFor(3.0 - 2 * kFrameTime);
    EXPECT_TRUE(Near(At(m_FrameA), Api::Vector3(1, 0, 24))) << "waiting for flyDuration - 2 s";
    FramesFor(ScatterIntroLong::kFrameReturnSeconds - 0.2);
    EXPECT_GT(At(m_FrameA).z, 2.0f + 1e-3f) << "still coming back";
    FramesFor(0.2 + kSettleSeconds);
    EXPECT_TRUE(Near(At(m_FrameA), Api::Vector3(1, 0, 2), 1e-3f)) << Show(At(m_FrameA));
    EXPECT_TRUE(Near(At(m_FrameB), Api::Vector3(0, -1, -0.5f), 1e-3f)) << Show(At(m_FrameB));
    EXPECT_FALSE(m_Taps->inputEnabled) << "the end sound's second is still to come";
}

// A failing step ends the intro there: what came before stays, the taps stay off.
TEST_F(ScatterIntroTest, AMissingPartEndsTheIntroAtItsStepWithTheTapsLeftOff)
{
    {
        SCOPED_TRACE("no end sound: the framing flight has run, the reveal never comes");
        ScatterIntroLong* intro = Long(2);
        intro->endSound = nullptr;
        // The whole timeline would take 2 s with this flight time, so taps still off after 3 s
        // mean that the intro stopped, not that it is still waiting.
        FramesFor(3.0);
        EXPECT_TRUE(Near(At(m_FrameA), Api::Vector3(1, 0, 2), 1e-3f)) << Show(At(m_FrameA));
        EXPECT_FALSE(m_Taps->inputEnabled);
        EXPECT_FALSE(m_Reveal->get_activeSelf());
        Api::Object::DestroyImmediate(intro->get_gameObject(), false);
    }
    {
        SCOPED_TRACE("no start sound on the intro: the pieces fly, the framing objects stay out");
        // Back to the exact home, since the last flight was only checked to within a tolerance and
        // the start multiplies whatever z it finds.
        m_FrameA->get_transform()->set_position(Api::Vector3(1, 0, 2));
        Api::GameObject* piece = Piece(Api::Vector3(1, 0, 0));
        // Built by hand because NewIntro would add the AudioSource that this case must lack.
        auto* intro = Object("Silent Intro")->AddComponentOfType<ScatterIntroLong>();
        intro->frameObjectA = m_FrameA;
        intro->frameObjectB = m_FrameB;
        intro->flyDuration = 2;
        FramesFor(3.0);
        EXPECT_TRUE(Near(At(piece), Api::Vector3(1, 0, 0), 1e-3f));
        EXPECT_TRUE(Near(At(m_FrameA), Api::Vector3(1, 0, 24))) << Show(At(m_FrameA));
        EXPECT_FALSE(m_Taps->inputEnabled);
        // The log is shared by the blocks and not cleared: one error comes from the missing end
        // sound above, one from this intro.
        EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 2u);
    }
    {
        SCOPED_TRACE("no character: nothing moves");
        // The intro finds the character by its tag, so changing the tag is enough to make it
        // missing.
        m_Character->set_tag(Text("Untagged"));
        m_Taps->inputEnabled = true;
        Api::GameObject* piece = Piece(Api::Vector3(1, 1, 1));
        ScatterIntroShort* intro = Short(1);
        // Steps the coroutine directly, before any frame, so the error reaches the test instead of
        // the log. The piece still at its home afterwards shows that the character is needed
        // before anything is scattered.
        EXPECT_EQ(Raised([&] { intro->PlayIntro().Enumerator()->MoveNext(); }), kNullReference);
        EXPECT_TRUE(Near(At(piece), Api::Vector3(1, 1, 1)));
    }
}
