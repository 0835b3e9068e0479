/*
 * Builds a leaderboard answer from raw score records. RankGameServiceScores filters by board, time
 * and player, keeps one best record per player, sorts those with RanksBefore and turns positions
 * into ranks. The requested range is cut out last, so ranks and maxRange describe the whole
 * filtered board, and the local player's entry is reported even when it lies outside the range.
 */
#include "Platform/Shell/GameServiceLeaderboard.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace
{
constexpr const char* kValuePlaceholder = "{value}";

// The cutoff is exclusive: with now at 100000, today's cutoff is 13600, so a score dated 13600 is
// out and 13601 is in. A scope other than today or week accepts every date.
bool InTimeScope(int64_t date, int32_t timeScope, int64_t now)
{
    switch (timeScope)
    {
    case kShellTimeScopeToday: return date > now - kSecondsPerDay;
    case kShellTimeScopeWeek: return date > now - kSecondsPerWeek;
    default: return true;
    }
}

bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// An explicit player list overrides the player scope, and a present but empty list admits nobody.
bool InPlayerScope(const std::string& player, const ShellScoreQuery& query, const ShellLeaderboardPlayers& players)
{
    if (query.players)
        return Contains(*query.players, player);
    if (query.playerScope == kShellPlayerScopeFriendsOnly)
        return player == players.localPlayer || Contains(players.friends, player);
    return true;
}

// Higher value first; on equal values the earlier date.
bool RanksBefore(const GameServiceScoreRecord& a, const GameServiceScoreRecord& b)
{
    return a.value != b.value ? a.value > b.value : a.date < b.date;
}
} // namespace

// "{value} pts" with 120 gives "120 pts"; a format without the placeholder comes back unchanged.
std::string FormatGameServiceScore(const std::string& format, int64_t value)
{
    const std::string number = std::to_string(value);
    std::string text;
    size_t from = 0;
    for (size_t at = format.find(kValuePlaceholder); at != std::string::npos; at = format.find(kValuePlaceholder, from))
    {
        text.append(format, from, at - from).append(number);
        // The search resumes in format after the placeholder, so inserted digits are not scanned
        // again.
        from = at + std::char_traits<char>::length(kValuePlaceholder);
    }
    return text.append(format, from, std::string::npos);
}

ShellScoreLoad RankGameServiceScores(const std::vector<GameServiceScoreRecord>& scores, const GameServiceLeaderboardRecord& board,
                                     const ShellScoreQuery& query, int64_t now, const ShellLeaderboardPlayers& players)
{
    // Each player's best entry in the scopes, found through the player's place in best.
    std::vector<const GameServiceScoreRecord*> best;
    // The keys view playerID strings inside scores, which must stay unmodified while this map
    // lives.
    std::unordered_map<std::string_view, size_t> places;
    for (const GameServiceScoreRecord& score : scores)
    {
        if (score.leaderboardID != board.identifier || !InTimeScope(score.date, query.timeScope, now) ||
            !InPlayerScope(score.playerID, query, players))
            continue;
        // best.size() is the slot the push below fills; for a player already known, try_emplace
        // ignores it and keeps the old slot.
        auto [place, added] = places.try_emplace(score.playerID, best.size());
        if (added)
            best.push_back(&score);
        else if (RanksBefore(score, *best[place->second]))
            best[place->second] = &score;
    }
    // Entries equal in value and date keep the order in which their players were first met, and
    // still get different ranks.
    std::stable_sort(best.begin(), best.end(), [](const GameServiceScoreRecord* a, const GameServiceScoreRecord* b) { return RanksBefore(*a, *b); });

    ShellScoreLoad load;
    load.title = board.title;
    load.maxRange = static_cast<uint32_t>(best.size());
    for (size_t i = 0; i < best.size(); ++i)
    {
        const GameServiceScoreRecord& entry = *best[i];
        const int64_t rank = static_cast<int64_t>(i) + 1;
        // First rank 11 with count 10 covers ranks 11 to 20; the sum is taken in 64 bits so that
        // it cannot wrap at the 32-bit limit.
        const bool inRange = rank >= query.firstRank && rank < static_cast<int64_t>(query.firstRank) + query.count;
        const bool local = entry.playerID == players.localPlayer;
        if (!inRange && !local)
            continue;
        ShellScore score{entry.leaderboardID, entry.playerID, entry.value, FormatGameServiceScore(board.scoreFormat, entry.value), entry.date,
                         static_cast<int32_t>(rank)};
        // Must be copied before the move below takes the strings out of score.
        if (local)
            load.localPlayerScore = score;
        if (inRange)
            load.scores.push_back(std::move(score));
    }
    return load;
}
