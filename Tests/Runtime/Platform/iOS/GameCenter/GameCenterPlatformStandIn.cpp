#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterPlatformStandIn.h"

#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace GC = TavixEngine::SocialPlatforms::GameCenter;

VORTAN_CLASS_BEGIN(GC::GcUserProfileData, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcUserProfileData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(userName, kVortanFieldAttrPublic);
    VORTAN_FIELD(userID, kVortanFieldAttrPublic);
    VORTAN_FIELD(isFriend, kVortanFieldAttrPublic);
    VORTAN_FIELD(image, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GameCenterPlatform, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(AuthenticateCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ClearFriends, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetFriends, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetFriendImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerFriendsCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ClearUsers, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetUser, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetUserImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerUsersCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ThrowingCallback, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
std::mutex g_Mutex;
std::vector<GameCenterCall> g_Calls;

std::string TextOf(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : "<null>";
}

void Record(GameCenterCall call)
{
    call.mainThread = CurrentThreadIsMainThread();
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Calls.push_back(std::move(call));
}

void RecordTexture(GameCenterCall& call, TavixEngine::Texture2D* texture)
{
    if (texture == nullptr)
        return;
    const Texture2D* native = static_cast<const Texture2D*>(ScriptingObjectToNative(texture));
    call.textureWidth = native != nullptr ? native->GetDataWidth() : -2;
    call.textureHeight = native != nullptr ? native->GetDataHeight() : -2;
}

void RecordProfile(const char* name, const GC::GcUserProfileData& data, int32_t index)
{
    GameCenterCall call{name};
    call.ints = {data.isFriend, index};
    call.texts = {TextOf(data.userName), TextOf(data.userID)};
    RecordTexture(call, data.image);
    Record(std::move(call));
}

void RecordImage(const char* name, TavixEngine::Texture2D* texture, int32_t index)
{
    GameCenterCall call{name};
    call.ints = {index};
    RecordTexture(call, texture);
    Record(std::move(call));
}

// The tests' callback objects are strings naming them.
std::string CallbackText(System::Object* callback)
{
    return callback != nullptr ? TextOf(VortanAs<System::String>(callback)) : "<null>";
}
} // namespace

void GC::GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, System::String* message)
{
    Record(GameCenterCall{"AuthenticateCallbackWrapper", false, {result}, {TextOf(message)}});
}
void GC::GameCenterPlatform::ClearFriends(int32_t count)
{
    Record(GameCenterCall{"ClearFriends", false, {count}});
}
void GC::GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    RecordProfile("SetFriends", data, index);
}
void GC::GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    RecordImage("SetFriendImage", texture, index);
}
void GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(System::Object* callback, int32_t result)
{
    Record(GameCenterCall{"TriggerFriendsCallbackWrapper", false, {result}, {CallbackText(callback)}});
}
void GC::GameCenterPlatform::ClearUsers(int32_t count)
{
    Record(GameCenterCall{"ClearUsers", false, {count}});
}
void GC::GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    RecordProfile("SetUser", data, index);
}
void GC::GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    RecordImage("SetUserImage", texture, index);
}
void GC::GameCenterPlatform::TriggerUsersCallbackWrapper(System::Object* callback)
{
    Record(GameCenterCall{"TriggerUsersCallbackWrapper", false, {}, {CallbackText(callback)}});
}
void GC::GameCenterPlatform::ThrowingCallback(int32_t value)
{
    Record(GameCenterCall{"ThrowingCallback", false, {value}});
    VortanThrow<System::InvalidOperationException>("the callback failed");
}

std::vector<GameCenterCall> TakeGameCenterCalls()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::vector<GameCenterCall> calls;
    calls.swap(g_Calls);
    return calls;
}

std::vector<std::string> GameCenterCallNames(const std::vector<GameCenterCall>& calls)
{
    std::vector<std::string> names;
    for (const GameCenterCall& call : calls)
        names.push_back(call.name);
    return names;
}

void LinkGameCenterStandIn()
{
    GC::GameCenterPlatform::StaticClass();
    GC::GcUserProfileData::StaticClass();
}
