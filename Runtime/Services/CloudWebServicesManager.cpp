/*
 * Makes a handler for a service type the first time GetService is asked for it, and drives the
 * handlers on the update list from a player-loop hook. The constructor installs the hook, which
 * looks the manager up through its slot on each run and so does nothing while the slot is empty.
 * The type map and the update list both hold plain pointers; the destructor releases through the
 * map alone and then empties both.
 */
#include "Runtime/Services/CloudWebServicesManager.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"

TAVIX_IMPLEMENT_OBJECT(CloudWebServicesManager, 301)

using namespace TavixEngine::CloudWebService;

namespace
{
void CloudServicesUpdateHook()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}
} // namespace

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return static_cast<CloudWebServicesManager*>(GetManagerBySlot(kCloudWebServicesManagerSlot));
}

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    GetPlayerLoopCallbacks().entries[kLoopCloudServices] = &CloudServicesUpdateHook;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // A release that reaches 0 forgets its handler here: release from a copy.
    const std::map<int32_t, Handler*> services = m_Services;
    for (const auto& [type, handler] : services)
        handler->Release();
    m_Services.clear();
    m_UpdateList.clear();
}

CloudWebServicesManager::Handler* CloudWebServicesManager::GetService(int32_t type)
{
    if (type <= kCloudServiceUnknownType || type >= kCloudServiceTypeCount)
        return nullptr;
    const auto found = m_Services.find(type);
    if (found != m_Services.end())
        return found->second;
    Handler* handler = TAVIX_NEW(Handler, MemoryLabel::CloudService);
    m_Services[type] = handler;
    handler->SetType(type);
    return handler;
}

void CloudWebServicesManager::Update()
{
    // The index moves on only when nothing was erased, because erase shifts the next handler into
    // slot i. With [A, B, C] and B answering true at i = 1, C lands at 1 and still gets its update
    // in this pass.
    for (size_t i = 0; i < m_UpdateList.size();)
    {
        if (m_UpdateList[i]->Update())
            m_UpdateList.erase(m_UpdateList.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CloudWebServicesManager::AddToUpdateList(Handler* handler)
{
    // A handler already listed is not added again, which keeps it to one update per pass.
    if (std::find(m_UpdateList.begin(), m_UpdateList.end(), handler) == m_UpdateList.end())
        m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdateList(Handler* handler)
{
    m_UpdateList.erase(std::remove(m_UpdateList.begin(), m_UpdateList.end(), handler), m_UpdateList.end());
}

void CloudWebServicesManager::ForgetHandler(Handler* handler)
{
    // Searches by pointer, as the caller gives no type, and returns at once because erase
    // invalidates the iterator. The update list is left alone.
    for (auto it = m_Services.begin(); it != m_Services.end(); ++it)
        if (it->second == handler)
        {
            m_Services.erase(it);
            return;
        }
}
