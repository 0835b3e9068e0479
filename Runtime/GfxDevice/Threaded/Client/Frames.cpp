/*
 * Most calls here go straight to the real device or become a command for the worker, depending on
 * m_Serializing. Acquiring the context clears that flag and releasing it sets it again, so one
 * method can take both paths within a run. PresentFrame marks a present as pending and the next
 * BeginFrame waits for it, which bounds how far the writing side runs ahead. Fences are numbered
 * on the client as they are inserted and compared with the worker's completed number when waited
 * on.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// The client's frames with the present throttle, CPU fences, the context hand-over, read-backs,
// statistics, plug-ins and the active display.

void GfxDeviceClient::SetFramesInFlight(int count)
{
    m_FramesInFlight = count;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetFramesInFlight(count));
    Write<kGfxCmdSetFramesInFlight>({count});
}

bool GfxDeviceClient::IsReady()
{
    // A threaded client answers without asking the device, which the worker may be using at this
    // moment.
    if (m_Threaded)
        return true;
    return m_Device != nullptr && m_Device->IsReady();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = 1;
    if (m_Serializing)
    {
        // The main thread stays at most one frame ahead: wait for the previous present.
        if (m_PresentPending && m_Worker != nullptr && m_Worker->HasThread())
            m_Worker->GetPresentSemaphore().Wait();
        // Cleared even if nothing was waited for, so a present is waited for at most once.
        m_PresentPending = false;
        Write<kGfxCmdBeginFrame>();
    }
    else if (m_Device != nullptr)
    {
        m_Device->BeginFrame();
    }
}

void GfxDeviceClient::EndFrame()
{
    // An end without an open frame is ignored. HandleInvalidState leaves the frame closed when
    // recovery fails, and the caller's own EndFrame then returns here.
    if (m_InsideFrame == 0)
        return;
    m_InsideFrame = 0;
    if (m_Serializing)
        Write<kGfxCmdEndFrame>();
    else if (m_Device != nullptr)
        m_Device->EndFrame();
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->MergePendingDeclarations();
}

void GfxDeviceClient::PresentFrame(const int* displayId)
{
    AsClientSurface(m_BackBufferColor)->usage = kSurfaceUsageNone;
    AsClientSurface(m_BackBufferDepth)->usage = kSurfaceUsageNone;
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->PresentFrame(displayId);
        return;
    }
    // The old value is read before the flag is set. Of two presents with no BeginFrame between
    // them, the first sends 1 and the second 0, matching the single wait in BeginFrame.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    const CmdPresentFrame::Header header{static_cast<uint8_t>(wasPending ? 0 : 1), static_cast<uint8_t>(displayId != nullptr ? 1 : 0),
                                         {0, 0}, m_PresentCount};
    // The display number travels by value. No display and display 0 both send 0 here, and only the
    // header's second byte tells them apart.
    Write<kGfxCmdPresentFrame>({header, displayId != nullptr ? static_cast<uint32_t>(*displayId) : 0u});
}

bool GfxDeviceClient::IsValidState()
{
    // A missing device counts as valid, so HandleInvalidState may use m_Device unchecked once its
    // first test has failed.
    return m_Device == nullptr || m_Device->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndAllGeometryJobs();
    const bool wasInFrame = m_InsideFrame != 0;
    // The frame is closed before the context changes hands, so its end takes the same path as its
    // begin. It is reopened only after the release, and only if the device recovered.
    if (wasInFrame)
        EndFrame();
    AcquireContextOnCurrentThread();
    const bool result = m_Device->HandleInvalidState();
    ReleaseContextFromCurrentThread();
    if (wasInFrame && result)
    {
        BeginFrame();
        return true;
    }
    return result;
}

void GfxDeviceClient::Flush()
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->Flush());
    Write<kGfxCmdFlush>();
}

void GfxDeviceClient::Finish()
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->Finish());
    Write<kGfxCmdFinish>();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Write<kGfxCmdInsertCPUFence>();
    // Zero is skipped on wrap-around because the unthreaded client returns it: 0xFFFFFFFF plus 2
    // gives 1. GetNextCPUFence has to predict the same number.
    m_LastCPUFence += m_LastCPUFence == 0xFFFFFFFFu ? 2u : 1u;
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    return m_LastCPUFence == 0xFFFFFFFFu ? 1u : m_LastCPUFence + 1u;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr || !m_Worker->HasThread())
        return;
    // A fence newer than the last one handed out would never be reached.
    if (static_cast<int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // The signed difference keeps the order across the wrap: with 0xFFFFFFFE completed and fence 1
    // wanted it is 3, so the loop waits. The test is repeated after each wake-up, as a signal may
    // belong to an earlier fence.
    while (static_cast<int32_t>(fence - m_Worker->GetCompletedFence()) > 0)
        m_Worker->GetFenceSemaphore().Wait();
}

void GfxDeviceClient::AcquireContextOnCurrentThread()
{
    if (!m_Threaded)
        return;
    // Only the outermost pair moves the context. With two nested acquires the count goes 0, 1, 2,
    // and of the two releases only the one from 1 to 0 hands it back.
    if (m_ContextNesting++ != 0)
        return;
    // The command must be written while calls still serialize. Once m_Serializing is cleared
    // below, the calls that test it go directly to the device.
    Write<kGfxCmdAcquireContextOnCurrentThread>();
    if (m_Device != nullptr)
        m_Device->AcquireContextOnCurrentThread();
    SetRealGfxDeviceOwnerThread();
    m_Serializing = false;
}

void GfxDeviceClient::ReleaseContextFromCurrentThread()
{
    if (!m_Threaded)
        return;
    if (m_ContextNesting-- > 1)
        return;
    // The reverse order of the acquire: this thread lets go of the context before the command that
    // passes it on is written.
    if (m_Device != nullptr)
        m_Device->ReleaseContextFromCurrentThread();
    m_Serializing = true;
    Write<kGfxCmdReleaseContextFromCurrentThread>();
}

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!m_Serializing)
        return m_Device != nullptr && m_Device->CaptureScreenshot(left, bottom, width, height, rgba32);
    uint8_t result = 0;
    // The command carries the addresses of the caller's pixels and of the local result. Both must
    // stay valid until the worker has run it, and the result is meaningful only after that.
    Write<kGfxCmdCaptureScreenshot>({{left, bottom, width, height, rgba32, &result}});
    return result != 0;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    if (!m_Serializing)
        return m_Device != nullptr && m_Device->ReadbackImage(image, left, bottom, width, height, destX, destY);
    uint8_t result = 0;
    Write<kGfxCmdReadbackImage>({{&image, left, bottom, width, height, destX, destY, &result}});
    return result != 0;
}

void GfxDeviceClient::ResetRenderContextState(uint64_t contextHandle)
{
    if (!m_Serializing)
    {
        if (m_Device == nullptr)
            return;
        m_Device->ResetRenderContextState(contextHandle);
        // The reset may leave the device with other back buffer surfaces, so the client's two
        // records are pointed at the current ones. On the serialized path the records travel with
        // the command instead.
        AsClientSurface(m_BackBufferColor)->real = m_Device->GetBackBufferColorSurface();
        AsClientSurface(m_BackBufferDepth)->real = m_Device->GetBackBufferDepthSurface();
        return;
    }
    Write<kGfxCmdResetRenderContextState>({contextHandle, AsClientSurface(m_BackBufferColor), AsClientSurface(m_BackBufferDepth)});
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->ResetFrameStats());
    Write<kGfxCmdResetFrameStats>();
}

void GfxDeviceClient::BeginFrameStats()
{
    AsClientSurface(m_BackBufferColor)->usage = kSurfaceUsageNone;
    AsClientSurface(m_BackBufferDepth)->usage = kSurfaceUsageNone;
    GfxDevice::BeginFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->BeginFrameStats());
    // Zeroed so that EndFrameStats subtracts only the waits of this measured span.
    m_MainStream.SetWriterWaitTime(0.0);
    Write<kGfxCmdBeginFrameStats>();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->EndFrameStats());
    // Time blocked on a full stream is the render thread's, not the main thread's rendering.
    m_Stats.SubtractRenderTime(m_MainStream.GetWriterWaitTime());
    Write<kGfxCmdEndFrameStats>();
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->SaveFrameStats());
    Write<kGfxCmdSaveFrameStats>();
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->RestoreFrameStats());
    Write<kGfxCmdRestoreFrameStats>();
}

void GfxDeviceClient::SynchronizeFrameStats()
{
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Stats.CopyCountersFrom(m_Device->GetFrameStats()));
    // These numbers are read before the command below is written, so they cannot include its
    // effect and lag behind the client.
    if (m_Worker != nullptr)
        m_Worker->GetLastFrameStats(m_Stats);
    Write<kGfxCmdSynchronizeFrameStats>();
}

void GfxDeviceClient::SendDeviceEventToPlugins(int event)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SendDeviceEventToPlugins(event));
    Write<kGfxCmdSendDeviceEventToPlugins>({event});
}

void GfxDeviceClient::IssuePluginEvent(RenderPluginEventFunc callback, int eventId)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->IssuePluginEvent(callback, eventId));
    Write<kGfxCmdIssuePluginEvent>({reinterpret_cast<uint64_t>(callback), eventId});
}

bool GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (!m_Serializing)
        return m_Device != nullptr && m_Device->SetActiveDisplay(displayIndex);
    Write<kGfxCmdSetActiveDisplay>({displayIndex});
    // True means here that the command was written, not that the display was switched; the direct
    // path returns the device's own answer.
    return true;
}

void GfxDeviceClient::ForwardToGlobalObject(int a, int b)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->ForwardToGlobalObject(a, b));
    Write<kGfxCmdForwardToGlobalObject>({{a, b}});
}
