#pragma once

#include "Platform/ScriptRuntime/VortanAsyncCall.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace TavixEngine
{
// The script end of the remote settings: the engine calls CallOnUpdate by name on the main thread
// after each configuration document that carried remote settings. A handler's exception stops the
// rest and goes back to the engine, which logs it.
class RemoteSettings : public System::Object
{
    VORTAN_CLASS(RemoteSettings, System::Object)

public:
    class UpdatedCallback : public System::MulticastDelegate
    {
        VORTAN_CLASS(UpdatedCallback, System::MulticastDelegate)

    public:
        void Invoke() { VortanDelegateCall<void>(this); }
        System::IAsyncResult* BeginInvoke(System::AsyncCallback* callback, System::Object* object);
        void EndInvoke(System::IAsyncResult* result);
    };

    static void CallOnUpdate();

    static UpdatedCallback* updated;
};
} // namespace TavixEngine
