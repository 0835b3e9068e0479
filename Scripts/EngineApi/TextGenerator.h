#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/UIVertex.h"
#include "Scripts/EngineApi/Vector2.h"

namespace TavixEngine
{
// Per character of a generated text: the cursor before it and its advance (12 bytes, as the engine's).
struct UICharInfo
{
    VORTAN_STRUCT(UICharInfo)

    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is exchanged as 12 bytes");

// Per line of a generated text: its first character, height and top (12 bytes, as the engine's).
struct UILineInfo
{
    VORTAN_STRUCT(UILineInfo)

    int32_t startCharIdx;
    int32_t height;
    float topY;
};
static_assert(sizeof(UILineInfo) == 12, "UILineInfo is exchanged as 12 bytes");

// The engine's text layout for scripts: one populate fills the native vertices, characters and lines,
// which the list copies hand out. This is the engine-facing core; the settings record and caching of
// the script API build on it.
class TextGenerator : public System::Object
{
    VORTAN_CLASS(TextGenerator, System::Object)

public:
    TextGenerator() { Init(); }
    void Init();
    void Dispose_cpp();
    void Dispose() { Dispose_cpp(); }
    void Finalize() { Dispose_cpp(); }

    // Font styles and anchors pass as their 32-bit values; error receives the populate's error flags.
    bool Populate_Internal(System::String* text, Font* font, Color color, int32_t fontSize, float scaleFactor, float lineSpacing,
                           int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                           int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX, float extentsY,
                           float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t& error);
    static bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, System::String* text, Font* font, Color& color,
                                                    int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style,
                                                    bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                                                    int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds,
                                                    int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                                    bool generateOutOfBounds, bool alignByGeometry, uint32_t& error);

    Rect get_rectExtents();
    void INTERNAL_get_rectExtents(Rect& rect);
    int32_t get_characterCount();
    int32_t get_lineCount();
    void GetVertices(System::Collections::Generic::List<UIVertex>* vertices) { GetVerticesInternal(vertices); }
    void GetCharacters(System::Collections::Generic::List<UICharInfo>* characters) { GetCharactersInternal(characters); }
    void GetLines(System::Collections::Generic::List<UILineInfo>* lines) { GetLinesInternal(lines); }
    void GetVerticesInternal(System::Object* vertices);
    void GetCharactersInternal(System::Object* characters);
    void GetLinesInternal(System::Object* lines);

    void* m_Ptr; // the engine's data; no initializer, the constructor's Init fills it
};
} // namespace TavixEngine
