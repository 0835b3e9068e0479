#pragma once

#include <atomic>

#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Services/WebRequest/WebRequestManager.h"

class HttpHeaderMap;
class JobSystem;
class ScriptDownloadHandler;
class WWW;

// A WWW transfer whose body goes on into a ScriptDownloadHandler's ring: a job of the web request
// queue copies each new stretch of the received bytes (under the request's partial-data lock) into
// the ring, announces the response's "Content-Length", and completes the handler once the transfer
// ended and the ring is drained. A failed transfer (an error text) abandons the handler instead.
// Listed as running in the module's active requests, so the module's cleanup aborts it.
class ScriptDownloadTransfer final : public ActiveWebRequest
{
public:
    // Starts the request and the job; the handler is listed for delivery and the transfer takes a
    // reference on it. Null (logged) while the queue does not exist. Main thread.
    static ScriptDownloadTransfer* Start(const char* url, const HttpHeaderMap& headers, ScriptDownloadHandler* handler);
    // Through Start only.
    ScriptDownloadTransfer(WWW* request, ScriptDownloadHandler* handler) : m_Request(request), m_Handler(handler) {}
    // Aborts a transfer still running, waits for its job, lets go of the request and the handler and
    // frees the transfer. Main thread.
    void Destroy();

    // The job has ended (the handler is complete or failed).
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    WWW* GetRequest() const { return m_Request; }
    // Cancels the request and abandons the handler: a writer waiting on the ring returns. Any thread.
    void AbortTransport() override;

private:
    static void Run(void* transfer);
    void Feed();

    WWW* m_Request;
    ScriptDownloadHandler* m_Handler;
    JobSystem* m_Queue = nullptr;
    JobTicket m_Job;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_Finished{false};
};
