#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/InputEvents/InputEvent.h"

// A double-ended queue of InputEvents stored by value in blocks of 64. Clear keeps up to two blocks,
// so a steady few events per frame allocate nothing. Indices are checked: out of range reads null
// and erases nothing. Main thread only.
class InputEventQueue
{
public:
    static constexpr int kBlockSize = 64;

    InputEventQueue() = default;
    InputEventQueue(const InputEventQueue&) = delete;
    InputEventQueue& operator=(const InputEventQueue&) = delete;
    ~InputEventQueue();

    // Appends a copy at the back; false when a block could not be allocated.
    bool Push(const InputEvent& event);
    // The front event into out (its old text freed), then removed; false when empty.
    bool PopFront(InputEvent& out);
    void RemoveFront();
    void Clear();
    int Count() const { return m_Size; }
    // The event index places from the front, or null.
    InputEvent* At(int index);
    // Removes that event, moving the shorter side; false when out of range.
    bool EraseAt(int index);
    // The event nearest the back for that display, or null.
    InputEvent* FindLastForDisplay(int display);

private:
    InputEvent* Slot(int position) { return m_Blocks[static_cast<size_t>(position / kBlockSize)] + position % kBlockSize; }
    void FreeFirstBlocks(int count);

    dynamic_array<InputEvent*> m_Blocks{MemoryLabel::Input};
    int m_Start = 0; // position of the front event, counted from the first block's first slot
    int m_Size = 0;
};

// The process's queue: created in the runtime initialisation pass, destroyed in the clean-up pass;
// null outside that span.
InputEventQueue* GetInputEventQueue();
