/*
 * Gathers arguments in a fixed-size record and calls a managed method with them. Scalars are
 * stored in the record and references are kept as given, both reached through one pointer table
 * that the runtime receives. An invocation adds the method and target; its Invoke variants go
 * through ScriptingInvokeMethod and hand back the result or an exception. Arguments must be added
 * before the call, and the data they point to must live until it ends.
 */
#include "Runtime/Vortan/ScriptingInvocation.h"

#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"

// --- ScriptingArguments -----------------------------------------------------------------------------
ScriptingArguments::ScriptingArguments() : count(0)
{
    // Only the pointer table is cleared; values and types hold indeterminate data until an add
    // operation fills their entry.
    for (void*& argument : arguments)
        argument = nullptr;
}

// Reserves the next entry and returns its storage, which the caller must then fill. For AddInt(7)
// as third argument, arguments[2] points at values[2], types[2] is 1, count becomes 3, and 7 lands
// in the first four bytes of the slot.
void* ScriptingArguments::AddScalarSlot(int32_t type)
{
    void* slot = &values[count];
    arguments[count] = slot;
    types[count] = type;
    ++count;
    return slot;
}

// Leaves values[count] unused, so that one index still names the same argument in all three
// arrays.
void ScriptingArguments::AddReference(void* value, int32_t type)
{
    arguments[count] = value;
    types[count] = type;
    ++count;
}

void ScriptingArguments::AddBoolean(bool value)
{
    *static_cast<uint8_t*>(AddScalarSlot(kScriptingArgumentBoolean)) = value ? 1 : 0;
}

void ScriptingArguments::AddInt(int32_t value)
{
    // memcpy writes the bytes without accessing the uint64_t slot through an int32_t pointer,
    // which would break the aliasing rules.
    std::memcpy(AddScalarSlot(kScriptingArgumentInt), &value, sizeof(value));
}

void ScriptingArguments::AddFloat(float value)
{
    std::memcpy(AddScalarSlot(kScriptingArgumentFloat), &value, sizeof(value));
}

ScriptingString* ScriptingArguments::AddString(const char* utf8)
{
    ScriptingString* string = ScriptingStringNew(utf8);
    AddReference(string, kScriptingArgumentString);
    return string;
}

void ScriptingArguments::AddScriptingString(ScriptingString* value)
{
    AddReference(value, kScriptingArgumentString);
}

void ScriptingArguments::AddObject(ScriptingObject* value)
{
    AddReference(value, kScriptingArgumentObject);
}

// No copy is made, so the method sees the data as it stands at the time of the call.
void ScriptingArguments::AddStruct(void* valueData)
{
    AddReference(valueData, kScriptingArgumentStruct);
}

void ScriptingArguments::AddArray(ScriptingArray* value)
{
    AddReference(value, kScriptingArgumentArray);
}

void ScriptingArguments::AddEnum(int32_t value)
{
    std::memcpy(AddScalarSlot(kScriptingArgumentEnum), &value, sizeof(value));
}

void ScriptingArguments::AddInt64(int64_t value)
{
    std::memcpy(AddScalarSlot(kScriptingArgumentInt64), &value, sizeof(value));
}

void ScriptingArguments::AddIntPtr(intptr_t value)
{
    std::memcpy(AddScalarSlot(kScriptingArgumentIntPtr), &value, sizeof(value));
}

void ScriptingArguments::AddOutPointer(void* address)
{
    AddReference(address, kScriptingArgumentOutPointer);
}

// --- ScriptingInvocation ------------------------------------------------------------------------------
ScriptingInvocation::ScriptingInvocation(ScriptingMethod* method_) : method(method_) {}

ScriptingInvocation::ScriptingInvocation(ScriptingObject* target, ScriptingMethod* method_)
    : method(method_), object(target)
{
}

// The static pointer type picks the constructor: a boxed object passed as void* lands here, and
// the runtime would get the address of the box instead of its data.
ScriptingInvocation::ScriptingInvocation(void* valueTargetData, ScriptingMethod* method_)
    : method(method_), valueTarget(valueTargetData)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingObject* target, const char* methodName)
    : method(ScriptingFindMethod(ScriptingObjectGetClass(target), methodName, kScriptingAnyParameterCount)),
      object(target)
{
}

// The method stays null when the manager or class is missing, so check it before invoking.
ScriptingInvocation::ScriptingInvocation(const char* assembly, const char* namespaze, const char* className,
                                         const char* methodName)
{
    VortanManager* manager = GetVortanManager();
    ScriptingClass* klass = manager != nullptr ? manager->FindClass(assembly, namespaze, className) : nullptr;
    method = klass != nullptr ? ScriptingFindMethod(klass, methodName, kScriptingAnyParameterCount) : nullptr;
}

ScriptingInvocation::ScriptingInvocation(ScriptingClass* klass, const char* methodName)
    : method(ScriptingFindMethod(klass, methodName, kScriptingAnyParameterCount))
{
}

ScriptingObject* ScriptingInvocation::Invoke(ScriptingException** exception, bool convertArguments)
{
    *exception = nullptr;
    // The object wins over valueTarget; with both null the call has no target, as for a static
    // method.
    void* target = object != nullptr ? static_cast<void*>(object) : valueTarget;
    ScriptingObject* result = ScriptingInvokeMethod(method, target, *this, exception,
                                                    convertArguments ? kScriptingInvokeConvertArguments : 0);
    if (*exception == nullptr)
        return result;
    if (logException)
        ScriptingLogException(*exception, objectInstanceIDContextForException, nullptr);
    // Drops whatever result came with the exception. Null can also be an ordinary result, so
    // callers should test *exception to detect failure.
    return nullptr;
}

ScriptingObject* ScriptingInvocation::InvokeChecked(ScriptingException** exception)
{
    // With one argument added for a two-parameter method, nothing runs. The caller's slot may then
    // hold an old value, so set it to null beforehand.
    if (ScriptingMethodGetParamCount(method) != count)
        return nullptr;
    // Invoke writes through its exception pointer unconditionally, so a null argument is replaced
    // by a local slot.
    ScriptingException* local = nullptr;
    return Invoke(exception != nullptr ? exception : &local, false);
}

bool ScriptingInvocation::InvokeBool(ScriptingException** exception, bool convertArguments)
{
    ScriptingObject* result = Invoke(exception, convertArguments);
    if (*exception != nullptr || result == nullptr)
        return false;
    // Reads a single byte, so the method must return a bool: a boxed int of 256 would read as
    // false on a little-endian machine.
    return *static_cast<const uint8_t*>(ScriptingObjectUnbox(result)) != 0;
}

int32_t ScriptingInvocation::InvokeInt(ScriptingException** exception, bool convertArguments)
{
    ScriptingObject* result = Invoke(exception, convertArguments);
    if (*exception != nullptr || result == nullptr)
        return 0;
    // Copies four bytes from the box, so the method must return a 32-bit value. A returned 0 is
    // ambiguous until *exception is checked.
    int32_t value;
    std::memcpy(&value, ScriptingObjectUnbox(result), sizeof(value));
    return value;
}

// Lets a method declare fewer parameters than the engine supplies: with three arguments and two
// parameters, count drops to 2. With one argument count stays 1 and 2 is returned, so the caller
// can see the shortfall.
int ScriptingInvocation::AdjustArgumentCount()
{
    const int parameterCount = ScriptingMethodGetParamCount(method);
    if (count > parameterCount)
        count = parameterCount;
    return parameterCount;
}

ScriptingObject* ScriptingInvokeMethod(ScriptingMethod* method, void* target, ScriptingArguments& arguments,
                                       ScriptingException** exception, int flags)
{
    if ((flags & kScriptingInvokeConvertArguments) != 0)
        return VortanApiRuntimeInvokeConvertArgs(method, target, arguments.arguments, arguments.count, exception);
    // This invoke is not given the argument count, so a mismatch has to be caught earlier, as
    // InvokeChecked does.
    return VortanApiRuntimeInvoke(method, target, arguments.arguments, exception);
}

void ScriptingInvokeStaticWithInts(ScriptingMethod* method, std::initializer_list<int32_t> arguments)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    // List order becomes parameter order. Each int takes one entry, so the list may hold at most
    // 12.
    for (int32_t argument : arguments)
        invocation.AddInt(argument);
    ScriptingException* exception = nullptr;
    // Invoke logs an exception because logException defaults to true; the local slot is then
    // discarded and the caller learns nothing of it.
    invocation.Invoke(&exception);
}
