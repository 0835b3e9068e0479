/*
 * Publishes one static script event and raises it when the engine announces new remote settings.
 * The tables register the class and its nested delegate with the script runtime, so CallOnUpdate
 * can be found by name; it then runs whatever chain updated holds.
 */
#include "Scripts/EngineApi/RemoteSettings.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"

using namespace TavixEngine;

namespace
{
constexpr uint32_t kNestedDelegate = kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed;
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::RemoteSettings, kImage, "TavixEngine", "RemoteSettings",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_STATIC_FIELD(updated, kVortanFieldAttrPublic);
    VORTAN_METHOD(CallOnUpdate, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::RemoteSettings::UpdatedCallback, TavixEngine::RemoteSettings, "UpdatedCallback",
                          kNestedDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(BeginInvoke, kVortanMethodSlot);
    VORTAN_METHOD(EndInvoke, kVortanMethodSlot);
VORTAN_CLASS_END()

RemoteSettings::UpdatedCallback* RemoteSettings::updated = nullptr;

void RemoteSettings::CallOnUpdate()
{
    // With no subscriber the field is null and the notification is dropped, not queued.
    if (UpdatedCallback* handlers = updated)
        handlers->Invoke();
}

System::IAsyncResult* RemoteSettings::UpdatedCallback::BeginInvoke(System::AsyncCallback* callback, System::Object* object)
{
    // The returned result is what EndInvoke takes to finish this call.
    return VortanDelegateBeginInvoke(this, callback, object);
}

void RemoteSettings::UpdatedCallback::EndInvoke(System::IAsyncResult* result)
{
    VortanDelegateEndInvoke<void>(this, result);
}
