/*
 * Gives scripts a managed handle on the engine's GUI event record. The getters forward to internal
 * calls and cache nothing, so each read reflects the engine's present state. On top of them, the
 * type number sorts an event into key, mouse, command or other, and equality, hashing and text
 * output each compare or print only what that kind carries. Internal_MakeMasterEventCurrent must
 * run before get_current yields the master event; it reuses one Event object and tells the engine
 * about it as well.
 */
#include "Scripts/EngineApi/Event.h"

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/ValueTypeSupport.h"

VORTAN_CLASS_BEGIN(TavixEngine::Event, TavixEngine::kImage, "TavixEngine", "Event", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::m_Ptr>);
    VORTAN_STATIC_FIELD(s_Current, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_MasterEvent, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Cleanup, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_type, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_rawType, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_keyCode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_modifiers, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_character, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_commandName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_displayIndex, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_mousePosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Internal_GetMousePosition, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_SetNativeEvent, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PopEvent, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_current, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Internal_MakeMasterEventCurrent, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_isKey, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_isMouse, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

namespace
{
// Gives the plain number as text, 4 becoming "4", by boxing it and calling its ToString override.
// ToString below therefore prints type and modifiers as numbers, not as names.
System::String* TextOf(int32_t value)
{
    return VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(value));
}
} // namespace

namespace TavixEngine
{
// Starts null, so get_current returns null until an event has been made current.
Event* Event::s_Current = nullptr;
// Kept between calls so that one Event object serves all displays.
Event* Event::s_MasterEvent = nullptr;

Event* Event::New(int32_t displayIndex)
{
    return VortanNew<Event>(displayIndex);
}

// Both constructors end up here before any getter is used, and Cleanup, run by the finalizer, is
// its counterpart. The constructors do not set m_Ptr themselves.
void Event::Init(int32_t displayIndex)
{
    VortanCallInternal<Event_Init>(this, displayIndex);
}

void Event::Cleanup()
{
    VortanCallInternal<Event_Cleanup>(this);
}

// This number steers the rest of the class: 0 to 3 are mouse events, 4 and 5 key events, 13 and 14
// commands.
int32_t Event::get_type()
{
    return VortanCallInternal<Event_get_type>(this);
}

int32_t Event::get_rawType()
{
    return VortanCallInternal<Event_get_rawType>(this);
}

int32_t Event::get_keyCode()
{
    return VortanCallInternal<Event_get_keyCode>(this);
}

int32_t Event::get_modifiers()
{
    return VortanCallInternal<Event_get_modifiers>(this);
}

char16_t Event::get_character()
{
    return VortanCallInternal<Event_get_character>(this);
}

System::String* Event::get_commandName()
{
    return VortanCallInternal<Event_get_commandName>(this);
}

void Event::set_displayIndex(int32_t value)
{
    VortanCallInternal<Event_set_displayIndex>(this, value);
}

// The position comes back through a reference, not a return value; the local starts zeroed so that
// it is defined before the engine call.
Vector2 Event::get_mousePosition()
{
    Vector2 value{};
    Internal_GetMousePosition(value);
    return value;
}

void Event::Internal_GetMousePosition(Vector2& value)
{
    // The engine writes through this reference, so Vector2 and Vector2f must keep the same memory
    // layout.
    VortanCallInternal<Event_Internal_GetMousePosition>(this, reinterpret_cast<Vector2f&>(value));
}

void Event::Internal_SetNativeEvent(void* event)
{
    VortanCallInternal<Event_Internal_SetNativeEvent>(event);
}

bool Event::PopEvent(Event* outEvent)
{
    return VortanCallInternal<Event_PopEvent>(outEvent);
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    // Created on first use. A later call for another display finds the same object and skips this
    // step.
    if (s_MasterEvent == nullptr)
        s_MasterEvent = New(displayIndex);
    // Set even on a reused event, which still carries the index of the previous display: after a
    // call for 0, a call for 1 changes the same object from 0 to 1.
    s_MasterEvent->set_displayIndex(displayIndex);
    s_Current = s_MasterEvent;
    // The managed and the engine side each keep their own notion of the current event; this keeps
    // them on the same record.
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

bool Event::get_isKey()
{
    const int32_t type = get_type();
    return type == 4 || type == 5;
}

// Types 0 to 3 qualify. A type of -1 becomes 4294967295 after the cast and fails the test.
bool Event::get_isMouse()
{
    // Unsigned: negative types are no mouse events.
    return static_cast<uint32_t>(get_type()) < 4u;
}

// Key events hash their key code and mouse events their position; other types start from 1. A key
// code of 97 with modifiers 2 gives 97 * 37 = 3589, and 3589 | 2 = 3591. The product is taken
// unsigned so that overflow wraps instead of being undefined.
int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    if (get_isKey())
        hash = static_cast<uint16_t>(get_keyCode());
    if (get_isMouse())
        hash = get_mousePosition().GetHashCode();
    return static_cast<int32_t>(static_cast<uint32_t>(hash) * 37u) | get_modifiers();
}

bool Event::Equals(System::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    // Makes the cast below valid, as nothing but an Event gets past it.
    if (other->GetVortanClass() != GetVortanClass())
        return false;
    Event* event = static_cast<Event*>(other);
    if (get_type() != event->get_type())
        return false;
    // The XOR leaves the bits that differ, and the mask drops bit 0x20. Modifiers 0x21 and 0x01
    // differ by 0x20 alone and so count as equal.
    if (((get_modifiers() ^ event->get_modifiers()) & ~kModifierIgnoredByEquality) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == event->get_keyCode();
    if (get_isMouse())
        return get_mousePosition() == event->get_mousePosition();
    // Other types have nothing further to compare, so two separate repaint events are unequal;
    // such an event equals only itself.
    return false;
}

System::String* Event::ToString()
{
    const int32_t type = get_type();
    // Packs the values into the object array that Format takes; their order in the list gives the
    // numbers {0}, {1} and so on.
    auto args = [](std::initializer_list<System::Object*> items) {
        auto* array = System::ArrayOf<System::Object*>::New(int64_t(items.size()));
        int64_t i = 0;
        for (System::Object* item : items)
            array->Data()[i++] = item;
        return array;
    };
    if (get_isKey())
    {
        // A key event without a character reports 0. That case prints a literal \0 in the text,
        // while a real character is printed as its code, 'A' as 65.
        const char16_t character = get_character();
        if (character == 0)
            return System::String::Format(System::String::New("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}"),
                                          args({VortanBoxValue(type), VortanBoxValue(get_modifiers()), VortanBoxValue(get_keyCode())}));
        System::String* text = System::String::Concat(System::String::New("Event:"), TextOf(type));
        text = System::String::Concat(text, System::String::New("   Character:"));
        text = System::String::Concat(text, TextOf(int32_t(character)));
        text = System::String::Concat(text, System::String::New("   Modifiers:"));
        text = System::String::Concat(text, TextOf(get_modifiers()));
        text = System::String::Concat(text, System::String::New("   KeyCode:"));
        return System::String::Concat(text, TextOf(get_keyCode()));
    }
    if (get_isMouse())
        return System::String::Format(System::String::New("Event: {0}   Position: {1} Modifiers: {2}"),
                                      args({VortanBoxValue(type), VortanBoxValue(get_mousePosition()), VortanBoxValue(get_modifiers())}));
    // Commands are told apart by name, so the name is quoted in the text. It is already an object
    // and needs no boxing.
    if (type == kValidateCommand || type == kExecuteCommand)
        return System::String::Format(System::String::New("Event: {0}  \"{1}\""), args({VortanBoxValue(type), get_commandName()}));
    return TextOf(type);
}
} // namespace TavixEngine
