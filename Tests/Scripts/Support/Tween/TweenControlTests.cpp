/*
 * Checks the calls that count, stop, pause and resume running tweens by object, kind or label. A
 * tween lives in two places: its table in the pending list and its component on the object.
 * Stopping removes the table at once, which CountAll and CountKind show, but the component goes
 * only at the end of the frame, so CountOn needs a Frame() first. The fixture sets up four tweens
 * on three objects, one of them a child of another, and the expected counts depend on that set.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/Support/Tween/TweenFrames.h"

using namespace EngineApiTests;
using namespace Support;
using namespace TweenTests;
namespace Api = TavixEngine;
using TavixEngine::Vector3;

namespace
{
// A fixed set: the parent moves to and scales by, its child moves by, a second object turns (labelled).
class TweenControl : public TweenFrames
{
protected:
    void SetUp() override
    {
        TweenFrames::SetUp();
        m_Parent = Host("Parent");
        m_Child = Host("Child");
        // The child hangs below the parent so that calls with the subtree flag reach it and calls
        // without the flag do not.
        m_Child->get_transform()->SetParent(m_Parent->get_transform(), true);
        m_Other = Host("Other");
        // The order of creation matters, as the newest tween comes first in the list. The parent's
        // move-to is the oldest, so it is last, and scale-by is the parent's newest.
        Tweener::TweenPositionTo(m_Parent, Table({{KeyPosition, V3(1.0f, 0.0f, 0.0f)}}));
        Tweener::TweenScaleBy(m_Parent, Table({{KeyAmount, V3(2.0f, 2.0f, 2.0f)}}));
        Tweener::TweenPositionBy(m_Child, Table({{KeyAmount, V3(0.0f, 1.0f, 0.0f)}}));
        Tweener::TweenRotationAdd(m_Other, Table({{KeyAmount, V3(0.0f, 90.0f, 0.0f)}, {KeyLabel, Text("spin")}}));
    }
    Api::GameObject* m_Parent = nullptr;
    Api::GameObject* m_Child = nullptr;
    Api::GameObject* m_Other = nullptr;
};
} // namespace

TEST_F(TweenControl, KindTextsArePrefixesOfKindAndVariantInAnyCase)
{
    struct Case
    {
        const char* kindText;
        int count;
    };
    // The text is compared with kind and variant joined, such as "rotateadd". The empty text is a
    // prefix of all four, "move" fits move-to and move-by, and "rotateaddition" is longer than the
    // text it would have to begin.
    const Case cases[] = {{"", 4},       {"move", 2},      {"MoveTo", 1}, {"moveby", 1},
                          {"rotateadd", 1}, {"scale", 1}, {"sc", 1},     {"rotateaddition", 0},
                          {"turn", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Tweener::CountKind(Text(c.kindText)), c.count) << c.kindText;
    EXPECT_EQ(Tweener::CountKindOn(m_Parent, Text("move")), 1);
    EXPECT_EQ(Tweener::CountOn(m_Parent), 2);
    EXPECT_EQ(Tweener::CountAll(), 4);
}

TEST_F(TweenControl, AKindTextLongerThanATweensTextSkipsItAndTheWalkGoesOn)
{
    // "scaleby" and "movebyfar": the move-to of the parent comes first in its list and is shorter.
    Tweener::StopKind(Text("movetoxxxxxxxxxxxx"));
    EXPECT_EQ(Tweener::CountAll(), 4);
    Tweener::PauseKind(Text("scaleby"));
    // The same array is read again after the resume, so both checks look at the same components.
    System::ArrayOf<Tweener*>* tweens = m_Parent->GetComponentsOfType<Tweener>();
    int paused = 0;
    for (Tweener* tween : *tweens)
        paused += tween->paused ? 1 : 0;
    EXPECT_EQ(paused, 1);
    // A shorter prefix than the one used to pause still finds the scale-by tween.
    Tweener::ResumeKind(Text("scale"));
    for (Tweener* tween : *tweens)
        EXPECT_TRUE(tween->get_enabled());
}

TEST_F(TweenControl, SubtreeFormsReachEveryDescendantAndObjectFormsOnlyTheTarget)
{
    // Without the flag only the parent's own move stops. The second call, with the flag, also
    // stops the child's.
    Tweener::StopKindOn(m_Parent, Text("move"));
    EXPECT_EQ(Tweener::CountKind(Text("move")), 1) << "the child's move is not the parent's";
    Tweener::StopKindOn(m_Parent, Text("move"), true);
    EXPECT_EQ(Tweener::CountKind(Text("move")), 0);
    Tweener::PauseAllOn(m_Parent, true);
    // The parent's move is already stopped, so scale-by is the tween left to pause.
    EXPECT_TRUE(Newest(m_Parent)->paused);
    Tweener::StopLabelled(Text("spin"));
    EXPECT_EQ(Tweener::CountOn(m_Other), 1) << "destroyed only at the end of the frame";
    // Of the four tables only scale-by's is left, although the stopped components have not been
    // destroyed yet.
    EXPECT_EQ(Tweener::CountAll(), 1);
    Frame();
    EXPECT_EQ(Tweener::CountOn(m_Other), 0);
}

TEST_F(TweenControl, StopAllEmptiesTheListAndStoppingNoneDoesNothing)
{
    EXPECT_NO_THROW(Tweener::StopAllOn(nullptr));
    EXPECT_NO_THROW(Tweener::StopAllOn(nullptr, false));
    EXPECT_EQ(Tweener::CountAll(), 4);
    // Stopping on a null object is accepted, with or without the flag, while pausing on one
    // raises.
    EXPECT_NE(Raised([] { Tweener::PauseAllOn(nullptr); }).find("NullReferenceException"), std::string::npos);
    EXPECT_NE(Raised([] { Tweener::CountKind(nullptr); }).find("NullReferenceException"), std::string::npos);
    Tweener::StopAll();
    EXPECT_EQ(Tweener::CountAll(), 0);
    Frame();
    EXPECT_EQ(Tweener::CountOn(m_Parent), 0);
    EXPECT_EQ(Tweener::CountOn(m_Child), 0);
}

TEST_F(TweenControl, StopAllOnStopsPausedTweensAndLeavesObjectsWithoutTweensAlone)
{
    Api::GameObject* bare = Host("Bare");
    // An object without tweens changes nothing, even though other objects have some.
    Tweener::StopAllOn(bare);
    EXPECT_EQ(Tweener::CountAll(), 4);
    // Paused tweens are disabled components: stopping still finds and disposes them.
    Tweener::PauseAllOn(m_Parent);
    Tweener::StopAllOn(m_Parent);
    EXPECT_EQ(Tweener::CountAll(), 2);
    Frame();
    EXPECT_EQ(Tweener::CountOn(m_Parent), 0);
    // The stop had no subtree flag, so the child keeps its tween when the parent loses both.
    EXPECT_EQ(Tweener::CountOn(m_Child), 1);
}

TEST_F(TweenControl, StopsInARowTakeTheFirstTableOfTheIdAndSeeATableEditedBetweenThem)
{
    // The fixture's tweens are removed first, and the frame lets their components go, so the list
    // starts empty.
    Tweener::StopAll();
    Frame();
    // Newest first in the list: d (id "c"), c ("a"), b ("b"), a ("a").
    Api::GameObject* hosts[4] = {Host("a"), Host("b"), Host("c"), Host("d")};
    // Objects a and c share the id "a". A stop looks a table up by id, not by object, so it can
    // remove the table of the other one.
    const char* ids[4] = {"a", "b", "a", "c"};
    for (int i = 0; i < 4; ++i)
        Tweener::TweenPositionBy(hosts[i], Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}, {KeyTweenId, Text(ids[i])}}));
    // Spells the pending list as the host names of its tables, front to back.
    auto pending = [] {
        std::string names;
        for (System::Collections::Hashtable* table : *Tweener::PendingTables())
            names += VortanCast<Api::GameObject>(table->get_Item(Text("host")))->get_name()->ToUtf8();
        return names;
    };
    ASSERT_EQ(pending(), "dcba");
    // Stopping a's tween takes the first table of its id, c's; then b's own.
    Tweener::StopAllOn(hosts[0]);
    EXPECT_EQ(pending(), "dba");
    Tweener::StopAllOn(hosts[1]);
    EXPECT_EQ(pending(), "da");
    // d's table now carries "a": it comes before a's, so c's stop takes it.
    Tweener::PendingTables()->get_Item(0)->set_Item(Text("tweenid"), Text("a"));
    // c's tween has the id "a", and d's edited table is now the first to carry it.
    Tweener::StopAllOn(hosts[2]);
    EXPECT_EQ(pending(), "a");
    Tweener::StopAllOn(hosts[3]);
    // d's tween still holds the id "c" that it read on waking; editing the table did not change
    // it.
    EXPECT_EQ(pending(), "a") << "no table carries d's id any more";
}

TEST_F(TweenControl, AStopTakesTheFirstPlaceOfATableQueuedTwice)
{
    Tweener::StopAll();
    Frame();
    Api::GameObject* hosts[3] = {Host("a"), Host("b"), Host("c")};
    // No ids are given, so each tween gets its own and only a table queued twice can match twice.
    for (Api::GameObject* host : hosts)
        Tweener::TweenPositionBy(host, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}}));
    auto pending = [] {
        std::string names;
        for (System::Collections::Hashtable* table : *Tweener::PendingTables())
            names += VortanCast<Api::GameObject>(table->get_Item(Text("host")))->get_name()->ToUtf8();
        return names;
    };
    // The list reads "cba", so index 2 is the table of a, the first one queued.
    System::Collections::Hashtable* oldest = Tweener::PendingTables()->get_Item(2);
    // The same table object now stands at both ends of the list.
    Tweener::PendingTables()->Insert(0, oldest);
    ASSERT_EQ(pending(), "acba");
    // A run of stops: the second reads the index, which must still take a's first place.
    Tweener::StopAllOn(hosts[2]);
    EXPECT_EQ(pending(), "aba");
    Tweener::StopAllOn(hosts[0]);
    // One stop removes one place only: a's front entry goes and the one at the end remains, even
    // after b is stopped.
    EXPECT_EQ(pending(), "ba");
    Tweener::StopAllOn(hosts[1]);
    EXPECT_EQ(pending(), "a");
}

TEST_F(TweenControl, WalksInARowActOnTheirOwnObjectsTweensAsTheyAreNow)
{
    // A walk refills the last walk's list: longer, shorter and empty walks in turn, and tweens added
    // between them, each checked against a fresh search of every object's tweens.
    Api::GameObject* bare = Host("Bare");
    // The positions here are the object numbers used in the steps and the columns of their
    // expected results.
    Api::GameObject* objects[] = {m_Parent, m_Child, m_Other, bare};
    // One character per tween, 1 for enabled and 0 for paused; an object without tweens gives an
    // empty text.
    auto enabledOf = [](Api::GameObject* host) {
        std::string flags;
        for (Tweener* tween : *host->GetComponentsOfType<Tweener>())
            flags += tween->get_enabled() ? '1' : '0';
        return flags;
    };
    struct Step
    {
        bool pause;
        int object;
        const char* expected[4];
    };
    // The steps build on each other, and each row gives the state of the four objects after it.
    // The parent is paused first and resumed last, so its "00" must survive the walks over other
    // objects in between. The child ends paused.
    const Step steps[] = {
        {true, 0, {"00", "1", "1", ""}},  {false, 1, {"00", "1", "1", ""}}, {true, 2, {"00", "1", "0", ""}},
        {false, 3, {"00", "1", "0", ""}}, {true, 1, {"00", "0", "0", ""}},  {false, 3, {"00", "0", "0", ""}},
        {false, 2, {"00", "0", "1", ""}}, {false, 0, {"11", "0", "1", ""}},
    };
    for (const Step& step : steps)
    {
        if (step.pause)
            Tweener::PauseAllOn(objects[step.object]);
        else
            Tweener::ResumeAllOn(objects[step.object]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(enabledOf(objects[i]), step.expected[i]) << (step.pause ? "pause " : "resume ") << step.object << ", object " << i;
    }
    Tweener::TweenPositionBy(bare, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}}));
    Tweener::TweenScaleBy(bare, Table({{KeyAmount, V3(2.0f, 2.0f, 2.0f)}}));
    Tweener::PauseAllOn(bare);
    EXPECT_EQ(enabledOf(bare), "00");
    // The parent was the object resumed last, and pausing another object must not touch its
    // tweens.
    EXPECT_EQ(enabledOf(m_Parent), "11");
    Tweener::StopAllOn(bare);
    Tweener::StopAllOn(m_Child);
    // Four tweens plus the two new ones make six; stopping both on the bare object and the child's
    // paused one leaves three.
    EXPECT_EQ(Tweener::CountAll(), 3);
    Frame();
    EXPECT_EQ(Tweener::CountOn(bare), 0);
    EXPECT_EQ(Tweener::CountOn(m_Parent), 2);
}
