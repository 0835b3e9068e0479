/*
 * Checks how a TargetCounter counts tagged objects at its start, shows the number left as a row of
 * marks, and reacts as decrement messages bring it down. Two outcomes are watched separately: the
 * completion object that comes on at zero, and the CompletionSwitch on a receiver object that the
 * delayed alignment check triggers. Targets must exist before the start runs, whether through the
 * first frame or a direct call, because that is when they are counted. Later cases write remaining
 * directly to place the counter near a boundary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Goals/TargetCounter.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
using Game::CompletionSwitch;
using Game::TargetCounter;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
constexpr const char* kNullReference = "System.NullReferenceException";

// A counter with its mark label, a completion object that starts off, a completion switch and the
// character; targets are made per test before the first frame runs the start.
class TargetCounterTest : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        GameObject* native = CreateGameObject("Marks", {"RectTransform", "CanvasRenderer"});
        m_GameObjects.push_back(native->GetInstanceID());
        m_Label = static_cast<Api::GameObject*>(GetScriptingObjectForNative(native))->AddComponentOfType<Api::UI::Text>();
        m_Done = Object("Done");
        // Both result objects begin inactive, so finding one active later proves that the counter
        // or the switch turned it on.
        m_Done->SetActive(false);
        m_Shown = Object("Shown");
        m_Shown->SetActive(false);
        m_Character = Object("Character");
        m_Character->set_tag(Text(Texts::kCharacterTag));
        Api::GameObject* receiver = Object("Receiver");
        // The receiver carries the switch that the alignment check reaches through
        // completionTarget; m_Shown is the visible effect of a completion.
        receiver->AddComponentOfType<CompletionSwitch>()->switchedObject = m_Shown;
        m_Counter = Object("Counter")->AddComponentOfType<TargetCounter>();
        m_Counter->markText = m_Label;
        m_Counter->completionObject = m_Done->get_transform();
        m_Counter->completionTarget = receiver;
    }
    // Makes count objects with the given tag; made, when given, collects them so that the caller
    // can place or destroy them.
    void Tagged(const char* tag, int count, std::vector<Api::GameObject*>* made = nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            Api::GameObject* target = Object("Target");
            target->set_tag(Text(tag));
            if (made != nullptr)
                made->push_back(target);
        }
    }
    // A label whose content was never set reads as an empty row.
    std::string Marks() const { return m_Label->GetContent() == nullptr ? "" : m_Label->GetContent()->ToUtf8(); }
    // Zero or a negative count gives an empty string, since the loop does not run: Row(-2) equals
    // Row(0).
    static std::string Row(int count)
    {
        std::string row;
        for (int i = 0; i < count; ++i)
            row += Texts::kTargetMark;
        return row;
    }
    // Goes through the message name, so it also proves that the handler can be found by it. Tests
    // of a raised error call the counter's method directly instead, to catch what it throws.
    void Decrement() { m_Counter->get_gameObject()->SendMessage(Text(Texts::kTargetDoneMessage), nullptr, Api::SendMessageOptions::RequireReceiver); }
    CompletionSwitch* Switch() { return m_Counter->completionTarget->GetComponentOfType<CompletionSwitch>(); }

    Api::UI::Text* m_Label = nullptr;
    Api::GameObject* m_Done = nullptr;
    Api::GameObject* m_Shown = nullptr;
    Api::GameObject* m_Character = nullptr;
    TargetCounter* m_Counter = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(TargetCounterTest, TheStartCountsBothTagsAndTheExtraAsARowOfMarks)
{
    struct Case
    {
        int targets, markers, extra, remaining;
    };
    // The count is targets + markers + extra: 3 + 2 + 1 = 6. A negative extra is not clamped, so 1
    // + 0 - 3 = -2, which shows no marks.
    for (const Case c : {Case{3, 2, 1, 6}, Case{0, 0, 0, 0}, Case{1, 0, -3, -2}, Case{0, 1, 0, 1}})
    {
        SCOPED_TRACE(std::to_string(c.targets) + " " + std::to_string(c.markers) + " " + std::to_string(c.extra));
        std::vector<Api::GameObject*> made;
        Tagged(Texts::kTargetTag, c.targets, &made);
        Tagged(Texts::kTargetMarkerTag, c.markers, &made);
        m_Counter->extraCount = c.extra;
        // Cleared because an earlier case may have found the character; the check below must see
        // what this start did.
        m_Counter->tapOwnerTransform = nullptr;
        m_Counter->Start();
        EXPECT_EQ(m_Counter->remaining, c.remaining);
        EXPECT_EQ(Marks(), Row(c.remaining));
        EXPECT_EQ(m_Label->GetPointSize(), TargetCounter::kMarkFontSize);
        // The character is found only while marks are written.
        EXPECT_EQ(m_Counter->tapOwnerTransform, c.remaining > 0 ? m_Character->get_transform() : nullptr);
        // Destroyed immediately, so that the next start's search by tag does not count them again.
        for (Api::GameObject* target : made)
            Api::Object::DestroyImmediate(target, false);
    }
}

// Each decrement takes one mark; at zero the completion object comes on with its log, once; below
// zero the row stays empty.
TEST_F(TargetCounterTest, DecrementsCountDownAndSwitchTheCompletionObjectOnAtZero)
{
    Tagged(Texts::kTargetTag, 2);
    Frame();
    ASSERT_EQ(m_Counter->remaining, 2);
    Decrement();
    EXPECT_EQ(Marks(), Row(1));
    EXPECT_FALSE(m_Done->get_activeSelf());
    Decrement();
    EXPECT_EQ(Marks(), "");
    EXPECT_TRUE(m_Done->get_activeSelf());
    EXPECT_EQ(m_Log.CountContaining(Texts::kAllTargetsDoneText), 1u);
    // Goes from 0 to -1: the completion is tied to reaching zero, not to being at or below it, so
    // the log count stays at 1.
    Decrement();
    EXPECT_EQ(m_Counter->remaining, -1);
    EXPECT_EQ(Marks(), "");
    EXPECT_EQ(m_Log.CountContaining(Texts::kAllTargetsDoneText), 1u);
    EXPECT_FALSE(m_Shown->get_activeSelf()) << "no alignment check without checkOnDecrement";
}

TEST_F(TargetCounterTest, MissingLabelOrCompletionObjectRaisesAfterTheCountChanged)
{
    Tagged(Texts::kTargetTag, 1);
    m_Counter->markText = nullptr;
    // rfind from position 0 can match only at the front, so a result of 0 means that the error
    // text begins with this name.
    EXPECT_EQ(Raised([&] { m_Counter->Start(); }).rfind(kNullReference, 0), 0u);
    EXPECT_EQ(Raised([&] { m_Counter->Decrement(); }).rfind(kNullReference, 0), 0u);
    EXPECT_EQ(m_Counter->remaining, 0);
    m_Counter->markText = m_Label;
    // The label is back and the count is 1 again, so the next decrement gets past the marks and
    // reaches the completion step at zero.
    m_Counter->remaining = 1;
    m_Counter->completionObject = nullptr;
    EXPECT_EQ(Raised([&] { m_Counter->Decrement(); }).rfind(kNullReference, 0), 0u);
    // A single entry also shows that the earlier decrement to zero failed at the missing label
    // before it came to the log.
    EXPECT_EQ(m_Log.CountContaining(Texts::kAllTargetsDoneText), 1u) << "logged before it fails";
}

// Off the axes: more than half a unit from x = 0, y = 0.5 and z = 0 at once. On an axis: |y × 10|,
// |x| or |z| rounds (halves to even) to 5, 0 or 0.
TEST(TargetAlignment, OffAxesAndOnAxisFollowTheirBoundsAndTheHalvesToEvenRounding)
{
    struct Case
    {
        Api::Vector3 p;
        bool off, onAxis;
    };
    // The two answers are not opposites. At y = 0.45, |4.5| rounds to the even 4, so the point is
    // not on an axis, yet it is too near 0.5 to be off. At y = -0.54, |-5.4| rounds to 5 and the
    // distance from 0.5 is 1.04, so both hold. At x = 0.5 the value rounds to 0 and is not more
    // than half a unit away.
    const Case cases[] = {
        {{1.0f, 2.0f, 1.0f}, true, false},     {{0.5f, 2.0f, 1.0f}, false, true},   {{0.51f, 1.01f, -0.51f}, true, false},
        {{1.0f, 0.5f, 1.0f}, false, true},     {{1.0f, 0.45f, 1.0f}, false, false}, {{1.0f, 0.46f, 1.0f}, false, true},
        {{1.0f, 0.55f, 1.0f}, false, false},   {{1.0f, -0.54f, 1.0f}, true, true},  {{-0.5f, 3.0f, 2.0f}, false, true},
        {{1.5f, 3.0f, 2.5f}, true, false},     {{2.0f, 3.0f, -0.5f}, false, true},  {{0.6f, -1.0f, 0.6f}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.p.x) + ", " + std::to_string(c.p.y) + ", " + std::to_string(c.p.z));
        EXPECT_EQ(TargetCounter::IsOffAxes(c.p), c.off);
        EXPECT_EQ(TargetCounter::IsOnAxis(c.p), c.onAxis);
    }
}

// With four or fewer left and every watched object alive, the check waits 0.5 s, logs the
// character's and each object's position and completes where they agree with the axes; a destroyed
// watched object (fewer alive than remaining) ends it at once.
TEST_F(TargetCounterTest, TheAlignmentCheckCompletesOnlyWhenEveryWatchedObjectIsLeft)
{
    std::vector<Api::GameObject*> watched;
    // Five are counted but four are watched, so the first decrement leaves exactly as many as
    // there are watched objects.
    Tagged(Texts::kTargetTag, 3, &watched);
    Tagged(Texts::kTargetMarkerTag, 2, &watched);
    m_Counter->checkOnDecrement = true;
    m_Counter->watchedObjects = System::ArrayOf<Api::GameObject*>::New(4);
    for (int i = 0; i < 4; ++i)
    {
        m_Counter->watchedObjects->Data()[i] = watched[i];
        watched[i]->get_transform()->set_position(Api::Vector3(0.0f, 3.0f + i, 2.0f)); // on the x axis: not off
    }
    m_Character->get_transform()->set_position(Api::Vector3(0.0f, 0.5f, 0.0f)); // on an axis
    Frame();
    ASSERT_EQ(m_Counter->remaining, 5);
    Decrement(); // 4 left, 4 alive
    // Stops 0.05 s short of the delay; the 0.1 s that follow carry the clock past it.
    FramesFor(TargetCounter::kCheckDelaySeconds - 0.05);
    EXPECT_EQ(Switch()->completions, 0) << "waits first";
    FramesFor(0.1);
    // The character is on an axis and none of the four objects is off the axes, so all four agree.
    EXPECT_EQ(Switch()->completions, 4);
    EXPECT_TRUE(m_Shown->get_activeSelf());
    EXPECT_EQ(m_Log.CountContaining(Texts::kTargetCompleteText), 4u);
    EXPECT_EQ(m_Log.CountContaining("(0.00, 0.50, 0.00)"), 4u) << "the character's position before each object's";

    Api::Object::DestroyImmediate(watched[0], false);
    m_Counter->remaining = 5;
    // Four left need four watched objects alive, but one was destroyed, so no completion is added
    // to the earlier 4.
    Decrement(); // 4 left, 3 alive
    FramesFor(TargetCounter::kCheckDelaySeconds + 0.1);
    EXPECT_EQ(Switch()->completions, 4);

    // The character away from every axis with an object that is off them too completes as well.
    m_Counter->remaining = 4;
    // This object is now off the axes, like the character, while the other two living ones still
    // have x = 0. One more completion makes 4 + 1 = 5.
    watched[1]->get_transform()->set_position(Api::Vector3(2.0f, 2.0f, 2.0f));
    m_Character->get_transform()->set_position(Api::Vector3(3.0f, 3.0f, 3.0f));
    Decrement(); // 3 left, 3 alive
    FramesFor(TargetCounter::kCheckDelaySeconds + 0.1);
    EXPECT_EQ(Switch()->completions, 5) << "only the off object agrees";
}

TEST_F(TargetCounterTest, WithNothingCountedTheCheckFailsOnTheUnsetCharacter)
{
    Api::GameObject* watchedOne = Object("Watched", {}, Vector3f(2.0f, 2.0f, 2.0f));
    m_Counter->extraCount = 0;
    m_Counter->watchedObjects = System::ArrayOf<Api::GameObject*>::New(1);
    m_Counter->watchedObjects->Data()[0] = watchedOne;
    m_Counter->checkOnDecrement = true;
    // The start counts zero, writes no marks and therefore never looks up the character.
    Frame();
    ASSERT_EQ(m_Counter->tapOwnerTransform, nullptr);
    // Set after the start: the decrement leaves 1 with one watched object alive, which lets the
    // check run, and its error shows up in the log after the delay.
    m_Counter->remaining = 2;
    Decrement();
    FramesFor(TargetCounter::kCheckDelaySeconds + 0.1);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    EXPECT_EQ(Switch()->completions, 0);
}
