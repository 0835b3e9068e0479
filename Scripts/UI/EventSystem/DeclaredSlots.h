#pragma once

#include <string>
#include <tuple>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

namespace TavixEngine::EventSystems
{
// The method a class declares without a body (an interface's operation, an abstract slot), looked up by
// name once per call site.
template <class Declaring>
VortanMethod* DeclaredSlot(const char* name, int parameterCount)
{
    VortanMethod* method = VortanApiClassGetMethodFromName(Declaring::StaticClass(), name, parameterCount);
    if (method == nullptr)
        VortanRaiseMissingMethod((std::string(VortanClassFullName(Declaring::StaticClass())) + "::" + name).c_str());
    return method;
}

// Runs the object's implementation of a bodiless slot: an object of another class raises the invalid
// cast, a subclass that left an abstract slot open the missing method.
inline VortanMethod* DeclaredSlotImplementation(VortanMethod* declared, System::Object* self)
{
    VortanNotNull(self);
    VortanMethod* implementation = VortanApiObjectGetVirtualMethod(self, declared);
    if (implementation == nullptr)
        VortanRaiseInvalidCast(self->m_VortanClass, declared->klass);
    if (implementation == declared || implementation->invoker == nullptr)
        VortanRaiseMissingMethod((VortanClassFullName(self->m_VortanClass) + "::" + declared->name).c_str());
    return implementation;
}

template <class R, class... Parameters, class... Args>
R CallDeclaredSlot(VortanMethod* declared, System::Object* self, Args&&... args)
{
    VortanMethod* implementation = DeclaredSlotImplementation(declared, self);
    return VortanCallMethod<R, std::tuple<Parameters...>>(implementation, VortanReceiverFor(implementation, self),
                                                          std::forward<Args>(args)...);
}

// One call site of a declared slot that remembers the implementation for the last class it saw: a
// class's methods are fixed, so the search by name runs once per class instead of once per call.
struct DeclaredSlotSite
{
    VortanMethod* declared = nullptr;
    VortanClass* klass = nullptr;
    VortanMethod* implementation = nullptr;
};

template <class R, class... Parameters, class... Args>
R CallDeclaredSlotAt(DeclaredSlotSite& site, System::Object* self, Args&&... args)
{
    VortanNotNull(self);
    if (self->m_VortanClass != site.klass)
    {
        site.implementation = DeclaredSlotImplementation(site.declared, self);
        site.klass = self->m_VortanClass;
    }
    return VortanCallMethod<R, std::tuple<Parameters...>>(site.implementation, VortanReceiverFor(site.implementation, self),
                                                          std::forward<Args>(args)...);
}
} // namespace TavixEngine::EventSystems
