#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/GameServiceConfiguration.h"
#include "Platform/Shell/ShellViewPresentation.h"

// Our own local game service: the players of its configuration file, the local player's sign-in kept
// in its store file. It answers through completion handlers as a platform service does: lookups and
// photo loads complete on the service's own worker thread, in request order; the authentication
// handler is called on the main thread when it runs RunMainThreadHandlers (the application controller
// does before each frame), because that handler presents views and changes the focus.
//
// Texts are byte strings as the configuration holds them (possibly ill-formed UTF-8). An error is the
// text of its localized description; nullopt: no error.

using ShellGameError = std::optional<std::string>;

// A player as a lookup answers it (a copy; the service keeps its own).
struct ShellGamePlayer
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
    bool isUnderage = false;
};

// The sign-in view the service supplies; owned by the service, alive while the service is.
using ShellSignInView = ShellModalView;

// The player's progress on an achievement, as a load answers it.
struct ShellAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    // Seconds since 1970.
    int64_t lastReportedDate = 0;
};

// One achievement to report: the progress and whether the service shows its completion banner.
struct ShellAchievementReport
{
    std::string identifier;
    double percentComplete = 0.0;
    bool showsCompletionBanner = false;
};

// A score as a load answers it; rank counts from 1 within the load's scopes.
struct ShellScore
{
    std::string leaderboardID;
    std::string playerID;
    int64_t value = 0;
    std::string formattedValue;
    int64_t date = 0;
    int32_t rank = 0;
};

// Time scopes and player scopes as the script layer passes them.
enum ShellLeaderboardTimeScope : int32_t
{
    kShellTimeScopeToday = 0,
    kShellTimeScopeWeek = 1,
    kShellTimeScopeAllTime = 2,
};
enum ShellLeaderboardPlayerScope : int32_t
{
    kShellPlayerScopeGlobal = 0,
    kShellPlayerScopeFriendsOnly = 1,
};

// What a score load asks: a range of ranks (first counts from 1) among the best score of each player
// in the scopes; players set: only those players (the player scope is not used then).
struct ShellScoreQuery
{
    std::string leaderboardID;
    std::optional<std::vector<std::string>> players;
    int32_t playerScope = kShellPlayerScopeGlobal;
    int32_t timeScope = kShellTimeScopeAllTime;
    int32_t firstRank = 1;
    int32_t count = 1;
};

struct ShellScoreLoad
{
    std::vector<ShellScore> scores;
    // The local player's entry in the same scopes, whatever the range.
    std::optional<ShellScore> localPlayerScore;
    // The number of ranked entries in the scopes.
    uint32_t maxRange = 0;
    std::string title;
};

// Operations a test can make fail (SetFailure).
enum class ShellGameOperation
{
    LoadAchievements,
    LoadAchievementDescriptions,
    ReportAchievements,
    ResetAchievements,
    ReportScore,
    LoadScores,
    Count,
};

// The service's own view of achievements or leaderboards: what the presenter set on it, and who hears
// that it finished. Owned by the service; one at a time (a new controller replaces the last).
class ShellGameCenterView : public ShellModalView
{
public:
    static constexpr int32_t kLeaderboards = 0;
    static constexpr int32_t kAchievements = 1;

    // The state names the view as the root controller records it.
    void SetViewState(int32_t state);
    int32_t ViewState() const { return m_ViewState; }
    void SetLeaderboardIdentifier(std::string identifier) { m_LeaderboardIdentifier = std::move(identifier); }
    const std::optional<std::string>& LeaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    void SetLeaderboardTimeScope(int32_t scope) { m_LeaderboardTimeScope = scope; }
    std::optional<int32_t> LeaderboardTimeScope() const { return m_LeaderboardTimeScope; }
    void SetGameCenterDelegate(std::function<void(ShellGameCenterView&)> didFinish) { m_DidFinish = std::move(didFinish); }

private:
    friend class ShellGameService;
    int32_t m_ViewState = -1;
    std::optional<std::string> m_LeaderboardIdentifier;
    std::optional<int32_t> m_LeaderboardTimeScope;
    std::function<void(ShellGameCenterView&)> m_DidFinish;
};

// A class of the service, as its loader finds it by name.
struct ShellGameServiceClass
{
    const char* name;
};

class ShellGameService
{
public:
    using LogFunction = std::function<void(const std::string& line)>;
    using AuthenticateHandler = std::function<void(ShellSignInView* view, const ShellGameError& error)>;
    using AuthenticateCompletion = std::function<void(const ShellGameError& error)>;
    using PlayersCompletion = std::function<void(const std::optional<std::vector<ShellGamePlayer>>& players, const ShellGameError& error)>;
    using IdentifiersCompletion =
        std::function<void(const std::optional<std::vector<std::string>>& identifiers, const ShellGameError& error)>;
    using AchievementsCompletion =
        std::function<void(const std::optional<std::vector<ShellAchievement>>& achievements, const ShellGameError& error)>;
    using DescriptionsCompletion = std::function<void(const std::optional<std::vector<GameServiceAchievementDescription>>& descriptions,
                                                      const ShellGameError& error)>;
    using ErrorCompletion = std::function<void(const ShellGameError& error)>;
    using ScoresCompletion = std::function<void(const std::optional<ShellScoreLoad>& load, const ShellGameError& error)>;
    // png: the photo file's bytes as stored (decoding is the receiver's).
    using PhotoCompletion = std::function<void(const std::optional<std::vector<uint8_t>>& png, const ShellGameError& error)>;

    // Starts the service from configurationFile with storeFile as its store. Null when the file is
    // missing or says the service is not available. A file that does not parse fully, and a store that
    // cannot be read, are reported through log (one line per file) and the service starts with what
    // could be read; an unreadable store is renamed with an ".unreadable" suffix. log is called on any
    // thread; it may be empty.
    static std::unique_ptr<ShellGameService> Start(const std::string& configurationFile, const std::string& storeFile, LogFunction log);

    // Stops the worker thread: a handler that runs finishes, requests still waiting are dropped.
    ~ShellGameService();
    ShellGameService(const ShellGameService&) = delete;
    ShellGameService& operator=(const ShellGameService&) = delete;

    // The service's class of that name; null for names it does not have.
    const ShellGameServiceClass* ClassNamed(const char* name) const;

    // --- The local player (any thread) ---
    ShellGamePlayer LocalPlayer() const;
    bool IsAuthenticated() const;
    // Whether the current authentication and friends calls exist (else only the older ones).
    bool RespondsToSetAuthenticateHandler() const { return !m_Configuration.olderInterface; }
    bool RespondsToLoadFriendPlayers() const { return !m_Configuration.olderInterface; }

    // Installs the handler and starts a sign-in. The handler gets the sign-in view when one must be
    // shown (then FinishSignIn ends it with a second call), else the end: no error when signed in.
    void SetAuthenticateHandler(AuthenticateHandler handler);
    // The older form: no view; the completion gets the sign-in's end.
    void AuthenticateWithCompletionHandler(AuthenticateCompletion completion);
    // Ends a shown sign-in view as the player's choice (the configuration's when not given). False
    // without a shown view. Main thread.
    bool FinishSignIn(std::optional<bool> accept = std::nullopt);
    bool IsSignInViewShown() const;
    // Runs the authentication handler calls that wait for the main thread, in order. Main thread.
    void RunMainThreadHandlers();

    // --- Lookups (completions on the worker thread) ---
    void LoadFriendPlayers(PlayersCompletion completion);
    void LoadFriendIdentifiers(IdentifiersCompletion completion);
    // Players found by identifier (exact bytes), in request order; none found: nil and an error.
    void LoadPlayersForIdentifiers(std::vector<std::string> identifiers, PlayersCompletion completion);
    void LoadPhoto(const std::string& playerID, PhotoCompletion completion);

    // --- Achievements and scores (completions on the worker thread) ---
    // The signed-in player's achievements with progress, in the order first reported.
    void LoadAchievements(AchievementsCompletion completion);
    void LoadAchievementDescriptions(DescriptionsCompletion completion);
    void LoadAchievementImage(const std::string& identifier, PhotoCompletion completion);
    // Raises the stored progress of each (never lowers it) and keeps the store; every report's banner
    // flag is recorded. A progress that is not a number from 0 to 100, or an achievement the
    // configuration does not declare, fails the whole report and stores nothing.
    void ReportAchievements(std::vector<ShellAchievementReport> reports, ErrorCompletion completion);
    void ResetAchievements(ErrorCompletion completion);
    void ReportScore(const std::string& leaderboardID, int64_t value, ErrorCompletion completion);
    void LoadScores(ShellScoreQuery query, ScoresCompletion completion);

    // --- The service's view (main thread) ---
    // A new view, replacing the last one made.
    ShellGameCenterView* NewGameCenterViewController();
    // The player closes the view made last: its delegate hears it. False without a view or delegate.
    bool FinishGameCenterView();

    // --- Test controls ---
    // Every later call of operation fails with error (nullopt: succeeds again).
    void SetFailure(ShellGameOperation operation, ShellGameError error);
    // The clock reports and score scopes use, in seconds since 1970 (nullopt: the system's).
    void SetClockForTesting(std::optional<int64_t> now);
    int64_t Now() const;
    // Every achievement report that reached the service (refused ones too), in order.
    std::vector<ShellAchievementReport> ReportedAchievements() const;
    // Held photo loads wait until released one by one, so tests choose their completion order.
    void SetPhotoLoadsHeld(bool held);
    size_t HeldPhotoLoadCount() const;
    // Moves the held load at index (in request order among those still held) to the worker.
    bool ReleaseHeldPhotoLoad(size_t index);
    // Waits until the worker has nothing to do (held loads aside).
    void WaitUntilIdle();
    const GameServiceConfiguration& GetConfiguration() const { return m_Configuration; }

private:
    using Task = std::function<void()>;

    ShellGameService(GameServiceConfiguration configuration, std::string storeFile, LogFunction log);
    void Post(Task task);
    void PostMainThread(Task task);
    void WorkerLoop();
    // Signs the local player in (and keeps it in the store) or out.
    void SetSignedIn(bool signedIn);
    // Writes the store as it is now; m_Mutex held.
    void WriteStoreLocked();
    ShellGameError FailureOf(ShellGameOperation operation) const;
    const GameServiceAchievementDescription* FindDescription(const std::string& identifier) const;
    const GameServiceLeaderboardRecord* FindLeaderboard(const std::string& identifier) const;
    void Log(const std::string& line) const;
    std::vector<ShellGamePlayer> FindPlayers(const std::vector<std::string>& identifiers) const;
    bool IsFriend(const std::string& playerID) const;

    const GameServiceConfiguration m_Configuration;
    const std::string m_StoreFile;
    const LogFunction m_Log;
    ShellSignInView m_SignInView;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Task> m_Tasks;
    std::vector<Task> m_HeldPhotoLoads;
    std::vector<Task> m_MainThreadTasks;
    AuthenticateHandler m_AuthenticateHandler;
    GameServiceStore m_Store;
    std::optional<std::string> m_Failures[static_cast<size_t>(ShellGameOperation::Count)];
    std::optional<int64_t> m_Now;
    std::vector<ShellAchievementReport> m_ReportedAchievements;
    std::unique_ptr<ShellGameCenterView> m_GameCenterView;
    bool m_PhotoLoadsHeld = false;
    bool m_Busy = false;
    bool m_Stopping = false;
    bool m_SignedIn = false;
    bool m_SignInViewShown = false;
    std::thread m_Worker;
};

// The process's service, as the engine's glue started it; null: none. The shell's frame and replay
// reach it through here. Main thread.
ShellGameService* ShellGetGameService();
void ShellSetGameService(ShellGameService* service);
