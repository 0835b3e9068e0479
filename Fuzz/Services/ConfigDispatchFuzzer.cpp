// Arbitrary configuration documents through the registry with the connect section's reader and an
// analytics and a prefs reader registered. Nothing may crash; the connect section's invariants hold
// after every document: a resume time-out never 0, a retry list never empty, never longer than 20 and
// without zeros.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/ConnectConfig.h"

using namespace TavixEngine::Connect;

namespace
{
// The shapes the other sections' readers take: a few typed members of their own section.
struct OtherSection
{
    static const char* GetTypeString() { return "OtherSection"; }
    bool enabled = false;
    uint32_t limit = 0;
    core::string text;
    std::vector<int32_t> list;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Transfer(limit, "limit");
        transfer.Transfer(text, "text");
        transfer.Transfer(list, "list");
    }
};

void ReadOther(void* section, const char* name, JsonTransferReader& reader)
{
    reader.Transfer(*static_cast<OtherSection*>(section), name);
}

void WriteSeeds(const char* folder)
{
    const std::string seeds[] = {
        R"({"connect":{"enabled":false,"events_end_point":"http://127.0.0.1/e","protocol_version":2,)"
        R"("session":{"resume_timeout_in_sec":0,"dispatch_retry_in_sec":[5,0,7],"grouping":{"max_num_in_queue":9}}}})",
        R"({"prefs":{"list":[1,2]},"analytics":{"limit":"30"},"connect":[]})",
        R"({"connect":{"session":{"dispatch_retry_in_sec":[0,0]}}})",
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
    const core::string document(reinterpret_cast<const char*>(data), size);
    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    ConnectConfig connect;
    OtherSection analytics;
    OtherSection prefs;
    connect.Register(*registry);
    ConfigListenerRegistry::Register(registry->GetListeners("analytics"), &ReadOther, &analytics);
    ConfigListenerRegistry::Register(registry->GetListeners("prefs"), &ReadOther, &prefs);
    registry->Dispatch(document);
    const std::vector<int32_t>& retries = connect.session.dispatchRetrySeconds;
    if (connect.session.resumeTimeoutSeconds == 0 || retries.empty() || retries.size() > SessionConfig::kMaximumRetryIntervals)
        std::abort();
    for (int32_t seconds : retries)
        if (seconds == 0)
            std::abort();
    connect.Unregister(*registry);
    registry->Release();
    return 0;
}
