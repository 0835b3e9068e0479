#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"

// What a coroutine may yield besides null and another routine, and the running coroutine a script holds.
// The engine reads these by class (the script bridge's coroutine module decides when to resume).
namespace TavixEngine
{
// The base of the coroutine handle and of the asynchronous operations.
class WaitInstruction : public System::Object
{
    VORTAN_CLASS(WaitInstruction, System::Object)

public:
    WaitInstruction() {} // leaves the engine's fields of derived classes alone
};

// Resumes after the delay in scaled frame time (0 still waits one frame).
class WaitForSeconds : public WaitInstruction
{
    VORTAN_CLASS(WaitForSeconds, WaitInstruction)

public:
    WaitForSeconds() = default;
    explicit WaitForSeconds(float delay) : seconds(delay) {}
    float seconds = 0.0f; // the only field: the engine reads the delay from it
};

// Resumes after the next fixed step's FixedUpdate calls.
class WaitForFixedUpdate : public WaitInstruction
{
    VORTAN_CLASS(WaitForFixedUpdate, WaitInstruction)
};

// Resumes at the end of the frame, after rendering.
class WaitForEndOfFrame : public WaitInstruction
{
    VORTAN_CLASS(WaitForEndOfFrame, WaitInstruction)
};

// A running coroutine as StartCoroutine returns it: yielding it waits until it ends; StopCoroutine takes it.
// Made only by the engine.
class Coroutine : public WaitInstruction
{
    VORTAN_CLASS(Coroutine, WaitInstruction)

public:
    // Hands the engine's record back; the record lives on while the coroutine still runs.
    void ReleaseCoroutine();
    void Finalize() { ReleaseCoroutine(); }

    void* nativePtr; // the engine's record; filled by the engine, no initializer
};

// A wait that the coroutine asks about once per frame: as a nested routine it yields null while
// stillWaiting is true.
class PolledWaitInstruction : public System::Object
{
    VORTAN_CLASS(PolledWaitInstruction, System::Object)

public:
    bool get_stillWaiting() { return false; } // abstract: the subclass's override answers
    bool MoveNext();
    System::Object* get_Current() { return nullptr; }
    void Reset() {}
};

// Waits in real time, unaffected by the time scale; the deadline is fixed when it is made.
class WaitForRealtimeSeconds : public PolledWaitInstruction
{
    VORTAN_CLASS(WaitForRealtimeSeconds, PolledWaitInstruction)

public:
    explicit WaitForRealtimeSeconds(float time);
    bool get_stillWaiting();

    float deadline;
};

// The steps the engine asks of script code: one coroutine step, and a call by name whose argument did
// not fit the method's parameter directly.
class SetupCoroutine : public System::Object
{
    VORTAN_CLASS(SetupCoroutine, System::Object)

public:
    // Advances the enumerator once and writes the answer (1 or 0) as one byte at returnValueAddress.
    static void InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress);
    // The behaviour's instance method of that name, public or not, with the value as its only argument
    // (none for null).
    static System::Object* InvokeMember(System::Object* behaviour, System::String* name, System::Object* variable);
};
} // namespace TavixEngine
