#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Vortan/ScriptingApi.h"

// The engine's internal calls. Each call is declared once with VORTAN_DECLARE_INTERNAL_CALL (its resolve
// text and signature, shared with the managed stub); a binding group registers its implementations in
// one function, listed in InternalCalls/InternalCallRegistrationList.cpp:
//
//   void RegisterDebugBindings()
//   {
//       RegisterInternalCall<DebugLogHandler_Internal_LogException>(&DebugLogHandler_Internal_LogException);
//   }
//
// RegisterInternalCall does not compile when the function's type differs from the declared signature.
// Every name must be a line of InternalCalls/InternalCallNames.txt (a test checks it); a call of the list
// that is not registered raises System.MissingMethodException with its resolve text at every call.

// Hands the pair to the runtime's table and records the name. Main thread, before the runtime starts.
void AddEngineInternalCall(const char* name, ScriptingInternalCallFunction function);

template <class Tag>
void RegisterInternalCall(typename Tag::Signature* function)
{
    AddEngineInternalCall(VortanInternalCallName<Tag>(), reinterpret_cast<ScriptingInternalCallFunction>(function));
}

// A group registered outside the engine's list (tests, plug-ins): a static object whose function runs
// with the engine's groups. Registrars must outlive RegisterAllInternalCalls.
class InternalCallRegistrar
{
public:
    using RegisterFunction = void (*)();
    explicit InternalCallRegistrar(RegisterFunction function);

private:
    friend void RegisterAllInternalCalls();
    RegisterFunction m_Function;
    InternalCallRegistrar* m_Next;
};

// Runs every binding group of the engine's list, then the registrars. Once, at the script runtime start.
void RegisterAllInternalCalls();

// The names added through AddEngineInternalCall by the last RegisterAllInternalCalls, in order.
const dynamic_array<const char*>& GetRegisteredInternalCallNames();
