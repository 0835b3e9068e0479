/*
 * Lets scripts build custom analytics events and send them through the engine's analytics handler.
 * Both managed objects keep a native pointer in their record field: the event object owns its
 * UserCustomEvent outright, while the handler object holds one counted reference to a
 * TavixAnalytics obtained from the manager. InternalCreate fills the field, the adds and sends
 * read it, and InternalDestroy empties it. With the field empty the adds raise a null exception,
 * whereas a send without a handler answers a result code.
 */
#include "Runtime/Vortan/InternalCalls/AnalyticsBindings.h"

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/TavixAnalyticsManager.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"

using TavixEngine::Analytics::TavixAnalytics;
using TavixEngine::Analytics::UserCustomEvent;

namespace
{
// Both sends answer this when the handler object has no record, be it destroyed or created while
// no manager or analytics object was available.
constexpr int32_t kNoAnalyticsHandler = 1;
// Create and destroy of an event must name the same label, since the memory is returned under the
// label it was taken from.
constexpr MemoryLabel kEventLabel = MemoryLabel::Default;

UserCustomEvent* EventOf(ScriptingObject* self)
{
    return GetScriptingNativeRecord<UserCustomEvent>(self);
}

// The receiver's event, for the adds.
UserCustomEvent& LiveEvent(ScriptingObject* self)
{
    // The dereference below relies on the raise not returning.
    UserCustomEvent* event = EventOf(self);
    if (event == nullptr)
        RaiseNullException("UserCustomEvent has already been destroyed");
    return *event;
}

// A null managed string becomes empty native text, so a null event name, key or value is passed on
// as empty and does not raise here.
core::string Utf8(ScriptingString* text)
{
    return text != nullptr ? ScriptingStringToUtf8(text) : core::string();
}

void CustomEventData_InternalCreate_Impl(ScriptingObject* self, ScriptingString* name)
{
    // Checked before the allocation: with a null receiver there would be no field to own the new
    // event.
    RaiseNullExceptionIfNull(self);
    SetScriptingNativeRecord(self, TAVIX_NEW(UserCustomEvent, kEventLabel, Utf8(name)));
}

void CustomEventData_InternalDestroy_Impl(ScriptingObject* self)
{
    UserCustomEvent* event = EventOf(self);
    if (event == nullptr)
        return;
    TAVIX_DELETE(event, kEventLabel);
    // Clearing the field makes a second destroy return early and a later add raise, instead of
    // both reaching the deleted event.
    SetScriptingNativeRecord<UserCustomEvent>(self, nullptr);
}

bool CustomEventData_AddString_Impl(ScriptingObject* self, ScriptingString* key, ScriptingString* value)
{
    return LiveEvent(self).AddString(Utf8(key), Utf8(value));
}

bool CustomEventData_AddBool_Impl(ScriptingObject* self, ScriptingString* key, bool value)
{
    return LiveEvent(self).AddBool(Utf8(key), value);
}

// Every integer of 32 bits or fewer travels widened to a signed 32-bit value (a char as its UTF-16 code).
template <class T>
bool AddWidened(ScriptingObject* self, ScriptingString* key, T value)
{
    // The cast keeps the value for every type registered with this template: a uint16_t 65535
    // stays 65535 and an int8_t -1 stays -1.
    return LiveEvent(self).AddInt32(Utf8(key), static_cast<int32_t>(value));
}

// Kept out of AddWidened because the upper half of the range does not fit a signed 32-bit value:
// 4000000000 would turn into -294967296.
bool CustomEventData_AddUInt32_Impl(ScriptingObject* self, ScriptingString* key, uint32_t value)
{
    return LiveEvent(self).AddUInt32(Utf8(key), value);
}

bool CustomEventData_AddInt64_Impl(ScriptingObject* self, ScriptingString* key, int64_t value)
{
    return LiveEvent(self).AddInt64(Utf8(key), value);
}

bool CustomEventData_AddUInt64_Impl(ScriptingObject* self, ScriptingString* key, uint64_t value)
{
    return LiveEvent(self).AddInt64(Utf8(key), static_cast<int64_t>(value));
}

bool CustomEventData_AddDouble_Impl(ScriptingObject* self, ScriptingString* key, double value)
{
    return LiveEvent(self).AddDouble(Utf8(key), value);
}

TavixAnalytics* AnalyticsOf(ScriptingObject* self)
{
    return GetScriptingNativeRecord<TavixAnalytics>(self);
}

void TavixAnalyticsHandler_InternalCreate_Impl(ScriptingObject* self)
{
    RaiseNullExceptionIfNull(self);
    // Without a manager or an analytics object the create returns quietly and leaves the field as
    // it was; the script only notices through the result code of its sends.
    TavixAnalyticsManager* manager = static_cast<TavixAnalyticsManager*>(GetManagerBySlot(kTavixAnalyticsManagerSlot));
    if (manager == nullptr)
        return;
    TavixAnalytics* analytics = manager->GetOrCreateAnalytics();
    if (analytics == nullptr)
        return;
    // This reference belongs to the managed handler and is given back by InternalDestroy. Two
    // handler objects on the same TavixAnalytics thus add two references, and destroying one
    // leaves the other's pointer valid.
    analytics->AddRef();
    SetScriptingNativeRecord(self, analytics);
}

void TavixAnalyticsHandler_InternalDestroy_Impl(ScriptingObject* self)
{
    TavixAnalytics* analytics = AnalyticsOf(self);
    if (analytics == nullptr)
        return;
    // The field is emptied before the release, so it never holds a pointer whose reference is
    // already given back, and a repeated destroy cannot release twice.
    SetScriptingNativeRecord<TavixAnalytics>(self, nullptr);
    analytics->Release();
}

int32_t TavixAnalyticsHandler_SendCustomEventName_Impl(ScriptingObject* self, ScriptingString* customEventName)
{
    // Tested ahead of the handler, so a null name raises even when there is no handler to send to.
    if (customEventName == nullptr)
        RaiseNullException("customEventName is null");
    TavixAnalytics* analytics = AnalyticsOf(self);
    return analytics != nullptr ? analytics->SendCustomEventName(ScriptingStringToUtf8(customEventName)) : kNoAnalyticsHandler;
}

int32_t TavixAnalyticsHandler_SendCustomEvent_Impl(ScriptingObject* self, ScriptingObject* eventData)
{
    UserCustomEvent* event = EventOf(eventData);
    if (event == nullptr)
        RaiseNullException("UserCustomEvent is null");
    TavixAnalytics* analytics = AnalyticsOf(self);
    return analytics != nullptr ? analytics->SendCustomEvent(*event) : kNoAnalyticsHandler;
}
} // namespace

void RegisterAnalyticsBindings()
{
    RegisterInternalCall<CustomEventData_InternalCreate>(&CustomEventData_InternalCreate_Impl);
    RegisterInternalCall<CustomEventData_InternalDestroy>(&CustomEventData_InternalDestroy_Impl);
    RegisterInternalCall<CustomEventData_AddString>(&CustomEventData_AddString_Impl);
    RegisterInternalCall<CustomEventData_AddBool>(&CustomEventData_AddBool_Impl);
    RegisterInternalCall<CustomEventData_AddChar>(&AddWidened<char16_t>);
    RegisterInternalCall<CustomEventData_AddByte>(&AddWidened<uint8_t>);
    RegisterInternalCall<CustomEventData_AddSByte>(&AddWidened<int8_t>);
    RegisterInternalCall<CustomEventData_AddInt16>(&AddWidened<int16_t>);
    RegisterInternalCall<CustomEventData_AddUInt16>(&AddWidened<uint16_t>);
    RegisterInternalCall<CustomEventData_AddInt32>(&AddWidened<int32_t>);
    RegisterInternalCall<CustomEventData_AddUInt32>(&CustomEventData_AddUInt32_Impl);
    RegisterInternalCall<CustomEventData_AddInt64>(&CustomEventData_AddInt64_Impl);
    RegisterInternalCall<CustomEventData_AddUInt64>(&CustomEventData_AddUInt64_Impl);
    RegisterInternalCall<CustomEventData_AddDouble>(&CustomEventData_AddDouble_Impl);
    RegisterInternalCall<TavixAnalyticsHandler_InternalCreate>(&TavixAnalyticsHandler_InternalCreate_Impl);
    RegisterInternalCall<TavixAnalyticsHandler_InternalDestroy>(&TavixAnalyticsHandler_InternalDestroy_Impl);
    RegisterInternalCall<TavixAnalyticsHandler_SendCustomEventName>(&TavixAnalyticsHandler_SendCustomEventName_Impl);
    RegisterInternalCall<TavixAnalyticsHandler_SendCustomEvent>(&TavixAnalyticsHandler_SendCustomEvent_Impl);
}
