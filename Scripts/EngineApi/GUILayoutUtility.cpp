/*
 * Works as record and replay over a tree of blocks. In the layout event OpenBlock and ReserveRect
 * append to the current block, RunLayout or RunLayoutUnclamped then gives the tree its rectangles,
 * and in later events the same calls step through the stored items. Controls must therefore come
 * in the same sequence in the layout event and in the events that replay it. SelectRecord points
 * the shared s_Current at one owner's tree, so BeginLayout or BeginWindowLayout has to come before
 * that owner's controls.
 */
#include "Scripts/EngineApi/GUILayoutUtility.h"

#include <algorithm>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/EngineApi/InputApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutRecord, TavixEngine::kImage, "TavixEngine", "GUILayoutRecord", kVortanTypeAttrPublic)
    VORTAN_FIELD(topBlock, kVortanFieldAttrPublic);
    VORTAN_FIELD(blockStack, kVortanFieldAttrPublic);
    VORTAN_FIELD(windows, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutUtility, TavixEngine::kImage, "TavixEngine", "GUILayoutUtility", kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(s_Records, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_WindowRecords, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Current, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_PlaceholderRect, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_SpacerStyle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SelectRecord, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BeginLayout, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BeginWindowLayout, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OpenBlock, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CloseBlock, kVortanMethodAttrPrivate);
    VORTAN_METHOD(MakeBlock, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReserveRect, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RunLayout, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RunLayoutUnclamped, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LayoutWindowBlocks, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LayoutOneBlock, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_GetWindowRect, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_Internal_GetWindowRect, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_MoveWindow, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_Internal_MoveWindow, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_spacerStyle, kVortanMethodAttrPrivate | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUIAutoLayout, TavixEngine::kImage, "TavixEngine", "GUIAutoLayout", kVortanTypeAttrPublic)
    VORTAN_METHOD(Width, kVortanMethodAttrPublic);
    VORTAN_METHOD(Height, kVortanMethodAttrPublic);
    VORTAN_METHOD(Label, kVortanMethodAttrPublic);
    VORTAN_METHOD(LabelWithStyle, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Button, kVortanMethodAttrPublic);
    VORTAN_METHOD(ButtonWithStyle, kVortanMethodAttrPrivate);
    VORTAN_METHOD_OVERLOAD(BeginRow, void (*)(TavixEngine::GUILayoutHints*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(BeginRow, void (*)(TavixEngine::GUIContent*, TavixEngine::GUIStyle*, TavixEngine::GUILayoutHints*),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD(EndRow, kVortanMethodAttrPublic);
    VORTAN_METHOD(BeginColumn, kVortanMethodAttrPublic);
    VORTAN_METHOD(EndColumn, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace TavixEngine
{
namespace
{
Event* CurrentEvent()
{
    return VortanNotNull(Event::get_current());
}

bool IsLayoutLike(int32_t type)
{
    return type == Event::kLayout || type == GUILayoutUtility::kUsedLayoutEvent;
}

float ScreenWidthInPoints()
{
    return static_cast<float>(Screen::get_width()) / GUIUtility::get_pixelsPerPoint();
}

float ScreenHeightInPoints()
{
    return static_cast<float>(Screen::get_height()) / GUIUtility::get_pixelsPerPoint();
}

// The upper limit is applied first and the lower one last, so low decides when the limits cross:
// 70 with low 80 and high 60 becomes 60, then 80. std::clamp has no defined result for such
// limits.
float ClampLowWins(float value, float low, float high)
{
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    return value;
}
} // namespace

// --- GUILayoutRecord --------------------------------------------------------------------------------
GUILayoutRecord::GUILayoutRecord()
    : topBlock(VortanNew<GUILayoutBlock>()), blockStack(System::Collections::Generic::Stack<System::Object*>::New()),
      windows(VortanNew<GUILayoutBlock>())
{
    // The root is pushed first, so closing the outermost group leaves it on the stack for
    // CloseBlock to return to.
    blockStack->Push(topBlock);
}

// --- GUILayoutUtility -------------------------------------------------------------------------------
GUILayoutRecords* GUILayoutUtility::s_Records = nullptr;
GUILayoutRecords* GUILayoutUtility::s_WindowRecords = nullptr;
GUILayoutRecord* GUILayoutUtility::s_Current = nullptr;
Rect GUILayoutUtility::s_PlaceholderRect{0.0f, 0.0f, 1.0f, 1.0f};
GUIStyle* GUILayoutUtility::s_SpacerStyle = nullptr;

// The class initialiser.
void GUILayoutUtility::EnsureStatics()
{
    // s_Current doubles as the built flag and is assigned last, so a failure while making the
    // dictionaries leaves it null and the next call starts over.
    if (s_Current != nullptr)
        return;
    s_Records = GUILayoutRecords::New();
    s_WindowRecords = GUILayoutRecords::New();
    s_Current = VortanNew<GUILayoutRecord>();
}

// Windows and other owners have separate dictionaries, so a window with id 5 and an owner with id
// 5 never share a tree. An unknown id gets a new record.
GUILayoutRecord* GUILayoutUtility::SelectRecord(int32_t id, bool isWindow)
{
    EnsureStatics();
    GUILayoutRecords* records = isWindow ? s_WindowRecords : s_Records;
    GUILayoutRecord* record = nullptr;
    if (!records->TryGetValue(id, record))
    {
        record = VortanNew<GUILayoutRecord>();
        records->set_Item(id, record);
    }
    // Copies the references and keeps s_Current an object of its own. OpenBlock and CloseBlock
    // move s_Current->topBlock while record->topBlock still names the root. The stack is one
    // object shared by both, so a push through s_Current also reaches the record.
    s_Current->topBlock = record->topBlock;
    s_Current->blockStack = record->blockStack;
    s_Current->windows = record->windows;
    return record;
}

// In the layout event: a fresh root (and a fresh window collector) for the record; otherwise the tree
// of the last layout event.
void GUILayoutUtility::BeginRecordLayout(GUILayoutRecord* record, GUILayoutBlock* root)
{
    if (root != nullptr)
    {
        record->topBlock = root;
        s_Current->topBlock = root;
        // SelectRecord has already put the record's own stack into s_Current, so this drops what
        // the last pass left there and starts again from the new root.
        s_Current->blockStack->Clear();
        s_Current->blockStack->Push(root);
        GUILayoutBlock* windows = VortanNew<GUILayoutBlock>();
        record->windows = windows;
        s_Current->windows = windows;
        return;
    }
    s_Current->topBlock = record->topBlock;
    s_Current->blockStack = record->blockStack;
    s_Current->windows = record->windows;
}

void GUILayoutUtility::BeginLayout(int32_t instanceID)
{
    GUILayoutRecord* record = SelectRecord(instanceID, false);
    const bool layout = CurrentEvent()->get_type() == Event::kLayout;
    BeginRecordLayout(record, layout ? VortanNew<GUILayoutBlock>() : nullptr);
}

// The root carries the window's id, which later makes RunLayout send it through LayoutOneBlock.
void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutHints* hints)
{
    GUILayoutRecord* record = SelectRecord(windowID, true);
    GUILayoutBlock* root = nullptr;
    if (CurrentEvent()->get_type() == Event::kLayout)
    {
        root = VortanNew<GUILayoutBlock>();
        root->set_style(style);
        root->windowID = windowID;
        if (hints != nullptr)
            GUILayoutItem::CallApplyHints(root, hints);
    }
    BeginRecordLayout(record, root);
}

// Makes a group current until the matching CloseBlock. A layout-like event appends a new block to
// the current one; another event takes the next stored item, which must be a block. If a label was
// registered at that position, the cast gives null and an ArgumentException reports the event
// type.
GUILayoutBlock* GUILayoutUtility::OpenBlock(GUIStyle* style, GUILayoutHints* hints, System::Type* blockType)
{
    EnsureStatics();
    const int32_t type = CurrentEvent()->get_type();
    GUILayoutBlock* block = nullptr;
    if (IsLayoutLike(type))
    {
        block = MakeBlock(blockType);
        block->set_style(style);
        if (hints != nullptr)
            GUILayoutItem::CallApplyHints(block, hints);
        VortanNotNull(s_Current->topBlock)->AddItem(block);
    }
    else
    {
        GUILayoutItem* next = VortanNotNull(s_Current->topBlock)->NextItem();
        block = VortanAs<GUILayoutBlock>(next);
        if (block == nullptr)
        {
            auto* args = System::ArrayOf<System::Object*>::New(1);
            args->Data()[0] = VortanBoxValue(type);
            System::String* message = System::String::Format(
                System::String::New("A layout group was expected where the layout event registered a control, when doing {0}"), args);
            VortanApiRaiseException(VortanNewException<System::ArgumentException>(message->ToUtf8().c_str()));
        }
        // An earlier event may already have walked this block, so its cursor returns to the first
        // child.
        block->Rewind();
    }
    s_Current->blockStack->Push(block);
    s_Current->topBlock = block;
    return block;
}

// Undoes one OpenBlock. With the root and a row on the stack, the row is popped and the root
// becomes topBlock again. One call too many pops the root and leaves topBlock null.
void GUILayoutUtility::CloseBlock()
{
    EnsureStatics();
    static_cast<void>(CurrentEvent()->get_type());
    s_Current->blockStack->Pop();
    if (s_Current->blockStack->get_Count() > 0)
        s_Current->topBlock = VortanCast<GUILayoutBlock>(s_Current->blockStack->Peek());
    else
        s_Current->topBlock = nullptr;
}

// Takes a runtime type so that derived blocks can be requested too. The type is tested before the
// allocation, and that test is what makes the static_cast at the end valid.
GUILayoutBlock* GUILayoutUtility::MakeBlock(System::Type* blockType)
{
    VortanClass* klass = VortanApiClassFromSystemType(blockType);
    if (klass == nullptr || !VortanClassIsSubclassOf(klass, GUILayoutBlock::StaticClass(), false))
        VortanThrow<System::ArgumentException>("A layout group can only be made from GUILayoutBlock or a type derived from it");
    System::Object* block = VortanApiObjectNew(klass);
    System::Exception* exception = nullptr;
    // The constructor's exception comes back through the pointer and is raised again here, so a
    // half-built block never enters the tree.
    VortanApiRuntimeObjectInit(block, &exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    return static_cast<GUILayoutBlock*>(block);
}

Rect GUILayoutUtility::ReserveRect(GUIContent* content, GUIStyle* style, GUILayoutHints* hints)
{
    GUIUtility::EnsureInGUIPass();
    EnsureStatics();
    const int32_t type = CurrentEvent()->get_type();
    // This type adds no item and moves no cursor, unlike OpenBlock, which does add a block for it.
    if (type == kUsedLayoutEvent)
        return s_PlaceholderRect;
    if (type == Event::kLayout)
    {
        GUILayoutBlock* top = VortanNotNull(s_Current->topBlock);
        // The height can't be computed before a width is assigned, so style and content are stored
        // in a wrap item instead of being measured now.
        if (VortanNotNull(style)->get_heightDependsOnWidth())
        {
            top->AddItem(GUILayoutWrapItem::New(style, content, hints));
            return s_PlaceholderRect;
        }
        // An axis without a maximum hint stays at zero. If a kind occurs twice, the later hint
        // wins.
        Vector2 constraints(0.0f, 0.0f);
        if (hints != nullptr)
            for (GUILayoutHint* hint : *hints)
            {
                if (VortanNotNull(hint)->kind == GUILayoutHint::MaxWidth)
                    constraints.x = VortanUnbox<float>(hint->value);
                else if (hint->kind == GUILayoutHint::MaxHeight)
                    constraints.y = VortanUnbox<float>(hint->value);
            }
        const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
        // Minimum and maximum both start at the computed size: text measured as 80 by 20 asks for
        // 80 to 80 and 20 to 20.
        top->AddItem(GUILayoutItem::NewWithHints(style, hints, size.x, size.x, size.y, size.y));
        return s_PlaceholderRect;
    }
    // Each call uses up one stored item, so a control left out in this event shifts the rectangles
    // of those after it.
    return VortanNotNull(s_Current->topBlock)->NextItem()->rect;
}

// A root with windowID -1 starts at the origin and takes the smaller of screen and content:
// maxWidth 300 on an 800 point screen gives 300. Any other root is sized by LayoutOneBlock. The
// collected windows follow in both cases.
void GUILayoutUtility::RunLayout()
{
    EnsureStatics();
    GUILayoutBlock* root = VortanNotNull(s_Current->topBlock);
    if (root->windowID == -1)
    {
        GUILayoutItem::CallMeasureWidth(root);
        GUILayoutItem::CallPlaceHorizontal(root, 0.0f, std::min(ScreenWidthInPoints(), root->maxWidth));
        GUILayoutItem::CallMeasureHeight(root);
        GUILayoutItem::CallPlaceVertical(root, 0.0f, std::min(ScreenHeightInPoints(), root->maxHeight));
    }
    else
        LayoutOneBlock(root);
    LayoutWindowBlocks(s_Current->windows);
}

// Gives the root the whole screen even if its maximum is smaller, so the 300 point root of the
// example above would get 800.
void GUILayoutUtility::RunLayoutUnclamped()
{
    EnsureStatics();
    GUILayoutBlock* root = VortanNotNull(s_Current->topBlock);
    GUILayoutItem::CallMeasureWidth(root);
    GUILayoutItem::CallPlaceHorizontal(root, 0.0f, ScreenWidthInPoints());
    GUILayoutItem::CallMeasureHeight(root);
    GUILayoutItem::CallPlaceVertical(root, 0.0f, ScreenHeightInPoints());
    LayoutWindowBlocks(s_Current->windows);
}

// The collector may hold blocks only, because each child is cast to one. Its cursor is rewound at
// the end so the next walk starts at the first window.
void GUILayoutUtility::LayoutWindowBlocks(GUILayoutBlock* block)
{
    VortanNotNull(block);
    for (GUILayoutItem* child : *block->items)
        LayoutOneBlock(VortanCast<GUILayoutBlock>(VortanNotNull(child)));
    block->Rewind();
}

// A block that isn't a window keeps its position, and its measured maximum is clamped to the
// limits it had before measuring. These are read first because measuring may replace them. With
// old limits 100 to 300, a measured maximum of 500 gives 300.
void GUILayoutUtility::LayoutOneBlock(GUILayoutBlock* block)
{
    VortanNotNull(block);
    if (!block->isWindow)
    {
        const float keptMinWidth = block->minWidth;
        const float keptMaxWidth = block->maxWidth;
        GUILayoutItem::CallMeasureWidth(block);
        GUILayoutItem::CallPlaceHorizontal(block, block->rect.GetX(), ClampLowWins(block->maxWidth, keptMinWidth, keptMaxWidth));
        const float keptMinHeight = block->minHeight;
        const float keptMaxHeight = block->maxHeight;
        GUILayoutItem::CallMeasureHeight(block);
        GUILayoutItem::CallPlaceVertical(block, block->rect.GetY(), ClampLowWins(block->maxHeight, keptMinHeight, keptMaxHeight));
        return;
    }
    GUILayoutItem::CallMeasureWidth(block);
    // For a window the engine's rectangle is the starting point. Its size is clamped to the
    // measured range, and the result is sent back through Internal_MoveWindow.
    const Rect window = Internal_GetWindowRect(block->windowID);
    GUILayoutItem::CallPlaceHorizontal(block, window.GetX(), ClampLowWins(window.GetWidth(), block->minWidth, block->maxWidth));
    GUILayoutItem::CallMeasureHeight(block);
    GUILayoutItem::CallPlaceVertical(block, window.GetY(), ClampLowWins(window.GetHeight(), block->minHeight, block->maxHeight));
    Internal_MoveWindow(block->windowID, block->rect);
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect rect{};
    INTERNAL_CALL_Internal_GetWindowRect(windowID, rect);
    return rect;
}

void GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rect& rect)
{
    // The cast reads a Rect as the engine's Rectf, so both must keep the same memory layout.
    VortanCallInternal<GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>(windowID, reinterpret_cast<Rectf&>(rect));
}

// The rectangle is taken by value, so the engine receives a reference to this copy and not to the
// block's own rect.
void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    INTERNAL_CALL_Internal_MoveWindow(windowID, rect);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, Rect& rect)
{
    VortanCallInternal<GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(windowID, reinterpret_cast<Rectf&>(rect));
}

// Must return the same object each time, since an item counts as a spacer by having this style.
// Width stretching is switched off again on each call, which undoes a change made through the
// shared object.
GUIStyle* GUILayoutUtility::get_spacerStyle()
{
    if (s_SpacerStyle == nullptr)
        s_SpacerStyle = VortanNew<GUIStyle>();
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

// --- GUIAutoLayout ----------------------------------------------------------------------------------
GUILayoutHint* GUIAutoLayout::Width(float width)
{
    return GUILayoutHint::New(GUILayoutHint::FixedWidth, VortanBoxValue(width));
}

GUILayoutHint* GUIAutoLayout::Height(float height)
{
    return GUILayoutHint::New(GUILayoutHint::FixedHeight, VortanBoxValue(height));
}

void GUIAutoLayout::Label(System::String* text, GUILayoutHints* hints)
{
    GUIContent* content = GUIContent::TempText(text);
    LabelWithStyle(content, VortanNotNull(GUI::get_skin())->get_label(), hints);
}

// GetRect has to run in the layout event too, where it registers the item and returns the
// placeholder; later events get the placed rectangle.
void GUIAutoLayout::LabelWithStyle(GUIContent* content, GUIStyle* style, GUILayoutHints* hints)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, hints);
    GUI::Label(rect, content, style);
}

bool GUIAutoLayout::Button(System::String* text, GUILayoutHints* hints)
{
    GUIContent* content = GUIContent::TempText(text);
    return ButtonWithStyle(content, VortanNotNull(GUI::get_skin())->get_button(), hints);
}

bool GUIAutoLayout::ButtonWithStyle(GUIContent* content, GUIStyle* style, GUILayoutHints* hints)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, hints), content, style);
}

void GUIAutoLayout::BeginRow(GUILayoutHints* hints)
{
    BeginRow(GUIContent::get_none(), GUIStyle::get_none(), hints);
}

void GUIAutoLayout::BeginRow(GUIContent* content, GUIStyle* style, GUILayoutHints* hints)
{
    OpenGroup(content, style, hints, false);
}

void GUIAutoLayout::BeginColumn(GUILayoutHints* hints)
{
    OpenGroup(GUIContent::get_none(), GUIStyle::get_none(), hints, true);
}

void GUIAutoLayout::EndColumn()
{
    GUILayoutUtility::CloseBlock();
}

void GUIAutoLayout::OpenGroup(GUIContent* content, GUIStyle* style, GUILayoutHints* hints, bool vertical)
{
    GUILayoutBlock* block =
        GUILayoutUtility::OpenBlock(style, hints, VortanApiClassGetSystemType(GUILayoutBlock::StaticClass()));
    // The direction is set right after opening, before any child is added or the block is
    // measured.
    block->isVertical = vertical;
    // Compares references: the background box is skipped only when both style and content are the
    // shared none objects. It is issued before the group's children.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(block->rect, content, style);
}

void GUIAutoLayout::EndRow()
{
    GUILayoutUtility::CloseBlock();
}
} // namespace TavixEngine
