#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

class JsonTransferReader;

namespace TavixEngine::Connect
{
class ConfigListenerRegistry;

// The event pipeline's grouping of events into containers and requests.
struct GroupingConfig
{
    static const char* GetTypeString() { return "GroupingConfig"; }

    uint32_t maximumInQueue = 300;
    uint32_t maximumInGroup = 30;
    uint32_t minimumWaitInGroup = 1; // read and stored only
    uint32_t maximumTimeoutSeconds = 300;
    uint32_t archivedSessionExpirySeconds = 2592000; // 30 days
    uint32_t maximumContinuousRequests = 20;
    uint32_t continuousRequestTimeoutSeconds = 60;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SessionConfig
{
    static const char* GetTypeString() { return "SessionConfig"; }
    // The document's retry list counts up to this many elements.
    static constexpr size_t kMaximumRetryIntervals = 20;

    int32_t resumeTimeoutSeconds = 1800;
    std::vector<int32_t> dispatchRetrySeconds{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;

    // A resume time-out of 0 and a retry list that leaves nothing keep what is stored.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The "connect" section of the remote configuration: the client's own switches and the event
// pipeline's tuning, overwritten key by key by each dispatched document. Written on the scheduler's
// worker; the main thread reads it only after being told the document was applied.
struct ConnectConfig
{
    static const char* GetTypeString() { return "ConnectConfig"; }
    static constexpr const char* kSectionName = "connect";
    static constexpr int32_t kKeepProtocolVersion = -1;

    bool enabled = true;
    core::string eventsUrl;
    core::string newEventsUrl;
    core::string configurationBaseUrl; // not read from the document
    int32_t protocolVersion = kKeepProtocolVersion;
    uint32_t runningEventTimeoutSeconds = 3600;
    SessionConfig session;

    ConnectConfig();

    // Registers the section reader once (the registered flag guards it); Unregister removes it.
    void Register(ConfigListenerRegistry& registry);
    void Unregister(ConfigListenerRegistry& registry);
    bool IsRegistered() const { return m_Registered; }

    // Reads the "connect" member of the document under reader; absent or not an object, nothing changes.
    void ReadSection(JsonTransferReader& reader);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void OnSection(void* config, const char* section, JsonTransferReader& reader);

    bool m_Registered = false;
};
} // namespace TavixEngine::Connect
