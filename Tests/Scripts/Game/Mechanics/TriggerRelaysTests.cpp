/*
 * Drives the contact scripts with hand-made touches and checks what each contact changes in the
 * scene. A contact on the relay travels to a signal receiver, which flips one object's activity,
 * and to a probe on the relay's parent, which counts reactions. The message trigger tests build on
 * that same scene, so a posted hub message shows up through the same flip and count. Chain, burst
 * and slider tests observe scales, particle counts and positions instead. Tests run a frame before
 * the first contact, because start work such as the relay's registration with the hub happens
 * there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Mechanics/DropTriggers.h"
#include "Scripts/Game/Mechanics/LevelSignals.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Game/Mechanics/TriggerRelays.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The tap level with a contact relay under a reacting parent; its signal receiver switches "Shown".
class ContactRelayTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        MakeToucher(m_Player);
        // The settle is visible only as a change of parent, so the controller gets a target tile
        // whose name the tests can look for afterwards.
        m_Controller->targetTile = Find("Right")->get_transform();
        m_Shown = Object("Shown");
        // Starts inactive, so an odd number of signals leaves it active and an even number leaves
        // it inactive.
        m_Shown->SetActive(false);
        Api::GameObject* receiver = Object("Receiver");
        receiver->AddComponentOfType<Game::SignalReceiver>()->target = m_Shown;
        Api::GameObject* parent = Object("Relay Parent");
        m_Reaction = parent->AddComponentOfType<ReactionProbe>();
        m_Volume = Object("Relay", {"BoxCollider", "AudioSource"});
        MakeTrigger(m_Volume);
        // The relay reaches the probe through its parent, so without this link a contact still
        // signals but then fails at the reaction.
        m_Volume->get_transform()->SetParentKeepWorld(parent->get_transform());
        m_Relay = m_Volume->AddComponentOfType<Game::ContactRelay>();
        m_Relay->soundOwner = m_Volume;
        m_Relay->signalTarget = receiver;
    }
    Api::GameObject* Toucher(const char* name, const char* tag) { return TaggedToucher(*this, name, tag); }
    // Whether one contact signalled (the receiver flips "Shown") and how often the parent reacted.
    std::pair<bool, int32_t> Contact(Api::GameObject* toucher)
    {
        // Both values are read before the touch and compared afterwards, because the receiver
        // toggles and the count runs on through a test. Two signals from one contact would cancel
        // out and read as none.
        const bool shown = m_Shown->get_activeSelf();
        const int32_t reactions = m_Reaction->reactions;
        Touch(toucher, m_Volume);
        return {m_Shown->get_activeSelf() != shown, m_Reaction->reactions - reactions};
    }

    Api::GameObject* m_Shown = nullptr;
    ReactionProbe* m_Reaction = nullptr;
    Api::GameObject* m_Volume = nullptr;
    Game::ContactRelay* m_Relay = nullptr;
};
} // namespace

TEST_F(ContactRelayTest, TheAcceptedTagsSignalAndReactAndTheExtraContactTagOnlySignals)
{
    struct Case
    {
        const char* tag;
        bool acceptAbsorbed;
        bool signals;
        int32_t reactions;
    };
    // The two absorbed rows differ only in the flag, so the flag alone decides that tag. The tile
    // row keeps the flag on to show that it admits no further tags, and the extra contact row
    // signals while the reaction count stays put.
    const Case cases[] = {
        {Texts::kSecondCharacterTag, false, true, 1}, {Texts::kAbsorbedTag, true, true, 1}, {Texts::kAbsorbedTag, false, false, 0},
        {Texts::kExtraContactTag, true, true, 0},     {Texts::kTileTag, true, false, 0},
    };
    Frame(); // Start
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag) + (c.acceptAbsorbed ? " accepting absorbed" : ""));
        m_Relay->acceptAbsorbedTag = c.acceptAbsorbed;
        Api::GameObject* toucher = Toucher("Toucher", c.tag);
        const auto [signalled, reactions] = Contact(toucher);
        EXPECT_EQ(signalled, c.signals);
        EXPECT_EQ(reactions, c.reactions);
        // The relay and its receiver live through the whole loop, so only the toucher is replaced;
        // Contact measures differences, which keeps a row independent of the state the last one
        // left.
        Api::Object::DestroyImmediate(toucher, false);
    }
}

TEST_F(ContactRelayTest, TheCharacterSettlesOnItsPieceAndAHubMessageSignalsAndReactsToo)
{
    Frame();
    // Cleared after the start frame, so that finding it true again below can only come from the
    // contact.
    m_Controller->ready = false;
    const auto [signalled, reactions] = Contact(m_Player);
    EXPECT_TRUE(signalled);
    EXPECT_EQ(reactions, 1);
    EXPECT_EQ(ParentName(), "Right"); // the settle put it on the piece it last recorded
    EXPECT_TRUE(m_Controller->ready);

    // No touch is involved here: the relay hears this through the registration made in the first
    // frame. The contact brought the count to 1 and activated the object, so the message must give
    // 2 and an inactive object.
    Game::MessageHub::GetInstance()->Post(nullptr, System::String::New(Texts::kMessageTriggerMessage));
    EXPECT_FALSE(m_Shown->get_activeSelf()); // flipped back
    EXPECT_EQ(m_Reaction->reactions, 2);
}

TEST_F(ContactRelayTest, ACompanionWithATapControllerTakesTheCharacterTagAndHidesTheBeacon)
{
    Api::GameObject* beacon = Object("Beacon");
    beacon->set_tag(System::String::New(Texts::kBeaconTag));
    Paint(beacon, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Api::GameObject* companion = Toucher("Companion", Texts::kSecondCharacterTag);
    auto* companionController = companion->AddComponentOfType<Game::TapRaycastController>();
    companionController->soundObject = Object("Companion Sound", {"AudioSource"});
    companionController->animationControl = false;
    // A different tile from the player's. Had the companion settled, its parent would no longer be
    // null at the end.
    companionController->targetTile = Find("Left")->get_transform();
    Frame();
    companionController->ready = false;
    Contact(companion);
    EXPECT_EQ(companion->get_tag()->ToUtf8(), Texts::kCharacterTag);
    // Only the beacon's renderer is switched off, so the check goes to the native component's
    // enabled state and not to the object's activity.
    EXPECT_FALSE(static_cast<MeshRenderer*>(ScriptingObjectToNative(beacon->GetComponentOfType<Api::Renderer>()))->GetEnabled());
    // It did not carry the character tag when the settle was decided: it stays where it is, unsettled.
    EXPECT_FALSE(companionController->ready);
    EXPECT_EQ(companion->get_transform()->GetParent(), nullptr);
}

TEST_F(ContactRelayTest, AMissingReceiverOrParentFailsItsStepAfterTheEarlierOnesTookEffect)
{
    Frame();
    Api::GameObject* receiver = m_Relay->signalTarget;
    m_Relay->signalTarget = nullptr;
    // The handler is called directly with this collider, so that an exception reaches Raised,
    // which gives back its name.
    Api::Collider* contact = m_Player->GetComponentOfType<Api::Collider>();
    EXPECT_EQ(Raised([&] { m_Relay->OnContact(contact); }), kNullReference);
    EXPECT_EQ(m_Reaction->reactions, 0);
    m_Relay->signalTarget = receiver;
    // With the receiver back in place, the missing parent is the only thing left to fail.
    m_Volume->get_transform()->AssignParent(nullptr);
    EXPECT_EQ(Raised([&] { m_Relay->OnContact(contact); }), kNullReference);
    // The first call had no receiver to flip the object, so exactly one flip has happened and it
    // must be active.
    EXPECT_TRUE(m_Shown->get_activeSelf()); // signalled before the parent's reaction failed
    // The player has settled although both calls ended in an exception, so the settle does not
    // depend on the signal or the reaction succeeding.
    EXPECT_EQ(ParentName(), "Right");
}

namespace
{
// A message trigger beside the relay: the relay hears the hub's message-trigger message.
class MessageTriggerTest : public ContactRelayTest
{
public:
    // The base scene comes first because it makes the relay that answers; the frame comes last so
    // that the relay is registered before a test posts anything.
    void SetUp() override
    {
        ContactRelayTest::SetUp();
        m_Messenger = Object("Messenger", {"BoxCollider"});
        MakeTrigger(m_Messenger);
        m_Messenger->AddComponentOfType<Game::MessageTrigger>();
        Frame(); // Start: the relay registers
    }
    Api::GameObject* m_Messenger = nullptr;
};
} // namespace

TEST_F(MessageTriggerTest, EitherCharacterTagPostsTheMessageThatTheRelayAnswers)
{
    struct Case
    {
        const char* tag;
        int32_t posts;
    };
    // The extra contact tag is one the relay accepts on its own volume, yet it must post nothing
    // here. The object goes from inactive to active on the first row, back to inactive on the
    // second, and stays so for the last two.
    const Case cases[] = {{Texts::kCharacterTag, 1}, {Texts::kSecondCharacterTag, 1}, {Texts::kTileTag, 0}, {Texts::kExtraContactTag, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        const int32_t before = m_Reaction->reactions;
        const bool shownBefore = m_Shown->get_activeSelf();
        Api::GameObject* toucher = Toucher("Toucher", c.tag);
        Touch(toucher, m_Messenger);
        EXPECT_EQ(m_Reaction->reactions - before, c.posts);
        EXPECT_EQ(m_Shown->get_activeSelf(), c.posts == 1 ? !shownBefore : shownBefore);
        Api::Object::DestroyImmediate(toucher, false);
    }
}

namespace
{
// A chain trigger with marker objects whose effects pop them up over a second.
class ChainTriggerTest : public TapToMoveLevel
{
public:
    // Longer than the windows the tests measure in, so a link that started is still in its pop
    // when PopStarts returns.
    static constexpr float kPopSeconds = 1.0f;

    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        MakeToucher(m_Player);
        m_Volume = Object("Chain", {"BoxCollider"});
        MakeTrigger(m_Volume);
        m_Volume->AddComponentOfType<Game::ChainTrigger>();
    }
    // A link without the effect still carries the marker tag, so the chain finds it and fails on
    // it instead of passing it by.
    Api::GameObject* Link(const char* name, bool withEffect = true)
    {
        Api::GameObject* link = Object(name);
        link->set_tag(System::String::New(Texts::kMarkerTag));
        if (withEffect)
            link->AddComponentOfType<Game::ChainedEffect>()->popSeconds = kPopSeconds;
        return link;
    }
    // Seconds after the contact at which each link's scale first dropped below one (-1: never).
    std::vector<double> PopStarts(const std::vector<Api::GameObject*>& links, Api::GameObject* toucher, double seconds)
    {
        std::vector<double> starts(links.size(), -1.0);
        Touch(toucher, m_Volume);
        // Time is counted from the touch, so the first frame after it is recorded as one frame
        // time, not zero.
        for (double t = kFrameTime; t < seconds; t += kFrameTime)
        {
            Frame();
            // A start is written only while it is still negative, which keeps the first drop and
            // ignores the rest of the pop. The epsilon stops rounding near full scale from
            // counting as a start.
            for (size_t i = 0; i < links.size(); ++i)
                if (starts[i] < 0.0 && links[i]->get_transform()->get_localScale().x < 1.0f - kEpsilon)
                    starts[i] = t;
        }
        return starts;
    }

    Api::GameObject* m_Volume = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(ChainTriggerTest, ThreeEffectsStartATenthOfASecondApartFromAFifthOfASecondAndPopBackToFullScale)
{
    const std::vector<Api::GameObject*> links = {Link("Link A"), Link("Link B"), Link("Link C")};
    Frame();
    const std::vector<double> starts = PopStarts(links, m_Player, 0.6);
    const double expected[] = {0.2, 0.3, 0.4};
    for (size_t i = 0; i < links.size(); ++i)
    {
        // Each of the chain's waits ends on the first frame at or past its time: up to a frame late.
        EXPECT_GE(starts[i], expected[i] - kEpsilon) << i;
        // Lateness adds up, since each wait begins where the previous one really ended. The
        // allowance therefore grows along the chain: two frames for the first link, four for the
        // third.
        EXPECT_LE(starts[i], expected[i] + static_cast<double>(i + 2) * kFrameTime + kEpsilon) << i;
    }
    // The window of 0.6 s plus this second reaches about 1.6 s, past the last pop's end at about
    // 1.4 s.
    FramesFor(kPopSeconds);
    for (Api::GameObject* link : links)
        EXPECT_NEAR(link->get_transform()->get_localScale().x, 1.0f, kEpsilon);
}

TEST_F(ChainTriggerTest, OnlyACharacterWithATapControllerStartsTheChain)
{
    const std::vector<Api::GameObject*> links = {Link("Link A")};
    Api::GameObject* stranger = TaggedToucher(*this, "Stranger", Texts::kSecondCharacterTag); // the right tag, no controller
    Frame();
    EXPECT_EQ(PopStarts(links, stranger, 0.5)[0], -1.0);
    // The reverse of the stranger: the controller is present but the tag is wrong, so each
    // condition is shown to be needed by itself.
    m_Player->set_tag(System::String::New(Texts::kTileTag));
    EXPECT_EQ(PopStarts(links, m_Player, 0.5)[0], -1.0);
}

TEST_F(ChainTriggerTest, ALinkWithoutAnEffectEndsTheChainAndTheStartedEffectsRunOn)
{
    const std::vector<Api::GameObject*> links = {Link("Link A"), Link("Link B", false), Link("Link C")};
    Frame();
    const std::vector<double> starts = PopStarts(links, m_Player, 0.5);
    EXPECT_GT(starts[0], 0.0);
    EXPECT_EQ(starts[2], -1.0);
    // The chain fails in a later frame, not inside the touch, so the error is looked for in the
    // log. A count of one also shows that the chain did not go on to fail again.
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 1u);
    FramesFor(kPopSeconds);
    EXPECT_NEAR(links[0]->get_transform()->get_localScale().x, 1.0f, kEpsilon);
}

TEST_F(ChainTriggerTest, ABurstTriggerWithoutASystemFailsEachBurstEntryAndIgnoresOtherTags)
{
    Api::GameObject* burst = Object("Burst", {"BoxCollider"});
    auto* trigger = burst->AddComponentOfType<Game::ParticleBurstTrigger>();
    Frame();
    Api::GameObject* toucher = Object("Toucher");
    MakeToucher(toucher);
    Api::Collider* contact = toucher->GetComponentOfType<Api::Collider>();
    // The system is missing here too, but the tag is checked before it is used, so an untagged
    // contact raises nothing.
    EXPECT_EQ(Raised([&] { trigger->OnContact(contact); }), "nothing");
    toucher->set_tag(System::String::New(Texts::kBurstTag));
    EXPECT_EQ(Raised([&] { trigger->OnContact(contact); }), kNullReference);
}

TEST_F(ChainTriggerTest, ABurstTriggerEmitsItsBurstIntoItsSystemOnTheBurstTagOnly)
{
    Api::GameObject* burst = Object("Burst", {"BoxCollider", "ParticleSystem"});
    auto* trigger = burst->AddComponentOfType<Game::ParticleBurstTrigger>();
    Frame();
    // The test never assigns this field; the trigger has filled it from its own object by the end
    // of the first frame.
    auto* system = static_cast<::ParticleSystem*>(ScriptingObjectToNative(trigger->burstSystem));
    ASSERT_NE(system, nullptr);
    // Stopped so that the system's own emission cannot add to the count, and so that playing at
    // the end is the trigger's doing.
    system->Stop(false);
    Api::GameObject* toucher = Object("Toucher");
    MakeToucher(toucher);
    Api::Collider* contact = toucher->GetComponentOfType<Api::Collider>();
    trigger->OnContact(contact);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    toucher->set_tag(System::String::New(Texts::kBurstTag));
    trigger->OnContact(contact);
    // No frame runs between the contact and this check, so the count is the burst alone, with
    // nothing yet aged out.
    EXPECT_EQ(system->GetStorage().Count(), Game::ParticleBurstTrigger::kBurstCount);
    EXPECT_TRUE(system->IsPlaying());
}

TEST_F(ChainTriggerTest, TheSlideMovesThePanelAndFinishesTheLevelInTheSameCall)
{
    GameObject* native = CreateGameObject(Texts::kLoadingScreenObjectName, {"RectTransform", "CanvasRenderer"});
    // This object is made natively and not through Object, so its ID has to be added to the
    // fixture's list by hand.
    m_GameObjects.push_back(native->GetInstanceID());
    auto* screenObject = static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
    Api::UI::Image* overlay = screenObject->AddComponentOfType<Api::UI::Image>();
    screenObject->AddComponentOfType<Game::LoadingScreen>();
    Api::GameObject* panel = Object("Panel", {}, Vector3f(1.0f, 5.0f, 2.0f));
    auto* slider = Object("Slider")->AddComponentOfType<Game::LoadingPanelSlider>();
    slider->panel = panel->get_transform();
    slider->targetY = -1.0f;
    slider->slideDuration = 0.5f;
    // Switched off first, so that finding it enabled after the call proves the finish was reached.
    overlay->set_enabled(false);
    // The test's build has no scenes: the level's finish fails at its load, after showing the overlay.
    EXPECT_NE(Raised([&] { slider->Slide(); }), "nothing");
    EXPECT_TRUE(overlay->get_enabled());
    // The slide was started before the finish raised, so it still plays out over these frames.
    // Only the height changes: (1, 5, 2) ends at (1, -1, 2).
    FramesFor(slider->slideDuration + kSettleSeconds);
    const Api::Vector3 at = panel->get_transform()->get_position();
    EXPECT_LT(Api::Vector3::Distance(at, Api::Vector3(1.0f, -1.0f, 2.0f)), kEpsilon);

    // With the loading screen gone, the same call now fails with the null reference error, so a
    // slide needs that object in the scene.
    Api::Object::DestroyImmediate(screenObject, false);
    EXPECT_EQ(Raised([&] { slider->Slide(); }), kNullReference);
}
