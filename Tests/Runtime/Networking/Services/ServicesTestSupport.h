#pragma once

#include <cstdint>
#include <functional>

#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"

// The clock the services read, moved by the test; every wait on the wire is bounded in real time.
namespace ServicesTest
{
constexpr unsigned kWaitMs = 5000;

inline double& Now()
{
    static double s_Now = 100.0;
    return s_Now;
}

class ScopedClock
{
public:
    ScopedClock() : m_Previous(SetTimeSinceStartupSource([] { return Now(); })) { Now() = 100.0; }
    ~ScopedClock() { SetTimeSinceStartupSource(m_Previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    void Advance(double seconds) { Now() += seconds; }

private:
    TimeSinceStartupSource m_Previous;
};

// Runs frame until cond holds or the wait runs out; answers whether it held.
inline bool PumpUntil(const std::function<bool()>& cond, const std::function<void()>& frame, unsigned timeoutMs = kWaitMs)
{
    const uint64_t until = NetKitGetTimeMs() + timeoutMs;
    while (!cond())
    {
        if (NetKitGetTimeMs() >= until)
            return false;
        frame();
        NetKitSleepMs(1);
    }
    return true;
}

inline NetAddress Loopback(uint16_t port)
{
    NetAddress address;
    NetAddress::FromHost("127.0.0.1", port, address);
    return address;
}
} // namespace ServicesTest
