// The depth grid and the sort of a canvas's instructions: instructions that overlap and cannot batch
// get increasing depths, the rest share them; markers and elements outside the canvas plane start runs
// that separate what comes before them from what follows.
#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/UI/CanvasBatchBuilding.h"

namespace UI
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Either corner alone marks the bounds as empty: min all +infinity or max all -infinity, the start
// values of a box that nothing was added to.
bool IsEmptyBounds(const MinMaxAABB& b)
{
    return (b.min.x == kInfinity && b.min.y == kInfinity && b.min.z == kInfinity) ||
           (b.max.x == -kInfinity && b.max.y == -kInfinity && b.max.z == -kInfinity);
}

// A overlaps B when every lane of A's high rectangle is strictly above B's low one. The scan of a
// cell asks this of every record, so it is one lane-wise compare where SSE2 is.
#if defined(__SSE2__)
using RectangleLow = __m128;
RectangleLow LoadLow(const Vector4f& low)
{
    return _mm_loadu_ps(&low.x);
}
// The upper lanes hold negated coordinates, so one "greater than" covers both sides: -a.minX >
// -b.maxX is the same as a.minX < b.maxX. The compare is strict, so rectangles that only share an
// edge do not overlap, and a NaN in any lane gives no overlap. The scalar version below must keep
// the same answers.
bool RectanglesOverlap(const Vector4f& aHigh, RectangleLow bLow)
{
    // The mask has one bit per lane; 0xF means that all four compares held.
    return _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(&aHigh.x), bLow)) == 0xF;
}
#else
using RectangleLow = const Vector4f&;
const Vector4f& LoadLow(const Vector4f& low)
{
    return low;
}
bool RectanglesOverlap(const Vector4f& aHigh, const Vector4f& bLow)
{
    return aHigh.x > bLow.x && aHigh.y > bLow.y && aHigh.z > bLow.z && aHigh.w > bLow.w;
}
#endif
} // namespace

CanvasDepthGrid::CanvasDepthGrid()
    : cells(std::less<CanvasCellKey>(), LabelAllocator<std::pair<const CanvasCellKey, CanvasDepthCell>>(MemoryLabel::TempAlloc))
{
}

namespace
{
struct CellSpan
{
    int32_t x0, x1, y0, y1; // half-open
    // Set when the span has too many cells or coordinates out of range; the four limits then stay
    // 0 and must not be read as an empty span.
    bool tooLarge;
};

// Cells covered: floor(min / cell) .. ceil(max / cell) - 1 on each axis.
CellSpan CoveredCells(const CanvasInstruction& instruction, int cell)
{
    const double size = double(std::max(cell, 1));
    const double x0 = std::floor(instruction.bounds.min.x / size), x1 = std::ceil(instruction.bounds.max.x / size);
    const double y0 = std::floor(instruction.bounds.min.y / size), y1 = std::ceil(instruction.bounds.max.y / size);
    CellSpan span{0, 0, 0, 0, false};
    // Written as negations so that NaN bounds also end here. An empty span covers no cell: the
    // instruction gets depth 0 within the grid and is registered nowhere.
    if (!(x1 > x0) || !(y1 > y0))
        return span;
    constexpr double kLimit = double(std::numeric_limits<int32_t>::max() / 2);
    // Tested while still in double, because converting an out-of-range value to int32_t is
    // undefined. Infinite extents are caught here too.
    if ((x1 - x0) * (y1 - y0) > kMaxCanvasCellsPerInstruction || std::fabs(x0) > kLimit || std::fabs(x1) > kLimit ||
        std::fabs(y0) > kLimit || std::fabs(y1) > kLimit)
    {
        span.tooLarge = true;
        return span;
    }
    span.x0 = int32_t(x0);
    span.x1 = int32_t(x1);
    span.y0 = int32_t(y0);
    span.y1 = int32_t(y1);
    return span;
}

// Finds the highest depth among the overlapping records of one cell and goes one above it only if
// some record at that depth cannot batch with the instruction. Two overlapping records at depth 2,
// one of them not batchable, give 3; if both can batch, the result is 2. Without an overlap it is
// 0.
int CellDepth(const CanvasDepthCell& cell, const CanvasInstruction* all, const CanvasInstruction& instruction)
{
    int best = -1;
    bool blocked = false;
    const RectangleLow low = LoadLow(instruction.rectLow);
    const Vector4f* rectangles = cell.rectangles.data();
    const size_t count = cell.records.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!RectanglesOverlap(rectangles[2 * i + 1], low))
            continue;
        const CanvasSortRecord& record = cell.records[i];
        const bool cannotBatch = !CanBatchInstructions(all[record.instruction], instruction);
        // A higher depth replaces the verdict of the lower ones, which no longer matter: the
        // result is above them anyway.
        if (record.depth > best)
        {
            best = record.depth;
            blocked = cannotBatch;
        }
        else if (record.depth == best)
            blocked = blocked || cannotBatch;
    }
    if (best < 0)
        return 0;
    return blocked ? best + 1 : best;
}

int InstructionDepthIn(CanvasDepthGrid& grid, const CanvasInstruction* all, const CanvasInstruction& instruction,
                       const CellSpan& span)
{
    // Each covered cell is looked up once: its depth first, the registration after all cells were read.
    CanvasDepthCell* covered[64];
    const int64_t cellCount = int64_t(span.x1 - span.x0) * int64_t(span.y1 - span.y0);
    const bool cache = cellCount <= int64_t(sizeof(covered) / sizeof(covered[0]));
    int depth = 0;
    int at = 0;
    for (int32_t x = span.x0; x < span.x1; ++x)
    {
        for (int32_t y = span.y0; y < span.y1; ++y)
        {
            // Creates the cell if it is new.
            CanvasDepthCell& cell = grid.cells[CanvasCellKey{x, y}];
            if (cache)
                covered[at++] = &cell;
            depth = std::max(depth, CellDepth(cell, all, instruction));
        }
    }
    // The record carries the maximum over all covered cells, which is why registration waits for
    // the first pass to end. The depth is relative to the grid, without baseDepth.
    const CanvasSortRecord record{instruction.index, depth, instruction.material, instruction.texture};
    const auto registerIn = [&](CanvasDepthCell& cell) {
        cell.records.push_back(record);
        cell.rectangles.push_back(instruction.rectLow);
        cell.rectangles.push_back(instruction.rectHigh);
    };
    if (cache)
    {
        for (int i = 0; i < at; ++i)
            registerIn(*covered[i]);
        return depth;
    }
    // More than 64 cells: the pointers were not kept, so each cell is looked up a second time.
    for (int32_t x = span.x0; x < span.x1; ++x)
    {
        for (int32_t y = span.y0; y < span.y1; ++y)
            registerIn(grid.cells[CanvasCellKey{x, y}]);
    }
    return depth;
}
} // namespace

// A span that is too large yields 0 and leaves the grid untouched; SortInstructions tests for that
// case itself and starts a run instead.
int InstructionDepth(CanvasDepthGrid& grid, const CanvasInstruction* all, const CanvasInstruction& instruction, int cell)
{
    const CellSpan span = CoveredCells(instruction, cell);
    return span.tooLarge ? 0 : InstructionDepthIn(grid, all, instruction, span);
}

// Scales the longer side of the bounds by bucketSize, with minimumCell as the floor. With 0.1 and
// a minimum of 120, an extent of 1920 gives 192, while 800 gives 80 and is raised to 120.
int CanvasCellSize(const MinMaxAABB& bounds, int instructionCount, float bucketSize, int minimumCell)
{
    int cell = kDefaultCanvasCellSize;
    if (instructionCount >= 2 && !IsEmptyBounds(bounds))
    {
        const double extent = std::max(double(bounds.max.x) - bounds.min.x, double(bounds.max.y) - bounds.min.y);
        const double size = double(bucketSize) * extent;
        // The clamp keeps the conversion to int defined; an infinite or NaN size falls back to the
        // default.
        cell = std::isfinite(size) ? int(std::clamp(size, 0.0, double(std::numeric_limits<int32_t>::max()))) : kDefaultCanvasCellSize;
    }
    return std::max(cell, minimumCell);
}

// Each instruction's index must be its position in the input array, since both the grid and the
// final copy look instructions up by it. The output needs room for count entries and must not be
// the input array, which is still read while the output is written.
void SortInstructions(const CanvasInstruction* instructions, int count, CanvasInstruction* output, int cell)
{
    if (count <= 0)
        return;
    dynamic_array<CanvasSortRecord> records(MemoryLabel::TempAlloc);
    records.resize_uninitialized(size_t(count));
    CanvasDepthGrid grid;
    int maxDepth = 0;
    bool inRun = false;
    for (int i = 0; i < count; ++i)
    {
        const CanvasInstruction& instruction = instructions[i];
        CellSpan span{0, 0, 0, 0, false};
        // Nested canvas markers and elements off the plane cannot be placed by rectangle overlap,
        // so they never enter the grid.
        bool startsRun = instruction.childCanvasMarker || !instruction.flat;
        if (!startsRun)
        {
            span = CoveredCells(instruction, cell);
            startsRun = span.tooLarge;
        }
        int depth;
        if (startsRun)
        {
            // Every member of a run gets a depth of its own, above all earlier ones. After flat
            // elements at depths 0 and 1, two markers get 2 and 3, and the next flat element
            // starts at 4.
            depth = ++maxDepth;
            inRun = true;
        }
        else
        {
            if (inRun)
            {
                // The run separates what came before from what follows: a fresh grid above it.
                grid.cells.clear();
                // Cleared cells count from 0 again, so the base lifts the new depths above the
                // run.
                grid.baseDepth = maxDepth + 1;
                inRun = false;
            }
            depth = InstructionDepthIn(grid, instructions, instruction, span) + grid.baseDepth;
            maxDepth = std::max(maxDepth, depth);
        }
        records[size_t(i)] = CanvasSortRecord{instruction.index, depth, instruction.material, instruction.texture};
    }
    // Depth comes first because it carries the drawing order; material and texture then bring
    // batchable neighbours together within a depth. The index as last key makes the order
    // complete, so the result is repeatable although std::sort is not stable.
    std::sort(records.begin(), records.end(), [](const CanvasSortRecord& a, const CanvasSortRecord& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        return a.instruction < b.instruction;
    });
    for (int i = 0; i < count; ++i)
        output[i] = instructions[records[size_t(i)].instruction];
}

} // namespace UI
