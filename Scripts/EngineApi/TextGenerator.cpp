#include "Scripts/EngineApi/TextGenerator.h"

#include "Runtime/Vortan/InternalCalls/TextBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::TextGenerator;

VORTAN_CLASS_BEGIN(TavixEngine::UICharInfo, TavixEngine::kImage, "TavixEngine", "UICharInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(cursorPos, kVortanFieldAttrPublic);
    VORTAN_FIELD(charWidth, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::UILineInfo, TavixEngine::kImage, "TavixEngine", "UILineInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(startCharIdx, kVortanFieldAttrPublic);
    VORTAN_FIELD(height, kVortanFieldAttrPublic);
    VORTAN_FIELD(topY, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TextGenerator, TavixEngine::kImage, "TavixEngine", "TextGenerator",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dispose_cpp, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dispose, kVortanMethodAttrPublic);
    VORTAN_METHOD(Populate_Internal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_Populate_Internal_cpp, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_rectExtents, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(INTERNAL_get_rectExtents, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_characterCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_lineCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetVerticesInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetCharactersInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetLinesInternal, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

void TextGenerator::Init()
{
    VortanCallInternal<TextGenerator_Init>(this);
}

void TextGenerator::Dispose_cpp()
{
    VortanCallInternal<TextGenerator_Dispose_cpp>(this);
}

bool TextGenerator::Populate_Internal(System::String* text, Font* font, Color color, int32_t fontSize, float scaleFactor,
                                      float lineSpacing, int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                                      int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                                      float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                                      bool alignByGeometry, uint32_t& error)
{
    return INTERNAL_CALL_Populate_Internal_cpp(this, text, font, color, fontSize, scaleFactor, lineSpacing, style, richText, bestFit,
                                               minSize, maxSize, verticalOverflow, horizontalOverflow, updateBounds, anchor, extentsX,
                                               extentsY, pivotX, pivotY, generateOutOfBounds, alignByGeometry, error);
}

bool TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, System::String* text, Font* font, Color& color,
                                                        int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style,
                                                        bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                                                        int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds,
                                                        int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                                        bool generateOutOfBounds, bool alignByGeometry, uint32_t& error)
{
    return VortanCallInternal<TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
        self, text, font, reinterpret_cast<const ColorRGBAf&>(color), fontSize, scaleFactor, lineSpacing, style, richText, bestFit,
        minSize, maxSize, verticalOverflow, horizontalOverflow, updateBounds, anchor, extentsX, extentsY, pivotX, pivotY,
        generateOutOfBounds, alignByGeometry, error);
}

TavixEngine::Rect TextGenerator::get_rectExtents()
{
    Rect rect{};
    INTERNAL_get_rectExtents(rect);
    return rect;
}

void TextGenerator::INTERNAL_get_rectExtents(Rect& rect)
{
    VortanCallInternal<TextGenerator_INTERNAL_get_rectExtents>(this, reinterpret_cast<Rectf&>(rect));
}

int32_t TextGenerator::get_characterCount()
{
    return VortanCallInternal<TextGenerator_get_characterCount>(this);
}

int32_t TextGenerator::get_lineCount()
{
    return VortanCallInternal<TextGenerator_get_lineCount>(this);
}

void TextGenerator::GetVerticesInternal(System::Object* vertices)
{
    VortanCallInternal<TextGenerator_GetVerticesInternal>(this, vertices);
}

void TextGenerator::GetCharactersInternal(System::Object* characters)
{
    VortanCallInternal<TextGenerator_GetCharactersInternal>(this, characters);
}

void TextGenerator::GetLinesInternal(System::Object* lines)
{
    VortanCallInternal<TextGenerator_GetLinesInternal>(this, lines);
}
