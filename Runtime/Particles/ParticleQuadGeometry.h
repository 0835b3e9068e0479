#pragma once

// The four vertices every quad-mode particle becomes: corners per geometry mode and alignment, sizes
// within their screen limits, rotation, pivot, sheet coordinates with random flips, normals with the
// bend, tangents and the optional streams, written in world space in stream-bit order.

#include <cstdint>

struct ParticleRenderJobData;
struct ParticleRenderModules;
struct ParticleRenderScratch;
struct ParticleRendererSettings;
class ParticleStorage;

// Values of the renderer's alignment (camera-facing quads only).
enum ParticleQuadAlignment : int
{
    kParticleAlignToView = 0,
    kParticleAlignToWorld = 1,
    kParticleAlignToLocal = 2,
    kParticleFaceCameraPosition = 3,
};

// The scratch's sort order in the job's view (nothing when unsorted); the same storage and record
// always sort the same way, so the preparation and the job agree on it.
void SortParticlesForJob(const ParticleRenderJobData& job, const ParticleStorage& storage, int sortMode, ParticleRenderScratch& scratch);

// Once per job before generating: the camera velocity in view space, the sort, the render values,
// the sheet's tiles, the flat and upright axes, the UV flags, the normal bend and the shared-rotation
// flag.
void PrepareParticleQuadData(const ParticleRenderModules& modules, ParticleRenderScratch& scratch, const ParticleStorage& storage,
                             ParticleRenderJobData& job, const ParticleRendererSettings& settings);

// Write 4 vertices per particle for the count rounded up to a group of four (the padding repeats
// the last particle) and return the end of what was written. The first applies the pivot and
// per-axis sizes, the uniform form uses size x for both and the pivot only when facing the camera
// position.
uint8_t* GenerateParticleQuads(uint8_t* vertices, const ParticleRenderJobData& job, const ParticleRendererSettings& settings,
                               const ParticleRenderModules& modules, const ParticleStorage& storage, const ParticleRenderScratch& scratch);
uint8_t* GenerateParticleQuadsUniform(uint8_t* vertices, const ParticleRenderJobData& job, const ParticleRendererSettings& settings,
                                      const ParticleRenderModules& modules, const ParticleStorage& storage, const ParticleRenderScratch& scratch);

// Whether a job takes the per-axis form: a pivot away from the centre or per-axis sizes.
bool ParticleQuadsNeedPerAxisForm(const ParticleRendererSettings& settings, const ParticleStorage& storage);
