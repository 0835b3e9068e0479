#include "Runtime/Vortan/InternalCallRegistry.h"

namespace
{
// Filled by static constructors only, so a plain intrusive list in static storage suffices.
InternalCallRegistrar* g_FirstRegistrar = nullptr;
} // namespace

InternalCallRegistrar::InternalCallRegistrar(RegisterFunction function) : m_Function(function), m_Next(g_FirstRegistrar)
{
    g_FirstRegistrar = this;
}

void RegisterAllInternalCalls()
{
    for (InternalCallRegistrar* registrar = g_FirstRegistrar; registrar != nullptr; registrar = registrar->m_Next)
        registrar->m_Function();
}
