#pragma once

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// The core library image ("mscorlib.dll"): object, string, array, type, the primitives, value types,
// enums, attributes, System.Collections.IEnumerator and System.IDisposable. Exceptions, delegates and
// the generic collections have their own headers.

namespace VortanCorlib
{
constexpr const char* kImageName = "mscorlib.dll";

VortanClass* ValueType();
VortanClass* Enum();
VortanClass* Array();
VortanClass* Attribute();

// Keeps every core library unit in the link (the classes register themselves at static initialisation).
void LinkCoreLibrary();
} // namespace VortanCorlib

namespace System
{
class Attribute : public Object
{
    VORTAN_CLASS(Attribute, Object)
};

class IDisposable : public Object
{
    VORTAN_CLASS(IDisposable, Object)
};

namespace Collections
{
// The enumerator interface: MoveNext, get_Current and Reset, dispatched through metadata (an
// implementing class registers methods of these names and lists the interface).
class IEnumerator : public Object
{
    VORTAN_CLASS(IEnumerator, Object)

public:
    static bool MoveNext(Object* enumerator);
    static Object* Current(Object* enumerator);
    static void Reset(Object* enumerator);
};
} // namespace Collections
} // namespace System
