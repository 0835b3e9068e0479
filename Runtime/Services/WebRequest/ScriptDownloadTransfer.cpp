/*
 * Moves a WWW request's body into a script handler's ring from a worker job. Start ties the
 * request, the handler and the registry together and schedules Run, whose Feed loop polls the
 * received bytes and passes them on until the request ends, the handler fails or an abort arrives.
 * Another thread stops the loop through m_Aborted and the handler's failed flag. A transfer
 * returned by Start must end in Destroy, which waits for the job before it drops the references.
 */
#include "Runtime/Services/WebRequest/ScriptDownloadTransfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"
#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"
#include "Runtime/Services/WebRequest/WebRequestModule.h"

namespace
{
// The most bytes copied out of the request per step.
constexpr size_t kFeedChunkSize = 16 * 1024;
// The pause while nothing new arrived.
constexpr double kFeedPollSeconds = 0.001;
constexpr int32_t kTransferFinished = 3;

// The announced body length, 0 while unknown.
uint64_t AnnouncedLength(WWW& request)
{
    HttpHeaderMap headers;
    headers.ParseHeaders(request.GetResponseHeaders());
    const auto found = headers.find("Content-Length");
    // A missing header gives 0, and so does a value that does not start with a number, since
    // strtoull then converts nothing.
    return found != headers.end() ? std::strtoull(found->second.c_str(), nullptr, 10) : 0;
}
} // namespace

ScriptDownloadTransfer* ScriptDownloadTransfer::Start(const char* url, const HttpHeaderMap& headers, ScriptDownloadHandler* handler)
{
    JobSystem* queue = WebRequestJobQueue::Get();
    if (queue == nullptr || handler == nullptr)
    {
        ErrorString("A script download needs the web request queue and a handler");
        return nullptr;
    }
    WWW* request = WWW::Create(url, nullptr, 0, headers, false, Hash128{}, 0);
    handler->Retain();
    ScriptDownloadTransfer* transfer = TAVIX_NEW(ScriptDownloadTransfer, MemoryLabel::WebRequest, request, handler);
    transfer->m_Queue = queue;
    // Set before the transfer is listed, because AbortRunningRequests passes over listed requests
    // in any other state.
    transfer->SetState(kWebRequestRunning);
    CountWebRequest();
    WebRequestManager::AddActiveRequest(transfer);
    WebRequestManager::AddPendingDelivery(handler);
    queue->ScheduleJob(transfer->m_Job, &ScriptDownloadTransfer::Run, transfer, JobTicket(), kJobBatchQueued | kJobFlagNoDependency);
    return transfer;
}

void ScriptDownloadTransfer::Run(void* transfer)
{
    ScriptDownloadTransfer* self = static_cast<ScriptDownloadTransfer*>(transfer);
    self->Feed();
    // Leaving the running state keeps a later Destroy or module cleanup from aborting a transfer
    // that has ended.
    self->SetState(kTransferFinished);
    self->m_Finished.store(true, std::memory_order_release);
}

void ScriptDownloadTransfer::Feed()
{
    dynamic_array<uint8_t> chunk(MemoryLabel::WebRequest);
    chunk.resize_uninitialized(kFeedChunkSize);
    uint64_t fed = 0;
    bool announced = false;
    while (!m_Aborted.load(std::memory_order_acquire) && !m_Handler->HasFailed())
    {
        // Asked before the copy: once it says done, the copy below sees the last bytes.
        const bool ended = m_Request->IsDownloadDone();
        m_Request->LockPartialData();
        const uint64_t size = m_Request->GetPartialSize();
        // With 40000 bytes present and none fed, successive passes copy 16384, 16384 and 7232
        // bytes.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(size - fed, kFeedChunkSize));
        if (count > 0)
            std::memcpy(chunk.data(), m_Request->GetPartialData() + fed, count);
        // Unlocked before ReceiveData, which can block on a full ring; the lock would otherwise be
        // held for that whole wait.
        m_Request->UnlockPartialData();

        if (!announced && (size > 0 || ended))
        {
            // The headers were in before the first byte.
            m_Handler->ReceiveContentLength(AnnouncedLength(*m_Request));
            announced = true;
        }
        if (count > 0)
        {
            const uint32_t taken = m_Handler->ReceiveData(chunk.data(), static_cast<uint32_t>(count));
            fed += taken;
            if (taken < count)
                return; // delivery failed or was abandoned: the rest is dropped
            continue;
        }
        // Reached only when the copy was empty, so a body longer than one chunk is fed completely
        // before the loop ends.
        if (ended)
            break;
        ThreadSleep(kFeedPollSeconds);
    }
    // An abort can also arrive just after the last pass; a cancelled body must not be completed.
    if (m_Aborted.load(std::memory_order_acquire) || m_Handler->HasFailed())
        return;
    if (m_Request->GetError() != nullptr)
        m_Handler->Abandon();
    else
        m_Handler->OnCompleteContent();
}

void ScriptDownloadTransfer::AbortTransport()
{
    // Set first, so that the job, once woken by Abandon, finds the flag and leaves its loop.
    m_Aborted.store(true, std::memory_order_release);
    m_Request->Cancel();
    m_Handler->Abandon();
}

void ScriptDownloadTransfer::Destroy()
{
    if (GetState() == kWebRequestRunning)
        AbortTransport();
    // A queue destroyed since ran the job to its end.
    if (WebRequestJobQueue::Get() == m_Queue)
        m_Queue->WaitForJobs(m_Job);
    // Unlisted before it is freed: the registry's mutex makes this wait for an abort walk that may
    // be using the transfer.
    WebRequestManager::RemoveActiveRequest(this);
    m_Request->Release();
    m_Handler->Release();
    TAVIX_DELETE(this, MemoryLabel::WebRequest);
}
