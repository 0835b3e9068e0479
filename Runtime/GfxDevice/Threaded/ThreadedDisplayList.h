#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"

class GfxDeviceClient;
class ShaderPropertySheet;
class ThreadedDisplayList;

// Playback levels below the main stream: a list may call lists to this depth.
constexpr int32_t kMaxDisplayListDepth = 4;

// What the client records into: the growable stream (its buffer kept between recordings) and what
// the operations leave besides bytes.
struct GfxCommandContext
{
    ProducerConsumerBuffer stream;
    bool notRecordable = false;
    bool shaderStagesRecorded = false;
    uint8_t stageActive[6] = {};
    int32_t stencilBits = 0;
    // Recorded commands that answer (read-backs, Finish): the one play at the recording's end
    // answers each, and the client waits for them there.
    int32_t answers = 0;
    // Lists the recording calls; the new list holds a reference to each for as long as it lives.
    std::vector<ThreadedDisplayList*> called;
    // Playback levels the recording needs: 1, or 1 more than the deepest list it calls.
    int32_t depth = 1;

    void Reset();
};

// A recorded run of commands, played again by each Call. Reference counted: the caller of
// EndRecording owns one reference, each Call from the main stream adds one that the worker drops
// after the list's end (10120), so a list released while it plays is freed only after it.
class ThreadedDisplayList : public ThreadSharedObject
{
public:
    ThreadedDisplayList(GfxCommandContext& context, const uint8_t* bytes, size_t size);
    ~ThreadedDisplayList() override;

    // Behind a worker thread: 10119 into the client's current stream. Without one: the bytes are
    // played on this thread. properties: the sheet later values would follow (none are patched yet).
    void Call(GfxDeviceClient& client, const ShaderPropertySheet* properties);

    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    int32_t GetDepth() const { return m_Depth; }
    bool ShaderStagesRecorded() const { return m_ShaderStagesRecorded; }
    const uint8_t* GetStageActivity() const { return m_StageActive; }
    int32_t GetStencilBits() const { return m_StencilBits; }

private:
    dynamic_array<uint8_t> m_Bytes;
    std::vector<ThreadedDisplayList*> m_Called;
    int32_t m_Depth;
    bool m_ShaderStagesRecorded;
    uint8_t m_StageActive[6];
    int32_t m_StencilBits;
};
