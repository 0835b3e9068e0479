#pragma once

#include <cstdint>

#include "Scripts/UI/Layout/LayoutGroup.h"

namespace TavixEngine::UI
{
enum class GridCorner : int32_t
{
    CornerTopLeft = 0,
    CornerTopRight = 1,
    CornerBottomLeft = 2,
    CornerBottomRight = 3,
};
enum class GridFillAxis : int32_t
{
    FillRowFirst = 0,
    FillColumnFirst = 1,
};
enum class GridCountRule : int32_t
{
    CountFree = 0,
    CountFixedColumns = 1,
    CountFixedRows = 2,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::GridCorner)
VORTAN_DECLARE_ENUM(TavixEngine::UI::GridFillAxis)
VORTAN_DECLARE_ENUM(TavixEngine::UI::GridCountRule)

namespace TavixEngine::UI
{
// Places its children in cells of one size, row by row or column by column from a chosen corner; the
// block of used cells is aligned inside the padded rectangle.
class GridLayoutGroup : public LayoutGroupBase
{
    VORTAN_CLASS(GridLayoutGroup, LayoutGroupBase)

public:
    GridLayoutGroup() {}

    GridCorner GetFirstCorner() { return firstCorner; }
    void SetFirstCorner(GridCorner value) { AssignAndRelayout(firstCorner, value); }
    GridFillAxis GetFillAxis() { return fillAxis; }
    void SetFillAxis(GridFillAxis value) { AssignAndRelayout(fillAxis, value); }
    Vector2 GetCellExtent() { return cellExtent; }
    void SetCellExtent(Vector2 value) { AssignAndRelayout(cellExtent, value); }
    Vector2 GetCellGap() { return cellGap; }
    void SetCellGap(Vector2 value) { AssignAndRelayout(cellGap, value); }
    GridCountRule GetCountRule() { return countRule; }
    void SetCountRule(GridCountRule value) { AssignAndRelayout(countRule, value); }
    int32_t GetFixedCount() { return fixedCount; }
    void SetFixedCount(int32_t value);

    void ComputeWidthInputs();
    void ComputeHeightInputs();
    void ArrangeWidths() { PlaceCells(0); }
    void ArrangeHeights() { PlaceCells(1); }
    void PlaceCells(int32_t axis);

    GridCorner firstCorner = GridCorner::CornerTopLeft;
    GridFillAxis fillAxis = GridFillAxis::FillRowFirst;
    Vector2 cellExtent{100.0f, 100.0f};
    Vector2 cellGap{0.0f, 0.0f};
    GridCountRule countRule = GridCountRule::CountFree;
    int32_t fixedCount = 2;

private:
    // Stored data below 1 would divide by zero: it counts as 1.
    int32_t SafeFixedCount() { return fixedCount < 1 ? 1 : fixedCount; }
    // Lines of perLine cells that n children fill, an exact fit counting exactly.
    static int32_t LinesFor(int32_t n, int32_t perLine);
    // How many cells fit along the axis of the group rectangle.
    int32_t CellsThatFit(int32_t axis);
    int32_t ChildCount() { return layoutChildren->get_Count(); }
    Vector2 ExtentInUse() { return FiniteOrZero(cellExtent); }
    Vector2 GapInUse() { return FiniteOrZero(cellGap); }
};
} // namespace TavixEngine::UI
