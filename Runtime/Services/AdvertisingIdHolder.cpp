#include "Runtime/Services/AdvertisingIdHolder.h"

#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"

namespace
{
StaticInstanceHolder<AdvertisingIdHolder> s_AdvertisingIdHolder(MemoryLabel::Manager, 16, "", "", kStaticInstanceCreateInInit);
} // namespace

AdvertisingIdHolder* GetAdvertisingIdHolder()
{
    return s_AdvertisingIdHolder.Get();
}

bool AdvertisingIdHolder::RequestAdvertisingId(IAdsIdListener* listener)
{
    // The whole request under the (recursive) mutex: two threads asking at once would otherwise both
    // write the identifier while the other hands it out.
    Mutex::AutoLock lock(m_Mutex);
    m_Listeners.push_back(listener);
    bool throttled = false;
    if (m_Throttled)
    {
        throttled = static_cast<float>(GetTimeSinceStartup()) - m_LastRequestTime <= kThrottleSeconds;
        if (!throttled)
            m_Throttled = false;
    }
    if (!throttled)
    {
        const char* identifier = ShellAdvertisingIdentifier();
        m_Identifier = identifier != nullptr ? core::string(identifier) : core::string();
        m_TrackingEnabled = ShellAdvertisingTrackingEnabled();
    }
    // Taken out first: a listener that requests again from its callback waits for its own request
    // instead of changing the list being walked.
    std::list<IAdsIdListener*> waiting;
    waiting.swap(m_Listeners);
    for (IAdsIdListener* told : waiting)
        told->OnAdsIdReceived(m_Identifier, m_TrackingEnabled, m_SecondText);
    return m_State != kStateRefused;
}
