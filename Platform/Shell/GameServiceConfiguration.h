#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the local game service is told to be (its configuration file) and what it keeps between runs
// (its store file). Both are JSON; Classes/README.md shows the configuration's form. Texts keep their
// bytes as the file has them (they may be ill-formed UTF-8 or hold zero bytes): the engine's side
// decides what it can deliver.

// One player the service knows. photoFile is absolute (resolved against the configuration's folder);
// empty: the player has no photo. photoError non-empty: the photo load fails with that text (and still
// hands over the photo when there is one).
struct GameServicePlayerRecord
{
    std::string playerID;
    std::string alias;
    bool underage = false;
    std::string photoFile;
    std::string photoError;
};

// An achievement the game declares. imageFile is absolute like a photo; imageError non-empty makes its
// image load fail with that text.
struct GameServiceAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t points = 0;
    std::string imageFile;
    std::string imageError;
};

// A leaderboard the game declares. scoreFormat makes a score's formatted value: every "{value}" in it
// becomes the decimal value ("{value}" when the file gives none).
struct GameServiceLeaderboardRecord
{
    std::string identifier;
    std::string title;
    std::string scoreFormat = "{value}";
};

struct GameServiceConfiguration
{
    bool available = false;
    // Signed in before the first authentication (as a device that kept its sign-in).
    bool signedIn = false;
    // The sign-in shows the service's own view, finished later by FinishSignIn.
    bool signInView = false;
    // Whether the sign-in succeeds; a refusal carries refusal as its error text.
    bool signInAccepted = true;
    std::string refusal = "The player did not sign in.";
    // The service answers only the older authentication and friends calls.
    bool olderInterface = false;
    GameServicePlayerRecord localPlayer;
    // The local player's friends, by identifier; each should be one of players.
    std::vector<std::string> friends;
    // Set: every friends lookup fails with this text.
    std::string friendsError;
    // Players that identifier lookups find.
    std::vector<GameServicePlayerRecord> players;
    // By identifier; a duplicate identifier keeps the first.
    std::vector<GameServiceAchievementDescription> achievements;
    std::vector<GameServiceLeaderboardRecord> leaderboards;
};

// Largest configuration or store file read.
constexpr size_t kMaxGameServiceFileSize = 1024u * 1024u;

// Reads what it can of bytes into out: members of the wrong type, and players without an identifier,
// are left out and named in problems (one line each). False when the text is not a JSON object
// (problems says why; out keeps its defaults). folder resolves relative photo paths.
bool ParseGameServiceConfiguration(const char* bytes, size_t size, const std::string& folder, GameServiceConfiguration& out,
                                   std::vector<std::string>& problems);

// The local player's progress on one achievement. lastReportedDate: seconds since 1970 (0..2^31-1).
struct GameServiceAchievementProgress
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    int64_t lastReportedDate = 0;
};

// One reported score. date: seconds since 1970 (0..2^31-1).
struct GameServiceScoreRecord
{
    std::string leaderboardID;
    std::string playerID;
    int64_t value = 0;
    int64_t date = 0;
};

// Largest date a record carries: the script layer's dates are 32-bit seconds.
constexpr int64_t kMaxGameServiceDate = 0x7fffffff;
// The percentage at which an achievement is completed.
constexpr double kAchievementCompletePercent = 100.0;

// The store: the identifier of the player who is signed in ("" none), the local player's achievements
// (one per identifier) and every reported score in reporting order.
struct GameServiceStore
{
    std::string signedInPlayer;
    std::vector<GameServiceAchievementProgress> achievements;
    std::vector<GameServiceScoreRecord> scores;
};

// False when the text is not a JSON object (error says why; out keeps its defaults). Records with
// members of the wrong type or out of range, and duplicated achievements (the first stays), are left
// out and named in problems.
bool ParseGameServiceStore(const char* bytes, size_t size, GameServiceStore& out, std::string& error, std::vector<std::string>& problems);
std::string WriteGameServiceStore(const GameServiceStore& store);
