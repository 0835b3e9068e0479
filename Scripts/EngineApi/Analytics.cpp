/*
 * Passes analytics events from scripts to the engine through internal calls. The static entry
 * checks the event name, gets the shared handler wrapper, and then sends either the bare name or a
 * freshly made event filled from a dictionary. Dictionary values are boxed objects, so each is
 * matched by its run-time type and handed to the typed overload for it. Both wrapper classes
 * create their engine side in the constructor and release it in Dispose or in the finalizer. The
 * handler wrapper is shared state, made on first use and reused by later calls.
 */
#include "Scripts/EngineApi/Analytics.h"

#include <string>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Vortan/InternalCalls/AnalyticsBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine::Analytics;
using System::String;

// With 8-byte pointers this is 16 + 8 = 24 bytes, which leaves room for one pointer and nothing
// else. A second data member in either class makes the build fail here, before engine code that
// expects the pointer at that place can read something different.
static_assert(sizeof(CustomEventData) == 16 + sizeof(void*), "the engine event is the first field");
static_assert(sizeof(TavixAnalyticsHandler) == 16 + sizeof(void*), "the engine handler is the first field");

namespace
{
// Add is overloaded, so its bare address is ambiguous. Naming the member-pointer type picks one
// overload, and AddOf<float> stands for the one taking a String* and a float. It fits the
// overloads that return bool.
template <class T>
using AddOf = bool (CustomEventData::*)(String*, T);
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::Analytics::CustomEventData, TavixEngine::kImage, "TavixEngine.Analytics", "CustomEventData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_EventData, kVortanFieldAttrPrivate);
    // The marshalled form is built from m_EventData alone, so the field has to keep holding the
    // engine's pointer and not some script-side value.
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::m_EventData>);
    VORTAN_METHOD(Dispose, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<String*>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<bool>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<char16_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<uint8_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<int8_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<int16_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<uint16_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<int32_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<uint32_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<int64_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<uint64_t>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<float>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<double>, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Add, AddOf<System::Decimal>, kVortanMethodAttrPublic);
    // Spelled out in full because this overload takes no key and returns void, which AddOf cannot
    // express.
    VORTAN_METHOD_OVERLOAD(Add, void (CustomEventData::*)(ParameterDictionary*), kVortanMethodAttrPublic);
    VORTAN_METHOD(InternalCreate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(InternalDestroy, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Analytics::TavixAnalyticsHandler, TavixEngine::kImage, "TavixEngine.Analytics", "TavixAnalyticsHandler",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::m_Ptr>);
    VORTAN_METHOD(Dispose, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(CustomEvent, int32_t (TavixAnalyticsHandler::*)(String*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(CustomEvent, int32_t (TavixAnalyticsHandler::*)(CustomEventData*), kVortanMethodAttrPublic);
    VORTAN_METHOD(InternalCreate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(InternalDestroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SendCustomEventName, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SendCustomEvent, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Analytics::Analytics, TavixEngine::kImage, "TavixEngine.Analytics", "Analytics",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_STATIC_FIELD(s_Implementation, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetHandler, kVortanMethodAttrPrivate);
    // Plain function pointers here, not member pointers as in the classes above, because both
    // CustomEvent overloads are static.
    VORTAN_METHOD_OVERLOAD(CustomEvent, int32_t (*)(String*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(CustomEvent, int32_t (*)(String*, ParameterDictionary*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- CustomEventData ------------------------------------------------------------------------------

CustomEventData::CustomEventData(String* name)
{
    // Set first because the binding receives the whole object, not the field. It then finds null
    // there and not an indeterminate pointer.
    m_EventData = nullptr;
    InternalCreate(name);
}

void CustomEventData::Finalize()
{
    // The base finalizer has nothing to do; a raise here still ends the finalization.
    InternalDestroy();
}

void CustomEventData::Dispose()
{
    // Destroy comes before the suppression. If it raises, the next line is not reached and the
    // finalizer stays registered for another attempt.
    InternalDestroy();
    VortanCollectorSuppressFinalizer(this);
}

void CustomEventData::InternalCreate(String* name)
{
    VortanCallInternal<CustomEventData_InternalCreate>(this, name);
}

void CustomEventData::InternalDestroy()
{
    VortanCallInternal<CustomEventData_InternalDestroy>(this);
}

// These overloads differ in the binding they call, and the C++ type of the argument decides which
// one runs. char16_t and uint16_t are distinct types, so a character and a 16-bit number reach
// different bindings although they have the same width. A C string literal would convert to bool,
// not to String*, so text has to be wrapped in a String first.
bool CustomEventData::Add(String* key, String* value) { return VortanCallInternal<CustomEventData_AddString>(this, key, value); }
bool CustomEventData::Add(String* key, bool value) { return VortanCallInternal<CustomEventData_AddBool>(this, key, value); }
bool CustomEventData::Add(String* key, char16_t value) { return VortanCallInternal<CustomEventData_AddChar>(this, key, value); }
bool CustomEventData::Add(String* key, uint8_t value) { return VortanCallInternal<CustomEventData_AddByte>(this, key, value); }
bool CustomEventData::Add(String* key, int8_t value) { return VortanCallInternal<CustomEventData_AddSByte>(this, key, value); }
bool CustomEventData::Add(String* key, int16_t value) { return VortanCallInternal<CustomEventData_AddInt16>(this, key, value); }
bool CustomEventData::Add(String* key, uint16_t value) { return VortanCallInternal<CustomEventData_AddUInt16>(this, key, value); }
bool CustomEventData::Add(String* key, int32_t value) { return VortanCallInternal<CustomEventData_AddInt32>(this, key, value); }
bool CustomEventData::Add(String* key, uint32_t value) { return VortanCallInternal<CustomEventData_AddUInt32>(this, key, value); }
bool CustomEventData::Add(String* key, int64_t value) { return VortanCallInternal<CustomEventData_AddInt64>(this, key, value); }
bool CustomEventData::Add(String* key, uint64_t value) { return VortanCallInternal<CustomEventData_AddUInt64>(this, key, value); }
bool CustomEventData::Add(String* key, double value) { return VortanCallInternal<CustomEventData_AddDouble>(this, key, value); }

bool CustomEventData::Add(String* key, float value)
{
    return Add(key, System::Decimal::ToDouble(System::Decimal::op_Explicit(value)));
}

bool CustomEventData::Add(String* key, System::Decimal value)
{
    // A decimal can hold 28 digits and a double about 15 to 17, so longer values are rounded on
    // the way to the engine.
    return Add(key, System::Decimal::ToDouble(value));
}

namespace
{
// One dictionary entry by its value's exact run-time type.
void AddEntry(CustomEventData& data, String* key, System::Object* value)
{
    // Tested first because the checks further down read the value's class through the pointer.
    if (value == nullptr)
    {
        data.Add(key, String::New(CustomEventData::kMissingValueText));
        return;
    }
    // The box tests look for one exact type, so their order among themselves does not matter. They
    // have to stay ahead of the general value-type test, though: a boxed int is a value type too
    // and would otherwise be sent as the text "7" and not as the number 7.
    if (String* text = VortanAs<String>(value))
        data.Add(key, text);
    else if (VortanIsBoxOf<char16_t>(value))
        data.Add(key, VortanUnbox<char16_t>(value));
    else if (VortanIsBoxOf<int8_t>(value))
        data.Add(key, VortanUnbox<int8_t>(value));
    else if (VortanIsBoxOf<uint8_t>(value))
        data.Add(key, VortanUnbox<uint8_t>(value));
    else if (VortanIsBoxOf<int16_t>(value))
        data.Add(key, VortanUnbox<int16_t>(value));
    else if (VortanIsBoxOf<uint16_t>(value))
        data.Add(key, VortanUnbox<uint16_t>(value));
    else if (VortanIsBoxOf<int32_t>(value))
        data.Add(key, VortanUnbox<int32_t>(value));
    else if (VortanIsBoxOf<uint32_t>(value))
        data.Add(key, VortanUnbox<uint32_t>(value));
    else if (VortanIsBoxOf<int64_t>(value))
        data.Add(key, VortanUnbox<int64_t>(value));
    else if (VortanIsBoxOf<uint64_t>(value))
        data.Add(key, VortanUnbox<uint64_t>(value));
    else if (VortanIsBoxOf<bool>(value))
        data.Add(key, VortanUnbox<bool>(value));
    else if (VortanIsBoxOf<float>(value))
        data.Add(key, VortanUnbox<float>(value));
    else if (VortanIsBoxOf<double>(value))
        data.Add(key, VortanUnbox<double>(value));
    else if (VortanIsBoxOf<System::Decimal>(value))
        data.Add(key, VortanUnbox<System::Decimal>(value));
    else if (VortanApiClassIsValueType(value->m_VortanClass))
        data.Add(key, VortanCallVirtual<&System::Object::ToString>(value));
    else
    {
        // Reached by reference types other than String. The raise ends the walk over the
        // dictionary, and entries added before it stay in the event.
        const std::string message = "Invalid type: " + VortanClassFullName(value->m_VortanClass) + " not supported";
        VortanThrow<System::ArgumentException>(message.c_str());
    }
}
} // namespace

void CustomEventData::Add(ParameterDictionary* values)
{
    // The lambda captures this, which is fine because ForEach uses it during the call.
    // Analytics::CustomEvent has already handled a null dictionary, so the check matters to
    // callers that use this overload directly.
    VortanNotNull(values)->ForEach([this](String* key, System::Object* value) { AddEntry(*this, key, value); });
}

// --- TavixAnalyticsHandler -----------------------------------------------------------------------

TavixAnalyticsHandler::TavixAnalyticsHandler()
{
    // m_Ptr gets a defined value before the binding sees the object, as in CustomEventData. It may
    // still be null afterwards if the engine has no handler to give.
    m_Ptr = nullptr;
    InternalCreate();
}

void TavixAnalyticsHandler::Finalize()
{
    InternalDestroy();
}

void TavixAnalyticsHandler::Dispose()
{
    // Same order as in CustomEventData::Dispose: release first, then drop the finalizer.
    InternalDestroy();
    VortanCollectorSuppressFinalizer(this);
}

void TavixAnalyticsHandler::InternalCreate()
{
    VortanCallInternal<TavixAnalyticsHandler_InternalCreate>(this);
}

void TavixAnalyticsHandler::InternalDestroy()
{
    VortanCallInternal<TavixAnalyticsHandler_InternalDestroy>(this);
}

int32_t TavixAnalyticsHandler::SendCustomEventName(String* customEventName)
{
    // The engine's result code is returned unchanged, here and in SendCustomEvent, and becomes the
    // result of the public CustomEvent.
    return VortanCallInternal<TavixAnalyticsHandler_SendCustomEventName>(this, customEventName);
}

int32_t TavixAnalyticsHandler::SendCustomEvent(CustomEventData* eventData)
{
    return VortanCallInternal<TavixAnalyticsHandler_SendCustomEvent>(this, eventData);
}

// --- Analytics ------------------------------------------------------------------------------------

TavixAnalyticsHandler* Analytics::s_Implementation = nullptr;

TavixAnalyticsHandler* Analytics::GetHandler()
{
    // The test is on the wrapper, not on its m_Ptr. A wrapper that got no engine handler is
    // therefore kept and not made again on the next call.
    if (s_Implementation == nullptr)
        s_Implementation = VortanNew<TavixAnalyticsHandler>();
    return s_Implementation;
}

int32_t Analytics::CustomEvent(String* customEventName, ParameterDictionary* eventData)
{
    // Checked before GetHandler, so a call with a bad name does not create the shared wrapper as a
    // side effect.
    if (String::IsNullOrEmpty(customEventName))
        VortanThrow<System::ArgumentException>("Cannot set custom event name to an empty or null string");
    TavixAnalyticsHandler* handler = GetHandler();
    // Covers a missing wrapper. A wrapper whose m_Ptr is null passes this test, and its result
    // comes from the send itself.
    if (handler == nullptr)
        return kNoHandler;
    // Null and empty differ: null sends the bare name, while an empty dictionary still builds an
    // event, one without parameters.
    if (eventData == nullptr)
        return handler->CustomEvent(customEventName);
    // Not disposed here: its finalizer lets the engine event go.
    CustomEventData* data = VortanNew<CustomEventData>(customEventName);
    // Filled completely before the send. If an entry raises, for instance a float NaN or an
    // unsupported reference type, the send below is not reached.
    data->Add(eventData);
    return handler->CustomEvent(data);
}
