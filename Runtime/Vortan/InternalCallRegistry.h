#pragma once

#include "Runtime/Vortan/ScriptingApi.h"

// The engine's internal calls: each binding group adds a registrar at static initialisation, and
// RegisterAllInternalCalls hands every (name, function) pair to the runtime once, before it starts.
// Registrars are static objects that must outlive the call.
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

void RegisterAllInternalCalls();
