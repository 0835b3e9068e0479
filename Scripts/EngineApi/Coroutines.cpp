#include "Scripts/EngineApi/Coroutines.h"

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/InternalCalls/VortanBehaviourBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::YieldInstruction, kImage, "TavixEngine", "YieldInstruction", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForSeconds, kImage, "TavixEngine", "WaitForSeconds",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Seconds, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForFixedUpdate, kImage, "TavixEngine", "WaitForFixedUpdate",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::WaitForEndOfFrame, kImage, "TavixEngine", "WaitForEndOfFrame",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Coroutine, kImage, "TavixEngine", "Coroutine", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ReleaseCoroutine, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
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

void SetupCoroutine::InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress)
{
    if (enumerator == nullptr)
        VortanRaiseArgumentNull("enumerator");
    if (returnValueAddress == nullptr)
        VortanRaiseArgumentNull("returnValueAddress");
    *static_cast<bool*>(returnValueAddress) = System::Collections::IEnumerator::MoveNext(enumerator);
}

System::Object* SetupCoroutine::InvokeMember(System::Object* behaviour, System::String* name, System::Object* variable)
{
    if (name == nullptr)
        VortanRaiseArgumentNull("name");
    return VortanInvokeMember(behaviour, name->ToUtf8().c_str(), variable);
}
