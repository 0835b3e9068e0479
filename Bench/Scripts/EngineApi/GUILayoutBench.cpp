// The automatic GUI layout's measure and place over 1,000 items in 50 nested blocks (vertical and
// horizontal by turns, twenty fixed items each) against the same computation written over plain
// structs (goal: within 2x; the script classes pay for managed dispatch and for margins read from the
// styles' native records).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/GUILayoutTree.h"
#include "Scripts/EngineApi/Mathf.h"

namespace
{
// Builds one layout tree twice, once from script classes and once from plain structs, and times
// the same four passes over each. The tree is a chain: each block holds its twenty items and then,
// except in the innermost block, the next block as its last child. A pass pair measures an axis
// from the leaves up and then places it from the root down, width before height, and placing reads
// what measuring left in the nodes. Before the plain form is timed, its result is compared with
// the script classes', so both loops are known to agree on a probe item.
constexpr int kBlocks = 50;
constexpr int kItemsPerBlock = 20;
constexpr float kScreen = 4096.0f;
constexpr int kMargin = 2;
// The items' size ranges cycle through a few values.
constexpr float kItemMin = 20.0f;
constexpr float kItemMax = 40.0f;
// The step widens nothing: it is added to both ends of an item's width range, giving 20 to 40, 21
// to 41, 22 to 42 and 23 to 43 in turn. Heights stay at 20 to 40.
constexpr int kSizeSteps = 4;

// --- Script classes ---------------------------------------------------------------------------------
TavixEngine::GUILayoutBlock* BuildScriptTree()
{
    BehaviourBench::StartBenchScriptRuntime();
    // Two styles alternate over the items. Style 0 has margins of 2 all round and stretches in
    // width; style 1 has 3 on the right and top and does not stretch. The plain tree repeats these
    // numbers by hand, so a change here must be made there too.
    TavixEngine::GUIStyle* styles[2];
    for (int i = 0; i < 2; ++i)
    {
        styles[i] = VortanNew<TavixEngine::GUIStyle>();
        TavixEngine::RectOffset* margin = styles[i]->get_margin();
        margin->set_left(kMargin);
        margin->set_right(kMargin + i);
        margin->set_top(kMargin + i);
        margin->set_bottom(kMargin);
        styles[i]->set_stretchWidth(i == 0);
        styles[i]->set_stretchHeight(false);
    }
    TavixEngine::GUILayoutBlock* root = nullptr;
    TavixEngine::GUILayoutBlock* parent = nullptr;
    for (int b = 0; b < kBlocks; ++b)
    {
        auto* block = VortanNew<TavixEngine::GUILayoutBlock>();
        block->isVertical = b % 2 == 0;
        for (int i = 0; i < kItemsPerBlock; ++i)
        {
            const float step = static_cast<float>(i % kSizeSteps);
            block->AddItem(TavixEngine::GUILayoutItem::New(kItemMin + step, kItemMax + step, kItemMin, kItemMax, styles[i % 2]));
        }
        // Linking happens after the block's own items are in, so a nested block always sits at
        // index 20 of its parent, behind the twenty items.
        if (parent != nullptr)
            parent->AddItem(block);
        else
            root = block;
        parent = block;
    }
    return root;
}

void BM_GUILayoutScriptClasses(benchmark::State& state)
{
    TavixEngine::GUILayoutBlock* root = BuildScriptTree();
    // The handle holds the tree through the timed loop and is freed after it.
    VortanGCHandle keep = VortanApiGCHandleNew(root, false);
    for (auto _ : state)
    {
        TavixEngine::GUILayoutItem::CallMeasureWidth(root);
        // The size argument reads maxWidth, which the measure just before has to have filled in;
        // the same holds for maxHeight below.
        TavixEngine::GUILayoutItem::CallPlaceHorizontal(root, 0.0f, std::min(kScreen, root->maxWidth));
        TavixEngine::GUILayoutItem::CallMeasureHeight(root);
        TavixEngine::GUILayoutItem::CallPlaceVertical(root, 0.0f, std::min(kScreen, root->maxHeight));
        benchmark::DoNotOptimize(root->rect);
    }
    VortanApiGCHandleFree(keep);
    state.SetItemsProcessed(state.iterations() * kBlocks * kItemsPerBlock);
}
BENCHMARK(BM_GUILayoutScriptClasses)->Unit(benchmark::kMicrosecond);

// --- Plain structs: the same rules for this tree (blocks without a style or hints, no spacing) -------
struct PlainNode
{
    // Every pair is indexed by axis, 0 for horizontal and 1 for vertical, so one measure and one
    // place function serve both directions.
    float min[2] = {0, 0};
    float max[2] = {0, 0};
    float position[2] = {0, 0};
    float size[2] = {0, 0};
    int stretch[2] = {0, 0};
    int nearMargin[2] = {0, 0}; // left, top
    int farMargin[2] = {0, 0};  // right, bottom
    bool block = false;
    bool vertical = true;
    // Content sizes and the stretch sum are written by PlainMeasure for blocks and read back by
    // PlainPlace along the stacking axis. They are kept apart from min and max, which may be
    // larger than the content.
    float contentMin[2] = {0, 0};
    float contentMax[2] = {0, 0};
    int stretchSum[2] = {0, 0};
    // Pointers into the benchmark's node vector, not owned, in placement order.
    std::vector<PlainNode*> children;
};

// Ties to even without a library call, as the script classes round.
float RoundHalfEven(float value)
{
    // From 2^23 on, neighbouring floats are at least 1 apart, so adding it drops the fraction by
    // the default ties-to-even rounding: 2.5 gives 8388610 and returns 2, 3.5 gives 8388612 and
    // returns 4. The sum must not be simplified away by relaxed float maths. The negated test also
    // lets NaN through unchanged.
    constexpr float kNoFractionBits = 8388608.0f;
    if (!(std::fabs(value) < kNoFractionBits))
        return value;
    const float shift = std::copysign(kNoFractionBits, value);
    return (value + shift) - shift;
}

// True when children follow one another along the axis, false when they lie side by side across
// it.
bool Stacks(const PlainNode& node, int axis)
{
    return axis == 0 ? !node.vertical : node.vertical;
}

void PlainMeasure(PlainNode& node, int axis)
{
    // An item's ranges and margins are set when the tree is built, so only blocks have something
    // to work out.
    if (!node.block)
        return;
    float& contentMin = node.contentMin[axis];
    float& contentMax = node.contentMax[axis];
    contentMin = contentMax = 0.0f;
    node.stretchSum[axis] = 0;
    int nearMargin = 0;
    int farMargin = 0;
    if (!Stacks(node, axis))
    {
        bool first = true;
        for (PlainNode* child : node.children)
        {
            PlainMeasure(*child, axis);
            const int nearSide = child->nearMargin[axis];
            const int farSide = child->farMargin[axis];
            // The first child seeds the minimum; starting from 0 would pin both block margins to
            // 0.
            nearMargin = first ? nearSide : std::min(nearMargin, nearSide);
            farMargin = first ? farSide : std::min(farMargin, farSide);
            first = false;
            const float outer = axis == 0 ? static_cast<float>(nearSide + farSide) : 0.0f;
            contentMin = std::max(child->min[axis] + outer, contentMin);
            contentMax = std::max(child->max[axis] + outer, contentMax);
            node.stretchSum[axis] += child->stretch[axis];
        }
        if (axis == 0)
        {
            // The smallest margins move out to the block itself. An item up to 43 wide with
            // margins 2 and 3 needs 48, and with block margins 2 and 2 the content counts 44.
            contentMin -= static_cast<float>(nearMargin + farMargin);
            contentMax -= static_cast<float>(nearMargin + farMargin);
        }
    }
    else
    {
        int last = 0;
        for (size_t i = 0; i < node.children.size(); ++i)
        {
            PlainNode* child = node.children[i];
            PlainMeasure(*child, axis);
            if (i == 0)
                nearMargin = child->nearMargin[axis];
            // Neighbours share the larger of their facing margins, not the sum. In the innermost
            // block the width gaps alternate between 2 and 3, 47 in total, so its content runs
            // from 477 to 877.
            const float gap = i > 0 ? static_cast<float>(std::max(child->nearMargin[axis], last)) : 0.0f;
            contentMin += gap + child->min[axis];
            contentMax += gap + child->max[axis];
            last = child->farMargin[axis];
            node.stretchSum[axis] += child->stretch[axis];
        }
        farMargin = last;
    }
    node.nearMargin[axis] = nearMargin;
    node.farMargin[axis] = farMargin;
    node.min[axis] = std::max(node.min[axis], contentMin);
    // A max of 0 means no width or height has been set yet: the block takes its content's max and
    // stretches by its children's sum plus one. For heights, where items do not stretch, that
    // makes 1 for the innermost block and 50 for the root. Once max is set, a repeated measure
    // keeps it and clears the stretch.
    if (node.max[axis] == 0.0f)
    {
        node.stretch[axis] += node.stretchSum[axis] + 1;
        node.max[axis] = contentMax;
    }
    else
        node.stretch[axis] = 0;
    node.max[axis] = std::max(node.max[axis], node.min[axis]);
}

void PlainPlace(PlainNode& node, int axis, float position, float size)
{
    node.position[axis] = position;
    node.size[axis] = size;
    if (!node.block)
        return;
    if (!Stacks(node, axis))
    {
        const float blockNear = static_cast<float>(node.nearMargin[axis]);
        const float blockBoth = static_cast<float>(node.nearMargin[axis] + node.farMargin[axis]);
        for (PlainNode* child : node.children)
        {
            // Block margins are added back before the child's own are taken off. A block 100 wide
            // with margins 2 and 2 leaves 99 for a child with 2 and 3. A stretching child takes it
            // all; others are held to their range, with min winning over the available space.
            const float available = size + blockBoth - static_cast<float>(child->nearMargin[axis] + child->farMargin[axis]);
            const float at = position - blockNear + static_cast<float>(child->nearMargin[axis]);
            PlainPlace(*child, axis, at,
                       child->stretch[axis] != 0 ? available : std::max(std::min(available, child->max[axis]), child->min[axis]));
        }
        return;
    }
    const float contentMin = node.contentMin[axis];
    const float contentMax = node.contentMax[axis];
    // t tells how far the size lies between the content's min and max, and equal bounds would
    // divide by zero. At 677 the innermost block gets 0.5, so a 20 to 40 item becomes 30 wide.
    const float t = contentMin == contentMax ? 0.0f : TavixEngine::Mathf::ClampUnit((size - contentMin) / (contentMax - contentMin));
    // Space beyond the content's max is shared by stretch weight; at 897 with a sum of 10, each
    // stretching item gains 2.
    const float extra = size > contentMax && node.stretchSum[axis] > 0 ? (size - contentMax) / static_cast<float>(node.stretchSum[axis]) : 0.0f;
    float origin = position;
    int last = 0;
    for (size_t i = 0; i < node.children.size(); ++i)
    {
        PlainNode* child = node.children[i];
        float extent = TavixEngine::Mathf::LerpClamped(child->min[axis], child->max[axis], t);
        if (i > 0)
            origin += static_cast<float>(std::max(last, child->nearMargin[axis]));
        last = child->farMargin[axis];
        extent += extra * static_cast<float>(child->stretch[axis]);
        // Only the values handed to the child are rounded. The running origin keeps its fraction,
        // so rounding errors do not add up along the row.
        PlainPlace(*child, axis, RoundHalfEven(origin), RoundHalfEven(extent));
        origin += extent;
    }
}

void BM_GUILayoutPlainStructs(benchmark::State& state)
{
    // Sized once for all 1,050 nodes, because children and parent hold addresses into it and
    // growing would invalidate them.
    std::vector<PlainNode> nodes(kBlocks * (kItemsPerBlock + 1));
    size_t next = 0;
    PlainNode* root = nullptr;
    PlainNode* parent = nullptr;
    for (int b = 0; b < kBlocks; ++b)
    {
        PlainNode& block = nodes[next++];
        block.block = true;
        block.vertical = b % 2 == 0;
        block.stretch[0] = 1; // a block's style stretches its width
        for (int i = 0; i < kItemsPerBlock; ++i)
        {
            PlainNode& item = nodes[next++];
            const float step = static_cast<float>(i % kSizeSteps);
            item.min[0] = kItemMin + step;
            item.max[0] = kItemMax + step;
            item.min[1] = kItemMin;
            item.max[1] = kItemMax;
            item.nearMargin[0] = kMargin;
            item.farMargin[0] = kMargin + i % 2;
            item.nearMargin[1] = kMargin + i % 2;
            item.farMargin[1] = kMargin;
            item.stretch[0] = i % 2 == 0 ? 1 : 0;
            block.children.push_back(&item);
        }
        if (parent != nullptr)
            parent->children.push_back(&block);
        else
            root = &block;
        parent = &block;
    }
    // Both forms must agree on where the innermost block's last item lands.
    TavixEngine::GUILayoutBlock* scriptRoot = BuildScriptTree();
    TavixEngine::GUILayoutItem::CallMeasureWidth(scriptRoot);
    TavixEngine::GUILayoutItem::CallPlaceHorizontal(scriptRoot, 0.0f, std::min(kScreen, scriptRoot->maxWidth));
    TavixEngine::GUILayoutItem::CallMeasureHeight(scriptRoot);
    TavixEngine::GUILayoutItem::CallPlaceVertical(scriptRoot, 0.0f, std::min(kScreen, scriptRoot->maxHeight));
    TavixEngine::GUILayoutBlock* innermost = scriptRoot;
    // Only the innermost block has no 21st child, so the walk ends there.
    while (innermost->items->get_Count() > kItemsPerBlock)
        innermost = static_cast<TavixEngine::GUILayoutBlock*>(innermost->items->get_Item(kItemsPerBlock));
    PlainMeasure(*root, 0);
    PlainPlace(*root, 0, 0.0f, std::min(kScreen, root->max[0]));
    PlainMeasure(*root, 1);
    PlainPlace(*root, 1, 0.0f, std::min(kScreen, root->max[1]));
    const TavixEngine::Rect scriptRect = innermost->items->get_Item(kItemsPerBlock - 1)->rect;
    const PlainNode* plainLast = nodes[nodes.size() - 1].block ? nullptr : &nodes[nodes.size() - 1];
    // Exact comparison works because placed children get whole numbers. The last node filled is
    // the innermost block's last item, whose place depends on the sizes at each level above it.
    if (plainLast == nullptr || scriptRect.GetX() != plainLast->position[0] || scriptRect.GetY() != plainLast->position[1] ||
        scriptRect.GetWidth() != plainLast->size[0] || scriptRect.GetHeight() != plainLast->size[1])
    {
        state.SkipWithError("the plain layout differs from the script classes'");
        return;
    }
    for (auto _ : state)
    {
        PlainMeasure(*root, 0);
        PlainPlace(*root, 0, 0.0f, std::min(kScreen, root->max[0]));
        PlainMeasure(*root, 1);
        PlainPlace(*root, 1, 0.0f, std::min(kScreen, root->max[1]));
        benchmark::DoNotOptimize(root->size);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * kItemsPerBlock);
}
BENCHMARK(BM_GUILayoutPlainStructs)->Unit(benchmark::kMicrosecond);
} // namespace
