#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// The worker's frames, presents, fences, read-backs, the render context, statistics, display lists,
// the stream switches, plug-ins and the active display. What the client waits for is signalled here.

template <>
void GfxDeviceWorker::Play<kGfxCmdSetFramesInFlight>(CmdFramesInFlight& c)
{
    Device().SetFramesInFlight(c.count);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdBeginFrame>(CmdNone&)
{
    Device().BeginFrame();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdEndFrame>(CmdNone&)
{
    Device().EndFrame();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdPresentFrame>(CmdPresentFrame& c)
{
    const int display = static_cast<int>(c.value);
    if (c.header.hasValue)
        Device().PresentFrame(&display);
    else
        Device().PresentFrameImpl();
    if (c.header.signalPresent)
        m_PresentSemaphore.Signal();
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdHandleInvalidState>(CmdNone&)
{
    Device().HandleInvalidState();
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdFlush>(CmdNone&)
{
    Device().Flush();
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdFinish>(CmdNone&)
{
    Device().Finish();
    m_ReplySemaphore.Signal();
}

// The worker counts its fences from 1, skipping 0 as the client does.
template <>
void GfxDeviceWorker::Play<kGfxCmdInsertCPUFence>(CmdNone&)
{
    PublishReads();
    uint32_t next = m_CompletedFence.load(std::memory_order_relaxed) + 1;
    if (next == 0)
        next = 1;
    m_CompletedFence.store(next, std::memory_order_release);
    m_FenceSemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCaptureScreenshot>(CmdCaptureScreenshot& c)
{
    const CmdCaptureScreenshot::Record& r = c.record;
    *r.result = Device().CaptureScreenshot(r.left, r.bottom, r.width, r.height, r.destination) ? 1 : 0;
    PublishReads();
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdReadbackImage>(CmdReadbackImage& c)
{
    const CmdReadbackImage::Record& r = c.record;
    *r.result = Device().ReadbackImage(*r.image, r.left, r.bottom, r.width, r.height, r.destX, r.destY) ? 1 : 0;
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdResetRenderContextState>(CmdResetRenderContext& c)
{
    Device().ResetRenderContextState(c.contextHandle);
    c.color->real = Device().GetBackBufferColorSurface();
    c.depth->real = Device().GetBackBufferDepthSurface();
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdResetFrameStats>(CmdNone&)
{
    Device().ResetFrameStats();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdBeginFrameStats>(CmdNone&)
{
    Device().BeginFrameStats();
    m_CurrentStream->SetReaderWaitTime(0.0);
}

// Time waiting for the main thread is not the render thread's rendering.
template <>
void GfxDeviceWorker::Play<kGfxCmdEndFrameStats>(CmdNone&)
{
    Device().EndFrameStats();
    Device().GetFrameStats().SubtractRenderTime(m_CurrentStream->GetReaderWaitTime());
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSaveFrameStats>(CmdNone&)
{
    Device().SaveFrameStats();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdRestoreFrameStats>(CmdNone&)
{
    Device().RestoreFrameStats();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSynchronizeFrameStats>(CmdNone&)
{
    Mutex::AutoLock lock(m_StatsMutex);
    Device().GetFrameStats().ReservedNoOp();
    m_StatsSnapshot.CopyCountersFrom(Device().GetFrameStats());
}

template <>
void GfxDeviceWorker::Play<kGfxCmdQuit>(CmdNone&)
{
    m_Quit = true;
    m_ReplySemaphore.Signal();
}

// Only this thread writes a list's bytes, and it plays them right after: successive calls are
// patched and played one after the other. The patch values follow the list.
template <>
void GfxDeviceWorker::Play<kGfxCmdCallDisplayList>(CmdDisplayList& c)
{
    if (c.list == nullptr)
    {
        ErrorString("GfxDeviceWorker: a call of a null display list; nothing is played");
        return;
    }
    c.list->ReadPatchValues(m_Reader);
    // A call from the main stream brought its reference; a call inside a list takes one per replay
    // (the calling list also holds the list for as long as it lives).
    const bool fromList = m_ListDepth > 0;
    if (fromList)
        c.list->Retain();
    EnterDisplayList(*c.list, fromList || m_Thread != nullptr);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdEndDisplayList>(CmdNone&)
{
    LeaveDisplayList();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdReleaseContextFromCurrentThread>(CmdNone&)
{
    // The client released the context: take it back.
    Device().AcquireContextOnCurrentThread();
    SetRealGfxDeviceOwnerThread();
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdAcquireContextOnCurrentThread>(CmdNone&)
{
    Device().ReleaseContextFromCurrentThread();
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSwitchStream>(CmdStream& c)
{
    if (c.stream != nullptr)
        m_CurrentStream = c.stream;
}

template <>
void GfxDeviceWorker::Play<kGfxCmdReturnToMainStream>(CmdStream&)
{
    m_CurrentStream = m_MainStream;
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSendDeviceEventToPlugins>(CmdPluginDeviceEvent& c)
{
    Device().SendDeviceEventToPlugins(c.event);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdIssuePluginEvent>(CmdPluginEvent& c)
{
    Device().IssuePluginEvent(reinterpret_cast<RenderPluginEventFunc>(c.callback), c.eventId);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdForwardToGlobalObject>(CmdForwardToGlobalObject& c)
{
    Device().ForwardToGlobalObject(c.record.first, c.record.second);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetActiveDisplay>(CmdDisplayIndex& c)
{
    Device().SetActiveDisplay(c.display);
}
