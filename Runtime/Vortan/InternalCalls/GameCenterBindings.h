#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The game service's local-player calls of GameCenterPlatform (Runtime/Platform/iOS/GameCenterPlayers).
#define TAVIX_GAME_CENTER_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" Name, Signature)
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_Authenticate, "Internal_Authenticate()", void())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_Authenticated, "Internal_Authenticated()", bool())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_UserName, "Internal_UserName()", ScriptingString*())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_UserID, "Internal_UserID()", ScriptingString*())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_Underage, "Internal_Underage()", bool())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_UserImage, "Internal_UserImage()", ScriptingObject*())
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadFriends, "Internal_LoadFriends(System.Object)", void(ScriptingObject* callback))
TAVIX_GAME_CENTER_CALL(GameCenterPlatform_Internal_LoadUsers, "Internal_LoadUsers(System.String[],System.Object)",
                       void(ScriptingArray* identifiers, ScriptingObject* callback))
#undef TAVIX_GAME_CENTER_CALL
