#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/GUILayoutTree.h"

// The two-pass automatic layout: in the layout event controls register items and open and close
// blocks; the end of the pass measures and places the tree; every later event of the frame walks the
// same tree and hands each control its rectangle. One record per GUI owner (instance id) and per window.
namespace TavixEngine
{
class GUIContent;

class GUILayoutRecord : public System::Object
{
    VORTAN_CLASS(GUILayoutRecord, System::Object)

public:
    GUILayoutRecord();

    GUILayoutBlock* topBlock;
    System::Collections::Generic::Stack<System::Object*>* blockStack;
    GUILayoutBlock* windows;
};

using GUILayoutRecords = System::Collections::Generic::Dictionary<int32_t, GUILayoutRecord*>;

class GUILayoutUtility : public System::Object
{
    VORTAN_CLASS(GUILayoutUtility, System::Object)

public:
    // The event type that, besides the layout event, opens blocks and gets the placeholder rectangle.
    static constexpr int32_t kUsedLayoutEvent = 12;

    static GUILayoutRecord* SelectRecord(int32_t id, bool isWindow);
    static void BeginLayout(int32_t instanceID);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutHints* hints);
    static GUILayoutBlock* OpenBlock(GUIStyle* style, GUILayoutHints* hints, System::Type* blockType);
    static void CloseBlock();
    static GUILayoutBlock* MakeBlock(System::Type* blockType);
    static Rect GetRect(GUIContent* content, GUIStyle* style, GUILayoutHints* hints) { return ReserveRect(content, style, hints); }
    static Rect ReserveRect(GUIContent* content, GUIStyle* style, GUILayoutHints* hints);
    static void RunLayout();
    static void RunLayoutUnclamped();
    static void LayoutWindowBlocks(GUILayoutBlock* block);
    static void LayoutOneBlock(GUILayoutBlock* block);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rect& rect);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);
    static void INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, Rect& rect);
    static GUIStyle* get_spacerStyle();

    static GUILayoutRecords* s_Records;
    static GUILayoutRecords* s_WindowRecords;
    static GUILayoutRecord* s_Current;
    static Rect s_PlaceholderRect;
    static GUIStyle* s_SpacerStyle;

private:
    static void EnsureStatics();
    static void BeginRecordLayout(GUILayoutRecord* record, GUILayoutBlock* root);
};

// Automatically laid-out controls and the hint factories.
class GUIAutoLayout : public System::Object
{
    VORTAN_CLASS(GUIAutoLayout, System::Object)

public:
    static GUILayoutHint* Width(float width);
    static GUILayoutHint* Height(float height);
    static void Label(System::String* text, GUILayoutHints* hints);
    static void LabelWithStyle(GUIContent* content, GUIStyle* style, GUILayoutHints* hints);
    static bool Button(System::String* text, GUILayoutHints* hints);
    static bool ButtonWithStyle(GUIContent* content, GUIStyle* style, GUILayoutHints* hints);
    static void BeginRow(GUILayoutHints* hints);
    static void BeginRow(GUIContent* content, GUIStyle* style, GUILayoutHints* hints);
    static void EndRow();
    // A vertical group: its children stack top to bottom.
    static void BeginColumn(GUILayoutHints* hints);
    static void EndColumn();

private:
    static void OpenGroup(GUIContent* content, GUIStyle* style, GUILayoutHints* hints, bool vertical);
};
} // namespace TavixEngine
