#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ImmediateGui/GUIClipStack.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
InputEvent MouseEvent(int type, Vector2f position, Vector2f delta = Vector2f(0.0f, 0.0f))
{
    InputEvent event(0);
    event.type = type;
    event.mousePosition = position;
    event.delta = delta;
    return event;
}
} // namespace

// A rectangle starting left of its parent is cut to the parent, and the caller's scroll offset takes
// the part cut away; the mouse is localised to the new clip.
TEST(GUIClipStack, PushCutsToTheParentAndCorrectsTheScrollOffset)
{
    GUIClipStack stack;
    InputEvent event = MouseEvent(kEventMouseDown, Vector2f(15.0f, 25.0f));
    stack.Begin(event);
    Vector2f scroll(0.0f, 0.0f);
    stack.Push(event, Rectf(10.0f, 20.0f, 100.0f, 50.0f), scroll, Vector2f(0.0f, 0.0f), false);
    EXPECT_EQ(event.mousePosition.x, 5.0f);
    EXPECT_EQ(event.mousePosition.y, 5.0f);
    Vector2f inner(0.0f, 0.0f);
    stack.Push(event, Rectf(-20.0f, 0.0f, 50.0f, 10.0f), inner, Vector2f(0.0f, 0.0f), false);
    const GUIClipRecord& top = stack.GetRecords().back();
    EXPECT_EQ(top.clipRect, Rectf(10.0f, 20.0f, 30.0f, 10.0f));
    EXPECT_EQ(inner.x, -20.0f);
    EXPECT_EQ(top.scrollOffset.x, -20.0f);
    EXPECT_EQ(stack.GetVisibleRect(), Rectf(20.0f, 0.0f, 30.0f, 10.0f));
    // Local coordinates of the inner clip count from the rectangle pushed, before the cut.
    EXPECT_EQ(stack.ScreenToLocal(Vector2f(10.0f, 20.0f)), Vector2f(20.0f, 0.0f));
    EXPECT_TRUE(stack.IsMouseInsideClip());

    // Wholly outside the parent: an empty clip and an infinite clip-texture scale.
    Vector2f outside(0.0f, 0.0f);
    stack.Push(event, Rectf(500.0f, 0.0f, 20.0f, 20.0f), outside, Vector2f(0.0f, 0.0f), false);
    EXPECT_EQ(stack.GetRecords().back().clipRect.width, 0.0f);
    EXPECT_FALSE(stack.IsMouseInsideClip());
    EXPECT_TRUE(std::isinf(MakeGUIClipTextureMatrix(stack.GetVisibleRect()).Get(0, 0)));
    stack.Pop(event);
    stack.Pop(event);
    stack.Pop(event);
    stack.End(event);
    EXPECT_EQ(event.mousePosition, Vector2f(15.0f, 25.0f));
}

// The mouse on a clip's right or bottom edge is outside; a scroll event keeps its wheel delta while
// other events get their delta in local coordinates.
TEST(GUIClipStack, HalfOpenInsideTestAndScrollDelta)
{
    struct Case
    {
        int type;
        Vector2f mouse;
        bool inside;
        Vector2f delta; // after the push
    };
    const Case cases[] = {
        {kEventMouseDrag, Vector2f(40.0f, 20.0f), true, Vector2f(2.0f, 2.0f)},
        {kEventMouseDrag, Vector2f(50.0f, 20.0f), false, Vector2f(2.0f, 2.0f)},
        {kEventMouseDrag, Vector2f(20.0f, 40.0f), false, Vector2f(2.0f, 2.0f)},
        {kEventScroll, Vector2f(20.0f, 20.0f), true, Vector2f(0.0f, 3.0f)},
    };
    for (const Case& c : cases)
    {
        GUIClipStack stack;
        InputEvent event = MouseEvent(c.type, c.mouse, c.type == kEventScroll ? Vector2f(0.0f, 3.0f) : Vector2f(2.0f, 2.0f));
        stack.Begin(event);
        Vector2f scroll(0.0f, 0.0f);
        stack.Push(event, Rectf(10.0f, 10.0f, 40.0f, 30.0f), scroll, Vector2f(0.0f, 0.0f), false);
        EXPECT_EQ(stack.IsMouseInsideClip(), c.inside) << c.mouse.x << ", " << c.mouse.y;
        EXPECT_EQ(event.delta, c.delta) << c.type;
        stack.Pop(event);
        EXPECT_EQ(event.delta, c.delta) << c.type;
        stack.End(event);
    }
}

// The reset-offset form scales the clip by the GUI matrix and takes its translation as the scroll offset.
TEST(GUIClipStack, ResetOffsetUsesTheMatrix)
{
    GUIClipStack stack;
    InputEvent event = MouseEvent(kEventLayout, Vector2f(0.0f, 0.0f));
    stack.Begin(event);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = 2.0f;
    matrix.Get(1, 1) = 2.0f;
    matrix.Get(0, 3) = 8.0f;
    matrix.Get(1, 3) = 4.0f;
    stack.SetMatrix(event, matrix);
    EXPECT_EQ(stack.GetInverseMatrix().Get(0, 0), 0.5f);
    Vector2f scroll(0.0f, 0.0f);
    stack.Push(event, Rectf(0.0f, 0.0f, 100.0f, 60.0f), scroll, Vector2f(1.0f, 1.0f), true);
    const GUIClipRecord& top = stack.GetRecords().back();
    EXPECT_NEAR(scroll.x, 4.0f, 1e-4f);
    EXPECT_NEAR(scroll.y, 2.0f, 1e-4f);
    EXPECT_NEAR(top.clipRect.width, 50.0f, 1e-3f);
    EXPECT_NEAR(top.clipRect.x, 25.0f, 1e-3f);
    EXPECT_NEAR(top.renderOffset.x, 1.0f + 4.0f + 25.0f, 1e-3f);
    stack.Pop(event);
    stack.End(event);
}

// Every misuse is logged with its own message and changes nothing it should not.
TEST(GUIClipStack, MisuseMessages)
{
    ConsoleCapture console;
    GUIClipStack stack;
    InputEvent event = MouseEvent(kEventMouseDown, Vector2f(5.0f, 5.0f));
    Vector2f scroll(0.0f, 0.0f);
    stack.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
    EXPECT_TRUE(console.Contains("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(stack.GetRecords().empty());

    stack.Begin(event);
    stack.Pop(event);
    EXPECT_TRUE(console.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(stack.GetRecords().size(), 1u);

    Matrix4x4f singular = Matrix4x4f::identity;
    singular.Get(2, 2) = 0.0f;
    stack.SetMatrix(event, singular);
    EXPECT_TRUE(console.Contains("Ignoring invalid matrix assinged to GUI.matrix"));
    EXPECT_EQ(stack.GetMatrix().Get(2, 2), 1.0f);

    stack.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
    stack.End(event);
    EXPECT_TRUE(console.Contains("You are pushing more GUIClips than you are popping"));
    stack.Clear();
    stack.End(event);
    EXPECT_TRUE(console.Contains("You are popping more GUIClips than you are pushing"));

    // A used or ignored event ends without any balance check.
    const size_t before = console.Text().size();
    for (int type : {int(kEventUsed), int(kEventIgnore)})
    {
        stack.Begin(event);
        stack.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
        event.type = type;
        stack.End(event);
        event.type = kEventMouseDown;
    }
    EXPECT_EQ(console.Text().size(), before);
}

// The clip texture matrix maps the visible rectangle onto texture coordinates 1/16 to 15/16.
TEST(GUIClipStack, ClipTextureMatrixMapsTheVisibleRectOntoTheInnerTexels)
{
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(10.0f, 20.0f, 40.0f, 80.0f));
    const Vector3f low = m.MultiplyPoint3(Vector3f(10.0f, 20.0f, 5.0f));
    const Vector3f high = m.MultiplyPoint3(Vector3f(50.0f, 100.0f, 5.0f));
    EXPECT_FLOAT_EQ(low.x, 0.0625f);
    EXPECT_FLOAT_EQ(low.y, 0.0625f);
    EXPECT_FLOAT_EQ(high.x, 0.9375f);
    EXPECT_FLOAT_EQ(high.y, 0.9375f);
    EXPECT_EQ(low.z, 1.0f);
}
