#include "Scripts/EngineApi/GUIStyle.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Runtime/Vortan/InternalCalls/ValueWrapperBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUISkin.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Texture.h"

// The record's address is the first field, right after the 16-byte header.
static_assert(sizeof(System::Object) == 16 && sizeof(TavixEngine::RectOffset) == 16 + 2 * sizeof(void*) &&
                  sizeof(TavixEngine::GUIStyleState) == 16 + 3 * sizeof(void*),
              "wrapper layouts");

namespace
{
// Each names its first reference field.
constexpr VortanMarshalRefusalText kRectOffsetRefusal{"m_SourceStyle", "RectOffset", true};
constexpr VortanMarshalRefusalText kGUIStyleStateRefusal{"m_SourceStyle", "GUIStyleState", true};
constexpr VortanMarshalRefusalText kGUIStyleRefusal{"m_Normal", "GUIStyle", true};
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::RectOffset, TavixEngine::kImage, "TavixEngine", "RectOffset",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_NativePtr, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_SourceStyle, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kRectOffsetRefusal>);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Cleanup, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_left, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_left, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_right, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_right, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_top, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_top, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_bottom, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_bottom, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_horizontal, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_vertical, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUIStyleState, TavixEngine::kImage, "TavixEngine", "GUIStyleState",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_NativePtr, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_SourceStyle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Background, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kGUIStyleStateRefusal>);
    VORTAN_METHOD(FromStyle, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FromStyleDuringLoad, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Cleanup, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetBackgroundInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetBackgroundInternalFromDeserialization, kVortanMethodAttrPrivate);
    VORTAN_METHOD(set_textColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(INTERNAL_set_textColor, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUIStyle, TavixEngine::kImage, "TavixEngine", "GUIStyle", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_NativePtr, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kGUIStyleRefusal>);
    VORTAN_FIELD(m_Hover, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Active, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Focused, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_OnNormal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_OnHover, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_OnActive, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_OnFocused, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Border, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Padding, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Margin, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Overflow, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Font, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(showKeyboardFocus, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(s_NoneStyle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(NewCopy, kVortanMethodAttrPublic);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(InitCopy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Cleanup, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_none, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ResetNoneStyle, kVortanMethodAttrPublic);
    VORTAN_METHOD(BuildReferencesAfterLoad, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FromName, kVortanMethodAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(INTERNAL_CALL_GetStyleStatePtr, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AssignStyleState, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_GetRectOffsetPtr, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AssignRectOffset, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_normal, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_normal, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_hover, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_hover, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_active, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_active, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_focused, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_focused, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_onNormal, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_onNormal, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_onHover, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_onHover, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_onActive, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_onActive, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_onFocused, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_onFocused, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_border, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_border, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_margin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_margin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_padding, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_padding, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_overflow, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_overflow, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_name, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_name, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_imagePosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_imagePosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_alignment, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_alignment, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_wordWrap, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_wordWrap, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_clipping, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_clipping, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_contentOffset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_contentOffset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_clipOffset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_clipOffset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_Internal_clipOffset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_Internal_clipOffset, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fixedWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fixedWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fixedHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fixedHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_stretchWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_stretchWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_stretchHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_stretchHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fontSize, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fontSize, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fontStyle, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fontStyle, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_richText, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_richText, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_font, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_font, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetFontInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetFontInternalDuringLoadingThread, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetFontInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetDefaultFont, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_lineHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Internal_GetLineHeight, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_heightDependsOnWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_OVERLOAD(Draw, void (ThisClass::*)(TavixEngine::Rect, bool, bool, bool, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Draw, void (ThisClass::*)(TavixEngine::Rect, System::String*, bool, bool, bool, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Draw, void (ThisClass::*)(TavixEngine::Rect, TavixEngine::Texture*, bool, bool, bool, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Draw, void (ThisClass::*)(TavixEngine::Rect, TavixEngine::GUIContent*, bool, bool, bool, bool),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Draw, void (ThisClass::*)(TavixEngine::Rect, TavixEngine::GUIContent*, int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Draw, void (ThisClass::*)(TavixEngine::Rect, TavixEngine::GUIContent*, int32_t, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD(DrawCursor, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(DrawWithTextSelection,
                           void (ThisClass::*)(TavixEngine::Rect, TavixEngine::GUIContent*, int32_t, int32_t, int32_t, bool),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(DrawWithTextSelection, void (ThisClass::*)(TavixEngine::Rect, TavixEngine::GUIContent*, int32_t, int32_t, int32_t),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMouseTooltip, kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_DrawPrefixLabel, kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_GetCursorFlashOffset, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CalcSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(CalcSizeWithConstraints, kVortanMethodAttrPublic);
    VORTAN_METHOD(CalcHeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(CalcMinMaxWidth, kVortanMethodAttrPublic);
    VORTAN_METHOD(CalcScreenSize, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCursorPixelPosition, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCursorStringIndex, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetNumCharactersThatFitWithinWidth, kVortanMethodAttrPublic);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

namespace TavixEngine
{
// --- RectOffset -------------------------------------------------------------------------------------
RectOffset* RectOffset::New(GUIStyle* sourceStyle, void* source)
{
    RectOffset* offset = static_cast<RectOffset*>(VortanApiObjectNew(StaticClass()));
    offset->m_NativePtr = source;
    offset->m_SourceStyle = sourceStyle;
    return offset;
}

void RectOffset::Init()
{
    VortanCallInternal<RectOffset_Init>(this);
}

void RectOffset::Cleanup()
{
    VortanCallInternal<RectOffset_Cleanup>(this);
}

// One over a style's record never frees it: the style does.
void RectOffset::Finalize()
{
    if (m_SourceStyle == nullptr)
        Cleanup();
}

int32_t RectOffset::get_left() { return VortanCallInternal<RectOffset_get_left>(this); }
void RectOffset::set_left(int32_t value) { VortanCallInternal<RectOffset_set_left>(this, value); }
int32_t RectOffset::get_right() { return VortanCallInternal<RectOffset_get_right>(this); }
void RectOffset::set_right(int32_t value) { VortanCallInternal<RectOffset_set_right>(this, value); }
int32_t RectOffset::get_top() { return VortanCallInternal<RectOffset_get_top>(this); }
void RectOffset::set_top(int32_t value) { VortanCallInternal<RectOffset_set_top>(this, value); }
int32_t RectOffset::get_bottom() { return VortanCallInternal<RectOffset_get_bottom>(this); }
void RectOffset::set_bottom(int32_t value) { VortanCallInternal<RectOffset_set_bottom>(this, value); }
int32_t RectOffset::get_horizontal() { return VortanCallInternal<RectOffset_get_horizontal>(this); }
int32_t RectOffset::get_vertical() { return VortanCallInternal<RectOffset_get_vertical>(this); }

System::String* RectOffset::ToString()
{
    auto* args = System::ArrayOf<System::Object*>::New(4);
    args->Data()[0] = VortanBoxValue(get_left());
    args->Data()[1] = VortanBoxValue(get_right());
    args->Data()[2] = VortanBoxValue(get_top());
    args->Data()[3] = VortanBoxValue(get_bottom());
    return System::String::Format(System::String::New("RectOffset (l:{0} r:{1} t:{2} b:{3})"), args);
}

// --- GUIStyleState ----------------------------------------------------------------------------------
GUIStyleState* GUIStyleState::New(GUIStyle* sourceStyle, void* source)
{
    GUIStyleState* state = static_cast<GUIStyleState*>(VortanApiObjectNew(StaticClass()));
    state->m_NativePtr = source;
    state->m_SourceStyle = sourceStyle;
    return state;
}

GUIStyleState* GUIStyleState::FromStyle(GUIStyle* style, void* source)
{
    GUIStyleState* state = New(style, source);
    state->m_Background = state->GetBackgroundInternal();
    return state;
}

GUIStyleState* GUIStyleState::FromStyleDuringLoad(GUIStyle* style, void* source)
{
    GUIStyleState* state = New(style, source);
    state->m_Background = state->GetBackgroundInternalFromDeserialization();
    return state;
}

void GUIStyleState::Init()
{
    VortanCallInternal<GUIStyleState_Init>(this);
}

void GUIStyleState::Cleanup()
{
    VortanCallInternal<GUIStyleState_Cleanup>(this);
}

void GUIStyleState::Finalize()
{
    if (m_SourceStyle == nullptr)
        Cleanup();
}

Texture2D* GUIStyleState::GetBackgroundInternal()
{
    return static_cast<Texture2D*>(VortanCallInternal<GUIStyleState_GetBackgroundInternal>(this));
}

Texture2D* GUIStyleState::GetBackgroundInternalFromDeserialization()
{
    return static_cast<Texture2D*>(VortanCallInternal<GUIStyleState_GetBackgroundInternalFromDeserialization>(this));
}

void GUIStyleState::set_textColor(Color value)
{
    INTERNAL_set_textColor(value);
}

void GUIStyleState::INTERNAL_set_textColor(Color& value)
{
    VortanCallInternal<GUIStyleState_INTERNAL_set_textColor>(this, reinterpret_cast<ColorRGBAf&>(value));
}

// --- GUIStyle: construction -------------------------------------------------------------------------
bool GUIStyle::showKeyboardFocus = true;
GUIStyle* GUIStyle::s_NoneStyle = nullptr;

GUIStyle* GUIStyle::NewCopy(GUIStyle* other)
{
    GUIStyle* style = VortanNew<GUIStyle>();
    style->InitCopy(other);
    return style;
}

void GUIStyle::Init()
{
    VortanCallInternal<GUIStyle_Init>(this);
}

void GUIStyle::InitCopy(GUIStyle* other)
{
    VortanCallInternal<GUIStyle_InitCopy>(this, other);
}

void GUIStyle::Cleanup()
{
    VortanCallInternal<GUIStyle_Cleanup>(this);
}

GUIStyle* GUIStyle::get_none()
{
    if (s_NoneStyle == nullptr)
        s_NoneStyle = VortanNew<GUIStyle>();
    return s_NoneStyle;
}

void GUIStyle::BuildReferencesAfterLoad()
{
    m_Font = GetFontInternalDuringLoadingThread();
    GUIStyleState** states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    for (int32_t index = 0; index < 8; ++index)
        *states[index] = GUIStyleState::FromStyleDuringLoad(this, GetStyleStatePtr(index));
}

GUIStyle* GUIStyle::FromName(System::String* name)
{
    GUISkin* skin = GUISkin::current;
    if (!TavixEngine::Object::IsAlive(skin))
    {
        Debug::LogError(System::String::New("There is no GUISkin active: a GUI style can only be found by name during the GUI pass."));
        return GUISkin::get_error();
    }
    return skin->GetStyle(name);
}

System::String* GUIStyle::ToString()
{
    auto* args = System::ArrayOf<System::Object*>::New(1);
    args->Data()[0] = get_name();
    return System::String::Format(System::String::New("GUIStyle '{0}'"), args);
}

// --- GUIStyle: states and offsets -------------------------------------------------------------------
void* GUIStyle::GetStyleStatePtr(int32_t index)
{
    void* state = nullptr;
    INTERNAL_CALL_GetStyleStatePtr(this, index, state);
    return state;
}

void GUIStyle::INTERNAL_CALL_GetStyleStatePtr(GUIStyle* self, int32_t index, void*& state)
{
    VortanCallInternal<GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(self, index, state);
}

void GUIStyle::AssignStyleState(int32_t index, void* source)
{
    VortanCallInternal<GUIStyle_AssignStyleState>(this, index, source);
}

void* GUIStyle::GetRectOffsetPtr(int32_t index)
{
    void* offset = nullptr;
    INTERNAL_CALL_GetRectOffsetPtr(this, index, offset);
    return offset;
}

void GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(GUIStyle* self, int32_t index, void*& offset)
{
    VortanCallInternal<GUIStyle_INTERNAL_CALL_GetRectOffsetPtr>(self, index, offset);
}

void GUIStyle::AssignRectOffset(int32_t index, void* source)
{
    VortanCallInternal<GUIStyle_AssignRectOffset>(this, index, source);
}

GUIStyleState* GUIStyle::State(GUIStyleState*& cached, int32_t index)
{
    if (cached == nullptr)
        cached = GUIStyleState::FromStyle(this, GetStyleStatePtr(index));
    return cached;
}

void GUIStyle::SetState(int32_t index, GUIStyleState* value)
{
    if (value == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    AssignStyleState(index, value->m_NativePtr);
}

RectOffset* GUIStyle::MakeOffset(RectOffset*& cached, int32_t index)
{
    cached = RectOffset::New(this, GetRectOffsetPtr(index));
    return cached;
}

void GUIStyle::SetOffset(int32_t index, RectOffset* value)
{
    if (value == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    AssignRectOffset(index, value->m_NativePtr);
}

// --- GUIStyle: plain properties ---------------------------------------------------------------------
System::String* GUIStyle::get_name() { return VortanCallInternal<GUIStyle_get_name>(this); }
void GUIStyle::set_name(System::String* value) { VortanCallInternal<GUIStyle_set_name>(this, value); }
int32_t GUIStyle::get_imagePosition() { return VortanCallInternal<GUIStyle_get_imagePosition>(this); }
void GUIStyle::set_imagePosition(int32_t value) { VortanCallInternal<GUIStyle_set_imagePosition>(this, value); }
int32_t GUIStyle::get_alignment() { return VortanCallInternal<GUIStyle_get_alignment>(this); }
void GUIStyle::set_alignment(int32_t value) { VortanCallInternal<GUIStyle_set_alignment>(this, value); }
bool GUIStyle::get_wordWrap() { return VortanCallInternal<GUIStyle_get_wordWrap>(this); }
void GUIStyle::set_wordWrap(bool value) { VortanCallInternal<GUIStyle_set_wordWrap>(this, value); }
int32_t GUIStyle::get_clipping() { return VortanCallInternal<GUIStyle_get_clipping>(this); }
void GUIStyle::set_clipping(int32_t value) { VortanCallInternal<GUIStyle_set_clipping>(this, value); }
float GUIStyle::get_fixedWidth() { return VortanCallInternal<GUIStyle_get_fixedWidth>(this); }
void GUIStyle::set_fixedWidth(float value) { VortanCallInternal<GUIStyle_set_fixedWidth>(this, value); }
float GUIStyle::get_fixedHeight() { return VortanCallInternal<GUIStyle_get_fixedHeight>(this); }
void GUIStyle::set_fixedHeight(float value) { VortanCallInternal<GUIStyle_set_fixedHeight>(this, value); }
bool GUIStyle::get_stretchWidth() { return VortanCallInternal<GUIStyle_get_stretchWidth>(this); }
void GUIStyle::set_stretchWidth(bool value) { VortanCallInternal<GUIStyle_set_stretchWidth>(this, value); }
bool GUIStyle::get_stretchHeight() { return VortanCallInternal<GUIStyle_get_stretchHeight>(this); }
void GUIStyle::set_stretchHeight(bool value) { VortanCallInternal<GUIStyle_set_stretchHeight>(this, value); }
int32_t GUIStyle::get_fontSize() { return VortanCallInternal<GUIStyle_get_fontSize>(this); }
void GUIStyle::set_fontSize(int32_t value) { VortanCallInternal<GUIStyle_set_fontSize>(this, value); }
int32_t GUIStyle::get_fontStyle() { return VortanCallInternal<GUIStyle_get_fontStyle>(this); }
void GUIStyle::set_fontStyle(int32_t value) { VortanCallInternal<GUIStyle_set_fontStyle>(this, value); }
bool GUIStyle::get_richText() { return VortanCallInternal<GUIStyle_get_richText>(this); }
void GUIStyle::set_richText(bool value) { VortanCallInternal<GUIStyle_set_richText>(this, value); }

Vector2 GUIStyle::get_contentOffset()
{
    Vector2f value;
    VortanCallInternal<GUIStyle_INTERNAL_get_contentOffset>(this, value);
    return std::bit_cast<Vector2>(value);
}

void GUIStyle::set_contentOffset(Vector2 value)
{
    Vector2f engine = std::bit_cast<Vector2f>(value);
    VortanCallInternal<GUIStyle_INTERNAL_set_contentOffset>(this, engine);
}

Vector2 GUIStyle::get_Internal_clipOffset()
{
    Vector2f value;
    VortanCallInternal<GUIStyle_INTERNAL_get_Internal_clipOffset>(this, value);
    return std::bit_cast<Vector2>(value);
}

void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    Vector2f engine = std::bit_cast<Vector2f>(value);
    VortanCallInternal<GUIStyle_INTERNAL_set_Internal_clipOffset>(this, engine);
}

Font* GUIStyle::get_font()
{
    return GetFontInternal();
}

void GUIStyle::set_font(Font* value)
{
    SetFontInternal(value);
    m_Font = value;
}

Font* GUIStyle::GetFontInternal()
{
    return static_cast<Font*>(VortanCallInternal<GUIStyle_GetFontInternal>(this));
}

Font* GUIStyle::GetFontInternalDuringLoadingThread()
{
    return static_cast<Font*>(VortanCallInternal<GUIStyle_GetFontInternalDuringLoadingThread>(this));
}

void GUIStyle::SetFontInternal(Font* value)
{
    VortanCallInternal<GUIStyle_SetFontInternal>(this, value);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    VortanCallInternal<GUIStyle_SetDefaultFont>(font);
}

float GUIStyle::get_lineHeight()
{
    // The default rounding mode sends exact halves to the even neighbour.
    return std::nearbyint(Internal_GetLineHeight(m_NativePtr));
}

float GUIStyle::Internal_GetLineHeight(void* style)
{
    return VortanCallInternal<GUIStyle_Internal_GetLineHeight>(style);
}

bool GUIStyle::get_heightDependsOnWidth()
{
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != kImageOnly;
}

// --- GUIStyle: drawing ------------------------------------------------------------------------------
namespace
{
void DrawWithArguments(GUIStyle* style, Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    GUIDrawArguments arguments{};
    arguments.target = style->m_NativePtr;
    arguments.position = std::bit_cast<Rectf>(position);
    arguments.isHover = isHover ? 1 : 0;
    arguments.isActive = isActive ? 1 : 0;
    arguments.on = on ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    VortanCallInternal<GUIStyle_Internal_Draw>(content, arguments);
}
} // namespace

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawWithArguments(this, position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, System::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawWithArguments(this, position, GUIContent::TempText(text), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawWithArguments(this, position, GUIContent::TempImage(image), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawWithArguments(this, position, content, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
    {
        Debug::LogError(System::String::New("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    Rectf engine = std::bit_cast<Rectf>(position);
    VortanCallInternal<GUIStyle_INTERNAL_CALL_Internal_Draw2>(m_NativePtr, engine, content, controlID, on);
}

float GUIStyle::Internal_GetCursorFlashOffset()
{
    return VortanCallInternal<GUIStyle_Internal_GetCursorFlashOffset>();
}

Color GUIStyle::GetCursorColor()
{
    GUISettings* settings = GUI::get_skin()->get_settings();
    const float speed = settings->get_cursorFlashSpeed();
    const float t = std::fmod(Time::get_realtimeSinceStartup() - Internal_GetCursorFlashOffset(), speed);
    if (speed == 0.0f || t / speed < 0.5f)
        return settings->get_cursorColor();
    return Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t /*controlID*/, int32_t character)
{
    Event* current = Event::get_current();
    if (current == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    if (current->get_type() != Event::kRepaint)
        return;
    ColorRGBAf color = std::bit_cast<ColorRGBAf>(GetCursorColor());
    Rectf engine = std::bit_cast<Rectf>(position);
    VortanCallInternal<GUIStyle_INTERNAL_CALL_Internal_DrawCursor>(m_NativePtr, engine, content, character, color);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                     int32_t lastSelectedCharacter, bool drawSelectionAsComposition)
{
    Event* current = Event::get_current();
    if (current == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    GUIDrawWithTextSelectionArguments arguments{};
    arguments.target = m_NativePtr;
    arguments.position = std::bit_cast<Rectf>(position);
    arguments.firstPos = firstSelectedCharacter;
    arguments.lastPos = lastSelectedCharacter;
    arguments.cursorColor = std::bit_cast<ColorRGBAf>(GetCursorColor());
    arguments.selectionColor = std::bit_cast<ColorRGBAf>(GUI::get_skin()->get_settings()->get_selectionColor());
    arguments.isHover = position.Contains(current->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && showKeyboardFocus ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    VortanCallInternal<GUIStyle_Internal_DrawWithTextSelection>(content, arguments);
}

void GUIStyle::SetMouseTooltip(System::String* tooltip, Rect screenRect)
{
    Rectf engine = std::bit_cast<Rectf>(screenRect);
    VortanCallInternal<GUIStyle_INTERNAL_CALL_SetMouseTooltip>(this, tooltip, engine);
}

void GUIStyle::Internal_DrawPrefixLabel(void* style, Rect position, GUIContent* content, int32_t controlID, bool on)
{
    Rectf engine = std::bit_cast<Rectf>(position);
    VortanCallInternal<GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel>(style, engine, content, controlID, on);
}

// --- GUIStyle: measuring ----------------------------------------------------------------------------
Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2f size;
    VortanCallInternal<GUIStyle_Internal_CalcSize>(m_NativePtr, content, size);
    return std::bit_cast<Vector2>(size);
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2f engineConstraints = std::bit_cast<Vector2f>(constraints);
    Vector2f size;
    VortanCallInternal<GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints>(m_NativePtr, content, engineConstraints, size);
    return std::bit_cast<Vector2>(size);
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return VortanCallInternal<GUIStyle_Internal_CalcHeight>(m_NativePtr, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    VortanCallInternal<GUIStyle_Internal_CalcMinMaxWidth>(m_NativePtr, content, minWidth, maxWidth);
}

Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
{
    RectOffset* padding = get_padding();
    const float fixedWidth = get_fixedWidth();
    const float fixedHeight = get_fixedHeight();
    const float width = fixedWidth != 0.0f ? fixedWidth
                                           : std::ceil(contentSize.x + float(padding->get_left()) + float(padding->get_right()));
    const float height = fixedHeight != 0.0f ? fixedHeight
                                             : std::ceil(contentSize.y + float(padding->get_top()) + float(padding->get_bottom()));
    return Vector2(width, height);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Rectf engine = std::bit_cast<Rectf>(position);
    Vector2f result;
    VortanCallInternal<GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>(m_NativePtr, engine, content, cursorStringIndex, result);
    return std::bit_cast<Vector2>(result);
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    Rectf engine = std::bit_cast<Rectf>(position);
    Vector2f point = std::bit_cast<Vector2f>(cursorPixelPosition);
    return VortanCallInternal<GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex>(m_NativePtr, engine, content, point);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(System::String* text, float width)
{
    return VortanCallInternal<GUIStyle_Internal_GetNumCharactersThatFitWithinWidth>(m_NativePtr, text, width);
}
} // namespace TavixEngine
