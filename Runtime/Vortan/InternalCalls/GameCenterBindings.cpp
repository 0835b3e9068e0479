#include "Runtime/Vortan/InternalCalls/GameCenterBindings.h"

#include "Runtime/Platform/iOS/GameCenterPlayers.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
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
    return GameCenterUserImage();
}

void Internal_LoadFriends_Impl(ScriptingObject* callback)
{
    GameCenterLoadFriends(callback);
}

void Internal_LoadUsers_Impl(ScriptingArray* identifiers, ScriptingObject* callback)
{
    GameCenterLoadUsers(identifiers, callback);
}
} // namespace

void RegisterGameCenterBindings()
{
    RegisterInternalCall<GameCenterPlatform_Internal_Authenticate>(&Internal_Authenticate_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_Authenticated>(&Internal_Authenticated_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_UserName>(&Internal_UserName_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_UserID>(&Internal_UserID_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_Underage>(&Internal_Underage_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_UserImage>(&Internal_UserImage_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadFriends>(&Internal_LoadFriends_Impl);
    RegisterInternalCall<GameCenterPlatform_Internal_LoadUsers>(&Internal_LoadUsers_Impl);
}
