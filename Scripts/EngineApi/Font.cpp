/*
 * Registers Font and its two delegate types with the script runtime and implements the methods
 * behind them. The queries pass the object to engine internal calls and keep no result here.
 * Listeners live in one static delegate chain shared by all fonts: the add and remove methods
 * replace it, and InvokeTextureRebuilt_Internal runs it when the engine reports a rebuild.
 */
#include "Scripts/EngineApi/Font.h"

#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Runtime/Vortan/InternalCalls/TextBindings.h"

using TavixEngine::Font;

VORTAN_CLASS_BEGIN(TavixEngine::Font, TavixEngine::kImage, "TavixEngine", "Font", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_RebuildCallback, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(rebuiltHandlers, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_material, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(HasCharacter, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_dynamic, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fontSize, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(add_rebuiltHandlers, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(remove_rebuiltHandlers, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(InvokeTextureRebuilt_Internal, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::Font::FontRebuildCallback, TavixEngine::Font, "FontRebuildCallback",
                          kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::Font::RebuiltHandler, TavixEngine::Font, "RebuiltHandler",
                          kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

Font::RebuiltHandler* Font::rebuiltHandlers = nullptr;

TavixEngine::Object* Font::get_material()
{
    return static_cast<Object*>(VortanCallInternal<Font_get_material>(this));
}

bool Font::HasCharacter(char16_t c)
{
    return VortanCallInternal<Font_HasCharacter>(this, c);
}

bool Font::get_dynamic()
{
    return VortanCallInternal<Font_get_dynamic>(this);
}

int32_t Font::get_fontSize()
{
    return VortanCallInternal<Font_get_fontSize>(this);
}

void Font::add_rebuiltHandlers(RebuiltHandler* handler)
{
    for (;;)
    {
        // Read once per attempt, because the new chain and the exchange must start from the same
        // value. If another thread published in between, the exchange returns something else and
        // the loop starts over from the newer chain.
        RebuiltHandler* current = rebuiltHandlers;
        auto* next = VortanCast<RebuiltHandler>(System::Delegate::Combine(current, handler));
        if (System::Threading::Interlocked::CompareExchange(&rebuiltHandlers, next, current) == current)
            return;
    }
}

void Font::remove_rebuiltHandlers(RebuiltHandler* handler)
{
    for (;;)
    {
        RebuiltHandler* current = rebuiltHandlers;
        // Removing the last handler leaves null, which InvokeTextureRebuilt_Internal takes as no
        // listeners.
        auto* next = VortanCast<RebuiltHandler>(System::Delegate::Remove(current, handler));
        if (System::Threading::Interlocked::CompareExchange(&rebuiltHandlers, next, current) == current)
            return;
    }
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // The local keeps the chain as it was at this moment. Delegates are immutable, so a handler
    // that subscribes or unsubscribes during the call only affects the next notification.
    if (RebuiltHandler* handlers = rebuiltHandlers)
        handlers->Invoke(font);
    if (FontRebuildCallback* callback = VortanNotNull(font)->m_RebuildCallback)
        callback->Invoke();
}
