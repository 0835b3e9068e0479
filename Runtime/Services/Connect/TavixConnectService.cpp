/*
 * Turns engine callbacks for scene loading, pause and quitting into session states, and keeps the
 * session's id and elapsed time in the user preferences so that a short break, even across runs,
 * continues the same session. All callbacks end in SetSessionState, which updates and saves the
 * numbers and then passes them to the session-state listeners. A session that is missing, too old
 * or without elapsed time is replaced by a new one, whose id is mixed from the monotonic clock.
 */
#include "Runtime/Services/Connect/TavixConnectService.h"

#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/TavixConnectSettings.h"

namespace TavixEngine::Connect
{
namespace
{
// Created at initialisation and not on first use, because its constructor registers the callbacks
// that start a session.
StaticInstanceHolder<TavixConnectService> s_ConnectService(MemoryLabel::CloudService, 16, "CloudService", "TavixConnectService",
                                                           kStaticInstanceCreateInInit);
StatisticsUpdateHook s_StatisticsUpdateHook = nullptr;

constexpr uint32_t kIdMultiplier = 0x6AB51B9Du;
constexpr uint32_t kIdIncrement = 0x714ACB3Fu;
// Clears the top bit of the upper half, so the id stays positive when it is cast to a signed
// 64-bit number.
constexpr uint32_t kIdHighMask = 0x7FFFFFFFu;

// A missing preference and one that is not a plain number both read as 0, which the session logic
// treats as having no saved value.
uint64_t ReadPreference(const char* key)
{
    const std::optional<std::string> stored = UserDefaults::Standard().GetString(key);
    return stored ? ParseSessionNumber(core::ToCore(*stored)) : 0;
}

void WritePreference(const char* key, uint64_t value)
{
    UserDefaults::Standard().SetString(key, core::ToStd(Format("%llu", static_cast<unsigned long long>(value))));
}

uint64_t Unsigned(int64_t value)
{
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

// Stored numbers are unsigned, so one above the signed maximum is held at that maximum instead of
// turning negative.
int64_t Signed(uint64_t value)
{
    constexpr uint64_t kHighest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(value > kHighest ? kHighest : value);
}

bool StatisticsAllowed()
{
    return GetPlayerFacts().submitAnalytics && IsInteractiveMode();
}
} // namespace

// Accepts digits only and gives 0 for anything else: "120" builds up as 1, 12, 120, while "12a",
// "-5" and an empty text all give 0.
uint64_t ParseSessionNumber(const core::string& text)
{
    if (text.empty())
        return 0;
    uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the value cannot wrap. 18446744073709551615 still passes;
        // with a last digit of 6 the limit is 1844674407370955160, the value so far ends in 161,
        // and the result is 0.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

// The same input gives the same id; the 32-bit arithmetic wraps on purpose. For x = 0, y is
// 0x714ACB3F and t is 0, so w is y ^ (y >> 19) = 0x714AC516 and the id is 0x714AC516714AC516.
uint64_t SessionIdFromClock(uint32_t x)
{
    const uint32_t y = x * kIdMultiplier + kIdIncrement;
    const uint32_t t = x ^ (x << 11);
    const uint32_t w = y ^ t ^ (t >> 8) ^ (y >> 19);
    return (static_cast<uint64_t>(w & kIdHighMask) << 32) | w;
}

uint64_t GenerateSessionId()
{
    // The system's monotonic clock itself: the engine's may be a replay's virtual clock, which
    // would give every run the same id.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // Only the low 32 bits of the nanosecond count go into the id.
    return SessionIdFromClock(static_cast<uint32_t>(static_cast<uint64_t>(nanoseconds.count())));
}

void SetStatisticsUpdateHook(StatisticsUpdateHook hook)
{
    s_StatisticsUpdateHook = hook;
}

TavixConnectService* GetConnectService()
{
    return s_ConnectService.Get();
}

TavixConnectService::TavixConnectService()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.playerPauseChanged().Register(nullptr, &OnPauseChanged, this);
    // Several of these can fire during one exit. SetSessionState ignores the repeats, so listeners
    // hear of a single stop.
    table.applicationQuitCallbacks().Register(nullptr, &OnSessionEnd, this);
    table.applicationWillTerminate().Register(nullptr, &OnSessionEnd, this);
    table.engineShutdown().Register(nullptr, &OnSessionEnd, this);
    table.sceneObjectsReadyCallbacks().Register(nullptr, &OnSceneLoading, this);
    m_HooksRegistered = true;
}

TavixConnectService::~TavixConnectService()
{
    // Replacing the request with null releases the one still held.
    ReplaceStatisticsUpdateRequest(nullptr);
    if (!m_HooksRegistered)
        return;
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.playerPauseChanged().Unregister(&OnPauseChanged, this);
    table.applicationQuitCallbacks().Unregister(&OnSessionEnd, this);
    table.applicationWillTerminate().Unregister(&OnSessionEnd, this);
    table.engineShutdown().Unregister(&OnSessionEnd, this);
    table.sceneObjectsReadyCallbacks().Unregister(&OnSceneLoading, this);
    m_HooksRegistered = false;
    m_AdvertisingId.clear();
}

// The service owns one reference to the stored request and takes over the caller's for the new
// one.
void TavixConnectService::ReplaceStatisticsUpdateRequest(WWW* request)
{
    if (m_StatisticsUpdateRequest != nullptr)
        m_StatisticsUpdateRequest->Release();
    m_StatisticsUpdateRequest = request;
}

void TavixConnectService::OnPauseChanged(void* service, bool paused)
{
    static_cast<TavixConnectService*>(service)->SetSessionState(paused ? kSessionPaused : kSessionResumed);
}

void TavixConnectService::OnSessionEnd(void* service)
{
    static_cast<TavixConnectService*>(service)->SetSessionState(kSessionStopped);
}

void TavixConnectService::OnSceneLoading(void* service, int, void*, int loadMode)
{
    // Other load modes, such as additional scenes, do not start a session, and a repeated start
    // while already started changes nothing.
    if (loadMode == kFirstSceneLoadMode || loadMode == kRuntimeLoadMode)
        static_cast<TavixConnectService*>(service)->SetSessionState(kSessionStarted);
}

void TavixConnectService::OnAdsIdReceived(const core::string& identifier, bool, const core::string&)
{
    m_AdvertisingId = identifier;
}

void TavixConnectService::StartNewSessionIfStale(int64_t nowMs)
{
    // The old session goes on only if all three hold: it has an id, the break was within the
    // timeout, and some time was spent in it. On a first run all saved values are 0, so a new
    // session begins.
    if (m_SessionId != 0 && nowMs - m_BackgroundTimeMs <= kSessionTimeoutMs && m_SessionElapsedMs != 0)
        return;
    m_SessionElapsedMs = 0;
    m_SessionId = GenerateSessionId();
    WritePreference(kSessionIdPreference, m_SessionId);
    WritePreference(kElapsedTimePreference, 0);
}

void TavixConnectService::CheckStatisticsUpdate(int64_t nowSeconds)
{
    // The time is noted when a session pauses or stops, so the difference is the length of the
    // break.
    if (!StatisticsAllowed() || nowSeconds - m_LastStatisticsTime <= kStatisticsUpdateSeconds)
        return;
    m_LastStatisticsTime = 0;
    TavixConnectSettings* settings = GetConnectSettings();
    if (settings != nullptr && settings->ads.m_Enabled && ShellAdvertisingIdentifier() != nullptr)
        if (AdvertisingIdHolder* holder = GetAdvertisingIdHolder())
            holder->RequestAdvertisingId(this);
    if (s_StatisticsUpdateHook != nullptr)
        s_StatisticsUpdateHook(*this);
}

void TavixConnectService::SetSessionState(int32_t state)
{
    // After a stop only a new start is accepted, so a late pause or resume cannot revive an ended
    // session.
    if (state == m_SessionState || (m_SessionState == kSessionStopped && state != kSessionStarted))
        return;
    const int64_t now = CloudWebService::CloudNowMilliseconds();
    m_SessionState = state;
    if (state == kSessionStarted)
    {
        // The saved values must be in place before the staleness check, which measures the break
        // from the time the last run was paused or stopped.
        m_SessionId = ReadPreference(kSessionIdPreference);
        m_SessionElapsedMs = Signed(ReadPreference(kElapsedTimePreference));
        m_BackgroundTimeMs = Signed(ReadPreference(kBackgroundTimePreference));
        m_ResumeTimeMs = now;
        StartNewSessionIfStale(now);
    }
    else if (state == kSessionResumed)
    {
        CheckStatisticsUpdate(CloudWebService::CloudNowSeconds());
        m_ResumeTimeMs = now;
        StartNewSessionIfStale(now);
    }
    else
    {
        m_SessionElapsedMs += now - m_ResumeTimeMs;
        m_BackgroundTimeMs = now;
        // Saved right away, because the system may end an app in the background without any
        // further call.
        WritePreference(kElapsedTimePreference, Unsigned(m_SessionElapsedMs));
        WritePreference(kBackgroundTimePreference, Unsigned(m_BackgroundTimeMs));
        if (StatisticsAllowed())
            m_LastStatisticsTime = CloudWebService::CloudNowSeconds();
    }
    // Comes last, so listeners get the final id and elapsed time, including those of a session
    // that was just replaced.
    EngineCallbackTable::Instance().sessionStateCallbacks().Invoke<int, uint64_t, int64_t>(state, m_SessionId, m_SessionElapsedMs);
}
} // namespace TavixEngine::Connect
