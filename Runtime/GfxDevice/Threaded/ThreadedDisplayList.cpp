/*
 * Turns a finished recording into a list that owns its bytes, and plays it with fresh patch values
 * on each call. A call takes one of three paths: into the client's current recording, through the
 * stream to a worker thread, or directly on this thread. On the stream path WritePatchValues and
 * ReadPatchValues are two halves of one format and must visit the same kinds in the same order.
 * References keep a list and the lists it calls alive while they can still be played.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

// Brings the context back to its starting state for the next recording. Clearing called forgets
// the pointers without a Release, so the references must have been passed on or dropped before
// this.
void GfxCommandContext::Reset()
{
    stream.ResetPositions();
    notRecordable = false;
    shaderStagesRecorded = false;
    std::memset(stageActive, 0, sizeof(stageActive));
    stencilBits = 0;
    answers = 0;
    patches.Clear();
    called.clear();
    depth = 1;
}

// Copies what the recording left, so the context can be reset and used again without touching this
// list.
ThreadedDisplayList::ThreadedDisplayList(GfxCommandContext& context, const uint8_t* bytes, size_t size)
    : GfxDisplayList(MemoryLabel::GfxDevice)
    , m_Bytes(MemoryLabel::DynamicArray)
    , m_Called(context.called)
    , m_Depth(context.depth)
    , m_ShaderStagesRecorded(context.shaderStagesRecorded)
    , m_StencilBits(context.stencilBits)
{
    m_Bytes.assign(bytes, bytes + size);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        m_Patches.lists[kind] = context.patches.lists[kind];
        m_Patches.totals[kind] = context.patches.totals[kind];
    }
    std::memcpy(m_StageActive, context.stageActive, sizeof(m_StageActive));
    // The recording took a reference to each list it calls; it passes to this list.
    context.called.clear();
}

// Gives back the references taken over from the recording, which may in turn free the called
// lists.
ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_Called)
        list->Release();
}

// The cast yields null for any other kind of device; that case is reported and leaves the list
// unplayed.
void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    GfxDeviceClient* client = IsGfxDevicePresent() ? dynamic_cast<GfxDeviceClient*>(&GetGfxDevice()) : nullptr;
    if (client == nullptr)
    {
        ErrorString("ThreadedDisplayList: called while the current device is not the device client; nothing is played");
        return;
    }
    Call(*client, properties);
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const ShaderPropertySheet* properties)
{
    GfxDeviceWorker* worker = client.GetWorker();
    if (client.IsRecording())
    {
        client.RecordListCall(*this, properties);
    }
    else if (worker != nullptr && worker->HasThread())
    {
        // Taken before Publish lets the worker see the command. Taken later, it could come after
        // the worker's release, when the list may already be gone.
        Retain(); // dropped by the worker after the list's end
        CmdDisplayList call{this};
        client.Writer().Command<kGfxCmdCallDisplayList>(call);
        WritePatchValues(client.Writer(), properties);
        client.Writer().Publish();
    }
    else if (worker != nullptr)
    {
        // Writing into the bytes here is possible because no other thread plays them. With a
        // worker thread an earlier call might still be reading them, so there the values travel in
        // the stream.
        PatchInPlace(properties);
        worker->RunDisplayList(*this);
    }
    // Reached on each path, also when there is no worker. The stage activity is passed on only if
    // the recording set it, so otherwise the client keeps its own.
    if (m_ShaderStagesRecorded)
        client.SetStageActivity(m_StageActive);
    client.SetStencilRefOrBits(m_StencilBits);
}

void ThreadedDisplayList::WritePatchValues(GfxCommandWriter& writer, const ShaderPropertySheet* properties) const
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        // Kinds without patches take no room in the stream; the reading side skips them by the
        // same test.
        if (m_Patches.lists[kind].empty())
            continue;
        const uint64_t size = m_Patches.BlockSize(kind);
        uint8_t* block = static_cast<uint8_t*>(writer.Reserve(static_cast<uint32_t>(size), 4));
        if (block == nullptr)
            return; // logged by the buffer; the list cannot be called on this stream
        EvaluateDisplayListPatches(m_Patches, static_cast<DisplayListPatchKind>(kind), properties, block);
    }
}

// Must take exactly the blocks WritePatchValues reserved, with the same sizes and alignment, or
// the commands behind them would be read from the wrong position.
void ThreadedDisplayList::ReadPatchValues(GfxCommandReader& reader)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        if (m_Patches.lists[kind].empty())
            continue;
        const uint8_t* block = static_cast<const uint8_t*>(reader.Reserve(static_cast<uint32_t>(m_Patches.BlockSize(kind)), 4));
        if (block == nullptr)
            return;
        for (const DisplayListPatch& patch : m_Patches.lists[kind])
        {
            const size_t size = static_cast<size_t>(patch.arraySize) * kPatchElementSize[kind];
            if (patch.offset + size <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + patch.offset, block, size);
            // The block moves on even when the patch was out of bounds and not copied, since the
            // values lie packed in list order. With 16-byte elements, an arraySize of 3 takes 48
            // bytes.
            block += size;
        }
    }
}

// Does the work of the write and read halves in one pass, with a temporary block in place of the
// stream. The block is resized for each kind and filled anew.
void ThreadedDisplayList::PatchInPlace(const ShaderPropertySheet* properties)
{
    dynamic_array<uint8_t> block(MemoryLabel::TempAlloc);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        if (m_Patches.lists[kind].empty())
            continue;
        block.resize_uninitialized(static_cast<size_t>(m_Patches.BlockSize(kind)));
        EvaluateDisplayListPatches(m_Patches, static_cast<DisplayListPatchKind>(kind), properties, block.data());
        const uint8_t* value = block.data();
        for (const DisplayListPatch& patch : m_Patches.lists[kind])
        {
            const size_t size = static_cast<size_t>(patch.arraySize) * kPatchElementSize[kind];
            if (patch.offset + size <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + patch.offset, value, size);
            value += size;
        }
    }
}
