/*
 * Builds small object hierarchies, lays them out, and compares the calls made, the jobs queued and
 * the sizes found with expected lists. A layout runs in one of two ways: RebuildNow does it at
 * once, while MarkForRebuild queues a job that RunLoop works off. Helper components write
 * "object:call" lines to one shared trace, so a test clears the trace after its set-up and just
 * before the rebuild it checks. The queue and the job pool are shared between tests too, which is
 * why the fixture drains the queue before it destroys its objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

using namespace LayoutTests;
using Node = TavixEngine::GameObject;
using TavixEngine::RectTransform;

namespace LayoutTests
{
// A group whose width arrangement runs a script's change of the hierarchy's components.
class Rearranger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Rearranger, TavixEngine::VortanBehaviour)

public:
    void ArrangeWidths()
    {
        // Noted before the change runs, so the trace shows this line ahead of anything the change
        // causes.
        Note(this, "rearrange widths");
        // Calling an empty std::function throws, and the hook is empty outside the tests that set
        // it.
        if (s_Change)
            s_Change();
    }
    void ArrangeHeights() { Note(this, "rearrange heights"); }

    // Shared by all instances and outlives a test. The lambdas stored here capture test locals by
    // reference, so a test must reset it to nullptr before those locals go out of scope.
    static inline std::function<void()> s_Change;
};
} // namespace LayoutTests

// Both interfaces are declared on this one class, so a root that carries a Rearranger and no Group
// still has its children walked.
VORTAN_CLASS_BEGIN(Rearranger, kTestImage, "LayoutTests", "Rearranger", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(LayoutContainer);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
RectTransform* RectOf(Node* object)
{
    return VortanAs<RectTransform>(object->get_transform());
}

class LayoutSuite : public testing::Test
{
protected:
    void TearDown() override
    {
        // Jobs still queued must run while their targets exist. Left in the shared queue, they
        // would also turn up in the next test's QueuedRoots, which is compared as a whole list.
        RunLoop();
        m_Objects.DestroyAll();
    }
    // Stands in for one frame: the event makes the queue work off its jobs, and the tests count on
    // it being empty afterwards.
    static void RunLoop() { TavixEngine::Canvas::SendWillRenderCanvases(); }
    // The roots of the layout jobs waiting in the queue, by object name.
    static Strings QueuedRoots()
    {
        Strings roots;
        CanvasRebuildQueue::Queue* queue = CanvasRebuildQueue::GetInstance()->layoutQueue;
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            auto* job = VortanAs<LayoutRebuildJob>(queue->get_Item(i));
            // An entry that is not a layout job is listed as "?", so a comparison fails with a
            // readable list instead of reading through a null pointer.
            roots.push_back(job != nullptr ? job->target->get_gameObject()->get_name()->ToUtf8() : "?");
        }
        return roots;
    }
    // A negative size means that the source states nothing, so by default only the desired width
    // counts. Heights are left as the component sets them.
    SizeSource* Source(Node* object, int32_t priority, float desiredWidth, float minimumWidth = -1.0f)
    {
        SizeSource* source = object->AddComponentOfType<SizeSource>();
        source->m_Priority = priority;
        source->m_DesiredWidth = desiredWidth;
        source->m_MinimumWidth = minimumWidth;
        return source;
    }

    UiFrameworkTests::MadeObjects m_Objects;
};

// Filled by position, so the order of the fields matters: {0, 64.0f} is priority 0, desired 64, no
// minimum, enabled.
struct Stated
{
    int32_t priority;
    float desired;
    float minimum = -1.0f;
    bool enabled = true;
};
} // namespace

// The sources of one object, in component order, and what the queries answer.
TEST_F(LayoutSuite, SizeQueriesTakeTheHighestPriorityThatStatesAValueThenTheLargest)
{
    struct Case
    {
        const char* what;
        std::vector<Stated> sources;
        float desired;
        float minimum;
    };
    // For example, {0, 64} with {1, 20} gives 20, because priority is compared before size. With
    // {1, -1} the higher priority states nothing and is passed over, so 64 stands. A desired 10
    // with a minimum of 40 is raised to 40.
    const Case cases[] = {
        {"nothing stated: the default", {{0, -1.0f}}, 0.0f, 0.0f},
        {"an image's 64 stands when the element states nothing", {{0, 64.0f}, {1, -1.0f}}, 64.0f, 0.0f},
        {"a higher priority wins over a larger value", {{0, 64.0f}, {1, 20.0f}}, 20.0f, 0.0f},
        {"the order of the components does not matter", {{1, 20.0f}, {0, 64.0f}}, 20.0f, 0.0f},
        {"equal priorities: the largest", {{0, 10.0f}, {0, 30.0f}, {0, 20.0f}}, 30.0f, 0.0f},
        {"a disabled source is not asked", {{0, 10.0f}, {1, 90.0f, -1.0f, false}}, 10.0f, 0.0f},
        {"desired never below minimum", {{0, 10.0f, 40.0f}}, 40.0f, 40.0f},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        Node* object = m_Objects.Object("sized");
        for (const Stated& stated : entry.sources)
            Source(object, stated.priority, stated.desired, stated.minimum)->set_enabled(stated.enabled);
        EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredWidth(RectOf(object)), entry.desired);
        // Axis 0 is the width, so this form must agree with the named one.
        EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredSize(RectOf(object), 0), entry.desired);
        EXPECT_FLOAT_EQ(LayoutQuery::GetMinimumWidth(RectOf(object)), entry.minimum);
        TavixEngine::Object::DestroyImmediate(object, false);
    }
    // The winner is reported; an absent rect answers 0, not the default.
    Node* object = m_Objects.Object("winner");
    // Put first and given the smaller value: if component order or size decided, the 64 below
    // would win, so only priority 1 can explain the 20.
    SizeSource* element = Source(object, 1, 20.0f);
    Source(object, 0, 64.0f);
    TavixEngine::Component* winner = nullptr;
    EXPECT_FLOAT_EQ(LayoutQuery::QueryLayoutValue(RectOf(object), &LayoutSizeSource::DesiredWidthOf, 5.0f, winner), 20.0f);
    EXPECT_EQ(winner, element);
    // The variable still holds the element from the query above, so the null check after this call
    // shows that the query resets it.
    EXPECT_FLOAT_EQ(LayoutQuery::QueryLayoutValue(nullptr, &LayoutSizeSource::DesiredWidthOf, 5.0f, winner), 0.0f);
    EXPECT_EQ(winner, nullptr);
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredHeight(RectOf(object)), 0.0f) << "nobody states a height";
}

TEST_F(LayoutSuite, AChangeQueuesOneJobForTheTopOfItsChainOfEnabledGroups)
{
    Node* outer = m_Objects.Object("outer");
    Node* middle = m_Objects.Object("middle", outer);
    Node* inner = m_Objects.Object("inner", middle);
    Node* leaf = m_Objects.Object("leaf", inner);
    Node* loose = m_Objects.Object("loose");
    outer->AddComponentOfType<Group>();
    Group* middleGroup = middle->AddComponentOfType<Group>();
    inner->AddComponentOfType<Group>();
    // Drains whatever the set-up queued, so the lists below hold only what the marks themselves
    // add.
    RunLoop();

    LayoutRebuildJob::MarkForRebuild(RectOf(loose));
    EXPECT_EQ(QueuedRoots(), Strings{}) << "no group and no arranger of its own: no layout";
    LayoutRebuildJob::MarkForRebuild(RectOf(leaf));
    // Counted as jobs out of the pool, so jobs earlier suites left in it do not matter.
    const int32_t active = LayoutRebuildJob::JobPool()->get_CountActive();
    // Climbs from inner through middle to outer, the same root the leaf reached. The active count
    // was read with that first job already out, so it must not rise.
    LayoutRebuildJob::MarkForRebuild(RectOf(inner));
    EXPECT_EQ(QueuedRoots(), Strings{"outer"});
    EXPECT_EQ(LayoutRebuildJob::JobPool()->get_CountActive(), active) << "the second job went straight back";
    RunLoop();
    EXPECT_EQ(QueuedRoots(), Strings{});
    RectTransform::SendReapplyDrivenProperties(RectOf(leaf));
    EXPECT_EQ(QueuedRoots(), Strings{"outer"}) << "the engine's request to reapply driven properties";
    RunLoop();

    // Breaks the chain in the middle: the climb from leaf now stops at inner, although outer's
    // group is still enabled.
    middleGroup->set_enabled(false);
    RunLoop();
    LayoutRebuildJob::MarkForRebuild(RectOf(leaf));
    EXPECT_EQ(QueuedRoots(), Strings{"inner"});
    // The loop has not run since the leaf was marked, so inner's job is still waiting and loose is
    // listed after it.
    loose->AddComponentOfType<Fitter>();
    LayoutRebuildJob::MarkForRebuild(RectOf(loose));
    EXPECT_EQ(QueuedRoots(), (Strings{"inner", "loose"})) << "its own arranger makes it a root";
}

TEST_F(LayoutSuite, PassesRunChildrenFirstForSizesAndParentsFirstForRectsWidthBeforeHeight)
{
    Node* root = m_Objects.Object("root");
    root->AddComponentOfType<Group>();
    Source(root, 0, 1.0f);
    Node* a = m_Objects.Object("a", root);
    a->AddComponentOfType<Group>();
    a->AddComponentOfType<Fitter>(); // after the group, arranged before it
    Source(a, 0, 1.0f);
    Node* leaf = m_Objects.Object("leaf", a);
    Source(leaf, 0, 1.0f);
    Node* plain = m_Objects.Object("plain", root); // no layout component: its subtree is not walked
    Source(m_Objects.Object("hidden", plain), 0, 1.0f);
    Trace().clear();

    LayoutRebuildJob::RebuildNow(RectOf(root));
    // Four passes in order: width sizes, width arrangement, height sizes, height arrangement. The
    // sizes go leaf, a, root and the arrangement goes root, a. The fitter on a comes before its
    // group in spite of the component order, and hidden never appears.
    EXPECT_EQ(Trace(), (Strings{"leaf:widths", "a:widths", "root:widths", "root:group widths", "a:fit widths", "a:group widths",
                                "leaf:heights", "a:heights", "root:heights", "root:group heights", "a:fit heights",
                                "a:group heights"}));

    // A disabled group still lets the size pass into its children; nothing is arranged.
    Node* alone = m_Objects.Object("alone");
    alone->AddComponentOfType<Group>()->set_enabled(false);
    Source(m_Objects.Object("child", alone), 0, 1.0f);
    Trace().clear();
    LayoutRebuildJob::RebuildNow(RectOf(alone));
    EXPECT_EQ(Trace(), (Strings{"child:widths", "child:heights"}));
}

TEST_F(LayoutSuite, AGroupAsksItsChildrensSourcesInTheOrderOfTheQueries)
{
    Node* column = m_Objects.Object("column");
    auto* group = column->AddComponentOfType<VerticalLayoutGroup>();
    group->SetSizeChildHeight(true);
    group->SetExpandChildHeight(false);
    RectOf(column)->set_sizeDelta(TavixEngine::Vector2(100.0f, 100.0f));
    Node* child = m_Objects.Object("child", column);
    // The lower priority states a minimum of 10 and a desired 30, the higher one only a desired
    // 20. The desired size is therefore the larger of 20 and 10, and the 30 is ignored.
    auto* low = child->AddComponentOfType<TracedSource>();
    low->m_MinimumHeight = 10.0f;
    low->m_DesiredHeight = 30.0f;
    auto* high = child->AddComponentOfType<TracedSource>();
    high->m_Priority = 1;
    high->m_DesiredHeight = 20.0f;
    RunLoop();
    Trace().clear();

    LayoutRebuildJob::RebuildNow(RectOf(column));
    // Per axis: the minimum, the minimum and desired of the desired size, the grow; each source in
    // component order, its priority before its value.
    Strings expected;
    // Two axes, four queries, two sources and two lines each make 32 entries. The lists must match
    // exactly, so the arranging passes may not ask the sources again.
    for (const char* axis : {" width", " height"})
    {
        for (const char* what : {"minimum", "minimum", "desired", "grow"})
        {
            for (int source = 0; source < 2; ++source)
            {
                expected.push_back("child:priority");
                expected.push_back(std::string("child:") + what + axis);
            }
        }
    }
    EXPECT_EQ(Trace(), expected);
    EXPECT_FLOAT_EQ(VortanAs<RectTransform>(child->get_transform())->get_rect().GetHeight(), 20.0f)
        << "the higher priority's desired height, above the lower one's minimum";
}

TEST_F(LayoutSuite, ALayoutElementsChangeIsLaidOutInTheSameFrame)
{
    Node* root = m_Objects.Object("root");
    root->AddComponentOfType<Group>();
    Node* item = m_Objects.Object("item", root);
    LayoutElement* element = item->AddComponentOfType<LayoutElement>();
    EXPECT_EQ(element->get_sizePriority(), 1);
    EXPECT_FLOAT_EQ(element->get_desiredWidth(), -1.0f);
    RunLoop();
    Trace().clear();

    element->set_desiredWidth(-1.0f);
    EXPECT_EQ(QueuedRoots(), Strings{}) << "the same value marks nothing";
    element->set_desiredWidth(48.0f);
    EXPECT_EQ(QueuedRoots(), Strings{"root"});
    RunLoop();
    // LayoutElement writes no trace lines, so only the parent's group shows that the layout ran.
    EXPECT_EQ(Trace(), (Strings{"root:group widths", "root:group heights"}));
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredWidth(RectOf(item)), 48.0f);

    element->set_excludeFromLayout(true);
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredWidth(RectOf(item)), 48.0f) << "still answers; groups skip it";
    EXPECT_TRUE(LayoutOptOut::ExcludeFromLayoutOf(element));
    RunLoop();
    element->set_enabled(false);
    // Drains the queue after the disabling, so the job found below can come only from enabling.
    RunLoop();
    element->set_enabled(true);
    EXPECT_EQ(QueuedRoots(), Strings{"root"}) << "enabling marks the layout";
}

TEST_F(LayoutSuite, ComponentsAScriptAddsOrRemovesBetweenPassesTakePartInTheLaterPasses)
{
    Node* root = m_Objects.Object("root");
    root->AddComponentOfType<Rearranger>();
    Node* kept = m_Objects.Object("kept", root);
    Source(kept, 0, 1.0f);
    Node* emptied = m_Objects.Object("emptied", root);
    SizeSource* removed = Source(emptied, 0, 1.0f);
    Node* grown = m_Objects.Object("grown", root);
    Rearranger::s_Change = [&] {
        // Takes effect at once: emptied was asked for its width before the change, and the height
        // pass no longer finds a source on it.
        TavixEngine::Object::DestroyImmediateNoAssets(removed);
        // Added after the width sizes were gathered, so the trace has grown:heights but no
        // grown:widths.
        Source(grown, 0, 1.0f);
        grown->AddComponentOfType<Fitter>();
    };
    Trace().clear();
    LayoutRebuildJob::RebuildNow(RectOf(root));
    Rearranger::s_Change = nullptr;
    // The change runs before the width pass reaches the children: grown's fitter takes part at once.
    EXPECT_EQ(Trace(), (Strings{"kept:widths", "emptied:widths", "root:rearrange widths", "grown:fit widths", "kept:heights",
                                "grown:heights", "root:rearrange heights", "grown:fit heights"}));
}

// A script that moves children in or out between the passes of one rebuild: the later passes walk the
// children as they are then.
TEST_F(LayoutSuite, ChildrenAScriptAddsOrMovesOutBetweenPassesAreWalkedAsTheyAreThen)
{
    Node* root = m_Objects.Object("root");
    root->AddComponentOfType<Rearranger>();
    Node* kept = m_Objects.Object("kept", root);
    Source(kept, 0, 1.0f);
    Node* moved = m_Objects.Object("moved", root);
    Source(moved, 0, 1.0f);
    Rearranger::s_Change = [&] {
        Node* late = m_Objects.Object("late", root);
        Source(late, 0, 1.0f);
        // A new child would otherwise come after kept. Moving it to the front makes late:heights
        // precede kept:heights, which shows that the height pass follows the current sibling
        // order.
        late->get_transform()->SetAsFirstSibling();
        // Its width was already asked for, so moved:widths stays in the trace while moved:heights
        // is absent.
        moved->get_transform()->SetParent(nullptr, false);
    };
    Trace().clear();
    LayoutRebuildJob::RebuildNow(RectOf(root));
    Rearranger::s_Change = nullptr;
    EXPECT_EQ(Trace(), (Strings{"kept:widths", "moved:widths", "root:rearrange widths", "late:heights", "kept:heights",
                                "root:rearrange heights"}));
}

// An element with no children of its own is a leaf the passes step over; one that gains a child with
// sources between two rebuilds is walked into by the next, and stepped over again once it is gone; one
// that gains a source and an arranger of its own is asked by the next.
TEST_F(LayoutSuite, AnElementThatGainsOrLosesAChildOrComponentsBetweenRebuildsIsWalkedAsItIsThen)
{
    Node* root = m_Objects.Object("root");
    root->AddComponentOfType<Group>();
    Node* element = m_Objects.Object("element", root);
    element->AddComponentOfType<LayoutElement>();
    // Walks the element once while it is still a leaf, so the next rebuild shows that this result
    // does not carry over.
    LayoutRebuildJob::RebuildNow(RectOf(root));

    Node* late = m_Objects.Object("late", element);
    Source(late, 0, 1.0f);
    Trace().clear();
    LayoutRebuildJob::RebuildNow(RectOf(root));
    EXPECT_EQ(Trace(), (Strings{"late:widths", "root:group widths", "late:heights", "root:group heights"}));

    // The child keeps its source and only leaves the hierarchy, so its lines vanish because the
    // walk no longer reaches it.
    late->get_transform()->SetParent(nullptr, false);
    Trace().clear();
    LayoutRebuildJob::RebuildNow(RectOf(root));
    EXPECT_EQ(Trace(), (Strings{"root:group widths", "root:group heights"}));

    // Components that make the element take part in the walks.
    Source(element, 0, 1.0f);
    element->AddComponentOfType<Fitter>();
    Trace().clear();
    LayoutRebuildJob::RebuildNow(RectOf(root));
    // The element's source is asked before the root's group arranges, and its fitter runs after
    // that group, on both axes.
    EXPECT_EQ(Trace(), (Strings{"element:widths", "root:group widths", "element:fit widths", "element:heights", "root:group heights",
                                "element:fit heights"}));
}
