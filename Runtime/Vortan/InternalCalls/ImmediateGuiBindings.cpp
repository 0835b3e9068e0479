/*
 * Scripts' immediate-mode GUI reaches native code through these functions: events, styles,
 * drawing, measuring, control state and the copy buffer, plus GUITexture and GUILayer components.
 * Event, GUIStyleState and GUIStyle script objects hold a pointer to a native record: Init creates
 * it, the accessors fetch it or raise, and Cleanup empties the field before freeing it. Draw calls
 * take the current GUIState, view the script content in place and hand both to the style; they
 * raise when no GUI is running. A GUIState can point at an event that a script object owns, so
 * freeing an event first detaches it from those states. RegisterImmediateGuiBindings pairs the
 * functions with their declared script calls.
 */
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"

#include <cstddef>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/GUITexture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
// Styles and style states are allocated and freed with this same label, and the two sides must
// stay paired.
constexpr MemoryLabel kStyleLabel = kScriptingNativeRecordLabel;
// Shared by the events of script objects and the replacement events given to a GUIState, so that
// either kind can be deleted under one label.
constexpr MemoryLabel kEventLabel = MemoryLabel::EditorGui;
// The loading thread's lookup: no wrapper is created where none exists yet.
constexpr TransferOptions kLoadingThreadLookup = TransferOptions(0x800000);
// These two counts bound the indexes scripts may pass and feed the layout assertions below, so
// they must change together with GUIStyle's members.
constexpr int kStyleStateCount = 8;
constexpr int kRectOffsetCount = 4;

// --- Content ---

// Engine-wide copy buffer and the content record of the prefix label, kept apart from the GUI's own.
dynamic_array<uint16_t>& CopyBuffer()
{
    // Created at the first call, so it does not depend on the order in which static objects are
    // initialised.
    static dynamic_array<uint16_t> s_Buffer(MemoryLabel::UTF16String);
    return s_Buffer;
}

// Builds a view of the script content, not a copy: the text and tooltip pointers lead into the
// script strings. Use the result within the current call only and do not store it.
GUIContentNative GUIContentFromManaged(ScriptingObject* managed)
{
    GUIContentNative content;
    if (managed == nullptr)
    {
        // Null content is logged, not raised. The caller then carries on with an empty content, so
        // a draw or a measurement still takes place.
        ErrorString("GUIContent is null. Use GUIContent.none.");
        return content;
    }
    // Reads the script object's memory directly, so ManagedGUIContentLayout must keep the field
    // order and types of the script class.
    const auto* layout = reinterpret_cast<const ManagedGUIContentLayout*>(managed);
    if (layout->text != nullptr)
    {
        content.text = reinterpret_cast<const uint16_t*>(layout->text->Chars());
        // Lengths count UTF-16 units, not characters: "abc" gives 3, and a character outside the
        // basic plane counts as 2.
        content.textLength = layout->text->Length();
    }
    if (layout->tooltip != nullptr)
    {
        content.tooltip = reinterpret_cast<const uint16_t*>(layout->tooltip->Chars());
        content.tooltipLength = layout->tooltip->Length();
    }
    // The image travels as an instance ID, so the content holds no pointer to the texture.
    content.image = GetInstanceIDFromScriptingObject(layout->image);
    return content;
}

// For calls that make no sense outside a GUI pass. The raise does not return, so callers use the
// reference without a test of their own.
GUIState& CurrentStateOrRaise()
{
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        RaiseArgumentException("The immediate-mode GUI is not running.");
    return *state;
}

// Takes the address of the native record, which scripts pass for drawing and measuring, while
// StyleOf takes the script object. Nothing is checked here, so the address must be that of a
// living GUIStyle.
const GUIStyle& StyleAt(void* style)
{
    return *static_cast<const GUIStyle*>(style);
}

// --- Event ---

void FreeEventRecord(InputEvent* event)
{
    // A state that still reads this event gets an event of its own back.
    for (int display = 0; display < kGUIDisplayCount; ++display)
    {
        // All displays are searched, not just the event's own, because set_displayIndex can change
        // the index after a state took the event. An event taken by display 0 and then moved to 1
        // is still found at 0.
        GUIState* state = GetGUIState(display);
        if (state != nullptr && state->event == event)
        {
            // The replacement carries the index of the display being visited, not the one stored
            // in the event that is going away.
            state->event = TAVIX_NEW(InputEvent, kEventLabel, display);
            // The state now holds an event that no script object refers to, so it has to be marked
            // as the owner.
            state->ownsEvent = true;
        }
    }
    // Comes last, when no display's state points at the event any more.
    TAVIX_DELETE(event, kEventLabel);
}

void Event_Init_Impl(ScriptingObject* self, int32_t displayIndex)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    // A second Init on the same object frees the former event first, which would otherwise leak
    // when the field is overwritten.
    if (InputEvent* old = GetScriptingNativeRecord<InputEvent>(self))
        FreeEventRecord(old);
    SetScriptingNativeRecord(self, TAVIX_NEW(InputEvent, kEventLabel, displayIndex));
}

void Event_Cleanup_Impl(ScriptingObject* self)
{
    InputEvent* event = GetScriptingNativeRecord<InputEvent>(self);
    if (event == nullptr)
        return;
    // Emptied before the event is freed, so a repeated clean-up finds null and returns. The event
    // then goes through FreeEventRecord and not a plain delete, since a GUIState may still be
    // reading it.
    SetScriptingNativeRecord<InputEvent>(self, nullptr);
    FreeEventRecord(event);
}

InputEvent& EventOf(ScriptingObject* self)
{
    return GetScriptingNativeRecordOrRaise<InputEvent>(self);
}

// The type as stored in the event, with no regard to the GUI state; get_type below applies the
// state's filter.
int32_t Event_get_rawType_Impl(ScriptingObject* self)
{
    return EventOf(self).type;
}

int32_t Event_get_type_Impl(ScriptingObject* self)
{
    const InputEvent& event = EventOf(self);
    // Picks the state of the event's own display, which need not be the current one. If that
    // display has no state there is nothing to filter with, and the raw type is returned.
    const GUIState* state = GetGUIState(event.displayIndex);
    return state != nullptr ? state->GetFilteredEventType(event) : event.type;
}

void Event_Internal_GetMousePosition_Impl(ScriptingObject* self, Vector2f& position)
{
    position = EventOf(self).mousePosition;
}

int32_t Event_get_modifiers_Impl(ScriptingObject* self)
{
    return EventOf(self).modifiers;
}

char16_t Event_get_character_Impl(ScriptingObject* self)
{
    return char16_t(EventOf(self).character);
}

ScriptingString* Event_get_commandName_Impl(ScriptingObject* self)
{
    const InputEvent& event = EventOf(self);
    // An event without text gives an empty string, so scripts need no null test.
    return ScriptingStringNew(event.text != nullptr ? event.text : "");
}

int32_t Event_get_keyCode_Impl(ScriptingObject* self)
{
    return EventOf(self).keyCode;
}

void Event_Internal_SetNativeEvent_Impl(void* nativeEvent)
{
    // The argument is the native event's address and not the script object, which is why it is
    // cast and tested here instead of going through EventOf.
    auto* event = static_cast<InputEvent*>(nativeEvent);
    if (event == nullptr)
        RaiseNullException("GetRef");
    GUIState* state = GetGUIState(event->displayIndex);
    // An event the state already holds is not set again. If the event's display has no state, the
    // call has no effect.
    if (state != nullptr && state->event != event)
        state->SetEvent(event);
}

void Event_set_displayIndex_Impl(ScriptingObject* self, int32_t displayIndex)
{
    // Changes only the event. A state that already holds it keeps holding it, which
    // FreeEventRecord allows for.
    EventOf(self).displayIndex = displayIndex;
}

bool Event_PopEvent_Impl(ScriptingObject* outEvent)
{
    // The script object must already have its native event: the popped data is written into that
    // event, and a missing one raises even when the queue has nothing to give.
    InputEvent& event = EventOf(outEvent);
    InputEventQueue* queue = GetInputEventQueue();
    // False means that there is no queue or that it delivered no event.
    return queue != nullptr && queue->PopFront(event);
}

// --- GUIStyleState ---

GUIStyleState& StateOf(ScriptingObject* self)
{
    return GetScriptingNativeRecordOrRaise<GUIStyleState>(self);
}

void GUIStyleState_Init_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    // On a first Init there is no record and the delete receives null; on a repeated one it frees
    // the earlier record.
    TAVIX_DELETE(GetScriptingNativeRecord<GUIStyleState>(self), kStyleLabel);
    SetScriptingNativeRecord(self, TAVIX_NEW(GUIStyleState, kStyleLabel));
}

void GUIStyleState_Cleanup_Impl(ScriptingObject* self)
{
    GUIStyleState* state = GetScriptingNativeRecord<GUIStyleState>(self);
    if (state == nullptr)
        return;
    // The same order as for styles: the field is emptied first, so a second clean-up stops at the
    // null test above.
    SetScriptingNativeRecord<GUIStyleState>(self, nullptr);
    TAVIX_DELETE(state, kStyleLabel);
}

ScriptingObject* GUIStyleState_GetBackgroundInternalFromDeserialization_Impl(ScriptingObject* self)
{
    // The loading-thread counterpart of GetBackgroundInternal: it looks for a script wrapper that
    // exists already and does not make one on this thread.
    return InstanceIDToScriptingObject(StateOf(self).m_Background, kLoadingThreadLookup);
}

ScriptingObject* GUIStyleState_GetBackgroundInternal_Impl(ScriptingObject* self)
{
    // The style state keeps an instance ID, so the texture is looked up anew at each call.
    return ScriptingObjectForInstanceID(StateOf(self).m_Background);
}

void GUIStyleState_INTERNAL_set_textColor_Impl(ScriptingObject* self, ColorRGBAf& value)
{
    StateOf(self).m_TextColor = value;
}

// --- GUIStyle ---

GUIStyle& StyleOf(ScriptingObject* self)
{
    return GetScriptingNativeRecordOrRaise<GUIStyle>(self);
}

// Takes ownership of the new style and frees the one held before. The new style must be complete
// by the time this is called.
void StoreStyle(ScriptingObject* self, GUIStyle* style)
{
    TAVIX_DELETE(GetScriptingNativeRecord<GUIStyle>(self), kStyleLabel);
    SetScriptingNativeRecord(self, style);
}

void GUIStyle_Init_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    StoreStyle(self, TAVIX_NEW(GUIStyle, kStyleLabel));
}

void GUIStyle_InitCopy_Impl(ScriptingObject* self, ScriptingObject* other)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    // Raises when the other object has no native style, before anything in self has changed.
    const GUIStyle& source = GetScriptingNativeRecordOrRaise<GUIStyle>(other);
    // The copy is built as an argument, hence before StoreStyle deletes the old record. That order
    // lets a style be copied onto itself: source is still alive while it is read.
    StoreStyle(self, TAVIX_NEW(GUIStyle, kStyleLabel, source));
}

// The field is emptied before the record goes, so a second clean-up frees nothing.
void GUIStyle_Cleanup_Impl(ScriptingObject* self)
{
    GUIStyle* style = GetScriptingNativeRecord<GUIStyle>(self);
    if (style == nullptr)
        return;
    SetScriptingNativeRecord<GUIStyle>(self, nullptr);
    TAVIX_DELETE(style, kStyleLabel);
}

ScriptingString* GUIStyle_get_name_Impl(ScriptingObject* self)
{
    const core::string& name = StyleOf(self).m_Name;
    // Names are kept as UTF-8 with a known length, which is passed along so that a zero byte
    // inside the name does not cut it short.
    return ScriptingStringNewLen(name.c_str(), uint32_t(name.size()));
}

void GUIStyle_set_name_Impl(ScriptingObject* self, ScriptingString* value)
{
    StyleOf(self).m_Name = ScriptingStringToUtf8(value);
}

// Treats the states as an array that starts at m_Normal: index 0 is m_Normal and index 7 is
// m_OnFocused. The assertion below guards this layout.
GUIStyleState* StateRecords(GUIStyle& style)
{
    return &style.m_Normal;
}

// The same for the offsets: index 0 is m_Border and index 3 is m_Overflow.
RectOffset* OffsetRecords(GUIStyle& style)
{
    return &style.m_Border;
}

// m_OnFocused must start exactly 7 state sizes after m_Normal, so a member added or removed
// between them stops the build. Swapping two states in between would still compile but would
// change what their indexes mean to scripts.
static_assert(offsetof(GUIStyle, m_OnFocused) == offsetof(GUIStyle, m_Normal) + (kStyleStateCount - 1) * sizeof(GUIStyleState),
              "the eight states lie one after another");
static_assert(offsetof(GUIStyle, m_Overflow) == offsetof(GUIStyle, m_Border) + (kRectOffsetCount - 1) * sizeof(RectOffset),
              "the four offsets lie one after another");

// The record holds 8 states and 4 offsets: an index outside them is refused rather than read past the style.
void CheckIndex(int32_t index, int32_t count, const char* what)
{
    // The upper bound is exclusive: with a count of 8, index 7 passes, and 8 raises "Style state
    // index 8 is outside 0 to 7."
    if (index < 0 || index >= count)
        RaiseArgumentException("%s index %d is outside 0 to %d.", what, index, count - 1);
}

void GUIStyle_GetStyleStatePtr_Impl(ScriptingObject* self, int32_t index, void*& state)
{
    GUIStyle& style = StyleOf(self);
    CheckIndex(index, kStyleStateCount, "Style state");
    // Hands out an address inside the style, not a record of its own. It is valid only as long as
    // this style's record lives and must not be freed separately.
    state = StateRecords(style) + index;
}

void GUIStyle_AssignStyleState_Impl(ScriptingObject* self, int32_t index, void* source)
{
    GUIStyle& style = StyleOf(self);
    CheckIndex(index, kStyleStateCount, "Style state");
    // Tested last, so a missing style or a bad index is reported before a null source.
    if (source == nullptr)
        RaiseNullException("GetRef");
    // Copies the whole state into the style. Later changes to the source do not reach the style,
    // and the source keeps its owner.
    StateRecords(style)[index] = *static_cast<const GUIStyleState*>(source);
}

void GUIStyle_GetRectOffsetPtr_Impl(ScriptingObject* self, int32_t index, void*& offset)
{
    GUIStyle& style = StyleOf(self);
    CheckIndex(index, kRectOffsetCount, "Rectangle offset");
    // Like the state pointers, this leads into the style's own memory and ends with it.
    offset = OffsetRecords(style) + index;
}

void GUIStyle_AssignRectOffset_Impl(ScriptingObject* self, int32_t index, void* source)
{
    GUIStyle& style = StyleOf(self);
    CheckIndex(index, kRectOffsetCount, "Rectangle offset");
    if (source == nullptr)
        RaiseNullException("GetRef");
    // Copied by value, as in AssignStyleState, so the caller's offset stays independent of the
    // style.
    OffsetRecords(style)[index] = *static_cast<const RectOffset*>(source);
}

// Plain field accessors.
template <auto Field>
auto GetField(ScriptingObject* self)
{
    // Field is a member pointer fixed at compile time, so each field gets its own plain function
    // to register. The return type is deduced from the member as a value, so the member's type
    // decides the signature.
    return StyleOf(self).*Field;
}

// T is named at registration because the parameter must have the script call's type; the
// assignment then converts it to the member's type if the two differ.
template <auto Field, class T>
void SetField(ScriptingObject* self, T value)
{
    StyleOf(self).*Field = value;
}

// Vectors cross the script boundary by reference, so the offsets need functions of their own
// instead of GetField and SetField.
void GUIStyle_INTERNAL_get_contentOffset_Impl(ScriptingObject* self, Vector2f& value)
{
    value = StyleOf(self).m_ContentOffset;
}
void GUIStyle_INTERNAL_set_contentOffset_Impl(ScriptingObject* self, Vector2f& value)
{
    StyleOf(self).m_ContentOffset = value;
}
void GUIStyle_INTERNAL_get_Internal_clipOffset_Impl(ScriptingObject* self, Vector2f& value)
{
    value = StyleOf(self).m_ClipOffset;
}
void GUIStyle_INTERNAL_set_Internal_clipOffset_Impl(ScriptingObject* self, Vector2f& value)
{
    StyleOf(self).m_ClipOffset = value;
}

float GUIStyle_Internal_GetLineHeight_Impl(void* style)
{
    return GetGUIStyleLineHeight(StyleAt(style));
}

// Null, a destroyed font and an object that is not a font all come out as null.
TextRendering::Font* FontOf(ScriptingObject* font)
{
    return DynamicObjectCast<TextRendering::Font>(ScriptingObjectToNative(font));
}

void GUIStyle_SetFontInternal_Impl(ScriptingObject* self, ScriptingObject* font)
{
    GUIStyle& style = StyleOf(self);
    TextRendering::Font* native = FontOf(font);
    // Stored by instance ID, with 0 for no font, so a style never holds a pointer to a font that
    // may be destroyed.
    style.m_Font = native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingObject* GUIStyle_GetFontInternalDuringLoadingThread_Impl(ScriptingObject* self)
{
    // Same restriction as for the background: on the loading thread an existing wrapper is looked
    // up but none is made.
    return InstanceIDToScriptingObject(StyleOf(self).m_Font, kLoadingThreadLookup);
}

ScriptingObject* GUIStyle_GetFontInternal_Impl(ScriptingObject* self)
{
    return ScriptingObjectForInstanceID(StyleOf(self).m_Font);
}

void GUIStyle_SetDefaultFont_Impl(ScriptingObject* font)
{
    // Anything that is not a living font arrives here as null.
    SetGUIDefaultFont(FontOf(font));
}

void GUIStyle_Internal_Draw_Impl(ScriptingObject* content, GUIDrawArguments& arguments)
{
    // Fetched before the content is converted, so a draw outside the GUI raises at once and does
    // not first log about null content.
    GUIState& state = CurrentStateOrRaise();
    const GUIContentNative native = GUIContentFromManaged(content);
    // The style's address arrives inside the argument record, and its integer flags are turned
    // into bools: any value other than 0 counts as set.
    StyleAt(arguments.target)
        .Draw(state, arguments.position, native, arguments.isHover != 0, arguments.isActive != 0, arguments.on != 0,
              arguments.hasKeyboardFocus != 0);
}

void GUIStyle_Internal_Draw2_Impl(void* style, Rectf& position, ScriptingObject* content, int32_t controlID, bool on)
{
    GUIState& state = CurrentStateOrRaise();
    // Only the on flag comes from the script here. The control ID takes the place of the hover,
    // active and focus flags that Internal_Draw receives.
    StyleAt(style).DrawForControl(state, position, GUIContentFromManaged(content), controlID, on);
}

// The prefix label converts into a content of its own; nothing else in the process uses it.
void GUIStyle_Internal_DrawPrefixLabel_Impl(void* style, Rectf& position, ScriptingObject* content, int32_t controlID, bool on)
{
    GUIStyle_Internal_Draw2_Impl(style, position, content, controlID, on);
}

void GUIStyle_SetMouseTooltip_Impl(ScriptingObject* self, ScriptingString* tooltip, Rectf& /*screenRect*/)
{
    // The result is unused; the call is there to raise when the script object has no native style.
    StyleOf(self);
    GUIState& state = CurrentStateOrRaise();
    // Cleared first, so a null tooltip removes the previous one.
    state.mouseTooltip.clear();
    if (tooltip != nullptr)
    {
        const auto* units = reinterpret_cast<const uint16_t*>(tooltip->Chars());
        // The characters are copied because the state keeps them after this call, when the script
        // string may already have been collected.
        state.mouseTooltip.assign(units, units + tooltip->Length());
    }
}

float GUIStyle_Internal_GetCursorFlashOffset_Impl()
{
    return GetCursorFlashOffset();
}

void GUIStyle_Internal_DrawCursor_Impl(void* style, Rectf& position, ScriptingObject* content, int32_t cursorIndex, ColorRGBAf& cursorColor)
{
    GUIState& state = CurrentStateOrRaise();
    StyleAt(style).DrawCursor(state, position, GUIContentFromManaged(content), cursorIndex, cursorColor);
}

void GUIStyle_Internal_DrawWithTextSelection_Impl(ScriptingObject* content, GUIDrawWithTextSelectionArguments& arguments)
{
    GUIState& state = CurrentStateOrRaise();
    // Position, style, flags, selection range and colours travel in one record; only the content
    // is passed beside it, as a script object.
    StyleAt(arguments.target)
        .DrawWithTextSelection(state, arguments.position, GUIContentFromManaged(content), arguments.isHover != 0, arguments.isActive != 0,
                               arguments.on != 0, arguments.hasKeyboardFocus != 0, arguments.drawSelectionAsComposition != 0,
                               arguments.firstPos, arguments.lastPos, arguments.cursorColor, arguments.selectionColor);
}

void GUIStyle_Internal_GetCursorPixelPosition_Impl(void* style, Rectf& position, ScriptingObject* content, int32_t cursorIndex,
                                                   Vector2f& result)
{
    // Measuring takes just the style, the content and a rectangle or size, so this call and the
    // ones below ask for no current GUI state.
    result = StyleAt(style).GetCursorPixelPosition(position, GUIContentFromManaged(content), cursorIndex);
}

int32_t GUIStyle_Internal_GetCursorStringIndex_Impl(void* style, Rectf& position, ScriptingObject* content, Vector2f& cursorPixelPosition)
{
    return StyleAt(style).GetCursorStringIndex(position, GUIContentFromManaged(content), cursorPixelPosition);
}

int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth_Impl(void* style, ScriptingString* text, float width)
{
    // A null string fits no characters. This call takes a plain string and not a GUIContent, so
    // null gives 0 with no error logged.
    if (text == nullptr)
        return 0;
    return StyleAt(style).GetNumCharactersThatFitWithinWidth(reinterpret_cast<const uint16_t*>(text->Chars()), text->Length(), width);
}

void GUIStyle_Internal_CalcSize_Impl(void* style, ScriptingObject* content, Vector2f& size)
{
    size = StyleAt(style).CalcSize(GUIContentFromManaged(content));
}

void GUIStyle_Internal_CalcSizeWithConstraints_Impl(void* style, ScriptingObject* content, Vector2f& constraints, Vector2f& size)
{
    size = StyleAt(style).CalcSizeWithConstraints(GUIContentFromManaged(content), constraints);
}

float GUIStyle_Internal_CalcHeight_Impl(void* style, ScriptingObject* content, float width)
{
    return StyleAt(style).CalcHeight(GUIContentFromManaged(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth_Impl(void* style, ScriptingObject* content, float& minWidth, float& maxWidth)
{
    // Both widths are results, written through the script's references.
    StyleAt(style).CalcMinMaxWidth(GUIContentFromManaged(content), minWidth, maxWidth);
}

// --- GUISettings, GUIUtility ---

float GUISettings_Internal_GetCursorFlashSpeed_Impl()
{
    return kGUIDefaultCursorFlashSpeed;
}

float GUIUtility_Internal_GetPixelsPerPoint_Impl()
{
    return CurrentStateOrRaise().pixelsPerPoint;
}

int32_t GUIUtility_GetControlID_Impl(int32_t hint, int32_t focus)
{
    // The script call gives no rectangle, so a zero-sized one is passed for the control.
    const Rectf empty(0.0f, 0.0f, 0.0f, 0.0f);
    return CurrentStateOrRaise().GetControlID(hint, focus, &empty);
}

int32_t GUIUtility_Internal_GetHotControl_Impl()
{
    const GUIState& state = CurrentStateOrRaise();
    // The hot control lives in a part shared between GUI states, which may be absent; 0 then says
    // that no control is hot. The keyboard control below belongs to the single state.
    return state.shared != nullptr ? state.shared->hotControl : 0;
}

int32_t GUIUtility_get_keyboardControl_Impl()
{
    return CurrentStateOrRaise().keyboardControl;
}

ScriptingString* GUIUtility_get_systemCopyBuffer_Impl()
{
    const dynamic_array<uint16_t>& buffer = CopyBuffer();
    // Makes a new script string from the buffer, so a later change to the buffer does not affect
    // strings already handed out.
    return VortanApiStringNewUtf16(buffer.data(), int32_t(buffer.size()));
}

void GUIUtility_set_systemCopyBuffer_Impl(ScriptingString* value)
{
    dynamic_array<uint16_t>& buffer = CopyBuffer();
    // Cleared whatever the value is, so setting null empties the buffer.
    buffer.clear();
    if (value != nullptr)
    {
        const auto* units = reinterpret_cast<const uint16_t*>(value->Chars());
        // Copied, because the buffer outlives the script string it was set from.
        buffer.assign(units, units + value->Length());
    }
}

// Without a skin resource the engine makes one skin object of the script layer's skin class and keeps
// it for the run, so every GUI pass has styles to draw with.
int32_t s_MadeDefaultSkin = 0;

ScriptingObject* GUIUtility_Internal_GetDefaultSkin_Impl(int32_t /*skinMode*/)
{
    // The sources are tried in order: the engine's skin resource, the skin made by an earlier
    // call, then a new one. The requested skin mode plays no part.
    if (Object* skin = GetDefaultGUISkin())
        return GetScriptingObjectForNative(skin);
    // Looked up by ID at each call, so if the made skin was destroyed this gives null and the code
    // below makes another.
    if (Object* made = s_MadeDefaultSkin != 0 ? InstanceIDToObject(s_MadeDefaultSkin) : nullptr)
        return GetScriptingObjectForNative(made);
    ScriptingClass* skinClass = GetIMGUIScriptingClasses().guiSkin;
    if (skinClass == nullptr)
        return nullptr;
    ScriptingObject* skin = CreateScriptableObjectFromType(ScriptingClassGetSystemType(skinClass), true);
    // If creation yields no native object, null is returned and the remembered ID stays unchanged,
    // so the next call tries again.
    Object* native = ScriptingObjectToNative(skin);
    if (native == nullptr)
        return nullptr;
    // Only an instance ID is remembered here, and that alone does not keep an object loaded. The
    // flag stops the unused-asset collection from unloading the skin.
    native->SetHideFlags(ReachabilityTable::kDontUnloadHideFlag);
    s_MadeDefaultSkin = native->GetInstanceID();
    return skin;
}

void GUIUtility_Internal_ExitGUI_Impl() {}

int32_t GUIUtility_Internal_GetGUIDepth_Impl()
{
    // Asks for the state directly instead of using CurrentStateOrRaise, so that scripts may call
    // this outside the GUI and get 0.
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->onGUIDepth : 0;
}

// --- GUI ---

void GUI_INTERNAL_get_color_Impl(ColorRGBAf& value)
{
    value = CurrentStateOrRaise().color;
}

void GUI_INTERNAL_set_color_Impl(ColorRGBAf& value)
{
    // The colour belongs to the current state, so it affects that state's drawing and not the GUI
    // of another display.
    CurrentStateOrRaise().color = value;
}

void GUI_set_changed_Impl(bool value)
{
    CurrentStateOrRaise().changed = value ? 1 : 0;
}

void GUI_DoLabel_Impl(Rectf& position, ScriptingObject* content, void* style)
{
    GUIState& state = CurrentStateOrRaise();
    // The style is given by its native address, so label and button go through StyleAt and need no
    // style script object.
    DoLabel(state, position, GUIContentFromManaged(content), StyleAt(style));
}

bool GUI_DoButton_Impl(Rectf& position, ScriptingObject* content, void* style)
{
    GUIState& state = CurrentStateOrRaise();
    return DoButton(state, position, GUIContentFromManaged(content), StyleAt(style));
}

ScriptingObject* GUI_get_blendMaterial_Impl()
{
    // A reinterpret_cast does not adjust the pointer, so this holds only while Object lies at the
    // very start of the material class. The same goes for the blit material below.
    return GetScriptingObjectForNative(reinterpret_cast<Object*>(GetGUIBlendMaterial()));
}

ScriptingObject* GUI_get_blitMaterial_Impl()
{
    return GetScriptingObjectForNative(reinterpret_cast<Object*>(GetGUIBlitMaterial()));
}

// --- GUILayoutUtility ---

// No operation creates a GUI window, so no id has a rectangle.
void GUILayoutUtility_Internal_GetWindowRect_Impl(int32_t /*windowID*/, Rectf& rect)
{
    // Written in full, so the caller's rectangle does not keep an earlier value.
    rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUILayoutUtility_Internal_MoveWindow_Impl(int32_t /*windowID*/, Rectf& /*rect*/) {}

// --- GUITexture ---

GUITexture& GUITextureOf(ScriptingObject* self)
{
    // Gives null for a null reference, a destroyed component or an object of another type, and all
    // three raise with the script object attached.
    auto* texture = DynamicObjectCast<GUITexture>(ScriptingObjectToNative(self));
    if (texture == nullptr)
        RaiseNullExceptionObject(self);
    return *texture;
}

void GUITexture_INTERNAL_get_color_Impl(ScriptingObject* self, ColorRGBAf& value)
{
    value = GUITextureOf(self).GetColor();
}

void GUITexture_INTERNAL_set_color_Impl(ScriptingObject* self, ColorRGBAf& value)
{
    GUITextureOf(self).SetColor(value);
}

void GUITexture_set_texture_Impl(ScriptingObject* self, ScriptingObject* texture)
{
    // The component receives the texture's instance ID, so no native texture pointer is handed
    // over.
    GUITextureOf(self).SetTextureID(GetInstanceIDFromScriptingObject(texture));
}

ScriptingObject* GUILayer_HitTest_Impl(ScriptingObject* self, Vector3f& screenPosition)
{
    auto* layer = DynamicObjectCast<GUILayer>(ScriptingObjectToNative(self));
    if (layer == nullptr)
        RaiseNullExceptionObject(self);
    GUIElement* element = layer->HitTest(screenPosition);
    // When no element is hit, scripts receive null and not an exception.
    return element != nullptr ? GetScriptingObjectForNative(element) : nullptr;
}
} // namespace

// Pairs each declared script call with its function. The template argument decides the pairing, so
// names may differ, as with the calls whose declarations contain INTERNAL_CALL and whose functions
// do not.
void RegisterImmediateGuiBindings()
{
    RegisterInternalCall<Event_Init>(&Event_Init_Impl);
    RegisterInternalCall<Event_Cleanup>(&Event_Cleanup_Impl);
    RegisterInternalCall<Event_get_rawType>(&Event_get_rawType_Impl);
    RegisterInternalCall<Event_get_type>(&Event_get_type_Impl);
    RegisterInternalCall<Event_Internal_GetMousePosition>(&Event_Internal_GetMousePosition_Impl);
    RegisterInternalCall<Event_get_modifiers>(&Event_get_modifiers_Impl);
    RegisterInternalCall<Event_get_character>(&Event_get_character_Impl);
    RegisterInternalCall<Event_get_commandName>(&Event_get_commandName_Impl);
    RegisterInternalCall<Event_get_keyCode>(&Event_get_keyCode_Impl);
    RegisterInternalCall<Event_Internal_SetNativeEvent>(&Event_Internal_SetNativeEvent_Impl);
    RegisterInternalCall<Event_set_displayIndex>(&Event_set_displayIndex_Impl);
    RegisterInternalCall<Event_PopEvent>(&Event_PopEvent_Impl);

    RegisterInternalCall<GUIStyleState_Init>(&GUIStyleState_Init_Impl);
    RegisterInternalCall<GUIStyleState_Cleanup>(&GUIStyleState_Cleanup_Impl);
    RegisterInternalCall<GUIStyleState_GetBackgroundInternalFromDeserialization>(&GUIStyleState_GetBackgroundInternalFromDeserialization_Impl);
    RegisterInternalCall<GUIStyleState_GetBackgroundInternal>(&GUIStyleState_GetBackgroundInternal_Impl);
    RegisterInternalCall<GUIStyleState_INTERNAL_set_textColor>(&GUIStyleState_INTERNAL_set_textColor_Impl);

    RegisterInternalCall<GUIStyle_Init>(&GUIStyle_Init_Impl);
    RegisterInternalCall<GUIStyle_InitCopy>(&GUIStyle_InitCopy_Impl);
    RegisterInternalCall<GUIStyle_Cleanup>(&GUIStyle_Cleanup_Impl);
    RegisterInternalCall<GUIStyle_get_name>(&GUIStyle_get_name_Impl);
    RegisterInternalCall<GUIStyle_set_name>(&GUIStyle_set_name_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(&GUIStyle_GetStyleStatePtr_Impl);
    RegisterInternalCall<GUIStyle_AssignStyleState>(&GUIStyle_AssignStyleState_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_GetRectOffsetPtr>(&GUIStyle_GetRectOffsetPtr_Impl);
    RegisterInternalCall<GUIStyle_AssignRectOffset>(&GUIStyle_AssignRectOffset_Impl);
    // The plain fields have no named functions; their accessors are instantiated here. The type
    // given to SetField must be the script call's parameter type, for example int32_t for an
    // enum-like field and bool for a switch.
    RegisterInternalCall<GUIStyle_get_imagePosition>(&GetField<&GUIStyle::m_ImagePosition>);
    RegisterInternalCall<GUIStyle_set_imagePosition>(&SetField<&GUIStyle::m_ImagePosition, int32_t>);
    RegisterInternalCall<GUIStyle_get_alignment>(&GetField<&GUIStyle::m_Alignment>);
    RegisterInternalCall<GUIStyle_set_alignment>(&SetField<&GUIStyle::m_Alignment, int32_t>);
    RegisterInternalCall<GUIStyle_get_wordWrap>(&GetField<&GUIStyle::m_WordWrap>);
    RegisterInternalCall<GUIStyle_set_wordWrap>(&SetField<&GUIStyle::m_WordWrap, bool>);
    RegisterInternalCall<GUIStyle_get_clipping>(&GetField<&GUIStyle::m_TextClipping>);
    RegisterInternalCall<GUIStyle_set_clipping>(&SetField<&GUIStyle::m_TextClipping, int32_t>);
    RegisterInternalCall<GUIStyle_INTERNAL_get_contentOffset>(&GUIStyle_INTERNAL_get_contentOffset_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_set_contentOffset>(&GUIStyle_INTERNAL_set_contentOffset_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_get_Internal_clipOffset>(&GUIStyle_INTERNAL_get_Internal_clipOffset_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_set_Internal_clipOffset>(&GUIStyle_INTERNAL_set_Internal_clipOffset_Impl);
    RegisterInternalCall<GUIStyle_get_fixedWidth>(&GetField<&GUIStyle::m_FixedWidth>);
    RegisterInternalCall<GUIStyle_set_fixedWidth>(&SetField<&GUIStyle::m_FixedWidth, float>);
    RegisterInternalCall<GUIStyle_get_fixedHeight>(&GetField<&GUIStyle::m_FixedHeight>);
    RegisterInternalCall<GUIStyle_set_fixedHeight>(&SetField<&GUIStyle::m_FixedHeight, float>);
    RegisterInternalCall<GUIStyle_get_stretchWidth>(&GetField<&GUIStyle::m_StretchWidth>);
    RegisterInternalCall<GUIStyle_set_stretchWidth>(&SetField<&GUIStyle::m_StretchWidth, bool>);
    RegisterInternalCall<GUIStyle_get_stretchHeight>(&GetField<&GUIStyle::m_StretchHeight>);
    RegisterInternalCall<GUIStyle_set_stretchHeight>(&SetField<&GUIStyle::m_StretchHeight, bool>);
    RegisterInternalCall<GUIStyle_Internal_GetLineHeight>(&GUIStyle_Internal_GetLineHeight_Impl);
    RegisterInternalCall<GUIStyle_SetFontInternal>(&GUIStyle_SetFontInternal_Impl);
    RegisterInternalCall<GUIStyle_GetFontInternalDuringLoadingThread>(&GUIStyle_GetFontInternalDuringLoadingThread_Impl);
    RegisterInternalCall<GUIStyle_GetFontInternal>(&GUIStyle_GetFontInternal_Impl);
    RegisterInternalCall<GUIStyle_get_fontSize>(&GetField<&GUIStyle::m_FontSize>);
    RegisterInternalCall<GUIStyle_set_fontSize>(&SetField<&GUIStyle::m_FontSize, int32_t>);
    RegisterInternalCall<GUIStyle_get_fontStyle>(&GetField<&GUIStyle::m_FontStyle>);
    RegisterInternalCall<GUIStyle_set_fontStyle>(&SetField<&GUIStyle::m_FontStyle, int32_t>);
    RegisterInternalCall<GUIStyle_get_richText>(&GetField<&GUIStyle::m_RichText>);
    RegisterInternalCall<GUIStyle_set_richText>(&SetField<&GUIStyle::m_RichText, bool>);
    RegisterInternalCall<GUIStyle_Internal_Draw>(&GUIStyle_Internal_Draw_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_Internal_Draw2>(&GUIStyle_Internal_Draw2_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_SetMouseTooltip>(&GUIStyle_SetMouseTooltip_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel>(&GUIStyle_Internal_DrawPrefixLabel_Impl);
    RegisterInternalCall<GUIStyle_Internal_GetCursorFlashOffset>(&GUIStyle_Internal_GetCursorFlashOffset_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_Internal_DrawCursor>(&GUIStyle_Internal_DrawCursor_Impl);
    RegisterInternalCall<GUIStyle_Internal_DrawWithTextSelection>(&GUIStyle_Internal_DrawWithTextSelection_Impl);
    RegisterInternalCall<GUIStyle_SetDefaultFont>(&GUIStyle_SetDefaultFont_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>(&GUIStyle_Internal_GetCursorPixelPosition_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex>(&GUIStyle_Internal_GetCursorStringIndex_Impl);
    RegisterInternalCall<GUIStyle_Internal_GetNumCharactersThatFitWithinWidth>(&GUIStyle_Internal_GetNumCharactersThatFitWithinWidth_Impl);
    RegisterInternalCall<GUIStyle_Internal_CalcSize>(&GUIStyle_Internal_CalcSize_Impl);
    RegisterInternalCall<GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints>(&GUIStyle_Internal_CalcSizeWithConstraints_Impl);
    RegisterInternalCall<GUIStyle_Internal_CalcHeight>(&GUIStyle_Internal_CalcHeight_Impl);
    RegisterInternalCall<GUIStyle_Internal_CalcMinMaxWidth>(&GUIStyle_Internal_CalcMinMaxWidth_Impl);

    RegisterInternalCall<GUISettings_Internal_GetCursorFlashSpeed>(&GUISettings_Internal_GetCursorFlashSpeed_Impl);

    RegisterInternalCall<GUIUtility_Internal_GetPixelsPerPoint>(&GUIUtility_Internal_GetPixelsPerPoint_Impl);
    RegisterInternalCall<GUIUtility_GetControlID>(&GUIUtility_GetControlID_Impl);
    RegisterInternalCall<GUIUtility_Internal_GetHotControl>(&GUIUtility_Internal_GetHotControl_Impl);
    RegisterInternalCall<GUIUtility_get_keyboardControl>(&GUIUtility_get_keyboardControl_Impl);
    RegisterInternalCall<GUIUtility_get_systemCopyBuffer>(&GUIUtility_get_systemCopyBuffer_Impl);
    RegisterInternalCall<GUIUtility_set_systemCopyBuffer>(&GUIUtility_set_systemCopyBuffer_Impl);
    RegisterInternalCall<GUIUtility_Internal_GetDefaultSkin>(&GUIUtility_Internal_GetDefaultSkin_Impl);
    // Calls with an empty body are registered like the others, so that scripts which use them
    // still find a native function.
    RegisterInternalCall<GUIUtility_Internal_ExitGUI>(&GUIUtility_Internal_ExitGUI_Impl);
    RegisterInternalCall<GUIUtility_Internal_GetGUIDepth>(&GUIUtility_Internal_GetGUIDepth_Impl);

    RegisterInternalCall<GUI_INTERNAL_get_color>(&GUI_INTERNAL_get_color_Impl);
    RegisterInternalCall<GUI_INTERNAL_set_color>(&GUI_INTERNAL_set_color_Impl);
    RegisterInternalCall<GUI_set_changed>(&GUI_set_changed_Impl);
    RegisterInternalCall<GUI_INTERNAL_CALL_DoLabel>(&GUI_DoLabel_Impl);
    RegisterInternalCall<GUI_INTERNAL_CALL_DoButton>(&GUI_DoButton_Impl);
    RegisterInternalCall<GUI_get_blendMaterial>(&GUI_get_blendMaterial_Impl);
    RegisterInternalCall<GUI_get_blitMaterial>(&GUI_get_blitMaterial_Impl);

    RegisterInternalCall<GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>(&GUILayoutUtility_Internal_GetWindowRect_Impl);
    RegisterInternalCall<GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(&GUILayoutUtility_Internal_MoveWindow_Impl);

    RegisterInternalCall<GUITexture_INTERNAL_get_color>(&GUITexture_INTERNAL_get_color_Impl);
    RegisterInternalCall<GUITexture_INTERNAL_set_color>(&GUITexture_INTERNAL_set_color_Impl);
    RegisterInternalCall<GUITexture_set_texture>(&GUITexture_set_texture_Impl);
    RegisterInternalCall<GUILayer_INTERNAL_CALL_HitTest>(&GUILayer_HitTest_Impl);
}
