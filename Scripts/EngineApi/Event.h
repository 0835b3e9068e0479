#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/EngineValueTypes.h"

// The immediate-mode GUI's event: a handle on the engine's event record. The engine makes one master
// event current for the display whose GUI runs; every GUI call reads the current event.
namespace TavixEngine
{
class Event : public System::Object
{
    VORTAN_CLASS(Event, System::Object)

public:
    static constexpr int32_t kRepaint = 7;
    static constexpr int32_t kLayout = 8;
    static constexpr int32_t kUsed = 12;
    static constexpr int32_t kValidateCommand = 13;
    static constexpr int32_t kExecuteCommand = 14;
    // Ignored by equality.
    static constexpr int32_t kModifierIgnoredByEquality = 0x20;

    Event() { Init(0); }
    explicit Event(int32_t displayIndex) { Init(displayIndex); }
    static Event* New(int32_t displayIndex);
    void Init(int32_t displayIndex);
    void Cleanup();
    void Finalize() { Cleanup(); }

    int32_t get_type();
    int32_t get_rawType();
    int32_t get_keyCode();
    int32_t get_modifiers();
    char16_t get_character();
    System::String* get_commandName();
    void set_displayIndex(int32_t value);
    Vector2 get_mousePosition();
    void Internal_GetMousePosition(Vector2& value);
    static void Internal_SetNativeEvent(void* event);
    static bool PopEvent(Event* outEvent);

    static Event* get_current() { return s_Current; }
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    bool get_isKey();
    bool get_isMouse();
    int32_t GetHashCode();
    bool Equals(System::Object* other);
    System::String* ToString();

    void* m_Ptr;

    static Event* s_Current;
    static Event* s_MasterEvent;
};
} // namespace TavixEngine
