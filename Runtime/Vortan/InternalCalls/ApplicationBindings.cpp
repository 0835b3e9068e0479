/*
 * Serves script calls for application facts, URL opening, scene queries and loads, and the managed
 * handles of asynchronous operations. WrapAsyncOperation stores a native pointer inside a new
 * managed object; the property calls read it back through Operation, and
 * AsyncOperation_InternalDestroy_Impl clears it and gives up the reference. A scene load runs
 * through the scene manager and leaves as such a wrapper. The scene calls fetch the manager or
 * build settings anew each time and return a neutral value when it is absent.
 * RegisterApplicationBindings has to run before scripts can reach these functions.
 */
#include "Runtime/Vortan/InternalCalls/ApplicationBindings.h"

#include <cstring>

#include "Platform/Shell/ShellURL.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Platform/iOS/TouchScreenKeyboard.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Objects/ScriptingObject.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
constexpr int32_t kPlatformCode = 8;
// Returned both for a handle that finds no scene and for a scene that is not loaded, so scripts
// cannot tell the two apart.
constexpr int32_t kNoBuildIndex = -1;
constexpr const char* kNegativePriority = "Priority can't be set to negative value";

// Copies the pointer bytes out of the managed object, which must not be null. The cast back from
// void* is valid only because WrapAsyncOperation stores the address as an AsyncOperation*, not as
// a derived type.
AsyncOperation* ReadHandle(ScriptingObject* self)
{
    void* handle = nullptr;
    std::memcpy(&handle, reinterpret_cast<const char*>(self) + kScriptingWrapperNativePointerOffset, sizeof(handle));
    return static_cast<AsyncOperation*>(handle);
}

// A null object and a cleared handle end in the same exception, so a property used after
// AsyncOperation_InternalDestroy_Impl raises instead of touching a released operation. The
// dereference relies on the raise not returning.
AsyncOperation& Operation(ScriptingObject* self)
{
    AsyncOperation* operation = self != nullptr ? ReadHandle(self) : nullptr;
    if (operation == nullptr)
        RaiseNullException("GetRef");
    return *operation;
}

bool Application_get_isPlaying_Impl()
{
    return GetGlobalPlayStateFlag();
}

bool Application_get_isEditor_Impl()
{
    return false;
}

int32_t Application_get_platform_Impl()
{
    return kPlatformCode;
}

void Application_OpenURL_Impl(ScriptingString* url)
{
    ShellOpenURL(ScriptingStringToUtf8(url).c_str());
}

// Releases the reference once; the handle is cleared so a second call (finaliser after an explicit
// destroy) finds nothing to release.
void AsyncOperation_InternalDestroy_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    AsyncOperation* operation = ReadHandle(self);
    if (operation == nullptr)
        return;
    // The handle is cleared before the release, because Release may drop the last reference and
    // the wrapper must not be left pointing at a dead operation.
    void* cleared = nullptr;
    std::memcpy(reinterpret_cast<char*>(self) + kScriptingWrapperNativePointerOffset, &cleared, sizeof(cleared));
    operation->Release();
}

bool AsyncOperation_get_isDone_Impl(ScriptingObject* self)
{
    return Operation(self).IsDone();
}

float AsyncOperation_get_progress_Impl(ScriptingObject* self)
{
    return Operation(self).GetProgress();
}

int32_t AsyncOperation_get_priority_Impl(ScriptingObject* self)
{
    return Operation(self).GetPriority();
}

void AsyncOperation_set_priority_Impl(ScriptingObject* self, int32_t priority)
{
    AsyncOperation& operation = Operation(self);
    // A negative value is reported but still applied as zero: -5 logs the error and stores 0,
    // while 0 itself passes silently. The receiver is resolved first, so a null one raises before
    // any message is logged.
    if (priority < 0)
    {
        ErrorString(kNegativePriority);
        priority = 0;
    }
    operation.SetPriority(priority);
}

bool AsyncOperation_get_allowSceneActivation_Impl(ScriptingObject* self)
{
    return Operation(self).GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation_Impl(ScriptingObject* self, bool allow)
{
    Operation(self).SetAllowSceneActivation(allow);
}

int32_t Scene_GetBuildIndexInternal_Impl(int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    // Handle 0 means no scene, matching what SceneManager_INTERNAL_CALL_GetActiveScene_Impl writes
    // when none is active; it is answered without a lookup.
    TavixScene* scene = scenes != nullptr && sceneHandle != 0 ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr || scene->GetLoadState() == TavixScene::kNotLoaded)
        return kNoBuildIndex;
    return scene->GetBuildIndex();
}

int32_t SceneManager_get_sceneCountInBuildSettings_Impl()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? static_cast<int32_t>(settings->scenes.size()) : 0;
}

void SceneManager_INTERNAL_CALL_GetActiveScene_Impl(int32_t& sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    TavixScene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    // The output is written on every path, so the caller's struct never keeps a stale handle.
    sceneHandle = active != nullptr ? active->GetHandle() : 0;
}

ScriptingObject* SceneManager_LoadSceneAsyncNameIndexInternal_Impl(ScriptingString* sceneName, int32_t buildIndex,
                                                                   bool isAdditive, bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return nullptr;
    // Name and index are both handed on; the choice between them is left to the scene manager.
    LoadSceneOperation* operation =
        scenes->LoadSceneByNameOrIndex(ScriptingStringToUtf8(sceneName), buildIndex, isAdditive, mustCompleteNextFrame);
    // A load that was refused returns here, before the keyboard is touched, so a failed request
    // leaves it on screen.
    if (operation == nullptr)
        return nullptr;
    // A scene load puts away the on-screen keyboard.
    TouchScreenKeyboard::Hide();
    // The operation's reference passes to the wrapper here and must not be released again in this
    // function.
    return WrapAsyncOperation(operation, GetCoreScriptingClasses().asyncOperation);
}
} // namespace

// Consumes the caller's reference on success and on failure alike: the wrapper keeps it, or it is
// released when no wrapper could be created. The operation must not be null.
ScriptingObject* WrapAsyncOperation(AsyncOperation* operation, ScriptingClass* klass)
{
    ScriptingObject* wrapper = ScriptingObjectNewOrNull(klass);
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // The pointer is already an AsyncOperation* here, so the stored address is that of the base.
    // Storing a derived pointer directly could give another address and break the cast in
    // ReadHandle.
    void* handle = operation;
    std::memcpy(reinterpret_cast<char*>(wrapper) + kScriptingWrapperNativePointerOffset, &handle, sizeof(handle));
    return wrapper;
}

// Ties the tags declared in the header to their functions; a new call needs both its declaration
// there and a line here.
void RegisterApplicationBindings()
{
    RegisterInternalCall<Application_get_isPlaying>(&Application_get_isPlaying_Impl);
    RegisterInternalCall<Application_get_isEditor>(&Application_get_isEditor_Impl);
    RegisterInternalCall<Application_get_platform>(&Application_get_platform_Impl);
    RegisterInternalCall<Application_OpenURL>(&Application_OpenURL_Impl);
    RegisterInternalCall<AsyncOperation_InternalDestroy>(&AsyncOperation_InternalDestroy_Impl);
    RegisterInternalCall<AsyncOperation_get_isDone>(&AsyncOperation_get_isDone_Impl);
    RegisterInternalCall<AsyncOperation_get_progress>(&AsyncOperation_get_progress_Impl);
    RegisterInternalCall<AsyncOperation_get_priority>(&AsyncOperation_get_priority_Impl);
    RegisterInternalCall<AsyncOperation_set_priority>(&AsyncOperation_set_priority_Impl);
    RegisterInternalCall<AsyncOperation_get_allowSceneActivation>(&AsyncOperation_get_allowSceneActivation_Impl);
    RegisterInternalCall<AsyncOperation_set_allowSceneActivation>(&AsyncOperation_set_allowSceneActivation_Impl);
    RegisterInternalCall<Scene_GetBuildIndexInternal>(&Scene_GetBuildIndexInternal_Impl);
    RegisterInternalCall<SceneManager_get_sceneCountInBuildSettings>(&SceneManager_get_sceneCountInBuildSettings_Impl);
    RegisterInternalCall<SceneManager_INTERNAL_CALL_GetActiveScene>(&SceneManager_INTERNAL_CALL_GetActiveScene_Impl);
    RegisterInternalCall<SceneManager_LoadSceneAsyncNameIndexInternal>(&SceneManager_LoadSceneAsyncNameIndexInternal_Impl);
}
