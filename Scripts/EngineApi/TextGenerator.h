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

// One request to the text generator, copied on assignment. Equality compares colours, scales,
// spacing and vectors approximately and ignores outOfBoundsFlag.
struct TextGenerationSettings
{
    VORTAN_STRUCT(TextGenerationSettings)

    Font* font = nullptr;
    Color color{};
    int32_t fontSize = 0;
    float lineSpacing = 0.0f;
    bool richText = false;
    float scaleFactor = 0.0f;
    int32_t fontStyle = 0; // the engine's font style
    int32_t alignment = 0; // the engine's text anchor
    bool alignByGeometry = false;
    bool resizeForBestFit = false;
    int32_t resizeMinSize = 0;
    int32_t resizeMaxSize = 0;
    bool updateBounds = false;
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    Vector2 generationExtents{};
    Vector2 pivot{};
    bool outOfBoundsFlag = false;

    static bool CompareColors(Color a, Color b);
    static bool CompareVector2(Vector2 a, Vector2 b);
    bool Equals(const TextGenerationSettings& other) const;
};

// The engine's text layout for scripts. A populate request is served from the cache when its text and
// settings equal the last one's; vertices, characters and lines are fetched lazily into reusable lists,
// at most once per request.
class TextGenerator : public System::Object
{
    VORTAN_CLASS(TextGenerator, System::Object)

public:
    template <class T>
    using List = System::Collections::Generic::List<T>;

    static constexpr int32_t kDefaultCapacity = 50;

    TextGenerator() : TextGenerator(kDefaultCapacity) {}
    explicit TextGenerator(int32_t initialCapacity);
    void Init();
    void Dispose_cpp();
    void Dispose() { Dispose_cpp(); }
    void Finalize() { Dispose(); }

    void Invalidate() { m_Populated = false; }
    bool Populate(System::String* text, const TextGenerationSettings& settings) { return PopulateWithError(text, settings) == 0; }
    // Logs each error bit with context; true on success.
    bool PopulateWithErrors(System::String* text, const TextGenerationSettings& settings, TavixEngine::Object* context);
    uint32_t PopulateWithError(System::String* text, const TextGenerationSettings& settings);
    uint32_t PopulateAlways(System::String* text, const TextGenerationSettings& settings);
    float GetPreferredWidth(System::String* text, const TextGenerationSettings& settings);
    float GetPreferredHeight(System::String* text, const TextGenerationSettings& settings);
    // The copy sent to the engine: sizes, styles and best fit only for dynamic fonts, with a warning.
    TextGenerationSettings ValidatedSettings(const TextGenerationSettings& settings);

    Rect get_rectExtents();
    void INTERNAL_get_rectExtents(Rect& rect);
    int32_t get_characterCount();
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    int32_t get_lineCount();
    void GetVertices(List<UIVertex>* vertices) { GetVerticesInternal(vertices); }
    void GetCharacters(List<UICharInfo>* characters) { GetCharactersInternal(characters); }
    void GetLines(List<UILineInfo>* lines) { GetLinesInternal(lines); }
    void GetVerticesInternal(System::Object* vertices);
    void GetCharactersInternal(System::Object* characters);
    void GetLinesInternal(System::Object* lines);
    List<UIVertex>* get_verts();
    List<UICharInfo>* get_characters();
    List<UILineInfo>* get_lines();

    void* m_Ptr; // the engine's data; no initializer, the constructor's Init fills it
    System::String* m_LastText = nullptr;
    TextGenerationSettings m_LastSettings{};
    bool m_Populated = false;
    int32_t m_LastResult = 0;
    List<UIVertex>* m_Vertices = nullptr;
    List<UICharInfo>* m_Characters = nullptr;
    List<UILineInfo>* m_Lines = nullptr;
    bool m_VerticesFetched = false;
    bool m_CharactersFetched = false;
    bool m_LinesFetched = false;
};
} // namespace TavixEngine
