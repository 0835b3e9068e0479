#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/GUIStyle.h"

// The automatic layout's tree: hints, items, blocks that stack their children, the scroll block and the
// word-wrap item. Sizes are floats in GUI points, margins and paddings the ints of a RectOffset. The
// layout utility measures widths, places horizontally, then measures heights and places vertically
// (a wrap item's height needs its width).
namespace TavixEngine
{
class GUIContent;

// One constraint of a control: a boxed float for the size kinds, a boxed int for the stretch kinds
// and spacing.
class GUILayoutHint : public System::Object
{
    VORTAN_CLASS(GUILayoutHint, System::Object)

public:
    // The kinds; 8 to 12 have no name, and they and kinds above 13 are ignored.
    enum Kind : int32_t
    {
        FixedWidth = 0,
        FixedHeight = 1,
        MinWidth = 2,
        MaxWidth = 3,
        MinHeight = 4,
        MaxHeight = 5,
        StretchWidth = 6,
        StretchHeight = 7,
        Spacing = 13,
    };

    static GUILayoutHint* New(int32_t kind, System::Object* value);

    int32_t kind;
    System::Object* value;
};

using GUILayoutHints = System::ArrayOf<GUILayoutHint*>;

class GUILayoutItem : public System::Object
{
    VORTAN_CLASS(GUILayoutItem, System::Object)

public:
    GUILayoutItem() = default;
    // A null style becomes the none style.
    static GUILayoutItem* New(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style);
    // The style is kept as given; the hints apply after it.
    static GUILayoutItem* NewWithHints(GUIStyle* style, GUILayoutHints* hints, float minWidth, float maxWidth,
                                       float minHeight, float maxHeight);

    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* value);

    // Managed virtuals; C++ callers go through the Call* forms, which reach a script subclass's override.
    RectOffset* get_margin() { return VortanNotNull(m_Style)->get_margin(); }
    void MeasureWidth() {}
    void MeasureHeight() {}
    void PlaceHorizontal(float x, float width)
    {
        rect.m_XMin = x;
        rect.m_Width = width;
    }
    void PlaceVertical(float y, float height)
    {
        rect.m_YMin = y;
        rect.m_Height = height;
    }
    void AdoptStyle(GUIStyle* style);
    void ApplyHints(GUILayoutHints* hints);
    System::String* ToString();

    // A plain item (most of a tree) is handled inline; everything else goes through the Dispatch* forms.
    static RectOffset* CallMargin(GUILayoutItem* item)
    {
        return IsPlainItem(item) ? item->get_margin() : DispatchMargin(item);
    }
    static void CallMeasureWidth(GUILayoutItem* item)
    {
        if (!IsPlainItem(item))
            DispatchMeasureWidth(item);
    }
    static void CallMeasureHeight(GUILayoutItem* item)
    {
        if (!IsPlainItem(item))
            DispatchMeasureHeight(item);
    }
    static void CallPlaceHorizontal(GUILayoutItem* item, float x, float width)
    {
        if (IsPlainItem(item))
            item->PlaceHorizontal(x, width);
        else
            DispatchPlaceHorizontal(item, x, width);
    }
    static void CallPlaceVertical(GUILayoutItem* item, float y, float height)
    {
        if (IsPlainItem(item))
            item->PlaceVertical(y, height);
        else
            DispatchPlaceVertical(item, y, height);
    }
    static void CallAdoptStyle(GUILayoutItem* item, GUIStyle* style);
    static void CallApplyHints(GUILayoutItem* item, GUILayoutHints* hints);

    // Whether the item is laid out as a spacer (its style is the layout utility's spacer style).
    bool IsSpacer() const;

    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyle* m_Style;

    static int32_t s_Indent;

protected:
    static bool IsPlainItem(GUILayoutItem* item) { return VortanNotNull(item)->GetVortanClass() == StaticClass(); }
    static RectOffset* DispatchMargin(GUILayoutItem* item);
    static void DispatchMeasureWidth(GUILayoutItem* item);
    static void DispatchMeasureHeight(GUILayoutItem* item);
    static void DispatchPlaceHorizontal(GUILayoutItem* item, float x, float width);
    static void DispatchPlaceVertical(GUILayoutItem* item, float y, float height);

    // The text of the item alone, without indentation.
    System::String* ItemText();
};

using GUILayoutItemList = System::Collections::Generic::List<GUILayoutItem*>;

class GUILayoutBlock : public GUILayoutItem
{
    VORTAN_CLASS(GUILayoutBlock, GUILayoutItem)

public:
    GUILayoutBlock();

    RectOffset* get_margin() { return m_Margin; }
    void AdoptStyle(GUIStyle* style);
    void ApplyHints(GUILayoutHints* hints);
    void Rewind() { m_Cursor = 0; }
    void AddItem(GUILayoutItem* item);
    GUILayoutItem* NextItem();
    void MeasureWidth();
    void MeasureHeight();
    void PlaceHorizontal(float x, float width);
    void PlaceVertical(float y, float height);
    System::String* ToString();

    GUILayoutItemList* items;
    bool isVertical;
    bool resetCoords;
    float spacing;
    bool isWindow;
    int32_t windowID;
    int32_t m_Cursor;
    int32_t m_StretchSumX;
    int32_t m_StretchSumY;
    bool m_HasHeightHint;
    bool m_HasWidthHint;
    float m_ContentMinWidth;
    float m_ContentMaxWidth;
    float m_ContentMinHeight;
    float m_ContentMaxHeight;
    RectOffset* m_Margin;
};

// A block whose content may be larger than itself: it reports a smaller range to its parent and places
// the content at full size when it does not fit.
class GUILayoutScrollBlock : public GUILayoutBlock
{
    VORTAN_CLASS(GUILayoutScrollBlock, GUILayoutBlock)

public:
    // Below this a measured minimum is kept; above it the block asks for this much only.
    static constexpr float kMinimumScrollSize = 32.0f;

    GUILayoutScrollBlock() : GUILayoutBlock(), allowHorizontalScroll(true), allowVerticalScroll(true) {}

    void MeasureWidth();
    void MeasureHeight();
    void PlaceHorizontal(float x, float width);
    void PlaceVertical(float y, float height);

    float m_CalcMinWidth = 0.0f;
    float m_CalcMaxWidth = 0.0f;
    float m_CalcMinHeight = 0.0f;
    float m_CalcMaxHeight = 0.0f;
    float clientWidth = 0.0f;
    float clientHeight = 0.0f;
    bool allowHorizontalScroll;
    bool allowVerticalScroll;
    bool needsHorizontalScrollbar = false;
    bool needsVerticalScrollbar = false;
    GUIStyle* horizontalScrollbar = nullptr;
    GUIStyle* verticalScrollbar = nullptr;
};

// A leaf whose height follows the width it is given (word-wrapped text).
class GUILayoutWrapItem : public GUILayoutItem
{
    VORTAN_CLASS(GUILayoutWrapItem, GUILayoutItem)

public:
    static GUILayoutWrapItem* New(GUIStyle* style, GUIContent* content, GUILayoutHints* hints);

    void MeasureWidth();
    void MeasureHeight();

    GUIContent* m_Content;
    float m_ForcedMinHeight;
    float m_ForcedMaxHeight;
};
} // namespace TavixEngine
