#pragma once

#include <cstdint>
#include <list>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class IAdsIdListener
{
public:
    // The advertising identifier (empty when the platform has none), whether tracking is allowed,
    // and a second text nothing here fills.
    virtual void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& secondText) = 0;
    virtual ~IAdsIdListener() = default;
};

// Fetches the device's advertising identifier and tracking setting from the shell and hands them to
// the listeners waiting for them. Made at engine initialisation, destroyed at cleanup. Any thread: a
// request runs under the holder's (recursive) mutex, listeners are called under it.
class AdvertisingIdHolder
{
public:
    // Requests closer together than this are skipped while the throttled flag is set.
    static constexpr float kThrottleSeconds = 120.0f;
    enum State : int32_t
    {
        kStateIdle = 0,
        kStateRefused = 1, // a request answers false; nothing here sets it
    };

    // Adds listener, fetches (unless throttled) and tells every waiting listener once, in order.
    bool RequestAdvertisingId(IAdsIdListener* listener);

    // What the last request fetched; read while no request runs.
    const core::string& GetIdentifier() const { return m_Identifier; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }

private:
    core::string m_Identifier;
    bool m_TrackingEnabled = false;
    core::string m_SecondText;
    float m_LastRequestTime = 0.0f;
    bool m_Throttled = false;
    int32_t m_State = kStateIdle;
    std::list<IAdsIdListener*> m_SecondList;
    std::list<IAdsIdListener*> m_Listeners;
    Mutex m_Mutex;
};

// Null before engine initialisation and after cleanup.
AdvertisingIdHolder* GetAdvertisingIdHolder();
