/*
 * Plays the part of a game service on the local machine: a configuration file supplies players,
 * friends, achievements and leaderboards, and an optional store file keeps progress, scores and
 * the signed-in player. Start reads both and builds the service. Data requests become tasks that
 * one worker thread runs in order, calling their completions there, while sign-in results wait in
 * a second queue until RunMainThreadHandlers drains it. One non-recursive mutex guards the
 * changing state, so helpers that lock it, such as FailureOf, IsAuthenticated and Now, must be
 * called before it is taken. The configuration is only read once the service exists and needs no
 * lock.
 */
#include "Platform/Shell/GameService.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Platform/Shell/DefaultsDocument.h"
#include "Platform/Shell/GameServiceLeaderboard.h"
#include "Platform/Shell/ShellInfoDictionary.h"

namespace
{
// Added to the name of a store file that cannot be parsed when it is moved aside; a later
// unreadable store replaces the earlier copy of that name.
constexpr const char* kUnreadableSuffix = ".unreadable";
// Largest photo file handed over.
constexpr size_t kMaxPhotoFileSize = 8u * 1024u * 1024u;

constexpr const char* kNotSignedIn = "The local player is not signed in.";
constexpr const char* kNoPlayersFound = "None of the requested players was found.";
constexpr const char* kUnknownPlayer = "The player is not known to the game service.";
constexpr const char* kNoPhoto = "The player has no photo.";
constexpr const char* kPhotoUnreadable = "The player's photo could not be loaded.";
constexpr const char* kUnknownAchievement = "The achievement is not known to the game service.";
constexpr const char* kNoAchievementImage = "The achievement has no image.";
constexpr const char* kAchievementImageUnreadable = "The achievement's image could not be loaded.";
constexpr const char* kBadProgress = "The progress is not a number from 0 to 100.";
constexpr const char* kUnknownLeaderboard = "The leaderboard is not known to the game service.";
constexpr const char* kBadRange = "The range of ranks is not valid.";

// An image file's bytes, or the error its load ends with (configuredError wins when set).
std::pair<std::optional<std::vector<uint8_t>>, ShellGameError> ReadImage(const std::string& file, const std::string& configuredError,
                                                                        const char* noImage, const char* unreadable)
{
    std::optional<std::vector<uint8_t>> image;
    ShellGameError error;
    if (file.empty())
        error = noImage;
    else
    {
        std::vector<uint8_t> bytes;
        std::string readError;
        if (ReadBoundedFile(file, kMaxPhotoFileSize, bytes, readError))
            image = std::move(bytes);
        else
            error = unreadable;
    }
    // Checked last so that it also overrides the missing-file and unreadable texts. Bytes already
    // read stay in the result, so both halves of the pair can be set.
    if (!configuredError.empty())
        error = configuredError;
    return {std::move(image), std::move(error)};
}

// The service's classes, in the order a loader looks them up.
const ShellGameServiceClass kClasses[] = {
    {"GKLeaderboardViewController"}, {"GKScore"}, {"GKAchievement"}, {"GKAchievementDescription"}, {"GKLeaderboard"},
    {"GKPlayer"}, {"GKAchievementViewController"}, {"GKGameCenterViewController"}, {"GKLocalPlayer"},
};

// Not owned. ShellSetGameService sets it and the service's destructor clears it if it still points
// to that service.
ShellGameService* g_Service = nullptr;

// "data/service.json" gives "data"; a bare file name gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Puts a list of problems on one log line: "a" and "b" become "a; b".
std::string JoinProblems(const std::vector<std::string>& problems)
{
    std::string joined;
    for (const std::string& problem : problems)
        joined += (joined.empty() ? "" : "; ") + problem;
    return joined;
}
} // namespace

// Null when the configuration cannot be read or says the service is not available. Problems found
// inside a configuration are only logged, and a bad or missing store does not stop the start.
std::unique_ptr<ShellGameService> ShellGameService::Start(const std::string& configurationFile, const std::string& storeFile,
                                                          LogFunction log)
{
    // Holds log by reference, so every report has to be made before log is moved into the service
    // at the end.
    auto report = [&log](const std::string& line) {
        if (log)
            log(line);
    };
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadBoundedFile(configurationFile, kMaxGameServiceFileSize, bytes, error))
    {
        // No file: the service is switched off, which is no fault.
        if (access(configurationFile.c_str(), F_OK) == 0)
            report("Game service configuration " + configurationFile + ": " + error);
        return nullptr;
    }
    GameServiceConfiguration configuration;
    std::vector<std::string> problems;
    ParseGameServiceConfiguration(reinterpret_cast<const char*>(bytes.data()), bytes.size(), FolderOf(configurationFile), configuration,
                                  problems);
    if (!problems.empty())
        report("Game service configuration " + configurationFile + ": " + JoinProblems(problems));
    if (!configuration.available)
        return nullptr;

    bool signedIn = configuration.signedIn;
    GameServiceStore store;
    if (!storeFile.empty())
    {
        std::vector<uint8_t> stored;
        std::string storeError;
        if (ReadBoundedFile(storeFile, kMaxGameServiceFileSize, stored, storeError))
        {
            std::vector<std::string> storeProblems;
            if (ParseGameServiceStore(reinterpret_cast<const char*>(stored.data()), stored.size(), store, storeError, storeProblems))
            {
                // A stored sign-in counts only for the player configured now: a store naming "A"
                // does not sign in a configured "B". The empty test keeps two missing identifiers
                // from matching as a signed-in player.
                signedIn = signedIn || (!store.signedInPlayer.empty() && store.signedInPlayer == configuration.localPlayer.playerID);
                if (!storeProblems.empty())
                    report("Game service store " + storeFile + ": " + JoinProblems(storeProblems));
            }
            else
            {
                // Kept aside rather than written over at the next change.
                store = GameServiceStore();
                const std::string aside = storeFile + kUnreadableSuffix;
                const bool kept = std::rename(storeFile.c_str(), aside.c_str()) == 0;
                report("Game service store " + storeFile + ": " + storeError + (kept ? "; kept as " + aside : std::string()));
            }
        }
        else if (access(storeFile.c_str(), F_OK) == 0)
            report("Game service store " + storeFile + ": " + storeError);
    }
    std::unique_ptr<ShellGameService> service(new ShellGameService(std::move(configuration), storeFile, std::move(log)));
    {
        // The constructor has already started the worker thread, so the loaded state goes in under
        // the lock. No task can have run on the empty state, as nobody else has the service yet.
        std::lock_guard<std::mutex> lock(service->m_Mutex);
        service->m_SignedIn = signedIn;
        service->m_Store = std::move(store);
    }
    return service;
}

// The worker starts inside the initializer list, and members are initialized in the order the
// class declares them. The mutex, the condition, the queue and the flags that WorkerLoop uses must
// therefore be declared before m_Worker.
ShellGameService::ShellGameService(GameServiceConfiguration configuration, std::string storeFile, LogFunction log)
    : m_Configuration(std::move(configuration)), m_StoreFile(std::move(storeFile)), m_Log(std::move(log)),
      m_SignInView{"GameServiceSignIn"}, m_Worker([this] { WorkerLoop(); })
{
}

// Lets a running task finish, then joins the worker. Tasks still queued, held or waiting for the
// main thread are dropped and their completions are not called. Must not run on the worker itself,
// which cannot join its own thread.
ShellGameService::~ShellGameService()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Worker.join();
    // A service installed in the meantime stays in place.
    if (g_Service == this)
        g_Service = nullptr;
}

// Null for a null or unknown name. The result points into a static table, so it outlives the
// service and is the same pointer for the same name.
const ShellGameServiceClass* ShellGameService::ClassNamed(const char* name) const
{
    for (const ShellGameServiceClass& klass : kClasses)
    {
        if (name != nullptr && std::strcmp(klass.name, name) == 0)
            return &klass;
    }
    return nullptr;
}

// Answers from the configuration whether or not the player is signed in; the false is the friend
// flag that FindPlayers fills from IsFriend.
ShellGamePlayer ShellGameService::LocalPlayer() const
{
    const GameServicePlayerRecord& local = m_Configuration.localPlayer;
    return ShellGamePlayer{local.playerID, local.alias, false, local.underage};
}

bool ShellGameService::IsAuthenticated() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SignedIn;
}

bool ShellGameService::IsSignInViewShown() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SignInViewShown;
}

// Ends in one of three ways: already signed in, a sign-in view for the game to show, or an
// immediate answer from the configuration. The handler is not called from here but from
// RunMainThreadHandlers.
void ShellGameService::SetAuthenticateHandler(AuthenticateHandler handler)
{
    bool signedIn = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_AuthenticateHandler = std::move(handler);
        // Copied out because PostMainThread and SetSignedIn take the mutex themselves and would
        // deadlock if called inside this block.
        signedIn = m_SignedIn;
    }
    if (signedIn)
    {
        // The handler is looked up when the task runs, so a handler set before the queue is
        // drained also receives the results posted for the one it replaced.
        PostMainThread([this] { m_AuthenticateHandler(nullptr, std::nullopt); });
        return;
    }
    if (m_Configuration.signInView)
    {
        {
            // Set before the handler is queued, so FinishSignIn works from the moment the handler
            // has the view. The queue's order keeps the view call ahead of the final result.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_SignInViewShown = true;
        }
        PostMainThread([this] { m_AuthenticateHandler(&m_SignInView, std::nullopt); });
        return;
    }
    const bool accepted = m_Configuration.signInAccepted;
    // Done before the result is posted, so the handler already finds IsAuthenticated true.
    if (accepted)
        SetSignedIn(true);
    PostMainThread([this, accepted] { m_AuthenticateHandler(nullptr, accepted ? ShellGameError() : ShellGameError(m_Configuration.refusal)); });
}

void ShellGameService::AuthenticateWithCompletionHandler(AuthenticateCompletion completion)
{
    // The older call has no view: the sign-in ends at once as the configuration says.
    const bool accepted = IsAuthenticated() || m_Configuration.signInAccepted;
    // A player who is already signed in is accepted whatever the configuration says, so a refusal
    // here never signs anyone out.
    if (accepted)
        SetSignedIn(true);
    PostMainThread([this, accepted, completion = std::move(completion)] {
        completion(accepted ? ShellGameError() : ShellGameError(m_Configuration.refusal));
    });
}

// Closes the sign-in view with the given answer, or with the configured one when accept is empty.
// With signInAccepted false, FinishSignIn(true) signs in, while an empty accept passes the
// configured refusal to the handler.
bool ShellGameService::FinishSignIn(std::optional<bool> accept)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Tested and cleared under one lock, so one shown view yields one result and a second call
        // returns false.
        if (!m_SignInViewShown)
            return false;
        m_SignInViewShown = false;
    }
    const bool accepted = accept.value_or(m_Configuration.signInAccepted);
    if (accepted)
        SetSignedIn(true);
    PostMainThread([this, accepted] {
        if (m_AuthenticateHandler)
            m_AuthenticateHandler(nullptr, accepted ? ShellGameError() : ShellGameError(m_Configuration.refusal));
    });
    return true;
}

// Returns once the queue is empty, which includes tasks that the handlers add while it runs.
void ShellGameService::RunMainThreadHandlers()
{
    // Taken one at a time: a handler may start another sign-in.
    for (;;)
    {
        Task task;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_MainThreadTasks.empty())
                return;
            task = std::move(m_MainThreadTasks.front());
            m_MainThreadTasks.erase(m_MainThreadTasks.begin());
        }
        // Called without the lock, since handlers may call back into methods that take it.
        task();
    }
}

// A configured friends error wins over the signed-out error. Friends without a player record are
// left out by FindPlayers: with friends "a" and "b" and a record for "a" alone, this gives one
// player, while LoadFriendIdentifiers gives both identifiers.
void ShellGameService::LoadFriendPlayers(PlayersCompletion completion)
{
    Post([this, completion = std::move(completion)] {
        if (!m_Configuration.friendsError.empty() || !IsAuthenticated())
        {
            completion(std::nullopt, m_Configuration.friendsError.empty() ? kNotSignedIn : m_Configuration.friendsError);
            return;
        }
        completion(FindPlayers(m_Configuration.friends), std::nullopt);
    });
}

void ShellGameService::LoadFriendIdentifiers(IdentifiersCompletion completion)
{
    Post([this, completion = std::move(completion)] {
        if (!m_Configuration.friendsError.empty() || !IsAuthenticated())
        {
            completion(std::nullopt, m_Configuration.friendsError.empty() ? kNotSignedIn : m_Configuration.friendsError);
            return;
        }
        completion(m_Configuration.friends, std::nullopt);
    });
}

// A partial match is a success holding just the players found; the error comes when none is, which
// includes an empty request. The local player is found only if also listed among the configured
// players. No sign-in is needed.
void ShellGameService::LoadPlayersForIdentifiers(std::vector<std::string> identifiers, PlayersCompletion completion)
{
    Post([this, identifiers = std::move(identifiers), completion = std::move(completion)] {
        std::vector<ShellGamePlayer> found = FindPlayers(identifiers);
        if (found.empty())
            completion(std::nullopt, kNoPlayersFound);
        else
            completion(found, std::nullopt);
    });
}

void ShellGameService::LoadPhoto(const std::string& playerID, PhotoCompletion completion)
{
    // Built before deciding where it goes, so a held load and a direct one do the same work on the
    // worker.
    Task load = [this, playerID, completion = std::move(completion)] {
        // The local player's own record takes precedence over an entry with the same identifier in
        // the player list.
        const GameServicePlayerRecord* record = playerID == m_Configuration.localPlayer.playerID ? &m_Configuration.localPlayer : nullptr;
        for (const GameServicePlayerRecord& player : m_Configuration.players)
        {
            if (record == nullptr && player.playerID == playerID)
                record = &player;
        }
        if (record == nullptr)
        {
            completion(std::nullopt, kUnknownPlayer);
            return;
        }
        auto [photo, error] = ReadImage(record->photoFile, record->photoError, kNoPhoto, kPhotoUnreadable);
        completion(photo, error);
    };
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The hold is tested when the load is requested, so loads already queued for the worker
        // still run.
        if (m_PhotoLoadsHeld)
        {
            m_HeldPhotoLoads.push_back(std::move(load));
            return;
        }
    }
    // Outside the block above because Post locks the same mutex.
    Post(std::move(load));
}

// --- Achievements and scores ---------------------------------------------------------------------

void ShellGameService::LoadAchievements(AchievementsCompletion completion)
{
    Post([this, completion = std::move(completion)] {
        // A failure set through SetFailure comes before the sign-in check, so a test sees its own
        // error even when signed out.
        ShellGameError error = FailureOf(ShellGameOperation::LoadAchievements);
        if (!error && !IsAuthenticated())
            error = kNotSignedIn;
        if (error)
        {
            completion(std::nullopt, error);
            return;
        }
        std::vector<ShellAchievement> achievements;
        {
            // The result is copied under the lock and handed over after it is released, so the
            // completion may call the service again. FindDescription takes no lock and can be used
            // here.
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (const GameServiceAchievementProgress& progress : m_Store.achievements)
            {
                const GameServiceAchievementDescription* description = FindDescription(progress.identifier);
                // Progress whose achievement is no longer in the configuration is still listed, as
                // not hidden.
                achievements.push_back(ShellAchievement{progress.identifier, progress.percentComplete, progress.completed,
                                                        description != nullptr && description->hidden, progress.lastReportedDate});
            }
        }
        completion(achievements, std::nullopt);
    });
}

// Needs no sign-in, unlike LoadAchievements, since the descriptions come straight from the
// configuration.
void ShellGameService::LoadAchievementDescriptions(DescriptionsCompletion completion)
{
    Post([this, completion = std::move(completion)] {
        const ShellGameError error = FailureOf(ShellGameOperation::LoadAchievementDescriptions);
        if (error)
            completion(std::nullopt, error);
        else
            completion(m_Configuration.achievements, std::nullopt);
    });
}

void ShellGameService::LoadAchievementImage(const std::string& identifier, PhotoCompletion completion)
{
    Post([this, identifier, completion = std::move(completion)] {
        const GameServiceAchievementDescription* description = FindDescription(identifier);
        if (description == nullptr)
        {
            completion(std::nullopt, kUnknownAchievement);
            return;
        }
        auto [image, error] = ReadImage(description->imageFile, description->imageError, kNoAchievementImage, kAchievementImageUnreadable);
        completion(image, error);
    });
}

// All or nothing: the whole batch is checked before anything is stored. With 50 for one
// achievement and 120 for another, the completion gets kBadProgress and neither is saved.
void ShellGameService::ReportAchievements(std::vector<ShellAchievementReport> reports, ErrorCompletion completion)
{
    Post([this, reports = std::move(reports), completion = std::move(completion)] {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Recorded ahead of every check, so ReportedAchievements also shows reports that were
            // then refused.
            m_ReportedAchievements.insert(m_ReportedAchievements.end(), reports.begin(), reports.end());
        }
        ShellGameError error = FailureOf(ShellGameOperation::ReportAchievements);
        if (!error && !IsAuthenticated())
            error = kNotSignedIn;
        for (const ShellAchievementReport& report : reports)
        {
            // Keeps the first error, including one set before the loop.
            if (error)
                break;
            // NaN compares false with both bounds, so only the isfinite test catches it. 0 and 100
            // themselves are accepted.
            if (!std::isfinite(report.percentComplete) || report.percentComplete < 0.0 || report.percentComplete > kAchievementCompletePercent)
                error = kBadProgress;
            else if (FindDescription(report.identifier) == nullptr)
                error = kUnknownAchievement;
        }
        if (!error)
        {
            // Read before locking, because Now takes the mutex too.
            const int64_t now = Now();
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (const ShellAchievementReport& report : reports)
            {
                // Searched anew for each report, so a second report for the same achievement in
                // one batch updates the entry the first one added.
                auto stored = std::find_if(m_Store.achievements.begin(), m_Store.achievements.end(),
                                           [&report](const GameServiceAchievementProgress& progress) { return progress.identifier == report.identifier; });
                if (stored == m_Store.achievements.end())
                    stored = m_Store.achievements.insert(m_Store.achievements.end(), GameServiceAchievementProgress{report.identifier});
                // Progress never goes down: with 60 stored, a report of 40 leaves 60, though the
                // date below still moves on.
                stored->percentComplete = std::max(stored->percentComplete, report.percentComplete);
                stored->completed = stored->percentComplete >= kAchievementCompletePercent;
                stored->lastReportedDate = now;
            }
            // One write for the whole batch, after all entries are updated.
            WriteStoreLocked();
        }
        completion(error);
    });
}

// Clears achievement progress only; the scores in the same store stay.
void ShellGameService::ResetAchievements(ErrorCompletion completion)
{
    Post([this, completion = std::move(completion)] {
        ShellGameError error = FailureOf(ShellGameOperation::ResetAchievements);
        if (!error && !IsAuthenticated())
            error = kNotSignedIn;
        if (!error)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Store.achievements.clear();
            WriteStoreLocked();
        }
        completion(error);
    });
}

// Adds a record for each accepted score and replaces none, so lower and repeated values stay in
// the store too.
void ShellGameService::ReportScore(const std::string& leaderboardID, int64_t value, ErrorCompletion completion)
{
    Post([this, leaderboardID, value, completion = std::move(completion)] {
        ShellGameError error = FailureOf(ShellGameOperation::ReportScore);
        if (!error && !IsAuthenticated())
            error = kNotSignedIn;
        if (!error && FindLeaderboard(leaderboardID) == nullptr)
            error = kUnknownLeaderboard;
        if (!error)
        {
            // Taken before the lock, which Now needs for itself.
            const int64_t now = Now();
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Store.scores.push_back(GameServiceScoreRecord{leaderboardID, m_Configuration.localPlayer.playerID, value, now});
            WriteStoreLocked();
        }
        completion(error);
    });
}

// Works signed out as well. Ranks count from 1, so a first rank of 0 or a count of 0 gives
// kBadRange.
void ShellGameService::LoadScores(ShellScoreQuery query, ScoresCompletion completion)
{
    Post([this, query = std::move(query), completion = std::move(completion)] {
        ShellGameError error = FailureOf(ShellGameOperation::LoadScores);
        const GameServiceLeaderboardRecord* board = FindLeaderboard(query.leaderboardID);
        if (!error && board == nullptr)
            error = kUnknownLeaderboard;
        if (!error && (query.firstRank < 1 || query.count < 1))
            error = kBadRange;
        // Also guards the use of *board below: a null board always comes with an error here.
        if (error)
        {
            completion(std::nullopt, error);
            return;
        }
        // When signed out the local identifier is passed as an empty string, while the friends are
        // passed either way.
        const ShellLeaderboardPlayers players{IsAuthenticated() ? m_Configuration.localPlayer.playerID : std::string(), m_Configuration.friends};
        const int64_t now = Now();
        ShellScoreLoad load;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Ranks the store in place rather than copying it, so this call must not reach a
            // method that locks the mutex.
            load = RankGameServiceScores(m_Store.scores, *board, query, now, players);
        }
        completion(load, std::nullopt);
    });
}

// --- The service's view ----------------------------------------------------------------------------

void ShellGameCenterView::SetViewState(int32_t state)
{
    m_ViewState = state;
    // Any state other than kAchievements takes the leaderboards name.
    name = state == kAchievements ? "GameServiceAchievements" : "GameServiceLeaderboards";
}

// The service owns the view and keeps one at a time: making a new one destroys the last, and
// pointers to that one end with it.
ShellGameCenterView* ShellGameService::NewGameCenterViewController()
{
    m_GameCenterView = std::make_unique<ShellGameCenterView>();
    return m_GameCenterView.get();
}

// False without a view or without a finish handler. A handler is called once per setting, so a
// second call returns false unless it was set again.
bool ShellGameService::FinishGameCenterView()
{
    if (m_GameCenterView == nullptr || !m_GameCenterView->m_DidFinish)
        return false;
    // The delegate may make the next view: it runs on a copy.
    auto didFinish = m_GameCenterView->m_DidFinish;
    // Cleared before the call: afterwards m_GameCenterView may already be a new view, whose
    // handler would be wiped instead.
    m_GameCenterView->m_DidFinish = nullptr;
    didFinish(*m_GameCenterView);
    return true;
}

// --- Test controls ---------------------------------------------------------------------------------

void ShellGameService::SetFailure(ShellGameOperation operation, ShellGameError error)
{
    // The failure stays in force for every later call of that operation until an empty error
    // replaces it.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Failures[static_cast<size_t>(operation)] = std::move(error);
}

ShellGameError ShellGameService::FailureOf(ShellGameOperation operation) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Failures[static_cast<size_t>(operation)];
}

// Fixes the time that Now returns; an empty value goes back to the system clock.
void ShellGameService::SetClockForTesting(std::optional<int64_t> now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Now = now;
}

int64_t ShellGameService::Now() const
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Now)
            return *m_Now;
    }
    // Seconds since the epoch, held to the largest date the store format takes.
    return std::min<int64_t>(static_cast<int64_t>(std::time(nullptr)), kMaxGameServiceDate);
}

std::vector<ShellAchievementReport> ShellGameService::ReportedAchievements() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReportedAchievements;
}

// Takes no lock, so it may be called with the mutex held. The result points into the configuration
// and lasts as long as the service.
const GameServiceAchievementDescription* ShellGameService::FindDescription(const std::string& identifier) const
{
    for (const GameServiceAchievementDescription& description : m_Configuration.achievements)
    {
        if (description.identifier == identifier)
            return &description;
    }
    return nullptr;
}

const GameServiceLeaderboardRecord* ShellGameService::FindLeaderboard(const std::string& identifier) const
{
    for (const GameServiceLeaderboardRecord& board : m_Configuration.leaderboards)
    {
        if (board.identifier == identifier)
            return &board;
    }
    return nullptr;
}

// Turning the hold off affects new loads only; those already held wait for ReleaseHeldPhotoLoad.
void ShellGameService::SetPhotoLoadsHeld(bool held)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PhotoLoadsHeld = held;
}

size_t ShellGameService::HeldPhotoLoadCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_HeldPhotoLoads.size();
}

// Lets a test finish photo loads in an order of its choice. Later entries move down: with three
// held, releasing index 0 makes the former index 1 the new 0.
bool ShellGameService::ReleaseHeldPhotoLoad(size_t index)
{
    Task load;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (index >= m_HeldPhotoLoads.size())
            return false;
        load = std::move(m_HeldPhotoLoads[index]);
        m_HeldPhotoLoads.erase(m_HeldPhotoLoads.begin() + static_cast<std::ptrdiff_t>(index));
    }
    Post(std::move(load));
    return true;
}

// Waits for both an empty queue and an idle worker, because a task leaves the queue before it
// runs. Held photo loads and main-thread handlers are not waited for. Called from a task it would
// block, as m_Busy stays set until that task returns.
void ShellGameService::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Stopping || (m_Tasks.empty() && !m_Busy); });
}

void ShellGameService::Post(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
    }
    // The worker and WaitUntilIdle wait on the same condition, so waking just one thread could
    // miss the worker.
    m_Changed.notify_all();
}

// Wakes nobody: these tasks run only when RunMainThreadHandlers is called.
void ShellGameService::PostMainThread(Task task)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MainThreadTasks.push_back(std::move(task));
}

void ShellGameService::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Stopping || !m_Tasks.empty(); });
        // Tested before the queue, so stopping leaves the remaining tasks unrun.
        if (m_Stopping)
            return;
        Task task = std::move(m_Tasks.front());
        m_Tasks.pop_front();
        m_Busy = true;
        // Tasks lock the mutex themselves, so it must be free while one runs.
        lock.unlock();
        task();
        // Destroys the task's captures while unlocked and before the worker counts as idle, so
        // they are gone by the time WaitUntilIdle returns.
        task = nullptr;
        lock.lock();
        m_Busy = false;
        m_Changed.notify_all();
    }
}

// Flag and file change under one lock, so no other write can come between them.
void ShellGameService::SetSignedIn(bool signedIn)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SignedIn = signedIn;
    WriteStoreLocked();
}

// The caller must hold m_Mutex. An empty path keeps the store in memory only. A failed write is
// just logged, so completions still report success and the next change tries the file again.
void ShellGameService::WriteStoreLocked()
{
    if (m_StoreFile.empty())
        return;
    // Filled in at each write, so whichever change triggers it also saves the current sign-in
    // state.
    m_Store.signedInPlayer = m_SignedIn ? m_Configuration.localPlayer.playerID : std::string();
    std::string error;
    if (!WriteFileAtomically(m_StoreFile, WriteGameServiceStore(m_Store), error))
        Log("Game service store " + m_StoreFile + ": " + error);
}

// WriteStoreLocked calls this with the mutex held, so the log function must not call back into
// methods that lock it.
void ShellGameService::Log(const std::string& line) const
{
    if (m_Log)
        m_Log(line);
}

// Results follow the order of the identifiers. Unknown ones are skipped, and one given twice
// appears twice.
std::vector<ShellGamePlayer> ShellGameService::FindPlayers(const std::vector<std::string>& identifiers) const
{
    std::vector<ShellGamePlayer> found;
    for (const std::string& identifier : identifiers)
    {
        for (const GameServicePlayerRecord& player : m_Configuration.players)
        {
            if (player.playerID == identifier)
            {
                found.push_back(ShellGamePlayer{player.playerID, player.alias, IsFriend(player.playerID), player.underage});
                // The first record wins if the configuration lists an identifier more than once.
                break;
            }
        }
    }
    return found;
}

bool ShellGameService::IsFriend(const std::string& playerID) const
{
    for (const std::string& identifier : m_Configuration.friends)
    {
        if (identifier == playerID)
            return true;
    }
    return false;
}

// Null until a service is set and after the current one is destroyed.
ShellGameService* ShellGetGameService()
{
    return g_Service;
}

// Does not take ownership: the caller keeps the service alive while it is set, and null removes
// it.
void ShellSetGameService(ShellGameService* service)
{
    g_Service = service;
}
