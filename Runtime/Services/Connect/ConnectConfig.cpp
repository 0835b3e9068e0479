/*
 * Holds the client's settings, which start from built-in defaults, and overwrites them from the
 * document's "connect" section. Register gives the registry OnSection and this object's address; a
 * dispatch then goes through OnSection and ReadSection into the nested Transfer templates. As the
 * registration carries a bare address, Unregister has to run before the object is destroyed or
 * moved.
 */
#include "Runtime/Services/Connect/ConnectConfig.h"

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/ConnectEndpoints.h"

namespace TavixEngine::Connect
{
ConnectConfig::ConnectConfig()
    : eventsUrl(kDefaultEventsUrl), newEventsUrl(kDefaultNewEventsUrl), configurationBaseUrl(kDefaultConfigurationBaseUrl)
{
}

template <class TransferFunction>
void GroupingConfig::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maximumInQueue, "max_num_in_queue");
    transfer.Transfer(maximumInGroup, "max_num_in_group");
    transfer.Transfer(minimumWaitInGroup, "min_wait_num_in_group");
    transfer.Transfer(maximumTimeoutSeconds, "max_timeout_in_sec");
    transfer.Transfer(archivedSessionExpirySeconds, "archived_session_expiry_time_in_sec");
    transfer.Transfer(maximumContinuousRequests, "max_continuous_request");
    transfer.Transfer(continuousRequestTimeoutSeconds, "max_continuous_request_timeout_in_sec");
}

template <class TransferFunction>
void SessionConfig::Transfer(TransferFunction& transfer)
{
    // Read into a local that starts at 0, so the stored time-out is touched only once a usable
    // number has arrived.
    int32_t resumeTimeout = 0;
    transfer.Transfer(resumeTimeout, "resume_timeout_in_sec");
    if (resumeTimeout != 0)
        resumeTimeoutSeconds = resumeTimeout;

    std::vector<int32_t> stored;
    transfer.Transfer(stored, "dispatch_retry_in_sec");
    std::vector<int32_t> intervals;
    // The limit counts the elements of the document, dropped zeros included: [0, 5, 0, 10] becomes
    // [5, 10], and an element at index 20 is not looked at however many before it were 0.
    for (size_t i = 0; i < stored.size() && i < kMaximumRetryIntervals; ++i)
        if (stored[i] != 0)
            intervals.push_back(stored[i]);
    if (!intervals.empty())
        dispatchRetrySeconds = std::move(intervals);

    transfer.Transfer(grouping, "grouping");
}

template <class TransferFunction>
void ConnectConfig::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "enabled");
    transfer.Transfer(eventsUrl, "events_end_point");
    transfer.Transfer(newEventsUrl, "events_new_end_point");
    transfer.Transfer(protocolVersion, "protocol_version");
    transfer.Transfer(runningEventTimeoutSeconds, "app_running_event_timeout_in_sec");
    transfer.Transfer(session, "session");
}

void ConnectConfig::ReadSection(JsonTransferReader& reader)
{
    const JsonValue* section = reader.GetMember(kSectionName);
    if (section == nullptr || !section->IsObject())
        return;
    reader.Transfer(*this, kSectionName);
}

// Static, so that it fits the registry's plain function pointer; the user data carries the object.
void ConnectConfig::OnSection(void* config, const char*, JsonTransferReader& reader)
{
    static_cast<ConnectConfig*>(config)->ReadSection(reader);
}

void ConnectConfig::Register(ConfigListenerRegistry& registry)
{
    if (m_Registered)
        return;
    // The flag takes the registry's answer. When the list refuses the entry it stays false, so a
    // later Register tries again and Unregister returns early.
    m_Registered = ConfigListenerRegistry::Register(registry.GetListeners(kSectionName), &OnSection, this);
}

void ConnectConfig::Unregister(ConfigListenerRegistry& registry)
{
    if (!m_Registered)
        return;
    ConfigListenerRegistry::Unregister(registry.GetListeners(kSectionName), &OnSection, this);
    m_Registered = false;
}
} // namespace TavixEngine::Connect
