/*
 * Runs CanvasRebuildQueue through rendered frames and checks the exact order of the calls it
 * makes. The elements are TraceElement objects that append "name:what" to the shared Trace(), and
 * a registered TestClipper adds its own entry, so a frame reads as a list of strings. Tests set up
 * an element, queue it, then call RenderFrame, which returns what was recorded. The queue and the
 * clipper table are reached through static calls, so entries left in them would carry over into
 * the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Scripts/EngineApi/Canvas.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;

namespace
{
// One element of a table case. A phase number of -1 matches no phase, so the defaults give an
// element that records its calls and does nothing else; depth indexes m_Owners and must be 0, 1 or
// 2.
struct ElementSpec
{
    const char* name;
    int32_t depth = 0;
    bool layout = false;
    bool graphic = false;
    int32_t queueAt = -1; // from this phase, queue `other`
    const char* other = nullptr;
    bool otherForLayout = false;
    int32_t raiseAt = -1;
    bool dequeueSelfAt = false; // dequeue itself at queueAt
    bool destroyed = false;
};

// Holds the trace of the frame that handles the queued elements, the number of errors logged in
// it, and the trace of the frame after, which shows whether anything stayed queued.
struct LoopCase
{
    const char* what;
    std::vector<ElementSpec> elements;
    Strings firstLoop;
    size_t errors;
    Strings secondLoop;
};

class CanvasRebuildQueueSuite : public testing::Test
{
protected:
    void SetUp() override
    {
        // Owners at depth 0, 1 and 2.
        TavixEngine::GameObject* root = m_Objects.Object("root");
        TavixEngine::GameObject* child = m_Objects.Object("child", root);
        TavixEngine::GameObject* grandchild = m_Objects.Object("grandchild", child);
        m_Owners = {root->get_transform(), child->get_transform(), grandchild->get_transform()};
        m_Clipper = VortanNew<TestClipper>();
        m_Clipper->m_Name = "clipper";
        // TestClipper derives from System::Object alone in C++ and gets IClipSource through its
        // registration, so the cast has to go by way of System::Object.
        ClipperTable::AddClipper(static_cast<IClipSource*>(static_cast<System::Object*>(m_Clipper)));
        Trace().clear();
    }
    void TearDown() override
    {
        ClipperTable::RemoveClipper(static_cast<IClipSource*>(static_cast<System::Object*>(m_Clipper)));
        m_Objects.DestroyAll();
    }
    // The owner's place in the hierarchy is what the queue sorts by, so depth decides when the
    // element runs.
    TraceElement* NewElement(const char* name, int32_t depth)
    {
        TraceElement* element = VortanNew<TraceElement>();
        element->m_Name = name;
        element->m_Owner = m_Owners[static_cast<size_t>(depth)];
        return element;
    }
    static Strings RenderFrame()
    {
        // Drops entries written before the frame, such as completion calls made by a dequeue, so
        // the result holds this frame alone.
        Trace().clear();
        TavixEngine::Canvas::SendWillRenderCanvases();
        Strings seen = Trace();
        Trace().clear();
        return seen;
    }

    UiFrameworkTests::MadeObjects m_Objects;
    std::vector<TavixEngine::Transform*> m_Owners;
    TestClipper* m_Clipper = nullptr;
};
} // namespace

// Each case queues its elements in table order, then renders two frames; the clipper runs between the
// layout and the graphic phases of every loop.
TEST_F(CanvasRebuildQueueSuite, TheLoopRunsPhasesInOrderOverWhatWasQueued)
{
    // The digits are RebuildPhase values: 0 to 2 run for layout, 3 and 4 for graphics. In the
    // first case "deep" is queued ahead of "top", but its owner sits at depth 2, so sorting puts
    // "top:0" first. In the third case "added" has depth 0 yet follows "first", since it joins in
    // phase 1, after the sort; it gets phases 1 and 2 but no 0.
    const std::vector<LoopCase> cases = {
        {"a child queued before its parent still runs after it in every phase",
         {{.name = "deep", .depth = 2, .layout = true}, {.name = "top", .depth = 0, .layout = true}},
         {"top:0", "deep:0", "top:1", "deep:1", "top:2", "deep:2", "top:layoutDone", "deep:layoutDone", "clipper:clip"},
         0,
         {"clipper:clip"}},
        {"queued for graphics from a layout phase: rebuilt in the same loop",
         {{.name = "layout", .layout = true, .queueAt = 1, .other = "late"}, {.name = "late"}},
         {"layout:0", "layout:1", "layout:queued late", "layout:2", "layout:layoutDone", "clipper:clip", "late:3", "late:4",
          "late:graphicDone"},
         0,
         {"clipper:clip"}},
        {"queued for layout from a layout phase: reached by that phase and the later ones, not sorted in",
         {{.name = "first", .depth = 2, .layout = true, .queueAt = 1, .other = "added", .otherForLayout = true},
          {.name = "added", .depth = 0}},
         {"first:0", "first:1", "first:queued added", "added:1", "first:2", "added:2", "first:layoutDone", "added:layoutDone",
          "clipper:clip"},
         0,
         {"clipper:clip"}},
        {"queued for graphics from a graphic phase: refused, and not rebuilt next frame either",
         {{.name = "drawn", .graphic = true, .queueAt = 3, .other = "again"}, {.name = "again"}},
         {"clipper:clip", "drawn:3", "drawn:refused again", "drawn:4", "drawn:graphicDone"},
         1,
         {"clipper:clip"}},
        {"a phase that raises stops neither the other elements nor the later phases",
         {{.name = "failing", .layout = true, .raiseAt = 1}, {.name = "other", .depth = 1, .layout = true}},
         {"failing:0", "other:0", "failing:1", "other:1", "failing:2", "other:2", "failing:layoutDone", "other:layoutDone",
          "clipper:clip"},
         1,
         {"clipper:clip"}},
        {"dequeued from a layout phase: the layout refusal is logged, the graphic queue still lets it go",
         {{.name = "leaving", .layout = true, .graphic = true, .queueAt = 1, .dequeueSelfAt = true}},
         {"leaving:0", "leaving:1", "leaving:graphicDone", "leaving:2", "leaving:layoutDone", "clipper:clip"},
         1,
         {"clipper:clip"}},
        {"a destroyed element is purged before any phase and still completes",
         {{.name = "gone", .layout = true, .graphic = true, .destroyed = true}, {.name = "kept", .graphic = true}},
         {"gone:layoutDone", "gone:graphicDone", "clipper:clip", "kept:3", "kept:4", "kept:graphicDone"},
         0,
         {"clipper:clip"}},
    };
    for (const LoopCase& loop : cases)
    {
        SCOPED_TRACE(loop.what);
        std::map<std::string, TraceElement*> byName;
        // All elements are made before any is configured, because `other` may name a later row:
        // "layout" points at "late", which comes after it. In a single pass the lookup would
        // insert a null pointer and the phase would queue nothing.
        for (const ElementSpec& spec : loop.elements)
            byName[spec.name] = NewElement(spec.name, spec.depth);
        for (const ElementSpec& spec : loop.elements)
        {
            TraceElement* element = byName[spec.name];
            element->m_QueueAt = spec.queueAt;
            element->m_Other = spec.other != nullptr ? byName[spec.other] : nullptr;
            element->m_OtherForLayout = spec.otherForLayout;
            element->m_RaiseAt = spec.raiseAt;
            element->m_DequeueSelf = spec.dequeueSelfAt;
            element->m_Destroyed = spec.destroyed;
            if (spec.layout)
                CanvasRebuildQueue::QueueForLayout(AsRebuildable(element));
            if (spec.graphic)
                CanvasRebuildQueue::QueueForGraphic(AsRebuildable(element));
        }
        LogCapture log;
        EXPECT_EQ(RenderFrame(), loop.firstLoop);
        EXPECT_EQ(log.Count(), loop.errors);
        // A trace of just "clipper:clip" means that both queues were empty, so a refused or failed
        // element was not kept for another try.
        EXPECT_EQ(RenderFrame(), loop.secondLoop);
        EXPECT_FALSE(CanvasRebuildQueue::IsRebuildingLayoutNow());
        EXPECT_FALSE(CanvasRebuildQueue::IsRebuildingGraphicsNow());
    }
}

TEST_F(CanvasRebuildQueueSuite, AnElementIsQueuedOnceAndDequeuedWithItsCompletionCalls)
{
    TraceElement* element = NewElement("once", 1);
    EXPECT_TRUE(CanvasRebuildQueue::TryQueueForLayout(AsRebuildable(element)));
    // False because the element is already in the layout queue; the graphic queue is separate and
    // still accepts it below.
    EXPECT_FALSE(CanvasRebuildQueue::TryQueueForLayout(AsRebuildable(element)));
    EXPECT_TRUE(CanvasRebuildQueue::TryQueueForGraphic(AsRebuildable(element)));
    EXPECT_FALSE(CanvasRebuildQueue::TryQueueForGraphic(AsRebuildable(element)));
    CanvasRebuildQueue::DequeueElement(AsRebuildable(element));
    // Dequeuing completes the element for both queues without running a phase, so no digit
    // appears.
    EXPECT_EQ(Trace(), (Strings{"once:layoutDone", "once:graphicDone"}));
    EXPECT_EQ(RenderFrame(), (Strings{"clipper:clip"}));
}

TEST_F(CanvasRebuildQueueSuite, APhaseFailureIsLoggedWithTheElementsTransform)
{
    TraceElement* element = NewElement("failing", 2);
    element->m_RaiseAt = 3;
    CanvasRebuildQueue::QueueForGraphic(AsRebuildable(element));
    TavixEngine::ScriptLogger* logger = TavixEngine::Debug::GetLogger();
    System::Object* engineHandler = logger->handler;
    ExceptionContexts* contexts = VortanNew<ExceptionContexts>();
    logger->handler = contexts;
    RenderFrame();
    // Put back before the assertions: a failed ASSERT_EQ returns from the test and would leave the
    // logger pointing at this test's handler.
    logger->handler = engineHandler;
    ASSERT_EQ(contexts->m_Contexts->get_Count(), 1);
    EXPECT_EQ(contexts->m_Contexts->get_Item(0), m_Owners[2]);
}

// A completion call that raises is logged and the loop still ends: the queue is empty afterwards and
// the next frame's rebuilds run (a running flag left set would refuse them forever).
TEST_F(CanvasRebuildQueueSuite, ACompletionFailureIsLoggedAndLaterRebuildsStillRun)
{
    TraceElement* failing = NewElement("failing", 0);
    failing->m_RaiseWhenGraphicDone = true;
    TraceElement* later = NewElement("later", 1);
    // Queued first, so its completion call raises while "later" is still waiting for its own.
    CanvasRebuildQueue::QueueForGraphic(AsRebuildable(failing));
    CanvasRebuildQueue::QueueForGraphic(AsRebuildable(later));
    LogCapture log;
    const Strings first = RenderFrame();
    EXPECT_EQ(std::count(first.begin(), first.end(), "later:graphicDone"), 1) << "the walk goes on past the failure";
    EXPECT_EQ(log.CountContaining("a completion call failed"), 1u);

    failing->m_RaiseWhenGraphicDone = false;
    // True needs two things: "failing" has left the queue, as a duplicate would give false, and
    // the graphic phases count as finished, as a request during them is refused.
    EXPECT_TRUE(CanvasRebuildQueue::TryQueueForGraphic(AsRebuildable(failing)));
    const Strings second = RenderFrame();
    EXPECT_EQ(std::count(second.begin(), second.end(), "failing:graphicDone"), 1);
}
