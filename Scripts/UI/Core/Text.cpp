/*
 * Draws a string with a font as a UI graphic and reports the sizes it would like to the layout
 * system. Text keeps its settings in a FontData, and its setters compare, store and mark the
 * graphic dirty. Drawing and measuring both go through BuildGeneratorSettings, but use separate
 * generators. FontRebuildTracker maps each font to the texts using it and passes font texture
 * rebuilds on to them. A text is filed under its current font, so it must leave the table before
 * that font changes and join again afterwards.
 */
#include "Scripts/UI/Core/Text.h"

#include <algorithm>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
// Shared by the layout getters: the special-name flag marks a method as a property accessor.
constexpr uint32_t kProperty = kVortanMethodSlot | kVortanMethodAttrSpecialName;
// The built-in font every new text starts with.
constexpr const char* kBuiltinFontName = "Arial.ttf";
// The three columns and three rows of a text anchor.
constexpr int32_t kAnchorColumns = 3;
constexpr int32_t kAnchorCount = 9;
} // namespace

// FontData stores the overflow modes as plain integers and hands them to the generator
// unconverted, so the numeric values of these enums must stay in step with the ones the generator
// takes.
VORTAN_ENUM_BEGIN(WidthOverflowMode, UI::kImage, "TavixEngine.UI", "WidthOverflowMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(WidthWrap);
    VORTAN_ENUM_VALUE(WidthRunOn);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(HeightOverflowMode, UI::kImage, "TavixEngine.UI", "HeightOverflowMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(HeightCut);
    VORTAN_ENUM_VALUE(HeightRunOn);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(FontData, UI::kImage, "TavixEngine.UI", "FontData", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    using FormerName = TavixEngine::Serialization::FormerlySerializedAsAttribute;
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
    VORTAN_FIELD(fontAsset, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Lets data saved under the name font fill this field; without it such data would load with no
    // font. The other former names below serve the same end.
    VORTAN_FIELD_ATTRIBUTE(fontAsset, FormerName, "font");
    VORTAN_FIELD(pointSize, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(pointSize, FormerName, "fontSize");
    VORTAN_FIELD(faceStyle, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(faceStyle, FormerName, "fontStyle");
    VORTAN_FIELD(autoFit, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(autoFitMinSize, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(autoFitMaxSize, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(anchor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(anchor, FormerName, "alignment");
    VORTAN_FIELD(alignToGlyphBounds, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(markupEnabled, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(markupEnabled, FormerName, "richText");
    VORTAN_FIELD(widthOverflow, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(heightOverflow, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(lineHeightScale, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(Defaults, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(AfterLoad, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
    VORTAN_METHOD(GetFontAsset, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFontAsset, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPointSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetPointSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFaceStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFaceStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAutoFit, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAutoFit, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAutoFitMinSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAutoFitMinSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAutoFitMaxSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAutoFitMaxSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAnchor, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAnchor, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAlignToGlyphBounds, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAlignToGlyphBounds, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMarkupEnabled, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMarkupEnabled, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetWidthOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetWidthOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetHeightOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetHeightOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetLineHeightScale, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetLineHeightScale, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(FontRebuildTracker, UI::kImage, "TavixEngine.UI", "FontRebuildTracker",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(textsByFont, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Handler, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Subscribed, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Register, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Unregister, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(OnFontRebuilt, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Text, UI::kImage, "TavixEngine.UI", "Text", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Text");
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_FIELD(fontSettings, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(content, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    // Neither generator is marked for serialization; the getters create them on demand.
    VORTAN_FIELD(textGenerator, kVortanFieldAttrFamily);
    VORTAN_FIELD(layoutTextGenerator, kVortanFieldAttrPrivate);
    VORTAN_FIELD(suppressFontRebuildCallback, kVortanFieldAttrFamily);
    // Init-only fixes the array reference, not its contents: OnPopulateMesh overwrites the
    // elements.
    VORTAN_FIELD(quadScratch, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_METHOD(GetTextGenerator, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetLayoutTextGenerator, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFont, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFont, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetContent, kVortanMethodSlot);
    VORTAN_METHOD(SetContent, kVortanMethodSlot);
    VORTAN_METHOD(GetMarkupEnabled, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMarkupEnabled, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAutoFit, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAutoFit, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAutoFitMinSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAutoFitMinSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAutoFitMaxSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAutoFitMaxSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAnchor, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAnchor, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAlignToGlyphBounds, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAlignToGlyphBounds, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPointSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetPointSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetWidthOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetWidthOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetHeightOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetHeightOverflow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetLineHeightScale, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetLineHeightScale, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFaceStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFaceStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(TextPixelsPerUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(BuildGeneratorSettings, kVortanMethodAttrPublic);
    VORTAN_METHOD(AnchorToPivot, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(OnFontTextureRebuilt, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMainTexture, kVortanMethodSlot);
    VORTAN_METHOD(UploadGeometry, kVortanMethodHook);
    // The member pointer type picks the VertexHelper version of an overloaded name.
    VORTAN_METHOD_OVERLOAD(OnPopulateMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodHook);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kProperty);
    VORTAN_METHOD(get_desiredWidth, kProperty);
    VORTAN_METHOD(get_growWidth, kProperty);
    VORTAN_METHOD(get_minimumHeight, kProperty);
    VORTAN_METHOD(get_desiredHeight, kProperty);
    VORTAN_METHOD(get_growHeight, kProperty);
    VORTAN_METHOD(get_sizePriority, kProperty);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(Reset, kVortanMethodHook);
VORTAN_CLASS_END()

// --- FontData ---------------------------------------------------------------------------------------
FontData* FontData::Defaults()
{
    // The fontAsset field is not assigned here; Reset or SetFont supplies the font later.
    FontData* data = VortanNew<FontData>();
    data->pointSize = kDefaultPointSize;
    data->faceStyle = 0;
    data->autoFit = false;
    data->autoFitMinSize = kDefaultAutoFitMin;
    data->autoFitMaxSize = kDefaultAutoFitMax;
    // Anchor 0 is the upper left, as AnchorToPivot turns it into (0, 1).
    data->anchor = 0;
    data->alignToGlyphBounds = false;
    data->markupEnabled = true;
    data->widthOverflow = static_cast<int32_t>(WidthOverflowMode::WidthWrap);
    data->heightOverflow = static_cast<int32_t>(HeightOverflowMode::HeightCut);
    data->lineHeightScale = 1.0f;
    return data;
}

void FontData::AfterLoad()
{
    // The point size must be clamped first, because it bounds the other two: the smallest fitted
    // size may not exceed it and the largest may not fall below it. Loaded values of 20 with a
    // minimum of 30 and a maximum of 10 become 20, 20 and 20, provided kMaxPointSize is at least
    // 20. It also keeps the ranges of the later clamps in order, which std::clamp requires.
    pointSize = std::clamp(pointSize, 0, kMaxPointSize);
    autoFitMinSize = std::clamp(autoFitMinSize, 0, pointSize);
    autoFitMaxSize = std::clamp(autoFitMaxSize, pointSize, kMaxPointSize);
}

// --- FontRebuildTracker -----------------------------------------------------------------------------
FontRebuildTracker::TextsByFont* FontRebuildTracker::Table()
{
    if (textsByFont == nullptr)
        textsByFont = TextsByFont::New();
    return textsByFont;
}

void FontRebuildTracker::Subscribe(bool on)
{
    // The delegate is made once and kept, so that removal is given the very object that was added.
    if (s_Handler == nullptr)
        s_Handler = VortanDelegateForCallable<Font::RebuiltHandler, void, Font*>([](Font* font) { OnFontRebuilt(font); });
    if (on)
        Font::add_rebuiltHandlers(s_Handler);
    else
        Font::remove_rebuiltHandlers(s_Handler);
    s_Subscribed = on;
}

void FontRebuildTracker::Register(Text* text)
{
    // The table is keyed by the font the text holds at this moment; Unregister relies on the same
    // font still being set.
    Font* font = text->GetFont();
    // A destroyed font is never rebuilt again: its texts stay off the table.
    if (!TavixEngine::Object::IsAlive(font))
        return;
    TextSet* set = nullptr;
    if (!Table()->TryGetValue(font, set))
    {
        DropDestroyedFonts();
        if (Table()->get_Count() == 0)
            Subscribe(true);
        set = VortanNew<TextSet>();
        Table()->Add(font, set);
    }
    // SetFont registers without asking whether the text is enabled, and OnEnable registers again,
    // so the same text can arrive here twice.
    set->AddUnique(text);
}

void FontRebuildTracker::Unregister(Text* text)
{
    // Looked up by reference, so a text whose font was destroyed still leaves that font's set.
    Font* font = text->GetFont();
    // Having no font, or a font without a set, is normal here, for instance when the font was dead
    // at registration or its entry has since been dropped.
    TextSet* set = nullptr;
    if (font == nullptr || !Table()->TryGetValue(font, set))
        return;
    set->Remove(text);
    // Other texts still use the font, so its entry has to stay.
    if (set->get_Count() > 0)
        return;
    Table()->Remove(font);
    // Entries of destroyed fonts would keep the count above zero and hold the subscription
    // although no rebuild can come from them.
    DropDestroyedFonts();
    if (Table()->get_Count() == 0 && s_Subscribed)
        Subscribe(false);
}

void FontRebuildTracker::DropDestroyedFonts()
{
    // The dead fonts are gathered first and removed afterwards, so the table is not changed while
    // ForEach walks it.
    auto* dead = UiListPool<Font*>::Get();
    Table()->ForEach([dead](Font* font, TextSet*) {
        if (!TavixEngine::Object::IsAlive(font))
            dead->Add(font);
    });
    for (Font* font : *dead)
        Table()->Remove(font);
    UiListPool<Font*>::Release(dead);
}

void FontRebuildTracker::OnFontRebuilt(Font* font)
{
    // The event is raised for fonts in general, so one that no registered text uses is simply
    // ignored.
    TextSet* set = nullptr;
    if (font == nullptr || !Table()->TryGetValue(font, set))
        return;
    // A text may leave the set while it re-meshes; walk a copy, and drop texts destroyed meanwhile.
    auto* texts = UiListPool<Text*>::Get();
    for (int32_t i = 0; i < set->get_Count(); ++i)
        texts->Add(set->get_Item(i));
    try
    {
        for (Text* text : *texts)
        {
            if (text->HasBeenDestroyed())
                set->Remove(text);
            else
                text->OnFontTextureRebuilt();
        }
    }
    catch (...)
    {
        // The pooled list goes back even when a text throws. The exception then travels on, and
        // the texts after that one are not notified.
        UiListPool<Text*>::Release(texts);
        throw;
    }
    UiListPool<Text*>::Release(texts);
}

// --- Text: construction and settings ----------------------------------------------------------------
Text::Text()
    : fontSettings(FontData::Defaults()), content(System::String::Empty()),
      quadScratch(System::ArrayOf<UIVertex>::New(kQuadCorners))
{
    useLegacyMeshFill = false;
}

TextGenerator* Text::GetTextGenerator()
{
    // Text that is already known sizes the generator by its length; otherwise the default
    // construction is used. Later content reuses the same generator.
    if (textGenerator == nullptr)
        textGenerator = System::String::IsNullOrEmpty(content) ? VortanNew<TextGenerator>() : VortanNew<TextGenerator>(content->get_Length());
    return textGenerator;
}

TextGenerator* Text::GetLayoutTextGenerator()
{
    // Measuring has its own generator so that it cannot replace the vertices or cached state of
    // the one used for drawing.
    if (layoutTextGenerator == nullptr)
        layoutTextGenerator = VortanNew<TextGenerator>();
    return layoutTextGenerator;
}

void Text::SetFont(Font* value)
{
    if (TavixEngine::Object::Equal(fontSettings->fontAsset, value))
        return;
    // The order matters: Unregister looks the text up under the old font, so it has to run before
    // the field changes, and Register has to run after. Swapped, the text would stay in the old
    // font's set and react to that font's rebuilds.
    FontRebuildTracker::Unregister(this);
    fontSettings->fontAsset = value;
    FontRebuildTracker::Register(this);
    VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

void Text::SetContent(System::String* value)
{
    // Null and empty count as the same content, and null is stored as the empty string, so going
    // from one to the other causes no work.
    if (System::String::IsNullOrEmpty(value))
    {
        if (System::String::IsNullOrEmpty(content))
            return;
        content = System::String::Empty();
        MarkVerticesDirtyOf(this);
        return;
    }
    // Compared by value, so assigning an equal string held in another object does not trigger a
    // new mesh.
    if (System::String::op_Equality(content, value))
        return;
    content = value;
    MarkVerticesDirtyOf(this);
    VortanCallVirtual<&Graphic::MarkLayoutDirty>(this);
}

template <class T>
void Text::AssignSetting(T& field, T value, bool affectsLayout)
{
    // The field is a reference into fontSettings, so the assignment below changes the stored
    // setting itself. An equal value returns early and spares a rebuild, which matters for callers
    // that assign every frame.
    if (field == value)
        return;
    field = value;
    // Every changed setting needs new vertices; a layout pass is requested only where the setting
    // can alter the reported sizes.
    MarkVerticesDirtyOf(this);
    if (affectsLayout)
        VortanCallVirtual<&Graphic::MarkLayoutDirty>(this);
}

void Text::SetMarkupEnabled(bool value) { AssignSetting(fontSettings->markupEnabled, value, true); }
void Text::SetAutoFit(bool value) { AssignSetting(fontSettings->autoFit, value, true); }
void Text::SetAutoFitMinSize(int32_t value) { AssignSetting(fontSettings->autoFitMinSize, value, true); }
void Text::SetAutoFitMaxSize(int32_t value) { AssignSetting(fontSettings->autoFitMaxSize, value, true); }
void Text::SetAnchor(int32_t value) { AssignSetting(fontSettings->anchor, value, true); }
// The one setter that passes false: aligning by glyph bounds moves the glyphs but requests no new
// layout.
void Text::SetAlignToGlyphBounds(bool value) { AssignSetting(fontSettings->alignToGlyphBounds, value, false); }
void Text::SetPointSize(int32_t value) { AssignSetting(fontSettings->pointSize, value, true); }
void Text::SetWidthOverflow(int32_t value) { AssignSetting(fontSettings->widthOverflow, value, true); }
void Text::SetHeightOverflow(int32_t value) { AssignSetting(fontSettings->heightOverflow, value, true); }
void Text::SetLineHeightScale(float value) { AssignSetting(fontSettings->lineHeightScale, value, true); }
void Text::SetFaceStyle(int32_t value) { AssignSetting(fontSettings->faceStyle, value, true); }

// --- Text: generator settings -----------------------------------------------------------------------
float Text::TextPixelsPerUnit()
{
    Canvas* canvas = GetCanvas();
    // Without a live canvas there is no scale to apply, so one pixel counts as one unit.
    if (!TavixEngine::Object::IsAlive(canvas))
        return 1.0f;
    Font* font = GetFont();
    // A dynamic font is rasterised at the size needed, so only the canvas scale matters. A missing
    // font takes the same path.
    if (!TavixEngine::Object::IsAlive(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t pointSize = fontSettings->pointSize;
    const int32_t fontSize = font->get_fontSize();
    // Guards both ends of the ratio: a point size of 0 would divide by zero here, and a font size
    // of 0 would give a result of 0, by which the callers divide.
    if (pointSize <= 0 || fontSize <= 0)
        return 1.0f;
    // A static font has glyphs of one fixed size, so the ratio does the scaling. A font of size 32
    // shown at point size 16 gives 2 pixels per unit, and OnPopulateMesh then halves the generated
    // positions.
    return static_cast<float>(fontSize) / static_cast<float>(pointSize);
}

TextGenerationSettings Text::BuildGeneratorSettings(Vector2 extents)
{
    FontData* data = fontSettings;
    Font* font = GetFont();
    const bool dynamic = TavixEngine::Object::IsAlive(font) && font->get_dynamic();
    TextGenerationSettings settings;
    settings.font = font;
    settings.color = VortanCallVirtual<&Graphic::GetVertexColor>(this);
    // Only dynamic fonts can produce a requested size. For static fonts this and the best-fit
    // limits below are 0, and the point size acts through scaleFactor instead.
    settings.fontSize = dynamic ? data->pointSize : 0;
    settings.lineSpacing = data->lineHeightScale;
    settings.richText = data->markupEnabled;
    settings.scaleFactor = TextPixelsPerUnit();
    settings.fontStyle = data->faceStyle;
    settings.alignment = data->anchor;
    settings.alignByGeometry = data->alignToGlyphBounds;
    settings.resizeForBestFit = data->autoFit;
    settings.resizeMinSize = dynamic ? data->autoFitMinSize : 0;
    settings.resizeMaxSize = dynamic ? data->autoFitMaxSize : 0;
    settings.updateBounds = false;
    settings.verticalOverflow = data->heightOverflow;
    settings.horizontalOverflow = data->widthOverflow;
    // The extents depend on the purpose: the full rect for drawing, zero for the preferred width,
    // and the width alone for the preferred height.
    settings.generationExtents = extents;
    settings.pivot = GetRectTransform()->get_pivot();
    return settings;
}

Vector2 Text::AnchorToPivot(int32_t anchor)
{
    // An unknown anchor yields (0, 0), which is also the proper result for anchor 6, the lower
    // left, so callers cannot tell the two apart.
    if (anchor < 0 || anchor >= kAnchorCount)
        return Vector2(0.0f, 0.0f);
    // Anchors run row by row from the top left. Anchor 5 has column 5 % 3 = 2, giving x = 1, and
    // row 5 / 3 = 1, giving 0.5 from the top and y = 0.5: the middle of the right edge.
    const float column = static_cast<float>(anchor % kAnchorColumns) * 0.5f;
    const float rowFromTop = static_cast<float>(anchor / kAnchorColumns) * 0.5f;
    // Rows count downwards while pivots count upwards, hence the subtraction.
    return Vector2(column, 1.0f - rowFromTop);
}

// --- Text: drawing ----------------------------------------------------------------------------------
Texture* Text::GetMainTexture()
{
    Font* font = GetFont();
    if (TavixEngine::Object::IsAlive(font))
    {
        // Glyphs live in the texture of the font's own material, so that is tried first. A missing
        // or destroyed link in the chain falls through to the graphic's material, then to the base
        // class.
        auto* fontMaterial = VortanAs<Material>(font->get_material());
        if (TavixEngine::Object::IsAlive(fontMaterial))
        {
            Texture* texture = fontMaterial->GetMainTexture();
            if (TavixEngine::Object::IsAlive(texture))
                return texture;
        }
    }
    if (TavixEngine::Object::IsAlive(material))
        return material->GetMainTexture();
    return Graphic::GetMainTexture();
}

void Text::UploadGeometry()
{
    // Without a font (none set, or destroyed) the last mesh stays.
    if (TavixEngine::Object::IsAlive(GetFont()))
        Graphic::UploadGeometry();
}

void Text::OnPopulateMesh(VertexHelper* helper)
{
    // Returns before the helper is cleared, so without a live font whatever it holds is left
    // alone.
    if (!TavixEngine::Object::IsAlive(GetFont()))
        return;
    // Generating text can make a dynamic font rebuild its texture, which calls back into this text
    // through the tracker. The flag makes OnFontTextureRebuilt ignore that, so the fill is not
    // re-entered halfway.
    suppressFontRebuildCallback = true;
    const TextGenerationSettings settings = BuildGeneratorSettings(GetRectTransform()->get_rect().GetSize());
    TextGenerator* generator = GetTextGenerator();
    generator->PopulateWithErrors(ContentOrEmpty(), settings, get_gameObject());

    auto* verts = generator->get_verts();
    // The generator works in pixels and the mesh in canvas units. With 2 pixels per unit,
    // positions are multiplied by 0.5.
    const float unitsPerPixel = 1.0f / TextPixelsPerUnit();
    // The generator ends its list with one quad that is never drawn.
    const int32_t count = verts->get_Count() - kQuadCorners;
    // Clearing comes before the count test, so a text that has become empty also loses its old
    // quads.
    helper->Clear();
    if (count > 0)
    {
        // Only the first vertex is snapped to the pixel grid, and its correction is applied to all
        // the others. If snapping moves its x from 10.3 to 10, every corner shifts by -0.3, so the
        // spacing between glyphs is kept.
        const Vector3 firstPosition = verts->get_Item(0).position;
        const Vector2 first(firstPosition.x * unitsPerPixel, firstPosition.y * unitsPerPixel);
        const Vector2 offset = Vector2::Subtract(SnapPointToPixels(first), first);
        // A negligible offset is treated as none, which lets the scaling leave out the addition.
        const bool shift = Vector2::ApproxNotEqual(offset, Vector2(0.0f, 0.0f));
        UIVertex* scratch = quadScratch->Data();
        // The vertex is taken by value, so the generator's own list is not altered and can be
        // reused while it stays valid.
        const auto scaled = [&](UIVertex vertex) {
            vertex.position = VertexHelper::ScaledPosition(vertex.position, unitsPerPixel, shift, offset);
            return vertex;
        };
        // Clear found every stream: the whole quads go at once, and the scratch quad ends holding the
        // last corners, as one quad after another leaves it.
        const UIVertex* corners = verts->_items->Data();
        helper->AppendQuadRun(corners, count / kQuadCorners, unitsPerPixel, shift, offset);
        // With 12 vertices this covers 8 to 11, and the remainder by kQuadCorners puts them in
        // slots 0 to 3.
        for (int32_t i = std::max(0, count - kQuadCorners); i < count; ++i)
            scratch[i % kQuadCorners] = scaled(corners[i]);
    }
    // From here on a font rebuild reaches this text again.
    suppressFontRebuildCallback = false;
}

// --- Text: layout sizes -----------------------------------------------------------------------------
float Text::get_desiredWidth()
{
    // Zero extents mean the current rect has no influence on the width asked for.
    const TextGenerationSettings settings = BuildGeneratorSettings(Vector2(0.0f, 0.0f));
    // The generator measures in pixels, so a width of 200 at 2 pixels per unit is reported as 100.
    return GetLayoutTextGenerator()->GetPreferredWidth(ContentOrEmpty(), settings) / TextPixelsPerUnit();
}

float Text::get_desiredHeight()
{
    // Wrapping makes the height depend on the width, so the current rect's width is passed in and
    // must be settled before this value is meaningful. The height stays 0, as it is the unknown.
    const TextGenerationSettings settings = BuildGeneratorSettings(Vector2(GetPixelSnappedRect().GetWidth(), 0.0f));
    return GetLayoutTextGenerator()->GetPreferredHeight(ContentOrEmpty(), settings) / TextPixelsPerUnit();
}

// --- Text: font rebuilds and engine messages --------------------------------------------------------
void Text::OnFontTextureRebuilt()
{
    // The flag is set while this text is filling its own mesh, when the generator is already
    // producing new output.
    if (HasBeenDestroyed() || suppressFontRebuildCallback)
        return;
    // The cached vertices carry coordinates into the old font texture, so they must be generated
    // again. This comes before the live test, so a text that isn't live drops its stale output
    // too.
    GetTextGenerator()->Invalidate();
    if (!IsLiveOf(this))
        return;
    // While the rebuild queue is being worked through, the mesh is uploaded directly instead of
    // marking the text dirty, which would ask for another rebuild in the middle of the current
    // one.
    if (CanvasRebuildQueue::IsRebuildingGraphicsNow() || CanvasRebuildQueue::IsRebuildingLayoutNow())
        VortanCallVirtual<&Graphic::UploadGeometry>(this);
    else
        VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

void Text::OnEnable()
{
    MaskAwareGraphic::OnEnable();
    // A disabled text has left the tracker and may have missed rebuilds of its font, so cached
    // output cannot be relied on.
    GetTextGenerator()->Invalidate();
    FontRebuildTracker::Register(this);
}

void Text::OnDisable()
{
    // Mirrors OnEnable in reverse: the text leaves the tracker before the base class shuts down,
    // so no font rebuild reaches it from then on unless it is registered again.
    FontRebuildTracker::Unregister(this);
    MaskAwareGraphic::OnDisable();
}

void Text::Reset()
{
    // Going through SetFont rather than writing the field keeps the tracker's table in step and
    // marks the text dirty.
    SetFont(Resources::GetBuiltinResource<Font>(System::String::New(kBuiltinFontName)));
}
