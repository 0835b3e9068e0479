#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"

// What a coroutine may yield besides null and another routine, and the running coroutine a script holds.
// The engine reads these by class (the script bridge's coroutine module decides when to resume).
namespace TavixEngine
{
class YieldInstruction : public System::Object
{
    VORTAN_CLASS(YieldInstruction, System::Object)
};

// Resumes after the delay in scaled frame time (0 still waits one frame).
class WaitForSeconds : public YieldInstruction
{
    VORTAN_CLASS(WaitForSeconds, YieldInstruction)

public:
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
    float m_Seconds = 0.0f; // the only field: the engine reads the delay from it
};

// Resumes after the next fixed step's FixedUpdate calls.
class WaitForFixedUpdate : public YieldInstruction
{
    VORTAN_CLASS(WaitForFixedUpdate, YieldInstruction)
};

// Resumes at the end of the frame, after rendering.
class WaitForEndOfFrame : public YieldInstruction
{
    VORTAN_CLASS(WaitForEndOfFrame, YieldInstruction)
};

// A running coroutine as StartCoroutine returns it: yielding it waits until it ends; StopCoroutine takes it.
class Coroutine : public YieldInstruction
{
    VORTAN_CLASS(Coroutine, YieldInstruction)

public:
    void ReleaseCoroutine();
    void Finalize() { ReleaseCoroutine(); }

    void* m_Ptr; // the engine's record; filled by the engine, no initializer
};

// The steps the engine asks of script code: one coroutine step, and a call by name whose argument did
// not fit the method's parameter directly.
class SetupCoroutine : public System::Object
{
    VORTAN_CLASS(SetupCoroutine, System::Object)

public:
    // Writes MoveNext's result to *returnValueAddress (a native bool).
    static void InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress);
    static System::Object* InvokeMember(System::Object* behaviour, System::String* name, System::Object* variable);
};
} // namespace TavixEngine
