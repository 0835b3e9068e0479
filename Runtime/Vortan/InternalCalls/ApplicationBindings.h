#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Application facts, the handles of asynchronous operations and the scene queries and loads.
VORTAN_DECLARE_INTERNAL_CALL(Application_get_isPlaying, "TavixEngine.Application::get_isPlaying()", bool())
VORTAN_DECLARE_INTERNAL_CALL(Application_get_isEditor, "TavixEngine.Application::get_isEditor()", bool())
VORTAN_DECLARE_INTERNAL_CALL(Application_get_platform, "TavixEngine.Application::get_platform()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(Application_OpenURL, "TavixEngine.Application::OpenURL(System.String)", void(ScriptingString* url))

// A managed AsyncOperation holds one reference of its native operation right after the object header;
// a null object or handle raises NullReferenceException "GetRef".
#define TAVIX_ASYNC_CALL(Tag, Name, Signature)                                                                  \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.AsyncOperation::" Name, Signature)
TAVIX_ASYNC_CALL(AsyncOperation_InternalDestroy, "InternalDestroy()", void(ScriptingObject* self))
TAVIX_ASYNC_CALL(AsyncOperation_get_isDone, "get_isDone()", bool(ScriptingObject* self))
TAVIX_ASYNC_CALL(AsyncOperation_get_progress, "get_progress()", float(ScriptingObject* self))
TAVIX_ASYNC_CALL(AsyncOperation_get_priority, "get_priority()", int32_t(ScriptingObject* self))
TAVIX_ASYNC_CALL(AsyncOperation_set_priority, "set_priority(System.Int32)", void(ScriptingObject* self, int32_t priority))
TAVIX_ASYNC_CALL(AsyncOperation_get_allowSceneActivation, "get_allowSceneActivation()", bool(ScriptingObject* self))
TAVIX_ASYNC_CALL(AsyncOperation_set_allowSceneActivation, "set_allowSceneActivation(System.Boolean)",
                 void(ScriptingObject* self, bool allow))
#undef TAVIX_ASYNC_CALL

VORTAN_DECLARE_INTERNAL_CALL(Scene_GetBuildIndexInternal,
                             "TavixEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)",
                             int32_t(int32_t sceneHandle))
VORTAN_DECLARE_INTERNAL_CALL(SceneManager_get_sceneCountInBuildSettings,
                             "TavixEngine.SceneManagement.SceneManager::get_sceneCountInBuildSettings()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(SceneManager_INTERNAL_CALL_GetActiveScene,
                             "TavixEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene("
                             "TavixEngine.SceneManagement.Scene&)",
                             void(int32_t& sceneHandle))
// A new managed AsyncOperation over the load, or null (the reason logged) when the scene does not resolve.
VORTAN_DECLARE_INTERNAL_CALL(SceneManager_LoadSceneAsyncNameIndexInternal,
                             "TavixEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                             "System.Int32,System.Boolean,System.Boolean)",
                             ScriptingObject*(ScriptingString* sceneName, int32_t buildIndex, bool isAdditive,
                                              bool mustCompleteNextFrame))

// The script object of a native operation: a new managed object of the class, no constructor run, its
// handle taking over the caller's reference.
ScriptingObject* WrapAsyncOperation(class AsyncOperation* operation, ScriptingClass* klass);
