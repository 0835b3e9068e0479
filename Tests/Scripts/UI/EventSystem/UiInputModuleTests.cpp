/*
 * Tests the pointer and navigation helpers that input modules share: classifying a move vector,
 * updating the hover, picking a raycast hit, and handing out the input source and event records.
 * The hover state lives in the pointer record, as a target and a chain of entered objects, and
 * each update depends on what the previous one left there. Recorders on the objects write enter
 * and exit to the shared trace, so both the events and their order can be compared. The module
 * also caches objects, and the later tests check when a cached one is reused, reset or replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

using namespace EventSystemTests;

namespace
{
using Strings = std::vector<std::string>;

// Keeps one module and one pointer record for the whole test, so hover updates build on each other
// unless a test resets the record.
class InputModule : public testing::Test
{
protected:
    void SetUp() override
    {
        // Root <- Panel <- {ButtonA, ButtonB}, and Other apart; every one hears hover.
        root = NewObject("Root");
        panel = NewObject("Panel", root);
        buttonA = NewObject("ButtonA", panel);
        buttonB = NewObject("ButtonB", panel);
        other = NewObject("Other");
        for (Node* node : {root, panel, buttonA, buttonB, other})
            node->AddComponentOfType<Recorder>();
        Node* host = NewObject("Events");
        host->AddComponentOfType<EventSystem>();
        module = host->AddComponentOfType<TestModule>();
        record = VortanNew<PointerEventRecord>(host->GetComponentOfType<EventSystem>());
        // Whatever was recorded while the tree was built must not count towards the test.
        Trace().clear();
    }
    void TearDown() override { DestroyMadeObjects(); }

    Node* ByName(const std::string& name)
    {
        for (Node* node : {root, panel, buttonA, buttonB, other})
        {
            if (node->get_name()->ToUtf8() == name)
                return node;
        }
        return nullptr;
    }
    // Gives the names in the order the chain stores them, which need not be from deepest to root
    // after a partial update.
    Strings Chain()
    {
        Strings names;
        for (Node* node : *record->hoverChain)
            names.push_back(EventSystemTests::ObjectName(node));
        return names;
    }

    Node* root = nullptr;
    Node* panel = nullptr;
    Node* buttonA = nullptr;
    Node* buttonB = nullptr;
    Node* other = nullptr;
    TestModule* module = nullptr;
    PointerEventRecord* record = nullptr;
};
} // namespace

TEST(InputModuleBase, MoveVectorsClassifyByTheirLongerAxisOutsideTheDeadZone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The dead zone is compared with the vector's length, not with either part: (0.5, 0.5) has
    // length 0.707 and passes 0.6, while (0.4, 0.4) has 0.566 and does not. The longer part then
    // picks the axis and its sign the direction. A tie goes to the vertical axis, where a y of 0
    // counts as downward.
    const struct
    {
        float x, y, deadZone;
        NavDirection expected;
    } cases[] = {
        {0.5f, 0.5f, 0.6f, NavDirection::Upward},     // on the dead zone's edge counts; equal parts are vertical
        {0.4f, 0.4f, 0.6f, NavDirection::NoDirection},
        {0.0f, 0.0f, 0.0f, NavDirection::Downward},   // nothing below a zero dead zone
        {-0.7f, 0.7f, 0.6f, NavDirection::Upward},
        {-1.0f, 0.2f, 0.6f, NavDirection::Leftward},
        {1.0f, -0.9f, 0.6f, NavDirection::Rightward},
        {0.1f, -1.0f, 0.6f, NavDirection::Downward},
        {nan, 0.0f, 0.6f, NavDirection::NoDirection}, // a broken controller or replay moves nothing
        {0.0f, nan, 0.0f, NavDirection::NoDirection},
        {inf, 0.0f, 0.6f, NavDirection::NoDirection},
        {0.0f, -inf, 0.6f, NavDirection::NoDirection},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiInputModuleBase::ClassifyMoveDirection(c.x, c.y, c.deadZone), c.expected) << c.x << ", " << c.y << " / " << c.deadZone;
    EXPECT_EQ(UiInputModuleBase::ClassifyMoveDirection(0.5f, 0.5f), NavDirection::Upward) << "0.6 by default";
    EXPECT_EQ(UiInputModuleBase::ClassifyMoveDirection(0.4f, 0.4f), NavDirection::NoDirection);
}

// Before: the hover the pointer had; then the update to the target; what was sent and the chain after.
TEST_F(InputModule, HoverUpdatesSendExitsBeforeEntersFromTheDeepestObjectUp)
{
    // Objects shared by the old and new hover get no events. From ButtonA to ButtonB the common
    // ancestor is Panel, so ButtonA leaves the chain, Panel and Root stay, and ButtonB is appended
    // behind them. That is why the chain then reads Panel, Root, ButtonB.
    const struct
    {
        const char* before;
        const char* target;
        Strings sent;
        Strings chainAfter;
    } cases[] = {
        {nullptr, "ButtonA", {"ButtonA:enter", "Panel:enter", "Root:enter"}, {"ButtonA", "Panel", "Root"}},
        {"ButtonA", "ButtonB", {"ButtonA:exit", "ButtonB:enter"}, {"Panel", "Root", "ButtonB"}},
        {"ButtonA", nullptr, {"ButtonA:exit", "Panel:exit", "Root:exit"}, {}},
        {"ButtonA", "ButtonA", {}, {"ButtonA", "Panel", "Root"}},
        {"ButtonA", "Panel", {"ButtonA:exit"}, {"Panel", "Root"}},
        {"Panel", "ButtonB", {"ButtonB:enter"}, {"Panel", "Root", "ButtonB"}},
        {"ButtonA", "Other", {"ButtonA:exit", "Panel:exit", "Root:exit", "Other:enter"}, {"Other"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.before ? c.before : "none") + " -> " + (c.target ? c.target : "none"));
        // The record is shared by the cases, so target and chain are both reset; otherwise the
        // previous case's hover would add exits to this one.
        record->hoverTarget = nullptr;
        record->hoverChain->Clear();
        // A real update produces the starting hover, so target and chain agree; its events are
        // dropped just below.
        if (c.before != nullptr)
            module->UpdateHoverTarget(record, ByName(c.before));
        Trace().clear();
        module->UpdateHoverTarget(record, c.target != nullptr ? ByName(c.target) : nullptr);
        EXPECT_EQ(Trace(), c.sent);
        EXPECT_EQ(Chain(), c.chainAfter);
        EXPECT_EQ(record->hoverTarget, c.target != nullptr ? ByName(c.target) : nullptr);
    }
}

TEST_F(InputModule, AfterTheHoveredObjectIsDestroyedTheRestOfTheChainExitsFirst)
{
    module->UpdateHoverTarget(record, buttonA);
    // The record still refers to ButtonA, but a destroyed object has no parents to find a common
    // ancestor through. So Panel and Root are exited and entered again, although they also lie
    // above ButtonB, and ButtonA itself gets no exit.
    TavixEngine::Object::DestroyImmediate(buttonA, false);
    Trace().clear();
    module->UpdateHoverTarget(record, buttonB);
    EXPECT_EQ(Trace(), (Strings{"Panel:exit", "Root:exit", "ButtonB:enter", "Panel:enter", "Root:enter"}));
    EXPECT_EQ(Chain(), (Strings{"ButtonB", "Panel", "Root"}));
}

TEST_F(InputModule, CommonAncestorsAndTheFirstHitWithALiveObject)
{
    EXPECT_EQ(UiInputModuleBase::CommonAncestor(buttonA, buttonB), panel);
    EXPECT_EQ(UiInputModuleBase::CommonAncestor(buttonA, panel), panel) << "an object is its own ancestor";
    EXPECT_EQ(UiInputModuleBase::CommonAncestor(buttonA, other), nullptr);
    EXPECT_EQ(UiInputModuleBase::CommonAncestor(nullptr, buttonA), nullptr);

    HitList* hits = HitList::New();
    EXPECT_EQ(UiInputModuleBase::FirstValidHit(hits).m_GameObject, nullptr);
    // A hit can be unusable in two ways: its object was destroyed after the raycast, or it never
    // had one. Both are placed before the live hit, so the search has to skip each.
    RaycastResult gone{};
    Node* doomed = NewObject("Doomed");
    gone.m_GameObject = doomed;
    TavixEngine::Object::DestroyImmediate(doomed, false);
    RaycastResult empty{};
    RaycastResult live{};
    live.m_GameObject = buttonB;
    live.hitDistance = 3.0f;
    hits->Add(gone);
    hits->Add(empty);
    hits->Add(live);
    const RaycastResult first = UiInputModuleBase::FirstValidHit(hits);
    EXPECT_EQ(first.m_GameObject, buttonB);
    // The distance shows that the whole hit is returned and not just its object.
    EXPECT_EQ(first.hitDistance, 3.0f);
}

TEST_F(InputModule, TheInputSourceIsThePlainClassOnlyAndMadeWhenMissing)
{
    Node* host = module->get_gameObject();
    // The subclass is on the host first, so a search that accepts derived types would stop at it.
    // The module adds a plain source beside it, and the count of 2 includes both because component
    // lookup accepts subclasses.
    host->AddComponentOfType<ScriptedInputSource>();
    UiInputSource* source = module->InputSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->m_VortanClass, UiInputSource::StaticClass()) << "a subclass is never taken";
    EXPECT_EQ(host->GetComponentsOfType<UiInputSource>()->Length(), 2);
    EXPECT_EQ(module->InputSource(), source);
    // The source forwards to the engine's input: no touches in this suite.
    EXPECT_EQ(source->get_touchCount(), 0);

    // The module still remembers the destroyed source. It has to check that the source is alive
    // and make a new one, since the remembered pointer alone proves nothing.
    TavixEngine::Object::DestroyImmediate(source, false);
    UiInputSource* again = module->InputSource();
    EXPECT_TRUE(TavixEngine::Object::IsAlive(again));
    EXPECT_NE(again, source);
}

TEST_F(InputModule, AModuleBringsItsEventSystemAndReusesItsRecords)
{
    Node* bare = NewObject("Bare");
    TestModule* added = bare->AddComponentOfType<TestModule>();
    ASSERT_NE(added, nullptr);
    EventSystem* system = bare->GetComponentOfType<EventSystem>();
    ASSERT_TRUE(TavixEngine::Object::IsAlive(system)) << "the module's requirement adds one";
    EXPECT_EQ(added->get_eventSystem(), system);
    ASSERT_EQ(system->modules->get_Count(), 1);
    added->set_enabled(false);
    EXPECT_EQ(system->modules->get_Count(), 0) << "a disabled module drops out";

    // The module keeps one move record and refills it for each request. Consuming it in between
    // shows that the used mark is cleared; without that, the next move would arrive already
    // consumed.
    AxisEventRecord* move = module->MoveRecordFor(0.0f, 1.0f, 0.6f);
    move->Consume();
    EXPECT_EQ(module->MoveRecordFor(-1.0f, 0.0f, 0.6f), move);
    EXPECT_FALSE(move->IsConsumed());
    EXPECT_EQ(move->direction, NavDirection::Leftward);
    EXPECT_EQ(move->moveAxes.x, -1.0f);
    // The shared plain record follows the same rule: the same object each time, with its used mark
    // cleared.
    UiEventRecord* shared = module->SharedEventRecord();
    shared->Consume();
    EXPECT_EQ(module->SharedEventRecord(), shared);
    EXPECT_FALSE(shared->IsConsumed());
    EXPECT_EQ(shared->eventSystem, module->get_eventSystem());
}
