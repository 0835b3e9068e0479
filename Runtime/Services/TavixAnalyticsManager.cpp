#include "Runtime/Services/TavixAnalyticsManager.h"

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Services/Connect/TavixConnectService.h"

TAVIX_IMPLEMENT_OBJECT(TavixAnalyticsManager, 303)

TavixAnalyticsManager::TavixAnalyticsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_SessionListenerRegistered =
        EngineCallbackTable::Instance().sessionStateCallbacks().Register(nullptr, &TavixAnalyticsManager::OnSessionStateChanged, this);
}

TavixAnalyticsManager::~TavixAnalyticsManager()
{
    if (m_SessionListenerRegistered)
    {
        EngineCallbackTable::Instance().sessionStateCallbacks().Unregister(&TavixAnalyticsManager::OnSessionStateChanged, this);
        m_SessionListenerRegistered = false;
    }
    if (m_Analytics != nullptr)
        m_Analytics->Release();
    m_Analytics = nullptr;
}

TavixEngine::Analytics::TavixAnalytics* TavixAnalyticsManager::GetOrCreateAnalytics()
{
    if (m_Analytics == nullptr)
    {
        m_Analytics = TAVIX_NEW(TavixEngine::Analytics::TavixAnalytics, MemoryLabel::CloudService, TavixEngine::Connect::GetConnectClient());
        m_Analytics->Register();
    }
    return m_Analytics;
}

void TavixAnalyticsManager::OnSessionStateChanged(void* manager, int state, uint64_t, int64_t)
{
    if (state == TavixEngine::Connect::kSessionStarted)
        static_cast<TavixAnalyticsManager*>(manager)->GetOrCreateAnalytics();
}

TavixAnalyticsManager* GetTavixAnalyticsManager()
{
    return static_cast<TavixAnalyticsManager*>(GetManagerBySlot(kTavixAnalyticsManagerSlot));
}
