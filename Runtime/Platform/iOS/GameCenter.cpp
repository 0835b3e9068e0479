/*
 * Starts a local game service once from a configuration file, keeps its classes and a manager
 * record, and carries results to static methods of a script class. Results travel two ways:
 * invoked at once on the calling thread, or copied into a queue from which
 * GameCenterProcessCallbacks delivers one entry per call. The service state, the record and the
 * queue have separate mutexes; the service's is taken while the record's is held, so the reverse
 * nesting must not be added. Shutdown stops the service, then empties the queue, then frees the
 * record's handles. The rest shows service views and converts photos and texts.
 */
#include "Runtime/Platform/iOS/GameCenter.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>

#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellViewPresentation.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/UtfConversion.h"
#include "Runtime/Foundation/Threads/ScopedMutexLock.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Platform/Shell/ShellFolders.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// The nine classes, in lookup order; the two older view controllers are held and never used.
enum GameKitClassIndex
{
    kGKLeaderboardViewController,
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKAchievementViewController,
    kGKGameCenterViewController,
    kGKLocalPlayer,
    kGameKitClassCount,
};
// Indexed by GameKitClassIndex: the load loop stores the class found for name i in slot i, so a
// class added or moved in the enum has to be added or moved here too.
constexpr const char* kGameKitClassNames[kGameKitClassCount] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer",
};

// Photo textures: ARGB32, no mip chain, one image.
constexpr int kPhotoTextureFlags = 0;
constexpr int kPhotoTextureImageCount = 1;
constexpr const char* kPhotoDoesNotDecode = "The image is not a PNG image.";
// Textures made at run time run their after-load step in this mode.
constexpr unsigned kRuntimeTextureAfterLoadMode = 4;

// State of the one service instance. A null service with loadAttempted set means that the start
// failed, had no configuration, or was followed by a shutdown.
struct GameKitState
{
    // Guards the service pointer, the load flag and the two file names. The class slots are atomic
    // so that ClassAccessor can read them without it.
    Mutex mutex;
    bool loadAttempted = false;
    std::unique_ptr<ShellGameService> service;
    std::atomic<const ShellGameServiceClass*> classes[kGameKitClassCount] = {};
    // Both file names stay empty unless SetGameServiceFiles gave one; empty selects the default at
    // load time.
    std::string configurationFile;
    std::string storeFile;
};

GameKitState& State()
{
    // Lives for the process: worker completions may still ask for classes while it goes down.
    static GameKitState* const s_State = new GameKitState;
    return *s_State;
}

// Set once under g_ManagerMutex and then read without it; only the test reset takes it back to
// null.
std::atomic<GameCenterManager*> g_Manager{nullptr};
Mutex g_ManagerMutex;
// The script domain noted when the manager record is first made. Deliveries from other threads
// attach to it, and ask the runtime for a domain only while this is null.
std::atomic<ScriptingDomain*> g_Domain{nullptr};

// A filled slot is returned without locking. A null slot calls the loader, which waits for a load
// in progress on another thread and returns at once after a finished one, so the second read is
// final: null then means no such class or no service.
const ShellGameServiceClass* ClassAccessor(GameKitClassIndex index)
{
    GameKitState& state = State();
    const ShellGameServiceClass* klass = state.classes[index].load();
    if (klass == nullptr)
    {
        LoadGameKitFramework();
        klass = state.classes[index].load();
    }
    return klass;
}

std::string DefaultConfigurationFile()
{
    // The command line option wins over the bundle file. With neither, the result is empty and
    // LoadGameKitFramework starts nothing.
    const core::string named = GetCommandLineArgumentValue(kGameServiceOption);
    if (!named.empty())
        return core::ToStd(named);
    const char* bundle = ShellBundleResourceFolder();
    return bundle != nullptr && bundle[0] != '\0' ? std::string(bundle) + "/" + kGameServiceConfigurationFile : std::string();
}

std::string DefaultStoreFile()
{
    const char* library = ShellLibraryDirectory();
    return library != nullptr && library[0] != '\0' ? std::string(library) + "/" + kGameServiceStoreFile : std::string();
}

// Copies each argument as its kind requires: scalars live in the record, references are pointers.
void CopyArguments(const ScriptingArguments& from, ScriptingArguments& to)
{
    for (int i = 0; i < from.count && to.count < ScriptingArguments::kMaxArguments; ++i)
    {
        const int slot = to.count;
        to.types[slot] = from.types[i];
        // A scalar's pointer refers to its own record's values array, so it has to be pointed at
        // the copy's slot; copied as it is, it would still refer to the source record. Other
        // pointers refer to something outside the record and are taken over unchanged. Arguments
        // beyond kMaxArguments are dropped.
        if (from.arguments[i] == &from.values[i])
        {
            to.values[slot] = from.values[i];
            to.arguments[slot] = &to.values[slot];
        }
        else
            to.arguments[slot] = from.arguments[i];
        ++to.count;
    }
}

void AddQueuedValue(const GameCenterCallbackEntry& entry, const GameCenterCallbackValue& value, ScriptingArguments& arguments)
{
    switch (value.type)
    {
    case kScriptingArgumentInt: arguments.AddInt(value.intValue); break;
    case kScriptingArgumentString:
        // The managed string is made here, at delivery on a thread the script runtime knows, so a
        // posting thread needs no attachment. An entry has one text, so it can carry one string
        // argument at most.
        arguments.AddScriptingString(entry.hasText ? ScriptingStringNewLen(entry.text.data(), static_cast<uint32_t>(entry.text.size()))
                                                   : nullptr);
        break;
    default: arguments.AddObject(value.object); break;
    }
}

GameCenterCallbackValue IntValue(int32_t value)
{
    GameCenterCallbackValue queued;
    queued.type = kScriptingArgumentInt;
    queued.intValue = value;
    return queued;
}

GameCenterCallbackValue CallbackValue(uint32_t handle)
{
    GameCenterCallbackValue queued;
    queued.type = kScriptingArgumentObject;
    // The plain object pointer stays usable only while the handle exists, which is why the same
    // handle must travel with the entry and be freed after the call.
    queued.object = ScriptingGCHandleGetTarget(handle);
    return queued;
}
} // namespace

// --- The service and its classes ---------------------------------------------------------------------

void SetGameServiceFiles(const std::string& configurationFile, const std::string& storeFile)
{
    // The names count only for a load that has not been attempted yet; once loadAttempted is set,
    // they wait until ResetGameCenterForTesting clears it.
    GameKitState& state = State();
    ScopedMutexLock lock(state.mutex);
    state.configurationFile = configurationFile;
    state.storeFile = storeFile;
}

void LoadGameKitFramework()
{
    GameKitState& state = State();
    ScopedMutexLock lock(state.mutex);
    if (state.loadAttempted)
        return;
    const std::string configuration = !state.configurationFile.empty() ? state.configurationFile : DefaultConfigurationFile();
    const std::string store = !state.storeFile.empty() ? state.storeFile : DefaultStoreFile();
    // Only a missing configuration prevents the start; an empty store path is still handed to
    // Start.
    if (!configuration.empty())
    {
        state.service = ShellGameService::Start(configuration, store, [](const std::string& line) { ErrorString(line.c_str()); });
        if (state.service != nullptr)
        {
            for (int i = 0; i < kGameKitClassCount; ++i)
                state.classes[i].store(state.service->ClassNamed(kGameKitClassNames[i]));
            // The shell gets a plain pointer while the state keeps ownership, so
            // ShutdownGameCenter has to withdraw it before the service is destroyed.
            ShellSetGameService(state.service.get());
        }
    }
    // Set whatever the outcome, so a failed start is not tried again on each class request. The
    // lock is held until here, so a thread that waited for it finds the class slots already
    // filled.
    state.loadAttempted = true;
}

// Does not start the service: callers first go through GetGameCenterManager or a class accessor.
// Ownership stays with the state, so the pointer is good only until ShutdownGameCenter.
ShellGameService* GameKitService()
{
    GameKitState& state = State();
    ScopedMutexLock lock(state.mutex);
    return state.service.get();
}

const ShellGameServiceClass* GameKitGKGameCenterViewControllerClass() { return ClassAccessor(kGKGameCenterViewController); }
const ShellGameServiceClass* GameKitGKScoreClass() { return ClassAccessor(kGKScore); }
const ShellGameServiceClass* GameKitGKAchievementClass() { return ClassAccessor(kGKAchievement); }
const ShellGameServiceClass* GameKitGKAchievementDescriptionClass() { return ClassAccessor(kGKAchievementDescription); }
const ShellGameServiceClass* GameKitGKLeaderboardClass() { return ClassAccessor(kGKLeaderboard); }
const ShellGameServiceClass* GameKitGKPlayerClass() { return ClassAccessor(kGKPlayer); }
const ShellGameServiceClass* GameKitGKLocalPlayerClass() { return ClassAccessor(kGKLocalPlayer); }

// --- The manager -------------------------------------------------------------------------------------

GameCenterManager* GetGameCenterManager()
{
    if (GameCenterManager* manager = g_Manager.load())
        return manager;
    ScopedMutexLock lock(g_ManagerMutex);
    // Looked up again under the lock, since another thread may have made the record between the
    // first look and the lock.
    if (GameCenterManager* manager = g_Manager.load())
        return manager;
    GameCenterManager* manager = new GameCenterManager{false, kScriptingGCHandleNone, kScriptingGCHandleNone};
    if (g_Domain.load() == nullptr)
        g_Domain.store(ScriptingDomainGet());
    g_Manager.store(manager);
    // Asking for this class is what starts the service, so making the record also loads it. The
    // answer is worked out once and is not changed by a later shutdown.
    manager->supported = GameKitGKLocalPlayerClass() != nullptr;
    return manager;
}

ScriptingObject* GameCenterGetUserImage()
{
    // Unlike the setter, this makes no record: before the first use of the manager the answer is
    // simply null and no service is started.
    ScopedMutexLock lock(g_ManagerMutex);
    GameCenterManager* manager = g_Manager.load();
    return manager != nullptr ? ScriptingGCHandleGetTarget(manager->userImage) : nullptr;
}

void GameCenterSetUserImage(ScriptingObject* texture)
{
    GameCenterManager* manager = GetGameCenterManager();
    ScopedMutexLock lock(g_ManagerMutex);
    // The old handle is strong, so without this the replaced texture would stay alive for good.
    ScriptingGCHandleFree(manager->userImage);
    manager->userImage = ScriptingGCHandleNew(texture);
}

ScriptingObject* GameCenterUserPlaceholder()
{
    GameCenterManager* manager = GetGameCenterManager();
    // Held across both the check and the creation, so two threads asking at the same time get the
    // same texture. After a shutdown the handle is unset and the next call makes a new texture.
    ScopedMutexLock lock(g_ManagerMutex);
    if (ScriptingObject* placeholder = ScriptingGCHandleGetTarget(manager->userPlaceholder))
        return placeholder;
    ScriptingObject* placeholder = GameCenterPlaceholderTexture();
    manager->userPlaceholder = ScriptingGCHandleNew(placeholder);
    return placeholder;
}

// --- Delivery ----------------------------------------------------------------------------------------

namespace
{
// Callback names are constants: each thread keeps the methods it found by name's address, for the
// class it found them in (a reloaded class is looked up again).
struct CachedCallbackMethod
{
    const char* name;
    ScriptingClass* klass;
    ScriptingMethod* method;
};
constexpr int kCachedCallbackMethods = 32;

// Compares name pointers, not characters, so callers must pass constants: equal text at another
// address is just looked up again. A failed lookup is cached as null as well, which spares
// repeated searches for a missing method.
ScriptingMethod* FindCallbackMethod(const char* name)
{
    ScriptingClass* klass = GetCoreScriptingClasses().gameCenterPlatform;
    if (klass == nullptr)
        return nullptr;
    thread_local CachedCallbackMethod t_Cache[kCachedCallbackMethods];
    thread_local int t_Cached = 0;
    for (int i = 0; i < t_Cached; ++i)
    {
        if (t_Cache[i].name == name && t_Cache[i].klass == klass)
            return t_Cache[i].method;
    }
    ScriptingMethod* method = ScriptingFindMethod(klass, name, kScriptingAnyParameterCount);
    // With 32 methods cached, the next new one overwrites slot 0 and the others stay. Entries of a
    // reloaded class no longer match and keep their slots until overwritten.
    t_Cache[t_Cached < kCachedCallbackMethods ? t_Cached++ : 0] = CachedCallbackMethod{name, klass, method};
    return method;
}

// Runs fill(invocation) and the call on this thread, attached for the call when it is not the main
// thread. A missing class or method calls nothing; an exception is logged by the invocation.
template <class Fill>
void InvokeCallbackWith(const char* name, const Fill& fill)
{
    const bool foreign = !CurrentThreadIsMainThread();
    // Without an attachment no managed call is possible, so the delivery is given up and logged
    // before any argument is built. The main thread skips this and is never detached below.
    if (foreign && ScriptingAttachCurrentThread(g_Domain.load() != nullptr ? g_Domain.load() : ScriptingDomainGet()) == nullptr)
    {
        ErrorString(Format("Game service: %s could not be delivered (no script runtime slot for this thread)", name));
        return;
    }
    // The fill step runs only when there is a method, so managed strings are not made for a call
    // that cannot happen.
    if (ScriptingMethod* method = FindCallbackMethod(name))
    {
        ScriptingInvocation invocation(method);
        fill(invocation);
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
    }
    // Reached with or without a method, so each attachment made above is undone. The invocation
    // has already gone out of scope by then.
    if (foreign)
        ScriptingDetachCurrentThread();
}
} // namespace

void GameCenterInvokeCallback(const char* name, const ScriptingArguments& arguments)
{
    InvokeCallbackWith(name, [&arguments](ScriptingInvocation& invocation) { CopyArguments(arguments, invocation); });
}

void GameCenterInvokeInt(const char* name, int32_t value)
{
    ScriptingArguments arguments;
    arguments.AddInt(value);
    GameCenterInvokeCallback(name, arguments);
}

void GameCenterInvokeObjectAndIndex(const char* name, ScriptingObject* object, int32_t index)
{
    ScriptingArguments arguments;
    arguments.AddObject(object);
    arguments.AddInt(index);
    GameCenterInvokeCallback(name, arguments);
}

GameCenterCallbackQueue& GetGameCenterCallbackQueue()
{
    // Lives for the process: worker threads may post while the engine goes down.
    static GameCenterCallbackQueue* const s_Queue = new GameCenterCallbackQueue;
    return *s_Queue;
}

void GameCenterPostCallback(const char* name, const GameCenterCallbackEntry& arguments, uint32_t callbackHandle)
{
    // Copied before the lock is taken, so other posters wait only for the append. Name and handle
    // are set on the copy, whatever the passed entry held. From here the queue owns the handle: it
    // is freed after delivery or at shutdown, and 0 means there is none.
    GameCenterCallbackEntry entry = arguments;
    entry.name = name;
    entry.callbackHandle = callbackHandle;
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    ScopedMutexLock lock(queue.mutex);
    queue.entries.push_back(std::move(entry));
}

void GameCenterPostTwoIntegers(const char* name, int32_t first, int32_t second)
{
    GameCenterCallbackEntry entry;
    // The order of the increments is the order of the script method's parameters. An entry has
    // room for kMaxValues, two, which this shape fills.
    entry.values[entry.count++] = IntValue(first);
    entry.values[entry.count++] = IntValue(second);
    GameCenterPostCallback(name, entry, 0);
}

void GameCenterPostIntegerAndText(const char* name, int32_t value, const char* text)
{
    GameCenterCallbackEntry entry;
    entry.values[entry.count++] = IntValue(value);
    entry.values[entry.count++].type = kScriptingArgumentString;
    // Keeps a null text apart from an empty one: null arrives as a null string, "" as a managed
    // string of length zero.
    entry.hasText = text != nullptr;
    entry.text = text != nullptr ? text : "";
    GameCenterPostCallback(name, entry, 0);
}

void GameCenterPostInteger(const char* name, int32_t value)
{
    GameCenterCallbackEntry entry;
    entry.values[entry.count++] = IntValue(value);
    GameCenterPostCallback(name, entry, 0);
}

void GameCenterPostCallbackOnly(const char* name, uint32_t callbackHandle)
{
    GameCenterCallbackEntry entry;
    // The handle is used twice: its target becomes the argument, and the handle itself goes with
    // the entry to keep that target alive.
    entry.values[entry.count++] = CallbackValue(callbackHandle);
    GameCenterPostCallback(name, entry, callbackHandle);
}

void GameCenterPostCallbackAndInteger(const char* name, uint32_t callbackHandle, int32_t value)
{
    GameCenterCallbackEntry entry;
    entry.values[entry.count++] = CallbackValue(callbackHandle);
    entry.values[entry.count++] = IntValue(value);
    GameCenterPostCallback(name, entry, callbackHandle);
}

// One entry per call spreads a burst of results over several calls. Other threads that post wait
// while the script method runs, because the queue's mutex is held throughout.
void GameCenterProcessCallbacks()
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    ScopedMutexLock lock(queue.mutex);
    if (queue.Empty())
        return;
    // The entry is read by index, and only before the script runs: the call may post more (the mutex
    // is recursive) and move the storage.
    const size_t index = queue.head;
    // Read before the call, since the call may move the entries; the index stays right because
    // posting only appends.
    const uint64_t callbackHandle = queue.entries[index].callbackHandle;
    InvokeCallbackWith(queue.entries[index].name, [&queue, index](ScriptingInvocation& invocation) {
        const GameCenterCallbackEntry& entry = queue.entries[index];
        for (int i = 0; i < entry.count; ++i)
            AddQueuedValue(entry, entry.values[i], invocation);
    });
    // Done even if the method was missing, as nothing else would free the handle once head has
    // passed the entry.
    if (callbackHandle != 0)
        ScriptingGCHandleFree(static_cast<uint32_t>(callbackHandle));
    // With three entries head goes 1, 2, 3 and the third delivery clears the storage. If that
    // delivery posted another entry, the size is 4, so head stays at 3 and the new entry is next.
    if (++queue.head == queue.entries.size())
    {
        queue.entries.clear();
        queue.head = 0;
    }
}

void ShutdownGameCenter()
{
    {
        GameKitState& state = State();
        std::unique_ptr<ShellGameService> service;
        {
            ScopedMutexLock lock(state.mutex);
            // Moved out under the lock so that completions still running see no service and no
            // classes. loadAttempted stays true, which keeps them from starting a new one.
            service = std::move(state.service);
            for (auto& klass : state.classes)
                klass.store(nullptr);
        }
        if (ShellGetGameService() == service.get())
            ShellSetGameService(nullptr);
        // Joins the worker outside the lock: a running completion may ask for the service.
        service.reset();
    }
    {
        GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
        ScopedMutexLock lock(queue.mutex);
        // Runs after the worker has stopped, so entries posted by its last completion are covered
        // too. Starting at head skips delivered entries, whose handles are already freed.
        for (size_t i = queue.head; i < queue.entries.size(); ++i)
        {
            if (queue.entries[i].callbackHandle != 0)
                ScriptingGCHandleFree(static_cast<uint32_t>(queue.entries[i].callbackHandle));
        }
        queue.entries.clear();
        queue.head = 0;
    }
    ScopedMutexLock lock(g_ManagerMutex);
    if (GameCenterManager* manager = g_Manager.load())
    {
        ScriptingGCHandleFree(manager->userImage);
        // Unset at once, so a second shutdown or a later replacement does not free the same handle
        // twice.
        manager->userImage = kScriptingGCHandleNone;
        ScriptingGCHandleFree(manager->userPlaceholder);
        manager->userPlaceholder = kScriptingGCHandleNone;
    }
}

void ResetGameCenterForTesting()
{
    // Comes first, as it frees the handles that the record deleted below still holds. File names
    // set for the earlier load are kept, so a test wanting others has to set them again.
    ShutdownGameCenter();
    GameKitState& state = State();
    {
        ScopedMutexLock lock(state.mutex);
        state.loadAttempted = false;
    }
    ScopedMutexLock lock(g_ManagerMutex);
    delete g_Manager.exchange(nullptr);
}

// --- The service's views ---------------------------------------------------------------------------

void GameCenterShowServiceView(std::unique_ptr<GameCenterViewWrapper>& holder, int32_t viewState,
                               const std::function<void(ShellGameCenterView&)>& configure)
{
    if (holder == nullptr)
        holder = std::make_unique<GameCenterViewWrapper>();
    // The class accessor has to be asked first because it loads the service on first use, which
    // GameKitService does not do.
    ShellGameService* service = GameKitGKGameCenterViewControllerClass() != nullptr ? GameKitService() : nullptr;
    holder->controller = service != nullptr ? service->NewGameCenterViewController() : nullptr;
    if (holder->controller == nullptr)
        return;
    ShellGameCenterView& view = *holder->controller;
    // Captures the holder itself by reference, so it must outlive the view; a local unique_ptr
    // would be gone by the time the view finishes.
    view.SetGameCenterDelegate([&holder](ShellGameCenterView&) {
        holder.reset();
        if (ShellPresentingViewController* root = ShellGetRootViewController())
            root->DismissViewController(true);
        PlayerSetFocus(true);
    });
    // State and configuration are applied before the view is presented, so it never appears half
    // set up.
    view.SetViewState(viewState);
    configure(view);
    if (ShellPresentingViewController* root = ShellGetRootViewController())
        root->PresentViewController(view, true);
    PlayerSetFocus(false);
}

// --- Photos and texts --------------------------------------------------------------------------------

std::optional<GameCenterImage> GameCenterImageFromPhoto(const std::optional<std::vector<uint8_t>>& photo)
{
    if (!photo || photo->empty())
        return std::nullopt;
    // Only the header is checked here; the pixels are decoded later, when LoadImageIntoTexture
    // fills the texture. The bytes are copied into the result, so the photo need not outlive the
    // call.
    PngDecoder decoder;
    decoder.SetMemorySource(photo->data(), photo->size()); // reads the header
    if (decoder.IsFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
        return std::nullopt;
    return GameCenterImage{decoder.GetWidth(), decoder.GetHeight(), *photo};
}

ScriptingObject* GameCenterTextureFromImage(const std::optional<GameCenterImage>& image)
{
    Texture2D* texture = CreateTexture2DInstance(kRuntimeTextureAfterLoadMode, MemoryLabel::Texture);
    // Without an image the request would be 0 x 0, which sets up no pixels: the texture stays empty.
    if (image && texture->InitTexture(image->width, image->height, kTexFormatARGB32, kPhotoTextureFlags, kPhotoTextureImageCount))
        LoadImageIntoTexture(*texture, image->png.data(), image->png.size(), false, false);
    return GetScriptingObjectForNative(texture);
}

ScriptingObject* GameCenterPlaceholderTexture()
{
    Texture2D* texture = CreateTexture2DInstance(kRuntimeTextureAfterLoadMode, MemoryLabel::Texture);
    texture->InitTexture(kGameCenterPlaceholderSize, kGameCenterPlaceholderSize, kTexFormatARGB32, kPhotoTextureFlags,
                         kPhotoTextureImageCount);
    return GetScriptingObjectForNative(texture);
}

ScriptingObject* GameCenterPhotoTexture(const std::optional<GameCenterImage>& photo, const ShellGameError& error,
                                        GameCenterPlaceholderSource placeholder)
{
    // No error and no photo gives the empty texture, an error with a photo still gives the photo,
    // and only an error without a photo asks for the placeholder.
    if (!error || photo)
        return GameCenterTextureFromImage(photo);
    return placeholder();
}

ScriptingObject* GameCenterTextureForPhoto(const std::optional<std::vector<uint8_t>>& photo, ShellGameError& error,
                                           GameCenterPlaceholderSource placeholder)
{
    const std::optional<GameCenterImage> image = GameCenterImageFromPhoto(photo);
    // Setting the error changes the result too: undecodable bytes then get the placeholder, where
    // without an error they would get the empty texture. An error the service already reported is
    // kept.
    if (photo && !image && !error)
        error = kPhotoDoesNotDecode;
    return GameCenterPhotoTexture(image, error, placeholder);
}

ScriptingString* GameCenterManagedTextOrNull(const std::string& text)
{
    // Null lets the script tell an unusable text from an empty one, which NSStringToStdString
    // cannot do as it gives an empty string for both.
    return HasUtf8Form(text) ? ScriptingStringNewLen(text.data(), static_cast<uint32_t>(text.size())) : nullptr;
}

core::string GameCenterDateDescription(int64_t seconds)
{
    const time_t time = static_cast<time_t>(seconds);
    struct tm parts = {};
    char text[64] = "";
    // The offset can be fixed text because gmtime_r splits the time in UTC: 0 seconds gives
    // "1970-01-01 00:00:00 +0000". If the time cannot be split, the result is empty.
    if (gmtime_r(&time, &parts) != nullptr)
        strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return core::string(text);
}

bool HasUtf8Form(const std::string& text)
{
    return std::memchr(text.data(), 0, text.size()) == nullptr && IsWellFormedUtf8(text.data(), text.size());
}

core::string NSStringToStdString(const std::string* text)
{
    if (text == nullptr || !HasUtf8Form(*text))
        return core::string();
    return core::string(text->data(), text->size());
}

std::string StdStringToNSString(const core::string& text)
{
    // Checks only that the bytes are well formed; the zero byte test of HasUtf8Form applies in the
    // other direction alone.
    if (!IsWellFormedUtf8(text.data(), text.size()))
        return std::string();
    return std::string(text.data(), text.size());
}
