/*
 * Gathers values from scene objects by reflection and sends them as one analytics event when a
 * chosen life-cycle message arrives. Each message handler passes its own trigger to a common
 * check, and a match first rebuilds the parameter dictionary and then sends it. The dictionary
 * lives as long as the tracker and is cleared when a hash over the parameter names changes,
 * otherwise its entries are overwritten in place. Sending without a rebuild repeats the values of
 * the last build.
 */
#include "Scripts/EngineApi/AnalyticsTracker.h"

#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Object.h"

using namespace TavixEngine::Analytics;
using System::String;

VORTAN_ENUM_BEGIN(TavixEngine::Analytics::TrackerTrigger, TavixEngine::kImage, "TavixEngine.Analytics", "TrackerTrigger",
                  kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_ENUM_VALUE(None);
    VORTAN_ENUM_VALUE(Awake);
    VORTAN_ENUM_VALUE(Start);
    VORTAN_ENUM_VALUE(OnEnable);
    VORTAN_ENUM_VALUE(OnDisable);
    VORTAN_ENUM_VALUE(OnApplicationQuit);
    VORTAN_ENUM_VALUE(OnDestroy);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Analytics::TrackedField, TavixEngine::kImage, "TavixEngine.Analytics", "TrackedField",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_ParamName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Target, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_FieldPath, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_TypeString, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_DoStatic, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_StaticString, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(GetValue, kVortanMethodAttrPublic);
    // The special-name flag marks these get_/set_ pairs as property accessors, so the part after
    // the prefix has to be the same in both.
    VORTAN_METHOD(get_paramName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_paramName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_target, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_target, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fieldPath, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fieldPath, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_typeString, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_typeString, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_doStatic, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_doStatic, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_staticString, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_staticString, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Analytics::TrackedPropertySet, TavixEngine::kImage, "TavixEngine.Analytics", "TrackedPropertySet",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Fields, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(ComputeHash, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_fields, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fields, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Analytics::AnalyticsTracker, TavixEngine::kImage, "TavixEngine.Analytics", "AnalyticsTracker",
                   kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Analytics/AnalyticsTracker");
    VORTAN_FIELD(m_EventName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // m_Dict and m_PrevDictHash carry no SerializeField, unlike the three fields around them. They
    // are working state that the constructor sets up and BuildParameters refreshes.
    VORTAN_FIELD(m_Dict, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PrevDictHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TrackableProperty, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Trigger, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_eventName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_eventName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_trackedProperties, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_trackedProperties, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnApplicationQuit, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerEvent, kVortanMethodAttrPublic);
    VORTAN_METHOD(SendEvent, kVortanMethodAttrPublic);
    VORTAN_METHOD(BuildParameters, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

System::Object* TrackedField::GetValue()
{
    // A static field ignores its target and path altogether, and its text may be null.
    if (m_DoStatic)
        return m_StaticString;
    // A missing path becomes an empty string. The loop still runs once then and looks up a member
    // with an empty name.
    const std::string path = m_FieldPath != nullptr ? m_FieldPath->ToUtf8() : std::string();
    System::Object* current = m_Target;
    size_t start = 0;
    for (;;)
    {
        // For "a.b" the first pass finds the dot at 1, takes "a" and sets start to 2. The second
        // pass finds no dot, takes "b" and returns its value.
        const size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Tested at the start of a step, so it catches a null target and a null value in the
        // middle of the path. A null at the last part is returned as a normal result.
        if (current == nullptr)
            VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
        System::Object* next = nullptr;
        bool found = false;
        // Properties are tried before fields. A getter that raises counts as not found, so its own
        // exception does not reach the caller and a field of the same name gets its chance.
        try
        {
            found = VortanGetPropertyValue(current, part.c_str(), next);
        }
        catch (const VortanManagedException&)
        {
            found = false;
        }
        if (!found && !VortanGetFieldValue(current, part.c_str(), next))
            VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
        current = next;
        if (dot == std::string::npos)
            return current;
        start = dot + 1;
    }
}

int32_t TrackedPropertySet::ComputeHash()
{
    // Computed unsigned because signed overflow is undefined in C++, while unsigned arithmetic
    // wraps. With name hashes 5 and 7 the steps are 17 * 23 + 5 = 396 and 396 * 23 + 7 = 9115. In
    // the opposite order the result is 9159, so reordering the list changes the hash too. A null
    // list gives 17.
    uint32_t hash = static_cast<uint32_t>(AnalyticsTracker::kHashSeed);
    if (m_Fields != nullptr)
    {
        for (int32_t i = 0; i < m_Fields->get_Count(); ++i)
        {
            // A null entry is turned into a null name, so both cases meet the same check below.
            TrackedField* field = m_Fields->get_Item(i);
            String* name = field != nullptr ? field->m_ParamName : nullptr;
            hash = hash * static_cast<uint32_t>(AnalyticsTracker::kHashFactor) +
                   static_cast<uint32_t>(VortanNotNull(name)->GetHashCode());
        }
    }
    return static_cast<int32_t>(hash);
}

// With None as the trigger no life-cycle message matches, so a new tracker sends when told to. Its
// event name is still null, and sending before a name is set raises ArgumentException in
// Analytics::CustomEvent.
AnalyticsTracker::AnalyticsTracker()
    : m_EventName(nullptr), m_Dict(ParameterDictionary::New()), m_PrevDictHash(0), m_TrackableProperty(VortanNew<TrackedPropertySet>()),
      m_Trigger(TrackerTrigger::None)
{
}

void AnalyticsTracker::SendWhen(TrackerTrigger trigger)
{
    if (m_Trigger == trigger)
        TriggerEvent();
}

void AnalyticsTracker::TriggerEvent()
{
    // Built first, so that the event carries the values of this moment and not those of the
    // previous send.
    BuildParameters();
    SendEvent();
}

void AnalyticsTracker::SendEvent()
{
    Analytics::CustomEvent(m_EventName, m_Dict);
}

void AnalyticsTracker::BuildParameters()
{
    const int32_t hash = VortanNotNull(m_TrackableProperty)->ComputeHash();
    // Entries under old names have to go, or they would be sent along with the new ones. The hash
    // covers names and not values, so a changed value alone does not clear anything; set_Item
    // below replaces it.
    if (hash != m_PrevDictHash)
        m_Dict->Clear();
    // Stored before the early return. When the list is replaced by null, the hash becomes 17, the
    // old entries are cleared once, and the dictionary goes out empty.
    m_PrevDictHash = hash;
    TrackedPropertySet::FieldList* fields = m_TrackableProperty->m_Fields;
    if (fields == nullptr)
        return;
    for (int32_t i = 0; i < fields->get_Count(); ++i)
    {
        TrackedField* field = VortanNotNull(fields->get_Item(i));
        // GetValue tests its target just for null, so liveness has to be settled here. Static
        // fields need no target and pass.
        if (!TavixEngine::Object::IsAlive(field->m_Target) && !field->m_DoStatic)
            continue;
        System::Object* value = field->GetValue();
        // Values are stored as text, so a tracked 5 is sent as the string "5" and not as a number.
        // A null stays null here and is sent as the text "null" by the dictionary overload of
        // CustomEventData::Add.
        String* text = value != nullptr ? VortanCallVirtual<&System::Object::ToString>(value) : nullptr;
        // Assignment and not insertion, so a rebuild replaces the earlier value. If two fields
        // share a name, the later one in the list wins.
        m_Dict->set_Item(field->m_ParamName, text);
    }
}
