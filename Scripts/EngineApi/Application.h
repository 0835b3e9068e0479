#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Logging.h"

// The running application and scene loading as scripts see them.
namespace TavixEngine
{
namespace SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
} // namespace SceneManagement
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::SceneManagement::LoadSceneMode)

namespace TavixEngine
{
class Application : public System::Object
{
    VORTAN_CLASS(Application, System::Object)

public:
    // (message, stackTrace, type).
    class LogHandler : public System::MulticastDelegate
    {
        VORTAN_CLASS(LogHandler, System::MulticastDelegate)

    public:
        void Invoke(System::String* message, System::String* stackTrace, LogType type);
    };

    static constexpr int32_t kPlatformCode = 8;

    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    static void OpenURL(System::String* url);
    // The engine's log entries; the handlers run on the thread that logged (the main-thread one only there).
    static void CallLogCallback(System::String* message, System::String* stackTrace, LogType type,
                                bool invokedOnMainThread);
    static int32_t GetSceneCount();
    static int32_t GetActiveSceneIndex();
    static void LoadSceneIndex(int32_t index);

    static LogHandler* mainThreadLogHandler;
    static LogHandler* anyThreadLogHandler;
};

// Marks an editor-only image; the engine looks the class up by name.
class AssemblyIsEditorAssembly : public System::Attribute
{
    VORTAN_CLASS(AssemblyIsEditorAssembly, System::Attribute)
};

// One asynchronous engine operation; a coroutine may yield it. The engine makes these objects itself
// and writes nativePtr (one reference of the operation, released by the finaliser).
class AsyncOperation : public WaitInstruction
{
    VORTAN_CLASS(AsyncOperation, WaitInstruction)

public:
    AsyncOperation() {} // leaves nativePtr as the engine wrote it
    void InternalDestroy();
    void Finalize();
    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    void set_priority(int32_t priority);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool allow);

    void* nativePtr;
};

class AssetBundleCreateRequest : public AsyncOperation
{
    VORTAN_CLASS(AssetBundleCreateRequest, AsyncOperation)

public:
    TavixEngine::Object* get_assetBundle();
    void DisableCompatibilityChecks();
};

class AssetBundleRequest : public AsyncOperation
{
    VORTAN_CLASS(AssetBundleRequest, AsyncOperation)

public:
    TavixEngine::Object* get_asset();
    System::ArrayOf<TavixEngine::Object*>* get_allAssets();
};

// An asynchronous load of a resource: the path and the type asked for. The type is a reference, so
// the request cannot be marshalled to the engine.
class ResourceRequest : public AsyncOperation
{
    VORTAN_CLASS(ResourceRequest, AsyncOperation)

public:
    System::String* m_Path;
    System::Type* m_Type;
};

namespace SceneManagement
{
// A scene by its engine handle; 0 names no scene.
struct Scene
{
    VORTAN_STRUCT(Scene)

    static int32_t GetBuildIndexInternal(int32_t sceneHandle);
    int32_t get_buildIndex() { return GetBuildIndexInternal(m_Handle); }
    int32_t GetHandle() { return m_Handle; }
    // True only for a boxed Scene (exactly that class) with the same handle.
    bool EqualsObject(System::Object* other);
    int32_t GetHashCode() { return m_Handle; }

    int32_t m_Handle;
};
static_assert(sizeof(Scene) == sizeof(int32_t), "a Scene is its handle");

// The handler types of the scene notifications.
class SceneLoadedAction : public System::MulticastDelegate
{
    VORTAN_CLASS(SceneLoadedAction, System::MulticastDelegate)

public:
    void Invoke(Scene scene, LoadSceneMode mode);
};

class SceneAction : public System::MulticastDelegate
{
    VORTAN_CLASS(SceneAction, System::MulticastDelegate)

public:
    void Invoke(Scene scene);
};

class ScenePairAction : public System::MulticastDelegate
{
    VORTAN_CLASS(ScenePairAction, System::MulticastDelegate)

public:
    void Invoke(Scene previous, Scene next);
};

class SceneManager : public System::Object
{
    VORTAN_CLASS(SceneManager, System::Object)

public:
    static int32_t get_sceneCountInBuildSettings();
    static void INTERNAL_CALL_GetActiveScene(Scene& scene);
    static Scene GetActiveScene();
    static AsyncOperation* LoadSceneAsyncNameIndexInternal(System::String* sceneName, int32_t buildIndex, bool isAdditive,
                                                           bool completeImmediately);
    static void LoadSceneByIndex(int32_t index);
    static void LoadSceneByIndexMode(int32_t index, LoadSceneMode mode);
    static AsyncOperation* LoadSceneAsyncByIndex(int32_t index);
    static AsyncOperation* LoadSceneAsyncByIndexMode(int32_t index, LoadSceneMode mode);
    // Entry points the engine calls by name.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previous, Scene next);

    static SceneLoadedAction* sceneLoadedHandler;
    static SceneAction* sceneUnloadedHandler;
    static ScenePairAction* activeSceneChangedHandler;
};
} // namespace SceneManagement
} // namespace TavixEngine
