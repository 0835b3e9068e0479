/*
 * Keeps an array of buffer lists indexed by event and forwards each pass to the buffers of one
 * event in list order. Add, Remove and ClearAll keep the reference counts in step with the
 * entries, and copying and sharing are built on them or on CopyBuffersFrom. Run is the complete
 * sequence for one event: prepare all its buffers, then execute them against the same node queue.
 */
#include "Runtime/Cameras/CommandBufferEventLists.h"

#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/RenderNodeQueue.h"

// A negative count becomes 0. The array is then empty, and IsEvent rejects every event.
CommandBufferEventLists::CommandBufferEventLists(int eventCount)
    : m_EventCount(static_cast<uint32_t>(eventCount > 0 ? eventCount : 0))
{
    m_Lists = new List[m_EventCount];
}

// Delegates first so that the lists exist, empty and equal in number to the source's, before they
// are filled.
CommandBufferEventLists::CommandBufferEventLists(const CommandBufferEventLists& other) : CommandBufferEventLists(other.GetEventCount())
{
    CopyBuffersFrom(other);
}

CommandBufferEventLists& CommandBufferEventLists::operator=(const CommandBufferEventLists& other)
{
    if (this == &other)
        return *this;
    // Must come before the array is deleted: the lists hold plain pointers, and destroying them
    // would not release the buffers.
    ClearAll();
    if (other.m_EventCount != m_EventCount)
    {
        delete[] m_Lists;
        m_EventCount = other.m_EventCount;
        m_Lists = new List[m_EventCount];
    }
    CopyBuffersFrom(other);
    return *this;
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    ClearAll();
    delete[] m_Lists;
}

// Expects empty lists and equal event counts, which both callers arrange. A null entry is copied
// as null, so indices match the source. There is no Retain, because the list takes over the
// reference a new buffer starts with.
void CommandBufferEventLists::CopyBuffersFrom(const CommandBufferEventLists& other)
{
    for (uint32_t e = 0; e < m_EventCount; ++e)
    {
        const List& source = other.m_Lists[e];
        m_Lists[e].reserve(source.size());
        for (RenderingCommandBuffer* buffer : source)
        {
            RenderingCommandBuffer* copy = nullptr;
            if (buffer != nullptr)
                copy = TAVIX_NEW(RenderingCommandBuffer, buffer->GetLabel(), *buffer);
            m_Lists[e].push_back(copy);
        }
    }
}

int CommandBufferEventLists::GetCommandBufferCount(int event) const
{
    return IsEvent(event) ? static_cast<int>(m_Lists[event].size()) : 0;
}

RenderingCommandBuffer* CommandBufferEventLists::GetCommandBuffer(int event, int index) const
{
    if (!IsEvent(event) || index < 0 || static_cast<size_t>(index) >= m_Lists[event].size())
        return nullptr;
    return m_Lists[event][static_cast<size_t>(index)];
}

void CommandBufferEventLists::Add(int event, RenderingCommandBuffer* buffer)
{
    if (!IsEvent(event) || buffer == nullptr)
        return;
    buffer->Retain();
    m_Lists[event].push_back(buffer);
}

void CommandBufferEventLists::Remove(int event, RenderingCommandBuffer* buffer)
{
    if (!IsEvent(event))
        return;
    List& list = m_Lists[event];
    // Walks backwards so that an erase moves only entries already visited. Removing A from [A, B,
    // A] erases index 2, passes B, erases index 0 and releases A twice.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (list[i] == buffer)
        {
            list.erase(i, i + 1);
            buffer->Release();
        }
    }
}

void CommandBufferEventLists::ClearAll()
{
    for (uint32_t e = 0; e < m_EventCount; ++e)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[e])
        {
            if (buffer != nullptr)
                buffer->Release();
        }
        m_Lists[e].clear_dealloc();
    }
}

void CommandBufferEventLists::ShareBuffersOf(const CommandBufferEventLists& other)
{
    if (this == &other)
        return;
    // Clearing first cannot destroy a buffer about to be shared, since the other set still holds
    // its own reference.
    ClearAll();
    // Stops at the smaller count: with 4 events here and 23 there, only events 0 to 3 are shared.
    for (uint32_t e = 0; e < m_EventCount && e < other.m_EventCount; ++e)
    {
        for (RenderingCommandBuffer* buffer : other.m_Lists[e])
            Add(static_cast<int>(e), buffer);
    }
}

void CommandBufferEventLists::ExecuteAsync(int event, ShaderPassContext& context, RenderNodeQueue& nodes)
{
    if (!IsEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
    {
        if (buffer != nullptr)
            buffer->PrepareRenderNodes(context, nodes);
    }
}

void CommandBufferEventLists::Execute(int event, ShaderPassContext& context, RenderNodeQueue& nodes)
{
    if (!IsEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
    {
        if (buffer != nullptr)
            buffer->Execute(context, nodes);
    }
}

void CommandBufferEventLists::ApplyGlobalProperties(int event, ShaderPassContext& context)
{
    if (!IsEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
    {
        if (buffer != nullptr)
            buffer->ApplyGlobalProperties(context);
    }
}

void CommandBufferEventLists::ReleaseTemporaries()
{
    for (uint32_t e = 0; e < m_EventCount; ++e)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[e])
        {
            if (buffer != nullptr)
                buffer->ReleaseTemporaries();
        }
    }
}

void CommandBufferEventLists::Run(int event, ShaderPassContext& context)
{
    if (GetCommandBufferCount(event) == 0)
        return;
    // The queue's page table is large: off the stack.
    RenderNodeQueue* nodes = TAVIX_NEW(RenderNodeQueue, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
    // Preparation finishes for all buffers of the event before the first one executes, and both
    // passes need the same queue. The queue is destroyed afterwards, so its nodes last for this
    // event only.
    ExecuteAsync(event, context, *nodes);
    Execute(event, context, *nodes);
    TAVIX_DELETE(nodes, MemoryLabel::TempJobAlloc);
}
