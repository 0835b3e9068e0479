#pragma once

// The sort every render loop runs over its draw records, its comparators and the jobs that run it.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct RendererSnapshot;

// Ranges below this many records are finished by insertion sort.
constexpr int kIntroSortInsertionThreshold = 32;
// Above this element count - 1 the pivot is the median of three medians.
constexpr int kIntroSortNintherThreshold = 64;

namespace IntroSortDetail
{
template <class T, class Less>
void SortThree(T* a, T* b, T* c, Less& less)
{
    if (less(*b, *a))
        std::swap(*a, *b);
    if (less(*c, *b))
    {
        std::swap(*b, *c);
        if (less(*b, *a))
            std::swap(*a, *b);
    }
}

// The middle of three after SortThree.
template <class T, class Less>
T* MedianOfThree(T* a, T* b, T* c, Less& less)
{
    SortThree(a, b, c, less);
    return b;
}

template <class T, class Less>
void SiftDown(T* first, ptrdiff_t root, ptrdiff_t count, Less& less)
{
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(first[child], first[child + 1]))
            ++child;
        if (!less(first[root], first[child]))
            return;
        std::swap(first[root], first[child]);
        root = child;
    }
}

template <class T, class Less>
void HeapSort(T* first, T* last, Less& less)
{
    const ptrdiff_t count = last - first;
    for (ptrdiff_t parent = count / 2 - 1; parent >= 0; --parent)
        SiftDown(first, parent, count, less);
    for (ptrdiff_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

template <class T, class Less>
void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        while (j > first && less(value, *(j - 1)))
        {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}
} // namespace IntroSortDetail

// Introsort over [first, last): partitions while more than 31 records remain and the budget lasts
// (the budget shrinks to 3/4 per step), heap sort when it runs out, insertion sort below 32. Every
// index stays inside the range whatever the comparator answers (a NaN distance included), and the
// shrinking budget bounds the steps, so an inconsistent comparator can only give a wrong order.
// Not stable. Callers pass the element count as budget.
template <class T, class Less>
void IntroSort(T* first, T* last, int budget, Less less)
{
    using namespace IntroSortDetail;
    while (last - first >= kIntroSortInsertionThreshold && budget >= 1)
    {
        const ptrdiff_t n = (last - first) - 1;
        T* middle = first + n / 2;
        T* pivot;
        if (n > kIntroSortNintherThreshold)
        {
            const ptrdiff_t step = n / 8;
            T* a = MedianOfThree(first, first + step, first + 2 * step, less);
            T* b = MedianOfThree(middle - step, middle, middle + step, less);
            T* c = MedianOfThree(first + n - 2 * step, first + n - step, first + n, less);
            pivot = MedianOfThree(a, b, c, less);
        }
        else
        {
            pivot = MedianOfThree(first, middle, first + n, less);
        }
        T* back = first + n;
        std::swap(*pivot, *back);
        // Records less than the pivot to the left; the pivot then takes its final place.
        T* store = first;
        for (T* i = first; i < back; ++i)
        {
            if (less(*i, *back))
            {
                std::swap(*i, *store);
                ++store;
            }
        }
        std::swap(*store, *back);

        budget = budget / 2 + budget / 4;
        const ptrdiff_t leftCount = store - first;
        const ptrdiff_t rightCount = last - (store + 1);
        if (leftCount < rightCount)
        {
            IntroSort(first, store, static_cast<int>(leftCount), less);
            first = store + 1;
        }
        else
        {
            IntroSort(store + 1, last, static_cast<int>(rightCount), less);
            last = store;
        }
    }
    if (last - first >= kIntroSortInsertionThreshold)
        HeapSort(first, last, less);
    else if (last - first > 1)
        InsertionSort(first, last, less);
}

// What the comparators read besides the records: the frame's nodes, the loop's entry list and the
// front-to-back flag the loop sets from the camera's opaque sort mode.
struct RenderSortContext
{
    const RendererSnapshot* nodes = nullptr;
    const RenderObjectEntry* entries = nullptr;
    bool frontToBack = false;
};

// Whether opaque records sort front to back under the camera's opaque sort mode (0 by default: only
// where the device has no hidden-surface removal, 1 always, 2 never).
bool OpaqueSortIsFrontToBack(int opaqueSortMode, bool hiddenSurfaceRemoval);

// The snapshot's sorting layer (high half) and order (low half).
uint32_t GetSortingKey(const RendererSnapshot& node);
// The top byte of the distance's bit pattern.
uint32_t GetCoarseDistance(float distance);

// Deferred shading order of the opaque entries.
struct DeferredEntryLess
{
    RenderSortContext context;
    bool operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const;
};
// Legacy deferred lighting: the deferred order, then canvas order descending.
struct LegacyDeferredEntryLess
{
    RenderSortContext context;
    bool operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const;
};
struct ForwardOpaqueLess
{
    RenderSortContext context;
    bool operator()(const ForwardPassRecord& a, const ForwardPassRecord& b) const;
};
struct ForwardTransparentLess
{
    RenderSortContext context;
    bool operator()(const ForwardPassRecord& a, const ForwardPassRecord& b) const;
};
struct MotionVectorLess
{
    RenderSortContext context;
    bool operator()(const MotionVectorRecord& a, const MotionVectorRecord& b) const;
};
struct DepthPassItemLess
{
    bool operator()(const DepthPassItem& a, const DepthPassItem& b) const { return a.key < b.key; }
};
struct ReplacementPassItemLess
{
    bool operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const
    {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.key != b.key)
            return a.key < b.key;
        return a.canvasOrder > b.canvasOrder;
    }
};

// Sort jobs: each sorts its range with the element count as budget and frees its own job data. The
// ticket completes when the range is sorted; the context must outlive the job.
JobTicket ScheduleSortJob(RenderObjectEntry* first, RenderObjectEntry* last, const RenderSortContext& context,
                          const JobTicket& dependency);
JobTicket ScheduleSortJob(ForwardPassRecord* first, ForwardPassRecord* last, const RenderSortContext& context,
                          bool transparent, const JobTicket& dependency);
JobTicket ScheduleSortJob(MotionVectorRecord* first, MotionVectorRecord* last,
                          const RenderSortContext& context, const JobTicket& dependency);
JobTicket ScheduleSortJob(DepthPassItem* first, DepthPassItem* last, const JobTicket& dependency);
JobTicket ScheduleSortJob(ReplacementPassItem* first, ReplacementPassItem* last, const JobTicket& dependency);
// The legacy deferred lighting order runs on the calling thread.
void SortLegacyDeferredEntries(RenderObjectEntry* first, RenderObjectEntry* last, const RenderSortContext& context);

// A reflection probe as the deferred reflections sort it (null probe: importance 1, size 0).
struct ReflectionProbeSortItem
{
    const void* probe;
    int32_t importance;
    Vector3f size;
};
// Importance ascending, then the squared length of the half size descending (standard sort).
void SortReflectionProbes(ReflectionProbeSortItem* first, ReflectionProbeSortItem* last);
