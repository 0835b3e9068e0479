/*
 * Connects the script side's Game Center calls to the iOS platform functions. The functions here
 * hold no state: they convert string arguments to UTF-8, hand arrays, callbacks and leaderboard
 * objects on as managed references, and turn returned text into managed strings. Requests that
 * take a callback return nothing to the script, so their results do not come back through the
 * return value. RegisterGameCenterBindings pairs the functions with the tags declared in the
 * header.
 */
#include "Runtime/Vortan/InternalCalls/GameCenterBindings.h"

#include "Runtime/Platform/iOS/GameCenterAchievements.h"
#include "Runtime/Platform/iOS/GameCenterLeaderboards.h"
#include "Runtime/Platform/iOS/GameCenterPlayers.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
// Builds a new managed string from the text and its explicit length, so an empty name gives a
// length of 0 and no terminator is searched for. The size is narrowed to 32 bits.
ScriptingString* ManagedString(const core::string& text)
{
    return ScriptingStringNewLen(text.data(), static_cast<uint32_t>(text.size()));
}

void Internal_Authenticate_Impl()
{
    GameCenterAuthenticate();
}

bool Internal_Authenticated_Impl()
{
    return GameCenterIsAuthenticated();
}

ScriptingString* Internal_UserName_Impl()
{
    // Makes a new managed string on each call; nothing is cached here.
    return ManagedString(GameCenterUserName());
}

ScriptingString* Internal_UserID_Impl()
{
    return ManagedString(GameCenterUserID());
}

bool Internal_Underage_Impl()
{
    return GameCenterIsUnderage();
}

ScriptingObject* Internal_UserImage_Impl()
{
    // The image is already a managed object, so unlike the name and the ID it needs no conversion.
    return GameCenterUserImage();
}

void Internal_LoadFriends_Impl(ScriptingObject* callback)
{
    GameCenterLoadFriends(callback);
}

void Internal_LoadUsers_Impl(ScriptingArray* identifiers, ScriptingObject* callback)
{
    // The identifiers stay a managed array; its elements are not read or converted here.
    GameCenterLoadUsers(identifiers, callback);
}

void Internal_LoadAchievementDescriptions_Impl(ScriptingObject* callback)
{
    GameCenterLoadAchievementDescriptions(callback);
}

void Internal_LoadAchievements_Impl(ScriptingObject* callback)
{
    GameCenterLoadAchievements(callback);
}

void Internal_ReportProgress_Impl(ScriptingString* identifier, double progress, ScriptingObject* callback)
{
    // The converted identifier is a temporary that lives only until this call returns, so work
    // that finishes later needs its own copy. The progress value is passed on unscaled.
    GameCenterReportProgress(ScriptingStringToUtf8(identifier), progress, callback);
}

void Internal_ResetAllAchievements_Impl()
{
    GameCenterResetAllAchievements();
}

void Internal_ShowDefaultAchievementBanner_Impl(bool show)
{
    GameCenterShowDefaultAchievementBanner(show);
}

void Internal_ShowAchievementsUI_Impl()
{
    GameCenterShowAchievementsUI();
}

void Internal_ReportScore_Impl(int64_t score, ScriptingString* leaderboardID, ScriptingObject* callback)
{
    // The score stays 64 bits wide all the way, matching System.Int64 in the declared signature; a
    // narrower type here would cut large scores.
    GameCenterReportScore(score, ScriptingStringToUtf8(leaderboardID), callback);
}

void Internal_LoadScores_Impl(ScriptingString* leaderboardID, ScriptingObject* callback)
{
    // This form names only a leaderboard and a callback. Ranks, players and scopes can be chosen
    // only through the GcLeaderboard call below.
    GameCenterLoadScores(ScriptingStringToUtf8(leaderboardID), callback);
}

void Internal_ShowLeaderboardUI_Impl()
{
    GameCenterShowLeaderboardUI();
}

void Internal_ShowSpecificLeaderboardUI_Impl(ScriptingString* leaderboardID, int32_t timeScope)
{
    // The time scope travels as a plain integer and is not checked or mapped here.
    GameCenterShowSpecificLeaderboardUI(ScriptingStringToUtf8(leaderboardID), timeScope);
}

void GcLeaderboard_Internal_LoadScores_Impl(ScriptingObject* self, ScriptingString* leaderboardID, int32_t firstRank, int32_t count,
                                            ScriptingArray* playerIDs, int32_t playerScope, int32_t timeScope, ScriptingObject* callback)
{
    // Passes the script leaderboard object along with the query, so the request is tied to that
    // instance, which the loading test and Dispose below also receive. The two scopes are adjacent
    // integers, player before time; swapping them would still compile.
    GcLeaderboardLoadScores(self, ScriptingStringToUtf8(leaderboardID), firstRank, count, playerIDs, playerScope, timeScope, callback);
}

bool GcLeaderboard_Loading_Impl(ScriptingObject* self)
{
    return GcLeaderboardIsLoading(self);
}

void GcLeaderboard_Dispose_Impl(ScriptingObject* self)
{
    // Takes the managed object, not a native pointer, so finding and releasing what it holds is
    // left to GcLeaderboardHandle.
    GcLeaderboardHandle::Dispose(self);
}
} // namespace

void RegisterGameCenterBindings()
{
    // Tags and functions are matched by hand. Entries of equal signature, such as UserName and
    // UserID, would still compile if swapped, and scripts would then get the wrong value. A new
    // call needs a declaration in the header and a line here.
    RegisterInternalCall<GameCenterPlatform_Internal_Authenticate>(&Internal_Authenticate_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_Authenticated>(&Internal_Authenticated_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_UserName>(&Internal_UserName_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_UserID>(&Internal_UserID_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_Underage>(&Internal_Underage_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_UserImage>(&Internal_UserImage_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadFriends>(&Internal_LoadFriends_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadUsers>(&Internal_LoadUsers_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadAchievementDescriptions>(&Internal_LoadAchievementDescriptions_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadAchievements>(&Internal_LoadAchievements_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ReportProgress>(&Internal_ReportProgress_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ResetAllAchievements>(&Internal_ResetAllAchievements_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ShowDefaultAchievementBanner>(&Internal_ShowDefaultAchievementBanner_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ShowAchievementsUI>(&Internal_ShowAchievementsUI_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ReportScore>(&Internal_ReportScore_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadScores>(&Internal_LoadScores_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ShowLeaderboardUI>(&Internal_ShowLeaderboardUI_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(&Internal_ShowSpecificLeaderboardUI_Impl);
    RegisterInternalCall<GcLeaderboard_Internal_LoadScores>(&GcLeaderboard_Internal_LoadScores_Impl);
    RegisterInternalCall<GcLeaderboard_Loading>(&GcLeaderboard_Loading_Impl);
    RegisterInternalCall<GcLeaderboard_Dispose>(&GcLeaderboard_Dispose_Impl);
}
