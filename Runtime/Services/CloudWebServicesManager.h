#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Objects/GameManager.h"

namespace TavixEngine::CloudWebService
{
class CloudServiceHandler;
}

// Owns one cloud service handler per service type, made on first request, and runs their per-frame
// update from player-loop slot 8. No stored fields of its own. Main thread.
class CloudWebServicesManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(CloudWebServicesManager, GlobalGameManager)

public:
    using Handler = TavixEngine::CloudWebService::CloudServiceHandler;

    // Installs the update hook.
    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode);
    // Releases every handler once.
    ~CloudWebServicesManager() override;

    // The handler of that type, made when there is none; null for the unknown type and types outside
    // the table.
    Handler* GetService(int32_t type);
    // Updates every handler of the update list; one that answers true leaves it.
    void Update();

    // The handler's own bookkeeping.
    void AddToUpdateList(Handler* handler);
    void RemoveFromUpdateList(Handler* handler);
    void ForgetHandler(Handler* handler);

    size_t GetUpdateCount() const { return m_UpdateList.size(); }

private:
    std::map<int32_t, Handler*> m_Services;
    std::vector<Handler*> m_UpdateList;
};

// The manager in slot 20, or null.
CloudWebServicesManager* GetCloudWebServicesManager();
