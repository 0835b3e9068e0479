#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanDecimal.h"

// Custom analytics events from scripts. CustomEventData owns its engine event through its first
// field, TavixAnalyticsHandler holds a counted reference to the engine's analytics handler there;
// both let go in Dispose or, failing that, in their finalizer.
namespace TavixEngine::Analytics
{
using ParameterDictionary = System::Collections::Generic::Dictionary<System::String*, System::Object*>;

class CustomEventData : public System::Object
{
    VORTAN_CLASS(CustomEventData, System::Object)

public:
    // What a null dictionary value is sent as.
    static constexpr const char* kMissingValueText = "null";

    explicit CustomEventData(System::String* name);
    void Finalize();
    void Dispose();

    bool Add(System::String* key, System::String* value);
    bool Add(System::String* key, bool value);
    bool Add(System::String* key, char16_t value);
    bool Add(System::String* key, uint8_t value);
    bool Add(System::String* key, int8_t value);
    bool Add(System::String* key, int16_t value);
    bool Add(System::String* key, uint16_t value);
    bool Add(System::String* key, int32_t value);
    bool Add(System::String* key, uint32_t value);
    bool Add(System::String* key, int64_t value);
    bool Add(System::String* key, uint64_t value);
    // Through the decimal first, so that 0.1f arrives as 0.1; OverflowException for NaN, infinities
    // and values beyond the decimal's range.
    bool Add(System::String* key, float value);
    bool Add(System::String* key, double value);
    bool Add(System::String* key, System::Decimal value);
    // Each entry by its value's exact type; enumerations and structures by their text; any other
    // reference type raises ArgumentException naming it. The single results are not kept.
    void Add(ParameterDictionary* values);

    void InternalCreate(System::String* name);
    void InternalDestroy();

    void* m_EventData;
};

class TavixAnalyticsHandler : public System::Object
{
    VORTAN_CLASS(TavixAnalyticsHandler, System::Object)

public:
    TavixAnalyticsHandler();
    void Finalize();
    void Dispose();

    int32_t CustomEvent(System::String* customEventName) { return SendCustomEventName(customEventName); }
    int32_t CustomEvent(CustomEventData* eventData) { return SendCustomEvent(eventData); }

    void InternalCreate();
    void InternalDestroy();
    int32_t SendCustomEventName(System::String* customEventName);
    int32_t SendCustomEvent(CustomEventData* eventData);

    void* m_Ptr;
};

// The result codes: 0 sent, 1 no analytics handler, 2 not enabled, 3 too many parameters, 4 too
// large, 5 too many events this hour.
class Analytics : public System::Object
{
    VORTAN_CLASS(Analytics, System::Object)

public:
    static constexpr int32_t kNoHandler = 1;

    // Made on first use and kept, with or without an engine handler behind it.
    static TavixAnalyticsHandler* GetHandler();
    // ArgumentException for an absent or empty name, before any handler exists.
    static int32_t CustomEvent(System::String* customEventName, ParameterDictionary* eventData);
    static int32_t CustomEvent(System::String* customEventName) { return CustomEvent(customEventName, nullptr); }

    static TavixAnalyticsHandler* s_Implementation;
};
} // namespace TavixEngine::Analytics
