/*
 * Checks InputEvent's copying of its text and the order, bounds and ownership rules of
 * InputEventQueue. The ordering test numbers its events through clickCount and applies each push,
 * pop and erase to a std::deque as well, so any mismatch shows as a wrong number at a known index.
 * Most tests use a local queue; the last one uses the process-wide queue and must leave it empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "Runtime/InputEvents/InputEventQueue.h"

namespace
{
InputEvent EventNumbered(int number, int display = 0)
{
    InputEvent event(display);
    event.type = InputEvent::kMouseMove;
    event.clickCount = number;
    return event;
}

// The queue's click counts front to back, checked against a model.
void ExpectSameOrder(InputEventQueue& queue, const std::deque<int>& model)
{
    // A failed ASSERT leaves only this helper, but it does so before the loop, so At is not
    // dereferenced past a queue that is too short.
    ASSERT_EQ(queue.Count(), static_cast<int>(model.size()));
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(queue.At(static_cast<int>(i))->clickCount, model[i]) << i;
}
} // namespace

TEST(InputEvent, InitialisedForADisplayAndCopiedWithItsOwnText)
{
    // The layout is fixed at compile time: adding or reordering a field that moves one of these
    // offsets stops the build.
    static_assert(offsetof(InputEvent, mousePosition) == 8 && offsetof(InputEvent, button) == 24 &&
                  offsetof(InputEvent, clickCount) == 36 && offsetof(InputEvent, keyCode) == 42 &&
                  offsetof(InputEvent, displayIndex) == 44 && offsetof(InputEvent, text) == 48);
    InputEvent event(3);
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.displayIndex, 3);
    EXPECT_EQ(event.text, nullptr);

    event.SetText("copy");
    InputEvent copy(event);
    ASSERT_NE(copy.text, nullptr);
    EXPECT_NE(copy.text, event.text);
    EXPECT_STREQ(copy.text, "copy");
    InputEvent assigned(0);
    assigned.SetText("old");
    assigned = event;
    EXPECT_STREQ(assigned.text, "copy");
    // Assigning an event without text over one that has text must leave null, not the old string.
    assigned = InputEvent(1);
    EXPECT_EQ(assigned.text, nullptr);
    EXPECT_EQ(assigned.displayIndex, 1);
}

TEST(InputEventQueue, KeepsOrderAcrossBlocksWhilePushingPoppingAndErasing)
{
    InputEventQueue queue;
    std::deque<int> model;
    int next = 0;
    // Grow over several blocks, drain most from the front, grow again.
    for (int i = 0; i < 200; ++i, ++next)
    {
        queue.Push(EventNumbered(next));
        model.push_back(next);
    }
    InputEvent out;
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_TRUE(queue.PopFront(out));
        EXPECT_EQ(out.clickCount, model.front());
        model.pop_front();
    }
    for (int i = 0; i < 100; ++i, ++next)
    {
        queue.Push(EventNumbered(next));
        model.push_back(next);
    }
    // 200 pushed, 150 popped and 100 pushed again leaves 150 events, numbered 150 to 299.
    ExpectSameOrder(queue, model);

    // Erase near the front, near the back, at both ends.
    for (int index : {3, 140, 0, 146, 70})
    {
        // Each erase shortens the queue, so 146 is the last index when its turn comes: 150 events
        // less three.
        ASSERT_TRUE(queue.EraseAt(index));
        model.erase(model.begin() + index);
        ExpectSameOrder(queue, model);
    }
    queue.RemoveFront();
    model.pop_front();
    ExpectSameOrder(queue, model);
}

TEST(InputEventQueue, IndicesOutOfRangeReadNothing)
{
    InputEventQueue queue;
    InputEvent out(7);
    EXPECT_FALSE(queue.PopFront(out));
    // A failed pop leaves the caller's event untouched.
    EXPECT_EQ(out.displayIndex, 7);
    EXPECT_EQ(queue.At(0), nullptr);
    EXPECT_FALSE(queue.EraseAt(0));
    queue.RemoveFront();

    queue.Push(EventNumbered(1));
    queue.Push(EventNumbered(2));
    // With two events queued, 2 is the first index past the end.
    for (int index : {-1, 2, 1 << 30, -(1 << 30)})
    {
        EXPECT_EQ(queue.At(index), nullptr) << index;
        EXPECT_FALSE(queue.EraseAt(index)) << index;
    }
    EXPECT_EQ(queue.Count(), 2);
}

TEST(InputEventQueue, PopFrontCopiesTheTextAndFreesTheOldOne)
{
    InputEventQueue queue;
    InputEvent event(0);
    event.SetText("first");
    queue.Push(event);
    // The queue must hold its own copy, or this change would show up in the popped event.
    event.SetText("changed after the push");

    InputEvent out(0);
    out.SetText("to be replaced");
    ASSERT_TRUE(queue.PopFront(out));
    EXPECT_STREQ(out.text, "first");
    EXPECT_EQ(queue.Count(), 0);
}

TEST(InputEventQueue, FindsTheLastEventOfADisplay)
{
    InputEventQueue queue;
    queue.Push(EventNumbered(1, 0));
    queue.Push(EventNumbered(2, 1));
    queue.Push(EventNumbered(3, 0));
    queue.Push(EventNumbered(4, 2));
    ASSERT_NE(queue.FindLastForDisplay(0), nullptr);
    // Display 0 has events 1 and 3; the later one wins.
    EXPECT_EQ(queue.FindLastForDisplay(0)->clickCount, 3);
    EXPECT_EQ(queue.FindLastForDisplay(2)->clickCount, 4);
    EXPECT_EQ(queue.FindLastForDisplay(5), nullptr);
}

TEST(InputEventQueue, ClearEmptiesAndTheQueueServesAgain)
{
    InputEventQueue queue;
    for (int frame = 0; frame < 5; ++frame)
    {
        // Frames alternate between 10 and 110 events, so index 9 exists in the small ones too.
        for (int i = 0; i < 10 + 100 * (frame % 2); ++i)
        {
            InputEvent event = EventNumbered(i);
            event.SetText("owned");
            queue.Push(event);
        }
        EXPECT_EQ(queue.At(9)->clickCount, 9);
        queue.Clear();
        EXPECT_EQ(queue.Count(), 0);
        EXPECT_EQ(queue.At(0), nullptr);
    }
}

TEST(InputEventQueue, TheProcessQueueExistsWhileTheRuntimeRuns)
{
    InputEventQueue* queue = GetInputEventQueue();
    ASSERT_NE(queue, nullptr);
    queue->Push(EventNumbered(5));
    EXPECT_EQ(GetInputEventQueue()->Count(), 1);
    queue->Clear();
}
