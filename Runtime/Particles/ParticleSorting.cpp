/*
 * Fills a render scratch with particle indices in draw order. SortParticlesForRendering writes one
 * entry per particle, sorts the entries in place by key and then pads the tail. The keys are built
 * so that larger unsigned bits mean drawn earlier, which lets one comparator serve the depth order
 * and both age orders. The entries refer to particles by slot, so the result holds only while the
 * storage keeps its particles where they were.
 */
#include "Runtime/Particles/ParticleSorting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
// Every particle at or behind the camera plane shares this depth key.
constexpr float kBehindCameraKey = -1.1920929e-7f;
// Ranges up to this size are insertion-sorted.
constexpr int64_t kInsertionSortLimit = 31;
// Above this many entries (less one) the pivot is the median of three medians.
constexpr int64_t kSimpleMedianLimit = 64;

// A negative float has its sign bit set, so as an unsigned number it exceeds every non-negative
// float, and a larger magnitude gives larger bits. -10 is 0xC1200000 and -2 is 0xC0000000, so
// descending bits put -10, the farther one, first. Integer comparison also gives NaN a fixed
// place, which keeps the ordering strict.
uint32_t KeyBits(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof(bits));
    return bits;
}

// Orders a, b, c so that b holds their median.
void OrderThree(ParticleSortEntry* a, ParticleSortEntry* b, ParticleSortEntry* c, ParticleSortComparator less)
{
    // Reversed input needs all three steps: 3, 2, 1 becomes 2, 3, 1, then 2, 1, 3, then 1, 2, 3.
    if (less(b, a))
        std::swap(*b, *a);
    if (less(c, b))
        std::swap(*c, *b);
    if (less(b, a))
        std::swap(*b, *a);
}

void InsertionSort(ParticleSortEntry* first, int64_t count, ParticleSortComparator less)
{
    for (int64_t i = 1; i < count; ++i)
        for (int64_t j = i; j > 0 && less(first + j, first + j - 1); --j)
            std::swap(first[j], first[j - 1]);
}
} // namespace

ParticleDepthPlane MakeParticleDepthPlane(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation)
{
    ParticleDepthPlane plane;
    const Vector3f row(simulationToView[2], simulationToView[6], simulationToView[10]);
    const float length = Magnitude(row);
    // A zero row stays zero instead of being divided by 0.
    plane.normal = length > 0.0f ? row / length : row;
    const Vector3f camera = viewToSimulation.GetPosition();
    // Puts depth 0 at the camera: normal · p + distance equals normal · (p - camera).
    plane.distance = -Dot(plane.normal, camera);
    return plane;
}

void BuildParticleSortKeys(ParticleSortEntry* entries, const ParticleDepthPlane& plane, const ParticleStorage& storage, int order)
{
    const int count = storage.Count();
    for (int i = 0; i < count; ++i)
    {
        const size_t p = static_cast<size_t>(i);
        float key = 0.0f;
        if (order == kParticleSortFarthestFirst)
        {
            const float depth = plane.normal.x * storage.positionX[p] + plane.normal.y * storage.positionY[p] + plane.normal.z * storage.positionZ[p] +
                                plane.distance;
            // Depths of -10, -2 and 5 give the keys -10, -2 and the constant, so whatever lies
            // behind the camera sorts last and ties.
            key = std::min(depth, kBehindCameraKey);
        }
        else if (order == kParticleSortOldestOnTop)
        {
            const float left = kParticleMaxAgePercent - storage.agePercent[p];
            // A negative remainder would sort ahead of all positive keys through its sign bit, so
            // it becomes 0. Ages 20 and 90 give keys 80 and 10: the older particle is drawn later,
            // on top.
            key = left > 0.0f ? left : 0.0f;
        }
        else
            key = storage.agePercent[p];
        entries[i] = {static_cast<uint32_t>(i), key};
    }
}

bool CompareSortKeysDescending(const ParticleSortEntry* a, const ParticleSortEntry* b)
{
    return KeyBits(a->key) > KeyBits(b->key);
}

void MoveMedianPivotToEnd(ParticleSortEntry* first, ParticleSortEntry* last, ParticleSortComparator less)
{
    const int64_t m = last - first - 1;
    ParticleSortEntry* middle = first + m / 2;
    ParticleSortEntry* end = first + m;
    if (m <= kSimpleMedianLimit)
        OrderThree(first, middle, end, less);
    else
    {
        // With m = 80, s is 10 and the triples are 0, 10, 20, then 30, 40, 50, then 60, 70, 80.
        // Their medians land on 10, 40 and 70, and the last call leaves the median of those at the
        // middle, 40.
        const int64_t s = m / 8;
        OrderThree(first, first + s, first + 2 * s, less);
        OrderThree(middle - s, middle, middle + s, less);
        OrderThree(end - 2 * s, end - s, end, less);
        OrderThree(first + s, middle, end - s, less);
    }
    std::swap(*middle, *end);
}

void SiftDownByComparator(ParticleSortEntry* first, int64_t index, int64_t count, ParticleSortComparator less)
{
    for (int64_t child = 2 * index + 1; child < count; child = 2 * index + 1)
    {
        // Picks the child that compares later, because the root must hold the entry that belongs
        // at the end of the range.
        if (child + 1 < count && less(first + child, first + child + 1))
            ++child;
        if (!less(first + index, first + child))
            return;
        std::swap(first[index], first[child]);
        index = child;
    }
}

void MakeHeapByComparator(ParticleSortEntry* first, int64_t count, ParticleSortComparator less)
{
    if (count < 2)
        return;
    // Runs from the last parent back to the root, since sifting down expects both subtrees to be
    // heaps already. With 40 entries the first parent is 19, whose only child is 39.
    for (int64_t parent = (count - 2) / 2; parent >= 0; --parent)
        SiftDownByComparator(first, parent, count, less);
}

void SortHeapByComparator(ParticleSortEntry* first, int64_t count, ParticleSortComparator less)
{
    for (int64_t end = count - 1; end > 0; --end)
    {
        // The root is the last entry of what remains, so it goes to the end and the heap shrinks
        // by one.
        std::swap(first[0], first[end]);
        SiftDownByComparator(first, 0, end, less);
    }
}

void IntroSortByComparator(ParticleSortEntry* first, ParticleSortEntry* last, int64_t budget, ParticleSortComparator less)
{
    int64_t n = last - first;
    while (budget > 0 && n > kInsertionSortLimit)
    {
        MoveMedianPivotToEnd(first, last, less);
        const int64_t m = n - 1;
        ParticleSortEntry* pivot = first + m;
        int64_t i = 0;
        int64_t j = m;
        for (;;)
        {
            while (i < m && less(first + i, pivot))
                ++i;
            // Going round again requires j > i, so j is at least 1 here and the decrement cannot
            // pass 0.
            do
                --j;
            while (j > 0 && less(pivot, first + j));
            if (j <= i)
                break;
            std::swap(first[i], first[j]);
        }
        // Entry i does not compare before the pivot, so it may go to the end while the pivot takes
        // its final place.
        std::swap(first[i], *pivot);
        // Keeps about three quarters, such as 100, 75, 55, and reaches 0 in the end, so lopsided
        // partitions cannot go on for long before heap sort takes over.
        budget = budget / 2 + budget / 4;
        const int64_t left = i;
        const int64_t right = n - i - 1;
        // Recursing into the smaller side and looping on the larger keeps the recursion depth
        // logarithmic.
        if (right <= left)
        {
            IntroSortByComparator(first + i + 1, last, right, less);
            last = first + i;
            n = left;
        }
        else
        {
            IntroSortByComparator(first, first + i, left, less);
            first += i + 1;
            n = right;
        }
    }
    if (n > kInsertionSortLimit)
    {
        MakeHeapByComparator(first, n, less);
        SortHeapByComparator(first, n, less);
    }
    else if (n >= 2)
        InsertionSort(first, n, less);
}

void SortParticlesForRendering(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation, const ParticleStorage& storage, int order,
                               ParticleRenderScratch& scratch)
{
    if (order < kParticleSortFarthestFirst || order > kParticleSortYoungestOnTop)
    {
        scratch.sortOrder.clear();
        return;
    }
    const int count = storage.Count();
    const int padded = RoundUpToParticleGroup(count);
    scratch.sortOrder.resize_uninitialized(static_cast<size_t>(padded));
    if (count == 0)
        return;
    ParticleSortEntry* entries = scratch.sortOrder.data();
    const ParticleDepthPlane plane = order == kParticleSortFarthestFirst ? MakeParticleDepthPlane(simulationToView, viewToSimulation) : ParticleDepthPlane();
    BuildParticleSortKeys(entries, plane, storage, order);
    IntroSortByComparator(entries, entries + count, count, &CompareSortKeysDescending);
    // These slots were resized without being initialized. With 5 particles, slots 5 to 7 repeat
    // entry 4.
    for (int i = count; i < padded; ++i)
        entries[i] = entries[count - 1];
}
