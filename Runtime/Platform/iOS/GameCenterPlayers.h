#pragma once

#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "Runtime/Platform/iOS/GameCenter.h"

// The local-player half of the game service: sign-in (with the service's own view), the local
// player's queries, and the profiles of friends and of players named by identifier with their photos.
// Results reach GameCenterPlatform through the paths of GameCenter.h.

// The script layer's value record, passed by pointer as a struct argument; filled on the stack of the
// call that delivers it.
struct GcUserProfileData
{
    ScriptingString* userName; // null when the alias has no UTF-8 form
    ScriptingString* userID;   // null likewise
    int32_t isFriend;
    ScriptingObject* image;
};

// The operations behind the script layer's internal calls. Main thread.
void GameCenterAuthenticate();
bool GameCenterIsAuthenticated();
core::string GameCenterUserName();
core::string GameCenterUserID();
bool GameCenterIsUnderage();
ScriptingObject* GameCenterUserImage();
void GameCenterLoadFriends(ScriptingObject* callback);
void GameCenterLoadUsers(ScriptingArray* identifiers, ScriptingObject* callback);

// What the service's authentication handler runs (main thread): view non-null presents it on the root
// view controller and takes the focus away; the next call without a view gives it back and ends the
// sign-in (the photo, then the queued result; or the refusal).
void GameCenterAuthenticationHandler(ShellSignInView* view, const ShellGameError& error);

// The batch work on service players. A true condition sends results to the friends callbacks
// ("ClearFriends", "SetFriends", "SetFriendImage"), false to the users callbacks. userCallback runs
// exactly once, when the whole batch (photos included) is done.
namespace PlayerWrapper
{
using UserCallback = std::function<void()>;
using IsFriendCallback = std::function<bool(const ShellGamePlayer& player)>;
using Players = std::optional<std::vector<ShellGamePlayer>>;

void loadFriends(UserCallback userCallback);
void loadUserIds(const std::optional<std::vector<std::string>>& identifiers, bool condition, UserCallback userCallback);
void processUsers(const Players& players, bool condition, UserCallback userCallback, IsFriendCallback isFriendCallback);
void processNonFriendUsersUsingNewAPI(const Players& players, UserCallback userCallback, const Players& friends);
// Photos complete towards their own batch's total: overlapping batches never count into each other.
struct PhotoBatch;
void loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const ShellGamePlayer& player, bool condition, int index,
                                                     const std::shared_ptr<PhotoBatch>& batch);
} // namespace PlayerWrapper
