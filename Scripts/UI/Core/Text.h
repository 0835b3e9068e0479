#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Scripts/UI/Core/MaskAwareGraphic.h"

namespace TavixEngine::UI
{
// How lines meet the box: wrapped at its width or run on; cut below it or run on.
enum class WidthOverflowMode : int32_t
{
    WidthWrap = 0,
    WidthRunOn = 1,
};
enum class HeightOverflowMode : int32_t
{
    HeightCut = 0,
    HeightRunOn = 1,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::WidthOverflowMode)
VORTAN_DECLARE_ENUM(TavixEngine::UI::HeightOverflowMode)

namespace TavixEngine::UI
{

// A text's font settings as scene data stores them. The plain constructor leaves every field zero;
// Defaults() gives the values a new text starts with.
class FontData : public System::Object
{
    VORTAN_CLASS(FontData, System::Object)

public:
    static constexpr int32_t kDefaultPointSize = 14;
    static constexpr int32_t kDefaultAutoFitMin = 10;
    static constexpr int32_t kDefaultAutoFitMax = 40;
    // The largest point size a load keeps.
    static constexpr int32_t kMaxPointSize = 300;

    static FontData* Defaults();
    // Clamps the sizes read from scene data: point size first, then the auto-fit bounds around it.
    void AfterLoad();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() { AfterLoad(); }

    Font* GetFontAsset() { return fontAsset; }
    void SetFontAsset(Font* value) { fontAsset = value; }
    int32_t GetPointSize() { return pointSize; }
    void SetPointSize(int32_t value) { pointSize = value; }
    int32_t GetFaceStyle() { return faceStyle; }
    void SetFaceStyle(int32_t value) { faceStyle = value; }
    bool GetAutoFit() { return autoFit; }
    void SetAutoFit(bool value) { autoFit = value; }
    int32_t GetAutoFitMinSize() { return autoFitMinSize; }
    void SetAutoFitMinSize(int32_t value) { autoFitMinSize = value; }
    int32_t GetAutoFitMaxSize() { return autoFitMaxSize; }
    void SetAutoFitMaxSize(int32_t value) { autoFitMaxSize = value; }
    int32_t GetAnchor() { return anchor; }
    void SetAnchor(int32_t value) { anchor = value; }
    bool GetAlignToGlyphBounds() { return alignToGlyphBounds; }
    void SetAlignToGlyphBounds(bool value) { alignToGlyphBounds = value; }
    bool GetMarkupEnabled() { return markupEnabled; }
    void SetMarkupEnabled(bool value) { markupEnabled = value; }
    int32_t GetWidthOverflow() { return widthOverflow; }
    void SetWidthOverflow(int32_t value) { widthOverflow = value; }
    int32_t GetHeightOverflow() { return heightOverflow; }
    void SetHeightOverflow(int32_t value) { heightOverflow = value; }
    float GetLineHeightScale() { return lineHeightScale; }
    void SetLineHeightScale(float value) { lineHeightScale = value; }

    Font* fontAsset = nullptr;
    int32_t pointSize = 0;
    int32_t faceStyle = 0; // the engine's font style
    bool autoFit = false;
    int32_t autoFitMinSize = 0;
    int32_t autoFitMaxSize = 0;
    int32_t anchor = 0; // the engine's text anchor
    bool alignToGlyphBounds = false;
    bool markupEnabled = false;
    int32_t widthOverflow = 0;
    int32_t heightOverflow = 0;
    float lineHeightScale = 0.0f;
};

class Text;
using TextSet = IndexedList<Text*>;

// The enabled texts of each font, so that they re-mesh when the engine rebuilds a font's texture. One
// handler serves every font; it is subscribed while any font has a text.
class FontRebuildTracker : public System::Object
{
    VORTAN_CLASS(FontRebuildTracker, System::Object)

public:
    using TextsByFont = System::Collections::Generic::Dictionary<Font*, TextSet*>;

    static void Register(Text* text);
    static void Unregister(Text* text);
    static void OnFontRebuilt(Font* font);

    static TextsByFont* Table();
    static bool IsSubscribed() { return s_Subscribed; }

    static inline TextsByFont* textsByFont = nullptr;
    static inline Font::RebuiltHandler* s_Handler = nullptr;
    static inline bool s_Subscribed = false;

private:
    static void Subscribe(bool on);
    // Entries of fonts destroyed since they registered; their texts can never be told again.
    static void DropDestroyedFonts();
};

// A string drawn in a font: the engine's generator lays it out from the font settings and the rectangle,
// and its quads become the mesh, scaled from font pixels to canvas units.
class Text : public MaskAwareGraphic
{
    VORTAN_CLASS(Text, MaskAwareGraphic)

public:
    static constexpr int32_t kQuadCorners = 4;

    Text();

    TextGenerator* GetTextGenerator();
    TextGenerator* GetLayoutTextGenerator();
    Font* GetFont() { return fontSettings->fontAsset; }
    void SetFont(Font* value);
    System::String* GetContent() { return content; }
    void SetContent(System::String* value);

    bool GetMarkupEnabled() { return fontSettings->markupEnabled; }
    void SetMarkupEnabled(bool value);
    bool GetAutoFit() { return fontSettings->autoFit; }
    void SetAutoFit(bool value);
    int32_t GetAutoFitMinSize() { return fontSettings->autoFitMinSize; }
    void SetAutoFitMinSize(int32_t value);
    int32_t GetAutoFitMaxSize() { return fontSettings->autoFitMaxSize; }
    void SetAutoFitMaxSize(int32_t value);
    int32_t GetAnchor() { return fontSettings->anchor; }
    void SetAnchor(int32_t value);
    bool GetAlignToGlyphBounds() { return fontSettings->alignToGlyphBounds; }
    void SetAlignToGlyphBounds(bool value);
    int32_t GetPointSize() { return fontSettings->pointSize; }
    void SetPointSize(int32_t value);
    int32_t GetWidthOverflow() { return fontSettings->widthOverflow; }
    void SetWidthOverflow(int32_t value);
    int32_t GetHeightOverflow() { return fontSettings->heightOverflow; }
    void SetHeightOverflow(int32_t value);
    float GetLineHeightScale() { return fontSettings->lineHeightScale; }
    void SetLineHeightScale(float value);
    int32_t GetFaceStyle() { return fontSettings->faceStyle; }
    void SetFaceStyle(int32_t value);

    float TextPixelsPerUnit();
    TextGenerationSettings BuildGeneratorSettings(Vector2 extents);
    static Vector2 AnchorToPivot(int32_t anchor);
    void OnFontTextureRebuilt();

    // Graphic overrides.
    Texture* GetMainTexture();
    void UploadGeometry();
    void OnPopulateMesh(VertexHelper* helper);

    // LayoutSizeSource: the text's own extent in canvas units.
    void ComputeWidthInputs() {}
    void ComputeHeightInputs() {}
    float get_minimumWidth() { return 0.0f; }
    float get_desiredWidth();
    float get_growWidth() { return -1.0f; }
    float get_minimumHeight() { return 0.0f; }
    float get_desiredHeight();
    float get_growHeight() { return -1.0f; }
    int32_t get_sizePriority() { return 0; }

    void OnEnable();
    void OnDisable();
    void Reset();

    FontData* fontSettings;
    System::String* content;
    TextGenerator* textGenerator = nullptr;
    TextGenerator* layoutTextGenerator = nullptr;
    bool suppressFontRebuildCallback = false;
    System::ArrayOf<UIVertex>* quadScratch;

private:
    // Stores a font setting that differs and marks what the setting affects.
    template <class T>
    void AssignSetting(T& field, T value, bool affectsLayout);
    System::String* ContentOrEmpty() { return content != nullptr ? content : System::String::Empty(); }
};
} // namespace TavixEngine::UI
