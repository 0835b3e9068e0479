#include "Scripts/EngineApi/Font.h"

#include "Runtime/Vortan/InternalCalls/TextBindings.h"

VORTAN_CLASS_BEGIN(TavixEngine::Font, TavixEngine::kImage, "TavixEngine", "Font", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_FontTextureRebuildCallback, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_material, kVortanMethodAttrPublic);
    VORTAN_METHOD(HasCharacter, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_dynamic, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_fontSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(InvokeTextureRebuilt_Internal, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

TavixEngine::Object* TavixEngine::Font::get_material()
{
    return static_cast<Object*>(VortanCallInternal<Font_get_material>(this));
}

bool TavixEngine::Font::HasCharacter(char16_t c)
{
    return VortanCallInternal<Font_HasCharacter>(this, c);
}

bool TavixEngine::Font::get_dynamic()
{
    return VortanCallInternal<Font_get_dynamic>(this);
}

int32_t TavixEngine::Font::get_fontSize()
{
    return VortanCallInternal<Font_get_fontSize>(this);
}

void TavixEngine::Font::InvokeTextureRebuilt_Internal(Font* font)
{
    if (font != nullptr && font->m_FontTextureRebuildCallback != nullptr)
        font->m_FontTextureRebuildCallback->Invoke();
}
