/*
 * Signs in the local player, answers queries about them and turns player lists into calls to the
 * script layer. A friends or users request ends in processUsers, which first announces the list's
 * size, then sends one record per player with a placeholder image, and starts a photo load for
 * each. Each photo later replaces the placeholder at the same index, and the photo that completes
 * the batch's count runs the request's callback. Sign-in takes a separate path through
 * GameCenterAuthenticationHandler, which keeps the input focus in step with the sign-in view. The
 * service is fetched anew at each step, since it may have stopped between two asynchronous
 * answers.
 */
#include "Runtime/Platform/iOS/GameCenterPlayers.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "Platform/Shell/ShellViewPresentation.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

namespace
{
// True while the service's sign-in view is shown and no later handler call has come. Main thread.
bool s_AuthenticationViewShown = false;

// The placeholder's source is a parameter because the local user's image falls back to
// GameCenterUserPlaceholder, while the photos of listed players use the default.
ScriptingObject* TextureForPhoto(const std::optional<std::vector<uint8_t>>& photo, ShellGameError error,
                                 GameCenterPlaceholderSource placeholder = &GameCenterPlaceholderTexture)
{
    return GameCenterTextureForPhoto(photo, error, placeholder);
}

// Sends 1 with a null text on success, or 0 with the error's text, which is null when the service
// gave no error.
void PostAuthenticationResult(bool success, const ShellGameError& error)
{
    if (success)
    {
        GameCenterPostIntegerAndText("AuthenticateCallbackWrapper", 1, nullptr);
        return;
    }
    // The converted text stays in a local so that the pointer from c_str() is valid throughout the
    // call below.
    const core::string text = error ? NSStringToStdString(&*error) : core::string();
    GameCenterPostIntegerAndText("AuthenticateCallbackWrapper", 0, error ? text.c_str() : nullptr);
}

// The friend test for lists that came from the service's friends list, where asking per player is
// needless.
bool AlwaysFriend(const ShellGamePlayer&)
{
    return true;
}
} // namespace

// Shared by the photo completions of one processUsers call, each of which holds a reference, so it
// lives until the last of them is gone. completed is atomic so that completions on different
// threads each see their own count.
struct PlayerWrapper::PhotoBatch
{
    int total = 0;
    std::atomic<int> completed{0};
    UserCallback userCallback;
};

// --- Authentication ----------------------------------------------------------------------------------

void GameCenterAuthenticate()
{
    GameCenterManager* manager = GetGameCenterManager();
    if (!manager->supported)
    {
        ScriptingArguments arguments;
        arguments.AddInt(0);
        arguments.AddString(kGameCenterNotSupported);
        GameCenterInvokeCallback("AuthenticateCallbackWrapper", arguments);
        return;
    }
    // A player who is already signed in gets the success answer at once; neither the sign-in nor
    // the photo load is started again.
    if (GameCenterIsAuthenticated())
    {
        ScriptingArguments arguments;
        arguments.AddInt(1);
        arguments.AddScriptingString(nullptr);
        GameCenterInvokeCallback("AuthenticateCallbackWrapper", arguments);
        return;
    }
    // The handlers reach the service through GameKitService at call time: a service gone meanwhile
    // is not kept alive by them.
    ShellGameService* service = GameKitService();
    // Without the settable handler the service reports only an error. The lambda adds a null view,
    // so both routes end in the same handler.
    if (service->RespondsToSetAuthenticateHandler())
        service->SetAuthenticateHandler(&GameCenterAuthenticationHandler);
    else
        service->AuthenticateWithCompletionHandler([](const ShellGameError& error) { GameCenterAuthenticationHandler(nullptr, error); });
}

void GameCenterAuthenticationHandler(ShellSignInView* view, const ShellGameError& error)
{
    ShellPresentingViewController* root = ShellGetRootViewController();
    if (view != nullptr)
    {
        if (root != nullptr)
            root->PresentViewController(*view, true);
        // The flag is set and the focus taken even when there was no root controller to present
        // on, so the next call without a view still gives the focus back.
        s_AuthenticationViewShown = true;
        PlayerSetFocus(false);
        return;
    }
    // Without the flag, a sign-in that never showed a view could dismiss a controller presented by
    // something else and change the focus.
    if (s_AuthenticationViewShown)
    {
        // The service's view has gone with the sign-in's end.
        if (root != nullptr && root->PresentedViewController() != nullptr)
            root->DismissViewController(true);
        PlayerSetFocus(true);
        s_AuthenticationViewShown = false;
    }
    ShellGameService* service = GameKitService();
    if (service == nullptr)
        return;
    // The service's state decides the outcome, not the error: an error that comes while the player
    // is authenticated still takes the success path.
    if (!service->IsAuthenticated())
    {
        PostAuthenticationResult(false, error);
        return;
    }
    // The result is posted from the photo's completion, so the user image is already set when the
    // script hears of the success. A failed photo or a failed thread attachment does not turn the
    // sign-in into a failure.
    service->LoadPhoto(service->LocalPlayer().playerID, [](const std::optional<std::vector<uint8_t>>& photo, const ShellGameError& photoError) {
        ScriptingThreadAttachScope attached;
        if (attached.IsAttached()) // a photo that fails shows the user's one placeholder
            GameCenterSetUserImage(TextureForPhoto(photo, photoError, &GameCenterUserPlaceholder));
        PostAuthenticationResult(true, std::nullopt);
    });
}

// --- The local player --------------------------------------------------------------------------------

bool GameCenterIsAuthenticated()
{
    if (!GetGameCenterManager()->supported)
        return false;
    ShellGameService* service = GameKitService();
    return service != nullptr && service->IsAuthenticated();
}

namespace
{
// A text of the local player in UTF-8; empty when not supported.
core::string LocalPlayerText(std::string ShellGamePlayer::*text)
{
    // The member pointer selects the alias or the playerID, so both queries share one check for
    // support and for a running service.
    ShellGameService* service = GetGameCenterManager()->supported ? GameKitService() : nullptr;
    if (service == nullptr)
        return core::string();
    const ShellGamePlayer player = service->LocalPlayer();
    return NSStringToStdString(&(player.*text));
}
} // namespace

core::string GameCenterUserName()
{
    return LocalPlayerText(&ShellGamePlayer::alias);
}

core::string GameCenterUserID()
{
    return LocalPlayerText(&ShellGamePlayer::playerID);
}

// Also false when the service is not supported or not running, so false does not prove that the
// player is of age.
bool GameCenterIsUnderage()
{
    ShellGameService* service = GetGameCenterManager()->supported ? GameKitService() : nullptr;
    return service != nullptr && service->LocalPlayer().isUnderage;
}

ScriptingObject* GameCenterUserImage()
{
    GetGameCenterManager();
    if (GameCenterIsAuthenticated())
    {
        if (ScriptingObject* image = GameCenterGetUserImage())
            return image;
    }
    // One blank image for every request without a photo: a new one each time would leave the last
    // texture behind.
    ScriptingObject* placeholder = GameCenterUserPlaceholder();
    // Storing the placeholder also replaces a photo left from an earlier sign-in when the player
    // is no longer authenticated.
    GameCenterSetUserImage(placeholder);
    return placeholder;
}

// --- Friends and users -------------------------------------------------------------------------------

void GameCenterLoadFriends(ScriptingObject* callback)
{
    GetGameCenterManager();
    // The lambda carries the handle's number, not the object pointer, because the answer may come
    // long after this call and a collector may move or free an object known only to native code.
    const uint32_t handle = ScriptingGCHandleNew(callback);
    // The integer is 1 whatever the load's outcome, since a UserCallback carries no result.
    PlayerWrapper::loadFriends([handle] { GameCenterPostCallbackAndInteger("TriggerFriendsCallbackWrapper", handle, 1); });
}

void GameCenterLoadUsers(ScriptingArray* identifiers, ScriptingObject* callback)
{
    GetGameCenterManager();
    // A null array stays nullopt and an empty one becomes an empty vector; loadUserIds answers
    // both at once without asking the service.
    std::optional<std::vector<std::string>> texts;
    if (identifiers != nullptr)
    {
        texts.emplace();
        const uint32_t count = ScriptingArrayLength(identifiers);
        for (uint32_t i = 0; i < count; ++i)
        {
            // A null element becomes an empty identifier instead of being skipped, so the list
            // keeps the array's length.
            ScriptingString* identifier = static_cast<ScriptingString*>(ScriptingArrayGetRef(identifiers, i));
            texts->push_back(identifier != nullptr ? StdStringToNSString(ScriptingStringToUtf8(identifier)) : std::string());
        }
    }
    const uint32_t handle = ScriptingGCHandleNew(callback);
    PlayerWrapper::loadUserIds(texts, false, [handle] { GameCenterPostCallbackOnly("TriggerUsersCallbackWrapper", handle); });
}

void PlayerWrapper::loadFriends(UserCallback userCallback)
{
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        userCallback();
        return;
    }
    // A service that can load friends as players needs one request. Otherwise the identifiers come
    // first and loadUserIds makes the second request, with condition true so that the results
    // still go to the friends callbacks. A failed direct load arrives as an absent list, which
    // processUsers treats as empty.
    if (service->RespondsToLoadFriendPlayers())
    {
        service->LoadFriendPlayers([userCallback](const Players& friends, const ShellGameError&) {
            processUsers(friends, true, userCallback, &AlwaysFriend);
        });
        return;
    }
    service->LoadFriendIdentifiers([userCallback](const std::optional<std::vector<std::string>>& identifiers, const ShellGameError&) {
        loadUserIds(identifiers, true, userCallback);
    });
}

void PlayerWrapper::loadUserIds(const std::optional<std::vector<std::string>>& identifiers, bool condition, UserCallback userCallback)
{
    ShellGameService* service = GameKitService();
    if (!identifiers || identifiers->empty() || service == nullptr)
    {
        userCallback();
        return;
    }
    service->LoadPlayersForIdentifiers(*identifiers, [condition, userCallback](const Players& players, const ShellGameError& error) {
        // A failed load runs the callback without any Clear call, so the script layer is not told
        // of a new, empty list.
        if (!players || error)
        {
            userCallback();
            return;
        }
        ShellGameService* current = GameKitService();
        // Three ways to learn who is a friend: a friends request knows it already, a service with
        // the newer call has its friends list fetched for comparison, and otherwise the player's
        // own isFriend flag is used.
        if (condition)
            processUsers(players, true, userCallback, &AlwaysFriend);
        else if (current != nullptr && current->RespondsToLoadFriendPlayers())
        {
            current->LoadFriendPlayers([players, userCallback](const Players& friends, const ShellGameError&) {
                processNonFriendUsersUsingNewAPI(players, userCallback, friends);
            });
        }
        else
            processUsers(players, false, userCallback, [](const ShellGamePlayer& player) { return player.isFriend; });
    });
}

void PlayerWrapper::processNonFriendUsersUsingNewAPI(const Players& players, UserCallback userCallback, const Players& friends)
{
    // Identifiers without a UTF-8 form are left out here and refused in the test below, so such a
    // player is never matched as a friend. An absent friends list leaves the set empty and nobody
    // is marked.
    std::set<std::string> friendIDs;
    if (friends)
    {
        for (const ShellGamePlayer& player : *friends)
        {
            if (HasUtf8Form(player.playerID))
                friendIDs.insert(player.playerID);
        }
    }
    processUsers(players, false, std::move(userCallback), [friendIDs](const ShellGamePlayer& player) {
        return HasUtf8Form(player.playerID) && friendIDs.count(player.playerID) != 0;
    });
}

void PlayerWrapper::processUsers(const Players& players, bool condition, UserCallback userCallback, IsFriendCallback isFriendCallback)
{
    // Attached for the whole batch: the records' strings and textures live on this thread's stack
    // between their making and their delivery.
    ScriptingThreadAttachScope attached;
    const int count = players ? static_cast<int>(players->size()) : 0;
    if (!attached.IsAttached())
    {
        userCallback();
        return;
    }
    // The size goes out before any record, because the records that follow are addressed by index.
    GameCenterInvokeInt(condition ? "ClearFriends" : "ClearUsers", count);
    auto batch = std::make_shared<PhotoBatch>();
    // The total must be set before the first photo load: a completion may run inside the loop, and
    // it compares its count with this value.
    batch->total = count;
    batch->userCallback = userCallback;
    for (int i = 0; i < count; ++i)
    {
        const ShellGamePlayer& player = (*players)[static_cast<size_t>(i)];
        GcUserProfileData record;
        record.userName = GameCenterManagedTextOrNull(player.alias);
        record.userID = GameCenterManagedTextOrNull(player.playerID);
        record.isFriend = isFriendCallback(player) ? 1 : 0;
        // The placeholder stands in the record until the photo's completion sends an image for the
        // same index.
        record.image = GameCenterPlaceholderTexture();
        ScriptingArguments arguments;
        arguments.AddStruct(&record);
        arguments.AddInt(i);
        GameCenterInvokeCallback(condition ? "SetFriends" : "SetUser", arguments);
        loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(player, condition, i, batch);
    }
    // With no players no completion will ever run, so the callback has to be run here.
    if (count == 0)
        userCallback();
}

void PlayerWrapper::loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const ShellGamePlayer& player, bool condition, int index,
                                                                   const std::shared_ptr<PhotoBatch>& batch)
{
    ShellGameService* service = GameKitService();
    auto complete = [condition, index, batch](const std::optional<std::vector<uint8_t>>& photo, const ShellGameError& error) {
        {
            // The inner block ends the attachment before the batch is counted and the callback
            // runs.
            ScriptingThreadAttachScope attached;
            if (attached.IsAttached())
                GameCenterInvokeObjectAndIndex(condition ? "SetFriendImage" : "SetUserImage", TextureForPhoto(photo, error), index);
        }
        // Counts even when the thread could not attach, or the batch would never finish. With
        // total 3 the additions return 0, 1 and 2, and only the last gives 2 + 1 == 3, so one
        // completion alone runs the callback.
        if (batch->completed.fetch_add(1) + 1 == batch->total)
            batch->userCallback();
    };
    // Completing with an error instead of returning keeps the batch's count whole when the service
    // stops partway through the list.
    if (service == nullptr)
    {
        complete(std::nullopt, std::string("The game service has stopped."));
        return;
    }
    service->LoadPhoto(player.playerID, std::move(complete));
}
