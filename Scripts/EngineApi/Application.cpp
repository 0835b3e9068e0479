/*
 * Connects the script-side application, scene and asynchronous loading classes to the engine, in
 * both directions. Calls from scripts go down through internal calls, with the scene loads by
 * index all meeting in LoadSceneAsyncNameIndexInternal. Notifications come up through
 * CallLogCallback and the Internal_ methods of SceneManager, which forward to delegates held in
 * static fields and do nothing while a field is null. The registration tables come first and give
 * the runtime the names, flags and marshalling rules of these types; the method bodies follow.
 */
#include "Scripts/EngineApi/Application.h"

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/ApplicationBindings.h"
#include "Runtime/Vortan/InternalCalls/AssetBundleBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::kImage;

// The engine never receives this enumeration from the load methods here: they reduce it to one
// additive flag. It reaches handlers as a value of its own in SceneLoadedAction.
VORTAN_ENUM_BEGIN(TavixEngine::SceneManagement::LoadSceneMode, kImage, "TavixEngine.SceneManagement", "LoadSceneMode",
                  kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Single);
    VORTAN_ENUM_VALUE(Additive);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Application, kImage, "TavixEngine", "Application", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(mainThreadLogHandler, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(anyThreadLogHandler, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_isPlaying, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_isEditor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_platform, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(OpenURL, kVortanMethodAttrPublic);
    VORTAN_METHOD(CallLogCallback, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetSceneCount, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetActiveSceneIndex, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadSceneIndex, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::Application::LogHandler, TavixEngine::Application, "LogHandler",
                          kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AssemblyIsEditorAssembly, kImage, "TavixEngine", "AssemblyIsEditorAssembly",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AsyncOperation, kImage, "TavixEngine", "AsyncOperation", kVortanTypeAttrPublic)
    VORTAN_FIELD(nativePtr, kVortanFieldAttrPrivate);
    // The managed object stands for a native operation, and internal calls that take it are given
    // this pointer.
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::nativePtr>);
    // Makes the runtime run Finalize when the object is collected, which is where the native
    // operation is released.
    VORTAN_FINALIZER();
    VORTAN_METHOD(InternalDestroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_isDone, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_progress, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_priority, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_priority, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_allowSceneActivation, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_allowSceneActivation, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AssetBundleCreateRequest, kImage, "TavixEngine", "AssetBundleCreateRequest",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_assetBundle, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(DisableCompatibilityChecks, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// Names the field and the class that the refusal reports when a ResourceRequest would have to be
// marshalled.
constexpr VortanMarshalRefusalText kResourceRequestRefusal{"m_Type", "ResourceRequest", true};
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::ResourceRequest, kImage, "TavixEngine", "ResourceRequest", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Path, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Type, kVortanFieldAttrPrivate);
    // Unlike AsyncOperation, which marshals as its native pointer, this class is refused when it
    // is to be marshalled.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kResourceRequestRefusal>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AssetBundleRequest, kImage, "TavixEngine", "AssetBundleRequest",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_asset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_allAssets, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SceneManagement::Scene, kImage, "TavixEngine.SceneManagement", "Scene",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Handle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetBuildIndexInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_buildIndex, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetHandle, kVortanMethodAttrPublic);
    // Takes the Equals slot, so comparing boxed scenes goes by handle; GetHashCode is registered
    // beside it because equal scenes must give equal hashes.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SceneManagement::SceneLoadedAction, kImage, "TavixEngine.Events",
                   "ScriptAction`2[Scene,LoadSceneMode]", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SceneManagement::SceneAction, kImage, "TavixEngine.Events", "ScriptAction`1[Scene]",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SceneManagement::ScenePairAction, kImage, "TavixEngine.Events",
                   "ScriptAction`2[Scene,Scene]", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SceneManagement::SceneManager, kImage, "TavixEngine.SceneManagement", "SceneManager",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(sceneLoadedHandler, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(sceneUnloadedHandler, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(activeSceneChangedHandler, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_sceneCountInBuildSettings, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(INTERNAL_CALL_GetActiveScene, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetActiveScene, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadSceneAsyncNameIndexInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LoadSceneByIndex, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadSceneByIndexMode, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadSceneAsyncByIndex, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadSceneAsyncByIndexMode, kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_SceneLoaded, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_SceneUnloaded, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_ActiveSceneChanged, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace TavixEngine
{
using namespace SceneManagement;

// Null means that nobody listens. Every notification method below tests its handler for null
// before calling it.
Application::LogHandler* Application::mainThreadLogHandler = nullptr;
Application::LogHandler* Application::anyThreadLogHandler = nullptr;
SceneLoadedAction* SceneManager::sceneLoadedHandler = nullptr;
SceneAction* SceneManager::sceneUnloadedHandler = nullptr;
ScenePairAction* SceneManager::activeSceneChangedHandler = nullptr;

// --- Application ----------------------------------------------------------------------------------------
void Application::LogHandler::Invoke(System::String* message, System::String* stackTrace, LogType type)
{
    // The delegate object itself is the first argument, and the call runs what it is bound to.
    VortanDelegateCall<void>(this, message, stackTrace, type);
}

bool Application::get_isPlaying() { return VortanCallInternal<Application_get_isPlaying>(); }
bool Application::get_isEditor() { return VortanCallInternal<Application_get_isEditor>(); }
int32_t Application::get_platform() { return VortanCallInternal<Application_get_platform>(); }
void Application::OpenURL(System::String* url) { VortanCallInternal<Application_OpenURL>(url); }

// A message logged on the main thread goes to the main-thread handler and then to the any-thread
// handler; one logged on another thread goes to the second alone. A delegate set in both fields
// therefore gets a main-thread message twice. Nothing is caught here, so an exception leaving the
// first handler keeps the second from running.
void Application::CallLogCallback(System::String* message, System::String* stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    if (invokedOnMainThread)
    {
        // The local copy makes the null test and the call use the same delegate, even if the field
        // is changed in between.
        LogHandler* mainThread = mainThreadLogHandler;
        if (mainThread != nullptr)
            mainThread->Invoke(message, stackTrace, type);
    }
    // Read only after the main-thread handler has returned, so a change which that handler makes
    // to this field already counts for the current message.
    LogHandler* anyThread = anyThreadLogHandler;
    if (anyThread != nullptr)
        anyThread->Invoke(message, stackTrace, type);
}

// Counts the scenes in the build settings, not the scenes loaded at the moment.
int32_t Application::GetSceneCount() { return SceneManager::get_sceneCountInBuildSettings(); }
// Takes two steps: the active scene's handle is fetched first, then the build index is looked up
// from that handle.
int32_t Application::GetActiveSceneIndex() { return SceneManager::GetActiveScene().get_buildIndex(); }
// Single becomes a false additive flag, and the load is asked to complete immediately. The
// operation object is dropped, so the caller has nothing to poll.
void Application::LoadSceneIndex(int32_t index) { SceneManager::LoadSceneByIndexMode(index, LoadSceneMode::Single); }

// --- AsyncOperation and the requests --------------------------------------------------------------------
void AsyncOperation::InternalDestroy() { VortanCallInternal<AsyncOperation_InternalDestroy>(this); }

// Runs when the object is collected, so the time of the release is not under the script's control.
void AsyncOperation::Finalize()
{
    // The base finaliser does nothing; an exception of the release leaves through here unchanged.
    InternalDestroy();
}

bool AsyncOperation::get_isDone() { return VortanCallInternal<AsyncOperation_get_isDone>(this); }
float AsyncOperation::get_progress() { return VortanCallInternal<AsyncOperation_get_progress>(this); }
int32_t AsyncOperation::get_priority() { return VortanCallInternal<AsyncOperation_get_priority>(this); }
void AsyncOperation::set_priority(int32_t priority) { VortanCallInternal<AsyncOperation_set_priority>(this, priority); }
bool AsyncOperation::get_allowSceneActivation() { return VortanCallInternal<AsyncOperation_get_allowSceneActivation>(this); }
void AsyncOperation::set_allowSceneActivation(bool allow)
{
    VortanCallInternal<AsyncOperation_set_allowSceneActivation>(this, allow);
}

// The cast is not checked at run time: it relies on the internal call giving back an engine
// object. A null result stays null.
Object* AssetBundleCreateRequest::get_assetBundle()
{
    return static_cast<TavixEngine::Object*>(VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(this));
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    VortanCallInternal<AssetBundleCreateRequest_DisableCompatibilityChecks>(this);
}

Object* AssetBundleRequest::get_asset()
{
    return static_cast<TavixEngine::Object*>(VortanCallInternal<AssetBundleRequest_get_asset>(this));
}

// Only the pointer's type changes; no element is copied or converted, so the caller holds the very
// array the internal call returned.
System::ArrayOf<Object*>* AssetBundleRequest::get_allAssets()
{
    // The engine makes the array with the element class of engine objects.
    return reinterpret_cast<System::ArrayOf<TavixEngine::Object*>*>(VortanCallInternal<AssetBundleRequest_get_allAssets>(this));
}

// --- Scenes ---------------------------------------------------------------------------------------------
int32_t Scene::GetBuildIndexInternal(int32_t sceneHandle)
{
    // Works from the bare handle, so the engine needs no Scene value to answer.
    return VortanCallInternal<Scene_GetBuildIndexInternal>(sceneHandle);
}

// Two scenes are equal when their handles are, whatever else is known about them. The argument
// arrives boxed and may be of any class.
bool Scene::EqualsObject(System::Object* other)
{
    // Null is tested first because the class is read through the pointer. The class must be
    // exactly Scene: a boxed integer with the same number as the handle is still unequal, and
    // unboxing below relies on this test.
    if (other == nullptr || other->m_VortanClass != Scene::StaticClass())
        return false;
    return VortanUnbox<Scene>(other).m_Handle == m_Handle;
}

// Scenes travel by value in these three delegates, so a handler that changes its argument does not
// affect the caller's copy.
void SceneLoadedAction::Invoke(Scene scene, LoadSceneMode mode) { VortanDelegateCall<void>(this, scene, mode); }
void SceneAction::Invoke(Scene scene) { VortanDelegateCall<void>(this, scene); }
void ScenePairAction::Invoke(Scene previous, Scene next) { VortanDelegateCall<void>(this, previous, next); }

int32_t SceneManager::get_sceneCountInBuildSettings()
{
    return VortanCallInternal<SceneManager_get_sceneCountInBuildSettings>();
}

// Passes the handle field by itself, and the engine writes its answer straight into the caller's
// scene through the reference.
void SceneManager::INTERNAL_CALL_GetActiveScene(Scene& scene)
{
    VortanCallInternal<SceneManager_INTERNAL_CALL_GetActiveScene>(scene.m_Handle);
}

Scene SceneManager::GetActiveScene()
{
    // The value is initialised before the engine fills in its handle, and it is then returned as a
    // copy.
    Scene scene{};
    INTERNAL_CALL_GetActiveScene(scene);
    return scene;
}

// The common path of the loads by index. They pass a null name, so the index alone chooses the
// scene. The last flag separates the blocking forms, which pass true and drop the result, from the
// asynchronous forms, which pass false and return the operation.
AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(System::String* sceneName, int32_t buildIndex,
                                                              bool isAdditive, bool completeImmediately)
{
    return static_cast<AsyncOperation*>(VortanCallInternal<SceneManager_LoadSceneAsyncNameIndexInternal>(
        sceneName, buildIndex, isAdditive, completeImmediately));
}

void SceneManager::LoadSceneByIndex(int32_t index)
{
    LoadSceneAsyncNameIndexInternal(nullptr, index, false, true);
}

// Index 3 with Additive is passed on as (null, 3, true, true); with Single the third value is
// false. Any mode other than Additive counts as not additive.
void SceneManager::LoadSceneByIndexMode(int32_t index, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(nullptr, index, mode == LoadSceneMode::Additive, true);
}

// Returns the operation, through which the caller can read progress, test for completion or hold
// back activation.
AsyncOperation* SceneManager::LoadSceneAsyncByIndex(int32_t index)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, index, false, false);
}

// Index 3 with Additive is passed on as (null, 3, true, false), differing from
// LoadSceneByIndexMode only in the last flag.
AsyncOperation* SceneManager::LoadSceneAsyncByIndexMode(int32_t index, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, index, mode == LoadSceneMode::Additive, false);
}

// The entry for the engine's notice that a scene has loaded, passing on the scene together with
// the mode it was loaded in.
void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // Copies the field once, so a handler that clears or replaces it while running does not
    // disturb the call in progress.
    if (SceneLoadedAction* handler = sceneLoadedHandler)
        handler->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (SceneAction* handler = sceneUnloadedHandler)
        handler->Invoke(scene);
}

// The order of the arguments matters: both are scenes, so swapping them would compile and silently
// tell handlers the opposite change.
void SceneManager::Internal_ActiveSceneChanged(Scene previous, Scene next)
{
    if (ScenePairAction* handler = activeSceneChangedHandler)
        handler->Invoke(previous, next);
}
} // namespace TavixEngine
