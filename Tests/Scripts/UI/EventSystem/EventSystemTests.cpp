/*
 * Checks which event system is active, how it switches between input modules, how it sends
 * selection changes, and how it collects and ranks raycast hits. Frames are driven by hand: a test
 * sets the flags of its TestModules, clears the trace, calls Update() and compares what was
 * written with the expected entries. The first Update() that picks a module only activates it, so
 * tests that need a running module call it once beforehand. Ranking is tested pair by pair through
 * CompareHits, and then on whole lists through CastAllRaycasters and SortHits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

using namespace EventSystemTests;

namespace
{
using Strings = std::vector<std::string>;

class EventSystemSuite : public testing::Test
{
protected:
    // This also resets the static active system; several tests here depend on the first system
    // they make becoming the active one.
    void TearDown() override { DestroyMadeObjects(); }

    EventSystem* NewSystem(const char* name) { return NewObject(name)->AddComponentOfType<EventSystem>(); }
    TestModule* AddModule(EventSystem* system, char label)
    {
        TestModule* module = system->get_gameObject()->AddComponentOfType<TestModule>();
        // Set after the component has been added, so anything the module wrote while being added
        // would carry the default label 'm'.
        module->m_Label = label;
        return module;
    }
};

// Sets both priorities explicitly in place of the lowest-priority defaults. Without a camera, the
// raycaster is ranked by these priorities alone.
TestRaycaster* NewRaycaster(const char* name, int32_t sortPriority, int32_t renderPriority, TavixEngine::Camera* camera = nullptr)
{
    TestRaycaster* raycaster = NewObject(name)->AddComponentOfType<TestRaycaster>();
    raycaster->m_SortPriority = sortPriority;
    raycaster->m_RenderPriority = renderPriority;
    raycaster->m_Camera = camera;
    return raycaster;
}

TavixEngine::Camera* NewCamera(const char* name, float depth)
{
    auto* camera = NewObject(name)->AddComponentOfType<TavixEngine::Camera>();
    camera->set_depth(depth);
    return camera;
}
} // namespace

TEST_F(EventSystemSuite, OnlyTheFirstEnabledSystemRunsAndNoneTakesOverWhenItStops)
{
    EventSystem* first = NewSystem("First");
    EventSystem* second = NewSystem("Second");
    // Adding the component is enough to claim the active place; no Update() is needed, and the
    // second system does not displace the first.
    EXPECT_EQ(EventSystem::get_ActiveSystem(), first);
    EXPECT_TRUE(first->get_navigationEventsEnabled());
    EXPECT_EQ(first->get_dragThresholdPixels(), 5);
    EXPECT_EQ(first->get_lastSelectedGameObject(), nullptr);

    // The inactive system's frame does nothing: its module is neither ticked nor activated.
    AddModule(second, 's')->m_Wants = true;
    Trace().clear();
    second->Update();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(second->get_ActiveModule(), nullptr);

    TestModule* running = AddModule(first, 'f');
    running->m_Wants = true;
    // This frame activates the module. Without it, disabling the system below would have no active
    // module to deactivate.
    first->Update();
    Trace().clear();
    first->set_enabled(false);
    EXPECT_EQ(Trace(), (Strings{"f:deactivated"}));
    EXPECT_EQ(first->get_ActiveModule(), nullptr);
    EXPECT_EQ(EventSystem::get_ActiveSystem(), nullptr) << "the second does not take over";
    // The free place is claimed at the moment a system is enabled. The second was enabled all
    // along, so it has to go off and on again to take it.
    second->set_enabled(false);
    second->set_enabled(true);
    EXPECT_EQ(EventSystem::get_ActiveSystem(), second);
    first->set_enabled(true);
    // The first system gets no priority for being older: coming back while the second is active
    // changes nothing.
    EXPECT_EQ(EventSystem::get_ActiveSystem(), second);
}

// Frame by frame: which modules want activation or are supported, what the frame did, who is active.
TEST_F(EventSystemSuite, TheFirstModuleThatWantsActivationRunsFromTheFrameAfterItsSwitch)
{
    EventSystem* system = NewSystem("Events");
    TestModule* a = AddModule(system, 'a');
    TestModule* b = AddModule(system, 'b');
    // Modules join the list when they are added, without a frame having run. Their order there
    // matters below, since a comes before b when both want activation.
    ASSERT_EQ(system->modules->get_Count(), 2);
    // The rows are consecutive frames of one system, so each starts with the module that the row
    // before left active, and reordering them changes the expected results. In the third row b is
    // active and both want activation: a stands earlier in the list, so b is deactivated, a is
    // activated, and neither processes.
    const struct
    {
        bool aWants, bWants, aSupported;
        Strings did;
        TestModule* activeAfter;
    } frames[] = {
        {false, true, true, {"b:activated"}, b}, // a switch frame processes nothing
        {false, true, true, {"b:process"}, b},
        {true, true, true, {"b:deactivated", "a:activated"}, a}, // the first that wants wins
        {true, true, true, {"a:process"}, a},
        {false, false, true, {"a:process"}, a}, // nobody asks: the active one goes on
        {true, true, false, {"a:deactivated", "b:activated"}, b}, // an unsupported module is never chosen
        {false, false, false, {"b:process"}, b},
    };
    int frame = 0;
    for (const auto& f : frames)
    {
        SCOPED_TRACE(frame++);
        a->m_Wants = f.aWants;
        b->m_Wants = f.bWants;
        a->m_Supported = f.aSupported;
        Trace().clear();
        system->Update();
        EXPECT_EQ(TraceWithoutTicks(), f.did);
        // Ticks are counted by subtraction: the third frame writes four entries, two of them in
        // did, which leaves one tick for each of the two modules.
        EXPECT_EQ(Trace().size() - f.did.size(), 2u) << "every module ticks every frame, active or not";
        EXPECT_EQ(system->get_ActiveModule(), f.activeAfter);
    }
}

TEST_F(EventSystemSuite, WithNoModuleAskingTheFirstSupportedOneTakesOverWithoutProcessing)
{
    EventSystem* system = NewSystem("Events");
    TestModule* unsupported = AddModule(system, 'u');
    unsupported->m_Supported = false;
    TestModule* plain = AddModule(system, 'p');
    // Module u comes first in the list but is not supported, so p is chosen although it does not
    // ask either. Like any other switch, this frame only activates.
    system->Update();
    EXPECT_EQ(TraceWithoutTicks(), (Strings{"p:activated"}));
    EXPECT_EQ(system->get_ActiveModule(), plain);
    Trace().clear();
    system->Update();
    EXPECT_EQ(TraceWithoutTicks(), (Strings{"p:process"}));

    EXPECT_FALSE(system->PointerHasHoverTarget(-1)) << "the base module answers false";

    // A destroyed active module is never called again; the next supported one takes over.
    unsupported->m_Supported = true;
    // The destruction is immediate, so the list has already shrunk from two to one when it is
    // counted, before another frame runs.
    TavixEngine::Object::DestroyImmediate(plain, false);
    EXPECT_EQ(system->modules->get_Count(), 1) << "it dropped out of the list";
    Trace().clear();
    system->Update();
    // The only entry besides ticks is the activation of u, which took over without wanting
    // activation because it is the first supported module left.
    EXPECT_EQ(TraceWithoutTicks(), (Strings{"u:activated"}));
    EXPECT_EQ(system->get_ActiveModule(), unsupported);
}

TEST_F(EventSystemSuite, AFocusLossPausesOnlyOnTheDesktopFamilies)
{
    // This player reports the family "other": the message is ignored and the frame runs.
    EventSystem* system = NewSystem("Events");
    AddModule(system, 'm')->m_Wants = true;
    // Sent before the frame on purpose: the activation in the trace is the evidence that Update()
    // was not held back by the lost focus.
    system->OnApplicationFocus(false);
    system->Update();
    EXPECT_EQ(TraceWithoutTicks(), (Strings{"m:activated"}));
}

TEST_F(EventSystemSuite, SelectionChangesSendDeselectThenSelectAndRefuseReentry)
{
    EventSystem* system = NewSystem("Events");
    Node* first = NewObject("First");
    Node* second = NewObject("Second");
    first->AddComponentOfType<Recorder>();
    second->AddComponentOfType<Recorder>();
    system->ChangeSelectionWithOwnRecord(first);
    system->ChangeSelectionWithOwnRecord(first);
    EXPECT_EQ(Trace(), (Strings{"First:select"})) << "the selected object again sends nothing";
    system->ChangeSelectionWithOwnRecord(second);
    // The old object hears of its deselection before the new one hears of its selection. The trace
    // was not cleared in between, so the first entry is still that of the earlier change.
    EXPECT_EQ(Trace(), (Strings{"First:select", "First:deselect", "Second:select"}));
    EXPECT_EQ(system->get_currentSelection(), second);

    // A select receiver that moves the selection on: the nested request is dropped and logged, the
    // outer change completes.
    Node* jumpy = NewObject("Jumpy");
    jumpy->AddComponentOfType<Reselector>()->m_Next = first;
    Trace().clear();
    // Created before the change, so that the error written during it is captured.
    LogCapture log;
    system->ChangeSelectionWithOwnRecord(jumpy);
    // Neither "Jumpy:deselect" nor "First:select" appears, which shows that the nested request
    // sent no events at all.
    EXPECT_EQ(Trace(), (Strings{"Second:deselect", "Jumpy:select"}));
    EXPECT_EQ(system->get_currentSelection(), jumpy);
    // The flag has to be down again after the refused request; left up, it would make the system
    // refuse later changes too.
    EXPECT_FALSE(system->get_IsChangingSelection());
    EXPECT_EQ(log.CountContaining("while it was already changing"), 1u);
    EXPECT_EQ(log.CountContaining("First"), 1u) << "the error names the object";
}

TEST_F(EventSystemSuite, HitsRankByCameraThenPrioritiesThenTheirOwnCriteria)
{
    TavixEngine::Camera* low = NewCamera("Low", 0.0f);
    TavixEngine::Camera* high = NewCamera("High", 2.0f);
    // Given the highest priorities but the lower camera, 0 against 2, so that only the cameras can
    // explain a win of UnderHigh, whose priorities are both 0.
    TestRaycaster* underLow = NewRaycaster("UnderLow", 9, 9, low);
    TestRaycaster* underHigh = NewRaycaster("UnderHigh", 0, 0, high);
    TestRaycaster* sortHigh = NewRaycaster("SortHigh", 5, 0);
    TestRaycaster* sortLow = NewRaycaster("SortLow", 1, 7);
    TestRaycaster* renderHigh = NewRaycaster("RenderHigh", 1, 8);
    // The arguments after the raycaster follow the order of comparison: order in layer, draw
    // depth, distance, index.
    auto hit = [](TestRaycaster* raycaster, int32_t order, int32_t depth, float distance, float index) {
        RaycastResult result{};
        result.raycaster = raycaster;
        result.sortOrderInLayer = order;
        result.drawDepth = depth;
        result.hitDistance = distance;
        result.hitIndex = index;
        return result;
    };
    // The rows go down the chain of criteria, and most set a later criterion against the deciding
    // one. Order in layer 2 beats 1 although its distance is 9 against 1. Cameras count only when
    // both raycasters have one: UnderLow against SortHigh is decided by sort priority, 9 against
    // 5. Twin equals SortLow in both priorities, 1 and 7, so the nearer hit at 0.5 wins.
    const struct
    {
        const char* what;
        RaycastResult a, b;
        // Negative puts a first, positive puts b first. The value is compared exactly, so
        // CompareHits has to return -1, 0 or 1 and not just a number of the right sign.
        int32_t expected;
    } cases[] = {
        {"the higher camera first", hit(underLow, 0, 0, 1, 0), hit(underHigh, 0, 0, 1, 1), 1},
        {"cameras before priorities", hit(underHigh, 0, 0, 1, 0), hit(underLow, 0, 0, 1, 1), -1},
        {"higher sort priority first", hit(sortHigh, 0, 0, 1, 0), hit(sortLow, 0, 0, 1, 1), -1},
        {"a camera and none: priorities", hit(underLow, 0, 0, 1, 0), hit(sortHigh, 0, 0, 1, 1), -1},
        {"higher render priority first", hit(sortLow, 0, 0, 1, 0), hit(renderHigh, 0, 0, 1, 1), 1},
        {"one raycaster: order in layer", hit(sortLow, 2, 0, 9, 0), hit(sortLow, 1, 0, 1, 1), -1},
        {"one raycaster: the camera is not asked", hit(underLow, 0, 3, 1, 0), hit(underLow, 0, 4, 1, 1), 1},
        {"then distance, nearer first", hit(sortLow, 0, 0, 2, 0), hit(sortLow, 0, 0, 1, 1), 1},
        {"then the index", hit(sortLow, 0, 0, 1, 0), hit(sortLow, 0, 0, 1, 1), -1},
        {"equal", hit(sortLow, 0, 0, 1, 1), hit(sortLow, 0, 0, 1, 1), 0},
        {"equal priorities fall through", hit(sortLow, 0, 0, 1, 0), hit(NewRaycaster("Twin", 1, 7), 0, 0, 0.5f, 1), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventSystem::CompareHits(c.a, c.b), c.expected) << c.what;
}

TEST_F(EventSystemSuite, CastingAsksEveryLiveRegisteredRaycasterAndSortsTheHits)
{
    EventSystem* system = NewSystem("Events");
    // Nearer but with the lower sort priority, 0 against 3, so priority has to outweigh the
    // distances of 1 and 9. Making a raycaster is enough to register it; nothing is passed to the
    // system.
    TestRaycaster* near = NewRaycaster("Near", 0, 0);
    near->m_HitDistance = 1.0f;
    TestRaycaster* first = NewRaycaster("First", 3, 0);
    first->m_HitDistance = 9.0f;
    // With priorities of 9 its hit would head the list if a disabled raycaster were asked.
    TestRaycaster* off = NewRaycaster("Off", 9, 9);
    off->set_enabled(false);
    auto* record = VortanNew<PointerEventRecord>(system);
    HitList* hits = HitList::New();
    hits->Add(RaycastResult{}); // emptied first
    system->CastAllRaycasters(record, hits);
    ASSERT_EQ(hits->get_Count(), 2);
    EXPECT_EQ(hits->get_Item(0).raycaster, first);
    EXPECT_EQ(hits->get_Item(1).raycaster, near);
    // The raycaster stores the list's length as its index, so a 0 also proves that the stale empty
    // hit was removed before the casting and not after it; otherwise this would be 1.
    EXPECT_EQ(hits->get_Item(1).hitIndex, 0.0f) << "appended first, sorted second";

    TavixEngine::Object::DestroyImmediate(first, false);
    // The same list is used again, so a count of one shows both that the two earlier hits were
    // cleared and that the destroyed raycaster was not asked.
    system->CastAllRaycasters(record, hits);
    ASSERT_EQ(hits->get_Count(), 1);
    EXPECT_EQ(hits->get_Item(0).raycaster, near);
}

// Long lists: where the comparison is an order the result is sorted; where raycasters rank in a cycle
// (cameras against priorities) the sort still keeps every hit and stays in bounds.
TEST_F(EventSystemSuite, SortingManyHitsOrdersThemAndKeepsEveryOne)
{
    TestRaycaster* back = NewRaycaster("Back", 0, 0);
    TestRaycaster* front = NewRaycaster("Front", 4, 0);
    // These three form the cycle: A beats C by camera depth, 1 against 0; C beats B by sort
    // priority, 9 against 5, since B has no camera; and B beats A by sort priority, 5 against 0.
    TestRaycaster* cycleA = NewRaycaster("CycleA", 0, 0, NewCamera("One", 1.0f));
    TestRaycaster* cycleB = NewRaycaster("CycleB", 5, 0);
    TestRaycaster* cycleC = NewRaycaster("CycleC", 9, 0, NewCamera("Zero", 0.0f));
    const struct
    {
        std::vector<TestRaycaster*> raycasters;
        bool ordered;
    } lists[] = {{{back, front}, true}, {{back, cycleA, cycleB, cycleC}, false}};
    for (const auto& list : lists)
    {
        HitList* hits = HitList::New();
        const int32_t count = 300;
        for (int32_t i = 0; i < count; ++i)
        {
            RaycastResult hit{};
            hit.raycaster = list.raycasters[static_cast<size_t>(i) % list.raycasters.size()];
            // Scatters the distances so that the list does not arrive sorted: 0, 37, 74, 10 and so
            // on. They repeat after 101 hits, so equal distances occur as well.
            hit.hitDistance = static_cast<float>((i * 37) % 101);
            // Unique within the list, so the index serves as the hit's identity in the check after
            // sorting.
            hit.hitIndex = static_cast<float>(i);
            hits->Add(hit);
        }
        SortHits(hits);
        ASSERT_EQ(hits->get_Count(), count);
        std::vector<bool> kept(count, false);
        for (const RaycastResult& hit : *hits)
            kept[static_cast<size_t>(hit.hitIndex)] = true;
        // The length is already known to be unchanged, so a hit that was duplicated would have
        // replaced another, whose mark would then be missing here.
        EXPECT_EQ(std::count(kept.begin(), kept.end(), true), count);
        // In the cyclic list there is no consistent order to check, so only the survival of the
        // hits is tested.
        if (!list.ordered)
            continue;
        // Equal neighbours are allowed, hence at most 0. Comparing neighbours is enough because
        // the ranking of these two raycasters is a consistent order.
        for (int32_t i = 1; i < count; ++i)
            EXPECT_LE(EventSystem::CompareHits(hits->get_Item(i - 1), hits->get_Item(i)), 0) << i;
        EXPECT_EQ(hits->get_Item(0).raycaster, front);
    }
}

TEST_F(EventSystemSuite, TheTextFormShowsTheSelectionAndTheModule)
{
    EventSystem* system = NewSystem("Events");
    EXPECT_EQ(VortanCallVirtual<&System::Object::ToString>(system)->ToUtf8(), "selection: null\n\n\nno input module is active");
    Node* chosen = NewObject("Chosen");
    system->ChangeSelectionWithOwnRecord(chosen);
    AddModule(system, 'm')->m_Wants = true;
    // The module becomes active only in this frame; before it the text would still say that none
    // is.
    system->Update();
    const std::string text = VortanCallVirtual<&System::Object::ToString>(system)->ToUtf8();
    // rfind with position 0 can match only at the start, so this checks the prefix. What follows
    // is the module's own text, of which only the class name is required.
    EXPECT_EQ(text.rfind("selection: Chosen\n\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("TestModule"), std::string::npos) << text;
}
