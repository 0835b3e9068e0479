// The automatic layout of the immediate-mode GUI: hints, blocks measured and placed with fixed-size
// items and styles of fixed metrics, scroll blocks, word-wrap items, the layout utility across GUI
// passes, image rectangles and the window function.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutTree.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/ImmediateGui/GUIPassTest.h"

namespace Api = TavixEngine;
using EngineApiTests::Raised;
using EngineApiTests::Text;
using Hint = Api::GUILayoutHint;

namespace
{
// Whole-number margins in the order left, right, top, bottom, so `{4, 6}` means left 4 and right
// 6. Sides left out are zero. The order differs from the x, y, width, height order of the
// rectangles, so check it when adding a case.
struct Margins
{
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Each call makes a new style, so a test can change its padding, name or fixed size without
// touching the items of another test. The margin is written through the offset object the style
// hands out, and both stretch flags are set even when false, so no test leans on a style's
// default.
Api::GUIStyle* Style(Margins margin = {}, bool stretchWidth = false, bool stretchHeight = false)
{
    Api::GUIStyle* style = VortanNew<Api::GUIStyle>();
    Api::RectOffset* offset = style->get_margin();
    offset->set_left(margin.left);
    offset->set_right(margin.right);
    offset->set_top(margin.top);
    offset->set_bottom(margin.bottom);
    style->set_stretchWidth(stretchWidth);
    style->set_stretchHeight(stretchHeight);
    return style;
}

// A control of fixed metrics: fixed width and height, optional margins.
Api::GUIStyle* FixedStyle(float width, float height, Margins margin = {})
{
    // Stretching stays off here: both sizes are fixed, and the pass tests below count on the exact
    // sizes they ask for.
    Api::GUIStyle* style = Style(margin);
    style->set_fixedWidth(width);
    style->set_fixedHeight(height);
    return style;
}

// The arguments go width range first, then height range. A null style is accepted and becomes the
// none style, which the hint tests use where margins do not matter.
Api::GUILayoutItem* Item(float minWidth, float maxWidth, float minHeight, float maxHeight, Api::GUIStyle* style)
{
    return Api::GUILayoutItem::New(minWidth, maxWidth, minHeight, maxHeight, style);
}

// The block gets no style of its own. That matters for the margin tests, since a block without a
// style hands its children's outer margins on while a styled one treats them as padding; tests
// that need the second kind call `set_style` afterwards. Children are placed in the order given.
Api::GUILayoutBlock* Block(bool vertical, std::initializer_list<Api::GUILayoutItem*> children)
{
    Api::GUILayoutBlock* block = VortanNew<Api::GUILayoutBlock>();
    block->isVertical = vertical;
    for (Api::GUILayoutItem* child : children)
        block->AddItem(child);
    return block;
}

// The boxed type is part of a hint's contract. Width and height hints are unboxed as float, so the
// same hint with a boxed integer raises an invalid cast.
Hint* FloatHint(int32_t kind, float value)
{
    return Hint::New(kind, VortanBoxValue(value));
}

// For spacing and the stretch weights, which are passed as boxed integers; a boxed float for
// spacing raises an invalid cast.
Hint* IntHint(int32_t kind, int32_t value)
{
    return Hint::New(kind, VortanBoxValue(value));
}

// A hint as plain data, made managed where it is used (test tables live in malloc memory, which the
// collector does not scan).
struct HintSpec
{
    int32_t kind;
    float value;
    // Chooses the type of the box, not the meaning of the hint. The value is held as a float
    // either way and cut to an integer in `Make`, which is exact for the small whole weights used
    // in the tables.
    bool boxedInt = false;
};

Hint* Make(const HintSpec& spec)
{
    return spec.boxedInt ? IntHint(spec.kind, int32_t(spec.value)) : FloatHint(spec.kind, spec.value);
}

// Keeps the order of the list, because hints are applied in order and a later one can override an
// earlier one. A null entry is stored as it is, which the null hint test relies on.
Api::GUILayoutHints* Hints(std::initializer_list<Hint*> hints)
{
    Api::GUILayoutHints* array = Api::GUILayoutHints::New(int32_t(hints.size()));
    int32_t i = 0;
    for (Hint* hint : hints)
        array->Data()[i++] = hint;
    return array;
}

// The four steps must run in this order. Placing uses the ranges found by measuring, and heights
// are measured after widths are placed because the height of some items, such as wrapped text,
// depends on the width they received.
void Layout(Api::GUILayoutBlock* block, float x, float width, float y, float height)
{
    Api::GUILayoutItem::CallMeasureWidth(block);
    Api::GUILayoutItem::CallPlaceHorizontal(block, x, width);
    Api::GUILayoutItem::CallMeasureHeight(block);
    Api::GUILayoutItem::CallPlaceVertical(block, y, height);
}

std::string Describe(const Api::Rect& r)
{
    return "(" + std::to_string(r.GetX()) + ", " + std::to_string(r.GetY()) + ", " + std::to_string(r.GetWidth()) + ", " +
           std::to_string(r.GetHeight()) + ")";
}

// Compares floats exactly. That holds because placed positions are rounded to whole numbers and
// the image cases use fractions such as 0.25 and 0.5, which a float stores without error. All four
// checks run even if one fails, so a failure shows the full rectangle.
void ExpectRect(const Api::Rect& actual, float x, float y, float width, float height, const std::string& what)
{
    EXPECT_EQ(actual.GetX(), x) << what << " " << Describe(actual);
    EXPECT_EQ(actual.GetY(), y) << what << " " << Describe(actual);
    EXPECT_EQ(actual.GetWidth(), width) << what << " " << Describe(actual);
    EXPECT_EQ(actual.GetHeight(), height) << what << " " << Describe(actual);
}

// Searching backwards from position 0 can match only at the very start. Tests use it to check the
// type of an exception by the head of its text without fixing the whole message.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

constexpr const char* kTestImage = "GUILayoutTests.dll";

// A script subclass of the item with its own width measure.
class MeasuredItem : public Api::GUILayoutItem
{
    VORTAN_CLASS(MeasuredItem, Api::GUILayoutItem)
public:
    // Not a C++ virtual method: the registration below, which gives it a method slot, is what lets
    // a measure call on the base class reach it. Only widths are set, so the item's height range
    // stays at zero.
    void MeasureWidth()
    {
        minWidth = 11;
        maxWidth = 13;
        ++s_Measured;
    }
    // Shared by all instances, so a test must reset it before counting calls.
    static inline int s_Measured = 0;
};
} // namespace

VORTAN_CLASS_BEGIN(MeasuredItem, kTestImage, "Game", "MeasuredItem", kVortanTypeAttrPublic)
    VORTAN_METHOD(MeasureWidth, kVortanMethodSlot);
VORTAN_CLASS_END()

// --- Hints ------------------------------------------------------------------------------------------

TEST(GUILayoutHints, ItemHintsApplyInOrderAndKeepMaximaAboveMinima)
{
    struct Case
    {
        const char* name;
        std::vector<HintSpec> hints;
        // The expected ranges and weights after all hints of the case have been applied.
        float minWidth, maxWidth, minHeight, maxHeight;
        int32_t stretchWidth, stretchHeight;
    };
    // Every item starts at widths and heights 10-20, stretching both ways.
    const std::vector<Case> cases = {
        {"MinWidth 50 then MaxWidth 30", {{Hint::MinWidth, 50}, {Hint::MaxWidth, 30}}, 30, 30, 10, 20, 0, 1},
        {"FixedWidth", {{Hint::FixedWidth, 15}}, 15, 15, 10, 20, 0, 1},
        {"FixedHeight", {{Hint::FixedHeight, 40}}, 10, 20, 40, 40, 1, 0},
        {"MinHeight above the maximum", {{Hint::MinHeight, 30}}, 10, 20, 30, 30, 1, 1},
        {"MaxHeight below the minimum", {{Hint::MaxHeight, 5}}, 10, 20, 5, 5, 1, 0},
        {"a later hint wins", {{Hint::FixedWidth, 15}, {Hint::MinWidth, 18}}, 18, 18, 10, 20, 0, 1},
        {"stretch weights", {{Hint::StretchWidth, 3, true}, {Hint::StretchHeight, 0, true}}, 10, 20, 10, 20, 3, 0},
        {"unnamed, spacing and unknown kinds", {{8, 1}, {12, 1}, {Hint::Spacing, 4, true}, {14, 1}}, 10, 20, 10, 20, 1, 1},
        {"no hints", {}, 10, 20, 10, 20, 1, 1},
    };
    // Rules behind the table: a minimum above the maximum lifts the maximum, and a maximum below
    // the minimum lowers the minimum. With MinWidth 50 then MaxWidth 30, the range 10-20 becomes
    // 50-50 and then 30-30. Fixed and maximum hints also clear the stretch weight of their axis,
    // while a minimum alone leaves it at 1.
    for (const Case& c : cases)
    {
        // A new item for each case, since applying hints changes the item itself and the next case
        // must start from 10-20 again.
        Api::GUILayoutItem* item = Item(10, 20, 10, 20, Style({}, true, true));
        Api::GUILayoutHints* hints = Api::GUILayoutHints::New(int32_t(c.hints.size()));
        for (size_t i = 0; i < c.hints.size(); ++i)
            hints->Data()[i] = Make(c.hints[i]);
        Api::GUILayoutItem::CallApplyHints(item, hints);
        EXPECT_EQ(item->minWidth, c.minWidth) << c.name;
        EXPECT_EQ(item->maxWidth, c.maxWidth) << c.name;
        EXPECT_EQ(item->minHeight, c.minHeight) << c.name;
        EXPECT_EQ(item->maxHeight, c.maxHeight) << c.name;
        EXPECT_EQ(item->stretchWidth, c.stretchWidth) << c.name;
        EXPECT_EQ(item->stretchHeight, c.stretchHeight) << c.name;
    }

    // Sizes given below their minimum are raised after the hints; a null array changes nothing.
    Api::GUILayoutItem* given = Api::GUILayoutItem::NewWithHints(Style(), Hints({}), 30, 20, 8, 0);
    // The maximum of 20 lies below the minimum of 30 and is lifted to it.
    EXPECT_EQ(given->maxWidth, 30.0f);
    // Zero stands for no maximum, so it is not lifted to the minimum of 8 as the width was.
    EXPECT_EQ(given->maxHeight, 0.0f) << "an unset maximum stays unset";
    Api::GUILayoutItem::CallApplyHints(given, nullptr);
    EXPECT_EQ(given->minWidth, 30.0f);
    // A null style becomes the none style in the first constructor only.
    EXPECT_EQ(Item(0, 0, 0, 0, nullptr)->get_style(), Api::GUIStyle::get_none());
    EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutItem::NewWithHints(nullptr, nullptr, 0, 0, 0, 0); }),
                           "System.NullReferenceException"));
}

TEST(GUILayoutHints, BlocksTakeSpacingAndRememberWhichAxisWasHinted)
{
    // The two flags record that a size was hinted on an axis. The table shows that fixed, minimum
    // and maximum hints set the flag of their own axis and that stretch weights set neither.
    struct Case
    {
        HintSpec hint;
        bool width, height;
    };
    const std::vector<Case> cases = {
        {{Hint::FixedWidth, 5}, true, false},  {{Hint::MinWidth, 5}, true, false},
        {{Hint::MaxWidth, 5}, true, false},    {{Hint::FixedHeight, 5}, false, true},
        {{Hint::MinHeight, 5}, false, true},   {{Hint::MaxHeight, 5}, false, true},
        {{Hint::StretchWidth, 2, true}, false, false}, {{Hint::StretchHeight, 2, true}, false, false},
    };
    for (const Case& c : cases)
    {
        // Flags are not cleared between hints by this test, so every case starts with a new block.
        Api::GUILayoutBlock* block = Block(true, {});
        Api::GUILayoutItem::CallApplyHints(block, Hints({Make(c.hint)}));
        EXPECT_EQ(block->m_HasWidthHint, c.width) << c.hint.kind;
        EXPECT_EQ(block->m_HasHeightHint, c.height) << c.hint.kind;
    }
    Api::GUILayoutBlock* spaced = Block(false, {});
    Api::GUILayoutItem::CallApplyHints(spaced, Hints({IntHint(Hint::Spacing, 6)}));
    // The hint is a boxed integer, but the block stores its spacing as a float.
    EXPECT_EQ(spaced->spacing, 6.0f);

    // Values of the wrong boxed type fail when unboxed; a null hint fails before.
    EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutItem::CallApplyHints(Item(0, 0, 0, 0, nullptr), Hints({IntHint(Hint::FixedWidth, 5)})); }),
                           "System.InvalidCastException"));
    EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutItem::CallApplyHints(Block(true, {}), Hints({FloatHint(Hint::Spacing, 5)})); }),
                           "System.InvalidCastException"));
    EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutItem::CallApplyHints(Item(0, 0, 0, 0, nullptr), Hints({nullptr})); }),
                           "System.NullReferenceException"));

    // The hint factories of the automatic layout.
    Hint* width = Api::GUIAutoLayout::Width(12.5f);
    // The factories box the value as a float, which is the type the size hints are unboxed as, so
    // their result can go straight into a hint array.
    EXPECT_EQ(width->kind, Hint::FixedWidth);
    EXPECT_EQ(VortanUnbox<float>(width->value), 12.5f);
    EXPECT_EQ(Api::GUIAutoLayout::Height(3.0f)->kind, Hint::FixedHeight);
}

// --- Blocks -----------------------------------------------------------------------------------------

TEST(GUILayoutBlock, AVerticalBlockWithoutStyleTakesItsChildrensOuterMarginsUnlessHintedOnHeight)
{
    // The same children are measured twice. Only the height hint differs, yet it changes what
    // happens to the left and right margins: a vertical block hands them outwards only when its
    // height was not hinted.
    for (bool heightHint : {false, true})
    {
        Api::GUILayoutBlock* block = Block(true, {Item(30, 50, 10, 10, Style({4, 6})), Item(20, 60, 10, 10, Style({10, 2}))});
        if (heightHint)
            Api::GUILayoutItem::CallApplyHints(block, Hints({FloatHint(Hint::FixedHeight, 25)}));
        Api::GUILayoutItem::CallMeasureWidth(block);
        // Content: max(30 + 10, 20 + 12) = 40 and max(50 + 10, 60 + 12) = 72, less the shared 4 + 2.
        EXPECT_EQ(block->m_ContentMinWidth, 34.0f);
        // The content range is the same in both rounds, because the shared margins are taken off
        // before it is decided whether they become margin or padding.
        EXPECT_EQ(block->m_ContentMaxWidth, 66.0f);
        Api::RectOffset* margin = Api::GUILayoutItem::CallMargin(block);
        // Without a style the block answers with its own margin object, the one that measuring
        // fills in.
        EXPECT_EQ(margin, block->m_Margin);
        if (!heightHint)
        {
            // The shared margin on each side is the smallest among the children: min(4, 10) = 4 on
            // the left and min(6, 2) = 2 on the right.
            EXPECT_EQ(margin->get_left(), 4);
            EXPECT_EQ(margin->get_right(), 2);
            EXPECT_EQ(block->minWidth, 34.0f);
            EXPECT_EQ(block->maxWidth, 66.0f);
        }
        else
        {
            EXPECT_EQ(margin->get_left(), 0) << "the margin is left alone";
            EXPECT_EQ(margin->get_right(), 0);
            // The margins that could not be handed out are added back inside: 34 + 4 + 2 = 40, and
            // below 66 + 4 + 2 = 72.
            EXPECT_EQ(block->minWidth, 40.0f) << "4 and 2 become padding";
            EXPECT_EQ(block->maxWidth, 72.0f);
        }
    }
}

TEST(GUILayoutBlock, HorizontalPlacementInterpolatesStretchesAndRoundsHalfToEven)
{
    struct Case
    {
        const char* name;
        bool stretch;
        float x, width;
        float x0, w0, x1, w1;
    };
    // Both children range over 20-40, so the block ranges over 40-80. At width 60, t = (60 - 40) /
    // (80 - 40) = 0.5 and each child gets 30. At width 120, the 40 points above the maximum are
    // shared by weight, 20 for each child. Edges are rounded to the nearest whole number with
    // halves going to the even one: from 11.5 the children start at 11.5 and 51.5, which become 12
    // and 52.
    const std::vector<Case> cases = {
        {"wider than the maximum: t is limited to 1", false, 5, 100, 5, 40, 45, 40},
        {"stretching children share the extra", true, 5, 120, 5, 60, 65, 60},
        {"half way between minimum and maximum", false, 0, 60, 0, 30, 30, 30},
        {"10.5 rounds down to even", false, 10.5f, 80, 10, 40, 50, 40},
        {"11.5 rounds up to even", false, 11.5f, 80, 12, 40, 52, 40},
        {"-2.5 rounds to -2, 37.5 to 38", false, -2.5f, 80, -2, 40, 38, 40},
    };
    for (const Case& c : cases)
    {
        Api::GUILayoutItem* first = Item(20, 40, 10, 10, Style({}, c.stretch));
        Api::GUILayoutItem* second = Item(20, 40, 10, 10, Style({}, c.stretch));
        Api::GUILayoutBlock* block = Block(false, {first, second});
        Api::GUILayoutItem::CallMeasureWidth(block);
        EXPECT_EQ(block->minWidth, 40.0f) << c.name;
        // The sum of the children's stretch weights, by which the extra width is divided. It is
        // zero when no child stretches, and then the space beyond the maximum stays empty.
        EXPECT_EQ(block->m_StretchSumX, c.stretch ? 2 : 0) << c.name;
        Api::GUILayoutItem::CallPlaceHorizontal(block, c.x, c.width);
        EXPECT_EQ(first->rect.GetX(), c.x0) << c.name;
        EXPECT_EQ(first->rect.GetWidth(), c.w0) << c.name;
        EXPECT_EQ(second->rect.GetX(), c.x1) << c.name;
        EXPECT_EQ(second->rect.GetWidth(), c.w1) << c.name;
        // The block keeps the width it was given even where its children fill less of it, as with
        // 80 points of 100 in the first case.
        EXPECT_EQ(block->rect.GetWidth(), c.width) << c.name;
    }
}

TEST(GUILayoutBlock, SpacersAddTheirSizeButNoSpacingOrMargin)
{
    // One shared style object. The spacer item made below differs from an ordinary item through
    // this style alone, so the same pointer has to be passed on.
    Api::GUIStyle* spacer = Api::GUILayoutUtility::get_spacerStyle();
    EXPECT_EQ(Api::GUILayoutUtility::get_spacerStyle(), spacer) << "made once";
    spacer->set_stretchWidth(true);
    // This call also undoes the stretch set just above, so the spacer measured below does not
    // stretch.
    EXPECT_FALSE(Api::GUILayoutUtility::get_spacerStyle()->get_stretchWidth()) << "reset on every call";

    auto make = [&](bool withSpacer) {
        Api::GUILayoutBlock* block = Block(false, {});
        // The hint is applied before any child is added; measuring reads the spacing later.
        Api::GUILayoutItem::CallApplyHints(block, Hints({IntHint(Hint::Spacing, 5)}));
        block->AddItem(Item(10, 10, 10, 10, Style({0, 4})));
        if (withSpacer)
            block->AddItem(Item(7, 7, 0, 0, spacer));
        block->AddItem(Item(10, 10, 10, 10, Style({3, 0})));
        Api::GUILayoutItem::CallMeasureWidth(block);
        return block;
    };
    // 10 + 5, the gap max(3, 4), 10 + 5, less the last spacing.
    EXPECT_EQ(make(false)->minWidth, 29.0f);
    // The margins of the two ordinary items still meet across the spacer: 29 without it plus its
    // own 7 gives 36.
    Api::GUILayoutBlock* spaced = make(true);
    EXPECT_EQ(spaced->minWidth, 36.0f) << "the spacer adds its 7 alone";
    Api::GUILayoutItem::CallPlaceHorizontal(spaced, 0, 36);
    // The first item's 10 plus the spacing of 5.
    EXPECT_EQ(spaced->items->get_Item(1)->rect.GetX(), 15.0f);
    // From the spacer's 15: its width of 7, the spacing of 5 and the gap of max(4, 3) = 4 lead to
    // 31.
    EXPECT_EQ(spaced->items->get_Item(2)->rect.GetX(), 31.0f) << "placement steps past the spacer with the spacing";
}

TEST(GUILayoutBlock, VerticalStacksCollapseNeighbouringMarginsAndPlaceAcrossWithPadding)
{
    // Here the last two numbers count: margins of 2 above and 5 below this item, then 3 above and
    // 1 below the next.
    Api::GUILayoutItem* top = Item(20, 20, 10, 10, Style({0, 0, 2, 5}));
    Api::GUILayoutItem* bottom = Item(20, 20, 10, 10, Style({0, 0, 3, 1}));
    Api::GUILayoutBlock* stack = Block(true, {top, bottom});
    Layout(stack, 0, 20, 0, 25);
    // 10, the larger of 5 and 3, 10; the outer 2 and 1 become the block's margin.
    EXPECT_EQ(stack->minHeight, 25.0f);
    // A vertical stack hands out the top margin of its first child and the bottom margin of its
    // last, so neither is part of the measured 25.
    EXPECT_EQ(stack->m_Margin->get_top(), 2);
    EXPECT_EQ(stack->m_Margin->get_bottom(), 1);
    ExpectRect(top->rect, 0, 0, 20, 10, "top");
    ExpectRect(bottom->rect, 0, 15, 20, 10, "bottom");

    // A styled block uses the larger of its padding and each child's margin.
    Api::GUIStyle* padded = Style();
    // Padding of 6 and 1 is set against child margins of 2 and 3, so each side is decided by a
    // different one of the two: max(6, 2) = 6 on the left and max(1, 3) = 3 on the right.
    padded->get_padding()->set_left(6);
    padded->get_padding()->set_right(1);
    Api::GUILayoutItem* wide = Item(10, 100, 10, 10, Style({2, 3}, true));
    Api::GUILayoutBlock* box = Block(true, {wide});
    box->set_style(padded);
    Layout(box, 100, 50, 0, 10);
    EXPECT_EQ(box->minWidth, 10.0f + 6 + 3);
    // The child starts at 100 + 6 = 106 and gets 50 - 6 - 3 = 41, which lies within its own range
    // of 10-100.
    ExpectRect(wide->rect, 106, 0, 50 - 6 - 3, 10, "padded child");

    // An empty block measures its padding and stops placing vertically at itself.
    Api::GUILayoutBlock* empty = Block(true, {});
    empty->set_style(padded);
    Layout(empty, 1, 2, 3, 4);
    // With no children, only the padding is left: 6 + 1 = 7.
    EXPECT_EQ(empty->minWidth, 7.0f);
    EXPECT_EQ(empty->maxWidth, 7.0f);
    // Placing stores the given position and size as they are, even though the width of 2 is below
    // the measured 7.
    ExpectRect(empty->rect, 1, 3, 2, 4, "empty");
}

TEST(GUILayoutBlock, FixedStyleSizesWinAndTheDumpNamesEveryChild)
{
    Api::GUIStyle* fixed = Style();
    fixed->set_fixedWidth(33);
    fixed->set_name(Text("fixedBox"));
    Api::GUILayoutBlock* block = Block(true, {Item(10, 80, 5, 5, Style({}, true))});
    block->set_style(fixed);
    Api::GUILayoutItem::CallMeasureWidth(block);
    // The fixed width replaces the range of 10-80 that comes from the child, and it also stops the
    // child's stretching from being passed up to the block.
    EXPECT_EQ(block->minWidth, 33.0f);
    EXPECT_EQ(block->maxWidth, 33.0f);
    EXPECT_EQ(block->stretchWidth, 0);

    // The cast makes the call start from the base class's method, so the test also covers the
    // dispatch to the block's own text.
    const std::string dump = VortanCallVirtual<&Api::GUILayoutItem::ToString>(static_cast<Api::GUILayoutItem*>(block))->ToUtf8();
    EXPECT_NE(dump.find("fixedBox.GUILayoutBlock"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n    "), std::string::npos) << "children are indented: " << dump;
    EXPECT_NE(dump.find(".GUILayoutItem"), std::string::npos) << dump;
    // The indent is static state that the dump raises while it writes the children. If it were not
    // brought back to zero, every later dump would begin indented.
    EXPECT_EQ(Api::GUILayoutItem::s_Indent, 0);
}

TEST(GUILayoutBlock, AScriptSubclassIsMeasuredThroughItsOverride)
{
    // Made without the item constructor's arguments, so the style has to be set by hand before the
    // block reads its margins.
    MeasuredItem* item = VortanNew<MeasuredItem>();
    item->set_style(Style());
    Api::GUILayoutBlock* block = Block(true, {item});
    MeasuredItem::s_Measured = 0;
    Layout(block, 0, 50, 0, 10);
    // Exactly one call: a full layout measures each child's width once when no scrollbar changes
    // the width.
    EXPECT_EQ(MeasuredItem::s_Measured, 1);
    EXPECT_EQ(block->minWidth, 11.0f);
    EXPECT_EQ(block->maxWidth, 13.0f);
    // The width is the override's maximum of 13, since 50 points are available and the item does
    // not stretch. The height is 0 because nothing set a height range.
    ExpectRect(item->rect, 0, 0, 13, 0, "the base class places it");
}

// --- Scroll blocks and word-wrap items --------------------------------------------------------------

TEST(GUILayoutScrollBlock, ContentWiderThanTheBlockNeedsAScrollbarAndKeepsItsSize)
{
    // `reportedMin` is what the scroll block tells its parent, `clientWidth` the width in which
    // the content is laid out; the two are independent of the width at which the block is placed
    // on screen.
    struct Case
    {
        float contentWidth;
        bool allowHorizontal;
        float reportedMin, placedWidth;
        bool needsScrollbar;
        float clientWidth, childWidth;
    };
    // A block that may scroll reports at most 32 as its minimum, so a parent can make it narrower
    // than its content. Content of 200 placed in 150 needs the scrollbar and is laid out across
    // 200. When scrolling is not allowed the full 200 is reported, the client width stays 150, and
    // the fixed child still keeps its 200.
    const std::vector<Case> cases = {
        {200, true, 32, 150, true, 200, 200},  // the content is placed at full size
        {20, true, 20, 150, false, 150, 20},   // a small minimum is kept
        {300, true, 32, 400, false, 400, 300}, // it fits
        {200, false, 200, 150, false, 150, 200},
    };
    for (const Case& c : cases)
    {
        Api::GUILayoutItem* child = Item(c.contentWidth, c.contentWidth, 10, 10, Style());
        Api::GUILayoutScrollBlock* scroll = VortanNew<Api::GUILayoutScrollBlock>();
        scroll->allowHorizontalScroll = c.allowHorizontal;
        scroll->AddItem(child);
        Api::GUILayoutItem::CallMeasureWidth(scroll);
        // The true minimum of the content is kept apart from the reported one, because placement
        // compares it with the given width to decide on the scrollbar.
        EXPECT_EQ(scroll->m_CalcMinWidth, c.contentWidth);
        EXPECT_EQ(scroll->minWidth, c.reportedMin) << c.contentWidth;
        Api::GUILayoutItem::CallPlaceHorizontal(scroll, 0, c.placedWidth);
        EXPECT_EQ(scroll->needsHorizontalScrollbar, c.needsScrollbar) << c.contentWidth;
        EXPECT_EQ(scroll->rect.GetWidth(), c.placedWidth) << c.contentWidth;
        EXPECT_EQ(scroll->clientWidth, c.clientWidth) << c.contentWidth;
        EXPECT_EQ(child->rect.GetWidth(), c.childWidth) << c.contentWidth;
    }

    // Without horizontal scrolling a stretching child gets the block's whole width.
    Api::GUILayoutItem* stretching = Item(200, 200, 10, 10, Style({}, true));
    Api::GUILayoutScrollBlock* fixedWidth = VortanNew<Api::GUILayoutScrollBlock>();
    fixedWidth->allowHorizontalScroll = false;
    fixedWidth->AddItem(stretching);
    Api::GUILayoutItem::CallMeasureWidth(fixedWidth);
    Api::GUILayoutItem::CallPlaceHorizontal(fixedWidth, 0, 150);
    // The child ends below its own minimum of 200, unlike the child of the last case above, which
    // does not stretch and keeps its size.
    EXPECT_EQ(stretching->rect.GetWidth(), 150.0f);
}

TEST(GUILayoutScrollBlock, ContentTallerThanTheBlockMakesRoomForTheVerticalScrollbar)
{
    // The room taken by the scrollbar is its fixed width of 10 plus its left margin of 2, which
    // makes 12.
    Api::GUIStyle* bar = Style({2});
    bar->set_fixedWidth(10);
    Api::GUILayoutItem* child = Item(20, 20, 100, 100, Style({}, true));
    Api::GUILayoutScrollBlock* scroll = VortanNew<Api::GUILayoutScrollBlock>();
    scroll->verticalScrollbar = bar;
    scroll->AddItem(child);
    Api::GUILayoutItem::CallMeasureWidth(scroll);
    Api::GUILayoutItem::CallPlaceHorizontal(scroll, 0, 150);
    // Whether a vertical scrollbar is needed is not known yet, so the child first gets the full
    // width.
    EXPECT_EQ(child->rect.GetWidth(), 150.0f);
    Api::GUILayoutItem::CallMeasureHeight(scroll);
    EXPECT_EQ(scroll->m_CalcMinHeight, 100.0f);
    // As with the width, the parent is told at most 32 while the content's real 100 is kept in
    // `m_CalcMinHeight`.
    EXPECT_EQ(scroll->minHeight, 32.0f);
    // At 60 points the content of 100 does not fit. Placement on the vertical axis therefore goes
    // back to the horizontal one and places the children again, in 150 - 12 = 138 points.
    Api::GUILayoutItem::CallPlaceVertical(scroll, 0, 60);
    EXPECT_EQ(scroll->clientWidth, 150.0f - 12.0f) << "the scrollbar's width and margin";
    EXPECT_EQ(child->rect.GetWidth(), 138.0f);
    EXPECT_EQ(scroll->rect.GetWidth(), 150.0f);
    EXPECT_EQ(child->rect.GetHeight(), 100.0f);
    EXPECT_EQ(scroll->rect.GetHeight(), 60.0f);
    // The content is laid out at its full height, while the block's own rectangle stays at the 60
    // it was given.
    EXPECT_EQ(scroll->clientHeight, 100.0f);
    EXPECT_EQ(scroll->minHeight, 32.0f) << "the reported range is put back";

    // A needed scrollbar without a style is a null reference.
    Api::GUILayoutScrollBlock* unstyled = VortanNew<Api::GUILayoutScrollBlock>();
    // Set by hand, so that the first horizontal placement already makes room for a scrollbar and
    // has to read the missing style.
    unstyled->needsVerticalScrollbar = true;
    unstyled->AddItem(Item(10, 10, 10, 10, Style()));
    Api::GUILayoutItem::CallMeasureWidth(unstyled);
    EXPECT_TRUE(StartsWith(Raised([&] { Api::GUILayoutItem::CallPlaceHorizontal(unstyled, 0, 50); }), "System.NullReferenceException"));
}

// Adds nothing to the base fixture and only groups the tests that need a GUI pass. `InPass` runs
// its body inside one event and returns the text of an exception that leaves the body, or
// "nothing".
class GUILayoutPass : public GUIPassTest
{
};

TEST_F(GUILayoutPass, AWrapItemsHeightFollowsItsWidthUnlessHinted)
{
    TextRendering::Font* font = MakeDynamicFont(12);
    InPass(kEventRepaint, [&] {
        Api::GUIStyle* wrapped = VortanNew<Api::GUIStyle>();
        wrapped->set_wordWrap(true);
        // The font is set on the native style by its instance ID, so wrapped text is measured with
        // this test's font and not with a default one.
        static_cast<::GUIStyle*>(wrapped->m_NativePtr)->m_Font = font->GetInstanceID();
        Api::GUIContent* content = Api::GUIContent::NewText(Text("one two three four five six seven eight"));
        Api::GUILayoutWrapItem* item = Api::GUILayoutWrapItem::New(wrapped, content, nullptr);
        EXPECT_NE(item->m_Content, content) << "a private copy";
        Api::GUILayoutItem::CallMeasureWidth(item);
        // The minimum and maximum must differ, or the two placements below could not lead to
        // different line counts.
        EXPECT_GT(item->maxWidth, item->minWidth);
        // At its maximum width the text needs no wrapping, which gives the height of a single line
        // for comparison.
        Api::GUILayoutItem::CallPlaceHorizontal(item, 0, item->maxWidth);
        Api::GUILayoutItem::CallMeasureHeight(item);
        const float oneLine = item->minHeight;
        EXPECT_GT(oneLine, 0.0f);
        Api::GUILayoutItem::CallPlaceHorizontal(item, 0, item->maxWidth / 4);
        // The height must be measured again after every horizontal placement, since it is worked
        // out from the width the item has at that moment. At a quarter of the width the text takes
        // more than twice the height of one line.
        Api::GUILayoutItem::CallMeasureHeight(item);
        EXPECT_GT(item->minHeight, oneLine * 2);
        EXPECT_EQ(item->maxHeight, item->minHeight);

        // Hinted sizes are kept as given.
        Api::GUILayoutWrapItem* hinted = Api::GUILayoutWrapItem::New(
            wrapped, content,
            Hints({FloatHint(Hint::FixedHeight, 40), FloatHint(Hint::MinWidth, 15), FloatHint(Hint::MaxWidth, 25)}));
        Api::GUILayoutItem::CallMeasureWidth(hinted);
        // Placed at 5, far below the hinted minimum of 15. Without the height hint such a narrow
        // item would grow tall, but the hinted 40 has to stay.
        Api::GUILayoutItem::CallPlaceHorizontal(hinted, 0, 5);
        Api::GUILayoutItem::CallMeasureHeight(hinted);
        EXPECT_EQ(hinted->minWidth, 15.0f);
        EXPECT_EQ(hinted->maxWidth, 25.0f);
        EXPECT_EQ(hinted->minHeight, 40.0f);
        EXPECT_EQ(hinted->maxHeight, 40.0f);

        // A null style becomes the none style; a null content fails.
        EXPECT_EQ(Api::GUILayoutWrapItem::New(nullptr, content, nullptr)->get_style(), Api::GUIStyle::get_none());
        EXPECT_TRUE(StartsWith(Raised([&] { Api::GUILayoutWrapItem::New(wrapped, nullptr, nullptr); }), "System.NullReferenceException"));
    });
    TextRendering::FlushTextMeshGenerators();
    DestroyFont(font);
}

// --- The layout utility over GUI passes -------------------------------------------------------------

namespace
{
struct Controls
{
    Api::Rect single, left, right;
};

// A fixed 30 x 10 control above a row of two fixed 20 x 10 controls.
void RegisterControls(Controls& out)
{
    // Controls carry no key. The layout event stores them in call order and later events take
    // rectangles back in the same order, so every pass must make the same calls. The styles are
    // new objects on each call, so matching cannot depend on them.
    out.single = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(30, 10), nullptr);
    // The row counts as one entry of the root, and its two controls are entries of the row. Every
    // begin needs its end, or the following controls would land in the wrong block.
    Api::GUIAutoLayout::BeginRow(nullptr);
    out.left = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(20, 10), nullptr);
    out.right = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(20, 10), nullptr);
    Api::GUIAutoLayout::EndRow();
}

constexpr int kLayoutClamped = Api::GUIUtility::kLayoutClamped;
// A layout type that begins the layout but runs none at the end of the pass.
constexpr int kLayoutWithoutRun = 3;
// Arbitrary but different owner numbers; each is the key of its own layout record, which lives on
// from one pass to the next.
constexpr int32_t kFirstOwner = 101;
constexpr int32_t kSecondOwner = 102;
} // namespace

TEST_F(GUILayoutPass, ControlsRegisterInTheLayoutEventAndTakeTheirRectanglesBackLater)
{
    Controls laidOut, painted;
    // During the layout event positions are not known yet, since the tree is measured and placed
    // only at the end of the pass. Callers get a placeholder until then.
    EXPECT_EQ(InPass(kEventLayout, [&] { RegisterControls(laidOut); }, kLayoutClamped, kFirstOwner), "nothing");
    ExpectRect(laidOut.single, 0, 0, 1, 1, "placeholder");
    ExpectRect(laidOut.right, 0, 0, 1, 1, "placeholder");
    Api::GUILayoutRecord* record = Api::GUILayoutUtility::s_Records->get_Item(kFirstOwner);
    // The root is bounded by its maximum width (40), below the 64-point screen.
    EXPECT_EQ(record->topBlock->rect.GetWidth(), 40.0f);

    // A second owner keeps a tree of its own.
    Api::Rect other{};
    // Runs between the first owner's layout and repaint, so that the repaint below would fail if
    // the two owners shared a tree.
    InPass(kEventLayout, [&] { Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(50, 5), nullptr); },
           kLayoutClamped, kSecondOwner);

    EXPECT_EQ(InPass(kEventRepaint, [&] { RegisterControls(painted); }, kLayoutClamped, kFirstOwner), "nothing");
    ExpectRect(painted.single, 0, 0, 30, 10, "single");
    ExpectRect(painted.left, 0, 10, 20, 10, "row, left");
    // The row starts at 10, below the single control, and its second control follows the first at
    // 20.
    ExpectRect(painted.right, 20, 10, 20, 10, "row, right");
    InPass(kEventRepaint, [&] { other = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(50, 5), nullptr); },
           kLayoutClamped, kSecondOwner);
    ExpectRect(other, 0, 0, 50, 5, "second owner");

    // Nothing rewinds the root: a second pass without a layout event runs past the controls.
    const std::string again = InPass(kEventRepaint, [&] { RegisterControls(painted); }, kLayoutClamped, kFirstOwner);
    // The repaint above has already used up both entries of the root, so the first control of this
    // pass finds none left. The 2 in the message counts the single control and the row, not the
    // controls inside the row.
    EXPECT_TRUE(StartsWith(again, "System.ArgumentException")) << again;
    EXPECT_NE(again.find("only 2 controls when doing 7"), std::string::npos) << again;

    // A block where the layout event registered a control.
    InPass(kEventLayout, [&] { RegisterControls(laidOut); }, kLayoutClamped, kFirstOwner);
    // The new layout event built a new tree, so reading starts again at the first entry. That
    // entry is a plain control, and opening a row there cannot succeed.
    const std::string mismatch = InPass(kEventRepaint, [] { Api::GUIAutoLayout::BeginRow(nullptr); }, kLayoutClamped, kFirstOwner);
    EXPECT_TRUE(StartsWith(mismatch, "System.ArgumentException: A layout group was expected")) << mismatch;
}

TEST_F(GUILayoutPass, AColumnInsideARowStacksItsControls)
{
    Api::Rect left{}, top{}, bottom{};
    // One body serves both passes, which guarantees the same order of calls. The placeholders
    // written during layout are overwritten in the repaint.
    const auto controls = [&] {
        Api::GUIAutoLayout::BeginRow(nullptr);
        left = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(20, 10), nullptr);
        Api::GUIAutoLayout::BeginColumn(nullptr);
        top = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(20, 10), nullptr);
        bottom = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(20, 10), nullptr);
        Api::GUIAutoLayout::EndColumn();
        Api::GUIAutoLayout::EndRow();
    };
    EXPECT_EQ(InPass(kEventLayout, controls, kLayoutClamped, kFirstOwner), "nothing");
    EXPECT_EQ(InPass(kEventRepaint, controls, kLayoutClamped, kFirstOwner), "nothing");
    ExpectRect(left, 0, 0, 20, 10, "row, left");
    // The column begins to the right of the 20-point control, and its own controls keep that x
    // while y advances by 10.
    ExpectRect(top, 20, 0, 20, 10, "column, top");
    ExpectRect(bottom, 20, 10, 20, 10, "column, bottom");
}

TEST_F(GUILayoutPass, TheLayoutRunsOnlyForLayoutTypesOneAndTwoInTheLayoutEvent)
{
    // Layout type 0 neither begins nor runs a layout: the owner's stored tree stays as it was.
    InPass(kEventLayout, [] {}, kLayoutClamped, kFirstOwner);
    // Kept as a pointer, because an equal but newly built tree would also be a failure here.
    Api::GUILayoutBlock* before = Api::GUILayoutUtility::s_Records->get_Item(kFirstOwner)->topBlock;
    InPass(kEventLayout, [] {}, Api::GUIUtility::kLayoutNone, kFirstOwner);
    EXPECT_EQ(Api::GUILayoutUtility::s_Records->get_Item(kFirstOwner)->topBlock, before);

    struct Case
    {
        int layoutType;
        float placedWidth;
    };
    // One 30-point control: type 1 bounds the root by its maximum, type 2 by the 64-point screen alone,
    // type 3 places nothing.
    for (const Case& c : {Case{1, 30}, Case{2, 64}, Case{3, 0}})
    {
        // Each case begins a new tree for the same owner, so no width is carried over from the
        // case before. For type 3 the root keeps its initial width of 0.
        InPass(kEventLayout, [] { Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(30, 5), nullptr); },
               c.layoutType, kFirstOwner);
        EXPECT_EQ(Api::GUILayoutUtility::s_Records->get_Item(kFirstOwner)->topBlock->rect.GetWidth(), c.placedWidth) << c.layoutType;
    }

    // A layout that raises still ends the engine's pass.
    const std::string raised = InPass(kEventLayout, [] { Api::GUILayoutUtility::s_Current->topBlock->AddItem(nullptr); },
                                      kLayoutClamped, kFirstOwner);
    // Adding the null child does no harm by itself; it is first used when the layout runs, after
    // the body has ended.
    EXPECT_EQ(raised, "nothing") << "the body itself does not raise";
    // A depth above zero would mean that the failed pass was left open and that later tests would
    // start inside it.
    EXPECT_EQ(Api::GUIUtility::Internal_GetGUIDepth(), 0);
}

TEST_F(GUILayoutPass, BlocksAreMadeByTypeAndClosingTheRootLeavesNoBlock)
{
    InPass(kEventLayout, [] {
        System::Type* scrollType = VortanApiClassGetSystemType(Api::GUILayoutScrollBlock::StaticClass());
        // The class of the new block is taken from the type object, so the returned pointer of the
        // base class refers to a scroll block.
        Api::GUILayoutBlock* scroll = Api::GUILayoutUtility::OpenBlock(Api::GUIStyle::get_none(), nullptr, scrollType);
        EXPECT_EQ(scroll->GetVortanClass(), Api::GUILayoutScrollBlock::StaticClass());
        // An opened block becomes the target for the controls that follow, until it is closed.
        EXPECT_EQ(Api::GUILayoutUtility::s_Current->topBlock, scroll);
        Api::GUILayoutUtility::CloseBlock();
        // A style is not a layout block, so its type is refused.
        EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutUtility::MakeBlock(VortanApiClassGetSystemType(Api::GUIStyle::StaticClass())); }),
                               "System.ArgumentException"));
        // The placeholder event registers too.
        GetGUIState(0)->event->type = Api::GUILayoutUtility::kUsedLayoutEvent;
        ExpectRect(Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(5, 5), nullptr), 0, 0, 1, 1, "event 12");
        Api::GUILayoutUtility::OpenBlock(Api::GUIStyle::get_none(), nullptr,
                                         VortanApiClassGetSystemType(Api::GUILayoutBlock::StaticClass()));
        Api::GUILayoutUtility::CloseBlock();
        EXPECT_EQ(Api::GUILayoutUtility::s_Current->topBlock->items->get_Count(), 2);
        // Puts the layout event back before the remaining steps, so that they do not run under the
        // type set above.
        GetGUIState(0)->event->type = kEventLayout;

        // Every block opened in this body has been closed by now, so this call closes the root.
        // The pass uses a layout type that runs no layout at its end, and so nothing needs the
        // root afterwards.
        Api::GUILayoutUtility::CloseBlock();
        EXPECT_EQ(Api::GUILayoutUtility::s_Current->topBlock, nullptr);
        EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(5, 5), nullptr); }),
                               "System.NullReferenceException"));
    }, kLayoutWithoutRun, kFirstOwner);

    // Outside a GUI pass no rectangle is handed out.
    EXPECT_TRUE(StartsWith(Raised([] { Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(5, 5), nullptr); }),
                           "System.ArgumentException"));
}

// --- Images and windows -----------------------------------------------------------------------------

TEST(GUIImages, ScaleModesFitTheImageAspect)
{
    struct Case
    {
        const char* name;
        Api::Rect position;
        int32_t mode;
        float aspect;
        Api::Rect screen, source;
    };
    // Aspect 2 for this rectangle and 0.5 for the next, one on either side of the square image's
    // aspect of 1.
    const Api::Rect wide(10, 20, 200, 100);
    const Api::Rect tall(10, 20, 100, 200);
    // Cropping keeps the whole rectangle and narrows the part of the image shown: a square in a
    // 2:1 rectangle shows 1 / 2 = 0.5 of its height, starting at (1 - 0.5) / 2 = 0.25. Fitting
    // keeps the whole image and shrinks the rectangle: 100 x 100 centred in 200 x 100 starts at x
    // = 10 + (200 - 100) / 2 = 60.
    const std::vector<Case> cases = {
        {"stretch", wide, Api::GUI::kScaleAndStretch, 1, wide, {0, 0, 1, 1}},
        {"crop a square into a wide rectangle", wide, Api::GUI::kScaleAndCrop, 1, wide, {0, 0.25f, 1, 0.5f}},
        {"crop at equal aspects", wide, Api::GUI::kScaleAndCrop, 2, wide, {0, 0, 1, 1}},
        {"crop a square into a tall rectangle", tall, Api::GUI::kScaleAndCrop, 1, tall, {0.25f, 0, 0.5f, 1}},
        {"fit a square into a wide rectangle", wide, Api::GUI::kScaleToFit, 1, {60, 20, 100, 100}, {0, 0, 1, 1}},
        {"fit a square into a tall rectangle", tall, Api::GUI::kScaleToFit, 1, {10, 70, 100, 100}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 shows up a rectangle that was not written, which a start at zero could
        // hide, as several expected values are zero.
        Api::Rect screen(-1, -1, -1, -1), source(-1, -1, -1, -1);
        EXPECT_TRUE(Api::GUI::FitImageRects(c.position, c.mode, c.aspect, screen, source)) << c.name;
        ExpectRect(screen, c.screen.GetX(), c.screen.GetY(), c.screen.GetWidth(), c.screen.GetHeight(), c.name);
        ExpectRect(source, c.source.GetX(), c.source.GetY(), c.source.GetWidth(), c.source.GetHeight(), c.name);
    }
    Api::Rect untouched(-1, -1, -1, -1), alsoUntouched(-1, -1, -1, -1);
    // An unknown mode is reported by the return value, so a caller must check it before using the
    // rectangles.
    EXPECT_FALSE(Api::GUI::FitImageRects(wide, 3, 1, untouched, alsoUntouched));
    ExpectRect(untouched, -1, -1, -1, -1, "unknown mode");
}

// Images are drawn in the repaint event only: no other event looks at the image.
TEST_F(GUILayoutPass, DrawImageWarnsOfAMissingImageOnlyWhenRepainting)
{
    // Has to exist before the passes run, since it collects the warnings they log.
    LogCapture log;
    const Api::Rect where(0, 0, 10, 10);
    EXPECT_EQ(InPass(kEventLayout, [&] { Api::GUI::DrawImage(where, nullptr, Api::GUI::kScaleToFit, true); }), "nothing");
    // Searches for the shorter text, so that any warning about this call would be found and not
    // just the exact one expected below.
    EXPECT_EQ(log.CountContaining("GUI.DrawImage", kLogTypeWarning), 0u);
    EXPECT_EQ(InPass(kEventRepaint, [&] { Api::GUI::DrawImage(where, nullptr, Api::GUI::kScaleToFit, true); }), "nothing");
    EXPECT_EQ(log.CountContaining("GUI.DrawImage was given no image", kLogTypeWarning), 1u);
    EXPECT_TRUE(StartsWith(Raised([&] { Api::GUI::DrawImage(where, nullptr, Api::GUI::kScaleToFit, true); }), "System.ArgumentException"));
}

TEST_F(GUILayoutPass, TheWindowFunctionRunsInsideItsOwnLayoutRecord)
{
    constexpr int32_t kWindow = 7;
    // The lambda behind the delegate captures nothing and can report only through statics.
    static Api::Rect s_Control;
    static int32_t s_CalledWith;
    static Api::GUISkin* s_SkinInside;
    auto* function = VortanDelegateForCallable<Api::GUI::GUIWindowFunction, void, int32_t>([](int32_t id) {
        s_CalledWith = id;
        s_SkinInside = Api::GUI::get_skin();
        s_Control = Api::GUILayoutUtility::GetRect(Api::GUIContent::get_none(), FixedStyle(20, 10), nullptr);
    });
    Api::GUISkin* windowSkin = Api::ScriptableObject::CreateInstance<Api::GUISkin>();
    Api::GUISkin* outside = nullptr;
    Api::GUISkin* after = nullptr;

    // The engine calls it by name.
    VortanMethod* entry = VortanApiClassGetMethodFromName(Api::GUI::StaticClass(), "CallWindowDelegate", 7);
    ASSERT_NE(entry, nullptr);

    // Layout has to come first, because the repaint takes back the rectangles it computed.
    for (int type : {kEventLayout, kEventRepaint})
    {
        // Cleared in each round, so the check below proves a call in this pass and not in the one
        // before.
        s_CalledWith = 0;
        EXPECT_EQ(InPass(type, [&] {
            outside = Api::GUI::get_skin();
            int32_t id = kWindow;
            int32_t forceRect = 1;
            float width = 50.0f;
            float height = 30.0f;
            // Numbers are passed by their address and objects by their own pointer, in the order
            // of the method's parameters. The types of the locals must match the parameters
            // exactly, because the array carries no type information.
            void* arguments[] = {function, &id, windowSkin, &forceRect, &width, &height, Style()};
            System::Exception* exception = nullptr;
            VortanApiRuntimeInvoke(entry, nullptr, arguments, &exception);
            // The invocation returns an exception here and does not raise it, so `InPass` would
            // still report "nothing". Without this check a failing window function would go
            // unnoticed.
            EXPECT_EQ(exception, nullptr);
            after = Api::GUI::get_skin();
        }), "nothing");
        EXPECT_EQ(s_CalledWith, kWindow);
        EXPECT_EQ(s_SkinInside, windowSkin);
        EXPECT_EQ(after, outside) << "the skin is put back";
    }
    // The window's root took the forced size; its control the placed rectangle.
    Api::GUILayoutBlock* root = Api::GUILayoutUtility::s_WindowRecords->get_Item(kWindow)->topBlock;
    EXPECT_EQ(root->windowID, kWindow);
    ExpectRect(root->rect, 0, 0, 50, 30, "window root");
    // Written last by the repaint, so this is the placed rectangle and not the placeholder of the
    // layout event.
    ExpectRect(s_Control, 0, 0, 20, 10, "window control");

    EXPECT_TRUE(StartsWith(InPass(kEventRepaint, [&] { Api::GUI::CallWindowDelegate(nullptr, kWindow, windowSkin, 0, 0, 0, Style()); }),
                           "System.NullReferenceException"));
    Api::Object::DestroyImmediate(windowSkin, false);
}

// A MaxWidth hint is the measuring constraint: an image left of an empty text, 200 x 50, measured within
// 100 points keeps its aspect at 100 x 25.
TEST_F(GUILayoutPass, AMaxWidthHintConstrainsTheMeasuredSize)
{
    constexpr int32_t kRGBA32 = 4;
    Api::Texture2D* image = VortanNew<Api::Texture2D>(200, 50, kRGBA32, false);
    Api::GUIContent* content = Api::GUIContent::New(Text(""), image, Text(""));
    Api::GUIStyle* imageLeft = Style();
    imageLeft->set_imagePosition(0);
    for (const bool constrained : {false, true})
    {
        // The two rounds use the same owner and each starts a new tree, so the item at index 0 is
        // the one just registered.
        InPass(kEventLayout, [&] {
            Api::GUILayoutUtility::GetRect(content, imageLeft, constrained ? Hints({FloatHint(Hint::MaxWidth, 100)}) : nullptr);
        }, kLayoutWithoutRun, kFirstOwner);
        // Read after the pass. No layout ran at its end, so the values are those the item got when
        // the control was registered.
        Api::GUILayoutItem* item = Api::GUILayoutUtility::s_Records->get_Item(kFirstOwner)->topBlock->items->get_Item(0);
        EXPECT_EQ(item->maxWidth, constrained ? 100.0f : 200.0f);
        // The height follows the limited width: 50 * 100 / 200 = 25. Limiting the width after
        // measuring would have left it at 50.
        EXPECT_EQ(item->minHeight, constrained ? 25.0f : 50.0f);
    }
    Api::Object::DestroyImmediate(image, false);
}
