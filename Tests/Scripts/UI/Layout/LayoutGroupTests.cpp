/*
 * Tests how row, column and grid groups measure and place their children, and when a changed
 * setting asks for another layout. A typical test makes a group, adds children that state sizes
 * through layout elements, runs a rebuild, and then reads the totals and places it left behind.
 * Small scripted components take part in the pass: they change settings or sizes while it runs,
 * count queries, or opt out. The last two tests leave the direct rebuild aside and watch the
 * rebuild queue, which is emptied when canvases are about to render.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/UI/Layout/GridLayoutGroup.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

using namespace LayoutTests;
using Node = TavixEngine::GameObject;
using TavixEngine::RectTransform;
using TavixEngine::Vector2;

namespace LayoutTests
{
// Changes its parent group's gap the first time the layout pass sizes it: a relayout asked for while
// layout runs.
class GapChanger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(GapChanger, TavixEngine::VortanBehaviour)

public:
    // The pass calls this while it is sizing the child. The flag is raised before the gap is
    // changed, so that the relayout this asks for finds nothing left to do here.
    void ArrangeWidths()
    {
        if (m_Done)
            return;
        m_Done = true;
        get_transform()->GetParent()->get_gameObject()->GetComponentOfType<LinearLayoutGroup>()->SetItemGap(7.0f);
    }
    // The arranger contract has a height step too; there is nothing to do in it.
    void ArrangeHeights() {}

    bool m_Done = false;
};

// An element whose minimum height a script works out: asked by every query that reads it.
class CountedElement : public TavixEngine::UI::LayoutElement
{
    VORTAN_CLASS(CountedElement, TavixEngine::UI::LayoutElement)

public:
    // Answers 12 whatever the minimum height field holds, and counts the call. A remembered answer
    // would show as a count that is too low.
    float get_minimumHeight()
    {
        ++s_Asked;
        return 12.0f;
    }

    // Shared by all instances and kept between tests, so a test sets it to 0 right before the
    // relayout it measures.
    static inline int32_t s_Asked = 0;
};

// Grows its parent group to a new height the first time its own height becomes the one it waits for.
class ParentGrower : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ParentGrower, TavixEngine::VortanBehaviour)

public:
    // Runs from inside the pass, at the moment the child gets its new height. The done flag goes
    // up before the parent is resized, because that resize can change the child's own rect and
    // call this handler again. The exact comparison works because the tests wait for a whole
    // number.
    void OnRectTransformDimensionsChange()
    {
        auto* own = VortanAs<TavixEngine::RectTransform>(get_transform());
        if (m_Done || own->get_rect().GetHeight() != s_WaitedHeight)
            return;
        m_Done = true;
        auto* parent = VortanAs<TavixEngine::RectTransform>(get_transform()->GetParent());
        parent->set_sizeDelta(TavixEngine::Vector2(parent->get_sizeDelta().x, s_Height));
    }

    bool m_Done = false;
    // Both heights are static, so they have to be set before the pass resizes the child; left at
    // 0, the handler would wait for a height of 0.
    static inline float s_WaitedHeight = 0.0f;
    static inline float s_Height = 0.0f;
};

// An element whose opt-out a script decides, whatever its field says.
class ScriptedOptOut : public TavixEngine::UI::LayoutElement
{
    VORTAN_CLASS(ScriptedOptOut, TavixEngine::UI::LayoutElement)

public:
    // The field stays at its default, so a group that reads the field directly and does not ask
    // this getter would count the child.
    bool get_excludeFromLayout() { return true; }
};
} // namespace LayoutTests

// In C++ the class derives from the behaviour base alone. These entries declare the arranger
// interfaces to the script runtime, which is how the layout pass finds it and calls its two
// methods.
VORTAN_CLASS_BEGIN(LayoutTests::GapChanger, LayoutTests::kTestImage, "LayoutTests", "GapChanger", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TavixEngine::UI::LayoutArranger);
    VORTAN_IMPLEMENTS(TavixEngine::UI::SelfLayoutArranger);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutTests::ParentGrower, LayoutTests::kTestImage, "LayoutTests", "ParentGrower", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutTests::ScriptedOptOut, LayoutTests::kTestImage, "LayoutTests", "ScriptedOptOut", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_excludeFromLayout, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutTests::CountedElement, LayoutTests::kTestImage, "LayoutTests", "CountedElement", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_minimumHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

RectTransform* RectOf(Node* object)
{
    return VortanAs<RectTransform>(object->get_transform());
}

// A child's place in its group: from the group's left edge rightwards, from its top edge downwards.
struct Placed
{
    float x;
    float y;
    float width;
    float height;
};

// What a child states through its layout element (negative: nothing).
struct Stated
{
    float minimum = -1.0f;
    float desired = -1.0f;
    float grow = -1.0f;
};

// The helpers work on the group made last: NewGroup has to come first, since NewChild parents to
// m_Group and Relayout rebuilds it. A test that makes several groups destroys the objects between
// cases.
class LayoutGroupSuite : public testing::Test
{
protected:
    void TearDown() override
    {
        // Making and changing groups queues rebuilds, and these have to be worked off while their
        // objects still exist.
        TavixEngine::Canvas::SendWillRenderCanvases();
        m_Objects.DestroyAll();
    }
    template <class Group>
    Group* NewGroup(Vector2 size)
    {
        m_Group = m_Objects.Object("group");
        RectOf(m_Group)->set_sizeDelta(size);
        return m_Group->AddComponentOfType<Group>();
    }
    // A child stating sizes on one axis of the line (axis 0: widths, else heights).
    RectTransform* NewChild(Stated stated, int32_t axis, Vector2 ownSize = Vector2(7.0f, 9.0f))
    {
        // The own size matters where the group does not size the child on an axis: such a child
        // keeps its 7 by 9. The element states sizes on the requested axis and leaves the other
        // axis at its defaults.
        Node* child = m_Objects.Object("child", m_Group);
        RectOf(child)->set_sizeDelta(ownSize);
        auto* element = child->AddComponentOfType<TavixEngine::UI::LayoutElement>();
        if (axis == 0)
        {
            element->set_minimumWidth(stated.minimum);
            element->set_desiredWidth(stated.desired);
            element->set_growWidth(stated.grow);
        }
        else
        {
            element->set_minimumHeight(stated.minimum);
            element->set_desiredHeight(stated.desired);
            element->set_growHeight(stated.grow);
        }
        return RectOf(child);
    }
    void Relayout() { LayoutRebuildJob::RebuildNow(RectOf(m_Group)); }
    // Turns a pivot position with y pointing up into a top-left corner with y pointing down. For a
    // child 20 wide with pivot 0.5 at x = 15, the left edge is 15 - 10 = 5; for a height of 50 at
    // y = -25, the top is 25 - 25 = 0. This holds while the child is anchored to the group's
    // top-left corner, since the anchored position is measured from there.
    static Placed PlaceOf(RectTransform* child)
    {
        const Vector2 size = child->get_rect().GetSize();
        const Vector2 pivot = child->get_pivot();
        const Vector2 pos = child->get_anchoredPosition();
        return {pos.x - pivot.x * size.x, -pos.y - (1.0f - pivot.y) * size.y, size.x, size.y};
    }

    UiFrameworkTests::MadeObjects m_Objects;
    Node* m_Group = nullptr;
};
} // namespace

TEST_F(LayoutGroupSuite, ALineSharesItsLengthByMinimumDesiredAndGrowSizes)
{
    struct Case
    {
        const char* what;
        bool vertical;
        float length; // of the group along the line
        // Anchors count row by row from the top left, three to a row: the value modulo 3 gives
        // left, centre or right, and the value divided by 3 gives top, middle or bottom.
        int32_t childAnchor;
        bool expand;
        bool sizeChildren;
        std::vector<Stated> children;
        Vector2 totals; // minimum and desired along the line
        std::vector<std::pair<float, float>> expected; // position and size along the line
    };
    // With two gaps of 5, these children need at least 30 + 10 = 40 and would like 60 + 10 = 70.
    // Most cases vary the group's length around those two totals.
    const std::vector<Stated> three = {{10.0f, 20.0f, 0.0f}, {10.0f, 20.0f, 0.0f}, {10.0f, 20.0f, 0.0f}};
    // Expanding treats each grow share as at least 1, so the surplus of 80 - 70 = 10 is divided
    // evenly among three children.
    const float third = 10.0f / 3.0f;
    // At length 55 the factor is (55 - 40) / (70 - 40) = 0.5, so each child gets 10 + 0.5 * 10 =
    // 15. With shares 1 and 3 the surplus is 100 - 25 = 75, giving 10 + 18.75 and 10 + 56.25.
    // Unsized children take 3 * 7 + 10 = 31, so each slot gains 49 / 3; the right-hand anchor puts
    // that space before the child, hence a first position of 49 / 3 with the width still 7.
    const Case cases[] = {
        {"room for the desired line, aligned left", false, 80.0f, 0, false, true, three, {40.0f, 70.0f},
         {{0.0f, 20.0f}, {25.0f, 20.0f}, {50.0f, 20.0f}}},
        {"the same line centred", false, 80.0f, 1, false, true, three, {40.0f, 70.0f},
         {{5.0f, 20.0f}, {30.0f, 20.0f}, {55.0f, 20.0f}}},
        {"between minimum and desired: one common factor", false, 55.0f, 0, false, true, three, {40.0f, 70.0f},
         {{0.0f, 15.0f}, {20.0f, 15.0f}, {40.0f, 15.0f}}},
        {"below the minimum the children overflow", false, 30.0f, 0, false, true, three, {40.0f, 70.0f},
         {{0.0f, 10.0f}, {15.0f, 10.0f}, {30.0f, 10.0f}}},
        {"expanded: the surplus goes by grow shares whatever the anchor", false, 80.0f, 2, true, true, three,
         {40.0f, 70.0f}, {{0.0f, 20.0f + third}, {25.0f + third, 20.0f + third}, {50.0f + 2 * third, 20.0f + third}}},
        {"grow shares split the surplus 1:3", true, 100.0f, 0, false, true, {{0.0f, 10.0f, 1.0f}, {0.0f, 10.0f, 3.0f}},
         {5.0f, 25.0f}, {{0.0f, 28.75f}, {33.75f, 66.25f}}},
        {"children not sized keep their own length; the slot's leftover goes by the anchor", false, 80.0f, 2, true,
         false, three, {31.0f, 31.0f}, {{49.0f / 3.0f, 7.0f}, {134.0f / 3.0f, 7.0f}, {73.0f, 7.0f}}},
        {"a size made NaN by a script counts as not set", false, 80.0f, 0, false, true,
         {{10.0f, 20.0f, 0.0f}, {kNaN, kNaN, kNaN}, {10.0f, 20.0f, 0.0f}}, {30.0f, 50.0f},
         {{0.0f, 20.0f}, {25.0f, 0.0f}, {30.0f, 20.0f}}},
    };
    for (const Case& c : cases)
    {
        const int32_t axis = c.vertical ? 1 : 0;
        const Vector2 size = c.vertical ? Vector2(50.0f, c.length) : Vector2(c.length, 50.0f);
        // The casts give both branches one common type; the rest of the loop then works through
        // the base class with an axis number.
        LinearLayoutGroup* group = c.vertical ? static_cast<LinearLayoutGroup*>(NewGroup<VerticalLayoutGroup>(size))
                                              : static_cast<LinearLayoutGroup*>(NewGroup<HorizontalLayoutGroup>(size));
        group->SetItemGap(5.0f);
        group->SetChildAnchor(c.childAnchor);
        if (c.vertical)
        {
            group->SetExpandChildHeight(c.expand);
            group->SetSizeChildHeight(c.sizeChildren);
        }
        else
        {
            group->SetExpandChildWidth(c.expand);
            group->SetSizeChildWidth(c.sizeChildren);
        }
        std::vector<RectTransform*> children;
        for (const Stated& stated : c.children)
            children.push_back(NewChild(stated, axis));
        Relayout();
        // The totals are results of the measuring pass, so they can be read only after the
        // relayout.
        EXPECT_FLOAT_EQ(group->GetTotalMinimum(axis), c.totals.x) << c.what;
        EXPECT_FLOAT_EQ(group->GetTotalDesired(axis), c.totals.y) << c.what;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const Placed placed = PlaceOf(children[i]);
            EXPECT_NEAR(c.vertical ? placed.y : placed.x, c.expected[i].first, 1e-4f) << c.what << " child " << i;
            EXPECT_NEAR(c.vertical ? placed.height : placed.width, c.expected[i].second, 1e-4f) << c.what << " child " << i;
            // Looks at both coordinates, including the one across the line that the comparisons
            // above leave out, so a NaN cannot hide there.
            EXPECT_TRUE(std::isfinite(placed.x) && std::isfinite(placed.y)) << c.what;
        }
        m_Objects.DestroyAll();
    }
}

TEST_F(LayoutGroupSuite, ElementsAddedOrRemovedBetweenRelayoutsAndScriptedSizesAreAskedAnew)
{
    auto* group = NewGroup<VerticalLayoutGroup>(Vector2(50.0f, 100.0f));
    // Without this the child would grow to fill the 100 high group, and its stated height would
    // not show.
    group->SetExpandChildHeight(false);
    RectTransform* child = NewChild({10.0f, 20.0f, 0.0f}, 1);
    Relayout();
    EXPECT_FLOAT_EQ(PlaceOf(child).height, 20.0f);

    // Nothing but the component lists changes between the relayouts.
    auto* second = child->get_gameObject()->AddComponentOfType<TavixEngine::UI::LayoutElement>();
    second->set_desiredHeight(30.0f);
    Relayout();
    EXPECT_FLOAT_EQ(PlaceOf(child).height, 30.0f) << "of equal priorities the largest desired height";
    TavixEngine::Object::DestroyImmediateNoAssets(second);
    Relayout();
    EXPECT_FLOAT_EQ(PlaceOf(child).height, 20.0f) << "a removed element states nothing";

    // The new element competes with the child's first one, and the larger value wins for each
    // query separately: a minimum of 12 beats 10, but a desired 15 loses to 20.
    auto* counted = child->get_gameObject()->AddComponentOfType<CountedElement>();
    counted->set_desiredHeight(15.0f);
    // Reset after the element is added and set up, so that the count covers the relayout alone.
    CountedElement::s_Asked = 0;
    Relayout();
    // The desired query reads the minimum as well, since a desired size may not fall below it.
    // That makes one call in each query, and a lower count would mean an answer was reused.
    EXPECT_EQ(CountedElement::s_Asked, 2) << "the minimum query and the desired query each ask it";
    EXPECT_FLOAT_EQ(group->GetTotalMinimum(1), 12.0f);
    EXPECT_FLOAT_EQ(PlaceOf(child).height, 20.0f);
}

// The children a group lines up are read again by each relayout: one added, removed, moved among its
// siblings or made inactive in between is seen.
TEST_F(LayoutGroupSuite, ChildrenAddedRemovedReorderedOrDisabledBetweenRelayoutsAreSeen)
{
    auto* group = NewGroup<VerticalLayoutGroup>(Vector2(50.0f, 200.0f));
    group->SetExpandChildHeight(false);
    RectTransform* a = NewChild({-1.0f, 10.0f, -1.0f}, 1);
    RectTransform* b = NewChild({-1.0f, 20.0f, -1.0f}, 1);
    RectTransform* c = nullptr;
    // Lays out first, then returns the top edges in the order of the argument. Callers list the
    // children in the sibling order they expect, so correct tops come out ascending.
    const auto tops = [&](std::vector<RectTransform*> children) {
        Relayout();
        std::vector<float> placed;
        for (RectTransform* child : children)
            placed.push_back(PlaceOf(child).y);
        return placed;
    };
    EXPECT_EQ(tops({a, b}), (std::vector<float>{0.0f, 10.0f}));
    c = NewChild({-1.0f, 30.0f, -1.0f}, 1);
    EXPECT_EQ(tops({a, b, c}), (std::vector<float>{0.0f, 10.0f, 30.0f})) << "added";
    // With c first the tops are 0, then 30 for a, then 30 + 10 = 40 for b.
    c->SetAsFirstSibling();
    EXPECT_EQ(tops({c, a, b}), (std::vector<float>{0.0f, 30.0f, 40.0f})) << "moved first";
    a->get_gameObject()->SetActive(false);
    EXPECT_EQ(tops({c, b}), (std::vector<float>{0.0f, 30.0f})) << "inactive";
    // One child returns and another disappears before the next relayout, so both changes have to
    // be picked up by a single pass.
    a->get_gameObject()->SetActive(true);
    TavixEngine::Object::DestroyImmediate(c->get_gameObject(), false);
    EXPECT_EQ(tops({a, b}), (std::vector<float>{0.0f, 10.0f})) << "removed";
    // Moving b out keeps it alive and active, so the group has to notice the changed parent and
    // not a dead or hidden child.
    b->SetParent(nullptr, false);
    EXPECT_EQ(tops({a}), (std::vector<float>{0.0f})) << "moved out";
    EXPECT_FLOAT_EQ(group->GetTotalDesired(1), 10.0f);
    // Having no parent now, b would not be destroyed along with the group.
    TavixEngine::Object::DestroyImmediate(b->get_gameObject(), false);
}

TEST_F(LayoutGroupSuite, AcrossTheLineAChildFillsTheGroupOrKeepsItsDesiredSizeByTheAnchorRow)
{
    struct Case
    {
        const char* what;
        bool expand;
        float grow;
        int32_t childAnchor;
        Placed expected; // only y and height are checked
    };
    // Without a grow share the child keeps its desired 50: the bottom row puts it at 100 - 50 =
    // 50, and the padded middle row at 2 + (96 - 50) / 2 = 25. A grow share or expanding makes it
    // fill the height between the paddings, 100 - 4 = 96 from y = 2, and the anchor row then makes
    // no difference.
    const Case cases[] = {
        {"no grow, top", false, 0.0f, 0, {0.0f, 0.0f, 0.0f, 50.0f}},
        {"no grow, bottom row", false, 0.0f, 6, {0.0f, 50.0f, 0.0f, 50.0f}},
        {"no grow, padded middle row", false, 0.0f, 3, {0.0f, 25.0f, 0.0f, 50.0f}},
        {"a grow share fills the height", false, 1.0f, 6, {0.0f, 2.0f, 0.0f, 96.0f}},
        {"expanding fills it too", true, 0.0f, 0, {0.0f, 2.0f, 0.0f, 96.0f}},
    };
    for (const Case& c : cases)
    {
        auto* group = NewGroup<HorizontalLayoutGroup>(Vector2(60.0f, 100.0f));
        group->SetExpandChildHeight(c.expand);
        group->SetChildAnchor(c.childAnchor);
        // The first two cases go without padding, so their expected edges are exactly 0 and 50.
        if (c.childAnchor == 3 || c.grow > 0.0f || c.expand)
        {
            group->GetPadding()->set_top(2);
            group->GetPadding()->set_bottom(2);
        }
        RectTransform* child = NewChild({10.0f, 50.0f, c.grow}, 1);
        Relayout();
        const Placed placed = PlaceOf(child);
        EXPECT_NEAR(placed.y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(placed.height, c.expected.height, 1e-4f) << c.what;
        m_Objects.DestroyAll();
    }
}

// Across the line each child's offset reads the group's size as it is when that child is placed: a
// child's handler that resizes the group moves the children placed after it (their sizes still come
// from the size the pass started with).
TEST_F(LayoutGroupSuite, AcrossTheLineAGroupResizedWhileAChildIsPlacedOffsetsTheNextChildrenByItsNewSize)
{
    auto* group = NewGroup<HorizontalLayoutGroup>(Vector2(60.0f, 100.0f));
    group->SetExpandChildHeight(false);
    group->SetChildAnchor(3); // the middle row
    RectTransform* first = NewChild({10.0f, 50.0f, 0.0f}, 1);
    RectTransform* second = NewChild({10.0f, 50.0f, 0.0f}, 1);
    RectTransform* third = NewChild({10.0f, 50.0f, 0.0f}, 1);
    // The children start 9 high, so the first one's handler stays quiet until the height pass sets
    // it to 50. It then doubles the group's height while two children are still waiting to be
    // placed.
    ParentGrower::s_WaitedHeight = 50.0f; // set by the height pass
    ParentGrower::s_Height = 200.0f;
    first->get_gameObject()->AddComponentOfType<ParentGrower>();
    Relayout();
    // The middle row gives (100 - 50) / 2 = 25 before the resize and (200 - 50) / 2 = 75 after it.
    EXPECT_NEAR(PlaceOf(first).y, 25.0f, 1e-4f) << "placed in the group of 100";
    EXPECT_NEAR(PlaceOf(second).y, 75.0f, 1e-4f) << "placed in the group of 200";
    EXPECT_NEAR(PlaceOf(third).y, 75.0f, 1e-4f);
    EXPECT_NEAR(PlaceOf(second).height, 50.0f, 1e-4f);
}

TEST_F(LayoutGroupSuite, ChildrenThatOptOutOrAreInactiveTakeNoPartAndTheTotalsIncludePadding)
{
    auto* group = NewGroup<VerticalLayoutGroup>(Vector2(100.0f, 300.0f));
    group->GetPadding()->set_left(3);
    group->GetPadding()->set_right(4);
    group->GetPadding()->set_top(10);
    group->GetPadding()->set_bottom(20);
    RectTransform* first = NewChild({5.0f, 40.0f, -1.0f}, 1);
    RectTransform* skipped = NewChild({5.0f, 40.0f, -1.0f}, 1);
    // The opt-out is tried in both forms, as a stored field here and as a scripted getter further
    // down, and an inactive child is the third way to be left out.
    skipped->get_gameObject()->GetComponentOfType<LayoutElement>()->set_excludeFromLayout(true);
    RectTransform* hidden = NewChild({5.0f, 40.0f, -1.0f}, 1);
    hidden->get_gameObject()->SetActive(false);
    Node* scripted = m_Objects.Object("scripted", m_Group);
    scripted->AddComponentOfType<ScriptedOptOut>()->set_minimumHeight(5.0f);
    RectTransform* last = NewChild({5.0f, 40.0f, -1.0f}, 1);
    Relayout();
    // Of the five children two remain. The count is asserted because the next line reads item 1.
    ASSERT_EQ(group->GetLayoutChildren()->get_Count(), 2);
    EXPECT_EQ(group->GetLayoutChildren()->get_Item(1), last);
    // Reported to the group's own parent through the size queries.
    EXPECT_FLOAT_EQ(LayoutQuery::GetMinimumHeight(RectOf(m_Group)), 30.0f + 5.0f + 5.0f);
    // The vertical padding is 10 + 20 = 30. Two children of minimum 5 and desired 40 bring the
    // totals to 40 and 110; any counted child beyond them would raise these sums.
    EXPECT_FLOAT_EQ(LayoutQuery::GetDesiredHeight(RectOf(m_Group)), 30.0f + 80.0f);
    EXPECT_FLOAT_EQ(LayoutQuery::GetGrowHeight(RectOf(m_Group)), 2.0f) << "expanding gives each a share of 1";
    EXPECT_FLOAT_EQ(PlaceOf(first).x, 3.0f);
    // The width left between the side paddings is 100 - 3 - 4 = 93, which the child fills because
    // expanding is on by default.
    EXPECT_FLOAT_EQ(PlaceOf(first).width, 93.0f);
    EXPECT_FLOAT_EQ(PlaceOf(first).y, 10.0f);
}

TEST_F(LayoutGroupSuite, AGridPlacesCellsByItsCountRuleCornerAndFillAxis)
{
    struct Case
    {
        const char* what;
        int32_t children;
        Vector2 size;
        GridCountRule rule;
        int32_t fixedCount;
        GridCorner corner;
        GridFillAxis fill;
        Vector2 desired; // the totals the width and height passes report
        std::vector<Vector2> cells; // each child's top-left corner from the group's top-left
    };
    // Cells are 100 by 100 with no gap by default. In the free case, five children want a
    // near-square block of 3 columns, hence a desired width of 300; only 2 columns fit into 250,
    // so placing uses 2 columns and 3 rows, and the desired height is 300. From the bottom-right
    // corner the first child takes the last column, at x = 200.
    const Case cases[] = {
        {"two fixed columns, an exact fit of rows", 4, {200.0f, 200.0f}, GridCountRule::CountFixedColumns, 2,
         GridCorner::CornerTopLeft, GridFillAxis::FillRowFirst, {200.0f, 200.0f},
         {{0.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 100.0f}, {100.0f, 100.0f}}},
        {"free count: desired square, placed in the columns that fit", 5, {250.0f, 300.0f}, GridCountRule::CountFree,
         2, GridCorner::CornerTopLeft, GridFillAxis::FillRowFirst, {300.0f, 300.0f},
         {{0.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 100.0f}, {100.0f, 100.0f}, {0.0f, 200.0f}}},
        {"from the bottom-right corner leftwards", 3, {300.0f, 100.0f}, GridCountRule::CountFixedColumns, 3,
         GridCorner::CornerBottomRight, GridFillAxis::FillRowFirst, {300.0f, 100.0f},
         {{200.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 0.0f}}},
        {"two fixed rows filled column first", 3, {200.0f, 200.0f}, GridCountRule::CountFixedRows, 2,
         GridCorner::CornerTopLeft, GridFillAxis::FillColumnFirst, {200.0f, 200.0f},
         {{0.0f, 0.0f}, {0.0f, 100.0f}, {100.0f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        auto* grid = NewGroup<GridLayoutGroup>(c.size);
        grid->SetCountRule(c.rule);
        grid->SetFixedCount(c.fixedCount);
        grid->SetFirstCorner(c.corner);
        grid->SetFillAxis(c.fill);
        std::vector<RectTransform*> children;
        for (int32_t i = 0; i < c.children; ++i)
            children.push_back(NewChild({}, 0));
        Relayout();
        EXPECT_FLOAT_EQ(grid->GetTotalDesired(0), c.desired.x) << c.what;
        EXPECT_FLOAT_EQ(grid->GetTotalDesired(1), c.desired.y) << c.what;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const Placed placed = PlaceOf(children[i]);
            EXPECT_NEAR(placed.x, c.cells[i].x, 1e-4f) << c.what << " child " << i;
            EXPECT_NEAR(placed.y, c.cells[i].y, 1e-4f) << c.what << " child " << i;
            EXPECT_FLOAT_EQ(placed.width, 100.0f) << c.what;
        }
        m_Objects.DestroyAll();
    }
}

TEST_F(LayoutGroupSuite, TheGridCentresItsUsedBlockAndStoresAFixedCountOfAtLeastOne)
{
    auto* grid = NewGroup<GridLayoutGroup>(Vector2(300.0f, 300.0f));
    grid->SetCellExtent(Vector2(50.0f, 40.0f));
    grid->SetCellGap(Vector2(10.0f, 0.0f));
    // Anchor 4 is the middle of the middle row, so the leftover space is halved on both axes.
    grid->SetChildAnchor(4);
    grid->SetCountRule(GridCountRule::CountFixedColumns);
    // A count of 0 would leave no column to divide the children by, so the setter raises it to 1.
    grid->SetFixedCount(0);
    EXPECT_EQ(grid->GetFixedCount(), 1);
    grid->SetFixedCount(2);
    RectTransform* first = NewChild({}, 0);
    RectTransform* second = NewChild({}, 0);
    Relayout();
    // Two cells and a gap: 110 by 40, centred in 300 by 300.
    EXPECT_FLOAT_EQ(PlaceOf(first).x, 95.0f);
    EXPECT_FLOAT_EQ(PlaceOf(second).x, 155.0f);
    EXPECT_FLOAT_EQ(PlaceOf(first).y, 130.0f);
    EXPECT_FLOAT_EQ(PlaceOf(second).height, 40.0f);
}

// A gap, cell size or cell gap that a script made NaN or infinite counts as zero: the totals and every
// child's place stay finite, as with that setting at zero.
TEST_F(LayoutGroupSuite, NonFiniteGapsAndCellSizesCountAsZero)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    enum class Kind
    {
        Horizontal,
        Vertical,
        Grid
    };
    struct Case
    {
        const char* what;
        Kind kind;
        Vector2 extent; // grids: the cell size
        Vector2 gap;    // lines: x is the gap
        Vector2 desired;
        std::vector<Placed> placed;
    };
    // Across the line the children state nothing: sized to 0.
    const std::vector<Placed> line = {{0.0f, 0.0f, 20.0f, 0.0f}, {20.0f, 0.0f, 20.0f, 0.0f}, {40.0f, 0.0f, 20.0f, 0.0f}};
    // Three children of desired size 20 with a gap of zero sit at 0, 20 and 40, a total of 60, the
    // same along a row or down a column.
    const std::vector<Placed> column = {{0.0f, 0.0f, 0.0f, 20.0f}, {0.0f, 20.0f, 0.0f, 20.0f}, {0.0f, 40.0f, 0.0f, 20.0f}};
    const std::vector<Placed> cells = {{0.0f, 0.0f, 100.0f, 100.0f}, {100.0f, 0.0f, 100.0f, 100.0f},
                                       {0.0f, 100.0f, 100.0f, 100.0f}, {100.0f, 100.0f, 100.0f, 100.0f}};
    // A cell width counted as zero still leaves the finite gap of 10, so the second column starts
    // at 10 and the desired width is 2 * 0 + 10 = 10. The height of 100 is unaffected.
    const std::vector<Placed> flat = {{0.0f, 0.0f, 0.0f, 100.0f}, {10.0f, 0.0f, 0.0f, 100.0f},
                                      {0.0f, 100.0f, 0.0f, 100.0f}, {10.0f, 100.0f, 0.0f, 100.0f}};
    const Case cases[] = {
        {"a NaN gap across a row", Kind::Horizontal, {}, {kNaN, 0.0f}, {60.0f, 0.0f}, line},
        {"an infinite gap across a row", Kind::Horizontal, {}, {kInf, 0.0f}, {60.0f, 0.0f}, line},
        {"a gap of minus infinity down a column", Kind::Vertical, {}, {-kInf, 0.0f}, {0.0f, 60.0f}, column},
        {"a NaN gap down a column", Kind::Vertical, {}, {kNaN, 0.0f}, {0.0f, 60.0f}, column},
        {"a grid's NaN and infinite cell gaps", Kind::Grid, {100.0f, 100.0f}, {kNaN, kInf}, {200.0f, 200.0f}, cells},
        {"a grid's NaN cell width", Kind::Grid, {kNaN, 100.0f}, {10.0f, 0.0f}, {10.0f, 200.0f}, flat},
        {"a grid's infinite cell width", Kind::Grid, {kInf, 100.0f}, {10.0f, 0.0f}, {10.0f, 200.0f}, flat},
    };
    for (const Case& c : cases)
    {
        std::vector<RectTransform*> children;
        if (c.kind == Kind::Grid)
        {
            auto* grid = NewGroup<GridLayoutGroup>(Vector2(200.0f, 200.0f));
            grid->SetCountRule(GridCountRule::CountFixedColumns);
            grid->SetFixedCount(2);
            grid->SetCellExtent(c.extent);
            grid->SetCellGap(c.gap);
            for (int32_t i = 0; i < 4; ++i)
                children.push_back(NewChild({}, 0));
        }
        else
        {
            const bool vertical = c.kind == Kind::Vertical;
            const Vector2 size = vertical ? Vector2(50.0f, 80.0f) : Vector2(80.0f, 50.0f);
            LinearLayoutGroup* group = vertical ? static_cast<LinearLayoutGroup*>(NewGroup<VerticalLayoutGroup>(size))
                                                : static_cast<LinearLayoutGroup*>(NewGroup<HorizontalLayoutGroup>(size));
            group->SetItemGap(c.gap.x);
            // Expanding is off on both axes, so the groups' spare length does not enlarge the
            // children and the expected places follow from the stated sizes and the gap alone.
            group->SetExpandChildWidth(false);
            group->SetExpandChildHeight(false);
            for (int32_t i = 0; i < 3; ++i)
                children.push_back(NewChild({10.0f, 20.0f, 0.0f}, vertical ? 1 : 0, Vector2(50.0f, 50.0f)));
        }
        Relayout();
        // Fetched as the common base, so the same checks read the totals of lines and grids.
        auto* group = m_Group->GetComponentOfType<LayoutGroupBase>();
        EXPECT_FLOAT_EQ(group->GetTotalDesired(0), c.desired.x) << c.what;
        EXPECT_FLOAT_EQ(group->GetTotalDesired(1), c.desired.y) << c.what;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const Placed placed = PlaceOf(children[i]);
            EXPECT_NEAR(placed.x, c.placed[i].x, 1e-4f) << c.what << " child " << i;
            EXPECT_NEAR(placed.y, c.placed[i].y, 1e-4f) << c.what << " child " << i;
            EXPECT_NEAR(placed.width, c.placed[i].width, 1e-4f) << c.what << " child " << i;
            EXPECT_NEAR(placed.height, c.placed[i].height, 1e-4f) << c.what << " child " << i;
        }
        m_Objects.DestroyAll();
    }
}

TEST_F(LayoutGroupSuite, AChangeAsksForARelayoutAndDisablingAsksThroughTheGroupsOwnRect)
{
    Node* outer = m_Objects.Object("outer");
    outer->AddComponentOfType<VerticalLayoutGroup>();
    auto* group = NewGroup<HorizontalLayoutGroup>(Vector2(100.0f, 20.0f));
    // With the group nested, the outer group has to lay out again when the inner one changes, so a
    // request queues one entry for the whole tree.
    m_Group->get_transform()->SetParent(outer->get_transform(), false);
    // Creating and parenting the groups has already queued requests; running them gives the counts
    // below a start from zero.
    TavixEngine::Canvas::SendWillRenderCanvases();
    auto queued = [] { return CanvasRebuildQueue::GetInstance()->layoutQueue->get_Count(); };
    ASSERT_EQ(queued(), 0);
    group->SetItemGap(0.0f);
    EXPECT_EQ(queued(), 0) << "an unchanged value asks nothing";
    group->SetItemGap(4.0f);
    EXPECT_EQ(queued(), 1);
    TavixEngine::Canvas::SendWillRenderCanvases();
    // The setter compares the record by identity, so handing back the one it already holds is no
    // change.
    group->SetPadding(group->GetPadding());
    EXPECT_EQ(queued(), 0) << "the same offset record";
    group->set_enabled(false);
    EXPECT_EQ(queued(), 1) << "the outer group lays out again without it";
    group->SetItemGap(8.0f);
    // Works off the request left by the disabling, so that the zero below speaks for the last
    // setter call alone.
    TavixEngine::Canvas::SendWillRenderCanvases();
    group->SetItemGap(9.0f);
    EXPECT_EQ(queued(), 0) << "a disabled group asks nothing";
}

// The pass that is running has already passed the group: its relayout is asked again in the next frame.
TEST(LayoutGroupDeferral, ARelayoutAskedDuringLayoutIsQueuedInTheNextFrame)
{
    // The deferred request waits for a later frame's step, so the test drives time and the delayed
    // calls by hand. The clock is installed before the objects exist and removed after they are
    // destroyed, so any call they schedule goes to this clock.
    ManualFrameClock clock;
    clock.Install(0.1);
    UiFrameworkTests::MadeObjects objects;
    Node* groupObject = objects.Object("group");
    RectOf(groupObject)->set_sizeDelta(Vector2(100.0f, 20.0f));
    auto* group = groupObject->AddComponentOfType<HorizontalLayoutGroup>();
    Node* child = objects.Object("child", groupObject);
    child->AddComponentOfType<GapChanger>();
    auto queued = [] { return CanvasRebuildQueue::GetInstance()->layoutQueue->get_Count(); };
    // One whole frame in its usual order: time moves on, delayed calls run, and canvases are laid
    // out last, so a request made by a delayed call is served in the same frame.
    auto frame = [&] {
        clock.Advance(0.1);
        clock.calls->Update(FramePass);
        TavixEngine::Canvas::SendWillRenderCanvases();
    };

    TavixEngine::Canvas::SendWillRenderCanvases(); // lays out; the child changes the gap meanwhile
    EXPECT_FLOAT_EQ(group->GetItemGap(), 7.0f);
    // The new gap is already stored, but the group has not been laid out with it yet. The request
    // is waiting as a delayed call, not in the queue.
    EXPECT_EQ(queued(), 0) << "not queued into the run that asked";
    // These two steps are done without the layout that follows in a full frame, so that the queued
    // request can be seen before it is served.
    clock.Advance(0.1);
    clock.calls->Update(FramePass); // the next frame's coroutine step asks for the relayout
    EXPECT_EQ(queued(), 1);
    // This layout calls the child again, but its done flag keeps it from changing the gap, so no
    // further request follows.
    frame();
    EXPECT_EQ(queued(), 0) << "laid out in that frame, and asked only once";
    objects.DestroyAll();
    clock.Remove();
}
