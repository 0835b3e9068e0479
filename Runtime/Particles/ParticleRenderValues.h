#pragma once

// The per-particle colours, sizes and sheet frames a draw uses: copies of the storage's channels that
// the render-time modules then shape, so drawing never changes the particles themselves.

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Particles/ParticleSorting.h"

class ParticleStorage;
struct ParticleRenderModules;

// One geometry job's copies, sized to the particle count rounded up to whole groups of four.
struct ParticleRenderScratch
{
    explicit ParticleRenderScratch(MemoryLabel label = MemoryLabel::TempJobAlloc)
        : colors(label), sizeX(label), sizeY(label), sizeZ(label), sheetFrames(label), sortOrder(label), m_Label(label)
    {
    }
    ParticleRenderScratch(const ParticleRenderScratch&) = delete;
    ParticleRenderScratch& operator=(const ParticleRenderScratch&) = delete;
    ~ParticleRenderScratch() { Free(); }

    // One 16-byte-aligned block under the scratch's label for the arrays of `count` particles, in the
    // order colours, size x, (size y, size z), sheet frames, sort order; the arrays start empty and
    // fill within it. Arrays left out stay unallocated, and without memory (reported) every array
    // allocates on its own as it fills. Replaces an earlier block.
    void Allocate(int count, bool withSheetFrames, bool withPerAxisSizes, bool withSortOrder);
    void Free();

    dynamic_array<ColorRGBA32> colors;
    dynamic_array<float> sizeX, sizeY, sizeZ;
    // Filled only when `wantsSheetFrames` is set (the vertex layout has a sheet-frame stream).
    dynamic_array<float> sheetFrames;
    bool wantsSheetFrames = false;
    // The drawing order (empty when unsorted), padded to whole groups of four.
    dynamic_array<ParticleSortEntry> sortOrder;

private:
    MemoryLabel m_Label;
    void* m_Block = nullptr;
};

// Copies colour and size (y and z too with size3D) into `scratch`, then applies the enabled
// colour, colour-by-speed, size and size-by-speed copies of `modules` and writes the sheet frames.
// Reads the storage only; runs in geometry jobs while no update job writes it.
void EvaluateParticleRenderValues(const ParticleRenderModules& modules, const ParticleStorage& storage, ParticleRenderScratch& scratch);
