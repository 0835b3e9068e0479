#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Analytics.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace TavixEngine::Analytics
{
// Which life-cycle message sends the tracker's event: none, or one of six in this order.
enum class TrackerTrigger : int32_t
{
    None = 0,
    Awake = 1,
    Start = 2,
    OnEnable = 3,
    OnDisable = 4,
    OnApplicationQuit = 5,
    OnDestroy = 6,
};
} // namespace TavixEngine::Analytics
VORTAN_DECLARE_ENUM(TavixEngine::Analytics::TrackerTrigger)

namespace TavixEngine::Analytics
{
// One sent value: a static text, or the value at a dotted path of property or field names read by
// reflection from the target.
class TrackedField : public System::Object
{
    VORTAN_CLASS(TrackedField, System::Object)

public:
    // The static value, or the last value of the path; NullReferenceException for a part that is
    // neither a property nor a field, or an absent object on the way.
    System::Object* GetValue();

    System::String* get_paramName() { return m_ParamName; }
    void set_paramName(System::String* value) { m_ParamName = value; }
    TavixEngine::Object* get_target() { return m_Target; }
    void set_target(TavixEngine::Object* value) { m_Target = value; }
    System::String* get_fieldPath() { return m_FieldPath; }
    void set_fieldPath(System::String* value) { m_FieldPath = value; }
    System::String* get_typeString() { return m_TypeString; }
    void set_typeString(System::String* value) { m_TypeString = value; }
    bool get_doStatic() { return m_DoStatic; }
    void set_doStatic(bool value) { m_DoStatic = value; }
    System::String* get_staticString() { return m_StaticString; }
    void set_staticString(System::String* value) { m_StaticString = value; }

    System::String* m_ParamName;
    TavixEngine::Object* m_Target;
    System::String* m_FieldPath;
    System::String* m_TypeString;
    bool m_DoStatic;
    System::String* m_StaticString;
};

class TrackedPropertySet : public System::Object
{
    VORTAN_CLASS(TrackedPropertySet, System::Object)

public:
    using FieldList = System::Collections::Generic::List<TrackedField*>;

    // 17, then × 23 + each parameter name's hash, in list order (32-bit wrapping).
    int32_t ComputeHash();
    FieldList* get_fields() { return m_Fields; }
    void set_fields(FieldList* value) { m_Fields = value; }

    FieldList* m_Fields;
};

// Sends its event with the tracked values when its trigger's message arrives, or when told to.
class AnalyticsTracker : public VortanBehaviour
{
    VORTAN_CLASS(AnalyticsTracker, VortanBehaviour)

public:
    static constexpr int32_t kHashSeed = 17;
    static constexpr int32_t kHashFactor = 23;

    AnalyticsTracker();

    System::String* get_eventName() { return m_EventName; }
    void set_eventName(System::String* value) { m_EventName = value; }
    TrackedPropertySet* get_trackedProperties() { return m_TrackableProperty; }
    void set_trackedProperties(TrackedPropertySet* value) { m_TrackableProperty = value; }

    void Awake() { SendWhen(TrackerTrigger::Awake); }
    void Start() { SendWhen(TrackerTrigger::Start); }
    void OnEnable() { SendWhen(TrackerTrigger::OnEnable); }
    void OnDisable() { SendWhen(TrackerTrigger::OnDisable); }
    void OnApplicationQuit() { SendWhen(TrackerTrigger::OnApplicationQuit); }
    void OnDestroy() { SendWhen(TrackerTrigger::OnDestroy); }

    // Rebuilds the parameters and sends, whatever the trigger.
    void TriggerEvent();
    // Sends the parameters as they are.
    void SendEvent();
    // Cleared when the parameter names changed since the last build; then each tracked value's
    // text under its name (fields without a target are skipped unless static).
    void BuildParameters();

    System::String* m_EventName;
    ParameterDictionary* m_Dict;
    int32_t m_PrevDictHash;
    TrackedPropertySet* m_TrackableProperty;
    TrackerTrigger m_Trigger;

private:
    void SendWhen(TrackerTrigger trigger);
};
} // namespace TavixEngine::Analytics
