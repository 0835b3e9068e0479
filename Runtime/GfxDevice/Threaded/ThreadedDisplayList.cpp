#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

void GfxCommandContext::Reset()
{
    stream.ResetPositions();
    notRecordable = false;
    shaderStagesRecorded = false;
    std::memset(stageActive, 0, sizeof(stageActive));
    stencilBits = 0;
    answers = 0;
    called.clear();
    depth = 1;
}

ThreadedDisplayList::ThreadedDisplayList(GfxCommandContext& context, const uint8_t* bytes, size_t size)
    : ThreadSharedObject(MemoryLabel::GfxDevice)
    , m_Bytes(MemoryLabel::DynamicArray)
    , m_Called(context.called)
    , m_Depth(context.depth)
    , m_ShaderStagesRecorded(context.shaderStagesRecorded)
    , m_StencilBits(context.stencilBits)
{
    m_Bytes.assign(bytes, bytes + size);
    std::memcpy(m_StageActive, context.stageActive, sizeof(m_StageActive));
    // The recording took a reference to each list it calls; it passes to this list.
    context.called.clear();
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_Called)
        list->Release();
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const ShaderPropertySheet*)
{
    GfxDeviceWorker* worker = client.GetWorker();
    if (client.IsRecording())
    {
        client.RecordListCall(*this);
        return;
    }
    if (worker == nullptr)
        return;
    if (!worker->HasThread())
    {
        worker->RunDisplayList(*this);
        return;
    }
    Retain(); // dropped by the worker after the list's end
    CmdPtr<ThreadedDisplayList> c{this};
    client.Write(kGfxCmdCallDisplayList, c);
    client.Writer().Publish();
}
