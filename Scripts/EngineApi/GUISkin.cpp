/*
 * Holds a skin's twenty built-in styles and its custom ones, and finds them by name without regard
 * to case. The setters for font, slots and custom styles go through Apply, which rebuilds the name
 * cache; FindStyle and GetStyles build it on first use if it is still null. GetStyle adds a
 * fallback to an error style shared by all skins. MakeCurrent makes one skin the active one, sets
 * the default font from it and notifies the s_SkinChanged subscribers.
 */
#include "Scripts/EngineApi/GUISkin.h"

#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/Logging.h"

VORTAN_CLASS_BEGIN(TavixEngine::GUISettings, TavixEngine::kImage, "TavixEngine", "GUISettings",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_OptionFlag1, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_OptionFlag2, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_CursorColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_CursorFlashSpeed, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_SelectionColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_cursorColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_cursorFlashSpeed, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Internal_GetCursorFlashSpeed, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_selectionColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUISkin, TavixEngine::kImage, "TavixEngine", "GUISkin", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Font, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style1, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Button, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style3, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style5, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style6, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style7, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style8, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style9, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style10, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style11, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style12, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style13, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style14, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style15, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style16, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style17, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style18, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style19, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Style20, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_CustomStyles, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Data saved under the field name customStyles still loads into this field.
    VORTAN_FIELD_ATTRIBUTE(m_CustomStyles, TavixEngine::Serialization::FormerlySerializedAsAttribute, "customStyles");
    VORTAN_FIELD(m_Settings, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Not marked for serialization: the cache is derived from the styles and can be rebuilt.
    VORTAN_FIELD(m_StyleCache, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_ErrorStyle, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_SkinChanged, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(current, kVortanFieldAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_font, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_font, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style1, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style1, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_button, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_button, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style3, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style3, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_label, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_label, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style5, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style5, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style6, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style6, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style7, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style7, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style8, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style8, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style9, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style9, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style10, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style10, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style11, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style11, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style12, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style12, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style13, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style13, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style14, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style14, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style15, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style15, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style16, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style16, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style17, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style17, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style18, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style18, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style19, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style19, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_style20, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style20, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_customStyles, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_customStyles, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_settings, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_error, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Apply, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BuildStyleCache, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FindStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(MakeCurrent, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetStyles, kVortanMethodAttrPublic);
    VORTAN_METHOD(ClearStatics, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// The registration names of slots 1 to 20.
const char* const kSlotNames[TavixEngine::GUISkin::kSlotCount] = {
    "box",         "button",        "toggle",         "label",          "textfield",    "textarea",    "window",
    "horizontalslider", "horizontalsliderthumb", "verticalslider", "verticalsliderthumb", "horizontalscrollbar",
    "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton", "verticalscrollbar",
    "verticalscrollbarthumb", "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview"};

// The cache's insertion order: slot 7 comes before slots 5 and 6.
constexpr int kInsertionOrder[TavixEngine::GUISkin::kSlotCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The key a name is cached under: every unit folded to upper case (ASCII and Latin-1 letters), so two
// names that differ only in case find one entry.
System::String* FoldedKey(System::String* name)
{
    if (name == nullptr)
        return nullptr;
    const int32_t length = name->Length();
    const char16_t* units = name->Chars();
    bool hasLower = false;
    // Stops at the first lower-case letter. A name without one is returned as it is, with no new
    // string made.
    for (int32_t i = 0; i < length && !hasLower; ++i)
        hasLower = (units[i] >= u'a' && units[i] <= u'z') || (units[i] >= 0xE0 && units[i] <= 0xFE && units[i] != 0xF7);
    if (!hasLower)
        return name;
    // The folding is done in a new string, so the caller's name keeps its case.
    System::String* folded = System::String::New(units, length);
    char16_t* out = folded->Chars();
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = out[i];
        // Upper case lies 0x20 below lower case in both ranges: 'b' (0x62) becomes 'B' (0x42), and
        // 0xE9 becomes 0xC9. 0xF7 is the division sign, not a letter, and folding it would give
        // the multiplication sign. 0xFF is left alone because its upper case lies outside Latin-1.
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            out[i] = char16_t(c - 0x20);
    }
    return folded;
}
} // namespace

namespace TavixEngine
{
GUIStyle* GUISkin::s_ErrorStyle = nullptr;
System::Action* GUISkin::s_SkinChanged = nullptr;
GUISkin* GUISkin::current = nullptr;

// --- GUISettings ------------------------------------------------------------------------------------
float GUISettings::get_cursorFlashSpeed()
{
    // A negative value or not a number: the engine's speed.
    if (m_CursorFlashSpeed >= 0.0f)
        return m_CursorFlashSpeed;
    // Zero doesn't get here: it counts as a set value and is returned unchanged.
    return Internal_GetCursorFlashSpeed();
}

float GUISettings::Internal_GetCursorFlashSpeed()
{
    return VortanCallInternal<GUISettings_Internal_GetCursorFlashSpeed>();
}

// --- GUISkin ----------------------------------------------------------------------------------------
GUISkin::GUISkin()
{
    m_Settings = VortanNew<GUISettings>();
    // Null means not built yet, which FindStyle and GetStyles test for.
    m_StyleCache = nullptr;
    // One empty element, which BuildStyleCache skips.
    m_CustomStyles = System::ArrayOf<GUIStyle*>::New(1);
}

// Slots count from 1, so slot 7 reads index 6, "window". The caller must stay within 1 to
// kSlotCount; the index isn't checked.
const char* GUISkin::SlotName(int slot)
{
    return kSlotNames[slot - 1];
}

void GUISkin::set_font(Font* value)
{
    m_Font = value;
    // Only the active skin may change the default font. Another skin's font takes effect when
    // MakeCurrent runs on it.
    if (TavixEngine::Object::Equal(current, this))
        GUIStyle::SetDefaultFont(value);
    Apply();
}

// Reaches the slot by its offset from m_Style1: slot 4 is index 3, m_Label. The twenty style
// members must therefore stay next to each other in slot order. A null style is accepted, because
// the rebuild in Apply puts a new one in its place.
void GUISkin::SetSlot(int slot, GUIStyle* style)
{
    (&m_Style1)[slot - 1] = style;
    Apply();
}

// The array is kept, not copied. Replacing one of its elements later doesn't change name lookups
// until the cache is built again.
void GUISkin::set_customStyles(System::ArrayOf<GUIStyle*>* value)
{
    m_CustomStyles = value;
    Apply();
}

// Made on first use. The red text and the height stretching come from BuildStyleCache, not from
// here.
GUIStyle* GUISkin::get_error()
{
    if (s_ErrorStyle == nullptr)
        s_ErrorStyle = VortanNew<GUIStyle>();
    return s_ErrorStyle;
}

// A null array is logged but doesn't stop the rebuild, which then covers the built-in slots alone.
void GUISkin::Apply()
{
    if (m_CustomStyles == nullptr)
        Debug::Log(System::String::New("custom styles is null"));
    BuildStyleCache();
}

// Fills empty slots first, since the later loop calls set_name on each slot's style. Built-in
// styles are entered next and custom ones last, so the custom ones can replace them.
void GUISkin::BuildStyleCache()
{
    for (int slot : kInsertionOrder)
    {
        if (GetSlot(slot) == nullptr)
            (&m_Style1)[slot - 1] = VortanNew<GUIStyle>();
    }
    // Starting from an empty dictionary drops names that belonged to replaced styles.
    m_StyleCache = System::Collections::Generic::Dictionary<System::String*, GUIStyle*>::New();
    for (int slot : kInsertionOrder)
    {
        System::String* name = System::String::New(SlotName(slot));
        m_StyleCache->set_Item(FoldedKey(name), GetSlot(slot));
        // Overwrites whatever name the style had. One object placed in slots 5 and 7 is found
        // under both keys but ends up named "textfield", because slot 7 is handled before slot 5.
        GetSlot(slot)->set_name(name);
    }
    if (m_CustomStyles != nullptr)
    {
        // A custom style called "Button" has the key BUTTON and so takes over the lookup of slot
        // 2, while m_Button itself is unchanged. Among custom styles whose names differ only in
        // case, the last one wins.
        for (GUIStyle* style : *m_CustomStyles)
        {
            if (style != nullptr)
                m_StyleCache->set_Item(FoldedKey(style->get_name()), style);
        }
    }
    GUIStyle* error = get_error();
    // The error style fills the height and has red text, so a control with a missing style stands
    // out.
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

// Returns null for an unknown name and for a destroyed skin, and logs an error only for the
// latter. "button" and "Button" both look up BUTTON.
GUIStyle* GUISkin::FindStyle(System::String* styleName)
{
    if (!TavixEngine::Object::IsAlive(this))
    {
        Debug::LogError(System::String::New("GUISkin is missing: it was destroyed, or never made as an asset."));
        return nullptr;
    }
    if (m_StyleCache == nullptr)
        BuildStyleCache();
    GUIStyle* style = nullptr;
    // Checked here because FoldedKey passes null through, and null can't be a dictionary key.
    if (styleName == nullptr)
        VortanRaiseArgumentNull("key");
    m_StyleCache->TryGetValue(FoldedKey(styleName), style);
    return style;
}

// Unlike FindStyle, answers an unknown name with a warning and the error style, so the caller
// still has a style to draw with.
GUIStyle* GUISkin::GetStyle(System::String* styleName)
{
    if (GUIStyle* style = FindStyle(styleName))
        return style;
    // The warning includes the event type, so a failed lookup with no current event throws instead
    // of returning the error style. A successful lookup needs no event.
    Event* current = Event::get_current();
    if (current == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    System::String* text = System::String::Concat(System::String::New("Unable to find style '"), styleName);
    text = System::String::Concat(text, System::String::New("' in skin '"));
    // A destroyed skin has no name left to show.
    text = System::String::Concat(text, TavixEngine::Object::IsAlive(this) ? get_name() : System::String::Empty());
    text = System::String::Concat(text, System::String::New("' "));
    text = System::String::Concat(text, VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(current->get_type())));
    Debug::LogWarning(text);
    return get_error();
}

// The skin and the default font are both set before subscribers are called, so a handler that
// reads them sees the new values. With no subscriber the delegate is null.
void GUISkin::MakeCurrent()
{
    current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (s_SkinChanged != nullptr)
        s_SkinChanged->Invoke();
}

System::ArrayOf<GUIStyle*>* GUISkin::GetStyles()
{
    if (m_StyleCache == nullptr)
        BuildStyleCache();
    // The size is the number of distinct keys. Twenty slots plus two custom styles, "label" and
    // "Header", give 21 entries, because "label" replaces the built-in one.
    auto* styles = System::ArrayOf<GUIStyle*>::New(m_StyleCache->get_Count());
    int64_t i = 0;
    // The callback runs once per entry and raises i each time, so the array is filled exactly.
    m_StyleCache->ForEach([&](System::String*, GUIStyle* style) { styles->Data()[i++] = style; });
    return styles;
}

// Drops the active skin and the error style, which get_error makes again on demand. The
// s_SkinChanged subscribers and the caches of the individual skins are kept.
void GUISkin::ClearStatics()
{
    current = nullptr;
    s_ErrorStyle = nullptr;
}
} // namespace TavixEngine
