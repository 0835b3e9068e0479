#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

namespace gaitmor
{
struct AvatarMemory;
struct ControllerMemory;
} // namespace gaitmor

// An animator's recorded frames: snapshots of its avatar memory and controller memory at points of
// recorded time, appended without bound or kept in a ring. Frames are picked again by time for
// playback. A snapshot is the record compacted into one relocatable block of exactly its size.
struct RecordedFrame
{
    void* avatarMemory = nullptr;
    void* controllerMemory = nullptr;
    float time = 0.0f;
};

class AvatarPlayback
{
public:
    static constexpr int32_t kNoBuffer = -1;
    static constexpr int32_t kUnbounded = 0;
    // The animator's recorder modes; nothing in the engine switches them.
    enum Mode : int
    {
        kModeOff = 0,
        kModePlayback = 1,
        kModeRecord = 2,
    };

    explicit AvatarPlayback(MemoryLabel label) : allocator(label) {}
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // The buffer for recording: 0 appends without bound, N > 0 keeps a ring of N frames; frames
    // recorded before are dropped. A negative capacity leaves the buffer unallocated.
    void AllocateFrames(int32_t frameCount);
    // Warns and records nothing without a buffer. The first frame's time is 0, each next one the
    // cursor frame's time plus deltaTime.
    void RecordFrame(const gaitmor::AvatarMemory& avatar, const gaitmor::ControllerMemory* controller, float deltaTime);
    // The last frame not later than time (the oldest when all are later), made the cursor; its
    // snapshots are handed out and a restored controller resets its graphs. 0 and nothing when empty.
    float SelectFrame(float time, const gaitmor::AvatarMemory*& avatar, const gaitmor::ControllerMemory*& controller);
    float GetCursorTime() const;
    float GetStopTime() const;

    int32_t GetCapacity() const { return capacity; }
    int32_t GetStartIndex() const { return startIndex; }
    int32_t GetStopIndex() const { return stopIndex; }
    int32_t GetCursor() const { return cursor; }
    const std::vector<RecordedFrame>& GetFrames() const { return frames; }

private:
    void FreeSnapshots(RecordedFrame& frame);
    void FreeFrames();
    int32_t Next(int32_t index) const { return capacity > 0 ? (index + 1) % capacity : index + 1; }

    std::vector<RecordedFrame> frames;
    int32_t capacity = kNoBuffer;
    int32_t startIndex = -1;
    int32_t stopIndex = -1;
    int32_t cursor = -1;
    gaitmor::memory::GaitmorAllocator allocator;
};
