#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/AdvertisingIdHolder.h"

class WWW;

namespace TavixEngine::Connect
{
enum SessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

// The player session analytics reports against: made from scene loads, pauses, resumes and the
// quit, kept in the player preferences so that it survives a short absence or a restart, and told
// to every entry of the engine's session-state list after each change. Main thread, no locks.
class TavixConnectService : public IAdsIdListener
{
public:
    static constexpr const char* kSessionIdPreference = "tavix.player_sessionid";
    static constexpr const char* kElapsedTimePreference = "tavix.player_session_elapsed_time";
    static constexpr const char* kBackgroundTimePreference = "tavix.player_session_background_time";
    // A session left for longer than this starts again.
    static constexpr int64_t kSessionTimeoutMs = 1800000;
    static constexpr int64_t kStatisticsUpdateSeconds = 1800;
    // The scene-load modes that start a session: the player's first scene, and objects made at run time.
    static constexpr int32_t kFirstSceneLoadMode = 2;
    static constexpr int32_t kRuntimeLoadMode = 4;

    // Registers the five notifications.
    TavixConnectService();
    ~TavixConnectService() override;
    TavixConnectService(const TavixConnectService&) = delete;
    TavixConnectService& operator=(const TavixConnectService&) = delete;

    void SetSessionState(int32_t state);

    // Keeps the identifier for the statistics update report.
    void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override;

    int32_t GetSessionState() const { return m_SessionState; }
    uint64_t GetSessionId() const { return m_SessionId; }
    int64_t GetSessionElapsedMs() const { return m_SessionElapsedMs; }
    int64_t GetResumeTimeMs() const { return m_ResumeTimeMs; }
    int64_t GetBackgroundTimeMs() const { return m_BackgroundTimeMs; }
    const core::string& GetAdvertisingId() const { return m_AdvertisingId; }
    int64_t GetLastStatisticsTime() const { return m_LastStatisticsTime; }
    // The hardware statistics update in flight: a new one releases the one before.
    void ReplaceStatisticsUpdateRequest(WWW* request);
    WWW* GetStatisticsUpdateRequest() const { return m_StatisticsUpdateRequest; }

private:
    static void OnPauseChanged(void* service, bool paused);
    static void OnSessionEnd(void* service);
    static void OnSceneLoading(void* service, int sceneHandle, void* sceneData, int loadMode);
    void CheckStatisticsUpdate(int64_t nowSeconds);
    // Starts a new session when there is none, it was left too long ago, or it has no time yet.
    void StartNewSessionIfStale(int64_t nowMs);

    bool m_HooksRegistered = false;
    int32_t m_SessionState = kSessionStopped;
    uint64_t m_SessionId = 0;
    int64_t m_SessionElapsedMs = 0;
    int64_t m_ResumeTimeMs = 0;
    int64_t m_BackgroundTimeMs = 0;
    core::string m_AdvertisingId;
    int64_t m_LastStatisticsTime = 0;
    WWW* m_StatisticsUpdateRequest = nullptr;
};

// Made at engine initialisation, destroyed at clean-up; null outside.
TavixConnectService* GetConnectService();

// The session id of the monotonic clock's low 32 bits of nanoseconds.
uint64_t GenerateSessionId();
uint64_t SessionIdFromClock(uint32_t nanosecondsLow);

// An unsigned decimal text; 0 for anything else (empty, signs, other characters, too large).
uint64_t ParseSessionNumber(const core::string& text);

// The hardware statistics update report (its sender comes with the statistics); none by default.
using StatisticsUpdateHook = void (*)(TavixConnectService& service);
void SetStatisticsUpdateHook(StatisticsUpdateHook hook);
} // namespace TavixEngine::Connect
