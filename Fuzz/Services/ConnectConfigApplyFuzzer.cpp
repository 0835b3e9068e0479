// Arbitrary configuration documents read by the connect and analytics sections of a connect client,
// then applied as the client applies them on the main thread. Nothing may crash; afterwards the
// client's protocol version is never negative, and a client that was fetching its configuration runs
// when the document left it enabled and is parked otherwise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"

using namespace TavixEngine::Connect;

namespace
{
// A client without a handler, its connect section registered as a starting client registers it,
// waiting for its configuration.
class FetchingClient : public BaseTavixConnectClient
{
public:
    FetchingClient()
    {
        m_PersistentValues = &m_Values;
        m_ConnectConfig.Register(*m_Registry);
        m_State.store(kStateRequestingConfig);
    }
    ~FetchingClient() override { m_ConnectConfig.Unregister(*m_Registry); }

protected:
    TavixEngine::CloudWebService::CloudServiceHandler* CreateServiceHandler() override { return nullptr; }

private:
    PersistentValues m_Values;
};

void WriteSeeds(const char* folder)
{
    const std::string seeds[] = {
        R"({"connect":{"enabled":true,"protocol_version":1},"analytics":{"enabled":true,"events":{"custom_event":)"
        R"({"max_event_per_hour":5,"max_num_of_items":2,"max_total_items_size":40}}}})",
        R"({"connect":{"enabled":false,"protocol_version":-7},"analytics":{"enabled":"yes","events":[]}})",
        R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":-1e30}}},"connect":"on"})",
    };
    WriteNumberedFuzzSeeds(folder, seeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FetchingClient client;
    TavixEngine::Analytics::TavixAnalytics* analytics = new TavixEngine::Analytics::TavixAnalytics(&client);
    analytics->Register();
    client.GetRegistry().Dispatch(core::string(reinterpret_cast<const char*>(data), size));
    client.ApplyConfig();
    if (client.GetProtocolVersion() < 0)
        std::abort();
    const int32_t expected = client.IsEnabled() ? BaseTavixConnectClient::kStateRunning : BaseTavixConnectClient::kStatePaused;
    if (client.GetState() != expected || !client.IsConfigReceived())
        std::abort();
    analytics->Release();
    return 0;
}
