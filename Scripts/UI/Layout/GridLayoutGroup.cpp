/*
 * Lays children out in a grid of equal cells. The width pass collects the children and reports
 * column-based widths, then gives each child its size; the height pass derives the row count and
 * finally places children on both axes. The order matters: later steps read the child list
 * gathered by ComputeWidthInputs, and with a free count the number of rows depends on the width
 * the group already has. Cell size and gap are read through accessors that replace non-finite
 * values with zero.
 */
#include "Scripts/UI/Layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
// Keeps an exact fit from rounding up to one more line or one fewer cell.
constexpr float kFitSlack = 0.001f;
// GridCorner is numbered two to a row, so the remainder by 2 tells left from right and the
// quotient tells top from bottom.
constexpr int32_t kCornerColumns = 2;

// The upper bound wins when the bounds cross. With no children PlaceCells calls this with lower 1
// and upper 0 and gets 0, a case for which std::clamp is undefined.
int32_t Clamp(int32_t value, int32_t lower, int32_t upper)
{
    return std::min(std::max(value, lower), upper);
}
} // namespace

// The numeric values take part in the corner arithmetic of PlaceCells, so reordering them would
// move the starting corner.
VORTAN_ENUM_BEGIN(GridCorner, UI::kImage, "TavixEngine.UI", "GridCorner", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(CornerTopLeft);
    VORTAN_ENUM_VALUE(CornerTopRight);
    VORTAN_ENUM_VALUE(CornerBottomLeft);
    VORTAN_ENUM_VALUE(CornerBottomRight);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(GridFillAxis, UI::kImage, "TavixEngine.UI", "GridFillAxis", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(FillRowFirst);
    VORTAN_ENUM_VALUE(FillColumnFirst);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(GridCountRule, UI::kImage, "TavixEngine.UI", "GridCountRule", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(CountFree);
    VORTAN_ENUM_VALUE(CountFixedColumns);
    VORTAN_ENUM_VALUE(CountFixedRows);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(GridLayoutGroup, UI::kImage, "TavixEngine.UI", "GridLayoutGroup", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Grid Layout Group");
    VORTAN_FIELD(firstCorner, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(fillAxis, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(cellExtent, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(cellGap, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(countRule, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(fixedCount, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_METHOD(GetFirstCorner, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFirstCorner, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFillAxis, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFillAxis, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCellExtent, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetCellExtent, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCellGap, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetCellGap, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCountRule, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetCountRule, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFixedCount, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFixedCount, kVortanMethodAttrPublic);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
    VORTAN_METHOD(PlaceCells, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void GridLayoutGroup::SetFixedCount(int32_t value)
{
    // Raised to 1 before it is assigned, so setting 0 or a negative count stores 1.
    AssignAndRelayout(fixedCount, std::max(value, 1));
}

int32_t GridLayoutGroup::LinesFor(int32_t n, int32_t perLine)
{
    // Rounds up after taking off the slack: 7 children at 3 a line give 2.333 and so 3 lines,
    // while 6 give 1.999 and so exactly 2. No children give 0 lines.
    return static_cast<int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(perLine) - kFitSlack));
}

int32_t GridLayoutGroup::CellsThatFit(int32_t axis)
{
    // With no positive step, cells take up no room along the axis, so the count is unlimited; this
    // also avoids dividing by zero.
    const float step = AxisOf(ExtentInUse(), axis) + AxisOf(GapInUse(), axis);
    if (step <= 0.0f)
        return std::numeric_limits<int32_t>::max();
    // One gap is added because n cells have only n - 1 gaps between them. A room of 430 with cells
    // of 100 and gaps of 10 becomes 440, and 440 / 110 gives 4 cells; without the added gap it
    // would give 3.
    const float room = RectSize(axis) - PaddingSum(axis) + AxisOf(GapInUse(), axis) + kFitSlack;
    const float cells = std::floor(room / step);
    // A rect too small (or not finite) still holds one cell a line.
    if (!(cells >= 1.0f))
        return 1;
    // Converting a float beyond the int32_t range is undefined, so large counts are capped before
    // the cast.
    return cells >= static_cast<float>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : static_cast<int32_t>(cells);
}

void GridLayoutGroup::ComputeWidthInputs()
{
    // Must run before any ChildCount call, as the column counts below depend on the fresh list.
    CollectLayoutChildren();
    // A free grid can shrink to one column but prefers a roughly square block: 10 children have a
    // root of 3.16 and ask for 4 columns. A fixed rule makes both counts equal, so 7 children in 3
    // fixed rows need 3 columns.
    int32_t minimumColumns = 1;
    int32_t desiredColumns = 1;
    if (countRule == GridCountRule::CountFixedColumns)
        minimumColumns = desiredColumns = SafeFixedCount();
    else if (countRule == GridCountRule::CountFixedRows)
        minimumColumns = desiredColumns = LinesFor(ChildCount(), SafeFixedCount());
    else
        desiredColumns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<float>(ChildCount()))));
    const float pad = PaddingSum(0);
    const Vector2 gap = GapInUse();
    const float step = ExtentInUse().x + gap.x;
    // Each column brings a gap and the last one is taken back: 4 columns of 100 with gaps of 10
    // and padding of 20 give 20 + 440 - 10 = 450.
    SetAxisTotals(pad + step * static_cast<float>(minimumColumns) - gap.x,
                  pad + step * static_cast<float>(desiredColumns) - gap.x, -1.0f, 0);
}

void GridLayoutGroup::ComputeHeightInputs()
{
    // In the free case the current width sets the cells per row, so 10 children at 4 a row need 3
    // rows. The result serves as both of the first two totals, since the row count is already
    // settled.
    int32_t rows = 0;
    if (countRule == GridCountRule::CountFixedColumns)
        rows = LinesFor(ChildCount(), SafeFixedCount());
    else if (countRule == GridCountRule::CountFixedRows)
        rows = SafeFixedCount();
    else
        rows = static_cast<int32_t>(std::ceil(static_cast<float>(ChildCount()) / static_cast<float>(CellsThatFit(0))));
    const Vector2 gap = GapInUse();
    const float height = PaddingSum(1) + (ExtentInUse().y + gap.y) * static_cast<float>(rows) - gap.y;
    SetAxisTotals(height, height, -1.0f, 1);
}

void GridLayoutGroup::PlaceCells(int32_t axis)
{
    const int32_t n = ChildCount();
    const Vector2 extent = ExtentInUse();
    const Vector2 gap = GapInUse();
    if (axis == 0)
    {
        // Sizes only: the height pass places on both axes once heights are known.
        for (RectTransform* child : *layoutChildren)
        {
            drivenTracker.Add(this, child, kDrivenPlacement);
            // With both anchors on the parent's top-left point the child does not stretch, so
            // sizeDelta is its actual size.
            child->set_anchorMin(Vector2(0.0f, 1.0f));
            child->set_anchorMax(Vector2(0.0f, 1.0f));
            child->set_sizeDelta(extent);
        }
        return;
    }
    int32_t cellsX = 1;
    int32_t cellsY = 1;
    if (countRule == GridCountRule::CountFixedColumns)
    {
        cellsX = SafeFixedCount();
        cellsY = LinesFor(n, cellsX);
    }
    else if (countRule == GridCountRule::CountFixedRows)
    {
        cellsY = SafeFixedCount();
        cellsX = LinesFor(n, cellsY);
    }
    else
    {
        // Either count may be the unlimited value from CellsThatFit; the clamps below bring it
        // down to what the children use.
        cellsX = CellsThatFit(0);
        cellsY = CellsThatFit(1);
    }
    const int32_t cornerX = static_cast<int32_t>(firstCorner) % kCornerColumns;
    const int32_t cornerY = static_cast<int32_t>(firstCorner) / kCornerColumns;
    const bool rowFirst = fillAxis == GridFillAxis::FillRowFirst;
    // The fill direction decides which count sets the line length. The floor of 1 protects the
    // divisions and remainders below: fixed rows with no children give 0 columns.
    const int32_t perLine = std::max(rowFirst ? cellsX : cellsY, 1);
    const int32_t lines = static_cast<int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(perLine)));
    // Only occupied cells count towards the aligned block. Four children in 3 fixed rows, filled
    // row first, get 2 columns and so only 2 lines, and usedY drops from 3 to 2.
    const int32_t usedX = rowFirst ? Clamp(cellsX, 1, n) : Clamp(cellsX, 1, lines);
    const int32_t usedY = rowFirst ? Clamp(cellsY, 1, lines) : Clamp(cellsY, 1, n);
    const Vector2 required(static_cast<float>(usedX) * extent.x + static_cast<float>(usedX - 1) * gap.x,
                           static_cast<float>(usedY) * extent.y + static_cast<float>(usedY - 1) * gap.y);
    // The whole block is aligned once, and every cell is then offset from this one start.
    const Vector2 start(ComputeLeadingOffset(0, required.x), ComputeLeadingOffset(1, required.y));
    for (int32_t i = 0; i < n; ++i)
    {
        // With 4 cells a line, child 6 lands in column 2 of row 1 when filling rows, or in column
        // 1 of row 2 when filling columns.
        int32_t px = rowFirst ? i % perLine : i / perLine;
        int32_t py = rowFirst ? i / perLine : i % perLine;
        // Mirrors the index within the used block, so filling starts from the far side. With 4
        // columns, indices 0 and 1 become 3 and 2, and a short last row sits against the right
        // edge.
        if (cornerX == 1)
            px = usedX - 1 - px;
        if (cornerY == 1)
            py = usedY - 1 - py;
        RectTransform* child = layoutChildren->get_Item(i);
        PlaceChild(child, 0, start.x + (extent.x + gap.x) * static_cast<float>(px), extent.x);
        PlaceChild(child, 1, start.y + (extent.y + gap.y) * static_cast<float>(py), extent.y);
    }
}
