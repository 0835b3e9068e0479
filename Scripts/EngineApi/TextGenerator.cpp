/*
 * Lays out text through the engine and caches the outcome for the script side. A request is
 * compared with the last text and settings; only a difference reaches the native layout, which
 * also marks the vertex, character and line lists as stale. Those lists are fetched from the
 * engine on first access after a layout and reused until the next one. Measuring width or height
 * runs through the same cache, so it replaces the current layout. The native side is set up in the
 * constructor, before any populate.
 */
#include "Scripts/EngineApi/TextGenerator.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/TextBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"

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

namespace
{
// Each refusal names the field and the type it belongs to. The registrations below use them to
// refuse marshalling of these two classes.
constexpr VortanMarshalRefusalText kSettingsRefusal{"font", "TextGenerationSettings", true};
constexpr VortanMarshalRefusalText kGeneratorRefusal{"m_LastSettings", "TextGenerator", false};

// Capacities the lists start with, so a paragraph of the constructor's size fetches without growing.
constexpr int32_t kVerticesPerCharacter = 4;
constexpr int32_t kInitialLineCapacity = 20;

// The overflow mode that lets text run past its extents.
constexpr int32_t kOverflow = 1;

// Error bits of a populate, as the engine reports them.
constexpr uint32_t kFontSizeIgnored = 1u;
constexpr uint32_t kFontStyleIgnored = 2u;

// The placeholder takes the font's name in the two warnings, while the two errors below are given
// the font object itself.
constexpr const char* kSizeStyleWarning =
    "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic.";
constexpr const char* kBestFitWarning = "BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic.";
constexpr const char* kSizeIgnoredError = "Font '{0}' is not dynamic, which is required to override its size";
constexpr const char* kStyleIgnoredError = "Font '{0}' is not dynamic, which is required to override its style";

System::ArrayOf<System::Object*>* OneArgument(System::Object* argument)
{
    // The log functions take their format arguments as a managed array, even for a single value.
    auto* arguments = System::ArrayOf<System::Object*>::New(1);
    (*arguments)[0] = argument;
    return arguments;
}

template <class T>
System::Collections::Generic::List<T>* NewListWithCapacity(int32_t capacity)
{
    auto* list = System::Collections::Generic::List<T>::New();
    // Replaces only the backing array. The list's element count is not touched, so it still starts
    // out empty.
    list->_items = System::ArrayOf<T>::New(capacity);
    return list;
}
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::TextGenerationSettings, TavixEngine::kImage, "TavixEngine", "TextGenerationSettings",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(font, kVortanFieldAttrPublic);
    VORTAN_FIELD(color, kVortanFieldAttrPublic);
    VORTAN_FIELD(fontSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(lineSpacing, kVortanFieldAttrPublic);
    VORTAN_FIELD(richText, kVortanFieldAttrPublic);
    VORTAN_FIELD(scaleFactor, kVortanFieldAttrPublic);
    VORTAN_FIELD(fontStyle, kVortanFieldAttrPublic);
    VORTAN_FIELD(alignment, kVortanFieldAttrPublic);
    VORTAN_FIELD(alignByGeometry, kVortanFieldAttrPublic);
    VORTAN_FIELD(resizeForBestFit, kVortanFieldAttrPublic);
    VORTAN_FIELD(resizeMinSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(resizeMaxSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(updateBounds, kVortanFieldAttrPublic);
    VORTAN_FIELD(verticalOverflow, kVortanFieldAttrPublic);
    VORTAN_FIELD(horizontalOverflow, kVortanFieldAttrPublic);
    VORTAN_FIELD(generationExtents, kVortanFieldAttrPublic);
    VORTAN_FIELD(pivot, kVortanFieldAttrPublic);
    VORTAN_FIELD(outOfBoundsFlag, kVortanFieldAttrPublic);
    VORTAN_METHOD(CompareColors, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CompareVector2, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Equals, kVortanMethodAttrPublic);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kSettingsRefusal>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TextGenerator, TavixEngine::kImage, "TavixEngine", "TextGenerator",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_IMPLEMENTS(System::IDisposable);
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LastText, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LastSettings, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Populated, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LastResult, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Vertices, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Characters, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Lines, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_VerticesFetched, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CharactersFetched, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LinesFetched, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dispose_cpp, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dispose, kVortanMethodSlot);
    VORTAN_METHOD(Invalidate, kVortanMethodAttrPublic);
    VORTAN_METHOD(Populate, kVortanMethodAttrPublic);
    VORTAN_METHOD(PopulateWithErrors, kVortanMethodAttrPublic);
    VORTAN_METHOD(PopulateWithError, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PopulateAlways, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetPreferredWidth, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPreferredHeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_rectExtents, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(INTERNAL_get_rectExtents, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_characterCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_characterCountVisible, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_lineCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetVerticesInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetCharactersInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetLinesInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_verts, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_characters, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_lines, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kGeneratorRefusal>);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

using TavixEngine::TextGenerationSettings;

// Compares with a tolerance, so tiny rounding differences in a colour do not force a new layout.
bool TextGenerationSettings::CompareColors(Color a, Color b)
{
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) &&
           Mathf::Approximately(a.a, b.a);
}

bool TextGenerationSettings::CompareVector2(Vector2 a, Vector2 b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}

bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    // Decides whether PopulateWithError may reuse the last layout. Floats are compared
    // approximately, integers and flags exactly, and the font through Object::Equal instead of by
    // raw pointer. A new field that affects the layout has to be added here, or a change to it
    // alone would return the old result.
    return CompareColors(color, other.color) && fontSize == other.fontSize && Mathf::Approximately(scaleFactor, other.scaleFactor) &&
           resizeMinSize == other.resizeMinSize && resizeMaxSize == other.resizeMaxSize &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && alignment == other.alignment &&
           richText == other.richText && alignByGeometry == other.alignByGeometry && resizeForBestFit == other.resizeForBestFit &&
           updateBounds == other.updateBounds && verticalOverflow == other.verticalOverflow &&
           horizontalOverflow == other.horizontalOverflow && CompareVector2(generationExtents, other.generationExtents) &&
           CompareVector2(pivot, other.pivot) && TavixEngine::Object::Equal(font, other.font);
}

// Reserves room for one character more than asked for, at four vertices each: a capacity of 50
// gives 204 vertices and 51 characters. The line list starts at 20 whatever the argument is.
TextGenerator::TextGenerator(int32_t initialCapacity)
    : m_Vertices(NewListWithCapacity<UIVertex>((initialCapacity + 1) * kVerticesPerCharacter)),
      m_Characters(NewListWithCapacity<UICharInfo>(initialCapacity + 1)),
      m_Lines(NewListWithCapacity<UILineInfo>(kInitialLineCapacity))
{
    // Creates the native side, which the internal calls on this object work with.
    Init();
}

TextGenerationSettings TextGenerator::ValidatedSettings(const TextGenerationSettings& settings)
{
    // Works on a copy, because the caller's settings stay untouched and are also what the cache
    // remembers.
    TextGenerationSettings validated = settings;
    const bool fontAlive = TavixEngine::Object::IsAlive(settings.font);
    // The alive test comes first so that get_dynamic is not called on a missing or destroyed font.
    // A dynamic font supports every override, so its settings pass unchanged.
    if (fontAlive && settings.font->get_dynamic())
        return validated;
    // Zero for both means that no override was requested, so a static font with plain settings
    // causes no warning.
    if (validated.fontSize != 0 || validated.fontStyle != 0)
    {
        // A dead font has no name to report, so its overrides are reset silently.
        if (fontAlive)
            Debug::LogWarningFormatted(settings.font, System::String::New(kSizeStyleWarning), OneArgument(settings.font->get_name()));
        validated.fontSize = 0;
        validated.fontStyle = 0;
    }
    if (validated.resizeForBestFit)
    {
        if (fontAlive)
            Debug::LogWarningFormatted(settings.font, System::String::New(kBestFitWarning), OneArgument(settings.font->get_name()));
        // Best fit is checked separately from size and style, so one call can log both warnings.
        validated.resizeForBestFit = false;
    }
    return validated;
}

bool TextGenerator::PopulateWithErrors(System::String* text, const TextGenerationSettings& settings, TavixEngine::Object* context)
{
    const uint32_t error = PopulateWithError(text, settings);
    // Zero is the only success. Any other value returns false, even if neither known bit is set
    // and nothing is logged.
    if (error == 0)
        return true;
    // Tested independently of the style bit, so a result of 3 logs two errors. A repeated request
    // answered from the cache carries the same bits and logs them again.
    if ((error & kFontSizeIgnored) != 0)
        Debug::LogErrorFormatted(context, System::String::New(kSizeIgnoredError), OneArgument(settings.font));
    if ((error & kFontStyleIgnored) != 0)
        Debug::LogErrorFormatted(context, System::String::New(kStyleIgnoredError), OneArgument(settings.font));
    return false;
}

uint32_t TextGenerator::PopulateWithError(System::String* text, const TextGenerationSettings& settings)
{
    // The populated flag guards the first call, when there is no earlier text or result to compare
    // with. On a match the stored error is returned and the engine is not called.
    if (m_Populated && System::String::op_Equality(text, m_LastText) && settings.Equals(m_LastSettings))
        return static_cast<uint32_t>(m_LastResult);
    m_LastResult = static_cast<int32_t>(PopulateAlways(text, settings));
    return static_cast<uint32_t>(m_LastResult);
}

uint32_t TextGenerator::PopulateAlways(System::String* text, const TextGenerationSettings& settings)
{
    m_LastText = text;
    m_Populated = true;
    // The lists still hold the previous layout, so clearing the three flags makes each getter
    // fetch again on its next use.
    m_VerticesFetched = false;
    m_CharactersFetched = false;
    m_LinesFetched = false;
    // Keeps the settings as requested, not as validated. Otherwise a static font with a size of 14
    // would be stored as 0, the same request would never match, and each repeat would lay out and
    // warn again.
    m_LastSettings = settings;
    TextGenerationSettings v = ValidatedSettings(settings);
    uint32_t error = 0;
    // The arguments are positional and many share a type, so swapping two neighbours, such as the
    // resize limits, would still compile. The engine writes its error bits into the last one.
    VortanCallInternal<TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
        this, text, v.font, std::bit_cast<ColorRGBAf>(v.color), v.fontSize, v.scaleFactor, v.lineSpacing, v.fontStyle, v.richText,
        v.resizeForBestFit, v.resizeMinSize, v.resizeMaxSize, v.verticalOverflow, v.horizontalOverflow, v.updateBounds, v.alignment,
        v.generationExtents.x, v.generationExtents.y, v.pivot.x, v.pivot.y, v.outOfBoundsFlag, v.alignByGeometry, error);
    m_LastResult = static_cast<int32_t>(error);
    return error;
}

float TextGenerator::GetPreferredWidth(System::String* text, const TextGenerationSettings& settings)
{
    // Measures with a changed copy. Both directions may overflow, so the caller's extents do not
    // limit the measured width.
    TextGenerationSettings measuring = settings;
    measuring.verticalOverflow = kOverflow;
    measuring.horizontalOverflow = kOverflow;
    measuring.updateBounds = true;
    // The measurement becomes the cached layout: the list getters now describe it, and populating
    // with the caller's own settings lays out again if they differ. Repeating the same measurement
    // is answered from the cache.
    PopulateWithError(text, measuring);
    return get_rectExtents().m_Width;
}

float TextGenerator::GetPreferredHeight(System::String* text, const TextGenerationSettings& settings)
{
    TextGenerationSettings measuring = settings;
    // Only the vertical mode is changed. The horizontal one stays the caller's, since the height
    // depends on where lines break within the given width.
    measuring.verticalOverflow = kOverflow;
    measuring.updateBounds = true;
    PopulateWithError(text, measuring);
    return get_rectExtents().m_Height;
}

TextGenerator::List<TavixEngine::UIVertex>* TextGenerator::get_verts()
{
    // The flag is set only after the fetch, so an exception in between leaves it clear and the
    // next access tries again.
    if (!m_VerticesFetched)
    {
        GetVertices(m_Vertices);
        m_VerticesFetched = true;
    }
    // Callers get the generator's own list, not a copy. It is the same object each time, so a
    // reference kept across a later layout sees its contents replaced at the next fetch.
    return m_Vertices;
}

TextGenerator::List<TavixEngine::UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CharactersFetched)
    {
        // Has its own flag, so reading only the characters does not also fetch vertices or lines.
        GetCharacters(m_Characters);
        m_CharactersFetched = true;
    }
    return m_Characters;
}

TextGenerator::List<TavixEngine::UILineInfo>* TextGenerator::get_lines()
{
    if (!m_LinesFetched)
    {
        // Follows the same rule as the other two lists: one fetch per layout, on first access.
        GetLines(m_Lines);
        m_LinesFetched = true;
    }
    return m_Lines;
}

void TextGenerator::Init()
{
    VortanCallInternal<TextGenerator_Init>(this);
}

void TextGenerator::Dispose_cpp()
{
    VortanCallInternal<TextGenerator_Dispose_cpp>(this);
}

TavixEngine::Rect TextGenerator::get_rectExtents()
{
    // Starts zeroed, so the rectangle is defined before the internal call writes to it.
    Rect rect{};
    INTERNAL_get_rectExtents(rect);
    return rect;
}

void TextGenerator::INTERNAL_get_rectExtents(Rect& rect)
{
    // The engine writes straight into the caller's Rect, which works only while Rect and Rectf
    // share one layout. Unlike bit_cast, this cast compiles even if their sizes differ.
    VortanCallInternal<TextGenerator_INTERNAL_get_rectExtents>(this, reinterpret_cast<Rectf&>(rect));
}

int32_t TextGenerator::get_characterCount()
{
    // Asked of the engine on each call; unlike the lists, the counts are not cached on this
    // object.
    return VortanCallInternal<TextGenerator_get_characterCount>(this);
}

int32_t TextGenerator::get_lineCount()
{
    return VortanCallInternal<TextGenerator_get_lineCount>(this);
}

void TextGenerator::GetVerticesInternal(System::Object* vertices)
{
    // The list goes over as a plain object, so the compiler does not check its element type. It
    // has to be the UIVertex list, as the two methods below need the character and line lists.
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
