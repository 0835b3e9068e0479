#pragma once

// How a render loop's pass list is cut into the jobs of its asynchronous device command, and how the
// callback nodes (drawn by their own function, not by materials) are interleaved with the passes by
// render queue across those jobs.
#include <cstdint>

#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Cameras/RendererSnapshot.h"

struct ShaderPassContext;

constexpr int kMaxRenderLoopJobs = 16;
// Small loops run as one job: a job draws at least this many pass entries.
constexpr int kMinRenderLoopJobEntries = 128;
// RendererSnapshot::nodeKind of a node drawn by its own callback; its layer holds its render queue.
constexpr uint32_t kRenderNodeKindCallback = 1;

struct RenderLoopJobRange
{
    int32_t start;
    int32_t end;
};

// Chunks of max(128, passCount / jobCount + 1) entries until the list is covered; at least one job
// (also for an empty list), at most kMaxRenderLoopJobs. Returns the job count.
int SplitRenderLoopJobs(int passCount, int jobCount, RenderLoopJobRange ranges[kMaxRenderLoopJobs]);

// Where a job is in the node array's callback nodes: the next one to consider, the end of the
// array, and the render queue of the last pass drawn before it.
struct CallbackNodeCursor
{
    int32_t next;
    int32_t end;
    int32_t lastQueue;
};

// Draws, in array order, the callback nodes from the cursor on whose queue is not above queue (with
// INSTANCING_ON cleared) and moves the cursor past them; lastQueue becomes queue. Returns how many
// were drawn.
int DrawCallbackNodesUpTo(const RenderNodeDrawContext& nodes, CallbackNodeCursor& cursor, int32_t queue,
                          ShaderPassContext& passContext);

// The cursor each job starts with: the first job past the callback nodes whose queue is not above
// startQueue (the queue just below the loop's range; they belong to an earlier loop), each later one
// past the callback nodes the passes before its range enclose. Callback nodes come in queue order.
void FindJobCallbackStarts(const RenderNodeDrawContext& nodes, int32_t firstCallback, int32_t startQueue,
                           const ForwardPassRecord* passes, const RenderObjectEntry* entries,
                           const RenderLoopJobRange* ranges, int jobCount, CallbackNodeCursor* starts);
