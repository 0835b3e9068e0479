/*
 * Runs tweens through simulated frames and checks how they begin, step, finish, loop, pause and
 * dispose of themselves. The numbers rest on a frame of 0.125 s and on a step applying the
 * progress reached by the step before: a tween of 1 s shows progress 0 in its first frame and its
 * end in the ninth. Callbacks go by method name to Receiver, which notes them in one shared list,
 * and the tests compare that list in order. A disposed tween leaves the pending list first; its
 * component is checked one frame later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenFrames.h"

using namespace EngineApiTests;
using namespace Support;
using namespace TweenTests;
namespace Api = TavixEngine;
using TavixEngine::Vector3;

namespace TweenLifeCycleTests
{
// The list is a function-local static shared by Receiver and the tests. It outlives a single test,
// so the fixture has to clear it before the next one.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// std::to_string writes six decimals, so a float 7 reads "7.000000" in the expected lists. A null
// argument gives an empty text, which leaves "finished " with its trailing space.
std::string Describe(System::Object* value)
{
    if (value == nullptr)
        return "";
    if (VortanIsBoxOf<float>(value))
        return std::to_string(VortanUnbox<float>(value));
    return VortanCallVirtual<&System::Object::ToString>(value)->ToUtf8();
}

// Receives the callbacks by name and notes them with their argument.
class Receiver : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Receiver, TavixEngine::VortanBehaviour)

public:
    void Began() { Calls().push_back("began"); }
    void Stepped(System::Object* value) { Calls().push_back("stepped " + Describe(value)); }
    void Finished(System::Object* value) { Calls().push_back("finished " + Describe(value)); }
    // The first note is made before the yield and the second only after a resume, so the two
    // entries tell whether the sender really runs the returned enumerator.
    VortanCoroutine FinishedLater()
    {
        Calls().push_back("later 0");
        co_yield nullptr;
        Calls().push_back("later 1");
    }
};
} // namespace TweenLifeCycleTests

using namespace TweenLifeCycleTests;

// The tables give callbacks as text, so the methods are registered here under the names that the
// tests pass.
VORTAN_CLASS_BEGIN(Receiver, "TweenTests.dll", "TweenTests", "Receiver", kVortanTypeAttrPublic)
    VORTAN_METHOD(Began, kVortanMethodAttrPublic);
    VORTAN_METHOD(Stepped, kVortanMethodAttrPublic);
    VORTAN_METHOD(Finished, kVortanMethodAttrPublic);
    VORTAN_METHOD(FinishedLater, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
using Strings = std::vector<std::string>;

class TweenLifeCycle : public TweenFrames
{
protected:
    void SetUp() override
    {
        TweenFrames::SetUp();
        Calls().clear();
    }
};

} // namespace

TEST_F(TweenLifeCycle, ALinearMoveAppliesTheProgressOfThePreviousStepAndEndsOnItsTarget)
{
    Api::GameObject* host = Host();
    Tweener::TweenPositionTo(host, Table({{KeyPosition, VortanBoxValue(Vector3(3.0f, 0.0f, 0.0f))},
                                          {KeyDuration, Box(1.0f)},
                                          {KeyEaseCurve, Text("linear")}}));
    ASSERT_EQ(Tweener::CountAll(), 1);
    Frame();
    EXPECT_EQ(Position(host).x, 0.0f) << "the first step applies progress 0";
    Frame();
    EXPECT_EQ(Position(host).x, 0.375f);
    // Two frames have applied progress 0 and 0.125. Six more reach 0.875, and 0.875 * 3 = 2.625.
    Frames(6);
    EXPECT_EQ(Position(host).x, 2.625f);
    EXPECT_EQ(Tweener::CountAll(), 1);
    Frame();
    EXPECT_EQ(Position(host).x, 3.0f) << "progress reached 1: the finish applies it";
    EXPECT_EQ(Tweener::CountAll(), 0);
    Frame();
    EXPECT_EQ(host->GetComponentsOfType<Tweener>()->Length(), 0);
}

TEST_F(TweenLifeCycle, PingPongRunsBackFromTheEndWithoutEnding)
{
    Api::GameObject* host = Host();
    Tweener::TweenScaleTo(host, Table({{KeyScale, V3(2.0f, 2.0f, 2.0f)},
                                       {KeyDuration, Box(0.5f)},
                                       {KeyEaseCurve, Text("linear")},
                                       {KeyRepeatMode, Text("pingpong")}}));
    Frames(5); // four steps up to progress 1, then the finish
    EXPECT_EQ(Scale(host).x, 2.0f);
    Frame();
    EXPECT_EQ(Scale(host).x, 2.0f) << "the backward pass first applies progress 1 again";
    // One frame is a quarter of the 0.5 s, so the backward pass now shows progress 0.75: 1 + 0.75
    // * (2 - 1) = 1.75.
    Frame();
    EXPECT_EQ(Scale(host).x, 1.75f);
    // These frames apply 0.5, then 0.25, and the third finishes the pass on 0.
    Frames(3);
    EXPECT_EQ(Scale(host).x, 1.0f) << "the backward pass ends on the start";
    // As at the other end, the first frame repeats the turning point and the second applies 0.25.
    Frames(2);
    EXPECT_EQ(Scale(host).x, 1.25f) << "and turns again";
    EXPECT_EQ(Tweener::CountAll(), 1);
}

TEST_F(TweenLifeCycle, RestartShowsTheStartAtOnceAndSendsTheNextBeginBeforeTheFinish)
{
    Api::GameObject* host = Host();
    host->AddComponentOfType<Receiver>();
    // The last key is the on-finish key with the argument suffix. The temporary string behind
    // c_str() lives until the end of this full statement, so the pointer is valid while Table and
    // the creator run.
    Tweener::TweenPositionTo(host, Table({{KeyPosition, V3(1.0f, 0.0f, 0.0f)},
                                          {KeyDuration, Box(0.25f)},
                                          {KeyEaseCurve, Text("linear")},
                                          {KeyRepeatMode, Text("restart")},
                                          {KeyOnBegin, Text("Began")},
                                          {KeyOnFinish, Text("Finished")},
                                          {TweenText(KeyOnFinish)->ToUtf8().append(ArgumentSuffix).c_str(), Box(7.0f)}}));
    // The duration of 0.25 s is two steps long, progress 0 and then 0.5; the finish falls in the
    // third frame.
    Frames(2);
    EXPECT_EQ(Position(host).x, 0.5f);
    EXPECT_EQ(Calls(), (Strings{"began"}));
    Frame();
    EXPECT_EQ(Position(host).x, 0.0f) << "the finish applied the end, the restart the start";
    EXPECT_EQ(Calls(), (Strings{"began", "began", "finished 7.000000"}));
}

TEST_F(TweenLifeCycle, ValueTweensReportEveryStepAndEndExactlyOnTheEnd)
{
    Api::GameObject* host = Host();
    host->AddComponentOfType<Receiver>();
    Tweener::TweenValue(host, Table({{KeyStartValue, Box(0.0f)},
                                     {KeyEndValue, Box(10.0f)},
                                     {KeyDuration, Box(0.25f)},
                                     {KeyOnStep, Text("Stepped")}}));
    // Four frames give three reports: the steps at 0 and 0.5, then the finish with the end value.
    // The fourth frame shows that nothing follows it.
    Frames(4);
    EXPECT_EQ(Calls(), (Strings{"stepped 0.000000", "stepped 5.000000", "stepped 10.000000"}));
}

// The step callback is looked up in the table as it is on each frame, whatever an earlier frame found.
TEST_F(TweenLifeCycle, EditsOfTheTableBetweenFramesDecideTheNextStepCallback)
{
    Api::GameObject* host = Host();
    host->AddComponentOfType<Receiver>();
    // Ten seconds keep the tween far from its finish during the 14 frames of this test, so the
    // list can only show step callbacks.
    Tweener::TweenPositionTo(host, Table({{KeyPosition, V3(1.0f, 0.0f, 0.0f)},
                                          {KeyDuration, Box(10.0f)},
                                          {KeyEaseCurve, Text("linear")}}));
    Frames(2);
    ASSERT_TRUE(Calls().empty());
    // The creator queued a copy of the table, so edits have to go to the one that the tween itself
    // holds.
    System::Collections::Hashtable* table = (*host->GetComponentsOfType<Tweener>())[0]->arguments;
    struct Edit
    {
        const char* what;
        void (*apply)(System::Collections::Hashtable*);
        Strings expected;
    };
    // The order matters, because each edit works on the table left by the one before. "removed"
    // takes away the name but not the argument, so "named again" reports 2 without setting it. The
    // row with another table catches lookup results shared between tables. The last row keeps the
    // name and argument in place, so the silence comes from the child mark alone.
    const Edit edits[] = {
        {"named",
         [](System::Collections::Hashtable* t) {
             t->set_Item(Text(KeyOnStep), Text("Stepped"));
             t->set_Item(Text(KeyOnStepArgument), Box(1.0f));
         },
         {"stepped 1.000000"}},
        {"given another argument", [](System::Collections::Hashtable* t) { t->set_Item(Text(KeyOnStepArgument), Box(2.0f)); },
         {"stepped 2.000000"}},
        {"removed", [](System::Collections::Hashtable* t) { t->Remove(Text(KeyOnStep)); }, {}},
        {"left alone while another table names one",
         [](System::Collections::Hashtable*) {
             VortanNew<System::Collections::Hashtable>()->set_Item(Text(KeyOnStep), Text("Stepped"));
         },
         {}},
        {"named again", [](System::Collections::Hashtable* t) { t->set_Item(Text(KeyOnStep), Text("Stepped")); },
         {"stepped 2.000000"}},
        {"marked a child's copy", [](System::Collections::Hashtable* t) { t->set_Item(Text(KeyChildCopy), VortanBoxValue(true)); }, {}},
    };
    for (const Edit& edit : edits)
    {
        edit.apply(table);
        Calls().clear();
        Frame();
        EXPECT_EQ(Calls(), edit.expected) << "callback " << edit.what;
        // The second frame runs without an edit and has to repeat the outcome, so a change that is
        // noticed for one frame only would fail here.
        Calls().clear();
        Frame();
        EXPECT_EQ(Calls(), edit.expected) << "callback " << edit.what << ", an unchanged frame later";
    }
}

TEST_F(TweenLifeCycle, AReceiverElsewhereGetsTheMessageAndAnEnumeratorRunsAsACoroutine)
{
    Api::GameObject* host = Host();
    Api::GameObject* listener = Host("Listener");
    listener->AddComponentOfType<Receiver>();
    // The last key is derived from the on-finish key and names the object that gets the message.
    // The host has no Receiver of its own, so an entry in the list proves the redirection.
    Tweener::TweenRotationAdd(host, Table({{KeyAmount, V3(0.0f, 90.0f, 0.0f)},
                                           {KeyDuration, Box(0.125f)},
                                           {KeyEaseCurve, Text("linear")},
                                           {KeyOnFinish, Text("FinishedLater")},
                                           {CallbackHostKey(TweenText(KeyOnFinish))->ToUtf8().c_str(), listener}}));
    Frames(2);
    // The finish comes in the second frame and runs the coroutine up to its yield. The next frame
    // resumes it.
    EXPECT_EQ(Calls(), (Strings{"later 0"}));
    Frame();
    EXPECT_EQ(Calls(), (Strings{"later 0", "later 1"}));
    EXPECT_NEAR(host->get_transform()->GetEulerDegrees().y, 90.0f, 1e-3f);
}

TEST_F(TweenLifeCycle, AnIdenticalRequestIsDroppedAndAChangedOneReplacesTheRunningTween)
{
    Api::GameObject* host = Host();
    // Only x differs between calls, so two requests with the same x carry equal values in separate
    // tables.
    auto request = [&](float x) {
        Tweener::TweenPositionTo(host, Table({{KeyPosition, V3(x, 0.0f, 0.0f)}, {KeyDuration, Box(1.0f)}}));
    };
    request(1.0f);
    Frame();
    request(1.0f);
    Frame();
    EXPECT_EQ(Tweener::CountAll(), 1) << "the second, identical tween disposed of itself";
    // The dropped tween has already left the pending list, and this frame lets its component go
    // too.
    Frame();
    EXPECT_EQ(host->GetComponentsOfType<Tweener>()->Length(), 1);
    request(2.0f);
    // One frame lets the new tween take over, the other lets the replaced component disappear.
    Frame();
    Frame();
    ASSERT_EQ(Tweener::CountAll(), 1);
    System::ArrayOf<Tweener*>* left = host->GetComponentsOfType<Tweener>();
    ASSERT_EQ(left->Length(), 1);
    // Index 1 of the array is the end point, which tells the two requests apart.
    EXPECT_EQ((*left)[0]->vectors3->Data()[1].x, 2.0f) << "the changed request replaced the first";
}

TEST_F(TweenLifeCycle, APauseDuringTheDelayKeepsTheRestAndTheRunStartsOnce)
{
    Api::GameObject* host = Host();
    host->AddComponentOfType<Receiver>();
    Tweener::TweenPositionTo(host, Table({{KeyPosition, V3(1.0f, 0.0f, 0.0f)},
                                          {KeyDuration, Box(0.25f)},
                                          {KeyStartDelay, Box(0.5f)},
                                          {KeyOnBegin, Text("Began")}}));
    Frames(3); // the delay began in the first frame: 0.25 s of it have passed
    Tweener::PauseAll();
    Tweener* tween = (*host->GetComponentsOfType<Tweener>())[0];
    EXPECT_TRUE(tween->paused);
    // Pausing writes the unspent delay back into the tween: 0.5 - 2 * 0.125 = 0.25. The resume
    // then waits for that rest and not for the full half second.
    EXPECT_EQ(tween->startDelay, 0.25f);
    Frames(10);
    EXPECT_TRUE(Calls().empty()) << "paused: the delay does not run out";
    Tweener::ResumeAll();
    Frame();
    EXPECT_TRUE(Calls().empty()) << "the rest of the delay runs after the resume";
    Frames(2);
    EXPECT_EQ(Calls(), (Strings{"began"}));
    // This is long enough for the 0.25 s run to finish. If the resume had left two delays running,
    // a second "began" would appear.
    Frames(5);
    EXPECT_EQ(Calls(), (Strings{"began"})) << "the run starts once";
    EXPECT_EQ(Position(host).x, 1.0f);
}

TEST_F(TweenLifeCycle, ATweenWhoseHostIsDestroyedLeavesThePendingList)
{
    Api::GameObject* host = Host();
    Api::GameObject* other = Host("Other");
    Tweener::TweenPositionBy(host, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}, {KeyDuration, Box(1.0f)}}));
    Tweener::TweenPositionBy(other, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}, {KeyDuration, Box(1.0f)}}));
    Frame();
    // The host goes away in the middle of the run, without a finish. An entry left in the pending
    // list would still be counted and would be visited by PauseAll and ResumeAll.
    Api::Object::DestroyImmediate(host, false);
    EXPECT_EQ(Tweener::CountAll(), 1);
    EXPECT_NO_THROW(Tweener::PauseAll());
    EXPECT_NO_THROW(Tweener::ResumeAll());
    EXPECT_EQ(Tweener::CountKind(Text(KindMove)), 1);
}

TEST_F(TweenLifeCycle, ACallbackThatIsNotATextDisposesOfItsTween)
{
    Api::GameObject* host = Host();
    LogCapture log;
    // A float box stands where a method name belongs. The tween is given up with one logged error
    // instead of running on without its callback.
    Tweener::TweenPositionBy(host, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}, {KeyOnBegin, Box(3.0f)}}));
    Frame();
    EXPECT_EQ(log.CountContaining("must be a text", kLogTypeError), 1u);
    EXPECT_EQ(Tweener::CountAll(), 0);
    Frame();
    EXPECT_EQ(host->GetComponentsOfType<Tweener>()->Length(), 0);
}

TEST_F(TweenLifeCycle, ADurationOfZeroFinishesOnTheSecondFrameAndANaNProgressSnapsToTheStart)
{
    Api::GameObject* host = Host();
    Api::GameObject* other = Host("Other");
    // With a duration of 0 the first step adds 0.125 / 0 to the progress, which is infinity in
    // floats, so the second frame finishes and applies the end.
    Tweener::TweenScaleTo(host, Table({{KeyScale, V3(3.0f, 3.0f, 3.0f)}, {KeyDuration, Box(0.0f)}}));
    Tweener::TweenScaleTo(other, Table({{KeyScale, V3(3.0f, 3.0f, 3.0f)}, {KeyDuration, Box(1.0f)}}));
    Frame();
    EXPECT_EQ(Scale(host).x, 1.0f) << "the first step applies progress 0 and makes it infinite";
    Tweener* tween = (*other->GetComponentsOfType<Tweener>())[0];
    // NaN compares false with every number, so a plain test against 1 would not catch it. The
    // tween has to end here on its start value, after only one of its eight steps.
    tween->progress = std::nanf("");
    Frame();
    EXPECT_EQ(Scale(host).x, 3.0f);
    EXPECT_EQ(tween->progress, 0.0f);
    EXPECT_EQ(Scale(other).x, 1.0f);
    EXPECT_EQ(Tweener::CountAll(), 0);
}

TEST_F(TweenLifeCycle, AKindWithoutAStepFailsAtItsFirstStep)
{
    Api::GameObject* host = Host();
    // This goes past the creators, because they would write a valid variant over "sideways".
    Tweener::QueueAndAttach(host, Table({{KeyKind, Text(KindMove)}, {KeyVariant, Text("sideways")}}));
    Tweener* tween = (*host->GetComponentsOfType<Tweener>())[0];
    // Starting is no error for an unknown variant. The failure comes with the first step, which
    // has no function to call.
    tween->StartRun();
    EXPECT_NE(Raised([&] { tween->Step(); }).find("NullReferenceException"), std::string::npos);
    // The tween can neither step nor finish, so it is taken down by hand.
    tween->Dispose();
}
