#pragma once

#include <string>
#include <vector>

#include "Runtime/Services/CloudWebService/SessionContainer.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"

namespace ConnectTests
{
// A connect client with no handler at all: every event it is given stays pending, readable here.
class HoldingClient : public TavixEngine::Connect::BaseTavixConnectClient
{
public:
    explicit HoldingClient(int32_t protocolVersion = 0)
    {
        m_ProtocolVersion = protocolVersion;
        m_PersistentValues = &m_Values;
    }
    std::vector<TavixEngine::CloudWebService::EventRecord*> Pending() { return m_Pending; }
    std::vector<std::string> PendingJson()
    {
        std::vector<std::string> texts;
        for (TavixEngine::CloudWebService::EventRecord* record : m_Pending)
            texts.emplace_back(record->GetJson().c_str());
        return texts;
    }
    void SetEnabled(bool enabled) { m_Enabled.store(enabled); }

protected:
    TavixEngine::CloudWebService::CloudServiceHandler* CreateServiceHandler() override { return nullptr; }

private:
    TavixEngine::Connect::PersistentValues m_Values;
};
} // namespace ConnectTests
