#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/Threaded/DisplayListPatch.h"

class GfxCommandReader;
class GfxCommandWriter;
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
    // Filled by the parameter writer while recording; copied into the list.
    DisplayListPatches patches;
    // Recorded commands that answer (read-backs, Finish): the one play at the recording's end
    // answers each, and the client waits for them there.
    int32_t answers = 0;
    // Lists the recording calls; the new list holds a reference to each for as long as it lives.
    std::vector<ThreadedDisplayList*> called;
    // Playback levels the recording needs: 1, or 1 more than the deepest list it calls.
    int32_t depth = 1;

    void Reset();
};

// A recorded run of device commands that can be called again. Reference counted (the main thread
// adds references, the device's thread may drop the last one).
class GfxDisplayList : public ThreadSharedObject
{
public:
    explicit GfxDisplayList(MemoryLabel label) : ThreadSharedObject(label) {}
    // Plays the list on the current device with the values of properties (may be null).
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};

// A recorded run of commands, played again by each Call with its patches filled from the call's
// sheet. Reference counted: the caller of EndRecording owns one reference, each Call from the main
// stream adds one that the worker drops after the list's end (EndDisplayList), so a list released while it
// plays is freed only after it.
class ThreadedDisplayList : public GfxDisplayList
{
public:
    ThreadedDisplayList(GfxCommandContext& context, const uint8_t* bytes, size_t size);
    ~ThreadedDisplayList() override;

    // On the current device, which must be the client.
    void Call(const ShaderPropertySheet* properties) override;
    // Behind a worker thread or while the client records: CallDisplayList and the patch values into the
    // client's current stream. Without a thread: the bytes are patched and played on this thread.
    void Call(GfxDeviceClient& client, const ShaderPropertySheet* properties);

    // The patch values of one call behind CallDisplayList: per kind with patches, one block at the stream's
    // 4-byte position, evaluated on the calling thread.
    void WritePatchValues(GfxCommandWriter& writer, const ShaderPropertySheet* properties) const;
    // The worker's side: the blocks behind CallDisplayList copied to the patches' places in the bytes.
    void ReadPatchValues(GfxCommandReader& reader);
    const DisplayListPatches& GetPatches() const { return m_Patches; }

    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    int32_t GetDepth() const { return m_Depth; }
    bool ShaderStagesRecorded() const { return m_ShaderStagesRecorded; }
    const uint8_t* GetStageActivity() const { return m_StageActive; }
    int32_t GetStencilBits() const { return m_StencilBits; }

private:
    // Without a thread: the values written straight into the bytes.
    void PatchInPlace(const ShaderPropertySheet* properties);

    dynamic_array<uint8_t> m_Bytes;
    DisplayListPatches m_Patches;
    std::vector<ThreadedDisplayList*> m_Called;
    int32_t m_Depth;
    bool m_ShaderStagesRecorded;
    uint8_t m_StageActive[6];
    int32_t m_StencilBits;
};
