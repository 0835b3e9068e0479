#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Shell/GameService.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ScriptingTypes.h"

struct ScriptingArguments;

// The game service's engine side, shared by its feature files (GameCenterPlayers): the service's
// start, the manager record, the two ways results reach the script class GameCenterPlatform (at once,
// or queued and delivered one entry per frame from player-loop slot 95), photo textures and texts.
// The service is our own local one (Platform/Shell/GameService); its completions run on its worker
// thread, which the at-once path attaches to the script runtime for the call.

constexpr const char* kGameCenterPlatformNamespace = "TavixEngine.SocialPlatforms.GameCenter";
constexpr const char* kGameCenterPlatformClassName = "GameCenterPlatform";
constexpr const char* kGameCenterNotSupported = "GameCenter is not supported";
// The configuration's file name in the bundle resource folder, and the engine option naming another.
constexpr const char* kGameServiceConfigurationFile = "GameService.json";
constexpr const char* kGameServiceOption = "game-service";
// The store's file in the library folder.
constexpr const char* kGameServiceStoreFile = "GameServiceStore.json";
// Side of the photo placeholder; photo textures are ARGB32 without mips.
constexpr int kGameCenterPlaceholderSize = 76;

struct GameCenterManager
{
    bool supported;
    // Strong handle on the managed texture of the local player's photo; kScriptingGCHandleNone: unset.
    uint32_t userImage;
    // Strong handle on the blank image shown while there is no photo: made once, reused.
    uint32_t userPlaceholder;
};

// The record, made on first use (which loads the service). Never destroyed. Any thread.
GameCenterManager* GetGameCenterManager();
// The local player's photo texture (null unset) and its replacement (the record's handle follows).
ScriptingObject* GameCenterGetUserImage();
void GameCenterSetUserImage(ScriptingObject* texture);
// The record's blank user image, made on first use.
ScriptingObject* GameCenterUserPlaceholder();

// Starts the service once per process (a failed or switched-off start leaves every class null). The
// configuration is the file the "game-service" option names, else GameService.json of the bundle
// resource folder; the store is GameServiceStore.json of the library folder.
void LoadGameKitFramework();
// The started service; null when there is none. Any thread once loaded.
ShellGameService* GameKitService();
// The class accessors: the class, or null without a service (loading it on first use).
const ShellGameServiceClass* GameKitGKGameCenterViewControllerClass();
const ShellGameServiceClass* GameKitGKScoreClass();
const ShellGameServiceClass* GameKitGKAchievementClass();
const ShellGameServiceClass* GameKitGKAchievementDescriptionClass();
const ShellGameServiceClass* GameKitGKLeaderboardClass();
const ShellGameServiceClass* GameKitGKPlayerClass();
const ShellGameServiceClass* GameKitGKLocalPlayerClass();

// Files the next load reads instead of the defaults (tests); empty keeps a default.
void SetGameServiceFiles(const std::string& configurationFile, const std::string& storeFile);

// --- Delivery ---------------------------------------------------------------------------------------

// Calls the static method name of GameCenterPlatform (any parameter count, bases searched) with a copy
// of arguments. A thread other than the main thread is attached for the call. A missing class or
// method delivers nothing; a managed exception is logged.
void GameCenterInvokeCallback(const char* name, const ScriptingArguments& arguments);

// At-once deliveries of the common shapes: one integer; an object and an index.
void GameCenterInvokeInt(const char* name, int32_t value);
void GameCenterInvokeObjectAndIndex(const char* name, ScriptingObject* object, int32_t index);

// One queued argument, kept by value: an integer, the entry's text, or an object that only a
// callback handle keeps alive.
struct GameCenterCallbackValue
{
    int32_t type = 0; // a ScriptingArgumentType
    int32_t intValue = 0;
    ScriptingObject* object = nullptr;
};

struct GameCenterCallbackEntry
{
    static constexpr int kMaxValues = 2;

    const char* name = nullptr; // static lifetime
    uint64_t callbackHandle = 0;
    int32_t count = 0;
    GameCenterCallbackValue values[kMaxValues];
    // The string argument's UTF-8 bytes, made a managed string at delivery; none: a null string.
    bool hasText = false;
    core::string text;
};

// Entries in posting order under a recursive mutex, which stays held while an entry is delivered.
// Delivered entries are left behind head and the storage is reused once all are delivered, so a
// steady stream of results allocates nothing.
struct GameCenterCallbackQueue
{
    Mutex mutex;
    std::vector<GameCenterCallbackEntry> entries;
    size_t head = 0;

    bool Empty() const { return head == entries.size(); }
};
GameCenterCallbackQueue& GetGameCenterCallbackQueue();

// Appends one entry. Any thread.
void GameCenterPostCallback(const char* name, const GameCenterCallbackEntry& arguments, uint32_t callbackHandle);
// The five shapes the feature files post. text null: a null string.
void GameCenterPostTwoIntegers(const char* name, int32_t first, int32_t second);
void GameCenterPostIntegerAndText(const char* name, int32_t value, const char* text);
void GameCenterPostInteger(const char* name, int32_t value);
// The callback object is taken from the handle now and delivered as the first argument; the handle
// is freed after the delivery.
void GameCenterPostCallbackOnly(const char* name, uint32_t callbackHandle);
void GameCenterPostCallbackAndInteger(const char* name, uint32_t callbackHandle, int32_t value);

// Delivers at most one queued entry (the oldest). The player loop's game-service hook. Main thread.
void GameCenterProcessCallbacks();

// Stops the service (its running handler finishes) and frees the handles of entries never delivered.
// Engine shutdown, before the script runtime goes.
void ShutdownGameCenter();
// Forgets the service, the manager's image and the load (tests start another configuration).
void ResetGameCenterForTesting();

// --- The service's views ---------------------------------------------------------------------------

// The process-wide wrapper that shows one of the service's views and is its delegate.
struct GameCenterViewWrapper
{
    ShellGameCenterView* controller = nullptr;
};
// Creates the held wrapper when none is held and has it show a new view of the service in viewState,
// configured by configure, on the root view controller; the focus goes. When the view finishes the
// holder is released, the view dismissed and the focus comes back. Without the view controller class
// nothing is shown. Main thread.
void GameCenterShowServiceView(std::unique_ptr<GameCenterViewWrapper>& holder, int32_t viewState,
                               const std::function<void(ShellGameCenterView&)>& configure);

// --- Photos and texts -------------------------------------------------------------------------------

// A photo as the service handed it: PNG bytes with the size their header gives (0 x 0: none).
struct GameCenterImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> png;
};
// The image of photo bytes; nullopt for none or bytes that are not a PNG.
std::optional<GameCenterImage> GameCenterImageFromPhoto(const std::optional<std::vector<uint8_t>>& photo);

// Managed Texture2D objects (ARGB32, no mips). The image's texture takes its size in points; without
// an image the texture fails to initialise and its empty object is still returned.
ScriptingObject* GameCenterTextureFromImage(const std::optional<GameCenterImage>& image);
ScriptingObject* GameCenterPlaceholderTexture();
// With no error the photo's texture; with an error the same when a photo came, else the placeholder
// (a new one, unless the caller names where its placeholder comes from).
using GameCenterPlaceholderSource = ScriptingObject* (*)();
ScriptingObject* GameCenterPhotoTexture(const std::optional<GameCenterImage>& photo, const ShellGameError& error,
                                        GameCenterPlaceholderSource placeholder = &GameCenterPlaceholderTexture);

// The texture of image bytes the service handed over: a load that failed, or bytes that are not a PNG
// (then error says so), give the placeholder unless an image came.
ScriptingObject* GameCenterTextureForPhoto(const std::optional<std::vector<uint8_t>>& photo, ShellGameError& error,
                                           GameCenterPlaceholderSource placeholder = &GameCenterPlaceholderTexture);
// A managed string of the text; null when it has no UTF-8 form.
ScriptingString* GameCenterManagedTextOrNull(const std::string& text);

// A date of the service (seconds since 1970) as the platform describes it: "2026-12-28 01:13:00 +0000".
core::string GameCenterDateDescription(int64_t seconds);

// Platform texts (byte strings, null: nil) to engine strings: empty for nil or without a UTF-8 form
// (ill-formed, or holding a zero byte, which a C string cannot carry).
core::string NSStringToStdString(const std::string* text);
// Engine strings to platform texts: empty when the bytes are not UTF-8.
std::string StdStringToNSString(const core::string& text);
// Whether the text has a UTF-8 form as above.
bool HasUtf8Form(const std::string& text);
