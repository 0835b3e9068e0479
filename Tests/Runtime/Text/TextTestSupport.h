#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ScratchFontConfig.h"

// Files of the font package the tests read (also copied into the scratch font folder).
inline std::vector<uint8_t> ReadFontFile(const char* file)
{
    std::ifstream in(std::string(ScratchFontConfig::kDejaVuFolder) + file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dynamic font on one of the package's files with a texture of its own, completed as a load does.
inline TextRendering::Font* MakeDynamicFont(int fontSize, const char* file = "DejaVuSans.ttf", unsigned afterLoadMode = 0)
{
    using namespace TextRendering;
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetName("Test Font");
    font->SetFontSize(fontSize);
    FontImpl& impl = font->Impl();
    impl.m_ConvertCase = kDynamicFont;
    const std::vector<uint8_t> bytes = ReadFontFile(file);
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string("Arial")); // as the built-in font names itself
    font->SetTexture(NewObject<Texture2D>());
    font->OnAfterLoad(afterLoadMode);
    return font;
}

inline void DestroyFont(TextRendering::Font* font)
{
    if (Object* texture = font->GetTextureReference())
        DestroyAndFreeObject(texture);
    DestroyAndFreeObject(font);
}

// "name:type" of each field under a stored tree's root, in order.
inline std::vector<std::string> ChildFields(const TypeTree& tree)
{
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    return fields;
}

// Code units of an ASCII text.
inline std::vector<uint16_t> Units(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

inline std::string PrintableAscii()
{
    std::string text;
    for (char c = 32; c < 127; ++c)
        text.push_back(c);
    return text;
}

// A static font with round metrics: size 10, ascent 8, descent -2, line spacing 12; letters advance 6
// with a 5 x 8 quad on the baseline, the space 4. Kerning pairs as given.
inline TextRendering::Font* MakeMetricFont(std::initializer_list<TextRendering::KerningEntry> kerning = {})
{
    using namespace TextRendering;
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(10);
    font->SetLineSpacing(12.0f);
    FontImpl& impl = font->Impl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    for (const KerningEntry& entry : kerning)
        impl.kerning.push_back(entry);
    for (uint32_t code = 32; code < 127; ++code)
    {
        CharacterInfo glyph;
        glyph.index = code;
        glyph.size = 10;
        glyph.advance = code == ' ' ? 4.0f : 6.0f;
        glyph.vert = code == ' ' ? Rectf(0, 0, 0, 0) : Rectf(0.0f, 8.0f, 5.0f, -8.0f);
        glyph.uv = Rectf(float(code) / 128.0f, 0.5f, 1.0f / 128.0f, -0.5f);
        impl.m_CharacterRects.push_back(glyph);
    }
    font->OnAfterLoad(1);
    return font;
}
