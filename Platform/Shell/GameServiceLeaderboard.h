#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Shell/GameService.h"
#include "Platform/Shell/GameServiceConfiguration.h"

// How the local game service answers a score load from the scores it keeps: each player's best score
// in the time scope (a rolling day or week before now, or all of them), ranked by value, higher
// first, a tie going to the earlier date; the player scope "friends only" keeps the local player and
// the friends.

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr int64_t kSecondsPerWeek = 7 * kSecondsPerDay;

struct ShellLeaderboardPlayers
{
    std::string localPlayer;
    std::vector<std::string> friends;
};

// The ranked entries of board in the query's scopes, the range cut out of them. The query's range
// must be valid (first rank and count at least 1).
ShellScoreLoad RankGameServiceScores(const std::vector<GameServiceScoreRecord>& scores, const GameServiceLeaderboardRecord& board,
                                     const ShellScoreQuery& query, int64_t now, const ShellLeaderboardPlayers& players);

// The board's format with every "{value}" replaced by value in decimal.
std::string FormatGameServiceScore(const std::string& format, int64_t value);
