#pragma once

#include <cstdint>

#include "Runtime/Objects/GameManager.h"

namespace TavixEngine::Analytics
{
class TavixAnalytics;
}

// Owns the process's analytics handler: made at the first session start, or earlier when a script
// asks for it. No stored fields of its own. Main thread.
class TavixAnalyticsManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TavixAnalyticsManager, GlobalGameManager)

public:
    // Listens to the session states.
    TavixAnalyticsManager(MemoryLabel label, ObjectCreationMode mode);
    // Releases the handler.
    ~TavixAnalyticsManager() override;

    TavixEngine::Analytics::TavixAnalytics* GetOrCreateAnalytics();
    TavixEngine::Analytics::TavixAnalytics* GetAnalytics() const { return m_Analytics; }

private:
    static void OnSessionStateChanged(void* manager, int state, uint64_t sessionId, int64_t elapsedMs);

    TavixEngine::Analytics::TavixAnalytics* m_Analytics = nullptr;
    bool m_SessionListenerRegistered = false;
};

// The manager in slot 21, or null.
TavixAnalyticsManager* GetTavixAnalyticsManager();
