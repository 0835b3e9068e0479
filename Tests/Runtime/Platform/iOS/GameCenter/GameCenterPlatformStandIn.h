#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Texture.h"

// Stand-ins for the script layer's game-service classes until the script layer has its own: static
// methods under the callback names that record what they receive (arguments, records, thread).
namespace TavixEngine::SocialPlatforms::GameCenter
{
struct GcUserProfileData
{
    VORTAN_STRUCT(GcUserProfileData)

    System::String* userName;
    System::String* userID;
    int32_t isFriend;
    Texture2D* image;
};

class GameCenterPlatform : public System::Object
{
    VORTAN_CLASS(GameCenterPlatform, System::Object)

public:
    static void AuthenticateCallbackWrapper(int32_t result, System::String* message);
    static void ClearFriends(int32_t count);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(System::Object* callback, int32_t result);
    static void ClearUsers(int32_t count);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerUsersCallbackWrapper(System::Object* callback);
    // A callback that throws, for the delivery's exception path.
    static void ThrowingCallback(int32_t value);
};
} // namespace TavixEngine::SocialPlatforms::GameCenter

// What one call received, in plain engine values.
struct GameCenterCall
{
    std::string name;
    bool mainThread = false;
    std::vector<int32_t> ints;
    // Texts and strings of records ("<null>" for a null string); a callback object's text.
    std::vector<std::string> texts;
    // A texture argument's or record image's size; -1 x -1: null.
    int textureWidth = -1;
    int textureHeight = -1;
};

std::vector<GameCenterCall> TakeGameCenterCalls();
std::vector<std::string> GameCenterCallNames(const std::vector<GameCenterCall>& calls);
void LinkGameCenterStandIn();
