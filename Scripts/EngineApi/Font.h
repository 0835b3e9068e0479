#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace TavixEngine
{
// The script side of a font asset: the engine's queries and the notification the engine sends after
// the font's texture was rebuilt (every listener of any font first, then the font's own callback).
class Font : public Object
{
    VORTAN_CLASS(Font, Object)

public:
    class FontRebuildCallback : public System::MulticastDelegate
    {
        VORTAN_CLASS(FontRebuildCallback, System::MulticastDelegate)

    public:
        void Invoke() { VortanDelegateCall<void>(this); }
    };
    // A listener of every font's rebuild, given the font.
    class RebuiltHandler : public System::MulticastDelegate
    {
        VORTAN_CLASS(RebuiltHandler, System::MulticastDelegate)

    public:
        void Invoke(Font* font) { VortanDelegateCall<void, Font*>(this, font); }
    };

    Object* get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();

    // Lock-free: combine or remove, published by compare-and-exchange against the value read.
    static void add_rebuiltHandlers(RebuiltHandler* handler);
    static void remove_rebuiltHandlers(RebuiltHandler* handler);
    // Called by the engine by name once per rebuild of the font's texture. A null font raises
    // NullReferenceException after the listeners ran.
    static void InvokeTextureRebuilt_Internal(Font* font);

    FontRebuildCallback* m_RebuildCallback = nullptr;
    static RebuiltHandler* rebuiltHandlers;
};
} // namespace TavixEngine
