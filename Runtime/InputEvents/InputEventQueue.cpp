/*
 * Queues input events in blocks of raw memory, constructing an event in its slot on a push and
 * destroying it there on removal. A slot is found from a running position, m_Start plus the index,
 * split into a block number and an offset. Pushes add blocks at the back, and removals advance
 * m_Start until a leading block can be freed. A pointer from At or FindLastForDisplay refers to a
 * slot, so it must not be kept across a removal.
 */
#include "Runtime/InputEvents/InputEventQueue.h"

#include <new>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/StaticContainer.h"

namespace
{
constexpr size_t kBlockBytes = sizeof(InputEvent) * InputEventQueue::kBlockSize;
static_assert(kBlockBytes == 4096);
// Once two whole blocks lie before the front, the first is freed.
constexpr int kFreeFirstBlockAt = 2 * InputEventQueue::kBlockSize;

constinit StaticContainer<InputEventQueue> s_InputEventQueue = {{nullptr, MemoryLabel::Input, 16}};
const StaticContainerRegistrar<InputEventQueue> s_InputEventQueueRegistrar(s_InputEventQueue, "InputEventQueue",
                                                                           "GUIEventManager", kStaticContainerCreateAtInit);
} // namespace

InputEventQueue* GetInputEventQueue()
{
    return s_InputEventQueue.Get();
}

InputEventQueue::~InputEventQueue()
{
    // Events must be destroyed while their blocks still exist; the blocks that Clear keeps are
    // freed by the next call.
    Clear();
    FreeFirstBlocks(static_cast<int>(m_Blocks.size()));
}

void InputEventQueue::FreeFirstBlocks(int count)
{
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        TAVIX_FREE(MemoryLabel::Input, m_Blocks[static_cast<size_t>(i)]);
    m_Blocks.erase(0, static_cast<size_t>(count));
}

bool InputEventQueue::Push(const InputEvent& event)
{
    // With m_Start 64 and 64 events, the position is 128, which is block 2, offset 0, so a third
    // block is allocated if only two exist.
    const int position = m_Start + m_Size;
    while (static_cast<size_t>(position / kBlockSize) >= m_Blocks.size())
    {
        void* block = TAVIX_MALLOC(MemoryLabel::Input, kBlockBytes);
        if (block == nullptr)
            return false;
        m_Blocks.push_back(static_cast<InputEvent*>(block));
    }
    // The slot is raw memory, so the event is constructed there; assignment would treat leftover
    // bytes as an owned text pointer.
    new (Slot(position)) InputEvent(event);
    ++m_Size;
    return true;
}

bool InputEventQueue::PopFront(InputEvent& out)
{
    if (m_Size == 0)
        return false;
    out = *Slot(m_Start);
    RemoveFront();
    return true;
}

void InputEventQueue::RemoveFront()
{
    if (m_Size == 0)
        return;
    Slot(m_Start)->~InputEvent();
    ++m_Start;
    --m_Size;
    if (m_Start >= kFreeFirstBlockAt)
    {
        // At m_Start 128, dropping block 0 renumbers the rest, so m_Start falls to 64 and still
        // names the same slot.
        FreeFirstBlocks(1);
        m_Start -= kBlockSize;
    }
}

void InputEventQueue::Clear()
{
    for (int i = 0; i < m_Size; ++i)
        Slot(m_Start + i)->~InputEvent();
    m_Size = 0;
    const int keep = m_Blocks.size() < 2 ? static_cast<int>(m_Blocks.size()) : 2;
    // Frees from the back: the kept blocks are the first ones.
    for (size_t i = static_cast<size_t>(keep); i < m_Blocks.size(); ++i)
        TAVIX_FREE(MemoryLabel::Input, m_Blocks[i]);
    m_Blocks.resize_uninitialized(static_cast<size_t>(keep));
    // Start mid-way, so that either end has room before another block is needed.
    m_Start = keep == 2 ? kBlockSize : keep * kBlockSize / 2;
}

InputEvent* InputEventQueue::At(int index)
{
    // The unsigned cast turns a negative index into a huge value, so one comparison rejects both
    // ends.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_Size))
        return nullptr;
    return Slot(m_Start + index);
}

bool InputEventQueue::EraseAt(int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_Size))
        return false;
    // With 10 events, index 3 moves events 2, 1 and 0 back one place, while index 7 moves 8 and 9
    // forward. The vacated end slot is then destroyed.
    if (index < m_Size / 2)
    {
        // Shift the front side back by one, then drop the front.
        for (int i = index; i > 0; --i)
            *Slot(m_Start + i) = std::move(*Slot(m_Start + i - 1));
        RemoveFront();
    }
    else
    {
        for (int i = index; i + 1 < m_Size; ++i)
            *Slot(m_Start + i) = std::move(*Slot(m_Start + i + 1));
        Slot(m_Start + m_Size - 1)->~InputEvent();
        --m_Size;
    }
    return true;
}

InputEvent* InputEventQueue::FindLastForDisplay(int display)
{
    for (int i = m_Size - 1; i >= 0; --i)
    {
        InputEvent* event = Slot(m_Start + i);
        if (event->displayIndex == display)
            return event;
    }
    return nullptr;
}
