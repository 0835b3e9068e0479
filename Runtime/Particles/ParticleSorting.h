#pragma once

// The order a geometry job draws a system's particles in: one sort key per particle (depth or age),
// sorted by the unsigned bits of the key with an introspective sort, the last group of four padded.

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ParticleStorage;
struct ParticleRenderScratch;

enum ParticleSortOrder : int
{
    kParticleSortUnsorted = 0,
    kParticleSortFarthestFirst = 1,
    kParticleSortOldestOnTop = 2,
    kParticleSortYoungestOnTop = 3,
};

struct ParticleSortEntry
{
    uint32_t index;
    float key;
};
static_assert(sizeof(ParticleSortEntry) == 8, "the sort moves 8-byte entries");

using ParticleSortComparator = bool (*)(const ParticleSortEntry* a, const ParticleSortEntry* b);

// The view depth plane in simulation space: depth = normal · p + distance (negative in front).
struct ParticleDepthPlane
{
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
};

// The plane of the view matrix's third row through the camera position of its inverse.
ParticleDepthPlane MakeParticleDepthPlane(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation);
// entries[i] = {i, key of particle i} for every particle.
void BuildParticleSortKeys(ParticleSortEntry* entries, const ParticleDepthPlane& plane, const ParticleStorage& storage, int order);
// True when a's key bits, read unsigned, exceed b's: descending for ages, farthest first for depths.
bool CompareSortKeysDescending(const ParticleSortEntry* a, const ParticleSortEntry* b);

// Sorts [first, last) so that no later entry compares before an earlier one; not stable. Median
// pivots, a depth budget that falls back to heap sort, insertion sort for 31 entries or fewer.
void IntroSortByComparator(ParticleSortEntry* first, ParticleSortEntry* last, int64_t budget, ParticleSortComparator less);
void MoveMedianPivotToEnd(ParticleSortEntry* first, ParticleSortEntry* last, ParticleSortComparator less);
void MakeHeapByComparator(ParticleSortEntry* first, int64_t count, ParticleSortComparator less);
void SiftDownByComparator(ParticleSortEntry* first, int64_t index, int64_t count, ParticleSortComparator less);
void SortHeapByComparator(ParticleSortEntry* first, int64_t count, ParticleSortComparator less);

// The scratch's sort order for `order` (nothing for Unsorted): keys, the sort, and the entries past
// the count up to a multiple of four repeating the last sorted one.
void SortParticlesForRendering(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation, const ParticleStorage& storage, int order,
                               ParticleRenderScratch& scratch);
