#include "Runtime/Animation/AnimatorRecorder.h"

#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Foundation/Logging/LogMessage.h"

AvatarPlayback::~AvatarPlayback()
{
    FreeFrames();
}

void AvatarPlayback::FreeSnapshots(RecordedFrame& frame)
{
    if (frame.avatarMemory != nullptr)
        m_Allocator.Deallocate(frame.avatarMemory);
    if (frame.controllerMemory != nullptr)
        m_Allocator.Deallocate(frame.controllerMemory);
    frame = RecordedFrame{};
}

void AvatarPlayback::FreeFrames()
{
    for (RecordedFrame& frame : m_Frames)
        FreeSnapshots(frame);
    m_Frames.clear();
    m_Frames.shrink_to_fit();
}

void AvatarPlayback::AllocateFrames(int32_t capacity)
{
    FreeFrames();
    m_StartIndex = m_StopIndex = m_Cursor = -1;
    m_Capacity = capacity < 0 ? kNoBuffer : capacity;
    if (m_Capacity > 0)
        m_Frames.resize(size_t(m_Capacity));
}

void AvatarPlayback::RecordFrame(const gaitmor::AvatarMemory& avatar, const gaitmor::ControllerMemory* controller, float deltaTime)
{
    if (m_Capacity == kNoBuffer)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    RecordedFrame frame;
    frame.time = m_StartIndex != -1 && m_Cursor >= 0 ? m_Frames[size_t(m_Cursor)].time + deltaTime : 0.0f;
    frame.avatarMemory = gaitmor::CompactMemoryBlob(avatar, m_Allocator);
    frame.controllerMemory = controller != nullptr ? gaitmor::CompactMemoryBlob(*controller, m_Allocator) : nullptr;

    m_Cursor = Next(m_Cursor);
    if (m_StartIndex == -1 || m_StartIndex == m_Cursor)
        m_StartIndex = Next(m_StartIndex);
    m_StopIndex = m_Cursor;
    // An unbounded buffer whose cursor was moved back by a selection overwrites in place: the indices
    // stay those of the vector.
    if (size_t(m_Cursor) >= m_Frames.size())
    {
        m_Frames.push_back(frame);
        m_Cursor = m_StopIndex = int32_t(m_Frames.size() - 1);
        return;
    }
    FreeSnapshots(m_Frames[size_t(m_Cursor)]);
    m_Frames[size_t(m_Cursor)] = frame;
}

float AvatarPlayback::SelectFrame(float time, const gaitmor::AvatarMemory*& avatar, const gaitmor::ControllerMemory*& controller)
{
    avatar = nullptr;
    controller = nullptr;
    if (m_StartIndex == -1 || m_Frames.empty())
        return 0.0f;
    int32_t selected = m_StopIndex;
    int32_t previous = -1;
    for (int32_t index = m_StartIndex, walked = 0; walked < int32_t(m_Frames.size()); index = Next(index), ++walked)
    {
        if (m_Frames[size_t(index)].time > time)
        {
            selected = previous == -1 ? index : previous;
            break;
        }
        if (index == m_StopIndex)
            break;
        previous = index;
    }
    m_Cursor = selected;
    RecordedFrame& frame = m_Frames[size_t(selected)];
    avatar = static_cast<const gaitmor::AvatarMemory*>(frame.avatarMemory);
    if (auto* memory = static_cast<gaitmor::ControllerMemory*>(frame.controllerMemory))
    {
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            if (gaitmor::StateMachineMemory* machine = memory->m_StateMachineMemory[i].Get())
                machine->m_ResetPlayableGraph = true;
        controller = memory;
    }
    return frame.time;
}

float AvatarPlayback::GetCursorTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Cursor)].time;
}

float AvatarPlayback::GetStopTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_StopIndex)].time;
}
