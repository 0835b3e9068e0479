/*
 * Brings the player up in layers and takes it down again. The runtime (memory, file system) comes
 * first, then the engine without graphics (types, manager slots, first settings), then the
 * graphics device with the remaining managers, and last the first scene; each layer uses what the
 * one before it made. PlayerShutdown ends the session and removes the layers, largely in reverse.
 * Flags record which layers are up, so cleanup can also run after a partial start. A failure while
 * launching or starting graphics ends the process through ExitAfterStartupFailure.
 */
#include "Runtime/Player/Startup/PlayerStartup.h"

#include <cstdlib>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/GraphicsRequirements.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTimeParams.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Platform/iOS/AssetCatalogFileSystemHandler.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Services/TavixConnectSettings.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/HardwareStatistics.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Platform/Shell/ShellFolders.h"
#include "Runtime/Platform/iOS/SystemInfo.h"
#include "Platform/Shell/ShellLocation.h"
#include "Platform/Shell/ShellMotion.h"
#include "Runtime/Player/StartupSplashSequence.h"
#include "Runtime/Player/SceneUnload.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Platform/Shell/ExternalScreenSize.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Vortan/ModuleCallbacks.h"
#include "Runtime/Vortan/ScriptingRuntime.h"

namespace
{
bool g_RuntimeInitialized = false;
bool g_EngineGraphicsInitialized = false;
// Set at the end of InitializeEngineNoGraphics. CleanupEngine destroys objects and runs the type
// and module cleanups only while it is set.
bool g_EngineNoGraphicsInitialized = false;
// Never reset, so PlayerShutdown does its work once per process.
bool g_PlayerShutDown = false;
// The pointer is kept, not a copy, so the caller's string must live until
// PlayerInitEngineNoGraphics has run. It is used only in the message about a missing global
// managers file.
const char* g_OtherDataFolderHint = nullptr;
// Optional; with null, PlayerStartGraphics skips the call.
ShellGfxInitedFunction g_ShellNotifyGfxInited = nullptr;

constexpr const char* kDefaultResourcesKey = "library/tavix default resources";
constexpr const char* kDefaultResourcesFolderName = "tavix default resources";
constexpr const char* kBuiltinExtraPath = "Resources/tavix_builtin_extra";

void InvokeList(FixedCallbackList& list)
{
    list.Invoke();
}

// The connect settings' legacy identifier lookup names the project's cloud folder.
core::string PlayerCloudProjectId()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->cloudProjectId : core::string();
}

// What the connect client reads of the settings and the device.
void ConnectPlayerFacts(TavixEngine::Connect::PlayerFacts& facts)
{
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        facts.cloudProjectId = settings->cloudProjectId;
        facts.productGuid = settings->productGUID.ToString();
        facts.submitAnalytics = settings->GetSubmitAnalytics();
    }
    // Without build settings these fields keep the values the caller passed in, and
    // hasBuildSettings is not set here.
    if (const BuildSettings* build = GetBuildSettings())
    {
        facts.hasBuildSettings = true;
        facts.debugBuild = build->isDebugBuild;
        facts.buildVersion = build->m_Version;
        facts.enabledVRDevices = build->enabledVRDevices;
        facts.sceneCount = static_cast<uint32_t>(build->scenes.size());
        // The build records two edition flags and the publishing rights among its unnamed flags.
        facts.firstEdition = build->buildFlag4;
        facts.secondEdition = build->buildFlag5;
        facts.publishingRights = build->buildFlag6;
    }
}

void ConnectDeviceFacts(TavixEngine::Connect::DeviceFacts& facts)
{
    facts.processor = GetProcessorTypeName();
    facts.physicalMemoryMB = static_cast<uint32_t>(GetSystemMemoryInfo());
    const char* vendor = ShellVendorIdentifier();
    // A null identifier becomes an empty string, since a string must not be built from a null
    // pointer.
    facts.vendorIdentifier = vendor != nullptr ? core::string(vendor) : core::string();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        facts.hasScreenManager = true;
        // Clamped before the cast, because a negative size would wrap: -1 would become 4294967295.
        facts.screenWidth = static_cast<uint32_t>(screen->GetWidth() > 0 ? screen->GetWidth() : 0);
        facts.screenHeight = static_cast<uint32_t>(screen->GetHeight() > 0 ? screen->GetHeight() : 0);
        facts.screenDpi = screen->GetDPI();
    }
    facts.gyroscope = ShellIsGyroAvailable();
    facts.compassHeading = ShellIsCompassAvailable();
}

// Screen-space canvases on a display other than the main one take the shell's size of it.
bool CanvasDisplaySize(int display, int& width, int& height)
{
    const ExternalScreenSize* size = GetExternalScreenSize(display);
    // Width and height are left untouched when the display is unknown.
    if (size == nullptr)
        return false;
    width = size->width;
    height = size->height;
    return true;
}
} // namespace

// --- Runtime layer ---

void PlayerEarlyInit(int argc, char** argv)
{
    // Stored before everything else; InitializeEngineNoGraphics later reads the statistics option
    // from it.
    SetupCommandLine(argc, argv);
    ChooseGfxThreadingMode();
    InitializeRuntime();
}

// Calling it again does nothing until CleanupRuntime has cleared the flag. The steps are ordered
// by need: memory before the thread and the file system, and both before the init callbacks.
// CleanupRuntime goes the other way: callbacks, file system, memory.
void InitializeRuntime()
{
    if (g_RuntimeInitialized)
        return;
    RecordMainThreadID();
    g_RuntimeInitialized = true;
    InitializeMemory();
    // Objects may be destroyed in batches from the first test or tool step on.
    StartBatchDeleteThread();
    UnloadUnusedAssetsOperation::SetCollectFunction(UnloadUnusedAssets);
    CreateFileSystem();
    RunInitCallbacks();
}

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

void StopEngineThreads()
{
    // Readers and writers first: each may still hand work to the deletion thread or read files. The
    // asynchronous reader stays while the persistent manager has files to close through it.
    StopPreloadManager();
    if (GetPathNamePersistentManager() == nullptr)
        DestroyAsyncReadManager();
    // There may be no job system here: startup can fail before InitializeEngineGraphics creates
    // it, and PlayerCleanup has destroyed it before CleanupRuntime comes this way.
    DestroyJobSystem();
    StopBatchDeleteThread();
}

void CleanupRuntime()
{
    if (!g_RuntimeInitialized)
        return;
    // Cleared first, so a nested call returns at once and a later InitializeRuntime starts afresh.
    g_RuntimeInitialized = false;
    // Every worker is joined before anything it could touch goes, the file system last of all.
    StopEngineThreads();
    // Run while the file system and the allocators still exist, as they did for the init
    // callbacks.
    RunCleanupCallbacks();
    DestroyPreloadManager();
    DestroyFileSystem();
    ResetCurrentDirectory();
    GetMemoryManager().EndOfFrame(true);
    CleanupMemory();
}

void PlayerFinalCleanup()
{
    CleanupRuntime();
}

// Ends the process with status 1 and runs none of the layers' cleanup. The threads are stopped
// first, because std::exit destroys static objects that a running worker could still be using.
[[noreturn]] void ExitAfterStartupFailure(const char* reason)
{
    ConsolePrintf("   %s\n", reason);
    StopEngineThreads();
    // The reader stays for the persistent manager's files on a normal shutdown; here nothing closes them
    // any more (the process ends), and its thread must not run on through the exit.
    DestroyAsyncReadManager();
    std::exit(1);
}

// --- Engine and player without graphics ---

void PlayerLaunchWithoutGraphics(const char* bundlePath)
{
    PlayerLaunchWithDataFolder(JoinPath(bundlePath, kPlayerDataFolderName).c_str());
}

// Expects the script assemblies in the Managed subfolder of dataFolder. Each failing step ends the
// process, so a return means that the engine is up without graphics and PlayerStartGraphics may
// follow.
void PlayerLaunchWithDataFolder(const char* dataFolder, const char* otherFolderHint)
{
    g_OtherDataFolderHint = otherFolderHint;
    const core::string data(dataFolder);
    const core::string scripts = JoinPath(data, "Managed");
    // One empty argument and the null that ends an argv-style array, hence the count of 1 below.
    const char* const arguments[] = {"", nullptr};
    // "res:" paths are readable from the engine's first step on.
    MountAssetCatalogFileSystem();
    if (!StartScriptingRuntime(scripts.c_str(), scripts.c_str(), 1, arguments))
        ExitAfterStartupFailure("Vortan intialization failed");
    if (!PlayerInitEngineNoGraphics(data))
        ExitAfterStartupFailure("engine intialization failed");
    // Comes last because it needs the screen manager and the player settings, which the engine
    // start above provides.
    ApplyStartOrientation();
}

// Does nothing when the screen manager or the player settings are missing. The permitted
// orientations are set before the start orientation, which is either auto-rotation or the one
// fixed value in the settings.
void ApplyStartOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const PlayerSettings* settings = GetPlayerSettings();
    if (screen == nullptr || settings == nullptr)
        return;
    screen->SetOrientationsFromPlayerSettings();
    if (ScreenOrientationFromSetting(settings->defaultScreenOrientation) == kAutoRotation)
        screen->RequestOrientation(kAutoRotation);
    else
        screen->SetDefaultOrientation(settings->defaultScreenOrientation);
}

// Maps resource names to the files that hold them. The default resources are found in the data
// folder; the extra built-in file keeps a relative path, which works because
// PlayerInitEngineNoGraphics has made the data folder the current directory. Does nothing without
// a persistent manager.
void SetupDefaultResourcePaths(const core::string& dataFolder)
{
    PathNamePersistentManager* persistence = GetPathNamePersistentManager();
    if (persistence == nullptr)
        return;
    persistence->SetPathRemap(kDefaultResourcesKey, JoinPath(dataFolder, kDefaultResourcesFolderName));
    core::string lowered(kBuiltinExtraPath);
    // The key is the lower-case form and the target keeps its capital:
    // resources/tavix_builtin_extra leads to Resources/tavix_builtin_extra. Only ASCII letters
    // change, so the locale has no influence.
    for (char& c : lowered)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    persistence->SetPathRemap(lowered, kBuiltinExtraPath);
}

// Stops at the first failing step, prints the reason and returns false; the launch then ends the
// process. The order matters: the current directory before relative file names are used, the
// persistent manager before its path remaps, and the registered types before managers are read
// from a file.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder)
{
    SetCurrentDirectory(dataFolder);
    if (GetFileSystem() != nullptr)
        GetFileSystem()->SetCurrentDirectory(dataFolder);
    CreatePersistentManager();
    SetupDefaultResourcePaths(dataFolder);
    if (!InitializeEngineNoGraphics())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Mounted before the first data file is looked for.
    if (GetFileSystem() != nullptr)
        GetFileSystem()->MountPlayerDataArchive(dataFolder, JoinPath(dataFolder, kPlayerDataArchiveName));
    if (!FileExists(JoinPath(dataFolder, kGlobalManagersFileName)))
    {
        ConsolePrintf("No GlobalGameManagers file was found, quitting player!\n");
        ConsolePrintf("   the data folder read: %s%s%s\n", dataFolder.c_str(), g_OtherDataFolderHint != nullptr ? "; " : "",
                      g_OtherDataFolderHint != nullptr ? g_OtherDataFolderHint : "");
        return false;
    }
    // Loads the managers needed before a device exists; PlayerInitEngineGraphics loads the
    // remaining ones from the same file.
    const core::string error = LoadGlobalManagers(kGlobalManagersFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    InvokeList(EngineCallbackTable::Instance().didLoadGlobalManagers());
    return true;
}

// Registration has to come before the numbering of types, and the numbering before the slot types
// and the message table, which work with finished types. The temporary buffer pool, modules and
// screen manager follow, then the type callbacks.
bool InitializeEngineNoGraphics()
{
    RecordMainThreadID();
    // InitializeRuntime starts this thread as well, but CleanupEngine stops it, so an engine
    // started again within the same runtime needs it back.
    StartBatchDeleteThread();
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    InitManagerSlotTypes();
    CreateAsyncReadManager();
    GetMessageDispatchTable().BuildMessages(*GetEngineMessageList(), GetTypeRegistry(),
                                            GetTypeRegistry().TypeRecordForName("Object", false));
    // Emptied before any manager is loaded, so a pointer from an earlier engine run cannot be
    // taken for a live manager.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        SetManagerBySlot(slot, nullptr);
    // Created here and destroyed by CleanupEngine whether or not a device ever existed.
    CreateTempBufferPool();
    ModuleCallbacks& modules = GetModuleCallbacks();
    // Fills the callback table that the next line runs; CleanupEngine invokes the cleanup list of
    // the same table.
    InitializeModules(modules);
    modules.initialize.Invoke();
    InitScreenManager();
    GetTypeRegistry().CallInitializeCallbacks();
    UI::SetCanvasDisplaySizeSource(&CanvasDisplaySize);
    // These sources are functions and not values, because the player settings are loaded only
    // after this function has returned.
    SetCloudProjectIdSource(&PlayerCloudProjectId);
    TavixEngine::Connect::SetPlayerFactsSource(&ConnectPlayerFacts);
    TavixEngine::Connect::SetDeviceFactsSource(&ConnectDeviceFacts);
    TavixEngine::Connect::InstallConnectClientHook();
    // Where the hardware statistics go instead of the service's own host (tests: a loopback server).
    const core::string statisticsUrl = GetCommandLineArgumentValue(TavixEngine::Connect::kHardwareStatsUrlOption);
    if (!statisticsUrl.empty())
        TavixEngine::Connect::SetHardwareStatsBaseUrl(statisticsUrl);
    InstallPlayerLoopCallbacks();
    g_EngineNoGraphicsInitialized = true;
    return true;
}

// --- Graphics ---

void SetShellNotifyGfxInited(ShellGfxInitedFunction function)
{
    g_ShellNotifyGfxInited = function;
}

// Runs after the launch without graphics, whose managers it builds on. Any failure ends the
// process, so on return the device and the engine's graphics part are ready for the first scene.
void PlayerStartGraphics(bool forceDirect)
{
    // Overrides the mode chosen in PlayerEarlyInit, and has to do so before the device is created.
    if (forceDirect)
    {
        SetGfxThreadingOption(kGfxThreadingForceDirect);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // The back-ends must be installed before InitializeGfxDevice, which creates the device through
    // them.
    InstallGfxDeviceGLESFactory();
    InstallGfxDeviceMetalFactory();
    InstallTextureDataHooks(); // the back-ends' texture conversions
    if (InitializeGfxDevice(0) == nullptr)
        ExitAfterStartupFailure("gfx device intialization failed");
    // The shell hears of the device as soon as it exists, before the built-in resources and the
    // remaining managers are loaded.
    if (g_ShellNotifyGfxInited != nullptr)
        g_ShellNotifyGfxInited();
    // Made now, so that its texture id comes from the device.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        ExitAfterStartupFailure("gfx intialization failed");
    ShellStartMotionUpdates(PlayerGetAccelerometerFrequency(), GetPlayerMotionInput());
    if (IsSplashScreenEnabled())
        BeginSplashScreen();
}

// Returns false with a printed reason at the first failure. The GPU is checked before the
// remaining managers are read, so an unsupported device is reported without loading them.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string gpuError = GetGraphicsRequirementsError(GetGraphicsCaps());
    if (!gpuError.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", gpuError.c_str());
        return false;
    }
    const core::string error = LoadRemainingGlobalManagers(kGlobalManagersFileName, kGlobalManagerAssetsFileName, 0xFFFFFFu);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetShaderTimeParams(-1.0f);
    if (const PlayerSettings* settings = GetPlayerSettings())
        SkinnedMeshRenderer::SetGPUSkinningEnabled(settings->gpuSkinning);
    InvokeList(EngineCallbackTable::Instance().didInitializePlayerGraphics());
    return true;
}

// Does its work once and returns true at once when called again, until CleanupEngineGraphics
// clears the flag.
bool InitializeEngineGraphics()
{
    if (g_EngineGraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kTavixVersionString);
    // Created only at this point, so code that runs before the graphics start cannot count on the
    // job system.
    CreateJobSystem();
    // The second round of type callbacks; InitializeEngineNoGraphics ran the first, before there
    // was a device.
    GetTypeRegistry().CallPostInitializeCallbacks();
    GetMessageDispatchTable().BuildHandledBits();
    CreateSharedPassContext();
    StaticMeshVertexFormat::ResolveAll();
    InitializeBuiltinResources();
    // The result is not used: the call makes the lookup happen during startup and not when a
    // material first needs it.
    Material::GetErrorShader();
    // Set before the callbacks, so that listeners already see IsEngineGraphicsInitialized return
    // true.
    g_EngineGraphicsInitialized = true;
    InvokeList(EngineCallbackTable::Instance().didInitializeEngineGraphics());
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return g_EngineGraphicsInitialized;
}

// Undoes InitializeEngineGraphics except for the job system, which PlayerCleanup destroys later.
// The cached error shader and materials are dropped before the built-in resources are destroyed,
// so that no cache is left pointing at a destroyed object. Returns true without doing anything
// when graphics never started.
bool CleanupEngineGraphics()
{
    if (!g_EngineGraphicsInitialized)
        return true;
    Shader::ReleaseErrorRuntimeForm();
    Material::ForgetCachedMaterials();
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
        resources->DestroyAllResources();
    DestroySharedPassContext();
    g_EngineGraphicsInitialized = false;
    return true;
}

// --- First scene ---

void PlayerLoadFirstScene()
{
    // A blocking load, so the call has no operation to return and its result is ignored.
    BeginFirstSceneLoad(false);
    // The load completes with the procedural materials it queued: their outputs are on the device.
    if (SubstanceSystem* procedural = GetSubstanceSystem())
        procedural->WaitForAll();
    if (IsGfxDevicePresent())
        GetGfxDevice().BeginFrameStats();
}

// The initial scene exists before the listeners are told, and they are told before the load
// starts. Null is the normal result of a blocking load and also what comes back without a scene
// manager, so it must not be read as a failure.
LoadSceneOperation* BeginFirstSceneLoad(bool async)
{
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->CreateInitialScene();
    InvokeList(EngineCallbackTable::Instance().beforeFirstSceneLoad());
    return LoadFirstLevel(async);
}

LoadSceneOperation* LoadFirstLevel(bool async)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return nullptr;
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);
    BuildSettings* build = GetBuildSettings();
    // Missing build settings count as batching switched on.
    SetRenderLoopDynamicBatching(build == nullptr || build->enableDynamicBatching);
    // The first scene of the build list. With no build settings or an empty list the path is
    // empty, and the level is still requested by kFirstLevelName.
    const core::string scenePath = build != nullptr && !build->scenes.empty() ? build->scenes[0] : core::string();
    if (async)
        return scenes->LoadSceneAsync(scenePath, kFirstLevelName, kFirstSharedAssetsName, Hash128{}, 0,
                                      LoadSceneOperation::kLoadFirstScene, false, nullptr);
    scenes->LoadScene(scenePath, kFirstLevelName, kFirstSharedAssetsName, Hash128{}, 0, LoadSceneOperation::kLoadFirstScene);
    return nullptr;
}

// --- Shutdown ---

bool NotifyPlayerQuit(bool force)
{
    // Without player settings there is no running session to end, so the quit stands and no
    // message is sent.
    if (GetPlayerSettingsFromSlotTable() == nullptr)
        return true;
    InputManager* input = GetInputManager();
    if (input != nullptr)
    {
        // Both flags are raised before the message goes out and read again after it, so a handler
        // can refuse the quit by clearing them.
        input->SetQuitRequested(true);
        input->SetUnloadRequested(true);
    }
    SendMessageToAllActiveGameObjects(EngineMessages::OnApplicationQuit, nullptr);
    // Refused only if both flags were cleared; one still set is enough to go on. An unforced quit
    // is also refused when there is no input manager. With force the flags are not looked at.
    if (!force && (input == nullptr || (!input->GetQuitRequested() && !input->GetUnloadRequested())))
        return false;
    // The player session ends (the connect client reports and stops) while the scenes still exist.
    InvokeList(EngineCallbackTable::Instance().applicationQuitCallbacks());
    // The networking managers close their connections once the quit stands.
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
        if (GameManager* manager = GetManagerBySlot(slot))
            manager->OnApplicationQuitHook();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetCursorInsideWindow(false);
        screen->SetAllowCursorLock(false);
    }
    // Stopped before the scenes go, so that preloading no longer works on scenes being unloaded.
    StopPreloadManager();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
    {
        scenes->UnloadAllLoadedScenes();
        scenes->UnloadAllLoadingScenes();
    }
    return true;
}

// Ends the session and removes the engine, script runtime, job system and persistent manager, but
// leaves the device and the runtime layer to the caller. Returns false only for an unforced quit
// that was refused; play then resumes and nothing has been destroyed.
bool PlayerCleanup(bool force)
{
    SetPlayerPauseState(kPlayerPaused);
    if (!NotifyPlayerQuit(force))
    {
        SetPlayerPauseState(kPlayerRunning);
        return false;
    }
    InvokeList(EngineCallbackTable::Instance().playerCleanup());
    DestroyPreloadManager();
    // Preferences are synchronised while the engine is still complete.
    PlayerPrefs::Sync();
    ShutdownGameCenter();
    CleanupEngine();
    // Skipped if the runtime never started. It goes after CleanupEngine, so the objects are
    // destroyed while scripts can still be reached.
    if (VortanApiIsInitialized())
        CleanupScriptRuntime();
    DestroyJobSystem();
    // Open files close through the asynchronous reader: it goes right after them, and before the
    // file system it reads through.
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    return true;
}

// Copes with an engine that was started only in part: the device, the objects and the type
// callbacks are each skipped when they never came up. Listeners are told first, while everything
// still exists.
void CleanupEngine()
{
    InvokeList(EngineCallbackTable::Instance().engineShutdown());
    // A capture still being written finishes before the objects, files and allocators go; one not
    // served yet is dropped.
    JoinScreenshotThread();
    // Waits for the device to finish submitted work before the objects that work may use are
    // destroyed.
    if (IsGfxDevicePresent())
        GetGfxDevice().Finish();
    if (g_EngineNoGraphicsInitialized)
        CleanupAllObjects();
    // Cleared after the objects are gone, since destroying them may still send messages.
    GetMessageDispatchTable().Clear();
    if (g_EngineNoGraphicsInitialized)
    {
        GetTypeRegistry().CallCleanupCallbacks();
        GetModuleCallbacks().cleanup.Invoke();
    }
    // Whether or not a device ever existed: the pool was created with the engine.
    DestroyTempBufferPool();
    CleanupEngineGraphics();
    UninstallPlayerLoopCallbacks();
    // Stopped only now, because the destruction above may hand batches to this thread.
    StopBatchDeleteThread();
    CleanupScreenManager();
    g_EngineNoGraphicsInitialized = false;
}

// The complete shutdown, forced so that no quit handler can refuse it. The flag is set first, so a
// call made from one of the callbacks returns at once. The device outlives PlayerCleanup, whose
// cleanup still uses it, and the runtime goes last because everything before it needs memory and
// files.
void PlayerShutdown()
{
    if (g_PlayerShutDown)
        return;
    g_PlayerShutDown = true;
    InvokeList(EngineCallbackTable::Instance().applicationWillTerminate());
    PlayerCleanup(true);
    DestroyGfxDevice();
    UnmountAssetCatalogFileSystem();
    CleanupRuntime();
}

bool IsPlayerShutDown()
{
    return g_PlayerShutDown;
}
