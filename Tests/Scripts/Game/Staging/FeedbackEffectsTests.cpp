/*
 * Each test attaches an effect script to an object, starts it by a message, a contact, a hub post
 * or the player's position, then steps frames and measures scale, position or colour. Tweens run
 * over several frames, so the checks wait for the duration plus a short settling time, or use a
 * wider tolerance in mid-course. The number of Tweener components on an object tells whether a
 * tween is waiting, running or over. The level supplies the player, from whose place the distance
 * effects measure, and the controller whose input flag one effect watches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Staging/FeedbackEffects.h"
#include "Scripts/Game/Core/MessageHub.h"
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
// The tap-to-move level (its player stands at the origin) and the materials its effects draw with.
class FeedbackEffectsTest : public TapToMoveLevel
{
public:
    // The painted objects use these materials, so they are freed only after the level's teardown.
    void TearDown() override
    {
        TapToMoveLevel::TearDown();
        for (::Material* material : m_Materials)
            DestroyAndFreeObject(material);
        m_Materials.clear();
    }
    Api::GameObject* Painted(const char* name, Vector3f at, const ColorRGBAf& colour)
    {
        Api::GameObject* object = Object(name, {}, at);
        m_Materials.push_back(Paint(object, colour));
        return object;
    }
    // Starts an effect by its method name, as a message from the engine would. Requiring a
    // receiver makes a misspelt or missing method show up as an error instead of passing in
    // silence.
    void Call(Api::GameObject* object, const char* name)
    {
        object->SendMessage(Text(name), nullptr, Api::SendMessageOptions::RequireReceiver);
    }
    // Puts the player at y = 0; tests that depend on distance call this before the frame that
    // reads it.
    void PlayerTo(float x, float z = 0.0f) { m_Player->get_transform()->set_position(Api::Vector3(x, 0.0f, z)); }
    static Api::Vector3 Scale(Api::GameObject* object) { return object->get_transform()->get_localScale(); }
    static Api::Vector3 At(Api::GameObject* object) { return object->get_transform()->get_position(); }
    static void ExpectUniform(Api::Vector3 scale, float s, float tolerance = kEpsilon)
    {
        EXPECT_NEAR(scale.x, s, tolerance);
        EXPECT_NEAR(scale.y, s, tolerance);
        EXPECT_NEAR(scale.z, s, tolerance);
    }

    std::vector<::Material*> m_Materials;
};
} // namespace

TEST_F(FeedbackEffectsTest, SlideAwayOnceSlidesItsTargetOnceAndDestroysItPastTheEdge)
{
    struct Case
    {
        float x;
        bool destroyed;
    };
    // The same slide is added to both starts: from 3 it carries the target past the edge, from 2
    // it does not.
    for (const Case c : {Case{3.0f, true}, Case{2.0f, false}})
    {
        SCOPED_TRACE(c.x);
        Api::GameObject* target = Object("Slid", {}, Vector3f(c.x, 0.0f, 0.0f));
        auto* slider = Object("Slider")->AddComponentOfType<Game::SlideAwayOnce>();
        slider->target = target;
        Call(slider->get_gameObject(), "SlideTarget");
        // The slide happens within the call itself, so the flag and the position are checked
        // before any frame runs. The destruction is looked for only after the frame.
        EXPECT_FALSE(slider->pending);
        EXPECT_NEAR(At(target).x, c.x + Game::SlideAwayOnce::kSlide, kEpsilon);
        Frame();
        EXPECT_EQ(Api::Object::IsAlive(target), !c.destroyed);
        // A second call does nothing: no second slide, no second destruction of a gone target.
        EXPECT_EQ(Raised([&] { slider->SlideTarget(); }), "nothing");
        if (!c.destroyed)
        {
            EXPECT_NEAR(At(target).x, c.x + Game::SlideAwayOnce::kSlide, kEpsilon);
        }
    }
    // The flag is cleared only when there is something to slide, so a target assigned later could
    // still be moved by another call.
    auto* idle = Object("Idle Slider")->AddComponentOfType<Game::SlideAwayOnce>();
    idle->SlideTarget();
    EXPECT_TRUE(idle->pending); // without a target the slide stays pending
}

TEST_F(FeedbackEffectsTest, ProximityBlinkBlinksOnlyWhileThePlayerIsInRangeAndEndsForGood)
{
    // On a black base the red channel equals the blend towards white, so a blend of 0.1 reads as
    // red 0.1.
    const ColorRGBAf base(0.0f, 0.0f, 0.0f, 1.0f);
    Api::GameObject* lamp = Painted("Lamp", Vector3f(0.0f, 0.0f, 5.0f), base);
    auto* blink = lamp->AddComponentOfType<Game::ProximityBlink>();
    // Out of range during the start-up frame, so no blend step is used up before the first
    // measured one.
    PlayerTo(-3.0f);
    Frame(); // start-up caches the colour and the player
    Api::Material* material = lamp->GetComponentOfType<Api::Renderer>()->get_material();
    struct Step
    {
        float playerX; // the lamp stands at x = 0
        float expectedRed;
        bool stillActive;
    };
    // The steps depend on their order, since the blend and the active flag carry over from frame
    // to frame. Distance counts along x alone: the lamp is 5 away in z, yet a player at x = -1 is
    // in range.
    const Step steps[] = {
        {-1.6f, 0.0f, true},  // 1.6 ahead: out of range
        {-2.5f, 0.0f, true},
        {-1.0f, 0.1f, true},  // in range: towards white by blend, which then steps up
        {-1.0f, 0.2f, true},
        {-0.7f, 0.0f, true},  // at the near limit: the base colour, still blinking
        {-0.5f, 0.0f, false}, // nearer: the blink ends
        {-1.0f, 0.0f, false}, // and does not come back
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.playerX);
        PlayerTo(step.playerX);
        Frame();
        EXPECT_NEAR(material->GetMainColor().r, step.expectedRed, kEpsilon);
        EXPECT_EQ(blink->active, step.stillActive);
    }
}

TEST_F(FeedbackEffectsTest, HopAndPopRunTheirTwoTweensWithTheObjectsSound)
{
    Api::GameObject* hopped = Object("Hopped", {}, Vector3f(1.0f, 0.0f, 1.0f));
    Api::GameObject* popped = Object("Popped");
    Api::GameObject* host = Object("Host", {"AudioSource"});
    host->AddComponentOfType<Game::HopAnimation>()->hopObject = hopped;
    host->AddComponentOfType<Game::PopScale>()->popObject = popped;
    Frame();
    Call(host, "StartHop");
    Call(host, "StartPop");
    // Both tweens were started together, so one wait checks the top of the hop and the full size
    // of the pop. The tolerance of 0.05 allows for frames that do not land exactly on the turning
    // point.
    FramesFor(Game::HopAnimation::kHopSeconds);
    EXPECT_NEAR(At(hopped).y, Game::HopAnimation::kHopHeight, 0.05f);
    ExpectUniform(Scale(popped), Game::PopScale::kPopSize, 0.05f);
    FramesFor(Game::HopAnimation::kHopSeconds + kSettleSeconds);
    EXPECT_NEAR(At(hopped).y, Game::HopAnimation::kLandHeight, kEpsilon);
    EXPECT_NEAR(At(hopped).x, 1.0f, kEpsilon); // only the height was given
    ExpectUniform(Scale(popped), 1.0f);

    // Without a sound the sequence ends at once with the null-reference error: nothing moves.
    Api::GameObject* silent = Object("Silent");
    // Reuses the object that has already hopped. Its earlier tweens are over by now, so the count
    // of zero Tweeners below shows that this call added none.
    silent->AddComponentOfType<Game::HopAnimation>()->hopObject = hopped;
    Frame();
    // Created here so that it counts only what the silent host logs.
    LogCapture log;
    Call(silent, "StartHop");
    FramesFor(kSettleSeconds);
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 1u);
    EXPECT_EQ(hopped->GetComponentsOfType<Support::Tweener>()->Length(), 0);
}

TEST_F(FeedbackEffectsTest, InputStateVisibilityHidesOnceTheTapsAreOff)
{
    Api::GameObject* hint = Object("Hint");
    hint->AddComponentOfType<Game::InputStateVisibility>();
    // With input on, the hint must stay visible over several frames; switching the flag off hides
    // it within one.
    Frames(2);
    EXPECT_TRUE(hint->get_activeSelf());
    m_Controller->inputEnabled = false;
    Frame();
    EXPECT_FALSE(hint->get_activeSelf());
}

TEST_F(FeedbackEffectsTest, ContactScalingAnswersOnlyItsPlayerTags)
{
    struct Case
    {
        const char* tag;
        bool scalesUp;
        bool scalesTarget;
    };
    // The second player's tag works on the pad but not on the gate, which shows that the two
    // scripts accept different tags; the tile tag works on neither.
    const Case cases[] = {{Texts::kPlayerTag, true, true}, {Texts::kSecondPlayerTag, true, false}, {Texts::kTileTag, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // The height of 5 keeps the toucher, the pad and the gate away from the level's player at
        // the origin.
        Api::GameObject* toucher = Object("Toucher", {}, Vector3f(0.0f, 5.0f, 0.0f));
        toucher->set_tag(Text(c.tag));
        MakeToucher(toucher);
        Api::GameObject* pad = Object("Pad", {"BoxCollider"}, Vector3f(0.0f, 5.0f, 0.0f));
        MakeTrigger(pad);
        pad->AddComponentOfType<Game::ContactScaleUp>();
        Api::GameObject* target = Object("Target");
        Api::GameObject* gate = Object("Gate", {"BoxCollider"}, Vector3f(0.0f, 5.0f, 0.0f));
        MakeTrigger(gate);
        auto* scaler = gate->AddComponentOfType<Game::ContactScaleTarget>();
        scaler->target = target;
        scaler->size = 0.25f;
        // Five seconds outlast the wait below. If the contact did not stop this tween, it would go
        // on pulling the target towards 3 and away from 0.25; without an accepted contact that
        // growth is what the last check looks for.
        Support::Tweener::TweenScaleTo(target, Api::Vector3(3.0f, 3.0f, 3.0f), 5.0f); // stopped by the contact
        Frame();
        Touch(toucher, pad);
        Touch(toucher, gate);
        FramesFor(Game::ContactScaleUp::kSeconds + kSettleSeconds);
        const Api::Vector3 padScale = Scale(pad);
        EXPECT_NEAR(padScale.x, c.scalesUp ? Game::ContactScaleUp::kSpread : 1.0f, kEpsilon);
        EXPECT_NEAR(padScale.z, c.scalesUp ? Game::ContactScaleUp::kFlat : 1.0f, kEpsilon);
        if (c.scalesTarget)
            ExpectUniform(Scale(target), 0.25f);
        else
            EXPECT_GT(Scale(target).x, 1.0f); // the long tween runs on
    }
}

TEST_F(FeedbackEffectsTest, DistanceRippleGrowsInThenFlipsAsAWaveAndScalesByDistanceOnFailure)
{
    // An exact comparison on purpose: 0.99999994f is the nearest float below 1, so the sign is
    // kept while the size stays just under 1.
    EXPECT_EQ(Game::DistanceRipple::FlipScale(-1), -0.99999994f);
    EXPECT_EQ(Game::DistanceRipple::FlipScale(1), 0.99999994f);

    Api::GameObject* near = Object("Near", {}, Vector3f(3.0f, 0.0f, 0.0f));
    Api::GameObject* far = Object("Far Ripple", {}, Vector3f(0.0f, 0.0f, 8.0f));
    near->AddComponentOfType<Game::DistanceRipple>();
    auto* quiet = far->AddComponentOfType<Game::DistanceRipple>();
    // Without the intro the far object starts at full size, while the near one starts small and
    // grows after its delay.
    quiet->introScale = false;
    Frame();
    ExpectUniform(Scale(near), Game::DistanceRipple::kIntroScale);
    ExpectUniform(Scale(far), 1.0f);
    FramesFor(Game::DistanceRipple::kIntroDelay + Game::DistanceRipple::kIntroSeconds + kSettleSeconds);
    ExpectUniform(Scale(near), Game::DistanceRipple::kFullScale);

    // The step message: the near one (3 away) flips after 0.3 s, the far one (8 away) after 0.8 s.
    Game::MessageHub::GetInstance()->Post(m_Player, Text(Texts::kStepMessage));
    // Stops two frames before the near flip is due, so the near object must still be at its full
    // positive scale.
    FramesFor(0.3 - 2 * kFrameTime);
    EXPECT_GT(Scale(near).x, 0.99f);
    FramesFor(Game::DistanceRipple::kFlipSeconds + kSettleSeconds);
    ExpectUniform(Scale(near), -Game::DistanceRipple::kFullScale);
    // The far object waits 0.1 s for each unit of distance, so at this point its flip has not
    // visibly begun.
    EXPECT_GT(Scale(far).x, 0.9f);
    FramesFor(0.5);
    ExpectUniform(Scale(far), -Game::DistanceRipple::kFullScale);

    // A second flip brings both back to positive scale.
    Game::MessageHub::GetInstance()->Post(m_Player, Text(Texts::kStepMessage));
    // Waits out the longer of the two delays, 0.8 s for the far object, plus the flip, so that one
    // check covers both.
    FramesFor(0.8 + Game::DistanceRipple::kFlipSeconds + kSettleSeconds);
    ExpectUniform(Scale(near), Game::DistanceRipple::kFullScale);
    ExpectUniform(Scale(far), Game::DistanceRipple::kFullScale);

    Game::MessageHub::GetInstance()->Post(m_Player, Text(Texts::kFailMessage));
    FramesFor(Game::DistanceRipple::kDistanceScaleSeconds + kSettleSeconds);
    // On failure the size becomes a tenth of the distance to the player: 3 away gives 0.3 and 8
    // away gives 0.8.
    ExpectUniform(Scale(near), 0.3f);
    ExpectUniform(Scale(far), 0.8f);
}

TEST_F(FeedbackEffectsTest, DelayedGrowBreathesFivePerCentAfterItsWait)
{
    Api::GameObject* grower = Object("Grower");
    // A starting scale of 2 shows that the growth multiplies the object's own scale and does not
    // set an absolute size.
    grower->get_transform()->set_localScale(Api::Vector3(2.0f, 2.0f, 2.0f));
    grower->AddComponentOfType<Game::DelayedGrow>();
    Frame();
    Call(grower, "StartGrow");
    Frames(3);
    // No Tweener exists yet, because the wait comes before the tween is created.
    EXPECT_EQ(grower->GetComponentsOfType<Support::Tweener>()->Length(), 0);
    FramesFor(Game::DelayedGrow::kWait + Game::DelayedGrow::kSeconds);
    ExpectUniform(Scale(grower), 2.0f * Game::DelayedGrow::kGrowth, 0.01f);
    FramesFor(Game::DelayedGrow::kSeconds);
    ExpectUniform(Scale(grower), 2.0f, 0.01f); // back again: the loop runs on
    // The single Tweener still present after a full swing shows that the loop reuses it and has
    // not ended.
    EXPECT_EQ(grower->GetComponentsOfType<Support::Tweener>()->Length(), 1);
}

TEST_F(FeedbackEffectsTest, ParentSinkConvergesAndStopsOneUnitAboveItsTarget)
{
    Api::GameObject* parent = Object("Sunk Parent", {}, Vector3f(0.0f, 2.0f, 0.0f));
    Api::GameObject* child = Object("Sinker", {"BoxCollider"});
    // The child keeps its place in the world under the parent at y = 2. The script sits on the
    // child, but it is the parent that moves.
    child->get_transform()->SetParentKeepWorld(parent->get_transform());
    auto* sink = child->AddComponentOfType<Game::ParentSink>();
    Frame();
    Call(child, "StartSink");
    EXPECT_FALSE(sink->sinking);
    Frame(); // the end of the frame sets the sink up
    EXPECT_TRUE(sink->sinking);
    // The child's collider is off as soon as the sink has been set up.
    EXPECT_FALSE(NativeCollider(child)->GetEnabled());
    EXPECT_NEAR(sink->sinkTarget.y, -6.0f, kEpsilon);
    // Long enough for the approach to come to its stop: the target is at -6, and one unit above it
    // is -5.
    FramesFor(20.0);
    EXPECT_FALSE(sink->sinking);
    const float stoppedAt = At(parent).y;
    // The stop is noticed only after a frame has moved the parent, so it may end slightly below
    // -5, by no more than that frame's step.
    EXPECT_LE(stoppedAt, -5.0f);
    EXPECT_GT(stoppedAt, -5.2f); // stopped in the frame it reached one unit above
    // Exact equality over ten more frames shows that the parent is no longer moved at all, not
    // even by a small remainder.
    Frames(10);
    EXPECT_EQ(At(parent).y, stoppedAt);
}
