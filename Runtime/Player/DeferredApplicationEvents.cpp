#include "Runtime/Player/DeferredApplicationEvents.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace
{
bool g_DisplaysChanged = false;
bool g_WillPause = false;
bool g_WillResume = false;

void SendPauseMessage(bool paused)
{
    MessageData data;
    data.SetBool(paused, MessageArgumentType(kMessageArgumentBool));
    SendMessageToAllActiveGameObjects(EngineMessages::OnApplicationPause, &data);
}
} // namespace

void NoteDisplaysChanged()
{
    g_DisplaysChanged = true;
}

void NoteWillPause()
{
    g_WillPause = true;
}

void NoteWillResume()
{
    g_WillResume = true;
}

void ProcessDeferredApplicationEvents()
{
    if (g_DisplaysChanged)
    {
        // The script class is optional: a build without it has no script to tell.
        ScriptingMethod* method = VortanApiIsInitialized() ? GetCoreScriptingClasses().displayFireDisplaysUpdated : nullptr;
        if (method != nullptr)
        {
            ScriptingInvocation invocation(method);
            ScriptingException* exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    g_DisplaysChanged = false;
    if (g_WillPause)
    {
        SendPauseMessage(true);
        g_WillPause = false;
    }
    if (g_WillResume)
    {
        SendPauseMessage(false);
        g_WillResume = false;
    }
}
