#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class ScriptDownloadHandler;

// A web request in flight as the module sees it: a state (kWebRequestRunning while its transfer
// runs) and a way to abort its transport, after which data arriving later is dropped.
class ActiveWebRequest
{
public:
    static constexpr int32_t kWebRequestRunning = 2;

    virtual void AbortTransport() = 0;
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(int32_t state) { m_State.store(state, std::memory_order_release); }

protected:
    ~ActiveWebRequest() = default;

private:
    std::atomic<int32_t> m_State{0};
};

// The process-wide registry of requests in flight and of script handlers awaiting delivery, both
// under one mutex. Requests and handlers are added and removed from any thread; Update runs on the
// main thread (player-loop slot 10).
class WebRequestManager
{
public:
    static void AddActiveRequest(ActiveWebRequest* request);
    static void RemoveActiveRequest(ActiveWebRequest* request);
    // Aborts the transport of every listed request whose state is running.
    static void AbortRunningRequests();

    // The handler stays listed until DeliverPendingData answers true; the list holds no reference.
    static void AddPendingDelivery(ScriptDownloadHandler* handler);
    static size_t GetPendingDeliveryCount();

    // Walks the delivery list from the front: every handler that is finished leaves it.
    static void Update();
};

// Player-loop slot 10.
void WebRequestUpdateHook();
