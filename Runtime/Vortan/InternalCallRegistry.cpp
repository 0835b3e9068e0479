#include "Runtime/Vortan/InternalCallRegistry.h"

#include "Runtime/Vortan/InternalCalls/InternalCallRegistrationList.h"

namespace
{
// Filled by static constructors only, so a plain intrusive list in static storage suffices.
InternalCallRegistrar* g_FirstRegistrar = nullptr;

dynamic_array<const char*>& RegisteredNames()
{
    // Never destroyed: the runtime's table outlives the engine's memory shutdown, and so do its names.
    static dynamic_array<const char*>* const s_Names = new dynamic_array<const char*>(MemoryLabel::Vortan);
    return *s_Names;
}
} // namespace

InternalCallRegistrar::InternalCallRegistrar(RegisterFunction function) : m_Function(function), m_Next(g_FirstRegistrar)
{
    g_FirstRegistrar = this;
}

void AddEngineInternalCall(const char* name, ScriptingInternalCallFunction function)
{
    ScriptingAddInternalCall(name, function);
    RegisteredNames().push_back(name);
}

void RegisterAllInternalCalls()
{
    RegisteredNames().clear();
    RegisterEngineInternalCallGroups();
    for (InternalCallRegistrar* registrar = g_FirstRegistrar; registrar != nullptr; registrar = registrar->m_Next)
        registrar->m_Function();
}

const dynamic_array<const char*>& GetRegisteredInternalCallNames()
{
    return RegisteredNames();
}
