/*
 * Stores snapshots of an animator's memory and hands back the one that fits a requested time.
 * AllocateFrames has to come first, since RecordFrame refuses to work without a buffer. Recording
 * and selecting share the cursor: RecordFrame writes just after it, so recording after a
 * SelectFrame continues from the selected frame and makes the new frame the stop. Snapshots are
 * raw blocks owned by the frame list and given back through FreeSnapshots.
 */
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
        allocator.Deallocate(frame.avatarMemory);
    if (frame.controllerMemory != nullptr)
        allocator.Deallocate(frame.controllerMemory);
    // Nulling the pointers lets the entry be freed again without a double deallocation.
    frame = RecordedFrame{};
}

void AvatarPlayback::FreeFrames()
{
    for (RecordedFrame& frame : frames)
        FreeSnapshots(frame);
    frames.clear();
    frames.shrink_to_fit();
}

void AvatarPlayback::AllocateFrames(int32_t frameCount)
{
    FreeFrames();
    startIndex = stopIndex = cursor = -1;
    capacity = frameCount < 0 ? kNoBuffer : frameCount;
    if (capacity > 0)
        frames.resize(size_t(capacity));
}

void AvatarPlayback::RecordFrame(const gaitmor::AvatarMemory& avatar, const gaitmor::ControllerMemory* controller, float deltaTime)
{
    if (capacity == kNoBuffer)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    RecordedFrame frame;
    // The time is taken before the cursor moves, because it builds on the frame the cursor still
    // names.
    frame.time = startIndex != -1 && cursor >= 0 ? frames[size_t(cursor)].time + deltaTime : 0.0f;
    frame.avatarMemory = gaitmor::CompactMemoryBlob(avatar, allocator);
    frame.controllerMemory = controller != nullptr ? gaitmor::CompactMemoryBlob(*controller, allocator) : nullptr;

    cursor = Next(cursor);
    // The start moves at the first record and when the cursor lands on the oldest frame: in a full
    // ring of 3, the fourth record goes to index 0 and the start becomes 1.
    if (startIndex == -1 || startIndex == cursor)
        startIndex = Next(startIndex);
    stopIndex = cursor;
    // An unbounded buffer whose cursor was moved back by a selection overwrites in place: the indices
    // stay those of the vector.
    if (size_t(cursor) >= frames.size())
    {
        frames.push_back(frame);
        cursor = stopIndex = int32_t(frames.size() - 1);
        return;
    }
    FreeSnapshots(frames[size_t(cursor)]);
    frames[size_t(cursor)] = frame;
}

float AvatarPlayback::SelectFrame(float time, const gaitmor::AvatarMemory*& avatar, const gaitmor::ControllerMemory*& controller)
{
    avatar = nullptr;
    controller = nullptr;
    if (startIndex == -1 || frames.empty())
        return 0.0f;
    int32_t selected = stopIndex;
    int32_t previous = -1;
    for (int32_t index = startIndex, walked = 0; walked < int32_t(frames.size()); index = Next(index), ++walked)
    {
        if (frames[size_t(index)].time > time)
        {
            // With times 0, 0.1 and 0.2, a request for 0.15 stops at the third frame and picks the
            // second.
            selected = previous == -1 ? index : previous;
            break;
        }
        if (index == stopIndex)
            break;
        previous = index;
    }
    cursor = selected;
    RecordedFrame& frame = frames[size_t(selected)];
    // The pointers handed out are borrowed: they go stale once this frame is overwritten or the
    // buffer is allocated anew.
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
    return cursor == -1 ? -1.0f : frames[size_t(cursor)].time;
}

float AvatarPlayback::GetStopTime() const
{
    return cursor == -1 ? -1.0f : frames[size_t(stopIndex)].time;
}
