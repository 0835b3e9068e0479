/*
 * Registers the objects a script coroutine can yield and implements the few that need code, along
 * with the entry points the engine uses to advance a coroutine. Plain waits are only data or
 * markers: the engine recognises the class and reads at most one marshalled field. Polled waits
 * work the other way round, as enumerators whose MoveNext asks the subclass whether to go on
 * waiting. InvokeMoveNext is the step that drives an enumerator and reports whether it advanced.
 */
#include "Scripts/EngineApi/Coroutines.h"

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/TimeBindings.h"
#include "Runtime/Vortan/InternalCalls/VortanBehaviourBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::WaitInstruction, kImage, "TavixEngine", "WaitInstruction", kVortanTypeAttrPublic)
    VORTAN_MARSHALLING(kVortanMarshalNothing);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForSeconds, kImage, "TavixEngine", "WaitForSeconds",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(seconds, kVortanFieldAttrPrivate);
    // The native form of this wait is just the float, so native code receives the delay and not
    // the object.
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::seconds>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForFixedUpdate, kImage, "TavixEngine", "WaitForFixedUpdate",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForEndOfFrame, kImage, "TavixEngine", "WaitForEndOfFrame",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Coroutine, kImage, "TavixEngine", "Coroutine", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(nativePtr, kVortanFieldAttrPrivate);
    // Native code receives the engine's record pointer in place of the managed handle.
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::nativePtr>);
    VORTAN_METHOD(ReleaseCoroutine, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::PolledWaitInstruction, kImage, "TavixEngine", "PolledWaitInstruction",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
    // The abstract slot makes subclasses supply the answer; WaitForRealtimeSeconds below registers
    // the same name without the abstract flag.
    VORTAN_METHOD(get_stillWaiting, kVortanMethodSlot | kVortanMethodAttrAbstract |
                                        kVortanMethodAttrSpecialName);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Current, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForRealtimeSeconds, kImage, "TavixEngine", "WaitForRealtimeSeconds",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(deadline, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_stillWaiting, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SetupCoroutine, kImage, "TavixEngine", "SetupCoroutine",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(InvokeMoveNext, kVortanMethodAttrPublic);
    VORTAN_METHOD(InvokeMember, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TavixEngine::Coroutine::ReleaseCoroutine()
{
    VortanCallInternal<Coroutine_ReleaseCoroutine>(this);
}

bool PolledWaitInstruction::MoveNext()
{
    // Must go through the runtime's virtual dispatch. The C++ method is not virtual, so a direct
    // call would run the base body, which returns false and would end each wait at its first step.
    return VortanCallVirtual<&PolledWaitInstruction::get_stillWaiting>(this);
}

WaitForRealtimeSeconds::WaitForRealtimeSeconds(float time)
    : deadline(VortanCallInternal<Time_get_realtimeSinceStartup>() + time)
{
}

bool WaitForRealtimeSeconds::get_stillWaiting()
{
    return VortanCallInternal<Time_get_realtimeSinceStartup>() < deadline;
}

void SetupCoroutine::InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress)
{
    // Checked before the enumerator moves, so a bad address does not consume a step of the
    // coroutine.
    if (returnValueAddress == nullptr)
        VortanThrow<System::ArgumentException>("The result address of a coroutine step must not be zero (returnValueAddress).");
    // If the step raises, the result byte is never written, so the caller must not read it after
    // an exception.
    const bool advanced = System::Collections::IEnumerator::MoveNext(VortanNotNull(enumerator));
    *static_cast<uint8_t*>(returnValueAddress) = advanced ? 1 : 0;
}

System::Object* SetupCoroutine::InvokeMember(System::Object* behaviour, System::String* name, System::Object* variable)
{
    // Used only for its check, so a null behaviour is reported before a null name.
    VortanNotNull(behaviour);
    if (name == nullptr)
        VortanRaiseArgumentNull("name");
    // The UTF-8 temporary lives until the full call expression ends, so the pointer stays valid
    // throughout the invocation but not beyond it.
    return VortanInvokeMember(behaviour, name->ToUtf8().c_str(), variable);
}
