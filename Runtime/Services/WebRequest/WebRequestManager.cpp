/*
 * Keeps the process-wide lists of active requests and of script handlers awaiting delivery, and
 * walks them for abort and for the per-frame update. Both lists hold plain pointers, so whoever
 * adds a request must remove it before freeing it, while a handler leaves when Update finds its
 * delivery finished.
 */
#include "Runtime/Services/WebRequest/WebRequestManager.h"

#include <list>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"

namespace
{
// Made on first use and kept for the whole process.
struct WebRequestLists
{
    Mutex mutex;
    std::list<ActiveWebRequest*, LabelAllocator<ActiveWebRequest*>> active{LabelAllocator<ActiveWebRequest*>(MemoryLabel::WebRequest)};
    std::list<ScriptDownloadHandler*, LabelAllocator<ScriptDownloadHandler*>> delivery{
        LabelAllocator<ScriptDownloadHandler*>(MemoryLabel::WebRequest)};
};

WebRequestLists& Lists()
{
    // A function-local static, so first use from several threads at once still constructs it once.
    static WebRequestLists s_Lists;
    return s_Lists;
}
} // namespace

void WebRequestManager::AddActiveRequest(ActiveWebRequest* request)
{
    Mutex::AutoLock lock(Lists().mutex);
    Lists().active.push_back(request);
}

void WebRequestManager::RemoveActiveRequest(ActiveWebRequest* request)
{
    Mutex::AutoLock lock(Lists().mutex);
    Lists().active.remove(request);
}

void WebRequestManager::AbortRunningRequests()
{
    // Held across the calls: RemoveActiveRequest has to wait, so no request removed before its
    // destruction disappears during the walk.
    Mutex::AutoLock lock(Lists().mutex);
    for (ActiveWebRequest* request : Lists().active)
    {
        if (request->GetState() == ActiveWebRequest::kWebRequestRunning)
            request->AbortTransport();
    }
}

void WebRequestManager::AddPendingDelivery(ScriptDownloadHandler* handler)
{
    Mutex::AutoLock lock(Lists().mutex);
    Lists().delivery.push_back(handler);
}

size_t WebRequestManager::GetPendingDeliveryCount()
{
    Mutex::AutoLock lock(Lists().mutex);
    return Lists().delivery.size();
}

void WebRequestManager::Update()
{
    Mutex::AutoLock lock(Lists().mutex);
    auto& delivery = Lists().delivery;
    for (auto it = delivery.begin(); it != delivery.end();)
    {
        // erase answers the following element: with A, B, C listed and B finished, the walk goes
        // on at C.
        if ((*it)->DeliverPendingData())
            it = delivery.erase(it);
        else
            ++it;
    }
}

void WebRequestUpdateHook()
{
    WebRequestManager::Update();
}
