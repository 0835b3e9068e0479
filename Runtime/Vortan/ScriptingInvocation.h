#pragma once

#include <cstdint>
#include <initializer_list>

#include "Runtime/Objects/ScriptingTypes.h"

// Calls from engine code into managed methods. Both records are fixed-size values on the caller's
// stack, used by one thread (the main thread or one attached to the runtime); scalar arguments live
// inside the record and the runtime receives pointers into it, so a record is built and invoked in
// place and never copied once arguments were added. A managed exception never passes into engine
// code: it comes back through the exception out slot with a null result.

enum ScriptingArgumentType : int32_t
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentString = 4,
    kScriptingArgumentObject = 5,
    kScriptingArgumentStruct = 6,
    kScriptingArgumentArray = 7,
    kScriptingArgumentEnum = 8,
    kScriptingArgumentInt64 = 9,
    kScriptingArgumentIntPtr = 10,
    kScriptingArgumentOutPointer = 12,
};

// Up to 12 arguments; the add operations do not check the capacity.
struct ScriptingArguments
{
    static constexpr int kMaxArguments = 12;

    uint64_t values[kMaxArguments]; // scalar arguments, at the start of their slot
    void* arguments[kMaxArguments]; // what the runtime receives
    int32_t types[kMaxArguments];
    int32_t count;

    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments&) = delete; // entries point into the record itself
    ScriptingArguments& operator=(const ScriptingArguments&) = delete;

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    // Converts zero-terminated UTF-8 text to a new managed string and returns it.
    ScriptingString* AddString(const char* utf8);
    void AddScriptingString(ScriptingString* value);
    void AddObject(ScriptingObject* value);
    void AddStruct(void* valueData); // the caller's value-type data, passed as is
    void AddArray(ScriptingArray* value);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(intptr_t value);
    void AddOutPointer(void* address); // where the method writes an out or ref result

    int Count() const { return count; }

private:
    void* AddScalarSlot(int32_t type);
    void AddReference(void* value, int32_t type);
};

struct ScriptingInvocation : ScriptingArguments
{
    ScriptingMethod* method = nullptr;
    ScriptingObject* object = nullptr;
    void* valueTarget = nullptr; // data of a value-type target, used when object is null
    int32_t objectInstanceIDContextForException = 0;
    // Diagnostics that callers may fill; nothing reads them.
    ScriptingClass* classContextForException = nullptr;
    void* pointerContextForException = nullptr;
    uint8_t byteContextForException = 0;
    uint8_t serializationFlag = 1;
    bool logException = true;

    explicit ScriptingInvocation(ScriptingMethod* method);
    ScriptingInvocation(ScriptingObject* target, ScriptingMethod* method);
    // The target is the data of a value held in a box (ScriptingObjectUnbox).
    ScriptingInvocation(void* valueTargetData, ScriptingMethod* method);
    // The method found by name in the target's class (any parameter count).
    ScriptingInvocation(ScriptingObject* target, const char* methodName);
    // Found silently through VortanManager::FindClass; no target.
    ScriptingInvocation(const char* assembly, const char* namespaze, const char* className, const char* methodName);
    ScriptingInvocation(ScriptingClass* klass, const char* methodName);

    // The method must not be null. Clears *exception first; on an exception logs it (when
    // logException) and returns null, leaving the exception in *exception.
    ScriptingObject* Invoke(ScriptingException** exception, bool convertArguments = false);
    // Calls nothing and returns null when the method's parameter count differs from count (the out
    // slot is left as it is); exception may be null.
    ScriptingObject* InvokeChecked(ScriptingException** exception);
    bool InvokeBool(ScriptingException** exception, bool convertArguments = false); // false on an exception
    int32_t InvokeInt(ScriptingException** exception, bool convertArguments = false); // 0 on an exception
    // Lowers count to the method's parameter count; returns the parameter count.
    int AdjustArgumentCount();
};

enum : int
{
    kScriptingInvokeConvertArguments = 1,
};

// A static method with int arguments, its exception logged; nothing for a null method (a script layer
// without it).
void ScriptingInvokeStaticWithInts(ScriptingMethod* method, std::initializer_list<int32_t> arguments);

// The single call into the runtime: bit 0 of flags selects the invoke with argument conversion. For a
// method of a value type the target is the address of the value's data.
ScriptingObject* ScriptingInvokeMethod(ScriptingMethod* method, void* target, ScriptingArguments& arguments,
                                       ScriptingException** exception, int flags);
