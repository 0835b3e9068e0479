/*
 * Declares the tags that link managed Game Center methods to native functions, each with the full
 * managed name and the native signature. Two short-lived macros add the class prefix, one for
 * GameCenterPlatform and one for GcLeaderboard, and each is undefined after its last use so that
 * it does not leak into including files. The source file of the same name registers a function for
 * every tag. The managed text and the native signature are written separately, so a change to a
 * parameter has to be made in both, and in the function.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The game service's calls of GameCenterPlatform and GcLeaderboard. The local-player calls
// (Runtime/Platform/iOS/GameCenterPlayers):
#define TAVIX_GAME_CENTER_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" Name, Signature)
// The prefix and the name are adjacent string literals, which the compiler joins: this entry
// becomes "TavixEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()".
// Name must therefore be a literal, with the managed parameter types in order and no spaces. In
// the entries below System.String pairs with ScriptingString*, System.String[] with
// ScriptingArray*, and System.Object with ScriptingObject*. Commas inside a signature do not split
// the macro's arguments, because the parentheses enclose them. The GcLeaderboard entries take the
// receiver as a leading self, which the managed text leaves out: "Loading()" pairs with
// bool(ScriptingObject* self).
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_Authenticate, "Internal_Authenticate()", void())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_Authenticated, "Internal_Authenticated()", bool())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_UserName, "Internal_UserName()", ScriptingString*())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_UserID, "Internal_UserID()", ScriptingString*())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_Underage, "Internal_Underage()", bool())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_UserImage, "Internal_UserImage()", ScriptingObject*())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadFriends, "Internal_LoadFriends(System.Object)", void(ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadUsers, "Internal_LoadUsers(System.String[],System.Object)",
                       void(ScriptingArray* identifiers, ScriptingObject* callback))
// The achievement calls (Runtime/Platform/iOS/GameCenterAchievements).
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadAchievementDescriptions, "Internal_LoadAchievementDescriptions(System.Object)",
                       void(ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadAchievements, "Internal_LoadAchievements(System.Object)", void(ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ReportProgress, "Internal_ReportProgress(System.String,System.Double,System.Object)",
                       void(ScriptingString* identifier, double progress, ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ResetAllAchievements, "Internal_ResetAllAchievements()", void())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ShowDefaultAchievementBanner, "Internal_ShowDefaultAchievementBanner(System.Boolean)",
                       void(bool show))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ShowAchievementsUI, "Internal_ShowAchievementsUI()", void())
// The leaderboard calls (Runtime/Platform/iOS/GameCenterLeaderboards).
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ReportScore, "Internal_ReportScore(System.Int64,System.String,System.Object)",
                       void(int64_t score, ScriptingString* leaderboardID, ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadScores, "Internal_LoadScores(System.String,System.Object)",
                       void(ScriptingString* leaderboardID, ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ShowLeaderboardUI, "Internal_ShowLeaderboardUI()", void())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_ShowSpecificLeaderboardUI, "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)",
                       void(ScriptingString* leaderboardID, int32_t timeScope))
#undef TAVIX_GAME_CENTER_CALL

#define TAVIX_GC_LEADERBOARD_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.SocialPlatforms.GameCenter.GcLeaderboard::" Name, Signature)
TAVIX_GC_LEADERBOARD_CALL(GcLeaderboard_Internal_LoadScores,
                          "Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)",
                          void(ScriptingObject* self, ScriptingString* leaderboardID, int32_t firstRank, int32_t count, ScriptingArray* playerIDs,
                               int32_t playerScope, int32_t timeScope, ScriptingObject* callback))
TAVIX_GC_LEADERBOARD_CALL(GcLeaderboard_Loading, "Loading()", bool(ScriptingObject* self))
TAVIX_GC_LEADERBOARD_CALL(GcLeaderboard_Dispose, "Dispose()", void(ScriptingObject* self))
#undef TAVIX_GC_LEADERBOARD_CALL
