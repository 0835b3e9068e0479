/*
 * Checks how a RectTransform derives its rectangle and local position from anchors, pivot, size
 * delta and anchored position, and which objects are told when the result changes. Messages pile
 * up in the fixture until TakeMessages hands them over, so tests empty the queue after setup to
 * see just what the next step sent. Where MakePanel supplies the parent, the expected numbers
 * follow from its 200 x 100 size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/RectTransformRectEdits.h"
#include "Tests/Runtime/Objects/TransformTestFixture.h"

using UI::RectTransform;

namespace
{
// Keeps the order and any repeats, so a comparison also catches a message sent twice or out of
// turn.
std::vector<std::string> DimensionMessages(const std::vector<TransformTest::Message>& messages)
{
    std::vector<std::string> names;
    for (const TransformTest::Message& message : messages)
    {
        if (message.name == "OnRectTransformDimensionsChange")
            names.push_back(message.object);
    }
    return names;
}
} // namespace

class RectTransformTest : public TransformTest
{
protected:
    // A 200 x 100 rect transform under a plain transform.
    RectTransform* MakePanel(const char* name)
    {
        RectTransform* panel = MakeAs<RectTransform>(name, Make("Canvas"));
        panel->SetSizeDelta(Vector2f(200, 100));
        return panel;
    }
};

TEST_F(RectTransformTest, DefaultLayoutUnderAPlainParent)
{
    Transform* parent = Make("P");
    RectTransform* rect = MakeAs<RectTransform>("R", parent);
    rect->SetLocalPositionNotify(Vector3f(0, 0, 7));
    rect->SetAnchoredPosition(Vector2f::zero);
    // A plain parent has no rectangle to stretch against, so the default 100 x 100 size stands
    // alone; the centred pivot puts its corner at -0.5 * 100 = -50.
    EXPECT_EQ(rect->GetRect(), Rectf(-50, -50, 100, 100));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 7));
}

TEST_F(RectTransformTest, LayoutAgainstTheParentRectangle)
{
    struct Case
    {
        Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
        Rectf rect;
        Vector3f localPosition;
    };
    // Size is the anchor span times the parent's size plus sizeDelta, and the corner is -pivot *
    // size. In the last row the width is 1 * 200 - 20 = 180 and the height 0 * 100 + 10 = 10, so
    // the corner is (-90, 0). The position is the point the pivot picks between the anchors, plus
    // anchoredPosition: in the second row the parent's corner (-100, -50) plus (10, 20) gives
    // (-90, -30).
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {-100, -50, 200, 100}, {0, 0, 0}},
        {{0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0}, {0, 0, 30, 40}, {-90, -30, 0}},
        {{1, 1}, {1, 1}, {0, 0}, {20, 20}, {1, 1}, {-20, -20, 20, 20}, {100, 50, 0}},
        {{0, 0.5f}, {1, 0.5f}, {0, 5}, {-20, 10}, {0.5f, 0}, {-90, 0, 180, 10}, {0, 5, 0}},
    };
    RectTransform* panel = MakePanel("Panel");
    RectTransform* rect = MakeAs<RectTransform>("R", panel);
    // One object serves all rows, so each row sets all five inputs and inherits nothing from the
    // one before.
    for (const Case& c : cases)
    {
        rect->SetAnchorMin(c.anchorMin);
        rect->SetAnchorMax(c.anchorMax);
        rect->SetAnchoredPosition(c.anchoredPosition);
        rect->SetSizeDelta(c.sizeDelta);
        rect->SetPivot(c.pivot);
        EXPECT_EQ(rect->GetRect(), c.rect);
        EXPECT_EQ(rect->GetLocalPosition(), c.localPosition);
    }
}

TEST_F(RectTransformTest, ValuesWithinTenUlpsChangeNothing)
{
    RectTransform* rect = MakePanel("Panel");
    TakeMessages();
    auto ulpsAway = [](float value, int ulps) {
        for (int i = 0; i < ulps; ++i)
            value = std::nextafter(value, 1e9f);
        return value;
    };
    // One ulp is 2^-16 at 200 and 2^-17 at 100, so the ignored change is about 0.00015 and the
    // reported one about 0.00008: the margin counts ulps, not distance.
    rect->SetSizeDelta(Vector2f(ulpsAway(200.0f, 10), 100.0f));
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(200, 100));
    rect->SetSizeDelta(Vector2f(200.0f, ulpsAway(100.0f, 11)));
    EXPECT_EQ(DimensionMessages(TakeMessages()), std::vector<std::string>{"Panel"});
}

// The count of rectangle changes moves with each change of some rectangle (the child one a parent's
// size stretches, or one marked stale), and not for a move that keeps every size or a value within the
// equality margin: a reader that sees it unchanged may keep the rectangles it read.
TEST_F(RectTransformTest, TheRectangleCountMovesExactlyWhenSomeRectangleChanges)
{
    RectTransform* panel = MakePanel("Panel");
    RectTransform* stretched = MakeAs<RectTransform>("Stretched", panel);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    // Brings the rectangle up to date first, because reading a stale one moves the count by
    // itself, as the sixth row shows.
    stretched->GetRect();
    struct Case
    {
        const char* what;
        void (*change)(RectTransform* panel, RectTransform* stretched);
        bool moves;
    };
    // The rows build on each other and must stay in this order: the second repeats the size the
    // first set, and the last two need the reset before them.
    const Case cases[] = {
        {"a new size", [](RectTransform* p, RectTransform*) { p->SetSizeDelta(Vector2f(240, 100)); }, true},
        {"the same size again", [](RectTransform* p, RectTransform*) { p->SetSizeDelta(Vector2f(240, 100)); }, false},
        {"a move keeps every size", [](RectTransform* p, RectTransform*) { p->SetAnchoredPosition(Vector2f(5, 6)); }, false},
        {"a child's new pivot moves its rectangle", [](RectTransform*, RectTransform* r) { r->SetPivot(Vector2f(0, 0)); }, true},
        {"a reset marks the rectangle stale", [](RectTransform*, RectTransform* r) { r->Reset(); }, true},
        {"reading the stale rectangle computes it anew", [](RectTransform*, RectTransform* r) { r->GetRect(); }, true},
        {"reading it again", [](RectTransform*, RectTransform* r) { r->GetRect(); }, false},
    };
    for (const Case& c : cases)
    {
        const uint64_t before = RectTransformRectEdits();
        c.change(panel, stretched);
        EXPECT_EQ(RectTransformRectEdits() != before, c.moves) << c.what;
    }
}

TEST_F(RectTransformTest, ParentSizeChangeReachesChildrenFirst)
{
    RectTransform* panel = MakePanel("Panel");
    RectTransform* a = MakeAs<RectTransform>("A", panel);
    a->SetAnchorMin(Vector2f(0, 0));
    a->SetAnchorMax(Vector2f(1, 1));
    RectTransform* a1 = MakeAs<RectTransform>("A1", a);
    // anchorMin keeps its default, so the anchors lie apart and A1's size follows A's: a change of
    // the panel has to reach this grandchild too.
    a1->SetAnchorMax(Vector2f(1, 1));
    RectTransform* fixed = MakeAs<RectTransform>("Fixed", panel); // anchors together: size does not follow
    fixed->GetRect();
    TakeMessages();

    panel->SetSizeDelta(Vector2f(300, 100));
    EXPECT_EQ(DimensionMessages(TakeMessages()), (std::vector<std::string>{"A1", "A", "Panel"}));
    EXPECT_EQ(a->GetRect().width, 300.0f + 100.0f);
}

TEST_F(RectTransformTest, MovingThePositionMovesTheAnchoredPosition)
{
    RectTransform* rect = MakeAs<RectTransform>("R", MakePanel("Panel"));
    rect->SetAnchoredPosition(Vector2f(1, 2));
    const Vector3f local = rect->GetLocalPosition();
    rect->SetLocalPositionNotify(local + Vector3f(5, 0, 0));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(6, 2));
    EXPECT_EQ(rect->GetLocalPosition(), local + Vector3f(5, 0, 0));

    // Changes made by layout or sibling order are not the user's moves.
    for (uint32_t flags : {0x81u, 0x101u})
    {
        // Stores the position without the notifying call, so the test itself chooses the flags
        // reported next. Both values share bit 0x1 and add one more, 0x80 or 0x100.
        rect->SetLocalPosition(rect->GetLocalPosition() + Vector3f(1, 0, 0));
        rect->SetChangedFlags(flags);
        EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(6, 2)) << flags;
    }
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPositionAndSize)
{
    RectTransform* from = MakePanel("From");
    RectTransform* to = MakePanel("To");
    to->SetSizeDelta(Vector2f(50, 60));
    to->GetParent()->SetLocalPositionNotify(Vector3f(30, 10, 0));
    RectTransform* rect = MakeAs<RectTransform>("R", from);
    rect->SetAnchorMin(Vector2f(0, 0));
    rect->SetAnchorMax(Vector2f(1, 1));
    // Makes the rectangle 180 x 80. Under the 50 x 60 parent the same anchors need a size delta of
    // (130, 20) for that, so the old delta cannot simply be carried over.
    rect->SetSizeDelta(Vector2f(-20, -20));
    const Vector3f world = rect->GetPosition();
    const Rectf before = rect->GetRect();

    ASSERT_TRUE(rect->SetParent(to, Transform::kWorldPositionStays));
    const Rectf after = rect->GetRect();
    EXPECT_NEAR(after.width, before.width, 1e-4f);
    EXPECT_NEAR(after.height, before.height, 1e-4f);
    EXPECT_NEAR(rect->GetPosition().x, world.x, 1e-4f);
    EXPECT_NEAR(rect->GetPosition().y, world.y, 1e-4f);
}

TEST_F(RectTransformTest, RemovalAndLoadMessages)
{
    RectTransform* rect = MakeAs<RectTransform>("R");
    MakeAs<RectTransform>("Child", rect);
    TakeMessages();
    rect->Deactivate(1);
    // Parent before child here, the reverse of the order in which size changes are announced.
    const std::vector<Message> removed = {{"OnRectTransformRemoved", "R", 0}, {"OnRectTransformRemoved", "Child", 0}};
    EXPECT_EQ(TakeMessages(), removed);

    rect->SetSizeDelta(Vector2f(1, 1));
    TakeMessages();
    rect->SetAnchoredPositionDirect(Vector2f(3, 3)); // stored as loading would, without layout
    rect->Reset();
    rect->OnAfterLoad(8); // woken by activation: laid out, but silently
    EXPECT_TRUE(DimensionMessages(TakeMessages()).empty());
    // Back at the default 100 x 100: the reset replaced the 1 x 1 size delta set above.
    EXPECT_EQ(rect->GetRect(), Rectf(-50, -50, 100, 100));
}
