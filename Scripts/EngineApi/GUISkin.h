#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/GUIStyle.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// A skin: a font, twenty style slots, custom styles and the cursor settings. Styles are found by name
// (case-insensitive) in a cache rebuilt whenever the skin's content is set.
namespace TavixEngine
{
class GUISettings : public System::Object
{
    VORTAN_CLASS(GUISettings, System::Object)

public:
    Color get_cursorColor() { return m_CursorColor; }
    // The field when it is not negative, else the engine's speed.
    float get_cursorFlashSpeed();
    static float Internal_GetCursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }

    bool m_OptionFlag1 = true;
    bool m_OptionFlag2 = true;
    Color m_CursorColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_CursorFlashSpeed = -1.0f;
    Color m_SelectionColor{0.5f, 0.5f, 1.0f, 1.0f};
};

class GUISkin : public ScriptableObject
{
    VORTAN_CLASS(GUISkin, ScriptableObject)

public:
    static constexpr int kSlotCount = 20;
    using SkinChangedCallback = System::Action;

    GUISkin();
    void OnEnable() { Apply(); }

    Font* get_font() { return m_Font; }
    void set_font(Font* value);
    // Slot 1 to 20.
    GUIStyle* GetSlot(int slot) { return (&m_Style1)[slot - 1]; }
    void SetSlot(int slot, GUIStyle* style);
    GUIStyle* get_style1() { return m_Style1; }
    void set_style1(GUIStyle* value) { SetSlot(1, value); }
    GUIStyle* get_button() { return m_Button; }
    void set_button(GUIStyle* value) { SetSlot(2, value); }
    GUIStyle* get_style3() { return m_Style3; }
    void set_style3(GUIStyle* value) { SetSlot(3, value); }
    GUIStyle* get_label() { return m_Label; }
    void set_label(GUIStyle* value) { SetSlot(4, value); }
    GUIStyle* get_style5() { return m_Style5; }
    void set_style5(GUIStyle* value) { SetSlot(5, value); }
    GUIStyle* get_style6() { return m_Style6; }
    void set_style6(GUIStyle* value) { SetSlot(6, value); }
    GUIStyle* get_style7() { return m_Style7; }
    void set_style7(GUIStyle* value) { SetSlot(7, value); }
    GUIStyle* get_style8() { return m_Style8; }
    void set_style8(GUIStyle* value) { SetSlot(8, value); }
    GUIStyle* get_style9() { return m_Style9; }
    void set_style9(GUIStyle* value) { SetSlot(9, value); }
    GUIStyle* get_style10() { return m_Style10; }
    void set_style10(GUIStyle* value) { SetSlot(10, value); }
    GUIStyle* get_style11() { return m_Style11; }
    void set_style11(GUIStyle* value) { SetSlot(11, value); }
    GUIStyle* get_style12() { return m_Style12; }
    void set_style12(GUIStyle* value) { SetSlot(12, value); }
    GUIStyle* get_style13() { return m_Style13; }
    void set_style13(GUIStyle* value) { SetSlot(13, value); }
    GUIStyle* get_style14() { return m_Style14; }
    void set_style14(GUIStyle* value) { SetSlot(14, value); }
    GUIStyle* get_style15() { return m_Style15; }
    void set_style15(GUIStyle* value) { SetSlot(15, value); }
    GUIStyle* get_style16() { return m_Style16; }
    void set_style16(GUIStyle* value) { SetSlot(16, value); }
    GUIStyle* get_style17() { return m_Style17; }
    void set_style17(GUIStyle* value) { SetSlot(17, value); }
    GUIStyle* get_style18() { return m_Style18; }
    void set_style18(GUIStyle* value) { SetSlot(18, value); }
    GUIStyle* get_style19() { return m_Style19; }
    void set_style19(GUIStyle* value) { SetSlot(19, value); }
    GUIStyle* get_style20() { return m_Style20; }
    void set_style20(GUIStyle* value) { SetSlot(20, value); }
    System::ArrayOf<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(System::ArrayOf<GUIStyle*>* value);
    GUISettings* get_settings() { return m_Settings; }
    static GUIStyle* get_error();

    void Apply();
    void BuildStyleCache();
    GUIStyle* FindStyle(System::String* styleName);
    GUIStyle* GetStyle(System::String* styleName);
    void MakeCurrent();
    // The cached styles in the cache's order.
    System::ArrayOf<GUIStyle*>* GetStyles();
    static void ClearStatics();
    static const char* SlotName(int slot);

    Font* m_Font;
    GUIStyle* m_Style1;
    GUIStyle* m_Button;
    GUIStyle* m_Style3;
    GUIStyle* m_Label;
    GUIStyle* m_Style5;
    GUIStyle* m_Style6;
    GUIStyle* m_Style7;
    GUIStyle* m_Style8;
    GUIStyle* m_Style9;
    GUIStyle* m_Style10;
    GUIStyle* m_Style11;
    GUIStyle* m_Style12;
    GUIStyle* m_Style13;
    GUIStyle* m_Style14;
    GUIStyle* m_Style15;
    GUIStyle* m_Style16;
    GUIStyle* m_Style17;
    GUIStyle* m_Style18;
    GUIStyle* m_Style19;
    GUIStyle* m_Style20;
    System::ArrayOf<GUIStyle*>* m_CustomStyles;
    GUISettings* m_Settings;
    // Keys are the names folded to upper case, so lookups ignore case the ordinal way.
    System::Collections::Generic::Dictionary<System::String*, GUIStyle*>* m_StyleCache;

    static GUIStyle* s_ErrorStyle;
    static System::Action* s_SkinChanged;
    static GUISkin* current;
};
} // namespace TavixEngine
