/*
 * Orders the render loops' draw records by comparators that walk a fixed chain of keys until one
 * differs, which IntroSort then applies in place. Forward and motion vector records hold an entry
 * index and entries hold a node index, so the comparators read through the arrays in
 * RenderSortContext, and those must not change while a sort runs. The ScheduleSortJob overloads
 * choose the comparator and pack it with the range into a block that the job frees itself. Legacy
 * deferred entries and reflection probes are sorted directly, without a job.
 */
#include "Runtime/Cameras/RenderLoopSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Shader.h"

uint32_t GetSortingKey(const RendererSnapshot& node)
{
    // The layer outweighs any order: layer 1 with order 0 gives 65536 and sorts after layer 0 with
    // order 65535, which gives 65535.
    return (static_cast<uint32_t>(node.sortingLayer) << 16) | node.sortingOrder;
}

// The byte holds the sign and the upper seven exponent bits, so one key spans a factor of four:
// 2.0 up to just below 8.0 gives 0x40, and 8.0 gives 0x41. Negative values set the top bit and
// their keys grow with the magnitude, -1.0 giving 0xBF and -8.0 giving 0xC1, so for them ascending
// keys run the same way as descending full distances.
uint32_t GetCoarseDistance(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

namespace
{
// -1, 0 or 1; each comparator chains these until one decides.
template <class T>
int Ascending(T a, T b)
{
    // Two values where neither is less, a NaN distance included, count as a tie and leave the
    // decision to the next key.
    return a < b ? -1 : (b < a ? 1 : 0);
}
template <class T>
int Descending(T a, T b)
{
    return -Ascending(a, b);
}

uint32_t LightmapKey(const RendererSnapshot& node)
{
    // Nodes with equal keys share both lightmap indices, so sorting by it puts draws with the same
    // lightmaps side by side.
    return (static_cast<uint32_t>(node.lightmapIndex) << 16) | node.dynamicLightmapIndex;
}

bool IsStaticallyBatched(const RendererSnapshot& node)
{
    return node.staticBatchInfo.subMeshCount != 0;
}

// Batched nodes come before the others and are grouped by material, then mesh, then position in
// the combined mesh. Two nodes outside a static batch tie here, and the caller's later keys
// separate them.
[[gnu::always_inline]] inline int StaticBatchOrder(const RenderObjectEntry& a, const RendererSnapshot& na, const RenderObjectEntry& b,
                                                   const RendererSnapshot& nb)
{
    const bool batchedA = IsStaticallyBatched(na);
    const bool batchedB = IsStaticallyBatched(nb);
    if (batchedA && batchedB)
    {
        // Compared as unsigned, so an ID with the top bit set sorts after those without it. The
        // later material key in the callers compares the field as it is.
        if (int c = Ascending(static_cast<uint32_t>(a.materialID), static_cast<uint32_t>(b.materialID)))
            return c;
        if (int c = Ascending(static_cast<int32_t>(na.meshID), static_cast<int32_t>(nb.meshID)))
            return c;
        // Ascending first submesh puts neighbouring pieces of one combined mesh next to each other
        // in the draw order.
        return Ascending(na.staticBatchInfo.firstSubMesh, nb.staticBatchInfo.firstSubMesh);
    }
    if (batchedA != batchedB)
        return batchedA ? -1 : 1;
    return 0;
}

int32_t ShaderID(const Shader* shader)
{
    // An entry without a shader takes ID 0, so it can be compared without reading through the null
    // pointer.
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// Returns the sign of the first key that differs, or 0 when all tie, so that
// LegacyDeferredEntryLess can add a key of its own. Sorting key and queue must stay in front: they
// fix the drawing order, while the keys after them arrange draws within one queue.
int DeferredOrder(const RenderSortContext& context, const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    const RendererSnapshot& na = context.nodes[a.nodeIndex];
    const RendererSnapshot& nb = context.nodes[b.nodeIndex];
    if (int c = Ascending(GetSortingKey(na), GetSortingKey(nb)))
        return c;
    if (int c = Ascending(a.queue, b.queue))
        return c;
    if (int c = StaticBatchOrder(a, na, b, nb))
        return c;
    // Only the coarse bucket is compared this early. Entries within one bucket are still grouped
    // by lightmap and material, and the full distance decides last.
    if (context.frontToBack)
    {
        if (int c = Ascending(GetCoarseDistance(a.sortDistance), GetCoarseDistance(b.sortDistance)))
            return c;
    }
    if (int c = Ascending(LightmapKey(na), LightmapKey(nb)))
        return c;
    if (int c = Ascending(a.materialID, b.materialID))
        return c;
    if (int c = Descending(a.geometryKey, b.geometryKey))
        return c;
    return Descending(a.sortDistance, b.sortDistance);
}

bool IsFirstPass(const ForwardPassRecord& record)
{
    return (record.flags & kForwardPassFirst) != 0;
}

// The pass index shares the flags word with the first-pass bit, so it has to be masked out before
// it is compared.
uint32_t PassIndex(const ForwardPassRecord& record)
{
    return record.flags & kForwardPassIndexMask;
}

// The keys both forward orders share after the first-pass key; inline in both comparators, which
// the sorts call for every compare.
[[gnu::always_inline]] inline int ForwardBatchOrder(const RenderSortContext& context, const ForwardPassRecord& ra, const ForwardPassRecord& rb)
{
    const RenderObjectEntry& a = context.entries[ra.entryIndex];
    const RenderObjectEntry& b = context.entries[rb.entryIndex];
    const RendererSnapshot& na = context.nodes[a.nodeIndex];
    const RendererSnapshot& nb = context.nodes[b.nodeIndex];
    // Descending on a bool puts true first: within one queue, the records flagged as first pass
    // precede the records of further passes.
    if (int c = Descending(IsFirstPass(ra), IsFirstPass(rb)))
        return c;
    if (int c = StaticBatchOrder(a, na, b, nb))
        return c;
    if (context.frontToBack)
    {
        if (int c = Ascending(GetCoarseDistance(a.sortDistance), GetCoarseDistance(b.sortDistance)))
            return c;
    }
    if (int c = Ascending(LightmapKey(na), LightmapKey(nb)))
        return c;
    if (int c = Ascending(ShaderID(a.shader), ShaderID(b.shader)))
        return c;
    if (int c = Ascending(a.materialID, b.materialID))
        return c;
    // Separates the passes of one entry, which tie on the entry and node keys, and keeps them in
    // ascending pass order.
    return Ascending(PassIndex(ra), PassIndex(rb));
}

// The comparator is held by value, and with it a copy of the context struct. The node and entry
// arrays are only pointed to and must stay valid until the job has run.
template <class Record, class Less>
struct SortJobData
{
    SortJobData(Record* first, Record* last, int count, const Less& less)
        : first(first), last(last), count(count), less(less)
    {
    }

    Record* first;
    Record* last;
    int count;
    Less less;
};

template <class Record, class Less>
void SortJob(void* userData)
{
    auto* data = static_cast<SortJobData<Record, Less>*>(userData);
    IntroSort(data->first, data->last, data->count, data->less);
    // The job owns its data and frees it under the label ScheduleSort allocated it with, so one
    // block serves exactly one run.
    TAVIX_DELETE(data, MemoryLabel::TempJobAlloc);
}

template <class Record, class Less>
JobTicket ScheduleSort(Record* first, Record* last, const Less& less, const JobTicket& dependency)
{
    using Data = SortJobData<Record, Less>;
    // The count is taken now, before the dependency has necessarily finished: the dependency may
    // still fill the range but cannot change its length. An empty range still gets a job, which
    // sorts nothing and frees its data.
    Data* data = TAVIX_NEW(Data, MemoryLabel::TempJobAlloc, first, last, static_cast<int>(last - first), less);
    JobTicket ticket;
    ScheduleJobAfter(ticket, &SortJob<Record, Less>, data, dependency);
    return ticket;
}
} // namespace

bool OpaqueSortIsFrontToBack(int opaqueSortMode, bool hiddenSurfaceRemoval)
{
    constexpr int kOpaqueSortModeDistance = 1;
    constexpr int kOpaqueSortModeNoDistance = 2;
    // With hidden-surface removal, mode 0 gives false and mode 1 true; without it, mode 0 gives
    // true and mode 2 still false. Values other than 1 and 2 behave like 0.
    return opaqueSortMode == kOpaqueSortModeDistance || (opaqueSortMode != kOpaqueSortModeNoDistance && !hiddenSurfaceRemoval);
}

bool DeferredEntryLess::operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const
{
    // A tie must answer false, as a strict ordering requires. Entries that tie on all keys end up
    // in no particular order.
    return DeferredOrder(context, a, b) < 0;
}

bool LegacyDeferredEntryLess::operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const
{
    if (int c = DeferredOrder(context, a, b))
        return c < 0;
    return context.nodes[a.nodeIndex].canvasOrder > context.nodes[b.nodeIndex].canvasOrder;
}

// State grouping comes before geometry and full distance, so a nearer object may be drawn after a
// farther one with another material.
bool ForwardOpaqueLess::operator()(const ForwardPassRecord& ra, const ForwardPassRecord& rb) const
{
    const RenderObjectEntry& a = context.entries[ra.entryIndex];
    const RenderObjectEntry& b = context.entries[rb.entryIndex];
    const RendererSnapshot& na = context.nodes[a.nodeIndex];
    const RendererSnapshot& nb = context.nodes[b.nodeIndex];
    if (int c = Ascending(GetSortingKey(na), GetSortingKey(nb)))
        return c < 0;
    if (int c = Ascending(a.queue, b.queue))
        return c < 0;
    if (int c = ForwardBatchOrder(context, ra, rb))
        return c < 0;
    if (int c = Descending(a.geometryKey, b.geometryKey))
        return c < 0;
    if (int c = Descending(a.sortDistance, b.sortDistance))
        return c < 0;
    if (int c = Descending(na.canvasOrder, nb.canvasOrder))
        return c < 0;
    // The last key makes the result repeatable although the sort is not stable; passes of one
    // entry were already told apart by pass index.
    return ra.entryIndex < rb.entryIndex;
}

// Distance comes directly after the queue, ahead of the grouping keys, because blended surfaces
// depend on their drawing order. Material and lightmap grouping therefore only matters between
// records at the same distance.
bool ForwardTransparentLess::operator()(const ForwardPassRecord& ra, const ForwardPassRecord& rb) const
{
    const RenderObjectEntry& a = context.entries[ra.entryIndex];
    const RenderObjectEntry& b = context.entries[rb.entryIndex];
    const RendererSnapshot& na = context.nodes[a.nodeIndex];
    const RendererSnapshot& nb = context.nodes[b.nodeIndex];
    if (int c = Ascending(GetSortingKey(na), GetSortingKey(nb)))
        return c < 0;
    if (int c = Ascending(a.queue, b.queue))
        return c < 0;
    if (int c = Ascending(a.sortDistance, b.sortDistance))
        return c < 0;
    if (int c = Ascending(na.canvasOrder, nb.canvasOrder))
        return c < 0;
    if (a.materialID != b.materialID)
    {
        if (int c = Ascending(a.materialSlot, b.materialSlot))
            return c < 0;
    }
    if (int c = ForwardBatchOrder(context, ra, rb))
        return c < 0;
    return ra.entryIndex < rb.entryIndex;
}

bool MotionVectorLess::operator()(const MotionVectorRecord& ra, const MotionVectorRecord& rb) const
{
    const RenderObjectEntry& a = context.entries[ra.entryIndex];
    const RenderObjectEntry& b = context.entries[rb.entryIndex];
    const RendererSnapshot& na = context.nodes[a.nodeIndex];
    const RendererSnapshot& nb = context.nodes[b.nodeIndex];
    if (int c = Ascending(GetSortingKey(na), GetSortingKey(nb)))
        return c < 0;
    if (int c = Ascending(a.queue, b.queue))
        return c < 0;
    // The coarse distance is used here whatever the context's frontToBack flag says, and there is
    // no material or lightmap key.
    if (int c = Ascending(GetCoarseDistance(a.sortDistance), GetCoarseDistance(b.sortDistance)))
        return c < 0;
    if (int c = Descending(a.geometryKey, b.geometryKey))
        return c < 0;
    if (int c = Descending(a.sortDistance, b.sortDistance))
        return c < 0;
    if (int c = Descending(na.canvasOrder, nb.canvasOrder))
        return c < 0;
    return ra.entryIndex < rb.entryIndex;
}

JobTicket ScheduleSortJob(RenderObjectEntry* first, RenderObjectEntry* last, const RenderSortContext& context,
                          const JobTicket& dependency)
{
    return ScheduleSort(first, last, DeferredEntryLess{context}, dependency);
}

JobTicket ScheduleSortJob(ForwardPassRecord* first, ForwardPassRecord* last, const RenderSortContext& context,
                          bool transparent, const JobTicket& dependency)
{
    if (transparent)
        return ScheduleSort(first, last, ForwardTransparentLess{context}, dependency);
    // Both branches return the same ticket type although the comparator, and with it the job
    // function, differs.
    return ScheduleSort(first, last, ForwardOpaqueLess{context}, dependency);
}

JobTicket ScheduleSortJob(MotionVectorRecord* first, MotionVectorRecord* last,
                          const RenderSortContext& context, const JobTicket& dependency)
{
    return ScheduleSort(first, last, MotionVectorLess{context}, dependency);
}

// Depth and replacement items carry their keys with them, so their sorts need no context and no
// node or entry array.
JobTicket ScheduleSortJob(DepthPassItem* first, DepthPassItem* last, const JobTicket& dependency)
{
    return ScheduleSort(first, last, DepthPassItemLess{}, dependency);
}

JobTicket ScheduleSortJob(ReplacementPassItem* first, ReplacementPassItem* last, const JobTicket& dependency)
{
    return ScheduleSort(first, last, ReplacementPassItemLess{}, dependency);
}

void SortLegacyDeferredEntries(RenderObjectEntry* first, RenderObjectEntry* last, const RenderSortContext& context)
{
    // Runs to completion before returning, so whatever fills the entries must have finished before
    // the call.
    IntroSort(first, last, static_cast<int>(last - first), LegacyDeferredEntryLess{context});
}

void SortReflectionProbes(ReflectionProbeSortItem* first, ReflectionProbeSortItem* last)
{
    auto importance = [](const ReflectionProbeSortItem& item) { return item.probe != nullptr ? item.importance : 1; };
    auto halfSizeSquared = [](const ReflectionProbeSortItem& item) {
        if (item.probe == nullptr)
            return 0.0f;
        // The absolute value makes a mirrored size count like a plain one. A size of (2, -4, 4)
        // halves to (1, 2, 2) and gives 9.
        const Vector3f half(std::abs(item.size.x) * 0.5f, std::abs(item.size.y) * 0.5f, std::abs(item.size.z) * 0.5f);
        return half.x * half.x + half.y * half.y + half.z * half.z;
    };
    std::sort(first, last, [&](const ReflectionProbeSortItem& a, const ReflectionProbeSortItem& b) {
        if (importance(a) != importance(b))
            return importance(a) < importance(b);
        // Of two probes with equal importance the larger comes first; equal sizes leave the order
        // open.
        return halfSizeSquared(a) > halfSizeSquared(b);
    });
}
