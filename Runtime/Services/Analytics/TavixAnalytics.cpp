/*
 * Passes custom events and scene-load reports to the connect client, with a remote switch over
 * both kinds and limits on the custom ones. Register hooks the handler into the scene callbacks
 * and the configuration section; section updates then rewrite the atomic settings that the sends
 * read. A custom event has to pass the switch and the item, size and hourly checks before Send,
 * while a scene report needs only the switch. The hourly count is kept in the client's persistent
 * values, not in the handler. The destructor unhooks everything before it drops its registry
 * reference.
 */
#include "Runtime/Services/Analytics/TavixAnalytics.h"

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"
#include "Runtime/Services/Analytics/PerfEvent.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"

namespace TavixEngine::Analytics
{
namespace
{
// The section's records as the reader sees them (their type names matter to the type tree only).
struct CustomEventConfig
{
    static const char* GetTypeString() { return "CustomEventConfig"; }
    uint32_t maxEventPerHour;
    uint32_t maxNumberOfItems;
    uint32_t maxTotalItemsSize;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxEventPerHour, "max_event_per_hour");
        transfer.Transfer(maxNumberOfItems, "max_num_of_items");
        transfer.Transfer(maxTotalItemsSize, "max_total_items_size");
    }
};

struct EventsConfig
{
    static const char* GetTypeString() { return "EventsConfig"; }
    CustomEventConfig customEvent;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(customEvent, "custom_event");
    }
};

// The nesting follows the JSON: "enabled" sits beside "events", and the three limits lie under
// "events" / "custom_event".
struct ConfigValue
{
    static const char* GetTypeString() { return "ConfigValue"; }
    bool enabled;
    EventsConfig events;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Transfer(events, "events");
    }
};
} // namespace

void AnalyticsConfig::ReadSection(JsonTransferReader& reader)
{
    const JsonValue* section = reader.GetMember(kSectionName);
    if (section == nullptr || !section->IsObject())
        return;
    // Seeded with the current settings, so a member the section lacks is stored back unchanged
    // below. The initialiser is positional: reordering the record's fields would mix up the limits
    // without a compile error.
    ConfigValue value{enabled.load(), {{maxEventsPerHour.load(), maxItems.load(), maxTotalItemsSize.load()}}};
    reader.Transfer(value, kSectionName);
    enabled.store(value.enabled);
    maxEventsPerHour.store(value.events.customEvent.maxEventPerHour);
    maxItems.store(value.events.customEvent.maxNumberOfItems);
    maxTotalItemsSize.store(value.events.customEvent.maxTotalItemsSize);
}

TavixAnalytics::TavixAnalytics(Connect::BaseTavixConnectClient* client) : m_Client(client)
{
}

TavixAnalytics::~TavixAnalytics()
{
    // A handler that never ran Register has no callbacks to remove and holds no registry
    // reference.
    if (!m_Registered)
        return;
    m_Registered = false;
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Unregister(&OnSceneLoaded, this);
    SceneLoadTimingCallbacks().Unregister(&OnSceneLoadTiming, this);
    // The section listener goes first, because its list is reached through the registry that
    // Release may give up.
    if (m_Registry != nullptr)
    {
        if (m_Config.sectionRegistered)
            Connect::ConfigListenerRegistry::Unregister(m_Registry->GetListeners(AnalyticsConfig::kSectionName), &OnSection, this);
        m_Config.sectionRegistered = false;
        m_Registry->Release();
        m_Registry = nullptr;
    }
}

void TavixAnalytics::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. The
    // acquire-release order lets that owner see the other owners' earlier writes before it
    // deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    TavixAnalytics* self = this;
    TAVIX_DELETE(self, MemoryLabel::CloudService);
}

void TavixAnalytics::Register()
{
    m_Registered = true;
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Register(nullptr, &OnSceneLoaded, this);
    SceneLoadTimingCallbacks().Register(nullptr, &OnSceneLoadTiming, this);
    // The handler's own reference keeps the registry usable until the destructor has unregistered.
    // Without a client there is no section to listen to, and the default limits stay in force.
    if (m_Registry == nullptr && m_Client != nullptr)
    {
        m_Registry = &m_Client->GetRegistry();
        m_Registry->AddRef();
    }
    if (!m_Config.sectionRegistered && m_Registry != nullptr)
        m_Config.sectionRegistered =
            Connect::ConfigListenerRegistry::Register(m_Registry->GetListeners(AnalyticsConfig::kSectionName), &OnSection, this);
}

void TavixAnalytics::OnSection(void* analytics, const char*, JsonTransferReader& reader)
{
    static_cast<TavixAnalytics*>(analytics)->m_Config.ReadSection(reader);
}

// A fixed window, not a sliding one: it starts with the event that opens it and lasts kHourMs. At
// 3,599,999 ms after the start an event still counts in the old window; at 3,600,000 ms it opens a
// new one with a count of 1.
bool TavixAnalytics::CountInHourlyWindow()
{
    Connect::PersistentValues& values = m_Client->GetPersistentValues();
    const int64_t now = CloudWebService::CloudNowMilliseconds();
    const int64_t sinceStart = now - values.customEventTimeMs;
    // A window start in the future (the clock was set back) opens a new window instead of closing
    // the hour until the clock catches up.
    if (sinceStart >= 0 && sinceStart < kHourMs)
    {
        // Widened to 64 bits so that the increment cannot wrap to 0 at the largest stored count.
        // With a limit of 100, a stored 99 gives 100 and passes; a stored 100 gives 101 and is
        // refused.
        const uint64_t count = static_cast<uint64_t>(values.customEventCount) + 1;
        if (count > m_Config.maxEventsPerHour.load())
            return false;
        values.customEventCount = static_cast<uint32_t>(count);
        return true;
    }
    values.customEventTimeMs = now;
    values.customEventCount = 1;
    return true;
}

// The hourly check has to stay last because it is the only one that stores something: an event
// refused for its items or size uses up none of the hour. Limits are inclusive, so with the
// default of 10 items the tenth passes and the eleventh gives kAnalyticsResultTooManyItems.
int32_t TavixAnalytics::CheckLimits(const UserCustomEvent& event)
{
    if (event.GetItemCount() > m_Config.maxItems.load())
        return kAnalyticsResultTooManyItems;
    if (event.GetTotalSize() > m_Config.maxTotalItemsSize.load())
        return kAnalyticsResultSizeLimitReached;
    if (!CountInHourlyWindow())
        return kAnalyticsResultTooManyRequests;
    return kAnalyticsResultOk;
}

// Checks neither the switch nor the limits; each caller does that first.
void TavixAnalytics::Send(CloudWebService::CloudServiceEvent& event)
{
    m_Client->SendEvent(event, m_Client->GetEventTypePrefix(), static_cast<uint32_t>(m_Client->GetProtocolVersion()), false);
}

int32_t TavixAnalytics::SendCustomEventName(const core::string& name)
{
    if (!IsEnabled())
        return kAnalyticsResultAnalyticsDisabled;
    // An event without parameters has zero items and zero size, so only the hourly limit can
    // refuse it. The length of the event's name is not counted.
    UserCustomEvent event(name);
    const int32_t result = CheckLimits(event);
    if (result != kAnalyticsResultOk)
        return result;
    Send(event);
    return kAnalyticsResultOk;
}

int32_t TavixAnalytics::SendCustomEvent(UserCustomEvent& event)
{
    if (!IsEnabled())
        return kAnalyticsResultAnalyticsDisabled;
    // A result of Ok has already taken one place in the hourly window, so call this once per event
    // sent.
    const int32_t result = CheckLimits(event);
    if (result != kAnalyticsResultOk)
        return result;
    Send(event);
    return kAnalyticsResultOk;
}

void TavixAnalytics::OnSceneLoaded(void* userData, int sceneHandle, void*, int)
{
    TavixAnalytics* analytics = static_cast<TavixAnalytics*>(userData);
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    // The callback brings only a handle, so the scene is looked up again; one that is no longer
    // found, or has no name, is not reported.
    TavixScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr || !analytics->IsEnabled() || scene->GetName().empty())
        return;
    // The custom-event limits do not apply to the engine's own report.
    UserCustomEvent event(kSceneLoadEventName);
    event.AddString("level_name", scene->GetName());
    event.AddInt32("level_num", scene->GetBuildIndex());
    event.AddUInt32("total_levels", Connect::GetPlayerFacts().sceneCount);
    analytics->Send(event);
}

void TavixAnalytics::OnSceneLoadTiming(void* userData, float performMs, float mainThreadMs, float timeSlicedMs, float totalMs,
                                       const core::string& sceneName)
{
    TavixAnalytics* analytics = static_cast<TavixAnalytics*>(userData);
    if (!analytics->IsEnabled())
        return;
    PerfEvent event;
    event.sceneName = sceneName;
    event.backgroundTime = performMs;
    // The names cross here: integrateTime takes the main-thread figure, and
    // mainThreadIntegrateTime takes the time-sliced one, which is written as "ts_integrate_time".
    event.integrateTime = mainThreadMs;
    event.mainThreadIntegrateTime = timeSlicedMs;
    event.totalTime = totalMs;
    analytics->Send(event);
}
} // namespace TavixEngine::Analytics
