#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Platform/iOS/GameCenter.h"

// The leaderboard half of the game service: score reports, the top-score loader, script-side
// leaderboards (GcLeaderboard) through their native handle with the owner methods the results reach,
// and the service's leaderboard view.

// The script layer's score record: an element of a managed array (48 bytes) or passed alone by
// pointer. The 64-bit value travels in two halves.
struct GcScoreData
{
    ScriptingString* leaderboardID;
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date; // seconds since 1970
    ScriptingString* formattedValue;
    ScriptingString* playerID;
    int32_t rank;
};
static_assert(sizeof(GcScoreData) == 48, "the script layer's score element is 48 bytes");

// A leaderboard between loads: what it was configured with and whether a load is in flight. Shared by
// the handle and the loads it started, so a load outlives a disposed handle.
struct GameCenterLeaderboard
{
    ShellScoreQuery query;
    bool loading = false;
};

// The native side of a script-side GcLeaderboard, whose first field points here.
struct GcLeaderboardHandle
{
    // Null until the first load has made one. Guarded by the leaderboards' mutex.
    std::shared_ptr<GameCenterLeaderboard> leaderboard;
    ScriptingObject* owner = nullptr;

    static GcLeaderboardHandle* Init();
    void LoadScores(const core::string& identifier, int32_t firstRank, int32_t count, ScriptingArray* playerIDs, int32_t playerScope,
                    int32_t timeScope, ScriptingObject* callback);
    bool IsLoading() const;
    // Releases the handle in the object's first field and clears the field; nothing without one.
    static void Dispose(ScriptingObject* owner);
};

// The operations behind the script layer's internal calls.
void GameCenterReportScore(int64_t score, const core::string& leaderboardID, ScriptingObject* callback);
void GameCenterLoadScores(const core::string& leaderboardID, ScriptingObject* callback);
// Main thread.
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const core::string& leaderboardID, int32_t timeScope);
// GcLeaderboard's calls: a new handle in the object's first field, then its load; its loading state.
void GcLeaderboardLoadScores(ScriptingObject* owner, const core::string& leaderboardID, int32_t firstRank, int32_t count,
                             ScriptingArray* playerIDs, int32_t playerScope, int32_t timeScope, ScriptingObject* callback);
bool GcLeaderboardIsLoading(ScriptingObject* owner);

// The record of a score: the value's halves, the date, the texts (null without a UTF-8 form).
GcScoreData GameCenterScoreData(const ShellScore& score);
