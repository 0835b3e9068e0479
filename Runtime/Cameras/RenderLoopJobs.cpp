/*
 * Cuts a loop's passes into job ranges and works out where each job starts among the callback
 * nodes. Drawing and the dry walk share AdvanceCursor, so a job's starting cursor matches the
 * point the previous job's drawing reaches. That holds only while the jobs advance by the same
 * queue rule as FindJobCallbackStarts.
 */
#include "Runtime/Cameras/RenderLoopJobs.h"

#include <algorithm>

#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Materials/ShaderPassContext.h"

int SplitRenderLoopJobs(int passCount, int jobCount, RenderLoopJobRange ranges[kMaxRenderLoopJobs])
{
    const int count = std::max(passCount, 0);
    // The + 1 rounds the share up, so that jobCount is not exceeded: 1000 passes for 4 jobs give
    // ranges ending at 251, 502, 753 and 1000. For 300 passes and 8 jobs the minimum of 128
    // applies and three jobs are enough.
    const int chunk = std::max(kMinRenderLoopJobEntries, count / std::max(jobCount, 1) + 1);
    int jobs = 0;
    int start = 0;
    do
    {
        // The last possible job takes whatever is left.
        const int end = jobs == kMaxRenderLoopJobs - 1 ? count : std::min(count, start + chunk);
        ranges[jobs++] = RenderLoopJobRange{start, end};
        start = end;
    } while (start < count);
    return jobs;
}

namespace
{
int32_t AdvanceCursor(const RenderNodeDrawContext& nodes, CallbackNodeCursor& cursor, int32_t queue, bool draw)
{
    int drawn = 0;
    while (cursor.next < cursor.end)
    {
        const RendererSnapshot& node = nodes.nodes[cursor.next];
        if (node.nodeKind == kRenderNodeKindCallback)
        {
            // Relies on queue order: the first callback node above the limit ends the walk, and
            // the cursor stays on it for the next call.
            if (static_cast<int32_t>(node.layer) > queue)
                break;
            if (draw && node.singleDrawCallback != nullptr)
            {
                node.singleDrawCallback(nodes, static_cast<uint32_t>(cursor.next), ShaderPassDrawInfo{}, 0);
                ++drawn;
            }
        }
        ++cursor.next;
    }
    cursor.lastQueue = queue;
    return drawn;
}
} // namespace

int DrawCallbackNodesUpTo(const RenderNodeDrawContext& nodes, CallbackNodeCursor& cursor, int32_t queue,
                          ShaderPassContext& passContext)
{
    passContext.keywords.Disable(kKeywordInstancingOn);
    return AdvanceCursor(nodes, cursor, queue, true);
}

void FindJobCallbackStarts(const RenderNodeDrawContext& nodes, int32_t firstCallback, int32_t startQueue,
                           const ForwardPassRecord* passes, const RenderObjectEntry* entries,
                           const RenderLoopJobRange* ranges, int jobCount, CallbackNodeCursor* starts)
{
    // Callback nodes below the loop's range belong to an earlier loop.
    CallbackNodeCursor cursor{firstCallback, nodes.nodeCount, startQueue};
    AdvanceCursor(nodes, cursor, startQueue, false);
    for (int j = 0; j < jobCount; ++j)
    {
        starts[j] = cursor;
        if (j == jobCount - 1)
            break;
        // Walk this job's passes as the job will, without drawing.
        for (int32_t r = ranges[j].start; r < ranges[j].end; ++r)
        {
            const int32_t queue = entries[passes[r].entryIndex].queue;
            // The cursor moves only when the queue rises, so callbacks of queue 2500 go before the
            // first pass of queue 2500.
            if (queue > cursor.lastQueue)
                AdvanceCursor(nodes, cursor, queue, false);
        }
    }
}
