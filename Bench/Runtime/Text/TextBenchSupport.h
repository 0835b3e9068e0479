/*
 * Sets up and tears down the font that the text benchmarks draw with. The object model is brought
 * up once per process and the font file is read into memory once; every dynamic font is then
 * filled from those bytes. EnsureObjectModel has to run before NewDynamicFont, which creates
 * objects, and a font made there is given back through DestroyFont.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

// What the text benchmarks share: the object model, the package's DejaVu Sans and dynamic fonts on it.
namespace TextBench
{
inline void EnsureObjectModel()
{
    // An existing dispatch is taken as the sign that set-up has been done, so registration is not
    // repeated.
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

inline const std::vector<uint8_t>& FontFile()
{
    static const std::vector<uint8_t> s_File = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return s_File;
}

inline TextRendering::Font* NewDynamicFont()
{
    using namespace TextRendering;
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(16);
    FontImpl& impl = font->Impl();
    impl.m_ConvertCase = kDynamicFont;
    impl.m_FontNames.push_back(core::string("Arial"));
    impl.m_FontData.assign(FontFile().data(), FontFile().data() + FontFile().size());
    font->SetTexture(NewObject<Texture2D>());
    font->OnAfterLoad(1);
    return font;
}

inline void DestroyFont(TextRendering::Font* font)
{
    // The texture is reached through the font, so it is destroyed while the font still exists.
    if (Object* texture = font->GetTextureReference())
        DestroyAndFreeObject(texture);
    DestroyAndFreeObject(font);
}
} // namespace TextBench
